#include "host/V2Client.h"

#include "LegacyModules.h"
#include "client/ClientEventListener.h"
#include "client/LegacyClient.h"
#include "core_library/ThreadHooks.h"
#include "core_library/ValueObjects.h"
#include "modules/actionmanager/ActionManagerModule.h"
#include "ombrixlib/YGuiManager.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel.h"

namespace {

// Engine processes close their windows while the UI thread still answers them: after the main
// window has gone, the loop keeps pumping while an engine is alive, asking this often, for at
// most this long.
constexpr DWORD kEngineAlivePollMs = 10;
constexpr DWORD kEngineShutdownWaitMs = 10000;

LegacyClient* g_legacyClient = nullptr;  // one reference while the host is initialised
V2Client* g_runningHost = nullptr;       // the host whose Run is active

// The frequent message kinds that no filter of the chain wants.
bool IsNeverPreTranslated(UINT message) {
  switch (message) {
    case WM_MOVE: case WM_SIZE: case WM_PAINT: case WM_SETCURSOR: case WM_NCMOUSEMOVE: case WM_TIMER: case 0x0118:
    case WM_MOUSEMOVE: case WM_SIZING: case WM_MOVING: case WM_MOUSELEAVE: case WM_USER: case 0x0465: case 0x8002:
      return true;
    default:
      return false;
  }
}

void PreTranslateHook(MSG message, bool* handled) {
  V2Client* host = g_runningHost;
  if (!host || !handled || GetCurrentThreadId() != host->UiThreadForHook()) return;
  *handled = host->PreTranslateMessage(message);
}

// The main window's answers for the old action module: a posted run comes back as 0x802B and is
// run only when the module still holds it as posted; 0x802A, sent after every run, is taken.
constexpr UINT_PTR kActionMessagesSubclassId = 0x802B;

LRESULT ActionMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == kRunPostedActionMessage) {
    ActionManagerModule::RunPostedRecord(lParam);
    return 0;
  }
  if (message == kActionRanMessage) return 0;
  return DefSubclassProc(window, message, wParam, lParam);
}

void PumpQueuedMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

LegacyClient* CurrentLegacyClient() { return g_legacyClient; }

IUnknown* CreateV2Client() {
  return static_cast<YzIPlugin*>(V2Client::Make().Detach());
}

V2Client::V2Client() : subscriptions_(EventSubscriptions::Make()) {
  // The caption follows the active tab through the title and browser listeners; the finalize
  // listener drops every subscription of the host when the client finishes.
  if (!subscriptions_) return;
  ComPtr<YzIEventListener> finalize = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent*) {
    subscriptions_->RemoveAll();
    return S_OK;
  }));
  if (finalize) subscriptions_->Add(u"Client.Finalize", finalize.Get(), 0);
  ComPtr<YzIEventListener> title = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this](LPCWSTR id, YzIEvent* event) { return OnTabTitleEvent(id, event); }));
  ComPtr<YzIEventListener> browser = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this](LPCWSTR id, YzIEvent* event) { return OnBrowserChanged(id, event); }));
  if (title)
    for (LPCWSTR id : {u"TabGroup.Changed", u"TabManager.Changed", u"_eventV2.WindowEvent"})
      subscriptions_->Add(id, title.Get(), 0);
  if (browser) subscriptions_->Add(u"Browser.Changed", browser.Get(), 0);
}

V2Client::~V2Client() { ForgetLegacyHost(static_cast<YzIPlugin*>(this)); }

STDMETHODIMP V2Client::Initialize(UINT initType, IUnknown* owner) {
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    properties->SetValue2(u"app.status.inittypen", UIntToCString(initType).GetString());
  if (!owner) {
    initialized_ = true;
    return S_FALSE;
  }
  // The owner is asked for its handle face rather than called blind, so that an owner of
  // another kind gives no window instead of a call through the wrong table.
  HANDLE window = nullptr;
  ComPtr<YzIHandle> handle;
  if (FAILED(owner->QueryInterface(__uuidof(YzIHandle), handle.PutVoid())) || !handle ||
      FAILED(handle->GetValue(&window)))
    window = nullptr;
  mainWindow_ = static_cast<HWND>(window);
  if (IsWindow(mainWindow_)) SetWindowSubclass(mainWindow_, &ActionMessages, kActionMessagesSubclassId, 0);
  SetMainWindowTitle(mainWindow_, nullptr);
  RegisterClientEventListener();
  _YyxSetMainThreadId(GetCurrentThreadId());
  g_legacyClient = LegacyClient::Make(this).Detach();
  YyxInit(g_legacyClient ? g_legacyClient->AsClient() : nullptr, g_legacyClient ? g_legacyClient->AsMemory() : nullptr);
  initialized_ = true;
  browserPlugins_ = std::make_unique<BrowserPluginView>();
  if (!LoadLegacyPlugins()) return E_FAIL;
  InitializeLegacyPlugins();
  return S_OK;
}

DWORD V2Client::UiThreadForHook() const { return uiThread_; }

STDMETHODIMP V2Client::Run() {
  uiThread_ = GetCurrentThreadId();
  g_runningHost = this;
  ThreadHooks::SetMessageFilter(&PreTranslateHook);
  MSG message;
  bool quit = false;
  while (GetMessageW(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (!IsWindow(mainWindow_)) {
      quit = true;
      break;
    }
  }
  if (quit) QuitStage();
  ThreadHooks::SetMessageFilter({});
  ThreadHooks::RemoveAll();
  g_runningHost = nullptr;
  return S_OK;
}

void V2Client::QuitStage() {
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    auto parameters = YziStringDictionary::Create();
    events->FireEventNow(u"YzV2Client.Quit", parameters.Get(), nullptr);
  }
  DWORD start = 0;
  for (bool first = true;; first = false) {
    PumpQueuedMessages();
    const DWORD now = GetTickCount();
    if (first) {
      start = now;
    } else if (now - start > kEngineShutdownWaitMs) {
      return;
    }
    auto parameters = YziStringDictionary::Create();
    auto engine = PluginByName<YzIRunnablePlugin>("ChromiumEngine");
    if (!parameters || !engine) return;
    parameters->SetValue(u"event", u"IsAliveEngine");
    const HRESULT alive = engine->Run(parameters.Get(), nullptr);
    if (alive != S_OK) return;
    Sleep(kEngineAlivePollMs);
  }
}

STDMETHODIMP V2Client::Terminate() {
  if (!mainWindow_) {
    initialized_ = false;
    return S_FALSE;
  }
  UnregisterClientEventListener();
  if (IsWindow(mainWindow_)) RemoveWindowSubclass(mainWindow_, &ActionMessages, kActionMessagesSubclassId);
  UnloadLegacyPlugins();
  browserPlugins_.reset();
  YyxTerminate();
  if (LegacyClient* client = std::exchange(g_legacyClient, nullptr)) client->Release();
  initialized_ = false;
  return S_OK;
}

STDMETHODIMP V2Client::IsInitialized(bool* initialized) {
  if (!initialized) return E_POINTER;
  *initialized = initialized_;
  return S_OK;
}

STDMETHODIMP V2Client::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromStdString(u"{3BD2A1EA-2244-4833-8006-790D162930D5}");
  return S_OK;
}

STDMETHODIMP V2Client::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromStdString(u"3.0.0");
  return S_OK;
}

bool V2Client::PreTranslateMessage(const MSG& original) {
  if (IsNeverPreTranslated(original.message)) return false;
  MSG message = original;
  if (YGuiManager* gui = YyxGetGuiManager(); gui && gui->PreTranslateMessage(&message)) return true;
  for (const auto& toolBar : toolBars_)
    if (toolBar->PreTranslateMessage(&message)) return true;
  for (const auto& toolBar : embeddedToolBars_)
    if (toolBar->PreTranslateMessage(&message)) return true;
  for (const auto& dock : docks_)
    if (dock->PreTranslateMessage(&message)) return true;
  for (const auto& panel : panels_)
    if (panel->PreTranslateMessage(&message)) return true;
  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && !YMisc::IsAltDown() && !YMisc::IsCtrlDown() &&
      CycleToolBarFocus(YMisc::IsShiftDown()))
    return true;
  // The active tab's old browser joins the chain with the legacy browser wrapper.
  return false;
}

bool V2Client::CycleToolBarFocus(bool backwards) const {
  const auto& ring = embeddedToolBars_.size() >= 2 ? embeddedToolBars_ : toolBars_;
  const HWND focus = GetFocus();
  std::size_t current = ring.size();
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const HWND window = ring[i]->GetWindow();
    if (window && (window == focus || IsChild(window, focus))) {
      current = i;
      break;
    }
  }
  if (current == ring.size()) return false;
  const std::size_t count = ring.size();
  // From the member after (or before) the current one round to the current one itself.
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t index = backwards ? (current + count - step) % count : (current + step) % count;
    YIToolBarPlugin* member = ring[index].Get();
    if (member->IsVisible() && member->IsTabStop()) {
      member->SetFocus();
      return true;
    }
  }
  return false;
}

void V2Client::AddToolBarForTesting(YIToolBarPlugin* toolBar, bool embedded) {
  toolBar->AddRef();
  (embedded ? embeddedToolBars_ : toolBars_).emplace_back(toolBar);
}

void V2Client::AddPanelForTesting(YIPanelPlugin* panel) {
  panel->AddRef();
  panels_.emplace_back(panel);
}

void V2Client::AddDockForTesting(YIDockPlugin* dock) {
  dock->AddRef();
  docks_.emplace_back(dock);
}

YIPlugin* V2Client::FindPlugin(const std::u16string& guid) const {
  auto it = pluginMap_.find(guid);
  if (it == pluginMap_.end() || !it->second) return nullptr;
  it->second->AddRef();
  return it->second;
}

YIPlugin* V2Client::GetPlugin(int index) const {
  if (index < 0 || std::size_t(index) >= allPlugins_.size()) return nullptr;
  return allPlugins_[std::size_t(index)]->GetPluginInterface();
}
