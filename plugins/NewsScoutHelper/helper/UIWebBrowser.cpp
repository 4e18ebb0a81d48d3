#include "helper/UIWebBrowser.h"

#include <vector>

#include "framework/ShellUtilities.h"
#include "platform/com.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/user.h"
#include "platform/utf16.h"
#include "platform/web_script_windows.h"

// The control's site: its ambient properties, the external UI handler in its automation form
// and the command target through which it asks about script errors and refreshes. Answers for
// the browser until the browser lets it go.
class TUIWebBrowserSite final
    : public tw::ComObject<TUIWebBrowserSite, tw::AlsoAnswers<IDocHostUIHandlerDispatch, tw::kInterfaceId<IDispatch>>,
                           IOleCommandTarget> {
 public:
  explicit TUIWebBrowserSite(TUIWebBrowser* owner) : owner_(owner) {}
  void Disconnect() { owner_ = nullptr; }

  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (!owner_ || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    return owner_->AmbientProperty(id, result);
  }
  STDMETHOD(ShowContextMenu)(DWORD id, DWORD x, DWORD y, IUnknown*, IDispatch*, HRESULT* result) override {
    const HRESULT answer = owner_ ? owner_->ShowContextMenu(id, POINT{LONG(x), LONG(y)}) : S_FALSE;
    if (result) *result = answer;
    return S_OK;
  }
  STDMETHOD(GetHostInfo)(DWORD* flags, DWORD* doubleClick) override {
    if (flags) *flags = owner_ ? owner_->HostInfoFlags() : 0;
    if (doubleClick) *doubleClick = 0;  // the default action
    return S_OK;
  }
  STDMETHOD(ShowUI)(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*, HRESULT* result) override {
    if (result) *result = S_FALSE;
    return S_FALSE;
  }
  STDMETHOD(HideUI)() override { return S_FALSE; }
  STDMETHOD(UpdateUI)() override { return S_FALSE; }
  STDMETHOD(EnableModeless)(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHOD(OnDocWindowActivate)(VARIANT_BOOL) override { return S_FALSE; }
  STDMETHOD(OnFrameWindowActivate)(VARIANT_BOOL) override { return S_FALSE; }
  STDMETHOD(ResizeBorder)(LONG, LONG, LONG, LONG, IUnknown*, VARIANT_BOOL) override { return S_FALSE; }
  STDMETHOD(TranslateAccelerator)(DWORD_PTR, DWORD message, DWORD_PTR wParam, DWORD_PTR, BSTR, DWORD,
                                  HRESULT* result) override {
    const HRESULT answer = owner_ ? owner_->TranslateAccelerator(message, WPARAM(wParam)) : S_FALSE;
    if (result) *result = answer;
    return answer;
  }
  STDMETHOD(GetOptionKeyPath)(BSTR* key, DWORD) override {
    if (key) *key = nullptr;
    return S_FALSE;
  }
  STDMETHOD(GetDropTarget)(IUnknown*, IUnknown** replacement) override {
    if (replacement) *replacement = nullptr;
    return E_NOTIMPL;
  }
  // Without a handler of the owner's, the page's window.external is the host's own ambient object.
  STDMETHOD(GetExternal)(IDispatch** external) override {
    if (!external) return E_POINTER;
    *external = static_cast<IDocHostUIHandlerDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHOD(TranslateUrl)(DWORD, BSTR address, BSTR* translated) override {
    if (translated) *translated = nullptr;
    if (owner_ && address) owner_->TranseURL = std::u16string(address, SysStringLen(address));
    return S_FALSE;
  }
  STDMETHOD(FilterDataObject)(IUnknown*, IUnknown** filtered) override {
    if (filtered) *filtered = nullptr;
    return S_FALSE;
  }
  STDMETHOD(QueryStatus)(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override {
    return owner_ && owner_->ContextPopUp ? S_FALSE : S_OK;
  }
  STDMETHOD(Exec)(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) override {
    return owner_ ? owner_->Exec(group, command, options, in, out) : OLECMDERR_E_NOTSUPPORTED;
  }

 private:
  TUIWebBrowser* owner_;
};

// The control's event sink (DWebBrowserEvents2).
class TUIWebBrowserEvents final
    : public tw::ComObject<TUIWebBrowserEvents, tw::AlsoAnswers<IDispatch, DIID_DWebBrowserEvents2>> {
 public:
  explicit TUIWebBrowserEvents(TUIWebBrowser* owner) : owner_(owner) {}
  void Disconnect() { owner_ = nullptr; }
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (owner_) owner_->Invoked(id, params);
    return S_OK;
  }

 private:
  TUIWebBrowser* owner_;
};

namespace {

// The document-host command group's script error and the two refresh commands; the Explorer
// group's unload notice.
constexpr DWORD kCommandScriptError = 40, kCommandRefresh = 6041, kCommandRefresh2 = 6042, kCommandUnload = 37;
constexpr GUID CGID_Explorer = tw::GuidFromText("000214D0-0000-0000-C000-000000000046");
constexpr DISPID kAmbientUserAgent = -5513, kAmbientDownloadControl = -5512;

std::u16string TextOf(const VARIANTARG& arg) {
  const VARIANT* value = (arg.vt & VT_BYREF) && arg.vt == (VT_VARIANT | VT_BYREF) ? arg.pvarVal : &arg;
  if (value->vt == VT_BSTR && value->bstrVal) return std::u16string(value->bstrVal, SysStringLen(value->bstrVal));
  if (value->vt == (VT_BSTR | VT_BYREF) && value->pbstrVal && *value->pbstrVal)
    return std::u16string(*value->pbstrVal, SysStringLen(*value->pbstrVal));
  return {};
}

void SetBoolRef(const VARIANTARG& arg, bool value) {
  if (arg.vt == (VT_BOOL | VT_BYREF) && arg.pboolVal) *arg.pboolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

bool BoolOf(const VARIANTARG& arg) {
  if (arg.vt == VT_BOOL) return arg.boolVal != VARIANT_FALSE;
  if (arg.vt == (VT_BOOL | VT_BYREF) && arg.pboolVal) return *arg.pboolVal != VARIANT_FALSE;
  return false;
}

void SetBool(VARIANT* out, bool value) {
  if (!out) return;
  VariantInit(out);
  out->vt = VT_BOOL;
  out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

bool RegisterHostClass() {
  // Looked up each time: the class table may have been reset since the last window.
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(tw::ThisModule(), kUIWebBrowserClass, &existing)) return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = tw::ThisModule();
  windowClass.lpszClassName = kUIWebBrowserClass;
  return RegisterClassExW(&windowClass) != 0;
}

}  // namespace

TUIWebBrowser::TUIWebBrowser() { comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }

TUIWebBrowser::~TUIWebBrowser() {
  Disconnect();
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (comStarted_) CoUninitialize();
}

void TUIWebBrowser::Disconnect() {
  if (point_ && cookie_) point_->Unadvise(cookie_);
  point_.Reset();
  cookie_ = 0;
  if (events_) events_->Disconnect();
  if (browser_) {
    browser_->Stop();
    // The control keeps its reference of the site: detach it from this host first.
    tw::web::AttachWebBrowser(browser_.Get(), window_, RECT{0, 0, 0, 0}, nullptr);
  }
  if (site_) site_->Disconnect();
  browser_.Reset();
}

bool TUIWebBrowser::Create(HWND parent, const RECT& bounds) {
  if (!RegisterHostClass()) return false;
  window_ = CreateWindowExW(0, kUIWebBrowserClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, bounds.left,
                            bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent, nullptr,
                            tw::ThisModule(), nullptr);
  if (!window_) return false;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TUIWebBrowser::WindowProcedure));
  IWebBrowser2* made = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                              reinterpret_cast<void**>(&made))) ||
      !made)
    return false;
  browser_ = ComPtr<IWebBrowser2>::Adopt(made);
  site_ = TUIWebBrowserSite::Make(this);
  events_ = TUIWebBrowserEvents::Make(this);
  ComPtr<IConnectionPointContainer> container;
  if (SUCCEEDED(browser_->QueryInterface(__uuidof(IConnectionPointContainer), container.PutVoid())) && container &&
      SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point_.Put())) && point_)
    point_->Advise(static_cast<IDispatch*>(events_.Get()), &cookie_);
  RECT client{};
  GetClientRect(window_, &client);
  if (FAILED(tw::web::AttachWebBrowser(browser_.Get(), window_, client,
                                       static_cast<IDocHostUIHandlerDispatch*>(site_.Get())))) {
    Disconnect();
    return false;
  }
  return true;
}

LRESULT TUIWebBrowser::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TUIWebBrowser*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && self->browser_) {
    if (message == WM_SIZE) tw::web::SetWebBrowserBounds(self->browser_.Get(), RECT{0, 0, LOWORD(lParam), HIWORD(lParam)});
    if (message == WM_SETFOCUS) {
      // As an ActiveX host activates its control: the keys go to the page's window.
      if (HWND page = tw::web::WebBrowserServerWindow(self->browser_.Get())) SetFocus(page);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HRESULT TUIWebBrowser::Navigate(const std::u16string& url) {
  if (!browser_) return E_FAIL;
  BSTR address = SysAllocStringLen(url.data(), UINT(url.size()));
  const HRESULT hr = browser_->Navigate(address, nullptr, nullptr, nullptr, nullptr);
  SysFreeString(address);
  return hr;
}

void TUIWebBrowser::Stop() {
  if (browser_) browser_->Stop();
}

std::u16string TUIWebBrowser::LocationURL() const {
  if (!browser_) return {};
  BSTR url = nullptr;
  if (FAILED(browser_->get_LocationURL(&url)) || !url) return {};
  std::u16string text(url, SysStringLen(url));
  SysFreeString(url);
  return text;
}

bool TUIWebBrowser::Busy() const {
  VARIANT_BOOL busy = VARIANT_FALSE;
  return browser_ && SUCCEEDED(browser_->get_Busy(&busy)) && busy != VARIANT_FALSE;
}

void TUIWebBrowser::Invoked(DISPID id, DISPPARAMS* params) {
  const UINT count = params ? params->cArgs : 0;
  // Arguments arrive last first.
  const auto arg = [&](UINT index) -> const VARIANTARG& { return params->rgvarg[count - 1 - index]; };
  switch (id) {
    case DISPID_NAVIGATECOMPLETE2:
      if (count >= 2 && OnNavigateComplete2) OnNavigateComplete2(TextOf(arg(1)));
      break;
    case DISPID_DOCUMENTCOMPLETE:
      if (count >= 2 && OnDocumentComplete) OnDocumentComplete(TextOf(arg(1)));
      break;
    case DISPID_WINDOWCLOSING:
      if (count >= 2 && OnWindowClosing) {
        bool cancel = BoolOf(arg(1));
        OnWindowClosing(BoolOf(arg(0)), cancel);
        SetBoolRef(arg(1), cancel);
      }
      break;
    case DISPID_NEWWINDOW3:
      if (count >= 5 && OnNewWindow3) {
        bool cancel = BoolOf(arg(1));
        OnNewWindow3(TextOf(arg(4)), cancel);
        SetBoolRef(arg(1), cancel);
      }
      break;
    default:
      break;
  }
}

DWORD TUIWebBrowser::HostInfoFlags() const {
  DWORD flags = 0;
  if (IeNO3DBORDER) flags |= 0x4;
  if (IeSCROLL_hidden) flags |= 0x8;
  if (IeDontSCRIPT) flags |= 0x10;
  if (IeNoBehavior) flags |= 0x400;
  if (IeAutoComplete) flags |= 0x4000;
  if (!IeNoXPTheme) flags |= 0x40000;
  if (!IsDefaultDpi()) flags |= 1u << 30;
  return flags;
}

DWORD TUIWebBrowser::DownloadControlFlags() const {
  DWORD flags = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (DownLoadControl & (1 << bit)) flags |= 0x10u << bit;
  if (DownLoadControl & CS_ReSynchronize) flags |= 0x2000;
  if (DownLoadControl & CS_NoCash) flags |= 0x4000;
  if (DownLoadControl & CS_NoFrame) flags |= 0x1000;
  if (DownLoadControl & CS_ForceOffLine) flags |= 1u << 28;
  if (DownLoadControl & CS_NoClientPull) flags |= 1u << 29;
  if (DownLoadControl & CS_Silent) flags |= 1u << 30;
  if (DownLoadControl & CS_OffLine) flags |= 1u << 31;
  return flags;
}

HRESULT TUIWebBrowser::AmbientProperty(DISPID id, VARIANT* result) const {
  if (!result) return E_POINTER;
  VariantInit(result);
  switch (id) {
    case kAmbientUserAgent:
      if (!UserAgent.empty()) {
        const std::u16string agent = UserAgent + u"\r\n";
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocStringLen(agent.data(), UINT(agent.size()));
      }
      return S_OK;
    case kAmbientDownloadControl:
      result->vt = VT_I4;
      result->lVal = LONG(DownloadControlFlags());
      return S_OK;
    case -715: case -714: case -706: case -709:  // run time: user mode and the like
      SetBool(result, true);
      return S_OK;
    case -712: case -711: case -710:
      SetBool(result, false);
      return S_OK;
    case -705:
      result->vt = VT_I4;
      result->lVal = LONG(GetUserDefaultLCID());
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT TUIWebBrowser::TranslateAccelerator(UINT message, WPARAM key) {
  if (!IeEnableAccelerator || message == WM_KEYUP || message == WM_SYSKEYUP) return S_FALSE;
  DWORD shift = 0;
  if (GetKeyState(VK_CONTROL) < 0) shift |= MK_CONTROL;
  if (GetKeyState(VK_SHIFT) < 0) shift |= MK_SHIFT;
  if (GetKeyState(VK_MENU) < 0) shift |= MK_ALT;
  return OnUITranslateAccelerator ? OnUITranslateAccelerator(WORD(key), shift) : S_FALSE;
}

HRESULT TUIWebBrowser::ShowContextMenu(DWORD menuId, POINT point) {
  ContextPopUp = true;
  if (OnUIShowContextMenu) OnUIShowContextMenu(menuId, point);
  return IeNoContext ? S_OK : S_FALSE;
}

HRESULT TUIWebBrowser::Exec(const GUID* group, DWORD command, DWORD, VARIANT*, VARIANT* out) {
  if (!group) return OLECMDERR_E_UNKNOWNGROUP;
  if (*group == CGID_Explorer && command == kCommandUnload) {
    if (OnUnload) OnUnload();
    return OLECMDERR_E_NOTSUPPORTED;
  }
  if (*group != CGID_DocHostCommandHandler) return OLECMDERR_E_NOTSUPPORTED;
  if (command == kCommandScriptError) {
    // No handler: no dialog, the script goes on. The page's event object is not reachable
    // without script, so a handler gets the defaults.
    TUIWebBrowserScriptError error;
    if (OnScriptError) OnScriptError(error);
    SetBool(out, error.continueScript);
    return error.showDialog ? OLECMDERR_E_NOTSUPPORTED : S_OK;
  }
  if (command == kCommandRefresh || command == kCommandRefresh2) {
    bool cancel = Lock;
    if (OnRefresh) OnRefresh(command, cancel);
    return cancel ? S_OK : OLECMDERR_E_NOTSUPPORTED;
  }
  return OLECMDERR_E_NOTSUPPORTED;
}
