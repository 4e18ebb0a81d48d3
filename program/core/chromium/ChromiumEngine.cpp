#include "ChromiumEngine.h"

#include <chrono>
#include <thread>

#include "EngineKeyHandBack.h"
#include "EngineLaunch.h"
#include "IpcListenerAdapter.h"
#include "IpcToken.h"
#include "core_library/CallableAdapters.h"
#include "core_library/FunctionTask.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIHiddenWindowService.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;

namespace {

constexpr char16_t kPluginGuid[] = u"{3DFF4BAD-15C9-4e26-9FD7-CF302B817644}";

// The dead-peer callback carries an int, too small for an address: each engine of the process
// gets a number, and a number whose engine has gone names none.
std::mutex& EngineNumberLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::map<int, ChromiumEngine*>& EngineNumbers() {
  static auto* numbers = new std::map<int, ChromiumEngine*>;
  return *numbers;
}
int NumberOf(ChromiumEngine* engine) {
  std::lock_guard lock(EngineNumberLock());
  for (const auto& [number, known] : EngineNumbers()) {
    if (known == engine) return number;
  }
  static int next = 0;
  EngineNumbers()[++next] = engine;
  return next;
}
void ForgetNumberOf(ChromiumEngine* engine) {
  std::lock_guard lock(EngineNumberLock());
  for (auto it = EngineNumbers().begin(); it != EngineNumbers().end(); ++it) {
    if (it->second == engine) {
      EngineNumbers().erase(it);
      return;
    }
  }
}

void OnEngineDead(int user) {
  std::lock_guard lock(EngineNumberLock());
  auto it = EngineNumbers().find(user);
  if (it != EngineNumbers().end()) it->second->OnIpcDead();
}

ComPtr<IUnknown> OptionValue(IUnknown* options, LPCWSTR key) {
  ComPtr<YzIDictionary> dictionary = UnknownPtr(options).As<YzIDictionary>();
  UnknownPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return value;
}

}  // namespace

HWND GetHiddenWindowHandle(LPCWSTR name) {
  auto service = ServiceByName<YzIHiddenWindowService>("HiddenWindowService");
  if (!service) return nullptr;
  HandlePtr handle;
  if (FAILED(service->GetHiddenWindow(name, handle.Put()))) {
    service->CreateHiddenWindow(name);
    if (FAILED(service->GetHiddenWindow(name, handle.Put()))) return nullptr;
  }
  HANDLE value = nullptr;
  if (!handle || FAILED(handle->GetValue(&value))) return nullptr;
  return static_cast<HWND>(value);
}

// --- EngineProcess ---

EngineProcess::~EngineProcess() {
  if (placeholderWindow) DestroyWindow(placeholderWindow);
}

void EngineProcess::SetEngineWindow(const std::u16string& token, HWND window) {
  std::lock_guard lock(windowsLock);
  engineWindows[token] = window;
}

HWND EngineProcess::PeekEngineWindow(const std::u16string& token) const {
  std::lock_guard lock(windowsLock);
  auto it = engineWindows.find(token);
  return it == engineWindows.end() ? nullptr : it->second;
}

HWND EngineProcess::FindEngineWindow(const std::u16string& token) {
  if (HWND window = PeekEngineWindow(token)) return window;
  // Kept once per process: a later miss asks again only after the engine had time to report.
  static const DWORD firstMiss = GetTickCount();
  if (GetTickCount() - firstMiss > 500 && owner) owner->RequestWindowHandle(token);
  return nullptr;
}

// --- construction ---

ChromiumEngine::ChromiumEngine() = default;

ComPtr<ChromiumEngine> ChromiumEngine::Create() {
  ComPtr<ChromiumEngine> engine = ChromiumEngine::Make();
  if (engine) engine->Construct();
  return engine;
}

void ChromiumEngine::Construct() {
  RegisterUiHandlers();
  OpenChannel(1, false);
  subscriptions_ = EventSubscriptions::Make();
  SubscribeCoreEvents();
}

ChromiumEngine::~ChromiumEngine() {
  if (auto channel = GetChannel(1, false); channel && channel->Interface()) {
    channel->Interface()->watch_process(0, nullptr, 0);
  }
  ForgetNumberOf(this);
  // The listener threads reach this object; they end before any of it goes, and so does the
  // dispatch task that holds it.
  for (auto& [frame, pair] : channels_) {
    if (pair.first) pair.first->Close();
    if (pair.second) pair.second->Close();
  }
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    // Both tasks hold this object plainly.
    if (dispatchTask_) tasks->CancelTask(u"YzChromiumEngine.ReciveIpcMessage");
    tasks->CancelDelayedTask(u"YzChromiumEngine::OnIpcDeadImpl");
    tasks->CancelDelayedTask(u"YzChromiumEngine.UpdateLayout");
  }
  if (hostWindow_) {
    HWND host = nullptr;
    HandlePtr handle;
    if (SUCCEEDED(hostWindow_->GetHandle(handle.Put())) && handle) {
      HANDLE value = nullptr;
      handle->GetValue(&value);
      host = static_cast<HWND>(value);
    }
    if (process_ && host) {
      for (const auto& [channel, token] : tokenOfChannel_) {
        HWND window = process_->PeekEngineWindow(token);
        if (window && GetParent(window) == host) SetParent(window, GetHiddenWindowHandle(u"ch_view"));
      }
    }
    // Others may hold the window on; its size changes no longer reach this object.
    hostWindow_->RemoveMessageHandler(WM_SIZE);
    hostWindow_.Reset();
  }
  process_.reset();
  if (subscriptions_) subscriptions_->RemoveAll();
  subscriptions_.Reset();
  // Each channel closes its endpoint (joining its listener thread) before the tables go.
  channels_.clear();
  tokenOfChannel_.clear();
  channelOfBrowser_.clear();
}

void ChromiumEngine::RegisterUiHandlers() {
  handlers_["NewTabAck"] = [this](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    if (auto* ack = dynamic_cast<const NewTabAckPayload*>(message.get())) OnNewTabAck(*ack);
  };
  handlers_["LoadCompletedMainFrame"] = [this](const std::string& name, const std::shared_ptr<const EnginePayload>& m) {
    OnLoadCompletedMainFrame(name, m);
  };
  handlers_["URLChanged"] = [this](const std::string& name, const std::shared_ptr<const EnginePayload>& m) {
    OnURLChanged(name, m);
  };
  handlers_["TitleChanged"] = [this](const std::string& name, const std::shared_ptr<const EnginePayload>& m) {
    OnTitleChanged(name, m);
  };
  RegisterNavigationHandlers();
  RegisterPeripheryHandlers();
  handlers_["GetHwndAck"] = [this](const std::string&, const std::shared_ptr<const EnginePayload>& m) {
    if (auto* ack = dynamic_cast<const GetHwndAckPayload*>(m.get())) OnGetHwndAck(*ack);
  };
}

// --- YzIBrowserEngine ---

HRESULT ChromiumEngine::CreateBrowser(LPCWSTR kind, IUnknown* options, YzIBrowser** out) {
  if (!kind) return E_INVALIDARG;
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!process_) {
    ImportBrowserProfile();
    EnsureEngineStarted();
  }
  ComPtr<ChromiumBrowser> browser = ChromiumBrowser::Make(this);
  if (!browser) return E_OUTOFMEMORY;
  if (!engineCreatedTabs_.empty()) {
    TabCreatedPayload created = std::move(engineCreatedTabs_.front());
    engineCreatedTabs_.pop_front();
    SetTabIdOf(browser.Get(), created.tab_id);
    browser->SetText(u"uri", created.url);
    browser->loadedOnce = true;
    channelOfBrowser_[browser.Get()] = GetChannelOfToken(tw::Utf8ToUtf16(created.ipc_token));
    RefeedHeldMessages();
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
    SetTabIdOf(browser.Get(), 0);
    if ((hasUri && prefix == u"chrome://newtab") || (!hasBack && !hasForward)) {
      CreateEngineTab(browser.Get(), frame, isPrivate);
    } else {
      RestoreEngineTab(browser.Get(), options, frame, isPrivate);
    }
  }
  // The list the engine keeps serves the new tab until the engine sends its own.
  if (!extensions_.empty()) browser->SetExtensionInfo(extensions_);
  *out = browser.Detach();
  return S_OK;
}

HRESULT ChromiumEngine::GetValue(LPCWSTR name, YzIVariant** value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = nullptr;
  if (std::u16string_view(name) != u"downloading") return E_INVALIDARG;
  auto channel = GetChannel(1, false);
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
  if (!process_ || process_->processId == 0) return S_FALSE;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_->processId);
  if (!process) return S_FALSE;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running ? S_OK : S_FALSE;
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

// --- process and channels ---

void ChromiumEngine::EnsureEngineStarted() {
  if (!hostWindow_) {
    hostWindow_ = YzWindow::Make();
    HWND parent = GetHiddenWindowHandle(u"ch_view");
    hostWindow_->CreateWithClass(WS_EX_NOACTIVATE, u"ch_view_dummy", u"ch_view_dummy",
                                 WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, parent);
    auto handled = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; };
    hostWindow_->AddMessageHandler(WM_SETFOCUS, handled);
    hostWindow_->AddMessageHandler(WM_KILLFOCUS, handled);
    hostWindow_->AddMessageHandler(WM_SIZE, [this](HWND, UINT, WPARAM, LPARAM size) -> LRESULT {
      OnPageHostSized(size);
      return 0;
    });
    hostWindow_->AddMessageHandler(WM_COPYDATA, [](HWND host, UINT, WPARAM, LPARAM data) { return HandEngineKeyToCore(host, data); });
  }
  if (process_) return;
  process_ = std::make_unique<EngineProcess>(this);
  HWND host = nullptr;
  HandlePtr hostHandle;
  const bool hasHost = hostWindow_ && SUCCEEDED(hostWindow_->GetHandle(hostHandle.Put())) && hostHandle;
  if (hasHost) {
    HANDLE value = nullptr;
    hostHandle->GetValue(&value);
    host = static_cast<HWND>(value);
  }
  LaunchEngineProcess(*process_, host, hasHost);
  auto channel = GetChannel(1, false);
  if (channel && channel->Interface() && process_->processId) {
    channel->Interface()->watch_process(process_->processId, &OnEngineDead, NumberOf(this));
  }
}

void ChromiumEngine::OnPageHostSized(LPARAM size) {
  if (!process_) return;
  ChromiumBrowser* active = nullptr;
  if (auto it = activeBrowserOfFrame_.find(1); it != activeBrowserOfFrame_.end()) active = it->second;
  if (!active) return;
  HWND window = process_->FindEngineWindow(GetIpcTokenOf(active));
  if (!window) return;
  const RECT area{0, 0, LONG(LOWORD(size)), LONG(size) >> 16};
  FitWindowToParentRect(window, &area, 0, 0);
}

void FitWindowToParentRect(HWND window, const RECT* rectangle, int insetX, int insetY) {
  if (!window) return;
  RECT area{};
  if (rectangle) area = *rectangle;
  else GetClientRect(GetParent(window), &area);
  // The frame's thickness does not change while the process runs.
  static const RECT margins = [] {
    BOOL composition = FALSE;
    if (SUCCEEDED(DwmIsCompositionEnabledDynamic(&composition)) && composition) return RECT{0, 0, -2, 0};
    const int logical = GetScreenDpi(), raw = GetRawScreenDpi();
    return RECT{MulDiv(-5, logical, raw), MulDiv(-5, logical, raw), MulDiv(5, logical, raw), MulDiv(5, logical, raw)};
  }();
  const int width = area.right - area.left + margins.right - margins.left - 2 * insetX;
  const int height = area.bottom - area.top + margins.bottom - margins.top - 2 * insetY;
  const int x = margins.left + insetX, y = margins.top + insetY;
  RECT now{};
  GetWindowRect(window, &now);
  // Compared with the size it gets, so a window that already has it is only moved.
  UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
  if (now.right - now.left == width && now.bottom - now.top == height) flags |= SWP_NOSIZE;
  SetWindowPos(window, nullptr, x, y, width, height, flags);
}

std::shared_ptr<EngineChannel> ChromiumEngine::OpenChannel(int frame, bool isPrivate) {
  auto& pair = channels_[frame];
  auto& slot = isPrivate ? pair.second : pair.first;
  if (!slot) {
    slot = EngineChannel::Create();
    const std::u16string token = MakeIpcToken(frame, isPrivate);
    RegisterEngineListeners(this, slot.get());
    slot->OpenAsServer(token);
    tokenOfChannel_[slot] = token;
  }
  return slot;
}

std::shared_ptr<EngineChannel> ChromiumEngine::GetChannel(int frame, bool isPrivate) const {
  auto it = channels_.find(frame);
  if (it == channels_.end()) return {};
  return isPrivate ? it->second.second : it->second.first;
}

std::shared_ptr<EngineChannel> ChromiumEngine::GetChannelOf(ChromiumBrowser* browser) const {
  auto it = channelOfBrowser_.find(browser);
  if (it != channelOfBrowser_.end() && it->second) return it->second;
  auto first = GetChannel(1, false);
  // A channel that does not exist sends nothing; an empty one keeps callers simple.
  return first ? first : std::make_shared<EngineChannel>();
}

std::shared_ptr<EngineChannel> ChromiumEngine::GetChannelOfToken(const std::u16string& token) const {
  for (const auto& [channel, channelToken] : tokenOfChannel_) {
    if (channelToken.size() == token.size() && tw::WideCompareNoCase(channelToken, token) == 0) return channel;
  }
  auto first = GetChannel(1, false);
  return first ? first : std::make_shared<EngineChannel>();
}

std::u16string ChromiumEngine::GetTokenOfChannel(const std::shared_ptr<EngineChannel>& channel) const {
  auto it = tokenOfChannel_.find(channel);
  return it != tokenOfChannel_.end() ? it->second : MakeIpcToken(1, false);
}

std::u16string ChromiumEngine::GetIpcTokenOf(ChromiumBrowser* browser) const {
  return GetTokenOfChannel(GetChannelOf(browser));
}

std::vector<std::shared_ptr<EngineChannel>> ChromiumEngine::OpenedChannelsInOrder() const {
  std::vector<std::shared_ptr<EngineChannel>> list;
  for (const auto& [channel, token] : tokenOfChannel_) list.push_back(channel);
  return list;
}

bool ChromiumEngine::AcceptEngineWindow(const std::u16string& token, HWND window) {
  // The objects are owner-only, yet any program of the user can open them: only a window of
  // the process this engine launched may be placed in the core's windows.
  if (!IsLaunchedEngineWindow(window)) return false;
  process_->SetEngineWindow(token, window);
  return true;
}

bool ChromiumEngine::IsLaunchedEngineWindow(HWND window) const {
  if (!window || !process_ || process_->processId == 0) return false;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  return owner == process_->processId;
}

// --- browsers ---

uint32_t ChromiumEngine::GetTabIdOf(ChromiumBrowser* browser) const {
  std::lock_guard lock(browserMapLock_);
  auto it = tabIdOfBrowser_.find(browser);
  return it == tabIdOfBrowser_.end() ? 0 : it->second;
}

void ChromiumEngine::SetTabIdOf(ChromiumBrowser* browser, uint32_t tabId) {
  std::lock_guard lock(browserMapLock_);
  ForgetTabIdLocked(browser);
  tabIdOfBrowser_[browser] = tabId;
  browsersByTabId_.emplace(tabId, browser);
  browsersByKey_[browser->Key()] = browser;
}

ComPtr<ChromiumBrowser> ChromiumEngine::FindBrowserByTabId(uint32_t tabId) const {
  std::lock_guard lock(browserMapLock_);
  // Each engine tab id names one browser; the index answers without a walk of every tab.
  auto it = browsersByTabId_.find(tabId);
  return it != browsersByTabId_.end() && it->second ? ComPtr<ChromiumBrowser>(it->second) : ComPtr<ChromiumBrowser>();
}

void ChromiumEngine::ForgetTabIdLocked(ChromiumBrowser* browser) {
  auto it = tabIdOfBrowser_.find(browser);
  if (it == tabIdOfBrowser_.end()) return;
  auto [first, last] = browsersByTabId_.equal_range(it->second);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second == browser) {
      browsersByTabId_.erase(entry);
      break;
    }
  }
  tabIdOfBrowser_.erase(it);
}

ChromiumBrowser* ChromiumEngine::FindBrowserByKey(uint32_t key) const {
  std::lock_guard lock(browserMapLock_);
  auto it = browsersByKey_.find(key);
  return it == browsersByKey_.end() ? nullptr : it->second;
}

bool ChromiumEngine::MustHoldOpenUrl(ChromiumBrowser* browser, const std::string& name) const {
  return name == "OpenURL" && !(browser && browser->loadedOnce);
}

void ChromiumEngine::BrowserDestroyed(ChromiumBrowser* browser) {
  {
    std::lock_guard lock(browserMapLock_);
    ForgetTabIdLocked(browser);
    browsersByKey_.erase(browser->Key());
  }
  channelOfBrowser_.erase(browser);
  requestedTabs_.erase(browser->Key());
  for (auto it = activeBrowserOfFrame_.begin(); it != activeBrowserOfFrame_.end();) {
    it = it->second == browser ? activeBrowserOfFrame_.erase(it) : std::next(it);
  }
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
  RemoveBrowsingDataAtClosing();
  if (process_) {
    commandsEnabled_ = false;
    for (const auto& [channel, token] : tokenOfChannel_) {
      HWND window = process_->PeekEngineWindow(token);
      if (!window) continue;
      ShowWindow(window, SW_HIDE);
      SetWindowPos(window, nullptr, 10000, 100000, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
      SetParent(window, nullptr);
      UpdateWindow(window);
    }
    if (process_->placeholderWindow) {
      DestroyWindow(process_->placeholderWindow);
      process_->placeholderWindow = nullptr;
    }
    if (auto first = GetChannel(1, false); first && first->Interface()) first->Interface()->watch_process(0, nullptr, 0);
    for (const auto& channel : OpenedChannelsInOrder()) channel->Post("ClientFinalize", EmptyCommand{});
  }
  return S_OK;
}

HRESULT ChromiumEngine::OnClientFinalize(YzIEvent*) {
  if (auto first = GetChannel(1, false)) first->Close();
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(u"YzChromiumEngine.ReciveIpcMessage");
  held_.clear();
  std::lock_guard lock(queueLock_);
  incoming_.clear();
  return S_OK;
}

// Nothing answers this engine's reserved operation.
HRESULT ChromiumEngine::ReservedOperation(IUnknown*, IUnknown**) { return E_INVALIDARG; }

// The built-in plug-in table's factory: the engine as its YzIPlugin.
IUnknown* CreateChromiumEngine() {
  ComPtr<ChromiumEngine> engine = ChromiumEngine::Create();
  return static_cast<YzIPlugin*>(engine.Detach());
}
