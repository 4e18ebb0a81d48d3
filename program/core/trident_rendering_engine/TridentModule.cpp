/*
 * Connects the client's plug-in interface to the engine's settings, pages and dialog hooks. The
 * constructor subscribes to events, InitializePlugin reads the settings and starts the hooks, and
 * CreateInstance then hands each page a context built from what was read. FinalizePlugin stops the
 * hooks and writes the proxy settings, and the destructor repeats the hook removal if needed
 * before it restores the feature controls. Pages receive the user agent and threading mode
 * captured at initialisation or borrowed pointers to the module's state, so the module has to
 * outlive them.
 */
#include "TridentModule.h"

#include "CompatSwitches.h"
#include "TridentBrowser.h"
#include "TridentBrowserView.h"
#include "TridentDialogHooks.h"
#include "TridentPageViews.h"
#include "TridentPersonalData.h"

#include "core_library/CallableAdapters.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITaskService.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxLoadString.h"

namespace {

constexpr IID kNotifyTargetId = tw::GuidFromText("B1F57A33-A0BC-49F0-91EA-B538B5489AC6");

std::u16string ClientText(const char16_t* key) {
  // The loader reports a missing table as this literal text. It is turned into an empty string, so
  // it never reaches the dialog hooks as a dialog's wording.
  const std::u16string text = YyxLoadString(u"Client.ini", key).c_str();
  return text == u"StringTable not found" ? std::u16string() : text;
}

// The dialog hooks' view of the program: the client's main window, the active tab's page, its
// engine's switches and its host window, and TaskService for work bound to the main thread.
DialogHookSources ProgramDialogHookSources() {
  // Each source is a function that looks its object up when called, so a hook sees the tab that is
  // active at that moment and not the one at start-up.
  DialogHookSources sources;
  sources.mainWindow = []() -> HWND {
    YIClient* client = YyxGetClient();
    return client ? client->GetMainWindow() : nullptr;
  };
  sources.silentPages = [] {
    ComPtr<YIBrowser> page = GetActivePage();
    ComPtr<YIBrowserFactory> owner = page ? ComPtr<YIBrowserFactory>::Adopt(page->GetFactory()) : nullptr;
    ComPtr<YIBrowserEngineSettings> settings;
    if (!owner || FAILED(owner->QueryInterface(__uuidof(YIBrowserEngineSettings), settings.PutVoid())) || !settings)
      return false;
    // Either switch alone makes the pages silent. Having no active page, or an engine without
    // these settings, counts as not silent.
    return settings->GetBlockScriptError() || settings->GetBlockAllDialog();
  };
  sources.pageHostWindow = []() -> HWND {
    ComPtr<YIBrowser> page = GetActivePage();
    ComPtr<IUnknown> sink = page ? ComPtr<IUnknown>::Adopt(page->GetWindow()) : nullptr;
    ComPtr<YIWindow> window;
    if (!sink || FAILED(sink->QueryInterface(__uuidof(YIWindow), window.PutVoid())) || !window) return nullptr;
    return window->GetWindowHandle();
  };
  sources.activeXText = [] { return ClientText(u"DialogActiveXText"); };
  sources.activeXTextEnglish = [] { return ClientText(u"DialogActiveXTextEng"); };
  sources.postToMainThread = [](std::function<void()> work) {
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask(std::move(work)));
    // False tells the caller that the work was not queued: the service or the task was missing, or
    // posting failed.
    return tasks && task && SUCCEEDED(tasks->PostTask(task.Get(), u"TridentEngine.WindowActivated", kYzTaskUiThread));
  };
  return sources;
}

}  // namespace

// Members are built in the order the class declares them, not in the order of this list. The
// settings and feature controls are declared before the configuration that is constructed from
// them, and this order has to stay.
TridentModule::TridentModule(IeSettingsStore& store, IeProcess& process)
    : LegacyModule(kPluginGuid),
      process_(process),
      configuration_(settings_, features_, store, process),
      makeView_(&MakeTridentPageView) {
  settings_.owner = this;
  subscriptions_ = EventSubscriptions::Make();
  // The listener holds the module without a reference: the module removes it before it goes.
  ComPtr<YzIEventListener> ime = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this](LPCWSTR, YzIEvent* event) { return OnImeStatusChanged(event); }));
  if (subscriptions_ && ime) {
    for (LPCWSTR name : {u"TridentEngine.ImeStatusChanged", u"ChromiumEngine.ImeStatusChanged",
                         u"XmlWidget.ImeStatusChanged"})
      subscriptions_->Add(name, ime.Get(), 0);
  }
  // These two listeners capture nothing, so unlike the IME listener they do not depend on the
  // module's lifetime. They are added only when both exist.
  ComPtr<YzIEventListener> remove = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([](LPCWSTR, YzIEvent* event) { return OnRemoveBrowsingData(event); }));
  ComPtr<YzIEventListener> finalize = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([](LPCWSTR, YzIEvent* event) { return OnFinalizeClearing(event); }));
  if (subscriptions_ && remove && finalize) {
    subscriptions_->Add(u"TridentEngine.RemoveBrowsingData", remove.Get(), 0);
    subscriptions_->Add(u"Client.Finalize", finalize.Get(), 0);
  }
}

// Whatever the host did before, the user's registry gets back its feature controls.
TridentModule::~TridentModule() {
  // A host that never finalized the module leaves no hook behind that would call into it.
  StopWatchingDialogs();
  // The IME listener holds a raw pointer to this object, so it is unsubscribed while the members
  // it writes are still alive.
  if (subscriptions_) subscriptions_->RemoveAll();
  configuration_.RestoreFeatures();
  process_.FreeUrlmon(settings_.urlmon);
}

bool TridentModule::InitializePlugin() {
  userAgentInEffect_ = configuration_.ReadIeBrowserSettings();
  // The mode is copied once the settings have been read. Pages are given this copy, so a later
  // change of UseMultiThread does not mix two threading modes within one run.
  multiThreadInEffect_ = settings_.UseMultiThread;
  // The function reads the member at each call and holds the module without a reference.
  InitializeIe7Compatibility(settings_, [this] { return userAgentInEffect_; });
  if (YIClient* client = YyxGetClient()) {
    ComPtr<YIPlugin> plugin = ComPtr<YIPlugin>::Adopt(client->FindPlugin(kNotifyPluginGuid));
    if (plugin) plugin->QueryInterface(kNotifyTargetId, pluginNotifyTarget_.PutVoid());
  }
  // The sources are set before the hooks go in, so the first dialog a hook sees already finds
  // them.
  SetDialogHookSources(ProgramDialogHookSources());
  // The thread is remembered because removal may be asked for from the destructor, and the hooks
  // belong to the thread that ran this method.
  hookedThread_ = GetCurrentThreadId();
  InstallThreadHooks(hookedThread_);
  return true;
}

void TridentModule::StopWatchingDialogs() {
  // Zero means no hooks are installed. This makes the method repeatable: after FinalizePlugin the
  // destructor's call does nothing.
  if (!hookedThread_) return;
  // This is the reverse of the installation order: the hooks go first, so none of them runs with
  // its sources already cleared.
  RemoveThreadHooks(hookedThread_);
  ClearDialogHookSources();
  hookedThread_ = 0;
}

bool TridentModule::FinalizePlugin() {
  StopWatchingDialogs();
  CloseIe7Compatibility();
  // The proxy settings are written while the module still holds its proxy object, which the next
  // step releases.
  configuration_.WriteProxySettings();
  settings_.proxy.Reset();
  pluginNotifyTarget_.Reset();
  return true;
}

void TridentModule::GetObjectIid(IID* iid) {
  if (iid) *iid = __uuidof(YIBrowser);
}

bool TridentModule::CreateInstance(REFIID iid, void** object) {
  // Another id leaves the caller's pointer as it was.
  if (!object || iid != __uuidof(YIBrowser)) return false;
  // The context carries plain pointers to the module, its settings and the notify target. The
  // function for user agents captures the process object itself, not the module.
  TridentPageContext context;
  context.owner = this;
  context.settings = &settings_;
  context.pluginNotifyTarget = pluginNotifyTarget_.Get();
  context.multiThread = multiThreadInEffect_;
  context.ieVersion = process_.InstalledIeVersion();
  context.makeView = makeView_;
  context.userAgentById = [&process = process_](const std::u16string& id) { return process.UserAgentById(id); };
  *object = MakeTridentBrowser(context);
  return *object != nullptr;
}

HRESULT TridentModule::OnImeStatusChanged(YzIEvent* event) {
  // Without the property service nothing can be decided, so the event is passed over with S_FALSE.
  // With syncing off the last recorded status stays as it was, even if the event carries a new
  // one.
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return S_FALSE;
  StringPtr sync;
  if (FAILED(properties->GetValue(u"client.ClientSetting-ImeSync", sync.Put())) ||
      GetStdStringFromInterface(sync.Get(), u"false") != u"true")
    return S_OK;
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  StringPtr status;
  // A missing or unreadable status counts as false, as does any text other than "true".
  imeSyncStatus_ = SUCCEEDED(parameters->GetValue(u"status", status.Put())) &&
                   GetStdStringFromInterface(status.Get(), u"false") == u"true";
  return S_OK;
}


void TridentModule::GetName(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(u"Trident");
}

void TridentModule::GetEngineGuid(WCHAR** guid) {
  if (guid) *guid = CopyStringToYyxAlloc(kEngineGuid);
}

bool TridentModule::IsDownloadDialogOpen() { return IsIeDownloadDialogOpen(); }

bool TridentModule::SetProxy(int type, IUnknown* proxy) {
  ComPtr<YIProxySettings> own;
  if (proxy) proxy->QueryInterface(kProxySettingsObjectId, own.PutVoid());
  // Only an object that answers the private id reaches this cast, which is what makes the downcast
  // valid. It is handed on as it is, so the caller and the session share one object.
  if (own) return configuration_.SetProxy(type, static_cast<ProxySettings*>(own.Get()));
  // Another object of the proxy table is copied, so that the session's lists come from ours.
  ComPtr<YIProxySettings> other;
  if (proxy) proxy->QueryInterface(__uuidof(YIProxySettings), other.PutVoid());
  auto copy = ProxySettings::Make();
  // A null proxy also ends here, as does an object without the proxy interface: the type is still
  // applied, with no proxy object.
  if (!other || !copy) return configuration_.SetProxy(type, nullptr);
  for (int i = 0; i < ProxySettings::kProtocolCount; ++i) {
    FrameworkStringBuffer server;
    // The default is set anew for each protocol. If GetServer leaves the port alone, the entry
    // gets 8080 and not the port of the protocol before it.
    int port = 8080;
    other->GetServer(i, server.Put(), &port);
    copy->SetServer(i, server.Text(), port);
  }
  FrameworkStringBuffer name, exception;
  other->GetName(name.Put());
  other->GetException(exception.Put());
  copy->SetName(name.Text().c_str());
  copy->exception = exception.Text();
  copy->applyAll = other->GetApplyAll();
  copy->disableLocal = other->GetDisableLocal();
  return configuration_.SetProxy(type, copy.Get());
}

void TridentModule::GetProxy(int* type, IUnknown** proxy) {
  if (type) *type = settings_.ProxyType;
  if (!proxy) return;
  *proxy = nullptr;
  if (settings_.proxy) {
    // The reference added here belongs to the caller, who must release it. Without a proxy the
    // caller gets null.
    settings_.proxy->AddRef();
    *proxy = static_cast<YIProxySettings*>(settings_.proxy.Get());
  }
}

IUnknown* CreateIeBrowserModuleOver(IeSettingsStore& store, IeProcess& process) {
  // The module inherits IUnknown along several bases, so the cast names the one to return. Detach
  // passes the first reference to the caller.
  return static_cast<YIPlugin*>(TridentModule::Make(store, process).Detach());
}

IUnknown* CreateIeBrowserModule() { return CreateIeBrowserModuleOver(ClientIeSettingsStore(), ClientIeProcess()); }
