#include "TridentControlHost.h"

#include "BrowserExternalAPI.h"
#include "TridentBrowserView.h"
#include "TridentContextMenu.h"
#include "TridentDocumentEvents.h"
#include "base/LegacyEventSinks.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzITabModel.h"
#include "ombrixlib/YOwnerDrawMenu.h"
#include "platform/com.h"
#include "platform/user/imm.h"

namespace {

// Registered once per platform root; a class that is there already is used as it is.
void RegisterHostClass() {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = DefWindowProcW;
  type.lpszClassName = BrowserControlHost::kClassName;
  RegisterClassExW(&type);
}

// The widget window "MainWindow", through the old-interface client that knows it.
bool MainWindowExists() {
  YIClient* client = YyxGetClient();
  HWND window = client ? client->GetMainWindow() : nullptr;
  return window && IsWindow(window);
}

std::u16string BrowserIdOfLegacy(IUnknown* legacy) {
  auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
  ComPtr<YzIBrowserList> list;
  ComPtr<YzIBrowser> browser;
  StringPtr id;
  if (!legacy || !manager || FAILED(manager->GetBrowserList(list.Put())) || !list ||
      FAILED(list->GetBrowserOfLegacy(legacy, browser.Put())) || !browser || FAILED(browser->GetBrowserId(id.Put())))
    return {};
  return GetStdStringFromInterface(id.Get(), u"");
}

}  // namespace

// --- the UI handler ---

STDMETHODIMP BrowserUIHandler::ShowContextMenu(DWORD id, DWORD x, DWORD y, IUnknown* commandTarget, IDispatch* object,
                                               HRESULT* result) {
  // Without the page's options asking for the host's handler the control keeps its own menu.
  const HRESULT answer = takesKeys_ && !closing_ && owner_
                             ? ShowPageContextMenu(owner_, id, POINT{LONG(int(x)), LONG(int(y))}, commandTarget, object)
                             : S_FALSE;
  if (result) *result = answer;
  return answer;
}

STDMETHODIMP BrowserUIHandler::GetHostInfo(DWORD*, DWORD*) {
  // The control's own handler (the ATL host's) is the one that answers; this host has none.
  return E_NOTIMPL;
}

STDMETHODIMP BrowserUIHandler::TranslateAccelerator(DWORD_PTR, DWORD message, DWORD_PTR wParam, DWORD_PTR, BSTR,
                                                    DWORD, HRESULT* result) {
  if (!takesKeys_) return S_FALSE;
  // Ctrl+N would open the control's own window; the browser opens its tabs itself.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  if (message == WM_KEYDOWN && wParam == 'N' && ctrl && !shift && !alt) {
    if (result) *result = S_OK;
    return S_OK;
  }
  return S_FALSE;
}

STDMETHODIMP BrowserUIHandler::GetOptionKeyPath(BSTR* key, DWORD) {
  if (key) *key = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP BrowserUIHandler::GetDropTarget(IUnknown*, IUnknown** replacement) {
  // No legacy plug-in replaces the page's drop target here: the control keeps its own.
  if (replacement) *replacement = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP BrowserUIHandler::GetExternal(IDispatch** external) {
  if (!external) return E_POINTER;
  *external = external_.Get();
  if (!*external) return E_NOINTERFACE;
  (*external)->AddRef();
  return S_OK;
}

STDMETHODIMP BrowserUIHandler::TranslateUrl(DWORD, BSTR address, BSTR* translated) {
  lastAddress_ = address ? reinterpret_cast<const char16_t*>(address) : u"";
  if (translated) *translated = nullptr;
  return S_FALSE;
}

// --- the host ---

BrowserControlHost::BrowserControlHost(DWORD configuredFlags, bool flatScrollBars)
    : configuredFlags_(configuredFlags), flatScrollBars_(flatScrollBars), activeFlags_(configuredFlags) {
  uiHandler_ = ComPtr<BrowserUIHandler>(BrowserUIHandler::Make());
  ambient_.SetUIHandler(uiHandler_.Get());
  subscriptions_ = ComPtr<EventSubscriptions>(EventSubscriptions::Make());
  if (!subscriptions_) return;
  for (LPCWSTR name : {u"ChromiumEngine.ImeStatusChanged", u"XmlWidget.ImeStatusChanged"}) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      OnImeStatusChanged(event);
      return S_OK;
    }));
    if (listener) subscriptions_->Add(name, listener.Get(), 0);
  }
}

BrowserControlHost::~BrowserControlHost() {
  if (subscriptions_) subscriptions_->RemoveAll();
  ReleaseExternal();
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void BrowserControlHost::SetOwner(YIBrowser* owner, const TridentBrowserOptions* options) {
  owner_ = owner;
  options_ = options;
  if (external_ || !owner) return;
  external_ = BrowserExternalAPI::Create(owner);
  IStream* stream = nullptr;
  if (external_ && SUCCEEDED(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, external_.Get(), &stream)))
    externalStream_ = ComPtr<IStream>::Adopt(stream);
}

void BrowserControlHost::ReleaseExternal() {
  BrowserExternalAPI::DetachPage(external_.Get());
  external_ = nullptr;
  if (externalStream_) CoReleaseMarshalData(externalStream_.Get());
  externalStream_ = nullptr;
}

HWND BrowserControlHost::Create(HWND parent, const RECT& rect, const std::u16string& startAddress) {
  RegisterHostClass();
  HWND window = CreateWindowExW(0, kClassName, startAddress.c_str(), WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(BrowserView::kControlHostId)), nullptr,
                                nullptr);
  if (!window) return nullptr;
  // The host's own procedure takes over from the class's before the control is made, so that
  // WM_CREATE's work runs here, at once, for the window just made.
  window_ = window;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BrowserControlHost::WindowProcedure));
  OnCreate(window);
  return window;
}

LRESULT BrowserControlHost::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<BrowserControlHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return self->HandleMessage(window, message, wParam, lParam);
  } catch (...) {
    return 0;
  }
}

LRESULT BrowserControlHost::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      OnDestroy();
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_SIZE:
      // The control's windows fill the host, as an ActiveX host keeps its control.
      if (browser_) tw::web::SetWebBrowserBounds(browser_.Get(), RECT{0, 0, LOWORD(lParam), HIWORD(lParam)});
      break;
    case WM_SETFOCUS:
      // As an ActiveX host activates its control: the keys go to the page's window.
      if (browser_) {
        if (HWND page = tw::web::WebBrowserServerWindow(browser_.Get())) ::SetFocus(page);
      }
      return 0;
    case WM_PARENTNOTIFY:
      if (LOWORD(wParam) == WM_DESTROY) OnControlWindowDestroyed();
      break;
    case kSetImeOpenStatusMessage:
      if (window_) SetImeOpenStatus(wParam != 0);
      return 0;
    default:
      break;
  }
  // The page's owner-drawn context menu is measured and drawn through its owner, this window.
  if (LRESULT relayed = 0; YOwnerDrawMenu::RelayEvent(message, wParam, lParam, &relayed)) return relayed;
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT BrowserControlHost::OnCreate(HWND window) {
  comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  IUnknown* made = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_ALL, __uuidof(IUnknown),
                              reinterpret_cast<void**>(&made))) ||
      !made)
    return 0;
  auto control = ComPtr<IUnknown>::Adopt(made);
  IWebBrowser2* browser = nullptr;
  if (FAILED(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) || !browser) return 0;
  browser_ = ComPtr<IWebBrowser2>::Adopt(browser);
  RECT client{};
  GetClientRect(window, &client);
  if (FAILED(tw::web::AttachWebBrowser(browser, window, client, &ambient_))) browser_ = nullptr;
  // The control finds the UI handler through its site and asks it about each key.
  if (uiHandler_) uiHandler_->SetTakesKeys(browser_ && options_ && options_->uiHandler);
  if (uiHandler_) uiHandler_->SetOwner(owner_);
  if (externalStream_ && uiHandler_) {
    IDispatch* external = nullptr;
    if (SUCCEEDED(CoGetInterfaceAndReleaseStream(externalStream_.Detach(), IID_IDispatch,
                                                 reinterpret_cast<void**>(&external))))
      uiHandler_->SetExternal(ComPtr<IDispatch>::Adopt(external).Get());
  }
  return 0;
}

void BrowserControlHost::OnDestroy() {
  if (browser_) {
    // The control keeps its reference of the ambient object: detach it from this host first.
    RECT none{0, 0, 0, 0};
    tw::web::AttachWebBrowser(browser_.Get(), window_, none, nullptr);
    browser_->Stop();
  }
  browser_ = nullptr;
  if (uiHandler_) {
    uiHandler_->SetTakesKeys(false);
    uiHandler_->SetOwner(nullptr);
    uiHandler_->SetExternal(nullptr);
  }
  if (comStarted_) CoUninitialize();
  comStarted_ = false;
}

// Nothing to send: the control asks the ambient object again before every page.
HRESULT BrowserControlHost::NotifyDownloadFlags() { return S_OK; }

void BrowserControlHost::OnControlWindowDestroyed() {
  if (!MainWindowExists()) return;
  const std::u16string id = BrowserIdOfLegacy(owner_);
  if (id.empty()) return;
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  ComPtr<YzITab> tab;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller ||
      FAILED(controller->FindTabByBrowserId(id.c_str(), tab.Put())) || !tab)
    return;
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = MakeTextParameters({{u"browser-id", id}});
  if (events && parameters) events->FireEvent(u"Browser.Destroy", u"", parameters.Get(), false, false, nullptr);
}

void BrowserControlHost::SetImeOpenStatus(bool open) {
  HIMC context = ImmGetContext(window_);
  if (!context) return;
  if ((ImmGetOpenStatus(context) != FALSE) != open) {
    ImmSetOpenStatus(context, open ? TRUE : FALSE);
    auto events = ServiceByName<YzIEventService>("EventService");
    auto parameters = MakeTextParameters({{u"status", open ? u"true" : u"false"}});
    if (events && parameters) {
      events->FireEvent(u"TridentEngine.SetOpenStatus", u"", parameters.Get(), false, false, nullptr);
    }
  }
  ImmReleaseContext(window_, context);
}

void BrowserControlHost::OnImeStatusChanged(YzIEvent* event) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  StringPtr value;
  if (!properties || FAILED(properties->GetValue(u"client.ClientSetting-ImeSync", value.Put())) ||
      GetStdStringFromInterface(value.Get(), u"false") != u"true")
    return;
  const bool open = EventParameterText(event, u"status") == u"true";
  if (window_) PostMessageW(window_, kSetImeOpenStatusMessage, open ? 1 : 0, 0);
}
