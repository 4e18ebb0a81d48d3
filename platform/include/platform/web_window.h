// The page's window and navigator, as a page's script reaches them (document.parentWindow,
// window.navigator and window.clientInformation). Declared in their Windows slot order and under
// their Windows ids, so that a getter keeps its place in the window's operation table (the
// navigator's is operation 25, clientInformation's 63). The objects behind them are the web
// area's; they answer on the control's thread.
#pragma once

#include "platform/web.h"

// Declares the COM interfaces through which callers reach a page's window, its navigator, element
// collections and embedded-object parameters. A caller starts from the window, whose getters hand
// out the navigator, the document and the nested frames; IDispatchEx adds lookup by name for
// callers that hold only a dispatch pointer. The order of the virtual methods is the binary
// contract, so inserting, removing or swapping one shifts the table entries after it and makes
// compiled callers run the wrong method. Interface pointers and strings handed out follow the COM
// rule that the caller releases or frees them.
class IOmNavigator : public IDispatch {
 public:
  // Operation 7: IUnknown takes 0 to 2 and IDispatch 3 to 6. The twenty methods here therefore end
  // with get_userProfile at 26.
  STDMETHOD(get_appCodeName)(BSTR* name) = 0;
  STDMETHOD(get_appName)(BSTR* name) = 0;
  STDMETHOD(get_appVersion)(BSTR* version) = 0;
  STDMETHOD(get_userAgent)(BSTR* agent) = 0;
  // VARIANT_BOOL is 16 bits wide and its true value is -1, so compare with VARIANT_FALSE rather
  // than with 1 or TRUE.
  STDMETHOD(javaEnabled)(VARIANT_BOOL* enabled) = 0;
  STDMETHOD(taintEnabled)(VARIANT_BOOL* enabled) = 0;
  STDMETHOD(get_mimeTypes)(IDispatch** types) = 0;
  STDMETHOD(get_plugins)(IDispatch** plugins) = 0;
  STDMETHOD(get_cookieEnabled)(VARIANT_BOOL* enabled) = 0;
  STDMETHOD(get_opsProfile)(IDispatch** profile) = 0;
  STDMETHOD(toString)(BSTR* text) = 0;
  STDMETHOD(get_cpuClass)(BSTR* name) = 0;
  STDMETHOD(get_systemLanguage)(BSTR* name) = 0;
  STDMETHOD(get_browserLanguage)(BSTR* name) = 0;
  STDMETHOD(get_userLanguage)(BSTR* name) = 0;
  STDMETHOD(get_platform)(BSTR* name) = 0;
  STDMETHOD(get_appMinorVersion)(BSTR* version) = 0;
  STDMETHOD(get_connectionSpeed)(LONG* speed) = 0;
  STDMETHOD(get_onLine)(VARIANT_BOOL* online) = 0;
  STDMETHOD(get_userProfile)(IDispatch** profile) = 0;
};
TW_DECLARE_INTERFACE_ID(IOmNavigator, "FECEAAA5-8405-11CF-8BA1-00AA00476DA6")

class IHTMLFramesCollection2 : public IDispatch {
 public:
  // These two methods take operations 7 and 8 in the window's table as well, since IHTMLWindow2
  // derives from this interface. The index comes by pointer here, but by value in
  // IHTMLElementCollection::item.
  STDMETHOD(item)(VARIANT* index, VARIANT* result) = 0;
  STDMETHOD(get_length)(LONG* length) = 0;
};
TW_DECLARE_INTERFACE_ID(IHTMLFramesCollection2, "332C4426-26CB-11D0-B483-00C04FD90119")

class IHTMLWindow2 : public IHTMLFramesCollection2 {
 public:
  // Operation 9, the first after the two inherited collection methods.
  STDMETHOD(get_frames)(IHTMLFramesCollection2** frames) = 0;
  STDMETHOD(put_defaultStatus)(BSTR text) = 0;
  STDMETHOD(get_defaultStatus)(BSTR* text) = 0;
  STDMETHOD(put_status)(BSTR text) = 0;
  STDMETHOD(get_status)(BSTR* text) = 0;
  // The id written here is what clearTimeout takes to cancel the timer. The expression is script
  // text, not a callable object.
  STDMETHOD(setTimeout)(BSTR expression, LONG milliseconds, VARIANT* language, LONG* id) = 0;
  STDMETHOD(clearTimeout)(LONG id) = 0;
  STDMETHOD(alert)(BSTR message) = 0;
  STDMETHOD(confirm)(BSTR message, VARIANT_BOOL* answer) = 0;
  // The answer is a VARIANT, not a BSTR, so the caller must check its type before reading a string
  // from it.
  STDMETHOD(prompt)(BSTR message, BSTR defaultText, VARIANT* answer) = 0;
  STDMETHOD(get_Image)(IDispatch** factory) = 0;
  STDMETHOD(get_location)(IHTMLLocation** location) = 0;
  STDMETHOD(get_history)(IDispatch** history) = 0;
  STDMETHOD(close)() = 0;
  STDMETHOD(put_opener)(VARIANT opener) = 0;
  STDMETHOD(get_opener)(VARIANT* opener) = 0;
  // Operation 25: the sixteen methods from get_frames to get_opener fill 9 to 24.
  STDMETHOD(get_navigator)(IOmNavigator** navigator) = 0;
  STDMETHOD(put_name)(BSTR name) = 0;
  STDMETHOD(get_name)(BSTR* name) = 0;
  STDMETHOD(get_parent)(IHTMLWindow2** parent) = 0;
  STDMETHOD(open)(BSTR url, BSTR name, BSTR features, VARIANT_BOOL replace, IHTMLWindow2** window) = 0;
  STDMETHOD(get_self)(IHTMLWindow2** self) = 0;
  STDMETHOD(get_top)(IHTMLWindow2** top) = 0;
  STDMETHOD(get_window)(IHTMLWindow2** window) = 0;
  STDMETHOD(navigate)(BSTR url) = 0;
  // Nine event properties follow as put and get pairs in operations 34 to 51, the setter first in
  // each pair.
  STDMETHOD(put_onfocus)(VARIANT handler) = 0;
  STDMETHOD(get_onfocus)(VARIANT* handler) = 0;
  STDMETHOD(put_onblur)(VARIANT handler) = 0;
  STDMETHOD(get_onblur)(VARIANT* handler) = 0;
  STDMETHOD(put_onload)(VARIANT handler) = 0;
  STDMETHOD(get_onload)(VARIANT* handler) = 0;
  STDMETHOD(put_onbeforeunload)(VARIANT handler) = 0;
  STDMETHOD(get_onbeforeunload)(VARIANT* handler) = 0;
  STDMETHOD(put_onunload)(VARIANT handler) = 0;
  STDMETHOD(get_onunload)(VARIANT* handler) = 0;
  STDMETHOD(put_onhelp)(VARIANT handler) = 0;
  STDMETHOD(get_onhelp)(VARIANT* handler) = 0;
  STDMETHOD(put_onerror)(VARIANT handler) = 0;
  STDMETHOD(get_onerror)(VARIANT* handler) = 0;
  STDMETHOD(put_onresize)(VARIANT handler) = 0;
  STDMETHOD(get_onresize)(VARIANT* handler) = 0;
  STDMETHOD(put_onscroll)(VARIANT handler) = 0;
  STDMETHOD(get_onscroll)(VARIANT* handler) = 0;
  STDMETHOD(get_document)(IHTMLDocument2** document) = 0;
  STDMETHOD(get_event)(IDispatch** event) = 0;
  // The double underscore is the get_ prefix joined to the property name _newEnum.
  STDMETHOD(get__newEnum)(IUnknown** enumerator) = 0;
  STDMETHOD(showModalDialog)(BSTR url, VARIANT* arguments, VARIANT* options, VARIANT* result) = 0;
  STDMETHOD(showHelp)(BSTR url, VARIANT argument, BSTR features) = 0;
  STDMETHOD(get_screen)(IDispatch** screen) = 0;
  STDMETHOD(get_Option)(IDispatch** factory) = 0;
  STDMETHOD(focus)() = 0;
  STDMETHOD(get_closed)(VARIANT_BOOL* closed) = 0;
  STDMETHOD(blur)() = 0;
  STDMETHOD(scroll)(LONG x, LONG y) = 0;
  // Operation 63: get_document is 52 and ten more methods come between. It hands out the same
  // interface type as get_navigator, yet each needs its own place in the table.
  STDMETHOD(get_clientInformation)(IOmNavigator** navigator) = 0;
  STDMETHOD(setInterval)(BSTR expression, LONG milliseconds, VARIANT* language, LONG* id) = 0;
  STDMETHOD(clearInterval)(LONG id) = 0;
  STDMETHOD(put_offscreenBuffering)(VARIANT value) = 0;
  STDMETHOD(get_offscreenBuffering)(VARIANT* value) = 0;
  STDMETHOD(execScript)(BSTR code, BSTR language, VARIANT* result) = 0;
  STDMETHOD(toString)(BSTR* text) = 0;
  STDMETHOD(scrollBy)(LONG x, LONG y) = 0;
  STDMETHOD(scrollTo)(LONG x, LONG y) = 0;
  STDMETHOD(moveTo)(LONG x, LONG y) = 0;
  STDMETHOD(moveBy)(LONG x, LONG y) = 0;
  STDMETHOD(resizeTo)(LONG x, LONG y) = 0;
  STDMETHOD(resizeBy)(LONG x, LONG y) = 0;
  // Operation 76, the last one. A further method would belong in a new interface with its own id,
  // since this id promises exactly this table.
  STDMETHOD(get_external)(IDispatch** external) = 0;
};
// The same id text is repeated in IID_IHTMLWindow2 below, so the two must stay equal.
TW_DECLARE_INTERFACE_ID(IHTMLWindow2, "332C4427-26CB-11D0-B483-00C04FD90119")
inline constexpr IID IID_IHTMLWindow2 = tw::GuidFromText("332C4427-26CB-11D0-B483-00C04FD90119");

// A collection of the page's elements in document order (document.all, document.images, and
// what `tags` picks from them). `item` takes an index (VT_I4) or a name.
class IHTMLElementCollection : public IDispatch {
 public:
  STDMETHOD(toString)(BSTR* text) = 0;
  STDMETHOD(put_length)(LONG length) = 0;
  STDMETHOD(get_length)(LONG* length) = 0;
  STDMETHOD(get__newEnum)(IUnknown** enumerator) = 0;
  STDMETHOD(item)(VARIANT name, VARIANT index, IDispatch** element) = 0;
  // The picked elements come back as a plain IDispatch; query it for IHTMLElementCollection to
  // count or index them.
  STDMETHOD(tags)(VARIANT tagName, IDispatch** elements) = 0;
};
TW_DECLARE_INTERFACE_ID(IHTMLElementCollection, "3050F21F-98B5-11CF-BB82-00AA00BDCE0B")
inline constexpr IID IID_IHTMLElementCollection = tw::GuidFromText("3050F21F-98B5-11CF-BB82-00AA00BDCE0B");

// A PARAM element of an embedded object; other elements do not answer it.
class IHTMLParamElement : public IDispatch {
 public:
  STDMETHOD(put_value)(BSTR value) = 0;
  STDMETHOD(get_value)(BSTR* value) = 0;
  STDMETHOD(put_type)(BSTR type) = 0;
  STDMETHOD(get_type)(BSTR* type) = 0;
  STDMETHOD(put_valueType)(BSTR valueType) = 0;
  STDMETHOD(get_valueType)(BSTR* valueType) = 0;
  STDMETHOD(put_name)(BSTR name) = 0;
  STDMETHOD(get_name)(BSTR* name) = 0;
};
// Since only PARAM elements answer this id, a successful query for it also tells a PARAM from
// other elements.
TW_DECLARE_INTERFACE_ID(IHTMLParamElement, "3050F83D-98B5-11CF-BB82-00AA00BDCE0B")

// Members found and called by name beside the plain dispatch interface.
class IDispatchEx : public IDispatch {
 public:
  // Turns a name into the id that InvokeEx, GetMemberProperties and GetMemberName take.
  STDMETHOD(GetDispID)(BSTR name, DWORD flags, DISPID* id) = 0;
  // Unlike IDispatch::Invoke it has no interface id or bad-argument index, and adds the caller's
  // service provider. Arguments in DISPPARAMS are stored last to first.
  STDMETHOD(InvokeEx)(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                      IServiceProvider* caller) = 0;
  STDMETHOD(DeleteMemberByName)(BSTR name, DWORD flags) = 0;
  STDMETHOD(DeleteMemberByDispID)(DISPID id) = 0;
  STDMETHOD(GetMemberProperties)(DISPID id, DWORD wanted, DWORD* properties) = 0;
  STDMETHOD(GetMemberName)(DISPID id, BSTR* name) = 0;
  // Enumerates members: pass DISPID_STARTENUM first, then each id received, until S_FALSE marks
  // the end.
  STDMETHOD(GetNextDispID)(DWORD flags, DISPID id, DISPID* next) = 0;
  STDMETHOD(GetNameSpaceParent)(IUnknown** parent) = 0;
};
TW_DECLARE_INTERFACE_ID(IDispatchEx, "A6EF9860-C720-11D0-9337-00A0C90DCAA9")

// The navigator's properties by their dispatch ids, as a script reads them.
enum : DISPID {
  // Ids start at 1 because 0 is DISPID_VALUE, the default member. They are not table positions: id
  // 4 is the user agent, whose getter is operation 10.
  DISPID_NAVIGATOR_APPCODENAME = 1,
  DISPID_NAVIGATOR_APPNAME = 2,
  DISPID_NAVIGATOR_APPVERSION = 3,
  DISPID_NAVIGATOR_USERAGENT = 4,
};
