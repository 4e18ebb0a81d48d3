// The page's window and its navigator as a script reaches them: the window answers its document,
// itself as its top, parent and self (the area lays a frame's page out inside its document, so
// a page has one window), and a navigator that tells the user agent the page's requests carry.
// What needs script answers E_NOTIMPL. Each lives as long as whoever holds it; the window holds
// its document.
#pragma once

#include "platform/com/apartment.h"
#include "platform/com/object.h"
#include "platform/web_window.h"
#include "web/WebScriptless.h"

namespace tw::web {

// Declared only, since the window keeps no more than a pointer; the source file includes the full
// class to call it.
class WebDocument;

// A small read-only object: its text is set at construction and no method changes it, which suits
// the IAgileObject answer, by which COM lets any apartment call it directly. It overrides the two
// dispatch methods so that callers who know only IDispatch can read the same properties as those
// who hold IOmNavigator.
class WebNavigator final
    : public tw::ComObject<WebNavigator, tw::AlsoAnswers<Scriptless<IOmNavigator>, tw::kInterfaceId<IDispatch>,
                                                          tw::kInterfaceId<IAgileObject>>> {
 public:
  // The session's user agent, read when the navigator is made.
  WebNavigator();
  // Comes before Invoke in a late-bound read: the ids it writes are the ones Invoke switches on.
  STDMETHOD(GetIDsOfNames)(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  // Takes property reads only and ignores params, as none of the properties has an argument.
  STDMETHOD(Invoke)(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argument) override;
  // This and the next three getters are the ones a late-bound caller can reach. Each gives a new
  // string that the caller frees.
  STDMETHOD(get_appCodeName)(BSTR* name) override;
  STDMETHOD(get_appName)(BSTR* name) override;
  STDMETHOD(get_appVersion)(BSTR* version) override;
  STDMETHOD(get_userAgent)(BSTR* agent) override;
  // Of the members from here on, toString alone gives an answer; the others return E_NOTIMPL.
  STDMETHOD(javaEnabled)(VARIANT_BOOL* enabled) override;
  STDMETHOD(taintEnabled)(VARIANT_BOOL* enabled) override;
  STDMETHOD(get_mimeTypes)(IDispatch** types) override;
  STDMETHOD(get_plugins)(IDispatch** plugins) override;
  STDMETHOD(get_cookieEnabled)(VARIANT_BOOL* enabled) override;
  STDMETHOD(get_opsProfile)(IDispatch** profile) override;
  STDMETHOD(toString)(BSTR* text) override;
  STDMETHOD(get_cpuClass)(BSTR* name) override;
  STDMETHOD(get_systemLanguage)(BSTR* name) override;
  STDMETHOD(get_browserLanguage)(BSTR* name) override;
  STDMETHOD(get_userLanguage)(BSTR* name) override;
  STDMETHOD(get_platform)(BSTR* name) override;
  STDMETHOD(get_appMinorVersion)(BSTR* version) override;
  STDMETHOD(get_connectionSpeed)(LONG* speed) override;
  STDMETHOD(get_onLine)(VARIANT_BOOL* online) override;
  STDMETHOD(get_userProfile)(IDispatch** profile) override;

 private:
  // Kept for the object's whole life, so the version and the agent it reports agree with each
  // other even if the session's agent changes later.
  std::string userAgent_;
};

// One object answers for the window and for its frames collection, because IHTMLWindow2 derives
// from IHTMLFramesCollection2; the base interfaces are listed so that QueryInterface finds them
// too. As it also answers IAgileObject, calls can come in on any thread, and a method that uses
// the document's state must first move to the document's owner thread.
class WebWindow final
    : public tw::ComObject<WebWindow, tw::AlsoAnswers<Scriptless<IHTMLWindow2>, tw::kInterfaceId<IHTMLFramesCollection2>,
                                                       tw::kInterfaceId<IDispatch>, tw::kInterfaceId<IAgileObject>>> {
 public:
  // The document must not be null: the constructor takes a reference on it at once, without a
  // test.
  explicit WebWindow(WebDocument* document);
  ~WebWindow() override;
  // Belongs, with get_length, to the frames collection the window inherits; neither is
  // implemented.
  STDMETHOD(item)(VARIANT* index, VARIANT* result) override;
  STDMETHOD(get_length)(LONG* length) override;
  STDMETHOD(get_frames)(IHTMLFramesCollection2** frames) override;
  STDMETHOD(put_defaultStatus)(BSTR text) override;
  STDMETHOD(get_defaultStatus)(BSTR* text) override;
  STDMETHOD(put_status)(BSTR text) override;
  STDMETHOD(get_status)(BSTR* text) override;
  STDMETHOD(setTimeout)(BSTR expression, LONG milliseconds, VARIANT* language, LONG* id) override;
  STDMETHOD(clearTimeout)(LONG id) override;
  STDMETHOD(alert)(BSTR message) override;
  STDMETHOD(confirm)(BSTR message, VARIANT_BOOL* answer) override;
  STDMETHOD(prompt)(BSTR message, BSTR defaultText, VARIANT* answer) override;
  STDMETHOD(get_Image)(IDispatch** factory) override;
  STDMETHOD(get_location)(IHTMLLocation** location) override;
  STDMETHOD(get_history)(IDispatch** history) override;
  STDMETHOD(close)() override;
  STDMETHOD(put_opener)(VARIANT opener) override;
  STDMETHOD(get_opener)(VARIANT* opener) override;
  // Gives the same kind of answer as get_clientInformation, each time with a new object.
  STDMETHOD(get_navigator)(IOmNavigator** navigator) override;
  STDMETHOD(put_name)(BSTR name) override;
  STDMETHOD(get_name)(BSTR* name) override;
  // With no window above this one, a script that climbs from parent to parent stays on the same
  // object, so a loop has to stop when parent equals self.
  STDMETHOD(get_parent)(IHTMLWindow2** parent) override;
  STDMETHOD(open)(BSTR url, BSTR name, BSTR features, VARIANT_BOOL replace, IHTMLWindow2** window) override;
  STDMETHOD(get_self)(IHTMLWindow2** self) override;
  STDMETHOD(get_top)(IHTMLWindow2** top) override;
  STDMETHOD(get_window)(IHTMLWindow2** window) override;
  STDMETHOD(navigate)(BSTR url) override;
  // No handler is stored by the properties from here to get_onscroll: a put fails and a get leaves
  // the variant as it was.
  STDMETHOD(put_onfocus)(VARIANT handler) override;
  STDMETHOD(get_onfocus)(VARIANT* handler) override;
  STDMETHOD(put_onblur)(VARIANT handler) override;
  STDMETHOD(get_onblur)(VARIANT* handler) override;
  STDMETHOD(put_onload)(VARIANT handler) override;
  STDMETHOD(get_onload)(VARIANT* handler) override;
  STDMETHOD(put_onbeforeunload)(VARIANT handler) override;
  STDMETHOD(get_onbeforeunload)(VARIANT* handler) override;
  STDMETHOD(put_onunload)(VARIANT handler) override;
  STDMETHOD(get_onunload)(VARIANT* handler) override;
  STDMETHOD(put_onhelp)(VARIANT handler) override;
  STDMETHOD(get_onhelp)(VARIANT* handler) override;
  STDMETHOD(put_onerror)(VARIANT handler) override;
  STDMETHOD(get_onerror)(VARIANT* handler) override;
  STDMETHOD(put_onresize)(VARIANT handler) override;
  STDMETHOD(get_onresize)(VARIANT* handler) override;
  STDMETHOD(put_onscroll)(VARIANT handler) override;
  STDMETHOD(get_onscroll)(VARIANT* handler) override;
  // Works on the calling thread, since it uses only the pointer and its reference count.
  STDMETHOD(get_document)(IHTMLDocument2** document) override;
  // The event comes from the document, which knows the one being handled; the window keeps none
  // itself.
  STDMETHOD(get_event)(IDispatch** event) override;
  STDMETHOD(get__newEnum)(IUnknown** enumerator) override;
  STDMETHOD(showModalDialog)(BSTR url, VARIANT* arguments, VARIANT* options, VARIANT* result) override;
  STDMETHOD(showHelp)(BSTR url, VARIANT argument, BSTR features) override;
  STDMETHOD(get_screen)(IDispatch** screen) override;
  STDMETHOD(get_Option)(IDispatch** factory) override;
  STDMETHOD(focus)() override;
  STDMETHOD(get_closed)(VARIANT_BOOL* closed) override;
  STDMETHOD(blur)() override;
  STDMETHOD(scroll)(LONG x, LONG y) override;
  STDMETHOD(get_clientInformation)(IOmNavigator** navigator) override;
  STDMETHOD(setInterval)(BSTR expression, LONG milliseconds, VARIANT* language, LONG* id) override;
  STDMETHOD(clearInterval)(LONG id) override;
  STDMETHOD(put_offscreenBuffering)(VARIANT value) override;
  STDMETHOD(get_offscreenBuffering)(VARIANT* value) override;
  STDMETHOD(execScript)(BSTR code, BSTR language, VARIANT* result) override;
  STDMETHOD(toString)(BSTR* text) override;
  // Offsets from the current position, whereas scroll and scrollTo take an absolute one.
  STDMETHOD(scrollBy)(LONG x, LONG y) override;
  STDMETHOD(scrollTo)(LONG x, LONG y) override;
  STDMETHOD(moveTo)(LONG x, LONG y) override;
  STDMETHOD(moveBy)(LONG x, LONG y) override;
  STDMETHOD(resizeTo)(LONG x, LONG y) override;
  STDMETHOD(resizeBy)(LONG x, LONG y) override;
  STDMETHOD(get_external)(IDispatch** external) override;

 private:
  // Behind top, parent, self and window, so the null test and the added reference are the same for
  // all four.
  HRESULT GiveSelf(IHTMLWindow2** out);
  // Fails with E_OUTOFMEMORY and a null pointer when no navigator can be made.
  HRESULT GiveNavigator(IOmNavigator** out);

  // Set in the constructor and never changed, so the methods use it without a null test.
  WebDocument* document_;  // held: one reference
};

}  // namespace tw::web
