// The control's automation surface, its connection point and its place in the class table.
#include "web/WebBrowserControl.h"
#include "web/WebFormControl.h"

#include "platform/utf16.h"
#include "platform/web_host.h"

namespace tw::web {

namespace {

// The static is made on the first call, so a hook can be set from another file's static
// initialisers without caring which of them runs first.
ScriptHook& Hook() {
  static ScriptHook hook;
  return hook;
}

// VARIANT_TRUE is -1, with all bits set, not 1, so the bool is mapped by hand: true gives -1 and
// false gives 0. A null out pointer is refused here, which is why the getters that use this helper
// do not check it themselves.
HRESULT GiveBool(bool value, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// In the class table from the start, as the system's own control is on Windows.
const DWORD g_webBrowserClass = tw::RegisterComClass(CLSID_WebBrowser, [](IUnknown*, REFIID riid, void** object) {
  // The unnamed first parameter is the outer object of an aggregation, and it is not looked at. An
  // interface the control does not have fails with QueryInterface's own result, and only a failed
  // Make gives E_OUTOFMEMORY.
  auto control = WebBrowserControl::Make();
  return control ? control->QueryInterface(riid, object) : E_OUTOFMEMORY;
});

}  // namespace

// There is one hook for the whole process, not one for each control. Setting it replaces the last
// one, and setting an empty one makes RunScript answer E_NOTIMPL again.
void SetScriptHook(ScriptHook hook) { Hook() = std::move(hook); }

HRESULT RunScript(IWebBrowser2* browser, std::u16string_view script, VARIANT* result) {
  // Calls a copy, so that a script which leads to SetScriptHook replaces the shared hook without
  // destroying the one still running.
  ScriptHook hook = Hook();
  if (!hook) return E_NOTIMPL;
  return hook(browser, script, result);
}

// RunScript with the result emptied first. Without a hook RunScript never touches the result, so
// this lets the caller read or clear the variant whatever comes back. VariantInit frees nothing: a
// value the variant held before must already have been cleared.
HRESULT ExecScript(IWebBrowser2* browser, std::u16string_view script, VARIANT* result) {
  if (result) VariantInit(result);
  return RunScript(browser, script, result);
}

HRESULT GetWindowExternal(IWebBrowser2* browser, IDispatch** external) {
  if (!external) return E_POINTER;
  *external = nullptr;
  // From here on each failure leaves the caller's pointer null: a browser that is not ours gives
  // E_INVALIDARG, and a missing site or a site without the handler interface gives E_NOINTERFACE.
  WebBrowserControl* control = ControlOf(browser);
  if (!control) return E_INVALIDARG;
  // As the system's host does: its site's UI handler answers what the page's script sees.
  IDispatch* ambient = control->Ambient();
  IDocHostUIHandlerDispatch* handler = nullptr;
  if (!ambient || FAILED(ambient->QueryInterface(__uuidof(IDocHostUIHandlerDispatch), reinterpret_cast<void**>(&handler))) ||
      !handler)
    return E_NOINTERFACE;
  // The handler is needed for this one call only, so the reference from QueryInterface is given
  // back at once. The reference to the external object is the caller's to release.
  const HRESULT answer = handler->GetExternal(external);
  handler->Release();
  return answer;
}

// Unlike the script hook, this one is kept by the single control it is set on.
HRESULT SetWebBrowserFormHook(IWebBrowser2* browser, FormHook hook) {
  WebBrowserControl* control = ControlOf(browser);
  if (!control) return E_INVALIDARG;
  control->SetFormHook(std::move(hook));
  return S_OK;
}

// The position in this list is the index that the three setters below take. Each of them gathers
// the list again, so an index holds only as long as the document keeps the same controls in the
// same order. A browser that is not ours gives an empty list, just as a page without form controls
// does.
std::vector<FormControlState> WebBrowserFormControls(IWebBrowser2* browser) {
  std::vector<FormControlState> states;
  WebBrowserControl* control = ControlOf(browser);
  if (!control) return states;
  for (auto& element : FormControlsOf(control->Document())) states.push_back(StateOf(*element));
  return states;
}

HRESULT SetWebBrowserFormControlChecked(IWebBrowser2* browser, size_t index, bool checked) {
  WebBrowserControl* control = ControlOf(browser);
  if (!control) return E_INVALIDARG;
  auto elements = FormControlsOf(control->Document());
  if (index >= elements.size()) return E_INVALIDARG;
  auto& element = *elements[index];
  // Checking a radio button goes through ToggleFormControl, which is given the document as well as
  // the element. Unchecking one, and either change to another kind of control, sets the state of
  // this element alone.
  if (element.IsRadio() && checked) {
    ToggleFormControl(control->Document(), element);
  } else {
    element.SetChecked(checked);
  }
  // Changing the element's state does not draw anything here, so the page is repainted after it.
  control->RepaintPage();
  return S_OK;
}

// Takes text for a text field or the value of a choice for a select; other kinds are refused
// before anything changes. A select without such a choice gives S_FALSE, which still passes
// SUCCEEDED, so a caller that must know whether the value was taken has to compare with S_OK.
HRESULT SetWebBrowserFormControlValue(IWebBrowser2* browser, size_t index, std::u16string_view value) {
  WebBrowserControl* control = ControlOf(browser);
  if (!control) return E_INVALIDARG;
  auto elements = FormControlsOf(control->Document());
  if (index >= elements.size()) return E_INVALIDARG;
  auto& element = *elements[index];
  HRESULT result = S_OK;
  if (element.GetKind() == WebFormControl::Kind::Text) {
    element.SetText(std::u16string(value));
  } else if (element.GetKind() == WebFormControl::Kind::Select) {
    result = element.ChooseValue(std::u16string(value)) ? S_OK : S_FALSE;
  } else {
    return E_INVALIDARG;
  }
  control->RepaintPage();
  return result;
}

HRESULT SetWebBrowserFormControlSelectedIndex(IWebBrowser2* browser, size_t index, int selected) {
  WebBrowserControl* control = ControlOf(browser);
  if (!control) return E_INVALIDARG;
  auto elements = FormControlsOf(control->Document());
  // The index is tested first, since the second half of the condition already reads the element at
  // it.
  if (index >= elements.size() || elements[index]->GetKind() != WebFormControl::Kind::Select) return E_INVALIDARG;
  // The range of the selection is left to the element: when it refuses the number, the call fails
  // and the page is not repainted.
  if (!elements[index]->SetSelectedIndex(selected)) return E_INVALIDARG;
  control->RepaintPage();
  return S_OK;
}

// Finds the control behind an interface pointer, or null when the pointer is null or belongs to
// another implementation of IWebBrowser2, which does not know the private id. The functions here
// that take a browser and need the control's own methods rely on this instead of casting blindly.
WebBrowserControl* ControlOf(IWebBrowser2* browser) {
  if (!browser) return nullptr;
  void* found = nullptr;
  if (FAILED(browser->QueryInterface(kWebBrowserControlId, &found)) || !found) return nullptr;
  // The void pointer has to go back through IWebBrowser2, the type it is taken to have been stored
  // as. A direct cast to the class would leave out the pointer adjustment that several base
  // classes can need.
  auto* control = static_cast<WebBrowserControl*>(static_cast<IWebBrowser2*>(found));
  // Gives back the reference QueryInterface took, so the result is borrowed: it is good only while
  // the caller keeps its own reference to the browser, and must not be released.
  control->Release();
  return control;
}

HRESULT AttachWebBrowser(IWebBrowser2* browser, HWND parent, const RECT& bounds, IDispatch* ambient) {
  WebBrowserControl* control = ControlOf(browser);
  // IsWindow also accepts the desktop's handle and windows of other processes, so this only rules
  // out handles that name no window at all.
  if (!control || !IsWindow(parent)) return E_INVALIDARG;
  return control->Attach(parent, bounds, ambient);
}

HRESULT FindWebBrowserText(IWebBrowser2* browser, std::u16string_view text, bool forward, std::u16string* bookmark) {
  WebBrowserControl* control = ControlOf(browser);
  if (!control) return E_INVALIDARG;
  // The view is copied into a string, so the search does not depend on the caller's buffer. Its
  // result, and the bookmark if there is one, come straight from the control.
  return control->FindText(std::u16string(text), forward, bookmark);
}

HRESULT DrawWebBrowser(IWebBrowser2* browser, HDC dc, const RECT& bounds) {
  WebBrowserControl* control = ControlOf(browser);
  if (!control) return E_INVALIDARG;
  return control->DrawInto(dc, bounds);
}

HRESULT SetWebBrowserBounds(IWebBrowser2* browser, const RECT& bounds) {
  WebBrowserControl* control = ControlOf(browser);
  if (!control) return E_INVALIDARG;
  control->SetBounds(bounds);
  return S_OK;
}

HWND WebBrowserServerWindow(IWebBrowser2* browser) {
  WebBrowserControl* control = ControlOf(browser);
  return control ? control->server() : nullptr;
}

std::u16string WebBrowserSelectedText(IWebBrowser2* browser) {
  WebBrowserControl* control = ControlOf(browser);
  std::u16string text;
  // The selection is read on the control's own thread. The lambda writes to a local of this
  // function, which works because Run returns only once the lambda is done. Run's result is
  // dropped: if the call fails, the text stays empty, as it does with no selection.
  if (control) control->OwnerThread().Run([&] {
      text = control->SelectedText();
      return S_OK;
    });
  return text;
}

std::u16string WebBrowserSelectedMarkup(IWebBrowser2* browser) {
  WebBrowserControl* control = ControlOf(browser);
  std::u16string markup;
  // As for the text above, read on the owner thread, and empty when there is no control.
  if (control) control->OwnerThread().Run([&] {
      markup = control->SelectedMarkup();
      return S_OK;
    });
  return markup;
}

// --- the connection point ---

WebEventPoint::~WebEventPoint() {
  // Sinks that never unadvised are let go with the control.
  for (auto& [cookie, sink] : sinks_) sink->Release();
}

HRESULT WebEventPoint::GetConnectionInterface(IID* iid) {
  // The macro is given the owner thread and this same call to repeat there. A method whose
  // parameters change must have the call inside the macro changed too, or calls from other threads
  // would pass something else than local ones.
  TW_WEB_ON_OWNER_THREAD(ownerThread_, GetConnectionInterface(iid));
  if (!iid) return E_POINTER;
  *iid = DIID_DWebBrowserEvents2;
  return S_OK;
}

HRESULT WebEventPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, GetConnectionPointContainer(container));
  if (!container) return E_POINTER;
  *container = owner_;
  // The owner may already be gone, in which case the caller has just been given null and gets an
  // error. Otherwise the caller receives a reference of its own.
  if (!owner_) return E_UNEXPECTED;
  owner_->AddRef();
  return S_OK;
}

// Written without the macro, since a call from another thread must first wrap the sink on the
// caller's side. The lambda then runs this same method on the owner thread, where IsHere holds, so
// the second call goes on to the registration below and does not cross again.
HRESULT WebEventPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  if (!ownerThread_.IsHere()) {
    // The sink belongs to the caller's thread: the events reach it there, through its proxy.
    IUnknown* crossing = nullptr;
    HRESULT hr = com_detail::WrapForOtherThreads(sink, IID_IDispatch, &crossing);
    if (FAILED(hr)) return CONNECT_E_CANNOTCONNECT;
    hr = ownerThread_.Run([&]() -> HRESULT {
      void* here = nullptr;
      HRESULT unwrapped = com_detail::UnwrapOnThisThread(crossing, IID_IDispatch, &here);
      if (FAILED(unwrapped)) return CONNECT_E_CANNOTCONNECT;
      // The inner Advise takes its own reference through QueryInterface, so the one from
      // unwrapping can be released right after, whether or not the sink was accepted.
      const HRESULT advised = Advise(static_cast<IUnknown*>(here), cookie);
      static_cast<IUnknown*>(here)->Release();
      return advised;
    });
    // The wrapper was only the means of crossing, so it is released on the thread that made it, on
    // success and failure alike.
    crossing->Release();
    return hr;
  }
  *cookie = 0;
  // Asks for the event interface first and settles for plain IDispatch, as many sinks answer only
  // to that. Either way the events go through Invoke. The reference gained here stays in the table
  // until Unadvise or the destructor releases it.
  void* dispatch = nullptr;
  if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, &dispatch)) || !dispatch) {
    if (FAILED(sink->QueryInterface(IID_IDispatch, &dispatch)) || !dispatch) return CONNECT_E_CANNOTCONNECT;
  }
  *cookie = nextCookie_++;
  sinks_[*cookie] = static_cast<IDispatch*>(dispatch);
  return S_OK;
}

HRESULT WebEventPoint::Unadvise(DWORD cookie) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Unadvise(cookie));
  auto found = sinks_.find(cookie);
  if (found == sinks_.end()) return CONNECT_E_NOCONNECTION;
  IDispatch* sink = found->second;
  // The entry goes before the release: the last release may run the sink's destructor, and if that
  // calls back into this object the table is already consistent.
  sinks_.erase(found);
  sink->Release();
  return S_OK;
}

HRESULT WebEventPoint::EnumConnections(IEnumConnections** connections) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, EnumConnections(connections));
  if (connections) *connections = nullptr;
  return E_NOTIMPL;
}

void WebEventPoint::Fire(DISPID id, std::vector<VARIANTARG>& args) {
  // A sink may unadvise (or advise another) while it is called: call the ones there at the start
  // that are still there, each held for the length of its call.
  std::vector<DWORD> cookies;
  // Only the numbers are copied, not the pointers. With sinks 1, 2 and 3, if sink 1 unadvises 2
  // and advises a new sink 4, the loop skips 2, calls 3 and leaves 4 for the next event.
  for (const auto& [cookie, sink] : sinks_) cookies.push_back(cookie);
  for (DWORD cookie : cookies) {
    auto found = sinks_.find(cookie);
    if (found == sinks_.end()) continue;
    IDispatch* sink = found->second;
    sink->AddRef();
    // The arguments go out in the order of the vector, and Invoke expects the last parameter
    // first, so callers must fill the vector backwards. All sinks share the one vector, so what
    // one writes through a by-reference argument is there for the next.
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    // The result is ignored: a sink that fails or does not know the event does not keep the others
    // from hearing it.
    sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    sink->Release();
  }
}

// --- the properties ---

namespace {

// Script callers often pass a variant that points to another variant. One such level is followed;
// a null argument, or a null inner pointer, comes back as null, so the result must be tested.
const VARIANT* ValueOf(const VARIANT* argument) {
  return argument && argument->vt == (VT_VARIANT | VT_BYREF) ? argument->pvarVal : argument;
}

// The post data (a byte array: the body of a POST) and the headers of Navigate and Navigate2.
FetchSend SendOf(const VARIANT* postData, const VARIANT* headers) {
  FetchSend send;
  const VARIANT* data = ValueOf(postData);
  if (data && (data->vt == (VT_ARRAY | VT_UI1) || data->vt == (VT_ARRAY | VT_UI1 | VT_BYREF))) {
    // A by-reference array has one more pointer on the way, and either of the two may be null.
    SAFEARRAY* array = (data->vt & VT_BYREF) ? (data->pparray ? *data->pparray : nullptr) : data->parray;
    LONG lower = 0;
    LONG upper = -1;
    void* bytes = nullptr;
    // An array makes this a POST even when it is empty or cannot be read; the body is then simply
    // left empty. Without an array nothing marks the request as a POST.
    send.post = array != nullptr;
    if (array && SUCCEEDED(SafeArrayGetLBound(array, 1, &lower)) && SUCCEEDED(SafeArrayGetUBound(array, 1, &upper)) &&
        upper >= lower && SUCCEEDED(SafeArrayAccessData(array, &bytes))) {
      // Both bounds are inclusive, so bounds 0 and 4 give 4 - 0 + 1 = 5 bytes. An empty array has
      // an upper bound below the lower one and was turned away above, before the data was locked.
      send.body.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(upper - lower + 1));
      SafeArrayUnaccessData(array);
    }
  }
  const VARIANT* text = ValueOf(headers);
  if (text && text->vt == VT_BSTR && text->bstrVal) send.headers = reinterpret_cast<const char16_t*>(text->bstrVal);
  return send;
}

}  // namespace

HRESULT WebBrowserControl::Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Navigate(url, flags, targetFrameName, postData, headers));
  if (!url) return E_INVALIDARG;
  // The -1 says that no existing history entry is meant, where GoBack, GoForward and Refresh pass
  // the index of theirs. The flags and the frame name are accepted but have no effect.
  return NavigateTo(TextOf(url), -1, SendOf(postData, headers));
}
HRESULT WebBrowserControl::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* frame, VARIANT* postData, VARIANT* headers) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Navigate2(url, flags, frame, postData, headers));
  if (!url) return E_INVALIDARG;
  // Follows one level of reference and then insists on a string. A string variant may still hold a
  // null pointer, which Navigate refuses.
  const VARIANT* value = url->vt == (VT_VARIANT | VT_BYREF) ? url->pvarVal : url;
  if (!value || value->vt != VT_BSTR) return E_INVALIDARG;
  return Navigate(value->bstrVal, flags, frame, postData, headers);
}
HRESULT WebBrowserControl::GoBack() {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, GoBack());
  // Index 0 is the oldest entry and a negative index means there is none, so both have nothing to
  // go back to.
  if (historyIndex_ <= 0) return E_FAIL;
  return NavigateTo(history_[historyIndex_ - 1].url, historyIndex_ - 1);
}
HRESULT WebBrowserControl::GoForward() {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, GoForward());
  // With three entries, index 1 gives 2 < 3 and goes on to entry 2, while index 2 gives 3 >= 3 and
  // fails. The cast keeps the comparison signed.
  if (historyIndex_ < 0 || historyIndex_ + 1 >= static_cast<int>(history_.size())) return E_FAIL;
  return NavigateTo(history_[historyIndex_ + 1].url, historyIndex_ + 1);
}
HRESULT WebBrowserControl::Refresh() {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Refresh());
  // With no page yet there is nothing to ask for again, which counts as success.
  if (historyIndex_ < 0) return S_OK;
  // A refresh asks the server again, whatever the cache holds.
  FetchSend send;
  send.reload = true;
  // Only the address is taken from the history entry, so a page first reached with post data or
  // headers is asked for without them.
  return NavigateTo(history_[historyIndex_].url, historyIndex_, send);
}
// The level is not read: each kind of refresh reloads from the server as Refresh does.
HRESULT WebBrowserControl::Refresh2(VARIANT* level) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Refresh2(level));
  return Refresh();
}
HRESULT WebBrowserControl::Stop() {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Stop());
  // The count goes up even when the control is not busy, so it must not be taken as a sign that a
  // load was cut short.
  ++generation_;  // what the workers still bring is dropped
  if (busy_) {
    busy_ = false;
    // A page already shown is still there, so the state returns to complete; if none was ever
    // shown it returns to uninitialised. Both fields are settled before the event, so a sink that
    // asks for them while it is called sees the stopped state.
    readyState_ = document_ ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
    std::vector<VARIANTARG> none;
    events_->Fire(DISPID_DOWNLOADCOMPLETE, none);
  }
  return S_OK;
}
HRESULT WebBrowserControl::GoHome() {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, GoHome());
  return E_NOTIMPL;
}
HRESULT WebBrowserControl::GoSearch() {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, GoSearch());
  return E_NOTIMPL;
}

HRESULT WebBrowserControl::get_Application(IDispatch** application) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_Application(application));
  // The control is its own application object. The caller gets a counted reference and has to
  // release it.
  if (!application) return E_POINTER;
  *application = static_cast<IWebBrowser2*>(this);
  AddRef();
  return S_OK;
}
HRESULT WebBrowserControl::get_Parent(IDispatch** parent) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_Parent(parent));
  return get_Application(parent);
}
HRESULT WebBrowserControl::get_Container(IDispatch** container) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_Container(container));
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}
HRESULT WebBrowserControl::get_Document(IDispatch** document) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_Document(document));
  if (!document) return E_POINTER;
  *document = nullptr;
  // Success with a null pointer, so callers must test the pointer and not just the result.
  if (!htmlDocument_) return S_OK;  // nothing shown yet
  return htmlDocument_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(document));
}
HRESULT WebBrowserControl::get_TopLevelContainer(VARIANT_BOOL* topLevel) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_TopLevelContainer(topLevel));
  return GiveBool(false, topLevel);
}
HRESULT WebBrowserControl::get_Type(BSTR* type) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_Type(type));
  return GiveText(document_ ? "HTML Document" : "", type);
}
HRESULT WebBrowserControl::get_LocationName(BSTR* name) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_LocationName(name));
  return GiveText(locationName_, name);
}
HRESULT WebBrowserControl::get_LocationURL(BSTR* url) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_LocationURL(url));
  return GiveText(location_, url);
}
HRESULT WebBrowserControl::get_Busy(VARIANT_BOOL* busy) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_Busy(busy));
  return GiveBool(busy_, busy);
}
HRESULT WebBrowserControl::get_ReadyState(READYSTATE* state) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_ReadyState(state));
  if (!state) return E_POINTER;
  *state = readyState_;
  return S_OK;
}
HRESULT WebBrowserControl::get_HWND(SHANDLE_PTR* window) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_HWND(window));
  if (!window) return E_POINTER;
  *window = 0;
  return E_FAIL;  // the control is not a top-level browser
}
HRESULT WebBrowserControl::get_Silent(VARIANT_BOOL* silent) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_Silent(silent));
  return GiveBool(silent_, silent);
}
HRESULT WebBrowserControl::put_Silent(VARIANT_BOOL silent) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, put_Silent(silent));
  // Any value but zero counts as true: a caller that passes 1 reads back -1.
  silent_ = silent != VARIANT_FALSE;
  return S_OK;
}
HRESULT WebBrowserControl::get_StatusText(BSTR* text) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_StatusText(text));
  return GiveText(statusText_, text);
}
HRESULT WebBrowserControl::put_StatusText(BSTR text) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, put_StatusText(text));
  // Stored before the event goes out, so a sink that reads the property while it is called gets
  // the new text. The event is fired even when the text is the same as before.
  statusText_ = TextOf(text);
  FireText(DISPID_STATUSTEXTCHANGE, statusText_);
  return S_OK;
}
HRESULT WebBrowserControl::get_Name(BSTR* name) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_Name(name));
  return GiveText("Microsoft Web Browser Control", name);
}

HRESULT WebBrowserControl::QueryStatusWB(OLECMDID command, OLECMDF* status) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, QueryStatusWB(command, status));
  if (!status) return E_POINTER;
  // This list and the cases of ExecWB must stay the same, or a host would be offered a command
  // that then fails, or never learn of one that works.
  bool known = command == OLECMDID_STOP || command == OLECMDID_SELECTALL || command == OLECMDID_COPY ||
               command == OLECMDID_OPTICAL_ZOOM || command == OLECMDID_ZOOM || command == OLECMDID_GETZOOMRANGE;
  // The last branch, busy, is meant for Stop, which has a use only during a load. An unknown
  // command lands there too, but its answer is dropped below. Copy with nothing selected thus
  // gives supported alone, and with a selection supported and enabled.
  bool enabled = command == OLECMDID_COPY         ? !selection_.Empty()
                 : command == OLECMDID_SELECTALL  ? document_ != nullptr
                 : command == OLECMDID_OPTICAL_ZOOM || command == OLECMDID_ZOOM ||
                         command == OLECMDID_GETZOOMRANGE
                     ? true
                                                    : busy_;
  *status = static_cast<OLECMDF>(known ? OLECMDF_SUPPORTED | (enabled ? OLECMDF_ENABLED : 0) : 0);
  return known ? S_OK : OLECMDERR_E_NOTSUPPORTED;
}
HRESULT WebBrowserControl::ExecWB(OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT* out) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, ExecWB(command, option, in, out));
  switch (command) {
    case OLECMDID_STOP: return Stop();
    case OLECMDID_SELECTALL: SelectAll(); return S_OK;
    // A copy that did not take place is reported as a disabled command, which fits QueryStatusWB's
    // answer for an empty selection.
    case OLECMDID_COPY: return CopySelection() ? S_OK : OLECMDERR_E_DISABLED;
    case OLECMDID_OPTICAL_ZOOM: return OpticalZoom(in, out);
    case OLECMDID_ZOOM: return FontZoom(in, out);
    case OLECMDID_GETZOOMRANGE: return FontZoomRange(out);
    default: return OLECMDERR_E_NOTSUPPORTED;
  }
}

HRESULT WebBrowserControl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, EnumConnectionPoints(points));
  if (points) *points = nullptr;
  return E_NOTIMPL;
}
HRESULT WebBrowserControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, FindConnectionPoint(iid, point));
  if (!point) return E_POINTER;
  *point = nullptr;
  // The control has this single source of events. Any other interface, even plain IDispatch, is
  // refused, and the caller's pointer stays null.
  if (iid != DIID_DWebBrowserEvents2) return CONNECT_E_NOCONNECTION;
  *point = events_.Get();
  events_->AddRef();
  return S_OK;
}

// The window-frame properties of a top-level browser mean nothing to a control in a page.
#define TW_WEB_CONTROL_FLAG(Name)                                                           \
  HRESULT WebBrowserControl::get_##Name(VARIANT_BOOL* value) { return GiveBool(false, value); } \
  HRESULT WebBrowserControl::put_##Name(VARIANT_BOOL) { return S_OK; }
// These pairs use no member of the control, so they answer on whichever thread calls, without
// going to the owner thread. A setter reports success and drops the value: true put in is still
// read back as false.
TW_WEB_CONTROL_FLAG(Visible)
TW_WEB_CONTROL_FLAG(StatusBar)
TW_WEB_CONTROL_FLAG(MenuBar)
TW_WEB_CONTROL_FLAG(FullScreen)
TW_WEB_CONTROL_FLAG(Offline)
TW_WEB_CONTROL_FLAG(RegisterAsBrowser)
TW_WEB_CONTROL_FLAG(RegisterAsDropTarget)
TW_WEB_CONTROL_FLAG(TheaterMode)
TW_WEB_CONTROL_FLAG(AddressBar)
TW_WEB_CONTROL_FLAG(Resizable)
#undef TW_WEB_CONTROL_FLAG

#define TW_WEB_CONTROL_EDGE(Name)                                                   \
  HRESULT WebBrowserControl::get_##Name(LONG* value) {                              \
    if (!value) return E_POINTER;                                                   \
    *value = 0;                                                                     \
    return S_OK;                                                                    \
  }                                                                                 \
  HRESULT WebBrowserControl::put_##Name(LONG) { return S_OK; }
TW_WEB_CONTROL_EDGE(Left)
TW_WEB_CONTROL_EDGE(Top)
TW_WEB_CONTROL_EDGE(Width)
TW_WEB_CONTROL_EDGE(Height)
#undef TW_WEB_CONTROL_EDGE

HRESULT WebBrowserControl::get_ToolBar(int* toolBar) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_ToolBar(toolBar));
  if (!toolBar) return E_POINTER;
  *toolBar = 0;
  return S_OK;
}
HRESULT WebBrowserControl::put_ToolBar(int toolBar) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, put_ToolBar(toolBar));
  return S_OK;
}
HRESULT WebBrowserControl::Quit() {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Quit());
  // Refused with nothing changed: the control goes on working for whoever still holds it.
  return E_FAIL;
}
HRESULT WebBrowserControl::ClientToWindow(int* width, int* height) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, ClientToWindow(width, height));
  return E_NOTIMPL;
}
HRESULT WebBrowserControl::PutProperty(BSTR name, VARIANT value) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, PutProperty(name, value));
  return E_NOTIMPL;
}
HRESULT WebBrowserControl::GetProperty(BSTR name, VARIANT* value) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, GetProperty(name, value));
  // Emptied even though the call fails, so a caller that clears the variant afterwards does not
  // free garbage.
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebBrowserControl::get_FullName(BSTR* fullName) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_FullName(fullName));
  // Empty text with success, as for the path below, so a script that reads these properties goes
  // on instead of stopping on an error.
  return GiveText("", fullName);
}
HRESULT WebBrowserControl::get_Path(BSTR* path) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_Path(path));
  return GiveText("", path);
}
HRESULT WebBrowserControl::ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT* size) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, ShowBrowserBar(clsid, show, size));
  return E_NOTIMPL;
}

}  // namespace tw::web
