/*
 * Answers the calls a page's script makes on its window and navigator. The window is a thin front
 * for a WebDocument it keeps referenced: document, event and scrolling requests go to that
 * document, while top, parent, self and window hand back the window itself. The event and
 * scrolling calls move to the document's owner thread before they touch its state. A navigator is
 * built afresh for each request and can be read through its getters or late-bound, where
 * GetIDsOfNames turns a name into an id and Invoke turns the id into one of those getters. The
 * remaining members return E_NOTIMPL and leave their out-parameters untouched.
 */
#include "web/WebWindow.h"

#include "web/WebDocument.h"
#include "web/WebFetch.h"

namespace tw::web {

namespace {

// Ties a property name to its dispatch id for GetIDsOfNames. A property added to the table also
// needs a case in Invoke, which refuses ids it does not list.
struct NavigatorMember {
  const char16_t* name;
  DISPID id;
};
constexpr NavigatorMember kNavigatorMembers[] = {{u"appCodeName", DISPID_NAVIGATOR_APPCODENAME},
                                                {u"appName", DISPID_NAVIGATOR_APPNAME},
                                                {u"appVersion", DISPID_NAVIGATOR_APPVERSION},
                                                {u"userAgent", DISPID_NAVIGATOR_USERAGENT}};

}  // namespace

// --- the navigator ---

WebNavigator::WebNavigator() : userAgent_(SessionUserAgent()) {}

// Resolves every name even after one has failed, so the caller can see which were unknown. Asked
// for "USERAGENT" and "foo", it gives the user agent's id and DISPID_UNKNOWN, and returns
// DISP_E_UNKNOWNNAME for the whole call. Names match without regard to case; a null name counts as
// unknown.
HRESULT WebNavigator::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  HRESULT answer = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    for (const NavigatorMember& member : kNavigatorMembers)
      if (names[i] && tw::WideCompareNoCase(reinterpret_cast<const char16_t*>(names[i]), member.name) == 0)
        ids[i] = member.id;
    if (ids[i] == DISPID_UNKNOWN) answer = DISP_E_UNKNOWNNAME;
  }
  return answer;
}

// Late-bound reading of the four properties in the table. It tests the property-get bit rather
// than the whole of flags, so a call flagged as both method and get still passes, while a put or a
// plain method call is refused.
HRESULT WebNavigator::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  BSTR text = nullptr;
  HRESULT read = DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case DISPID_NAVIGATOR_APPCODENAME: read = get_appCodeName(&text); break;
    case DISPID_NAVIGATOR_APPNAME: read = get_appName(&text); break;
    case DISPID_NAVIGATOR_APPVERSION: read = get_appVersion(&text); break;
    case DISPID_NAVIGATOR_USERAGENT: read = get_userAgent(&text); break;
    default: return DISP_E_MEMBERNOTFOUND;
  }
  if (FAILED(read)) return read;
  // The caller wants no value, so nobody would take over the string: it has to be freed here.
  if (!result) {
    SysFreeString(text);
    return S_OK;
  }
  // VariantInit overwrites without releasing, so result is treated as holding nothing of worth on
  // entry. From here the string belongs to the caller, who frees it by clearing the variant.
  VariantInit(result);
  result->vt = VT_BSTR;
  result->bstrVal = text;
  return S_OK;
}

HRESULT WebNavigator::get_appCodeName(BSTR* name) { return GiveText("Mozilla", name); }
HRESULT WebNavigator::get_appName(BSTR* name) { return GiveText("Microsoft Internet Explorer", name); }
// What follows "Mozilla/" in the user agent.
HRESULT WebNavigator::get_appVersion(BSTR* version) {
  // Cuts at the first slash only: "Mozilla/4.0 (A/B)" has it at 7 and gives "4.0 (A/B)". An agent
  // with no slash is given whole.
  const std::size_t slash = userAgent_.find('/');
  return GiveText(slash == std::string::npos ? userAgent_ : userAgent_.substr(slash + 1), version);
}
HRESULT WebNavigator::get_userAgent(BSTR* agent) { return GiveText(userAgent_, agent); }
// Reached through the interface only: the name table has no row for it and Invoke no case.
HRESULT WebNavigator::toString(BSTR* text) { return GiveText("[object Navigator]", text); }
// A caller must look at the HRESULT before reading the out-parameter of this and the following
// getters, since nothing is written to it.
HRESULT WebNavigator::javaEnabled(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT WebNavigator::taintEnabled(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT WebNavigator::get_mimeTypes(IDispatch**) { return E_NOTIMPL; }
HRESULT WebNavigator::get_plugins(IDispatch**) { return E_NOTIMPL; }
HRESULT WebNavigator::get_cookieEnabled(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT WebNavigator::get_opsProfile(IDispatch**) { return E_NOTIMPL; }
HRESULT WebNavigator::get_cpuClass(BSTR*) { return E_NOTIMPL; }
HRESULT WebNavigator::get_systemLanguage(BSTR*) { return E_NOTIMPL; }
HRESULT WebNavigator::get_browserLanguage(BSTR*) { return E_NOTIMPL; }
HRESULT WebNavigator::get_userLanguage(BSTR*) { return E_NOTIMPL; }
HRESULT WebNavigator::get_platform(BSTR*) { return E_NOTIMPL; }
HRESULT WebNavigator::get_appMinorVersion(BSTR*) { return E_NOTIMPL; }
HRESULT WebNavigator::get_connectionSpeed(LONG*) { return E_NOTIMPL; }
HRESULT WebNavigator::get_onLine(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT WebNavigator::get_userProfile(IDispatch**) { return E_NOTIMPL; }

// --- the window ---

WebWindow::WebWindow(WebDocument* document) : document_(document) { document_->AddRef(); }
// Gives back the reference the constructor took. Until then the document outlives the window, so a
// counted reference from the document to its window would keep both alive until one let go.
WebWindow::~WebWindow() { document_->Release(); }

// The reference added here is the caller's to release.
HRESULT WebWindow::GiveSelf(IHTMLWindow2** out) {
  if (!out) return E_POINTER;
  AddRef();
  *out = this;
  return S_OK;
}

// Two reads of the property give two distinct objects, so a caller cannot compare navigators by
// pointer. Each takes the session's user agent as it is at that moment.
HRESULT WebWindow::GiveNavigator(IOmNavigator** out) {
  if (!out) return E_POINTER;
  auto navigator = WebNavigator::Make();
  *out = navigator ? navigator.Detach() : nullptr;
  // The out-pointer doubles as the outcome: null here means the navigator could not be made.
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT WebWindow::get_document(IHTMLDocument2** document) {
  if (!document) return E_POINTER;
  // The caller gets a reference of its own, apart from the one the window holds.
  document_->AddRef();
  *document = document_;
  return S_OK;
}
HRESULT WebWindow::get_top(IHTMLWindow2** top) { return GiveSelf(top); }
HRESULT WebWindow::get_parent(IHTMLWindow2** parent) { return GiveSelf(parent); }
HRESULT WebWindow::get_self(IHTMLWindow2** self) { return GiveSelf(self); }
HRESULT WebWindow::get_window(IHTMLWindow2** window) { return GiveSelf(window); }
HRESULT WebWindow::get_navigator(IOmNavigator** navigator) { return GiveNavigator(navigator); }
HRESULT WebWindow::get_clientInformation(IOmNavigator** navigator) { return GiveNavigator(navigator); }

// What needs script or windows of its own.
HRESULT WebWindow::item(VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::get_length(LONG*) { return E_NOTIMPL; }
HRESULT WebWindow::get_frames(IHTMLFramesCollection2**) { return E_NOTIMPL; }
HRESULT WebWindow::put_defaultStatus(BSTR) { return E_NOTIMPL; }
HRESULT WebWindow::get_defaultStatus(BSTR*) { return E_NOTIMPL; }
HRESULT WebWindow::put_status(BSTR) { return E_NOTIMPL; }
HRESULT WebWindow::get_status(BSTR*) { return E_NOTIMPL; }
HRESULT WebWindow::setTimeout(BSTR, LONG, VARIANT*, LONG*) { return E_NOTIMPL; }
HRESULT WebWindow::clearTimeout(LONG) { return E_NOTIMPL; }
HRESULT WebWindow::alert(BSTR) { return E_NOTIMPL; }
HRESULT WebWindow::confirm(BSTR, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT WebWindow::prompt(BSTR, BSTR, VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::get_Image(IDispatch**) { return E_NOTIMPL; }
HRESULT WebWindow::get_location(IHTMLLocation**) { return E_NOTIMPL; }
HRESULT WebWindow::get_history(IDispatch**) { return E_NOTIMPL; }
HRESULT WebWindow::close() { return E_NOTIMPL; }
HRESULT WebWindow::put_opener(VARIANT) { return E_NOTIMPL; }
HRESULT WebWindow::get_opener(VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::put_name(BSTR) { return E_NOTIMPL; }
HRESULT WebWindow::get_name(BSTR*) { return E_NOTIMPL; }
HRESULT WebWindow::open(BSTR, BSTR, BSTR, VARIANT_BOOL, IHTMLWindow2**) { return E_NOTIMPL; }
HRESULT WebWindow::navigate(BSTR) { return E_NOTIMPL; }
HRESULT WebWindow::put_onfocus(VARIANT) { return E_NOTIMPL; }
HRESULT WebWindow::get_onfocus(VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::put_onblur(VARIANT) { return E_NOTIMPL; }
HRESULT WebWindow::get_onblur(VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::put_onload(VARIANT) { return E_NOTIMPL; }
HRESULT WebWindow::get_onload(VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::put_onbeforeunload(VARIANT) { return E_NOTIMPL; }
HRESULT WebWindow::get_onbeforeunload(VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::put_onunload(VARIANT) { return E_NOTIMPL; }
HRESULT WebWindow::get_onunload(VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::put_onhelp(VARIANT) { return E_NOTIMPL; }
HRESULT WebWindow::get_onhelp(VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::put_onerror(VARIANT) { return E_NOTIMPL; }
HRESULT WebWindow::get_onerror(VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::put_onresize(VARIANT) { return E_NOTIMPL; }
HRESULT WebWindow::get_onresize(VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::put_onscroll(VARIANT) { return E_NOTIMPL; }
HRESULT WebWindow::get_onscroll(VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::get_event(IDispatch** event) {
  // Has to come before any use of the document's state. It is given the owner thread and this same
  // call, so that the body below runs on that thread.
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_event(event));
  return document_->GiveCurrentEvent(event);
}
HRESULT WebWindow::get__newEnum(IUnknown**) { return E_NOTIMPL; }
HRESULT WebWindow::showModalDialog(BSTR, VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::showHelp(BSTR, VARIANT, BSTR) { return E_NOTIMPL; }
HRESULT WebWindow::get_screen(IDispatch**) { return E_NOTIMPL; }
HRESULT WebWindow::get_Option(IDispatch**) { return E_NOTIMPL; }
HRESULT WebWindow::focus() { return E_NOTIMPL; }
HRESULT WebWindow::get_closed(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT WebWindow::blur() { return E_NOTIMPL; }
// Another name for scrollTo, which also brings the move to the owner thread.
HRESULT WebWindow::scroll(LONG x, LONG y) { return scrollTo(x, y); }
HRESULT WebWindow::setInterval(BSTR, LONG, VARIANT*, LONG*) { return E_NOTIMPL; }
HRESULT WebWindow::clearInterval(LONG) { return E_NOTIMPL; }
HRESULT WebWindow::put_offscreenBuffering(VARIANT) { return E_NOTIMPL; }
HRESULT WebWindow::get_offscreenBuffering(VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::execScript(BSTR, BSTR, VARIANT*) { return E_NOTIMPL; }
HRESULT WebWindow::toString(BSTR*) { return E_NOTIMPL; }
HRESULT WebWindow::scrollBy(LONG x, LONG y) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), scrollBy(x, y));
  // Read after the thread move, so that position and scroll belong to the same thread. At (0,
  // 100), scrollBy(0, 50) asks for (0, 150) and scrollBy(0, -150) for (0, -50): the sum is passed
  // on without clamping.
  const POINT at = document_->ScrollPosition();
  document_->ScrollWindowTo(at.x + int(x), at.y + int(y));
  return S_OK;
}
HRESULT WebWindow::scrollTo(LONG x, LONG y) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), scrollTo(x, y));
  // The position is absolute and passed on as given; the call reports S_OK whatever the document
  // makes of it.
  document_->ScrollWindowTo(x, y);
  return S_OK;
}
HRESULT WebWindow::moveTo(LONG, LONG) { return E_NOTIMPL; }
HRESULT WebWindow::moveBy(LONG, LONG) { return E_NOTIMPL; }
HRESULT WebWindow::resizeTo(LONG, LONG) { return E_NOTIMPL; }
HRESULT WebWindow::resizeBy(LONG, LONG) { return E_NOTIMPL; }
HRESULT WebWindow::get_external(IDispatch**) { return E_NOTIMPL; }

}  // namespace tw::web
