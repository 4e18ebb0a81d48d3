#include "ChromiumEngine.h"

#include <chrono>
#include <thread>

#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "engine_protocol/EngineReplies.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;

namespace {

constexpr char16_t kPluginGuid[] = u"{3DFF4BAD-15C9-4e26-9FD7-CF302B817644}";

ComPtr<IUnknown> OptionValue(IUnknown* options, LPCWSTR key) {
  ComPtr<YzIDictionary> dictionary = UnknownPtr(options).As<YzIDictionary>();
  UnknownPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return value;
}

}  // namespace

// --- construction ---

ChromiumEngine::ChromiumEngine() = default;

ComPtr<ChromiumEngine> ChromiumEngine::Create() {
  ComPtr<ChromiumEngine> engine = ChromiumEngine::Make();
  if (engine) engine->Construct();
  return engine;
}

void ChromiumEngine::Construct() {
  RegisterUiHandlers();
  processHost_.OpenChannel(1, false);
  subscriptions_ = EventSubscriptions::Make();
  SubscribeCoreEvents();
}

ChromiumEngine::~ChromiumEngine() {
  // The listener threads reach this object; they end before any of it goes, and so does the
  // dispatch task that holds the router.
  processHost_.CloseChannels();
  router_.CancelDispatch();
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    // Both tasks hold this object plainly.
    tasks->CancelDelayedTask(u"YzChromiumEngine::OnIpcDeadImpl");
    tasks->CancelDelayedTask(u"YzChromiumEngine.UpdateLayout");
  }
  processHost_.ReleaseHostWindow();
  if (subscriptions_) subscriptions_->RemoveAll();
  subscriptions_.Reset();
  processHost_.ForgetChannels();
}

void ChromiumEngine::RegisterUiHandlers() {
  router_.SetHandler("NewTabAck", [this](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    if (auto* ack = dynamic_cast<const NewTabAckPayload*>(message.get())) OnNewTabAck(*ack);
  });
  router_.SetHandler("LoadCompletedMainFrame", [this](const std::string& name, const std::shared_ptr<const EnginePayload>& m) {
    OnLoadCompletedMainFrame(name, m);
  });
  router_.SetHandler("URLChanged", [this](const std::string& name, const std::shared_ptr<const EnginePayload>& m) {
    OnURLChanged(name, m);
  });
  router_.SetHandler("TitleChanged", [this](const std::string& name, const std::shared_ptr<const EnginePayload>& m) {
    OnTitleChanged(name, m);
  });
  RegisterNavigationHandlers();
  RegisterPeripheryHandlers();
  router_.SetHandler("GetHwndAck", [this](const std::string&, const std::shared_ptr<const EnginePayload>& m) {
    if (auto* ack = dynamic_cast<const GetHwndAckPayload*>(m.get())) windowMatcher_.OnGetHwndAck(*ack);
  });
}

// --- YzIBrowserEngine ---

HRESULT ChromiumEngine::CreateBrowser(LPCWSTR kind, IUnknown* options, YzIBrowser** out) {
  if (!kind) return E_INVALIDARG;
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!processHost_.Process()) {
    ImportBrowserProfile();
    EnsureEngineStarted();
  }
  ComPtr<ChromiumBrowser> browser = ChromiumBrowser::Make(this);
  if (!browser) return E_OUTOFMEMORY;
  if (std::optional<TabCreatedPayload> waiting = createdTabs_.TakeWaitingTab()) {
    const TabCreatedPayload& created = *waiting;
    browsers_.Bind(browser.Get(), created.tab_id);
    browser->OnAdoptedFromEngine(created.url);
    processHost_.SetChannelOf(browser.Get(), processHost_.GetChannelOfToken(tw::Utf8ToUtf16(created.ipc_token)));
    router_.RefeedHeld();
  } else {
    const bool hasBack = static_cast<bool>(OptionValue(options, u"__back-history"));
    const bool hasForward = static_cast<bool>(OptionValue(options, u"__forward-history"));
    bool isPrivate = false;
    int frame = 1;
    std::u16string uri;
    bool hasUri = false;
    if (auto value = OptionValue(options, u"private").As<YzIVariant>()) value->GetBool(&isPrivate, false);
    if (auto value = OptionValue(options, u"frame-no").As<YzIVariant>()) value->GetInt32(&frame, 1);
    if (auto value = OptionValue(options, u"uri")) {
      hasUri = true;
      if (auto text = value.As<YzIString>()) uri = GetStdStringFromInterface(text.Get(), u"");
      else if (auto variant = value.As<YzIVariant>()) {
        LPCWSTR chars = nullptr;
        if (SUCCEEDED(variant->GetString(&chars)) && chars) uri = chars;
      }
    }
    std::u16string prefix = uri.substr(0, 15);
    for (char16_t& c : prefix) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    browsers_.Bind(browser.Get(), 0);
    if ((hasUri && prefix == u"chrome://newtab") || (!hasBack && !hasForward)) {
      commands_.CreateEngineTab(browser.Get(), frame, isPrivate);
    } else {
      commands_.RestoreEngineTab(browser.Get(), options, frame, isPrivate);
    }
  }
  // The list the engine keeps serves the new tab until the engine sends its own.
  if (!extensionHost_.List().empty()) browser->PageSettings().SetExtensionInfo(extensionHost_.List());
  *out = browser.Detach();
  return S_OK;
}

HRESULT ChromiumEngine::GetValue(LPCWSTR name, YzIVariant** value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = nullptr;
  if (std::u16string_view(name) != u"downloading") return E_INVALIDARG;
  auto channel = processHost_.GetChannel(1, false);
  EngineReply reply;
  if (channel) reply = channel->Send("GetDownloading", TabCommand{});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string bytes;
    uint32_t downloading = 0;
    if (reply.TryGet(bytes) && ReadUIntReply(bytes.data(), bytes.size(), downloading) && downloading != 0xFFFFFFFFu) {
      *value = YziVariant::Create(YziVariant::Value(downloading != 0)).Detach();
      return S_OK;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return E_INVALIDARG;
}

STDMETHODIMP ChromiumEngine::Run(YzIStringDictionary* arguments, IUnknown**) {
  std::u16string event;
  if (arguments) {
    StringPtr text;
    if (SUCCEEDED(arguments->GetValue(u"event", text.Put()))) event = GetStdStringFromInterface(text.Get(), u"");
  }
  if (event != u"IsAliveEngine") return E_NOTIMPL;
  return processHost_.IsEngineRunning() ? S_OK : S_FALSE;
}

STDMETHODIMP ChromiumEngine::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(kPluginGuid);
  return S_OK;
}

STDMETHODIMP ChromiumEngine::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return S_OK;
}

// --- the engine's start ---

void ChromiumEngine::EnsureEngineStarted() { processHost_.EnsureStarted(); }

void ChromiumEngine::BrowserDestroyed(ChromiumBrowser* browser) {
  browsers_.Forget(browser);
  processHost_.ForgetBrowser(browser);
}

// --- shut-down ---

HRESULT ChromiumEngine::OnClientClosing(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  StringPtr timing;
  if (SUCCEEDED(parameters->GetValue(u"timing", timing.Put())) &&
      GetStdStringFromInterface(timing.Get(), u"") == u"after") {
    return S_OK;
  }
  settings_.RemoveBrowsingDataAtClosing();
  if (processHost_.Process()) {
    commands_.Disable();
    processHost_.ReleaseForClosing();
  }
  return S_OK;
}

HRESULT ChromiumEngine::OnClientFinalize(YzIEvent*) {
  if (auto first = processHost_.GetChannel(1, false)) first->Close();
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(EngineMessageRouter::kDispatchTaskName);
  router_.ClearHeld();
  router_.ClearQueue();
  return S_OK;
}

// Nothing answers this engine's reserved operation.
HRESULT ChromiumEngine::ReservedOperation(IUnknown*, IUnknown**) { return E_INVALIDARG; }

// The built-in plug-in table's factory: the engine as its YzIPlugin.
IUnknown* CreateChromiumEngine() {
  ComPtr<ChromiumEngine> engine = ChromiumEngine::Create();
  return static_cast<YzIPlugin*>(engine.Detach());
}

// --- death and restart ---
// The engine's death and restart: the dead-peer callback's one queued recovery, and the recovery
// itself, which forgets the dead process and its channels, puts every tab back to waiting for
// delayed loading, starts a new engine and gives the active tab a new browser.

namespace {

void FireEmptyEvent(LPCWSTR name) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (events && parameters) events->FireEventNow(name, parameters.Get(), nullptr);
}

}  // namespace

void ChromiumEngine::OnIpcDead() {
  // The ipc library calls back at every connection check once the process has ended; the
  // first call queues the recovery and the rest find it queued.
  if (restartPosted_.exchange(true)) return;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([this] { OnIpcDeadImpl(); }));
  if (!tasks || !task || FAILED(tasks->PostDelayedTask(task.Get(), u"YzChromiumEngine::OnIpcDeadImpl", 50, false))) {
    restartPosted_ = false;
  }
}

void ChromiumEngine::OnIpcDeadImpl() {
  processHost_.CloseFrameOneChannels();
  // The old watch is gone: a later death is the new engine's.
  restartPosted_ = false;

  createdTabs_.Reset();
  processHost_.ForgetChannelTables();
  browsers_.UnbindAll();
  browsers_.ClearRequests();
  router_.ClearQueue();
  router_.ClearHeld();
  commands_.ClearPending();
  router_.ClearHandlers();
  browsers_.ClearShown();
  processHost_.EndProcess();

  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (manager && (FAILED(manager->GetTabController(controller.Put())) || !controller)) controller.Reset();
  if (controller) {
    INT count = 0;
    if (FAILED(manager->GetTabCount(&count))) count = 0;
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzITab> tab;
      // The tab model's suspension closes the browser, keeps the history on the tab and marks
      // it waiting for delayed loading.
      if (SUCCEEDED(manager->GetTabAt(count - 1 - i, tab.Put())) && tab) controller->SuspendTab(tab.Get());
    }
  }
  FireEmptyEvent(u"YzChromiumEngine.Dead");

  RegisterUiHandlers();
  processHost_.OpenChannel(1, false);
  EnsureEngineStarted();

  if (controller) {
    ComPtr<YzITab> active;
    if (SUCCEEDED(manager->GetActiveTab(active.Put())) && active) controller->EnsureBrowserExists(active.Get());
  }
  FireEmptyEvent(u"YzChromiumEngine.Restart");
}
