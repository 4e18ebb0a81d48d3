// The page's document as IHTMLDocument2: one object per page shown, answering for that page
// even after the control went on to another (as a script holding it would expect). What a page
// without script has no use for answers E_NOTIMPL; event handler properties keep what they are
// given.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/com/object.h"
#include "platform/com/ole.h"
#include "platform/com/persist.h"
#include "platform/web.h"
#include "platform/web_host.h"
#include "web/WebDocumentContainer.h"
#include "web/WebFetch.h"
#include "web/WebOwnerThread.h"
#include "web/WebScriptless.h"

namespace tw::web {

class WebBrowserControl;

class WebDocument final
    : public tw::ComObject<WebDocument, tw::AlsoAnswers<Scriptless<IHTMLDocument2>, tw::kInterfaceId<IHTMLDocument>,
                                                         tw::kInterfaceId<IDispatch>,
                                                         tw::kInterfaceId<IAgileObject>>,
                           IOleCommandTarget, IPersistMoniker, IPersistStreamInit, IOleObject, IOleControl,
                           IConnectionPointContainer> {
 public:
  struct Page {
    std::string url;
    std::string contentType;
    std::size_t size = 0;
    std::shared_ptr<WebDocumentContainer> container;
    litehtml::document::ptr document;
    bool standardsMode = false;  // its document type asks for standards mode ("CSS1Compat")
  };
  WebDocument(WebBrowserControl* control, Page page);
  ~WebDocument() override;
  STDMETHOD_(ULONG, Release)() override { return ReleaseOnOwnerThread(this, ownerThread_, DropReference()); }
  // The control's thread, which owns the page and every element of it.
  const WebOwnerThread& OwnerThread() const { return ownerThread_; }

  // The control let go of the page (another page, or the control's end).
  void Detach() { control_ = nullptr; }
  // The control that shows the page; null once it let it go.
  WebBrowserControl* Control() const { return control_; }
  // The ready state changes; the sinks of property changes hear of it.
  void SetReadyState(READYSTATE state);
  // The page a load from a moniker brought, in place of the one the document had.
  void SetPage(Page page);
  // The tree changed under an element: the control shows the page laid out again.
  void ContentChanged();
  const std::string& Title() const;
  litehtml::element::ptr Body() const;
  bool StandardsMode() const { return page_.standardsMode; }
  // Whether markup's document type asks for standards mode: only the type before the first
  // element counts, as a parser decides it.
  static bool StandardsModeOf(const std::string& html);
  // The event handlers set on one element of the page, whichever wrapper of it set them.
  HandlerSlots& HandlersOf(const litehtml::element::ptr& element);
  // The handlers of `event` ("mouseup", "resize") of `target` and then of each element around it,
  // each called with `object` as the window's event, until one cancels the bubble. Elements
  // without handlers cost a lookup each.
  void FireElementEvent(const litehtml::element::ptr& target, const char* event, IHTMLEventObj* object);
  // window.event: the event whose handlers run now; null between events.
  HRESULT GiveCurrentEvent(IDispatch** event) const;
  // The window's client size, its scroll position, and a scroll to a point of the page.
  SIZE ClientSize() const;
  POINT ScrollPosition() const;
  void ScrollWindowTo(int x, int y);
  // An element's style or attributes changed: its styles are worked out again and the page laid
  // out anew.
  void Restyle(const litehtml::element::ptr& element);
  // A link of the page made absolute against its address (and its base).
  std::string ResolveLink(const char* href) const {
    return page_.container ? page_.container->ResolveLink(href) : std::string(href);
  }

  // The document's command target: caret browsing (CGID_MSHTML's IDM_CARETBROWSINGMODE), which
  // the control keeps across its pages.
  STDMETHOD(QueryStatus)(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
  STDMETHOD(Exec)(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) override;

  // By name only: "compatMode" ("CSS1Compat" or "BackCompat"), "documentMode" (11 in standards
  // mode, else 5) and "documentElement", which no interface of the area carries.
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  // The ready state by its id (DISPID_READYSTATE, a READYSTATE number), as a site's property
  // sink reads it, and the three properties above; other ids are not found.
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argumentError) override;

  // Loading from a moniker, for a document made on its own (CLSID_HTMLDocument): the address its
  // display name gives is fetched on a thread of its own through the web area's requests, with
  // the user agent the client site's ambient properties give; the page is built on the
  // document's thread, where the ready state goes to "complete". Nothing but the page itself is
  // fetched. A control's document loads by the control's navigation (E_NOTIMPL here).
  STDMETHOD(GetClassID)(CLSID* clsid) override;
  STDMETHOD(IsDirty)() override;
  STDMETHOD(Load)(BOOL fullyAvailable, IMoniker* name, LPBC context, DWORD mode) override;
  STDMETHOD(Save)(IMoniker* name, LPBC context, BOOL remember) override;
  STDMETHOD(SaveCompleted)(IMoniker* name, LPBC context) override;
  STDMETHOD(GetCurMoniker)(IMoniker** name) override;

  // The document as markup in a stream (WebDocumentStream.cpp): Save writes the page as it now
  // is in UTF-8, its document type kept to its mode; Load shows the stream's page in place of
  // this one, read in the charset it names (else as UTF-8 when it reads as such), at the same
  // address: in the control that shows it, as the control's current page.
  STDMETHOD(Load)(IStream* stream) override;
  STDMETHOD(Save)(IStream* stream, BOOL clearDirty) override;
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) override;
  STDMETHOD(InitNew)() override;

  // The client site, whose IDispatch answers the ambient properties; the rest of the embedding
  // does not apply to a document without a window.
  STDMETHOD(SetClientSite)(IOleClientSite* site) override;
  STDMETHOD(GetClientSite)(IOleClientSite** site) override;
  STDMETHOD(SetHostNames)(LPCOLESTR application, LPCOLESTR document) override;
  STDMETHOD(Close)(DWORD saveOption) override;
  STDMETHOD(SetMoniker)(DWORD which, IMoniker* moniker) override;
  STDMETHOD(GetMoniker)(DWORD assign, DWORD which, IMoniker** moniker) override;
  STDMETHOD(InitFromData)(IDataObject* data, BOOL creation, DWORD reserved) override;
  STDMETHOD(GetClipboardData)(DWORD reserved, IDataObject** data) override;
  STDMETHOD(DoVerb)(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent, const RECT* bounds) override;
  STDMETHOD(EnumVerbs)(IEnumOLEVERB** verbs) override;
  STDMETHOD(Update)() override;
  STDMETHOD(IsUpToDate)() override;
  STDMETHOD(GetUserClassID)(CLSID* clsid) override;
  STDMETHOD(GetUserType)(DWORD form, LPOLESTR* type) override;
  STDMETHOD(SetExtent)(DWORD aspect, SIZEL* size) override;
  STDMETHOD(GetExtent)(DWORD aspect, SIZEL* size) override;
  STDMETHOD(Advise)(IAdviseSink* sink, DWORD* connection) override;
  STDMETHOD(Unadvise)(DWORD connection) override;
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** advises) override;
  STDMETHOD(GetMiscStatus)(DWORD aspect, DWORD* status) override;
  STDMETHOD(SetColorScheme)(LOGPALETTE* palette) override;

  // An ambient property changed: the download flags are asked again.
  STDMETHOD(GetControlInfo)(CONTROLINFO* info) override;
  STDMETHOD(OnMnemonic)(MSG* message) override;
  STDMETHOD(OnAmbientPropertyChange)(DISPID id) override;
  STDMETHOD(FreezeEvents)(BOOL freeze) override;

  // The one connection point: IPropertyNotifySink, told of each change of the ready state.
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) override;
  STDMETHOD(FindConnectionPoint)(REFIID iid, IConnectionPoint** point) override;

  STDMETHOD(get_Script)(IDispatch** script) override;
  STDMETHOD(get_all)(IHTMLElementCollection** all) override;
  STDMETHOD(get_body)(IHTMLElement** body) override;
  STDMETHOD(get_activeElement)(IHTMLElement** element) override;
  STDMETHOD(get_images)(IHTMLElementCollection** images) override;
  STDMETHOD(get_applets)(IHTMLElementCollection** applets) override;
  STDMETHOD(get_links)(IHTMLElementCollection** links) override;
  STDMETHOD(get_forms)(IHTMLElementCollection** forms) override;
  STDMETHOD(get_anchors)(IHTMLElementCollection** anchors) override;
  STDMETHOD(put_title)(BSTR title) override;
  STDMETHOD(get_title)(BSTR* title) override;
  STDMETHOD(get_scripts)(IHTMLElementCollection** scripts) override;
  STDMETHOD(put_designMode)(BSTR mode) override;
  STDMETHOD(get_designMode)(BSTR* mode) override;
  STDMETHOD(get_selection)(IHTMLSelectionObject** selection) override;
  STDMETHOD(get_readyState)(BSTR* state) override;
  STDMETHOD(get_frames)(IHTMLFramesCollection2** frames) override;
  STDMETHOD(get_embeds)(IHTMLElementCollection** embeds) override;
  STDMETHOD(get_plugins)(IHTMLElementCollection** plugins) override;
  STDMETHOD(put_alinkColor)(VARIANT color) override;
  STDMETHOD(get_alinkColor)(VARIANT* color) override;
  STDMETHOD(put_bgColor)(VARIANT color) override;
  STDMETHOD(get_bgColor)(VARIANT* color) override;
  STDMETHOD(put_fgColor)(VARIANT color) override;
  STDMETHOD(get_fgColor)(VARIANT* color) override;
  STDMETHOD(put_linkColor)(VARIANT color) override;
  STDMETHOD(get_linkColor)(VARIANT* color) override;
  STDMETHOD(put_vlinkColor)(VARIANT color) override;
  STDMETHOD(get_vlinkColor)(VARIANT* color) override;
  STDMETHOD(get_referrer)(BSTR* referrer) override;
  STDMETHOD(get_location)(IHTMLLocation** location) override;
  STDMETHOD(get_lastModified)(BSTR* lastModified) override;
  STDMETHOD(put_URL)(BSTR url) override;
  STDMETHOD(get_URL)(BSTR* url) override;
  STDMETHOD(put_domain)(BSTR domain) override;
  STDMETHOD(get_domain)(BSTR* domain) override;
  STDMETHOD(put_cookie)(BSTR cookie) override;
  STDMETHOD(get_cookie)(BSTR* cookie) override;
  STDMETHOD(put_expando)(VARIANT_BOOL expando) override;
  STDMETHOD(get_expando)(VARIANT_BOOL* expando) override;
  STDMETHOD(put_charset)(BSTR charset) override;
  STDMETHOD(get_charset)(BSTR* charset) override;
  STDMETHOD(put_defaultCharset)(BSTR charset) override;
  STDMETHOD(get_defaultCharset)(BSTR* charset) override;
  STDMETHOD(get_mimeType)(BSTR* mimeType) override;
  STDMETHOD(get_fileSize)(BSTR* fileSize) override;
  STDMETHOD(get_fileCreatedDate)(BSTR* date) override;
  STDMETHOD(get_fileModifiedDate)(BSTR* date) override;
  STDMETHOD(get_fileUpdatedDate)(BSTR* date) override;
  STDMETHOD(get_security)(BSTR* security) override;
  STDMETHOD(get_protocol)(BSTR* protocol) override;
  STDMETHOD(get_nameProp)(BSTR* name) override;
  STDMETHOD(write)(SAFEARRAY* texts) override;
  STDMETHOD(writeln)(SAFEARRAY* texts) override;
  STDMETHOD(open)(BSTR url, VARIANT name, VARIANT features, VARIANT replace, IDispatch** window) override;
  STDMETHOD(close)() override;
  STDMETHOD(clear)() override;
  STDMETHOD(queryCommandSupported)(BSTR command, VARIANT_BOOL* result) override;
  STDMETHOD(queryCommandEnabled)(BSTR command, VARIANT_BOOL* result) override;
  STDMETHOD(queryCommandState)(BSTR command, VARIANT_BOOL* result) override;
  STDMETHOD(queryCommandIndeterm)(BSTR command, VARIANT_BOOL* result) override;
  STDMETHOD(queryCommandText)(BSTR command, BSTR* text) override;
  STDMETHOD(queryCommandValue)(BSTR command, VARIANT* value) override;
  STDMETHOD(execCommand)(BSTR command, VARIANT_BOOL showUi, VARIANT value, VARIANT_BOOL* result) override;
  STDMETHOD(execCommandShowHelp)(BSTR command, VARIANT_BOOL* result) override;
  STDMETHOD(createElement)(BSTR tag, IHTMLElement** element) override;
  STDMETHOD(put_onhelp)(VARIANT handler) override;
  STDMETHOD(get_onhelp)(VARIANT* handler) override;
  STDMETHOD(put_onclick)(VARIANT handler) override;
  STDMETHOD(get_onclick)(VARIANT* handler) override;
  STDMETHOD(put_ondblclick)(VARIANT handler) override;
  STDMETHOD(get_ondblclick)(VARIANT* handler) override;
  STDMETHOD(put_onkeyup)(VARIANT handler) override;
  STDMETHOD(get_onkeyup)(VARIANT* handler) override;
  STDMETHOD(put_onkeydown)(VARIANT handler) override;
  STDMETHOD(get_onkeydown)(VARIANT* handler) override;
  STDMETHOD(put_onkeypress)(VARIANT handler) override;
  STDMETHOD(get_onkeypress)(VARIANT* handler) override;
  STDMETHOD(put_onmouseup)(VARIANT handler) override;
  STDMETHOD(get_onmouseup)(VARIANT* handler) override;
  STDMETHOD(put_onmousedown)(VARIANT handler) override;
  STDMETHOD(get_onmousedown)(VARIANT* handler) override;
  STDMETHOD(put_onmousemove)(VARIANT handler) override;
  STDMETHOD(get_onmousemove)(VARIANT* handler) override;
  STDMETHOD(put_onmouseout)(VARIANT handler) override;
  STDMETHOD(get_onmouseout)(VARIANT* handler) override;
  STDMETHOD(put_onmouseover)(VARIANT handler) override;
  STDMETHOD(get_onmouseover)(VARIANT* handler) override;
  STDMETHOD(put_onreadystatechange)(VARIANT handler) override;
  STDMETHOD(get_onreadystatechange)(VARIANT* handler) override;
  STDMETHOD(put_onafterupdate)(VARIANT handler) override;
  STDMETHOD(get_onafterupdate)(VARIANT* handler) override;
  STDMETHOD(put_onrowexit)(VARIANT handler) override;
  STDMETHOD(get_onrowexit)(VARIANT* handler) override;
  STDMETHOD(put_onrowenter)(VARIANT handler) override;
  STDMETHOD(get_onrowenter)(VARIANT* handler) override;
  STDMETHOD(put_ondragstart)(VARIANT handler) override;
  STDMETHOD(get_ondragstart)(VARIANT* handler) override;
  STDMETHOD(put_onselectstart)(VARIANT handler) override;
  STDMETHOD(get_onselectstart)(VARIANT* handler) override;
  STDMETHOD(elementFromPoint)(LONG x, LONG y, IHTMLElement** element) override;
  STDMETHOD(get_parentWindow)(IHTMLWindow2** window) override;
  STDMETHOD(get_styleSheets)(IHTMLStyleSheetsCollection** styleSheets) override;
  STDMETHOD(put_onbeforeupdate)(VARIANT handler) override;
  STDMETHOD(get_onbeforeupdate)(VARIANT* handler) override;
  STDMETHOD(put_onerrorupdate)(VARIANT handler) override;
  STDMETHOD(get_onerrorupdate)(VARIANT* handler) override;
  STDMETHOD(toString)(BSTR* text) override;
  STDMETHOD(createStyleSheet)(BSTR href, LONG index, IHTMLStyleSheet** styleSheet) override;

 private:
  // The by-name properties of GetIDsOfNames; DISP_E_MEMBERNOTFOUND for other ids.
  HRESULT InvokeModeProperty(DISPID id, WORD flags, VARIANT* result);
  struct MonikerLoad;
  HRESULT GiveElements(const char* tag, IHTMLElementCollection** out);
  MonikerLoad& Loading();
  void PageFetched(const std::string& url, FetchResult fetched);
  void AskAmbient();

  const WebOwnerThread ownerThread_;
  WebBrowserControl* control_;
  Page page_;
  std::string title_;
  bool titleSet_ = false;
  std::string designMode_ = "Inherit";
  READYSTATE readyState_ = READYSTATE_INTERACTIVE;
  HandlerSlots handlers_;
  // By element; the weak pointer tells a live element from a freed one at the same address.
  struct ElementHandlers {
    std::weak_ptr<litehtml::element> element;
    std::unique_ptr<HandlerSlots> slots;
  };
  std::map<const litehtml::element*, ElementHandlers> elementHandlers_;
  ComRef<IHTMLEventObj> currentEvent_;
  std::unique_ptr<MonikerLoad> load_;  // made at the first use of the loading interfaces
};

}  // namespace tw::web
