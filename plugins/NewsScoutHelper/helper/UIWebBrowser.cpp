/*
 * Hosts the system's WebBrowser control in a child window and turns its COM callbacks into calls
 * of the host's handlers. Create makes the window, the control, a site and an event sink; the
 * control puts its questions to the site and its events to the sink, and both forward to
 * TUIWebBrowser through a raw pointer that Disconnect clears. Operations run the other way, to
 * browser_ or to the loaded document's own interfaces, and need a control to be present. A hook on
 * the thread's messages turns wheel turns and button presses into mouse actions, with flags
 * carried from a press to its release.
 */
#include "helper/UIWebBrowser.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "framework/MessageDialogs.h"
#include "framework/ShellUtilities.h"
#include "platform/com.h"
#include "platform/kernel/module.h"
#include "platform/com/moniker.h"
#include "platform/com/persist.h"
#include "platform/kernel/system.h"
#include "platform/shell.h"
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
  // The pointer is not owned and not counted: the host must call Disconnect before it goes away.
  explicit TUIWebBrowserSite(TUIWebBrowser* owner) : owner_(owner) {}
  // The control may hold its reference to the site longer than the host lives, so the methods that
  // need the owner test it and give a neutral answer once it is null.
  void Disconnect() { owner_ = nullptr; }

  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    // The flag is tested as a bit because callers may combine a property read with a method call
    // in one request. Writes are turned away.
    if (!owner_ || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    return owner_->AmbientProperty(id, result);
  }
  // In this automation form the verdict travels in `result`, while the return value only says that
  // the call itself worked. The casts to LONG keep screen positions left of or above the primary
  // monitor: 0xFFFFFF9C becomes -100.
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
    // The verdict goes out both ways, through `result` and as the return value. S_FALSE leaves the
    // key to the control.
    const HRESULT answer = owner_ ? owner_->TranslateAccelerator(message, WPARAM(wParam)) : S_FALSE;
    if (result) *result = answer;
    return answer;
  }
  // A null path with S_FALSE keeps the control on its default registry settings.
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
    // The caller receives a counted reference and will release it, so one is added here; without
    // it that release would end the site early.
    AddRef();
    return S_OK;
  }
  STDMETHOD(TranslateUrl)(DWORD, BSTR address, BSTR* translated) override {
    if (translated) *translated = nullptr;
    // Only a copy of the address is kept. The S_FALSE below tells the control that the address was
    // not changed, so it goes on with its own.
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
    // "Not supported" makes the control fall back on its own handling, which is also the right
    // answer once the host is gone.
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
  // Events arrive here as plain method ids. The sink answers S_OK whatever happens, since events
  // have no result; anything a handler decides goes back through by-reference arguments.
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

// Reads a string passed directly, by reference, or inside a by-reference variant, which is
// unwrapped one level. Other types and null strings give an empty text.
std::u16string TextOf(const VARIANTARG& arg) {
  const VARIANT* value = (arg.vt & VT_BYREF) && arg.vt == (VT_VARIANT | VT_BYREF) ? arg.pvarVal : &arg;
  if (value->vt == VT_BSTR && value->bstrVal) return std::u16string(value->bstrVal, SysStringLen(value->bstrVal));
  if (value->vt == (VT_BSTR | VT_BYREF) && value->pbstrVal && *value->pbstrVal)
    return std::u16string(*value->pbstrVal, SysStringLen(*value->pbstrVal));
  return {};
}

// Writes through the caller's pointer, so only a by-reference boolean can carry an answer back; an
// argument of another type is left alone. VARIANT_TRUE is -1, not 1, hence the explicit choice.
void SetBoolRef(const VARIANTARG& arg, bool value) {
  if (arg.vt == (VT_BOOL | VT_BYREF) && arg.pboolVal) *arg.pboolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Accepts a boolean by value or by reference, as cancel flags come by reference and plain state
// flags by value. Other types count as false.
bool BoolOf(const VARIANTARG& arg) {
  if (arg.vt == VT_BOOL) return arg.boolVal != VARIANT_FALSE;
  if (arg.vt == (VT_BOOL | VT_BYREF) && arg.pboolVal) return *arg.pboolVal != VARIANT_FALSE;
  return false;
}

// VariantInit overwrites without freeing, so `out` may be uninitialised but must not hold a string
// or object that still needs releasing. A null `out` means the caller wants no answer.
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
  // The class starts with the default procedure; Create swaps in WindowProcedure for each window
  // later. The messages sent during CreateWindowExW therefore never reach WindowProcedure.
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = tw::ThisModule();
  windowClass.lpszClassName = kUIWebBrowserClass;
  return RegisterClassExW(&windowClass) != 0;
}

}  // namespace

TUIWebBrowser::TUIWebBrowser() {
  // The control needs a single-threaded apartment. S_FALSE, meaning the thread was already
  // initialised that way, also succeeds and needs its own CoUninitialize; a thread in another mode
  // fails and must not be balanced. comStarted_ records which case it was.
  comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  THookApplicationMessage::Instance().Add(&TUIWebBrowser::MessageHook, this);
}

TUIWebBrowser::~TUIWebBrowser() {
  // The hook entry goes first, so that no message can reach a host that is half taken down.
  THookApplicationMessage::Instance().Remove(&TUIWebBrowser::MessageHook, this);
  Disconnect();
  if (window_) {
    // With the user data cleared, WindowProcedure finds no object during the destruction below and
    // leaves lastUrl_ and window_ alone.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  // Must come after Disconnect, which releases the control and its connection point while COM is
  // still running on the thread.
  if (comStarted_) CoUninitialize();
}

// Takes the control off the host and can be called at any stage, even twice, since each step tests
// what it needs. The site and sink objects stay referenced until Create replaces them, but no
// longer point to the host.
void TUIWebBrowser::Disconnect() {
  // A cookie of zero means that no connection was made, so there is nothing to undo.
  if (point_ && cookie_) point_->Unadvise(cookie_);
  point_.Reset();
  cookie_ = 0;
  // Cut before Stop, so that events the stop may raise find no host to call.
  if (events_) events_->Disconnect();
  if (browser_) {
    browser_->Stop();
    // The control keeps its reference of the site: detach it from this host first.
    tw::web::AttachWebBrowser(browser_.Get(), window_, RECT{0, 0, 0, 0}, nullptr);
  }
  // The site is cut only after the control has been detached, because the control may still put
  // questions to it until then.
  if (site_) site_->Disconnect();
  browser_.Reset();
}

// Builds everything anew on each call and returns false at the first step that cannot be done
// without. A window made before a failure stays in window_, to be destroyed by the next Create or
// by the destructor.
bool TUIWebBrowser::Create(HWND parent, const RECT& bounds) {
  // A new window takes a new control: the old one's windows went with the old window.
  Disconnect();
  // browser_ is already empty here, so WindowProcedure does not save an address for this
  // destruction; lastUrl_ keeps what it had.
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
  if (!RegisterHostClass()) return false;
  // Bounds are edges, while the call wants position and size: left 10, top 20, right 110, bottom
  // 70 gives a window of 100 by 50 at 10, 20.
  window_ = CreateWindowExW(0, kUIWebBrowserClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, bounds.left,
                            bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent, nullptr,
                            tw::ThisModule(), nullptr);
  if (!window_) return false;
  // The pointer is stored before the procedure that reads it, so the first call of WindowProcedure
  // already finds its host.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TUIWebBrowser::WindowProcedure));
  IWebBrowser2* made = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                              reinterpret_cast<void**>(&made))) ||
      !made)
    return false;
  // CoCreateInstance has already counted this reference. Adopt takes it over, so the single
  // release in Disconnect balances it.
  browser_ = ComPtr<IWebBrowser2>::Adopt(made);
  site_ = TUIWebBrowserSite::Make(this);
  events_ = TUIWebBrowserEvents::Make(this);
  ComPtr<IConnectionPointContainer> container;
  // Missing events are not treated as a failure: without a connection point the control still
  // shows pages, but the event handlers stay silent.
  if (SUCCEEDED(browser_->QueryInterface(__uuidof(IConnectionPointContainer), container.PutVoid())) && container &&
      SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point_.Put())) && point_)
    point_->Advise(static_cast<IDispatch*>(events_.Get()), &cookie_);
  RECT client{};
  GetClientRect(window_, &client);
  // Attached after the sink is connected, so events raised while the control is being activated
  // are already delivered.
  if (FAILED(tw::web::AttachWebBrowser(browser_.Get(), window_, client,
                                       static_cast<IDocHostUIHandlerDispatch*>(site_.Get())))) {
    Disconnect();
    return false;
  }
  // lastUrl_ is filled when the window was destroyed from outside while the control was alive, for
  // example together with its parent. The new control then returns to that page.
  if (!lastUrl_.empty()) Navigate(lastUrl_);
  return true;
}


// Serves all hosts and finds its own through the window's user data. That is null once the
// destructor has cleared it, and then the default handling applies.
LRESULT TUIWebBrowser::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TUIWebBrowser*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && self->browser_) {
    if (message == WM_SIZE) {
      // Done before the control gets its new size, as the page would otherwise run its resize
      // handler for this very change.
      self->ClearResizeHandler();
      // The client size is packed into the message: 0x01E00280 means a width of 0x0280 = 640 and a
      // height of 0x01E0 = 480.
      tw::web::SetWebBrowserBounds(self->browser_.Get(), RECT{0, 0, LOWORD(lParam), HIWORD(lParam)});
    }
    // The address goes with the window and comes back in the next one.
    if (message == WM_DESTROY) {
      // Read while the control can still answer. Clearing window_ afterwards keeps later code,
      // including the next Create, from using a dead handle.
      self->lastUrl_ = self->LocationURL();
      self->window_ = nullptr;
    }
    if (message == WM_SETFOCUS) {
      // As an ActiveX host activates its control: the keys go to the page's window.
      if (HWND page = tw::web::WebBrowserServerWindow(self->browser_.Get())) SetFocus(page);
      // The message ends here even when the page has no window yet; the focus then rests on the
      // host window.
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The control hands over a string that the caller must free, so it is copied and released here. No
// control, a failed call and a null string all give an empty address.
std::u16string TUIWebBrowser::LocationURL() const {
  if (!browser_) return {};
  BSTR url = nullptr;
  if (FAILED(browser_->get_LocationURL(&url)) || !url) return {};
  std::u16string text(url, SysStringLen(url));
  SysFreeString(url);
  return text;
}

// A missing control or a failed query counts as not busy.
bool TUIWebBrowser::Busy() const {
  VARIANT_BOOL busy = VARIANT_FALSE;
  return browser_ && SUCCEEDED(browser_->get_Busy(&busy)) && busy != VARIANT_FALSE;
}

// The events the web area's header leaves out, under their ids of the events interface.
enum : DISPID {
  kEventPrintTemplateInstantiation = 225,
  kEventPrintTemplateTeardown = 226,
  kEventUpdatePageStatus = 227,
  kEventOnVisible = 254,
  kEventOnToolBar = 255,
  kEventOnMenuBar = 256,
  kEventOnStatusBar = 257,
  kEventOnFullScreen = 258,
  kEventOnTheaterMode = 260,
  kEventWindowSetResizable = 262,
  kEventWindowSetLeft = 264,
  kEventWindowSetTop = 265,
  kEventWindowSetWidth = 266,
  kEventWindowSetHeight = 267,
  kEventClientToHostWindow = 268,
  kEventSetPhishingFilterStatus = 282,
  kEventWindowStateChanged = 283,
  kEventNewProcess = 284,
  kEventThirdPartyUrlBlocked = 285,
  kEventRedirectXDomainBlocked = 286,
};

namespace {

// One argument of an event, by its place in the declaration (the control sends them last first).
class EventArgs {
 public:
  // Missing parameters count as zero arguments, so the argument-count tests of the callers cover
  // that case too.
  EventArgs(DISPPARAMS* params) : count_(params ? params->cArgs : 0), args_(params ? params->rgvarg : nullptr) {}
  UINT Count() const { return count_; }
  // Turns the declared position into the reversed one: of seven arguments, index 0 is args_[6] and
  // index 6 is args_[0]. The index must be below Count(), since the unsigned subtraction would
  // otherwise wrap round; callers test the count first.
  const VARIANTARG& operator[](UINT index) const { return args_[count_ - 1 - index]; }
  // Unwraps one level of by-reference variant and otherwise returns the argument itself, so the
  // result is never null. It points into the event's own data and is valid only during the event.
  const VARIANT* Value(UINT index) const {
    const VARIANTARG& arg = (*this)[index];
    return arg.vt == (VT_VARIANT | VT_BYREF) && arg.pvarVal ? arg.pvarVal : &arg;
  }
  std::u16string Text(UINT index) const { return TextOf((*this)[index]); }
  bool Bool(UINT index) const { return BoolOf((*this)[index]); }
  // Reads the integer types listed and gives 0 for the rest. An unsigned value above 0x7FFFFFFF
  // comes out negative with its bits intact, so callers that want a DWORD cast it back.
  LONG Long(UINT index) const {
    const VARIANT* value = Value(index);
    switch (value->vt) {
      case VT_I4: case VT_INT: return value->lVal;
      case VT_UI4: case VT_UINT: return LONG(value->ulVal);
      case VT_I4 | VT_BYREF: return value->plVal ? *value->plVal : 0;
      case VT_I2: return value->iVal;
      default: return 0;
    }
  }
  // The pointer is borrowed from the event: a handler that keeps it beyond the call must add its
  // own reference.
  IDispatch* Dispatch(UINT index) const {
    const VARIANT* value = Value(index);
    return value->vt == VT_DISPATCH ? value->pdispVal : nullptr;
  }
  // A VT_BYREF out-argument of the type, null otherwise.
  IDispatch** DispatchRef(UINT index) const {
    const VARIANTARG& arg = (*this)[index];
    return arg.vt == (VT_DISPATCH | VT_BYREF) ? arg.ppdispVal : nullptr;
  }
  LONG* LongRef(UINT index) const {
    const VARIANTARG& arg = (*this)[index];
    return arg.vt == (VT_I4 | VT_BYREF) ? arg.plVal : nullptr;
  }
  // Runs `fire` with the cancel flag at `index`, and gives the control the handler's answer.
  template <class Fire>
  void WithCancel(UINT index, Fire fire) const {
    // The flag starts with the control's current value, so a handler that does not touch it leaves
    // the decision as it was.
    bool cancel = Bool(index);
    fire(cancel);
    SetBoolRef((*this)[index], cancel);
  }

 private:
  UINT count_;
  VARIANTARG* args_;
};

// Skips an event that nobody handles. The arguments are still evaluated before the call, which is
// why the count tests stand in front of it and not inside.
template <class Handler, class... Args>
void Tell(const Handler& handler, Args&&... args) {
  if (handler) handler(std::forward<Args>(args)...);
}

}  // namespace

// Offers the event to the navigation group, then to the window group, then to the list below. The
// two groups return true for each id they know, even with too few arguments or no handler, so no
// event is handled twice.
void TUIWebBrowser::Invoked(DISPID id, DISPPARAMS* params) {
  const EventArgs a(params);
  const UINT n = a.Count();
  if (InvokedNavigation(id, n, params ? params->rgvarg : nullptr) || InvokedWindow(id, n, params ? params->rgvarg : nullptr))
    return;
  switch (id) {
    case DISPID_STATUSTEXTCHANGE: if (n >= 1) Tell(OnStatusTextChange, a.Text(0)); break;
    case DISPID_PROGRESSCHANGE: if (n >= 2) Tell(OnProgressChange, a.Long(0), a.Long(1)); break;
    case DISPID_COMMANDSTATECHANGE: if (n >= 2) Tell(OnCommandStateChange, a.Long(0), a.Bool(1)); break;
    case DISPID_DOWNLOADBEGIN: Tell(OnDownloadBegin); break;
    case DISPID_DOWNLOADCOMPLETE: Tell(OnDownloadComplete); break;
    case DISPID_TITLECHANGE: if (n >= 1) Tell(OnTitleChange, a.Text(0)); break;
    case DISPID_PROPERTYCHANGE: if (n >= 1) Tell(OnPropertyChange, a.Text(0)); break;
    case DISPID_ONQUIT: Tell(OnQuit); break;
    case DISPID_SETSECURELOCKICON: if (n >= 1) Tell(OnSetSecureLockIcon, a.Long(0)); break;
    case DISPID_FILEDOWNLOAD:
      // Cancellable events go through WithCancel instead of Tell, because the handler's answer has
      // to be written back to the control.
      if (n >= 2 && OnFileDownload) a.WithCancel(1, [&](bool& cancel) { OnFileDownload(a.Bool(0), cancel); });
      break;
    case kEventPrintTemplateInstantiation: if (n >= 1) Tell(OnPrintTemplateInstantiation, a.Dispatch(0)); break;
    case kEventPrintTemplateTeardown: if (n >= 1) Tell(OnPrintTemplateTeardown, a.Dispatch(0)); break;
    case kEventUpdatePageStatus: if (n >= 3) Tell(OnUpdatePageStatus, a.Dispatch(0), a.Value(1), a.Value(2)); break;
    case DISPID_PRIVACYIMPACTEDSTATECHANGE: if (n >= 1) Tell(OnPrivacyImpactedStateChange, a.Bool(0)); break;
    case kEventSetPhishingFilterStatus: if (n >= 1) Tell(OnSetPhishingFilterStatus, a.Long(0)); break;
    case kEventNewProcess:
      if (n >= 3 && OnNewProcess)
        a.WithCancel(2, [&](bool& cancel) { OnNewProcess(a.Long(0), a.Dispatch(1), cancel); });
      break;
    case kEventThirdPartyUrlBlocked: if (n >= 2) Tell(OnThirdPartyUrlBlocked, a.Text(0), DWORD(a.Long(1))); break;
    default: break;
  }
}

// The events of a page's navigation and of new windows.
bool TUIWebBrowser::InvokedNavigation(DISPID id, UINT n, const VARIANTARG* args) {
  // The raw array is wrapped again so that EventArgs can do the reversed indexing. The const_cast
  // changes nothing in the array itself; answers are written through the pointers that its
  // by-reference arguments hold.
  DISPPARAMS params{const_cast<VARIANTARG*>(args), nullptr, n, 0};
  const EventArgs a(&params);
  switch (id) {
    case DISPID_BEFORENAVIGATE2:
      // In declared order these are the browser, address, flags, frame name, post data, headers
      // and the cancel flag. The flag at index 6 is thus the first element of the control's array.
      if (n >= 7 && OnBeforeNavigate2)
        a.WithCancel(6, [&](bool& cancel) {
          OnBeforeNavigate2(a.Dispatch(0), a.Text(1), a.Value(2), a.Text(3), a.Value(4), a.Text(5), cancel);
        });
      return true;
    case DISPID_NEWWINDOW2:
      // The first argument is a slot in which the handler can put another browser to receive the
      // new window. DispatchRef gives null when the argument is not such a slot, so the handler
      // has to test it.
      if (n >= 2 && OnNewWindow2) a.WithCancel(1, [&](bool& cancel) { OnNewWindow2(a.DispatchRef(0), cancel); });
      return true;
    case DISPID_NAVIGATECOMPLETE2: if (n >= 2) Tell(OnNavigateComplete2, a.Text(1)); return true;
    // The event comes for each frame as well as for the page. The browser in argument 0 is not
    // passed on, so a handler can tell them apart only by the address.
    case DISPID_DOCUMENTCOMPLETE: if (n >= 2) Tell(OnDocumentComplete, a.Text(1)); return true;
    case DISPID_NAVIGATEERROR:
      if (n >= 5 && OnNavigateError)
        a.WithCancel(4, [&](bool& cancel) { OnNavigateError(a.Dispatch(0), a.Text(1), a.Text(2), a.Long(3), cancel); });
      return true;
    case DISPID_NEWWINDOW3:
      // Only the new window's address, argument 4, and the cancel flag are offered here; the slot
      // for another browser is offered by the NEWWINDOW2 event.
      if (n >= 5 && OnNewWindow3) a.WithCancel(1, [&](bool& cancel) { OnNewWindow3(a.Text(4), cancel); });
      return true;
    case kEventRedirectXDomainBlocked:
      if (n >= 5) Tell(OnRedirectXDomainBlocked, a.Dispatch(0), a.Text(1), a.Text(2), a.Text(3), a.Long(4));
      return true;
    default: return false;
  }
}

// The events of the window the page asks for: its bars, place, size and end.
bool TUIWebBrowser::InvokedWindow(DISPID id, UINT n, const VARIANTARG* args) {
  DISPPARAMS params{const_cast<VARIANTARG*>(args), nullptr, n, 0};
  const EventArgs a(&params);
  switch (id) {
    case kEventOnVisible: if (n >= 1) Tell(OnVisible, a.Bool(0)); return true;
    case kEventOnToolBar: if (n >= 1) Tell(OnToolBar, a.Bool(0)); return true;
    case kEventOnMenuBar: if (n >= 1) Tell(OnMenuBar, a.Bool(0)); return true;
    case kEventOnStatusBar: if (n >= 1) Tell(OnStatusBar, a.Bool(0)); return true;
    case kEventOnFullScreen: if (n >= 1) Tell(OnFullScreen, a.Bool(0)); return true;
    case kEventOnTheaterMode: if (n >= 1) Tell(OnTheaterMode, a.Bool(0)); return true;
    case kEventWindowSetResizable: if (n >= 1) Tell(OnWindowSetResizable, a.Bool(0)); return true;
    case kEventWindowSetLeft: if (n >= 1) Tell(OnWindowSetLeft, a.Long(0)); return true;
    case kEventWindowSetTop: if (n >= 1) Tell(OnWindowSetTop, a.Long(0)); return true;
    case kEventWindowSetWidth: if (n >= 1) Tell(OnWindowSetWidth, a.Long(0)); return true;
    case kEventWindowSetHeight: if (n >= 1) Tell(OnWindowSetHeight, a.Long(0)); return true;
    case DISPID_WINDOWCLOSING:
      if (n >= 2 && OnWindowClosing) a.WithCancel(1, [&](bool& cancel) { OnWindowClosing(a.Bool(0), cancel); });
      return true;
    case kEventClientToHostWindow:
      if (n >= 2 && OnClientToHostWindow) {
        // Width and height are both input and output. The handler works on local copies, which are
        // written back afterwards; an argument that is not a reference reads as 0 and its result
        // is dropped.
        LONG* width = a.LongRef(0);
        LONG* height = a.LongRef(1);
        LONG w = width ? *width : 0, h = height ? *height : 0;
        OnClientToHostWindow(w, h);
        if (width) *width = w;
        if (height) *height = h;
      }
      return true;
    case kEventWindowStateChanged:
      // The casts restore the unsigned bit masks that Long returned as signed numbers.
      if (n >= 2) Tell(OnWindowStateChanged, DWORD(a.Long(0)), DWORD(a.Long(1)));
      return true;
    default: return false;
  }
}

// Each setting adds one bit, with IeNoXPTheme working in reverse. With IeNO3DBORDER and
// IeAutoComplete set, the others off and the default DPI, the sum is 0x4 + 0x4000 + 0x40000 =
// 0x44004. The control receives the value when it calls GetHostInfo, so a later change has no
// effect before its next call.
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
  // The lowest eight options lie in the same order as the control's flags, four bits lower:
  // options 0x05 give 0x10 and 0x40, together 0x50. The options after the loop do not follow that
  // pattern and are mapped one by one.
  for (int bit = 0; bit < 8; ++bit)
    if (DownLoadControl & (1 << bit)) flags |= 0x10u << bit;
  if (DownLoadControl & CS_ReSynchronize) flags |= 0x2000;
  if (DownLoadControl & CS_NoCash) flags |= 0x4000;
  if (DownLoadControl & CS_NoFrame) flags |= 0x1000;
  if (DownLoadControl & CS_ForceOffLine) flags |= 1u << 28;
  if (DownLoadControl & CS_NoClientPull) flags |= 1u << 29;
  if (DownLoadControl & CS_Silent) flags |= 1u << 30;
  // The unsigned literal matters here, as this shift reaches the top bit.
  if (DownLoadControl & CS_OffLine) flags |= 1u << 31;
  return flags;
}

HRESULT TUIWebBrowser::AmbientProperty(DISPID id, VARIANT* result) const {
  if (!result) return E_POINTER;
  // Set to empty first, so the caller gets a valid variant on every path below, also when the
  // property is not known.
  VariantInit(result);
  switch (id) {
    case kAmbientUserAgent:
      // Without an agent the answer is S_OK with an empty variant. Otherwise the string is
      // allocated for the caller, who frees it.
      if (!UserAgent.empty()) {
        const std::u16string agent = UserAgent + u"\r\n";
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocStringLen(agent.data(), UINT(agent.size()));
      }
      return S_OK;
    case kAmbientDownloadControl:
      result->vt = VT_I4;
      // Sent as a signed number, so with the top bit set the value is negative; the bits are what
      // counts.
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
      // Tells the control to use its own default for the property.
      return DISP_E_MEMBERNOTFOUND;
  }
}

// Asks the host's handler about a key press; S_FALSE lets the control process the key as usual.
// Releases are not offered, so a handler sees a key once for each press and not a second time when
// it comes up.
HRESULT TUIWebBrowser::TranslateAccelerator(UINT message, WPARAM key) {
  if (!IeEnableAccelerator || message == WM_KEYUP || message == WM_SYSKEYUP) return S_FALSE;
  DWORD shift = 0;
  // GetKeyState sets its top bit for a key that is down, which makes the result negative. It
  // reflects the state at the message being processed, not at this instant.
  if (GetKeyState(VK_CONTROL) < 0) shift |= MK_CONTROL;
  if (GetKeyState(VK_SHIFT) < 0) shift |= MK_SHIFT;
  if (GetKeyState(VK_MENU) < 0) shift |= MK_ALT;
  return OnUITranslateAccelerator ? OnUITranslateAccelerator(WORD(key), shift) : S_FALSE;
}

HRESULT TUIWebBrowser::ShowContextMenu(DWORD menuId, POINT point) {
  // Stays set until MessageHook gets its next message. The site's QueryStatus reads it in the
  // meantime.
  ContextPopUp = true;
  if (OnUIShowContextMenu) OnUIShowContextMenu(menuId, point);
  // S_OK tells the control that the host has dealt with the menu, so its own does not appear;
  // S_FALSE lets it appear. The handler above runs in both cases.
  return IeNoContext ? S_OK : S_FALSE;
}

// S_OK means that the host has taken the command, and "not supported" that the control should
// carry on by itself. The answer therefore decides whether the default action happens.
HRESULT TUIWebBrowser::Exec(const GUID* group, DWORD command, DWORD, VARIANT*, VARIANT* out) {
  if (!group) return OLECMDERR_E_UNKNOWNGROUP;
  if (*group == CGID_Explorer && command == kCommandUnload) {
    if (OnUnload) OnUnload();
    // Unloading is only announced to the handler; the answer leaves the control's own processing
    // in place.
    return OLECMDERR_E_NOTSUPPORTED;
  }
  if (*group != CGID_DocHostCommandHandler) return OLECMDERR_E_NOTSUPPORTED;
  if (command == kCommandScriptError) {
    // No handler: no dialog, the script goes on. The page's event object is not reachable
    // without script, so a handler gets the defaults.
    TUIWebBrowserScriptError error;
    if (OnScriptError) OnScriptError(error);
    SetBool(out, error.continueScript);
    // A wish for the dialog is expressed by declining the command, which leaves the control to
    // show its own.
    return error.showDialog ? OLECMDERR_E_NOTSUPPORTED : S_OK;
  }
  if (command == kCommandRefresh || command == kCommandRefresh2) {
    // Lock is the starting answer and the handler may change it in either direction. Claiming the
    // command with S_OK is what prevents the refresh.
    bool cancel = Lock;
    if (OnRefresh) OnRefresh(command, cancel);
    return cancel ? S_OK : OLECMDERR_E_NOTSUPPORTED;
  }
  return OLECMDERR_E_NOTSUPPORTED;
}

// --- the control's operations ---

namespace {

// The browser's own command group: find, view source and the options dialog.
constexpr GUID CGID_IWebBrowser = tw::GuidFromText("ED016940-BD5B-11CF-BA4E-00C04FD70816");
constexpr DWORD kCommandFind = 1, kCommandViewSource = 2, kCommandOptions = 3;
constexpr DWORD IDM_BROWSEMODE = 2126, IDM_EDITMODE = 2127;

// Owns its variant and clears it at the end of the scope, also on early returns. The value
// constructors first run the default one, so the variant is initialised before a type is set.
// Copying is forbidden because two copies would free the same string.
struct ScopedVariant {
  VARIANT value;
  ScopedVariant() { VariantInit(&value); }
  explicit ScopedVariant(LONG number) : ScopedVariant() {
    value.vt = VT_I4;
    value.lVal = number;
  }
  explicit ScopedVariant(const std::u16string& text) : ScopedVariant() {
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
  }
  ~ScopedVariant() { VariantClear(&value); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
};

// Owns a string of the COM allocator. `text` is open so that a getter can fill it through its
// address; that is right only while it is still null, since a string already held there would be
// lost.
struct ScopedBstr {
  BSTR text = nullptr;
  ScopedBstr() = default;
  explicit ScopedBstr(const std::u16string& value) : text(SysAllocStringLen(value.data(), UINT(value.size()))) {}
  ~ScopedBstr() { SysFreeString(text); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  std::u16string Text() const { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }
};

// A late-bound property read; false when the object does not know the name or the read fails.
bool ReadByName(IDispatch* object, const char16_t* name, VARIANT* value) {
  if (!object) return false;
  DISPID id = DISPID_UNKNOWN;
  // The interface asks for a writable pointer although the name is only read.
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return false;
  DISPPARAMS none{};
  return SUCCEEDED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, value, nullptr, nullptr));
}

// Late-bound property write; false when there is no object, the name is unknown or the write
// fails. The value stays the caller's, and nothing is cleared here.
bool WriteByName(IDispatch* object, const char16_t* name, VARIANT value) {
  if (!object) return false;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return false;
  // A property write must mark its one argument with this special name id; automation objects
  // reject a write without it.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &named, 1, 1};
  return SUCCEEDED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr));
}

// A title made into a file name of one file in the folder: no separators, no characters the
// file system reserves, no leading or trailing dots and blanks (so no "." or ".."), and short.
std::u16string FavoriteFileName(const std::u16string& title) {
  constexpr std::size_t kLongestName = 200;
  std::u16string name;
  for (char16_t c : title) {
    // Such characters are dropped, not replaced: "a/b: c?" becomes "ab c".
    if (c < 0x20 || c == 0x7F || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) continue;
    name += c;
  }
  const auto trimmed = [](char16_t c) { return c == u'.' || c == u' '; };
  while (!name.empty() && trimmed(name.front())) name.erase(name.begin());
  // The cut comes between the two trims because it may leave a blank or dot at the new end, which
  // the last trim then removes. A title of nothing but dots ends up empty, and the caller has to
  // expect that.
  if (name.size() > kLongestName) name.resize(kLongestName);
  while (!name.empty() && trimmed(name.back())) name.pop_back();
  return name;
}

}  // namespace

// Expands to the whole return statement, so nothing can follow it in a function. Local strings and
// variants declared before it live until the control's call has returned.
#define TW_UIWEB_CONTROL_CALL(call) return browser_ ? browser_->call : E_FAIL

HRESULT TUIWebBrowser::GoBack() { TW_UIWEB_CONTROL_CALL(GoBack()); }
HRESULT TUIWebBrowser::GoForward() { TW_UIWEB_CONTROL_CALL(GoForward()); }
HRESULT TUIWebBrowser::GoHome() { TW_UIWEB_CONTROL_CALL(GoHome()); }
HRESULT TUIWebBrowser::GoSearch() { TW_UIWEB_CONTROL_CALL(GoSearch()); }
HRESULT TUIWebBrowser::Refresh() { TW_UIWEB_CONTROL_CALL(Refresh()); }
HRESULT TUIWebBrowser::Refresh2(int level) {
  ScopedVariant value{LONG(level)};
  TW_UIWEB_CONTROL_CALL(Refresh2(&value.value));
}
HRESULT TUIWebBrowser::Stop() { TW_UIWEB_CONTROL_CALL(Stop()); }
HRESULT TUIWebBrowser::Quit() { TW_UIWEB_CONTROL_CALL(Quit()); }
HRESULT TUIWebBrowser::ClientToWindow(int* width, int* height) { TW_UIWEB_CONTROL_CALL(ClientToWindow(width, height)); }
HRESULT TUIWebBrowser::ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT* size) {
  TW_UIWEB_CONTROL_CALL(ShowBrowserBar(clsid, show, size));
}

HRESULT TUIWebBrowser::Navigate(const std::u16string& url, VARIANT* flags, VARIANT* targetFrameName,
                                VARIANT* postData, VARIANT* headers) {
  ScopedBstr address(url);
  TW_UIWEB_CONTROL_CALL(Navigate(address.text, flags, targetFrameName, postData, headers));
}

// Packs plain values into variants for the overload above, which the pointer arguments select, so
// this does not call itself. Post data and headers stay empty variants, meaning none.
HRESULT TUIWebBrowser::Navigate(const std::u16string& url, int flags, const std::u16string& targetFrameName) {
  ScopedVariant flagValue{LONG(flags)}, frame{targetFrameName}, postData, headers;
  return Navigate(url, &flagValue.value, &frame.value, &postData.value, &headers.value);
}

HRESULT TUIWebBrowser::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                                 VARIANT* headers) {
  TW_UIWEB_CONTROL_CALL(Navigate2(url, flags, targetFrameName, postData, headers));
}

HRESULT TUIWebBrowser::Navigate2(const std::u16string& url, int flags, const std::u16string& targetFrameName) {
  // The control takes the address as a variant here, so the string is owned by one and freed when
  // the call is over.
  ScopedVariant address{url}, flagValue{LONG(flags)}, frame{targetFrameName}, postData, headers;
  return Navigate2(&address.value, &flagValue.value, &frame.value, &postData.value, &headers.value);
}

HRESULT TUIWebBrowser::PutProperty(const std::u16string& name, const VARIANT& value) {
  ScopedBstr text(name);
  TW_UIWEB_CONTROL_CALL(PutProperty(text.text, value));
}

HRESULT TUIWebBrowser::GetProperty(const std::u16string& name, VARIANT* value) {
  ScopedBstr text(name);
  TW_UIWEB_CONTROL_CALL(GetProperty(text.text, value));
}

#undef TW_UIWEB_CONTROL_CALL

OLECMDF TUIWebBrowser::QueryStatusWB(OLECMDID command) {
  OLECMDF status = OLECMDF(0);
  // A missing control or a failed query gives 0, which reads as a command neither supported nor
  // enabled.
  if (!browser_ || FAILED(browser_->QueryStatusWB(command, &status))) return OLECMDF(0);
  return status;
}

HRESULT TUIWebBrowser::ExecWB(OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT* out) {
  if (!browser_) return E_FAIL;
  try {
    return browser_->ExecWB(command, option, in, out);
  } catch (...) {
    return E_FAIL;  // a command that fails leaves the caller's work going
  }
}

// Gives the command interface of the loaded document, not of the browser around it. The result is
// null without a control, without a document, or when the document does not offer the interface.
ComPtr<IOleCommandTarget> TUIWebBrowser::DocumentCommands() const {
  ComPtr<IOleCommandTarget> target;
  if (ComPtr<IDispatch> document = Document()) document->QueryInterface(__uuidof(IOleCommandTarget), target.PutVoid());
  return target;
}

HRESULT TUIWebBrowser::InvokeCMD(bool invokeIE, DWORD command, DWORD option, VARIANT* in, VARIANT* out) {
  ComPtr<IOleCommandTarget> target = DocumentCommands();
  if (!target) return E_FAIL;
  try {
    // The group decides what a number means: 1 is Find in the browser's own group, but
    // OLECMDID_OPEN in the standard group that a null pointer selects. invokeIE must therefore
    // match the constant passed.
    return target->Exec(invokeIE ? &CGID_IWebBrowser : nullptr, command, option, in, out);
  } catch (...) {
    return E_FAIL;
  }
}

// Print and PrintSetup send the same command; only the prompt option decides whether the print
// dialog appears first.
HRESULT TUIWebBrowser::Print() { return InvokeCMD(false, OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER); }
HRESULT TUIWebBrowser::PrintSetup() { return InvokeCMD(false, OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER); }
HRESULT TUIWebBrowser::PrintPreView() { return InvokeCMD(false, OLECMDID_PRINTPREVIEW, OLECMDEXECOPT_DODEFAULT); }
HRESULT TUIWebBrowser::PageSetup() { return InvokeCMD(false, OLECMDID_PAGESETUP, OLECMDEXECOPT_DODEFAULT); }
HRESULT TUIWebBrowser::SaveDialog() { return InvokeCMD(false, OLECMDID_SAVEAS, OLECMDEXECOPT_DODEFAULT); }
HRESULT TUIWebBrowser::Properties() { return InvokeCMD(false, OLECMDID_PROPERTIES, OLECMDEXECOPT_DODEFAULT); }
HRESULT TUIWebBrowser::Find() { return InvokeCMD(true, kCommandFind, OLECMDEXECOPT_DODEFAULT); }
HRESULT TUIWebBrowser::ViewSource() { return InvokeCMD(true, kCommandViewSource, OLECMDEXECOPT_DODEFAULT); }
HRESULT TUIWebBrowser::Options() { return InvokeCMD(true, kCommandOptions, OLECMDEXECOPT_DODEFAULT); }
HRESULT TUIWebBrowser::CopyToClipboard() { return ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DODEFAULT); }

// The zoom command reads when its input variant is empty and writes when it holds a number. A
// failure returns 0, which cannot be told from a real step of 0.
int TUIWebBrowser::GetFontZoom() {
  VARIANT empty, out;
  VariantInit(&empty);
  VariantInit(&out);
  if (FAILED(ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &empty, &out)) || out.vt != VT_I4) {
    VariantClear(&out);
    return 0;
  }
  return int(out.lVal);
}

int TUIWebBrowser::FontZoomRangeLow() {
  ScopedVariant out;
  if (FAILED(ExecWB(OLECMDID_GETZOOMRANGE, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &out.value)) ||
      out.value.vt != VT_I4)
    return 0;
  // Both limits come in one number, the lowest step in the low word and the highest in the high
  // word: 0x00040000 means 0 to 4. The cast to SHORT keeps a negative limit, so 0xFFFE is -2.
  return int(SHORT(LOWORD(DWORD(out.value.lVal))));
}

int TUIWebBrowser::FontZoomRangeHigh() {
  ScopedVariant out;
  if (FAILED(ExecWB(OLECMDID_GETZOOMRANGE, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &out.value)) ||
      out.value.vt != VT_I4)
    return 0;
  return int(SHORT(HIWORD(DWORD(out.value.lVal))));
}

HRESULT TUIWebBrowser::SetFontZoom(int step) {
  const int low = FontZoomRangeLow(), high = FontZoomRangeHigh();
  // Keeps the step within the control's range, so 7 in a range of 0 to 4 becomes 4. The test
  // guards std::clamp, whose behaviour is undefined when the limits are reversed.
  if (high >= low) step = std::clamp(step, low, high);
  ScopedVariant in{LONG(step)};
  return ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in.value, nullptr);
}

// Switches the loaded document to editing through the HTML engine's own command group; BrowserMode
// is the way back. Both need a document and return E_FAIL without one.
HRESULT TUIWebBrowser::EditMode() {
  ComPtr<IOleCommandTarget> target = DocumentCommands();
  return target ? target->Exec(&CGID_MSHTML, IDM_EDITMODE, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr) : E_FAIL;
}

HRESULT TUIWebBrowser::BrowserMode() {
  ComPtr<IOleCommandTarget> target = DocumentCommands();
  return target ? target->Exec(&CGID_MSHTML, IDM_BROWSEMODE, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr) : E_FAIL;
}

// Null without a control or when the call fails. The document changes with each navigation, so
// callers fetch it again instead of keeping it.
ComPtr<IDispatch> TUIWebBrowser::Document() const {
  ComPtr<IDispatch> document;
  if (browser_ && FAILED(browser_->get_Document(document.Put()))) document.Reset();
  return document;
}

// Finds the element that stands for the whole page: the root element in standards mode, the body
// otherwise. It gives null while the control is busy, as the tree may not be complete then.
ComPtr<IDispatch> TUIWebBrowser::MainElement() const {
  ComPtr<IDispatch> document = Document();
  if (!document || Busy()) return nullptr;
  ComPtr<IHTMLDocument2> html;
  document->QueryInterface(__uuidof(IHTMLDocument2), html.PutVoid());
  const auto body = [&] {
    ComPtr<IDispatch> element;
    IHTMLElement* found = nullptr;
    // The getter's reference is adopted, not counted again. An empty result is possible, for
    // example for a document that is not HTML.
    if (html && SUCCEEDED(html->get_body(&found)) && found) element = ComPtr<IDispatch>::Adopt(found);
    return element;
  };
  ScopedVariant mode;
  // An unreadable mode, a wrong type or another value all mean the older layout, where the body is
  // the element to use.
  if (!ReadByName(document.Get(), u"compatMode", &mode.value) || mode.value.vt != VT_BSTR || !mode.value.bstrVal ||
      tw::WideCompareNoCase(std::u16string_view(mode.value.bstrVal, SysStringLen(mode.value.bstrVal)),
                            u"CSS1Compat") != 0)
    return body();
  ScopedVariant root;
  if (!ReadByName(document.Get(), u"documentElement", &root.value) || root.value.vt != VT_DISPATCH ||
      !root.value.pdispVal)
    return body();
  // `root` releases its reference when the function returns, so the returned pointer has to hold
  // its own.
  return ComPtr<IDispatch>(root.value.pdispVal);
}

std::u16string TUIWebBrowser::LocationName() const {
  ScopedBstr name;
  if (!browser_ || FAILED(browser_->get_LocationName(&name.text))) return {};
  return name.Text();
}

// For a page shown from an .mht archive, returns the address stored in TrueLocationURL instead of
// the archive's. It does so only when one has been stored.
std::u16string TUIWebBrowser::LocationURL2() const {
  const std::u16string shown = LocationURL();
  if (TrueLocationURL.empty() || shown.size() < 4) return shown;
  // The file's extension: the address up to its query or fragment.
  std::u16string path = shown.substr(0, shown.find_first_of(u"?#"));
  // The size is tested again because the cut can leave less than four characters: "ab?cdef" passes
  // the test above but has become "ab", and the subtraction would wrap round.
  if (path.size() >= 4 && tw::WideCompareNoCase(std::u16string_view(path).substr(path.size() - 4), u".mht") == 0)
    return TrueLocationURL;
  return shown;
}

// Has the document write itself into a memory stream and decodes the bytes as UTF-8. Each failure
// on the way gives an empty text.
std::u16string TUIWebBrowser::DocumentSource() const {
  ComPtr<IDispatch> document = Document();
  ComPtr<IPersistStreamInit> persist;
  if (!document || FAILED(document->QueryInterface(__uuidof(IPersistStreamInit), persist.PutVoid())) || !persist)
    return {};
  ComPtr<IStream> stream;
  HGLOBAL block = nullptr;
  // TRUE ties the memory block to the stream, which frees it on release, so there is no free call
  // here. The FALSE passed to Save leaves the document's changed state as it is.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || FAILED(persist->Save(stream.Get(), FALSE)) ||
      FAILED(GetHGlobalFromStream(stream.Get(), &block)))
    return {};
  // The stream's size, not its block's: a block may be larger than what was written.
  STATSTG stat{};
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  std::string text;
  // The text is copied while the block is locked. The smaller of the two sizes is taken, so the
  // copy cannot run past the end of the block.
  if (bytes && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)))
    text.assign(bytes, std::size_t(std::min<ULONGLONG>(stat.cbSize.QuadPart, GlobalSize(block))));
  GlobalUnlock(block);
  return tw::Utf8ToUtf16(text);
}

// Replaces the content of the document already loaded. Before the first page there is none, and
// the call fails.
HRESULT TUIWebBrowser::LoadDocumentFrom(IStream* stream) {
  ComPtr<IDispatch> document = Document();
  ComPtr<IPersistStreamInit> persist;
  if (!document || FAILED(document->QueryInterface(__uuidof(IPersistStreamInit), persist.PutVoid())) || !persist)
    return E_FAIL;
  LARGE_INTEGER start{};
  // The callers have just written the stream, so its position is at the end; Load reads from the
  // current position and would find nothing without this rewind.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return persist->Load(stream);
}

HRESULT TUIWebBrowser::SetDocumentSource(const std::u16string& text) {
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()))) return E_OUTOFMEMORY;
  const std::string bytes = tw::Utf16ToUtf8(text);
  ULONG written = 0;
  if (FAILED(stream->Write(bytes.data(), ULONG(bytes.size()), &written))) return E_FAIL;
  return LoadDocumentFrom(stream.Get());
}

// Passes the file's bytes on unchanged: binary mode prevents any translation of line ends, and
// there is no conversion as in SetDocumentSource. A file that cannot be opened for whatever reason
// is reported as not found.
HRESULT TUIWebBrowser::LoadDocumentSource(const std::u16string& fileName) {
  std::ifstream file(tw::Utf16ToUtf8(fileName), std::ios::binary);
  if (!file) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()))) return E_OUTOFMEMORY;
  ULONG written = 0;
  if (FAILED(stream->Write(bytes.data(), ULONG(bytes.size()), &written))) return E_FAIL;
  return LoadDocumentFrom(stream.Get());
}

HRESULT TUIWebBrowser::LoadHTTP(const std::u16string& url) {
  ComPtr<IDispatch> document = Document();
  ComPtr<IPersistMoniker> persist;
  if (!document || FAILED(document->QueryInterface(__uuidof(IPersistMoniker), persist.PutVoid())) || !persist)
    return E_FAIL;
  ComPtr<IMoniker> moniker;
  ComPtr<IBindCtx> context;
  // Loads the address directly into the existing document instead of calling the browser's
  // Navigate. Each step runs only if the one before succeeded, so the first error is the one
  // returned.
  HRESULT hr = CreateURLMonikerEx(nullptr, reinterpret_cast<LPCWSTR>(url.c_str()), moniker.Put(), 0);
  if (SUCCEEDED(hr)) hr = CreateBindCtx(0, context.Put());
  if (SUCCEEDED(hr)) hr = persist->Load(TRUE, moniker.Get(), context.Get(), 0);
  return hr;
}

// The argument is not used. OnFocused is called even when there is no window to focus.
void TUIWebBrowser::DocFocus(bool) {
  BrowserBusyFlag = false;
  // The host window's focus is the control's activation: it hands the keys to the page.
  if (window_) SetFocus(window_);
  if (OnFocused) OnFocused();
}

// The control has no in-place object of its own to translate accelerators (it sees its keys
// through the host's TranslateAccelerator), so the dialog keys are what is left to run.
void TUIWebBrowser::MessageHandler_DLL(MSG& message, bool& handled) {
  if (handled || !window_) return;
  // When it returns true, IsDialogMessageW has already dispatched the message itself, so it must
  // be marked as handled or it would be dispatched a second time.
  if (IsDialogMessageW(window_, &message)) handled = true;
}

// A page's own resize handler would run at each resize of the host: the host's size is its own.
void TUIWebBrowser::ClearResizeHandler() {
  if (!Document()) return;
  // May be null while the page is loading; WriteByName accepts that and does nothing. Writing a
  // null value is what removes the page's handler.
  ComPtr<IDispatch> element = MainElement();
  VARIANT none;
  VariantInit(&none);
  none.vt = VT_NULL;
  WriteByName(element.Get(), u"onresize", none);
}

// --- favourites ---

std::u16string TUIWebBrowser::getFavfolder() {
  WCHAR path[MAX_PATH] = {};
  // TRUE creates the folder when it does not exist yet. The buffer must hold MAX_PATH characters,
  // as the function is not told its size.
  if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_FAVORITES, TRUE)) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(path));
}

HRESULT TUIWebBrowser::addURLFavorites(const std::u16string& url, const std::u16string& title) {
  if (url.empty()) return E_INVALIDARG;
  const std::u16string folder = getFavfolder();
  std::u16string name = FavoriteFileName(title);
  // A title made only of reserved characters, dots or blanks leaves nothing to name the file with,
  // so the address serves instead, filtered the same way.
  if (name.empty()) name = FavoriteFileName(url);
  // An empty folder has to stop here: the path would otherwise begin with the separator and point
  // to the root of the drive.
  if (folder.empty() || name.empty()) return E_FAIL;
  const std::u16string path = folder + u"/" + name + u".url";
  return tw::WriteInternetShortcut(reinterpret_cast<LPCWSTR>(path.c_str()), reinterpret_cast<LPCWSTR>(url.c_str()));
}

bool TUIWebBrowser::AddFavorites() {
  const std::u16string url = LocationURL();
  if (url.empty()) {
    ShowMessageDlg(nullptr, kUIWebBrowserNoFavorites, mtWarning, {}, window_);
    return false;
  }
  if (FAILED(addURLFavorites(url, LocationName()))) {
    ShowMessageDlg(nullptr, kUIWebBrowserCannotAddFavorite, mtWarning, {}, window_);
    return false;
  }
  return true;
}

bool TUIWebBrowser::OrganizeFav() {
  ShowMessageDlg(nullptr, kUIWebBrowserNoFavorites, mtWarning, {}, window_);
  return false;
}

// --- the message hook and the mouse actions ---

namespace {

// The extra buttons' messages, and the second button's number in their word.
constexpr UINT kMessageXButtonDown = 0x020B, kMessageXButtonUp = 0x020C;
constexpr WORD kXButton2 = 2;

// A window that scrolls for the wheel when the pointer is over it: a tree view, a list view or
// another browser's page.
bool ScrollsForTheWheel(HWND window) {
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  const std::u16string_view className(reinterpret_cast<const char16_t*>(name));
  if (className == u"SysTreeView32" || className == u"SysListView32") return true;
  // The pointer is usually over a window that the page itself created, several levels inside the
  // host window, so the ancestors are searched for the host's class.
  for (HWND at = window; at; at = GetParent(at)) {
    GetClassNameW(at, name, 64);
    if (std::u16string_view(reinterpret_cast<const char16_t*>(name)) == kUIWebBrowserClass) return true;
  }
  return false;
}

}  // namespace

THookApplicationMessage& THookApplicationMessage::Instance() {
  // Ends with the module, taking its hook along.
  static THookApplicationMessage instance;
  return instance;
}

THookApplicationMessage::~THookApplicationMessage() {
  // The system must not keep calling a hook procedure whose module may be unloaded.
  if (hook_) UnhookWindowsHookEx(hook_);
}

// The first browser installs one hook for the thread it is made on, and later ones share it. The
// list has no lock, so browsers have to be made, used and destroyed on that thread. If the hook
// could not be set, the next Add tries again.
void THookApplicationMessage::Add(THandler handler, TUIWebBrowser* browser) {
  if (!hook_) hook_ = SetWindowsHookExW(WH_GETMESSAGE, &GetMessageHook, nullptr, GetCurrentThreadId());
  handlers_.emplace_back(handler, browser);
}

void THookApplicationMessage::Remove(THandler handler, TUIWebBrowser* browser) {
  std::erase(handlers_, std::make_pair(handler, browser));
  // Without browsers the thread's messages need no look: the next browser hooks them again.
  if (handlers_.empty() && hook_) {
    UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
  }
}

void THookApplicationMessage::Handler(MSG& message, bool& handled) {
  // A handler may add or remove browsers: the ones there at the start that are still there.
  const auto handlers = handlers_;
  for (const auto& [handler, browser] : handlers) {
    // The first browser that takes the message ends the round.
    if (handled) break;
    // An earlier handler may have destroyed this browser; its pointer in the copied list would
    // then be dangling, so it is called only if it is still registered.
    if (std::find(handlers_.begin(), handlers_.end(), std::make_pair(handler, browser)) == handlers_.end()) continue;
    try {
      (browser->*handler)(message, handled);
    } catch (...) {
      // One browser's failure leaves the message to the others.
    }
  }
}

LRESULT THookApplicationMessage::GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  THookApplicationMessage& self = Instance();
  // Acts only when the message is really removed from the queue. A mere peek shows the same
  // message again later, and an action would run twice.
  if (code == HC_ACTION && wParam == PM_REMOVE && lParam) {
    MSG& message = *reinterpret_cast<MSG*>(lParam);
    bool handled = false;
    self.Handler(message, handled);
    if (handled) message.message = WM_NULL;  // taken: the loop dispatches nothing
  }
  // The other hooks always get their turn, also for a message turned into WM_NULL. hook_ may be
  // null by now, if a handler removed the last browser; the system ignores this argument.
  return CallNextHookEx(self.hook_, code, wParam, lParam);
}

// Offers an action to the host's handler and marks the message as handled only if the handler
// accepts it. The point is in screen coordinates.
bool TUIWebBrowser::MouseActionTaken(TMouseAction action, POINT point, bool& handled) {
  if (!OnMouseAction || !OnMouseAction(*this, action, int(point.x), int(point.y))) return false;
  handled = true;
  return true;
}

void TUIWebBrowser::MessageHook(MSG& message, bool& handled) {
  // The flag is cleared for each message, even one for another window, before the filter below.
  // The saved value lets the end of the function tell a newly shown menu from an earlier one.
  const bool contextMenuBefore = ContextPopUp;
  ContextPopUp = false;
  // Only messages for the host window or the windows inside it count; the hook sees those of the
  // whole thread.
  if (handled || !window_ || !message.hwnd || (message.hwnd != window_ && !IsChild(window_, message.hwnd))) return;
  const POINT point = message.pt;
  RECT client{};
  GetClientRect(window_, &client);
  // The message's point is in screen coordinates, so the client area is converted to match: 300 by
  // 200 at screen position 100, 50 becomes the rectangle from 100, 50 to 400, 250.
  MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const bool inClient = PtInRect(&client, point) != FALSE;
  const bool rightHeld = GetKeyState(VK_RBUTTON) < 0, leftHeld = GetKeyState(VK_LBUTTON) < 0;
  // 1. The wheel turned with a button held.
  static const UINT registeredWheel = RegisterWindowMessageW(u"MSWHEEL_ROLLMSG");
  if ((message.message == WM_MOUSEWHEEL || message.message == registeredWheel) && (rightHeld || leftHeld) &&
      OnMouseAction && inClient) {
    // The standard message has the turn in the high word, the registered one in the whole
    // parameter. The cast to SHORT keeps the sign: 0xFF880002 gives 0xFF88, which is -120 and so a
    // turn downwards.
    const int delta = message.message == WM_MOUSEWHEEL ? int(SHORT(HIWORD(message.wParam))) : int(message.wParam);
    const bool up = delta > 0;
    // With both buttons held the right one wins. An accepted action marks that button's coming
    // release to be swallowed, since the page would otherwise see it as a click or open its
    // context menu.
    if (rightHeld) {
      if (MouseActionTaken(up ? maRScrollUp : maRScrollDown, point, handled)) swallowRightUp_ = true;
    } else if (MouseActionTaken(up ? maLScrollUp : maLScrollDown, point, handled)) {
      swallowLeftUp_ = true;
    }
    if (handled) return;
  }
  // The order matters: MouseButtons first takes the releases that end an action, so MousePresses
  // does not also treat them as ordinary ones.
  if (MouseButtons(message, point, inClient, handled) || MousePresses(message, point, inClient, handled)) return;
  // Keys stay the page's: the control sees each key press through the host's
  // TranslateAccelerator and has no in-place object of its own to offer them to, and dialog
  // processing on the browser window would take Enter and Escape from the page's forms.
  // 5. A context menu shown for this message leaves the keys with the page.
  if (ContextPopUp && !contextMenuBefore) DocFocus(true);
}

// 2. The presses and releases that the actions under way decide.
bool TUIWebBrowser::MouseButtons(const MSG& message, POINT point, bool inClient, bool& handled) {
  switch (message.message) {
    case WM_LBUTTONDOWN:
    // Only resets the flag; returning false lets MousePresses decide about the press.
    case WM_RBUTTONDOWN: BrowserBusyFlag = false; return false;
    // Moves are reported only after MousePresses has started a gesture, that is, after the handler
    // accepted maDown.
    case WM_MOUSEMOVE: return MouseDownFlag == WM_RBUTTONDOWN && MouseActionTaken(maMove, point, handled);
    case WM_LBUTTONUP:
      if (!swallowLeftUp_) return false;
      // The flag covers one release. If it stayed set, the next ordinary click would lose its
      // release too.
      swallowLeftUp_ = false;
      handled = true;
      return true;
    case WM_RBUTTONUP:
      if (swallowRightUp_) {
        swallowRightUp_ = false;
        MouseDownFlag = 0;
        handled = true;
        return true;
      }
      // Ends a gesture. When the handler refuses maUp, the flag is left set, and MousePresses
      // clears it and returns the focus to the page.
      if (MouseDownFlag == WM_RBUTTONDOWN && MouseActionTaken(maUp, point, handled)) {
        MouseDownFlag = 0;
        return true;
      }
      return false;
    case WM_MBUTTONDOWN: return inClient && MouseActionTaken(maMid, point, handled);
    default: return false;
  }
}

// 3. The presses that start actions, and the wheel over another scrolling window.
bool TUIWebBrowser::MousePresses(const MSG& message, POINT point, bool inClient, bool& handled) {
  // With both buttons down, two releases will follow in either order, so both are marked to be
  // swallowed once the action is accepted.
  const auto rocker = [&](TMouseAction action) {
    if (!MouseActionTaken(action, point, handled)) return false;
    swallowLeftUp_ = swallowRightUp_ = true;
    return true;
  };
  switch (message.message) {
    case WM_LBUTTONDOWN:
      // A value of zero or more means the right button is up, so this is a plain left press and
      // goes to the page.
      if (GetKeyState(VK_RBUTTON) >= 0) return false;
      if (rocker(maRL)) return true;
      // Replaces a running right-button gesture, so further moves are no longer reported as
      // maMove.
      MouseDownFlag = WM_LBUTTONDOWN;
      return false;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case kMessageXButtonUp:
      // A noted press has ended without an action taking its release: the note is cleared and the
      // focus given to the page. The release itself still goes through.
      if (MouseDownFlag) {
        MouseDownFlag = 0;
        DocFocus(true);
      }
      return false;
    case WM_RBUTTONDOWN:
      // The left button is already held, so this can only be the two-button action, accepted or
      // not; no gesture starts.
      if (GetKeyState(VK_LBUTTON) < 0) return rocker(maLR);
      // The gesture is noted only if the handler accepts it. Otherwise the press and its release
      // reach the page, and the context menu works as usual.
      if (inClient && MouseActionTaken(maDown, point, handled)) {
        MouseDownFlag = WM_RBUTTONDOWN;
        return true;
      }
      return false;
    case WM_MBUTTONDOWN: MouseDownFlag = WM_MBUTTONDOWN; return false;
    case WM_MOUSEWHEEL: {
      // Wheel messages may go to the window with the focus instead of the one under the pointer,
      // so a turn outside the client area may be meant for another window.
      if (inClient) return false;
      HWND under = WindowFromPoint(point);
      // The message's own window and the host window are excluded, as sending the message back to
      // them would gain nothing.
      if (!under || under == message.hwnd || under == window_ || !ScrollsForTheWheel(under)) return false;
      // Sent directly to the window procedure, it does not pass through the message queue, so this
      // hook does not see it again.
      SendMessageW(under, message.message, message.wParam, message.lParam);
      handled = true;
      return true;
    }
    case kMessageXButtonDown:
      // The high word names the extra button: 0x00020000 gives 2 and so maFive, another number
      // maFour.
      return inClient && MouseActionTaken(HIWORD(message.wParam) == kXButton2 ? maFive : maFour, point, handled);
    default: return false;
  }
}
