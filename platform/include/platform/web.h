// The WebBrowser control's automation interface and its HTML document, as a Trident browser hands
// them out (its "__iwebbrowser2" property). Declared in their Windows slot order and under their
// Windows ids, so that code written against them keeps its calls; the objects behind them are
// the web area's (platform/src/web/). The element, collection and window types they return are
// opaque here.
//
// The control is class CLSID_WebBrowser of CoCreateInstance (COM must be up on the thread). It
// shows nothing until AttachWebBrowser gives it a parent window; then its windows "Shell
// Embedding" > "Shell DocObject View" > "Internet Explorer_Server" fill the bounds given, and its
// events go to every DWebBrowserEvents2 sink advised through IConnectionPointContainer. Events
// and window work happen on the thread that attached it; pages are fetched on worker threads.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/automation.h"
#include "platform/com/connection.h"
#include "platform/user.h"

class IHTMLElement;
class IHTMLElement2;
class IHTMLRect;
class IHTMLElementCollection;
class IHTMLFiltersCollection;
class IHTMLStyle;
class IHTMLFramesCollection2;
class IHTMLLocation;
class IHTMLSelectionObject;
class IHTMLStyleSheet;
class IHTMLStyleSheetsCollection;
class IHTMLWindow2;

using SHANDLE_PTR = LONG_PTR;

enum OLECMDID : int {
  OLECMDID_OPEN = 1,
  OLECMDID_SAVEAS = 4,
  OLECMDID_PRINT = 6,
  OLECMDID_PRINTPREVIEW = 7,
  OLECMDID_PAGESETUP = 8,
  OLECMDID_PROPERTIES = 10,
  OLECMDID_CUT = 11,
  OLECMDID_COPY = 12,
  OLECMDID_PASTE = 13,
  OLECMDID_SELECTALL = 17,
  OLECMDID_ZOOM = 19,
  OLECMDID_GETZOOMRANGE = 20,
  OLECMDID_STOP = 23,
  OLECMDID_FIND = 32,
  OLECMDID_SHOWSCRIPTERROR = 40,
  OLECMDID_SHOWMESSAGE = 41,
  OLECMDID_OPTICAL_ZOOM = 63,
};
#define OLECMDERR_E_NOTSUPPORTED ((HRESULT)0x80040100L)
#define OLECMDERR_E_DISABLED ((HRESULT)0x80040101L)

enum OLECMDF : int {
  OLECMDF_SUPPORTED = 0x1,
  OLECMDF_ENABLED = 0x2,
  OLECMDF_LATCHED = 0x4,
  OLECMDF_NINCHED = 0x8,
};
enum OLECMDEXECOPT : int {
  OLECMDEXECOPT_DODEFAULT = 0,
  OLECMDEXECOPT_PROMPTUSER = 1,
  OLECMDEXECOPT_DONTPROMPTUSER = 2,
  OLECMDEXECOPT_SHOWHELP = 3,
};
enum READYSTATE : int {
  READYSTATE_UNINITIALIZED = 0,
  READYSTATE_LOADING = 1,
  READYSTATE_LOADED = 2,
  READYSTATE_INTERACTIVE = 3,
  READYSTATE_COMPLETE = 4,
};

class IWebBrowser : public IDispatch {
 public:
  STDMETHOD(GoBack)() = 0;
  STDMETHOD(GoForward)() = 0;
  STDMETHOD(GoHome)() = 0;
  STDMETHOD(GoSearch)() = 0;
  STDMETHOD(Navigate)(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers) = 0;
  STDMETHOD(Refresh)() = 0;
  STDMETHOD(Refresh2)(VARIANT* level) = 0;
  STDMETHOD(Stop)() = 0;
  STDMETHOD(get_Application)(IDispatch** application) = 0;
  STDMETHOD(get_Parent)(IDispatch** parent) = 0;
  STDMETHOD(get_Container)(IDispatch** container) = 0;
  STDMETHOD(get_Document)(IDispatch** document) = 0;
  STDMETHOD(get_TopLevelContainer)(VARIANT_BOOL* topLevel) = 0;
  STDMETHOD(get_Type)(BSTR* type) = 0;
  STDMETHOD(get_Left)(LONG* left) = 0;
  STDMETHOD(put_Left)(LONG left) = 0;
  STDMETHOD(get_Top)(LONG* top) = 0;
  STDMETHOD(put_Top)(LONG top) = 0;
  STDMETHOD(get_Width)(LONG* width) = 0;
  STDMETHOD(put_Width)(LONG width) = 0;
  STDMETHOD(get_Height)(LONG* height) = 0;
  STDMETHOD(put_Height)(LONG height) = 0;
  STDMETHOD(get_LocationName)(BSTR* name) = 0;
  STDMETHOD(get_LocationURL)(BSTR* url) = 0;
  STDMETHOD(get_Busy)(VARIANT_BOOL* busy) = 0;
};
TW_DECLARE_INTERFACE_ID(IWebBrowser, "EAB22AC1-30C1-11CF-A7EB-0000C05BAE0B")

class IWebBrowserApp : public IWebBrowser {
 public:
  STDMETHOD(Quit)() = 0;
  STDMETHOD(ClientToWindow)(int* width, int* height) = 0;
  STDMETHOD(PutProperty)(BSTR name, VARIANT value) = 0;
  STDMETHOD(GetProperty)(BSTR name, VARIANT* value) = 0;
  STDMETHOD(get_Name)(BSTR* name) = 0;
  STDMETHOD(get_HWND)(SHANDLE_PTR* window) = 0;
  STDMETHOD(get_FullName)(BSTR* fullName) = 0;
  STDMETHOD(get_Path)(BSTR* path) = 0;
  STDMETHOD(get_Visible)(VARIANT_BOOL* visible) = 0;
  STDMETHOD(put_Visible)(VARIANT_BOOL visible) = 0;
  STDMETHOD(get_StatusBar)(VARIANT_BOOL* statusBar) = 0;
  STDMETHOD(put_StatusBar)(VARIANT_BOOL statusBar) = 0;
  STDMETHOD(get_StatusText)(BSTR* text) = 0;
  STDMETHOD(put_StatusText)(BSTR text) = 0;
  STDMETHOD(get_ToolBar)(int* toolBar) = 0;
  STDMETHOD(put_ToolBar)(int toolBar) = 0;
  STDMETHOD(get_MenuBar)(VARIANT_BOOL* menuBar) = 0;
  STDMETHOD(put_MenuBar)(VARIANT_BOOL menuBar) = 0;
  STDMETHOD(get_FullScreen)(VARIANT_BOOL* fullScreen) = 0;
  STDMETHOD(put_FullScreen)(VARIANT_BOOL fullScreen) = 0;
};
TW_DECLARE_INTERFACE_ID(IWebBrowserApp, "0002DF05-0000-0000-C000-000000000046")

class IWebBrowser2 : public IWebBrowserApp {
 public:
  STDMETHOD(Navigate2)(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                       VARIANT* headers) = 0;
  STDMETHOD(QueryStatusWB)(OLECMDID command, OLECMDF* status) = 0;
  STDMETHOD(ExecWB)(OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT* out) = 0;
  STDMETHOD(ShowBrowserBar)(VARIANT* clsid, VARIANT* show, VARIANT* size) = 0;
  STDMETHOD(get_ReadyState)(READYSTATE* state) = 0;
  STDMETHOD(get_Offline)(VARIANT_BOOL* offline) = 0;
  STDMETHOD(put_Offline)(VARIANT_BOOL offline) = 0;
  STDMETHOD(get_Silent)(VARIANT_BOOL* silent) = 0;
  STDMETHOD(put_Silent)(VARIANT_BOOL silent) = 0;
  STDMETHOD(get_RegisterAsBrowser)(VARIANT_BOOL* registered) = 0;
  STDMETHOD(put_RegisterAsBrowser)(VARIANT_BOOL registered) = 0;
  STDMETHOD(get_RegisterAsDropTarget)(VARIANT_BOOL* registered) = 0;
  STDMETHOD(put_RegisterAsDropTarget)(VARIANT_BOOL registered) = 0;
  STDMETHOD(get_TheaterMode)(VARIANT_BOOL* theaterMode) = 0;
  STDMETHOD(put_TheaterMode)(VARIANT_BOOL theaterMode) = 0;
  STDMETHOD(get_AddressBar)(VARIANT_BOOL* addressBar) = 0;
  STDMETHOD(put_AddressBar)(VARIANT_BOOL addressBar) = 0;
  STDMETHOD(get_Resizable)(VARIANT_BOOL* resizable) = 0;
  STDMETHOD(put_Resizable)(VARIANT_BOOL resizable) = 0;
};
TW_DECLARE_INTERFACE_ID(IWebBrowser2, "D30C1661-CDAF-11D0-8A3E-00C04FC9E26E")
inline constexpr IID IID_IWebBrowser2 = tw::GuidFromText("D30C1661-CDAF-11D0-8A3E-00C04FC9E26E");

class IHTMLDocument : public IDispatch {
 public:
  STDMETHOD(get_Script)(IDispatch** script) = 0;
};
TW_DECLARE_INTERFACE_ID(IHTMLDocument, "626FC520-A41E-11CF-A731-00A0C9082637")
inline constexpr IID IID_IHTMLDocument = tw::GuidFromText("626FC520-A41E-11CF-A731-00A0C9082637");

// Event handler properties hold a VARIANT (a function object or null).
class IHTMLDocument2 : public IHTMLDocument {
 public:
  STDMETHOD(get_all)(IHTMLElementCollection** all) = 0;
  STDMETHOD(get_body)(IHTMLElement** body) = 0;
  STDMETHOD(get_activeElement)(IHTMLElement** element) = 0;
  STDMETHOD(get_images)(IHTMLElementCollection** images) = 0;
  STDMETHOD(get_applets)(IHTMLElementCollection** applets) = 0;
  STDMETHOD(get_links)(IHTMLElementCollection** links) = 0;
  STDMETHOD(get_forms)(IHTMLElementCollection** forms) = 0;
  STDMETHOD(get_anchors)(IHTMLElementCollection** anchors) = 0;
  STDMETHOD(put_title)(BSTR title) = 0;
  STDMETHOD(get_title)(BSTR* title) = 0;
  STDMETHOD(get_scripts)(IHTMLElementCollection** scripts) = 0;
  STDMETHOD(put_designMode)(BSTR mode) = 0;
  STDMETHOD(get_designMode)(BSTR* mode) = 0;
  STDMETHOD(get_selection)(IHTMLSelectionObject** selection) = 0;
  STDMETHOD(get_readyState)(BSTR* state) = 0;
  STDMETHOD(get_frames)(IHTMLFramesCollection2** frames) = 0;
  STDMETHOD(get_embeds)(IHTMLElementCollection** embeds) = 0;
  STDMETHOD(get_plugins)(IHTMLElementCollection** plugins) = 0;
  STDMETHOD(put_alinkColor)(VARIANT color) = 0;
  STDMETHOD(get_alinkColor)(VARIANT* color) = 0;
  STDMETHOD(put_bgColor)(VARIANT color) = 0;
  STDMETHOD(get_bgColor)(VARIANT* color) = 0;
  STDMETHOD(put_fgColor)(VARIANT color) = 0;
  STDMETHOD(get_fgColor)(VARIANT* color) = 0;
  STDMETHOD(put_linkColor)(VARIANT color) = 0;
  STDMETHOD(get_linkColor)(VARIANT* color) = 0;
  STDMETHOD(put_vlinkColor)(VARIANT color) = 0;
  STDMETHOD(get_vlinkColor)(VARIANT* color) = 0;
  STDMETHOD(get_referrer)(BSTR* referrer) = 0;
  STDMETHOD(get_location)(IHTMLLocation** location) = 0;
  STDMETHOD(get_lastModified)(BSTR* lastModified) = 0;
  STDMETHOD(put_URL)(BSTR url) = 0;
  STDMETHOD(get_URL)(BSTR* url) = 0;
  STDMETHOD(put_domain)(BSTR domain) = 0;
  STDMETHOD(get_domain)(BSTR* domain) = 0;
  STDMETHOD(put_cookie)(BSTR cookie) = 0;
  STDMETHOD(get_cookie)(BSTR* cookie) = 0;
  STDMETHOD(put_expando)(VARIANT_BOOL expando) = 0;
  STDMETHOD(get_expando)(VARIANT_BOOL* expando) = 0;
  STDMETHOD(put_charset)(BSTR charset) = 0;
  STDMETHOD(get_charset)(BSTR* charset) = 0;
  STDMETHOD(put_defaultCharset)(BSTR charset) = 0;
  STDMETHOD(get_defaultCharset)(BSTR* charset) = 0;
  STDMETHOD(get_mimeType)(BSTR* mimeType) = 0;
  STDMETHOD(get_fileSize)(BSTR* fileSize) = 0;
  STDMETHOD(get_fileCreatedDate)(BSTR* date) = 0;
  STDMETHOD(get_fileModifiedDate)(BSTR* date) = 0;
  STDMETHOD(get_fileUpdatedDate)(BSTR* date) = 0;
  STDMETHOD(get_security)(BSTR* security) = 0;
  STDMETHOD(get_protocol)(BSTR* protocol) = 0;
  STDMETHOD(get_nameProp)(BSTR* name) = 0;
  STDMETHOD(write)(SAFEARRAY* texts) = 0;
  STDMETHOD(writeln)(SAFEARRAY* texts) = 0;
  STDMETHOD(open)(BSTR url, VARIANT name, VARIANT features, VARIANT replace, IDispatch** window) = 0;
  STDMETHOD(close)() = 0;
  STDMETHOD(clear)() = 0;
  STDMETHOD(queryCommandSupported)(BSTR command, VARIANT_BOOL* result) = 0;
  STDMETHOD(queryCommandEnabled)(BSTR command, VARIANT_BOOL* result) = 0;
  STDMETHOD(queryCommandState)(BSTR command, VARIANT_BOOL* result) = 0;
  STDMETHOD(queryCommandIndeterm)(BSTR command, VARIANT_BOOL* result) = 0;
  STDMETHOD(queryCommandText)(BSTR command, BSTR* text) = 0;
  STDMETHOD(queryCommandValue)(BSTR command, VARIANT* value) = 0;
  STDMETHOD(execCommand)(BSTR command, VARIANT_BOOL showUi, VARIANT value, VARIANT_BOOL* result) = 0;
  STDMETHOD(execCommandShowHelp)(BSTR command, VARIANT_BOOL* result) = 0;
  STDMETHOD(createElement)(BSTR tag, IHTMLElement** element) = 0;
  STDMETHOD(put_onhelp)(VARIANT handler) = 0;
  STDMETHOD(get_onhelp)(VARIANT* handler) = 0;
  STDMETHOD(put_onclick)(VARIANT handler) = 0;
  STDMETHOD(get_onclick)(VARIANT* handler) = 0;
  STDMETHOD(put_ondblclick)(VARIANT handler) = 0;
  STDMETHOD(get_ondblclick)(VARIANT* handler) = 0;
  STDMETHOD(put_onkeyup)(VARIANT handler) = 0;
  STDMETHOD(get_onkeyup)(VARIANT* handler) = 0;
  STDMETHOD(put_onkeydown)(VARIANT handler) = 0;
  STDMETHOD(get_onkeydown)(VARIANT* handler) = 0;
  STDMETHOD(put_onkeypress)(VARIANT handler) = 0;
  STDMETHOD(get_onkeypress)(VARIANT* handler) = 0;
  STDMETHOD(put_onmouseup)(VARIANT handler) = 0;
  STDMETHOD(get_onmouseup)(VARIANT* handler) = 0;
  STDMETHOD(put_onmousedown)(VARIANT handler) = 0;
  STDMETHOD(get_onmousedown)(VARIANT* handler) = 0;
  STDMETHOD(put_onmousemove)(VARIANT handler) = 0;
  STDMETHOD(get_onmousemove)(VARIANT* handler) = 0;
  STDMETHOD(put_onmouseout)(VARIANT handler) = 0;
  STDMETHOD(get_onmouseout)(VARIANT* handler) = 0;
  STDMETHOD(put_onmouseover)(VARIANT handler) = 0;
  STDMETHOD(get_onmouseover)(VARIANT* handler) = 0;
  STDMETHOD(put_onreadystatechange)(VARIANT handler) = 0;
  STDMETHOD(get_onreadystatechange)(VARIANT* handler) = 0;
  STDMETHOD(put_onafterupdate)(VARIANT handler) = 0;
  STDMETHOD(get_onafterupdate)(VARIANT* handler) = 0;
  STDMETHOD(put_onrowexit)(VARIANT handler) = 0;
  STDMETHOD(get_onrowexit)(VARIANT* handler) = 0;
  STDMETHOD(put_onrowenter)(VARIANT handler) = 0;
  STDMETHOD(get_onrowenter)(VARIANT* handler) = 0;
  STDMETHOD(put_ondragstart)(VARIANT handler) = 0;
  STDMETHOD(get_ondragstart)(VARIANT* handler) = 0;
  STDMETHOD(put_onselectstart)(VARIANT handler) = 0;
  STDMETHOD(get_onselectstart)(VARIANT* handler) = 0;
  STDMETHOD(elementFromPoint)(LONG x, LONG y, IHTMLElement** element) = 0;
  STDMETHOD(get_parentWindow)(IHTMLWindow2** window) = 0;
  STDMETHOD(get_styleSheets)(IHTMLStyleSheetsCollection** styleSheets) = 0;
  STDMETHOD(put_onbeforeupdate)(VARIANT handler) = 0;
  STDMETHOD(get_onbeforeupdate)(VARIANT* handler) = 0;
  STDMETHOD(put_onerrorupdate)(VARIANT handler) = 0;
  STDMETHOD(get_onerrorupdate)(VARIANT* handler) = 0;
  STDMETHOD(toString)(BSTR* text) = 0;
  STDMETHOD(createStyleSheet)(BSTR href, LONG index, IHTMLStyleSheet** styleSheet) = 0;
};
TW_DECLARE_INTERFACE_ID(IHTMLDocument2, "332C4425-26CB-11D0-B483-00C04FD90119")
inline constexpr IID IID_IHTMLDocument2 = tw::GuidFromText("332C4425-26CB-11D0-B483-00C04FD90119");

// One element of the page's document. Event handler properties hold a VARIANT.
class IHTMLElement : public IDispatch {
 public:
  STDMETHOD(setAttribute)(BSTR name, VARIANT value, LONG flags) = 0;
  STDMETHOD(getAttribute)(BSTR name, LONG flags, VARIANT* value) = 0;
  STDMETHOD(removeAttribute)(BSTR name, LONG flags, VARIANT_BOOL* removed) = 0;
  STDMETHOD(put_className)(BSTR name) = 0;
  STDMETHOD(get_className)(BSTR* name) = 0;
  STDMETHOD(put_id)(BSTR id) = 0;
  STDMETHOD(get_id)(BSTR* id) = 0;
  STDMETHOD(get_tagName)(BSTR* tag) = 0;
  STDMETHOD(get_parentElement)(IHTMLElement** parent) = 0;
  STDMETHOD(get_style)(IHTMLStyle** style) = 0;
  STDMETHOD(put_onhelp)(VARIANT handler) = 0;
  STDMETHOD(get_onhelp)(VARIANT* handler) = 0;
  STDMETHOD(put_onclick)(VARIANT handler) = 0;
  STDMETHOD(get_onclick)(VARIANT* handler) = 0;
  STDMETHOD(put_ondblclick)(VARIANT handler) = 0;
  STDMETHOD(get_ondblclick)(VARIANT* handler) = 0;
  STDMETHOD(put_onkeydown)(VARIANT handler) = 0;
  STDMETHOD(get_onkeydown)(VARIANT* handler) = 0;
  STDMETHOD(put_onkeyup)(VARIANT handler) = 0;
  STDMETHOD(get_onkeyup)(VARIANT* handler) = 0;
  STDMETHOD(put_onkeypress)(VARIANT handler) = 0;
  STDMETHOD(get_onkeypress)(VARIANT* handler) = 0;
  STDMETHOD(put_onmouseout)(VARIANT handler) = 0;
  STDMETHOD(get_onmouseout)(VARIANT* handler) = 0;
  STDMETHOD(put_onmouseover)(VARIANT handler) = 0;
  STDMETHOD(get_onmouseover)(VARIANT* handler) = 0;
  STDMETHOD(put_onmousemove)(VARIANT handler) = 0;
  STDMETHOD(get_onmousemove)(VARIANT* handler) = 0;
  STDMETHOD(put_onmousedown)(VARIANT handler) = 0;
  STDMETHOD(get_onmousedown)(VARIANT* handler) = 0;
  STDMETHOD(put_onmouseup)(VARIANT handler) = 0;
  STDMETHOD(get_onmouseup)(VARIANT* handler) = 0;
  STDMETHOD(get_document)(IDispatch** document) = 0;
  STDMETHOD(put_title)(BSTR title) = 0;
  STDMETHOD(get_title)(BSTR* title) = 0;
  STDMETHOD(put_language)(BSTR language) = 0;
  STDMETHOD(get_language)(BSTR* language) = 0;
  STDMETHOD(put_onselectstart)(VARIANT handler) = 0;
  STDMETHOD(get_onselectstart)(VARIANT* handler) = 0;
  STDMETHOD(scrollIntoView)(VARIANT alignToTop) = 0;
  STDMETHOD(contains)(IHTMLElement* child, VARIANT_BOOL* result) = 0;
  STDMETHOD(get_sourceIndex)(LONG* index) = 0;
  STDMETHOD(get_recordNumber)(VARIANT* number) = 0;
  STDMETHOD(put_lang)(BSTR lang) = 0;
  STDMETHOD(get_lang)(BSTR* lang) = 0;
  STDMETHOD(get_offsetLeft)(LONG* left) = 0;
  STDMETHOD(get_offsetTop)(LONG* top) = 0;
  STDMETHOD(get_offsetWidth)(LONG* width) = 0;
  STDMETHOD(get_offsetHeight)(LONG* height) = 0;
  STDMETHOD(get_offsetParent)(IHTMLElement** parent) = 0;
  STDMETHOD(put_innerHTML)(BSTR html) = 0;
  STDMETHOD(get_innerHTML)(BSTR* html) = 0;
  STDMETHOD(put_innerText)(BSTR text) = 0;
  STDMETHOD(get_innerText)(BSTR* text) = 0;
  STDMETHOD(put_outerHTML)(BSTR html) = 0;
  STDMETHOD(get_outerHTML)(BSTR* html) = 0;
  STDMETHOD(put_outerText)(BSTR text) = 0;
  STDMETHOD(get_outerText)(BSTR* text) = 0;
  STDMETHOD(insertAdjacentHTML)(BSTR where, BSTR html) = 0;
  STDMETHOD(insertAdjacentText)(BSTR where, BSTR text) = 0;
  STDMETHOD(get_parentTextEdit)(IHTMLElement** parent) = 0;
  STDMETHOD(get_isTextEdit)(VARIANT_BOOL* isTextEdit) = 0;
  STDMETHOD(click)() = 0;
  STDMETHOD(get_filters)(IHTMLFiltersCollection** filters) = 0;
  STDMETHOD(put_ondragstart)(VARIANT handler) = 0;
  STDMETHOD(get_ondragstart)(VARIANT* handler) = 0;
  STDMETHOD(toString)(BSTR* text) = 0;
  STDMETHOD(put_onbeforeupdate)(VARIANT handler) = 0;
  STDMETHOD(get_onbeforeupdate)(VARIANT* handler) = 0;
  STDMETHOD(put_onafterupdate)(VARIANT handler) = 0;
  STDMETHOD(get_onafterupdate)(VARIANT* handler) = 0;
  STDMETHOD(put_onerrorupdate)(VARIANT handler) = 0;
  STDMETHOD(get_onerrorupdate)(VARIANT* handler) = 0;
  STDMETHOD(put_onrowexit)(VARIANT handler) = 0;
  STDMETHOD(get_onrowexit)(VARIANT* handler) = 0;
  STDMETHOD(put_onrowenter)(VARIANT handler) = 0;
  STDMETHOD(get_onrowenter)(VARIANT* handler) = 0;
  STDMETHOD(put_ondatasetchanged)(VARIANT handler) = 0;
  STDMETHOD(get_ondatasetchanged)(VARIANT* handler) = 0;
  STDMETHOD(put_ondataavailable)(VARIANT handler) = 0;
  STDMETHOD(get_ondataavailable)(VARIANT* handler) = 0;
  STDMETHOD(put_ondatasetcomplete)(VARIANT handler) = 0;
  STDMETHOD(get_ondatasetcomplete)(VARIANT* handler) = 0;
  STDMETHOD(put_onfilterchange)(VARIANT handler) = 0;
  STDMETHOD(get_onfilterchange)(VARIANT* handler) = 0;
  STDMETHOD(get_children)(IDispatch** children) = 0;
  STDMETHOD(get_all)(IDispatch** all) = 0;
};
TW_DECLARE_INTERFACE_ID(IHTMLElement, "3050F1FF-98B5-11CF-BB82-00AA00BDCE0B")
inline constexpr IID IID_IHTMLElement = tw::GuidFromText("3050F1FF-98B5-11CF-BB82-00AA00BDCE0B");

// --- what an element answers beside IHTMLElement ---

// An element's inline style (its "style" attribute), property by property.
class IHTMLStyle : public IDispatch {
 public:
  STDMETHOD(put_fontFamily)(BSTR value) = 0;
  STDMETHOD(get_fontFamily)(BSTR* value) = 0;
  STDMETHOD(put_fontStyle)(BSTR value) = 0;
  STDMETHOD(get_fontStyle)(BSTR* value) = 0;
  STDMETHOD(put_fontVariant)(BSTR value) = 0;
  STDMETHOD(get_fontVariant)(BSTR* value) = 0;
  STDMETHOD(put_fontWeight)(BSTR value) = 0;
  STDMETHOD(get_fontWeight)(BSTR* value) = 0;
  STDMETHOD(put_fontSize)(VARIANT value) = 0;
  STDMETHOD(get_fontSize)(VARIANT* value) = 0;
  STDMETHOD(put_font)(BSTR value) = 0;
  STDMETHOD(get_font)(BSTR* value) = 0;
  STDMETHOD(put_color)(VARIANT value) = 0;
  STDMETHOD(get_color)(VARIANT* value) = 0;
  STDMETHOD(put_background)(BSTR value) = 0;
  STDMETHOD(get_background)(BSTR* value) = 0;
  STDMETHOD(put_backgroundColor)(VARIANT value) = 0;
  STDMETHOD(get_backgroundColor)(VARIANT* value) = 0;
  STDMETHOD(put_backgroundImage)(BSTR value) = 0;
  STDMETHOD(get_backgroundImage)(BSTR* value) = 0;
  STDMETHOD(put_backgroundRepeat)(BSTR value) = 0;
  STDMETHOD(get_backgroundRepeat)(BSTR* value) = 0;
  STDMETHOD(put_backgroundAttachment)(BSTR value) = 0;
  STDMETHOD(get_backgroundAttachment)(BSTR* value) = 0;
  STDMETHOD(put_backgroundPosition)(BSTR value) = 0;
  STDMETHOD(get_backgroundPosition)(BSTR* value) = 0;
  STDMETHOD(put_backgroundPositionX)(VARIANT value) = 0;
  STDMETHOD(get_backgroundPositionX)(VARIANT* value) = 0;
  STDMETHOD(put_backgroundPositionY)(VARIANT value) = 0;
  STDMETHOD(get_backgroundPositionY)(VARIANT* value) = 0;
  STDMETHOD(put_wordSpacing)(VARIANT value) = 0;
  STDMETHOD(get_wordSpacing)(VARIANT* value) = 0;
  STDMETHOD(put_letterSpacing)(VARIANT value) = 0;
  STDMETHOD(get_letterSpacing)(VARIANT* value) = 0;
  STDMETHOD(put_textDecoration)(BSTR value) = 0;
  STDMETHOD(get_textDecoration)(BSTR* value) = 0;
  STDMETHOD(put_textDecorationNone)(VARIANT_BOOL value) = 0;
  STDMETHOD(get_textDecorationNone)(VARIANT_BOOL* value) = 0;
  STDMETHOD(put_textDecorationUnderline)(VARIANT_BOOL value) = 0;
  STDMETHOD(get_textDecorationUnderline)(VARIANT_BOOL* value) = 0;
  STDMETHOD(put_textDecorationOverline)(VARIANT_BOOL value) = 0;
  STDMETHOD(get_textDecorationOverline)(VARIANT_BOOL* value) = 0;
  STDMETHOD(put_textDecorationLineThrough)(VARIANT_BOOL value) = 0;
  STDMETHOD(get_textDecorationLineThrough)(VARIANT_BOOL* value) = 0;
  STDMETHOD(put_textDecorationBlink)(VARIANT_BOOL value) = 0;
  STDMETHOD(get_textDecorationBlink)(VARIANT_BOOL* value) = 0;
  STDMETHOD(put_verticalAlign)(VARIANT value) = 0;
  STDMETHOD(get_verticalAlign)(VARIANT* value) = 0;
  STDMETHOD(put_textTransform)(BSTR value) = 0;
  STDMETHOD(get_textTransform)(BSTR* value) = 0;
  STDMETHOD(put_textAlign)(BSTR value) = 0;
  STDMETHOD(get_textAlign)(BSTR* value) = 0;
  STDMETHOD(put_textIndent)(VARIANT value) = 0;
  STDMETHOD(get_textIndent)(VARIANT* value) = 0;
  STDMETHOD(put_lineHeight)(VARIANT value) = 0;
  STDMETHOD(get_lineHeight)(VARIANT* value) = 0;
  STDMETHOD(put_marginTop)(VARIANT value) = 0;
  STDMETHOD(get_marginTop)(VARIANT* value) = 0;
  STDMETHOD(put_marginRight)(VARIANT value) = 0;
  STDMETHOD(get_marginRight)(VARIANT* value) = 0;
  STDMETHOD(put_marginBottom)(VARIANT value) = 0;
  STDMETHOD(get_marginBottom)(VARIANT* value) = 0;
  STDMETHOD(put_marginLeft)(VARIANT value) = 0;
  STDMETHOD(get_marginLeft)(VARIANT* value) = 0;
  STDMETHOD(put_margin)(BSTR value) = 0;
  STDMETHOD(get_margin)(BSTR* value) = 0;
  STDMETHOD(put_paddingTop)(VARIANT value) = 0;
  STDMETHOD(get_paddingTop)(VARIANT* value) = 0;
  STDMETHOD(put_paddingRight)(VARIANT value) = 0;
  STDMETHOD(get_paddingRight)(VARIANT* value) = 0;
  STDMETHOD(put_paddingBottom)(VARIANT value) = 0;
  STDMETHOD(get_paddingBottom)(VARIANT* value) = 0;
  STDMETHOD(put_paddingLeft)(VARIANT value) = 0;
  STDMETHOD(get_paddingLeft)(VARIANT* value) = 0;
  STDMETHOD(put_padding)(BSTR value) = 0;
  STDMETHOD(get_padding)(BSTR* value) = 0;
  STDMETHOD(put_border)(BSTR value) = 0;
  STDMETHOD(get_border)(BSTR* value) = 0;
  STDMETHOD(put_borderTop)(BSTR value) = 0;
  STDMETHOD(get_borderTop)(BSTR* value) = 0;
  STDMETHOD(put_borderRight)(BSTR value) = 0;
  STDMETHOD(get_borderRight)(BSTR* value) = 0;
  STDMETHOD(put_borderBottom)(BSTR value) = 0;
  STDMETHOD(get_borderBottom)(BSTR* value) = 0;
  STDMETHOD(put_borderLeft)(BSTR value) = 0;
  STDMETHOD(get_borderLeft)(BSTR* value) = 0;
  STDMETHOD(put_borderColor)(BSTR value) = 0;
  STDMETHOD(get_borderColor)(BSTR* value) = 0;
  STDMETHOD(put_borderTopColor)(VARIANT value) = 0;
  STDMETHOD(get_borderTopColor)(VARIANT* value) = 0;
  STDMETHOD(put_borderRightColor)(VARIANT value) = 0;
  STDMETHOD(get_borderRightColor)(VARIANT* value) = 0;
  STDMETHOD(put_borderBottomColor)(VARIANT value) = 0;
  STDMETHOD(get_borderBottomColor)(VARIANT* value) = 0;
  STDMETHOD(put_borderLeftColor)(VARIANT value) = 0;
  STDMETHOD(get_borderLeftColor)(VARIANT* value) = 0;
  STDMETHOD(put_borderWidth)(BSTR value) = 0;
  STDMETHOD(get_borderWidth)(BSTR* value) = 0;
  STDMETHOD(put_borderTopWidth)(VARIANT value) = 0;
  STDMETHOD(get_borderTopWidth)(VARIANT* value) = 0;
  STDMETHOD(put_borderRightWidth)(VARIANT value) = 0;
  STDMETHOD(get_borderRightWidth)(VARIANT* value) = 0;
  STDMETHOD(put_borderBottomWidth)(VARIANT value) = 0;
  STDMETHOD(get_borderBottomWidth)(VARIANT* value) = 0;
  STDMETHOD(put_borderLeftWidth)(VARIANT value) = 0;
  STDMETHOD(get_borderLeftWidth)(VARIANT* value) = 0;
  STDMETHOD(put_borderStyle)(BSTR value) = 0;
  STDMETHOD(get_borderStyle)(BSTR* value) = 0;
  STDMETHOD(put_borderTopStyle)(BSTR value) = 0;
  STDMETHOD(get_borderTopStyle)(BSTR* value) = 0;
  STDMETHOD(put_borderRightStyle)(BSTR value) = 0;
  STDMETHOD(get_borderRightStyle)(BSTR* value) = 0;
  STDMETHOD(put_borderBottomStyle)(BSTR value) = 0;
  STDMETHOD(get_borderBottomStyle)(BSTR* value) = 0;
  STDMETHOD(put_borderLeftStyle)(BSTR value) = 0;
  STDMETHOD(get_borderLeftStyle)(BSTR* value) = 0;
  STDMETHOD(put_width)(VARIANT value) = 0;
  STDMETHOD(get_width)(VARIANT* value) = 0;
  STDMETHOD(put_height)(VARIANT value) = 0;
  STDMETHOD(get_height)(VARIANT* value) = 0;
  STDMETHOD(put_styleFloat)(BSTR value) = 0;
  STDMETHOD(get_styleFloat)(BSTR* value) = 0;
  STDMETHOD(put_clear)(BSTR value) = 0;
  STDMETHOD(get_clear)(BSTR* value) = 0;
  STDMETHOD(put_display)(BSTR value) = 0;
  STDMETHOD(get_display)(BSTR* value) = 0;
  STDMETHOD(put_visibility)(BSTR value) = 0;
  STDMETHOD(get_visibility)(BSTR* value) = 0;
  STDMETHOD(put_listStyleType)(BSTR value) = 0;
  STDMETHOD(get_listStyleType)(BSTR* value) = 0;
  STDMETHOD(put_listStylePosition)(BSTR value) = 0;
  STDMETHOD(get_listStylePosition)(BSTR* value) = 0;
  STDMETHOD(put_listStyleImage)(BSTR value) = 0;
  STDMETHOD(get_listStyleImage)(BSTR* value) = 0;
  STDMETHOD(put_listStyle)(BSTR value) = 0;
  STDMETHOD(get_listStyle)(BSTR* value) = 0;
  STDMETHOD(put_whiteSpace)(BSTR value) = 0;
  STDMETHOD(get_whiteSpace)(BSTR* value) = 0;
  STDMETHOD(put_top)(VARIANT value) = 0;
  STDMETHOD(get_top)(VARIANT* value) = 0;
  STDMETHOD(put_left)(VARIANT value) = 0;
  STDMETHOD(get_left)(VARIANT* value) = 0;
  STDMETHOD(get_position)(BSTR* value) = 0;
  STDMETHOD(put_zIndex)(VARIANT value) = 0;
  STDMETHOD(get_zIndex)(VARIANT* value) = 0;
  STDMETHOD(put_overflow)(BSTR value) = 0;
  STDMETHOD(get_overflow)(BSTR* value) = 0;
  STDMETHOD(put_pageBreakBefore)(BSTR value) = 0;
  STDMETHOD(get_pageBreakBefore)(BSTR* value) = 0;
  STDMETHOD(put_pageBreakAfter)(BSTR value) = 0;
  STDMETHOD(get_pageBreakAfter)(BSTR* value) = 0;
  STDMETHOD(put_cssText)(BSTR value) = 0;
  STDMETHOD(get_cssText)(BSTR* value) = 0;
  STDMETHOD(put_pixelTop)(LONG value) = 0;
  STDMETHOD(get_pixelTop)(LONG* value) = 0;
  STDMETHOD(put_pixelLeft)(LONG value) = 0;
  STDMETHOD(get_pixelLeft)(LONG* value) = 0;
  STDMETHOD(put_pixelWidth)(LONG value) = 0;
  STDMETHOD(get_pixelWidth)(LONG* value) = 0;
  STDMETHOD(put_pixelHeight)(LONG value) = 0;
  STDMETHOD(get_pixelHeight)(LONG* value) = 0;
  STDMETHOD(put_posTop)(float value) = 0;
  STDMETHOD(get_posTop)(float* value) = 0;
  STDMETHOD(put_posLeft)(float value) = 0;
  STDMETHOD(get_posLeft)(float* value) = 0;
  STDMETHOD(put_posWidth)(float value) = 0;
  STDMETHOD(get_posWidth)(float* value) = 0;
  STDMETHOD(put_posHeight)(float value) = 0;
  STDMETHOD(get_posHeight)(float* value) = 0;
  STDMETHOD(put_cursor)(BSTR value) = 0;
  STDMETHOD(get_cursor)(BSTR* value) = 0;
  STDMETHOD(put_clip)(BSTR value) = 0;
  STDMETHOD(get_clip)(BSTR* value) = 0;
  STDMETHOD(put_filter)(BSTR value) = 0;
  STDMETHOD(get_filter)(BSTR* value) = 0;
  STDMETHOD(setAttribute)(BSTR name, VARIANT value, LONG flags) = 0;
  STDMETHOD(getAttribute)(BSTR name, LONG flags, VARIANT* value) = 0;
  STDMETHOD(removeAttribute)(BSTR name, LONG flags, VARIANT_BOOL* removed) = 0;
  STDMETHOD(toString)(BSTR* text) = 0;
};
TW_DECLARE_INTERFACE_ID(IHTMLStyle, "3050F25E-98B5-11CF-BB82-00AA00BDCE0B")
inline constexpr IID IID_IHTMLStyle = tw::GuidFromText("3050F25E-98B5-11CF-BB82-00AA00BDCE0B");

// A rectangle in the window's client coordinates.
class IHTMLRect : public IDispatch {
 public:
  STDMETHOD(put_left)(LONG value) = 0;
  STDMETHOD(get_left)(LONG* value) = 0;
  STDMETHOD(put_top)(LONG value) = 0;
  STDMETHOD(get_top)(LONG* value) = 0;
  STDMETHOD(put_right)(LONG value) = 0;
  STDMETHOD(get_right)(LONG* value) = 0;
  STDMETHOD(put_bottom)(LONG value) = 0;
  STDMETHOD(get_bottom)(LONG* value) = 0;
};
TW_DECLARE_INTERFACE_ID(IHTMLRect, "3050F4A3-98B5-11CF-BB82-00AA00BDCE0B")
inline constexpr IID IID_IHTMLRect = tw::GuidFromText("3050F4A3-98B5-11CF-BB82-00AA00BDCE0B");

// The element's second interface: its client box, its place in the window, more event handlers.
class IHTMLElement2 : public IDispatch {
 public:
  STDMETHOD(get_scopeName)(BSTR* name) = 0;
  STDMETHOD(setCapture)(VARIANT_BOOL containerCapture) = 0;
  STDMETHOD(releaseCapture)() = 0;
  STDMETHOD(put_onlosecapture)(VARIANT value) = 0;
  STDMETHOD(get_onlosecapture)(VARIANT* value) = 0;
  STDMETHOD(componentFromPoint)(LONG x, LONG y, BSTR* component) = 0;
  STDMETHOD(doScroll)(VARIANT action) = 0;
  STDMETHOD(put_onscroll)(VARIANT value) = 0;
  STDMETHOD(get_onscroll)(VARIANT* value) = 0;
  STDMETHOD(put_ondrag)(VARIANT value) = 0;
  STDMETHOD(get_ondrag)(VARIANT* value) = 0;
  STDMETHOD(put_ondragend)(VARIANT value) = 0;
  STDMETHOD(get_ondragend)(VARIANT* value) = 0;
  STDMETHOD(put_ondragenter)(VARIANT value) = 0;
  STDMETHOD(get_ondragenter)(VARIANT* value) = 0;
  STDMETHOD(put_ondragover)(VARIANT value) = 0;
  STDMETHOD(get_ondragover)(VARIANT* value) = 0;
  STDMETHOD(put_ondragleave)(VARIANT value) = 0;
  STDMETHOD(get_ondragleave)(VARIANT* value) = 0;
  STDMETHOD(put_ondrop)(VARIANT value) = 0;
  STDMETHOD(get_ondrop)(VARIANT* value) = 0;
  STDMETHOD(put_onbeforecut)(VARIANT value) = 0;
  STDMETHOD(get_onbeforecut)(VARIANT* value) = 0;
  STDMETHOD(put_oncut)(VARIANT value) = 0;
  STDMETHOD(get_oncut)(VARIANT* value) = 0;
  STDMETHOD(put_onbeforecopy)(VARIANT value) = 0;
  STDMETHOD(get_onbeforecopy)(VARIANT* value) = 0;
  STDMETHOD(put_oncopy)(VARIANT value) = 0;
  STDMETHOD(get_oncopy)(VARIANT* value) = 0;
  STDMETHOD(put_onbeforepaste)(VARIANT value) = 0;
  STDMETHOD(get_onbeforepaste)(VARIANT* value) = 0;
  STDMETHOD(put_onpaste)(VARIANT value) = 0;
  STDMETHOD(get_onpaste)(VARIANT* value) = 0;
  STDMETHOD(get_currentStyle)(IDispatch** style) = 0;
  STDMETHOD(put_onpropertychange)(VARIANT value) = 0;
  STDMETHOD(get_onpropertychange)(VARIANT* value) = 0;
  STDMETHOD(getClientRects)(IDispatch** rects) = 0;
  STDMETHOD(getBoundingClientRect)(IHTMLRect** rect) = 0;
  STDMETHOD(setExpression)(BSTR property, BSTR expression, BSTR language) = 0;
  STDMETHOD(getExpression)(BSTR property, VARIANT* expression) = 0;
  STDMETHOD(removeExpression)(BSTR property, VARIANT_BOOL* removed) = 0;
  STDMETHOD(put_tabIndex)(short index) = 0;
  STDMETHOD(get_tabIndex)(short* index) = 0;
  STDMETHOD(focus)() = 0;
  STDMETHOD(put_accessKey)(BSTR key) = 0;
  STDMETHOD(get_accessKey)(BSTR* key) = 0;
  STDMETHOD(put_onblur)(VARIANT value) = 0;
  STDMETHOD(get_onblur)(VARIANT* value) = 0;
  STDMETHOD(put_onfocus)(VARIANT value) = 0;
  STDMETHOD(get_onfocus)(VARIANT* value) = 0;
  STDMETHOD(put_onresize)(VARIANT value) = 0;
  STDMETHOD(get_onresize)(VARIANT* value) = 0;
  STDMETHOD(blur)() = 0;
  STDMETHOD(addFilter)(IUnknown* filter) = 0;
  STDMETHOD(removeFilter)(IUnknown* filter) = 0;
  STDMETHOD(get_clientHeight)(LONG* height) = 0;
  STDMETHOD(get_clientWidth)(LONG* width) = 0;
  STDMETHOD(get_clientTop)(LONG* top) = 0;
  STDMETHOD(get_clientLeft)(LONG* left) = 0;
  STDMETHOD(attachEvent)(BSTR event, IDispatch* handler, VARIANT_BOOL* attached) = 0;
  STDMETHOD(detachEvent)(BSTR event, IDispatch* handler) = 0;
  STDMETHOD(get_readyState)(VARIANT* state) = 0;
  STDMETHOD(put_onreadystatechange)(VARIANT value) = 0;
  STDMETHOD(get_onreadystatechange)(VARIANT* value) = 0;
  STDMETHOD(put_onrowsdelete)(VARIANT value) = 0;
  STDMETHOD(get_onrowsdelete)(VARIANT* value) = 0;
  STDMETHOD(put_onrowsinserted)(VARIANT value) = 0;
  STDMETHOD(get_onrowsinserted)(VARIANT* value) = 0;
  STDMETHOD(put_oncellchange)(VARIANT value) = 0;
  STDMETHOD(get_oncellchange)(VARIANT* value) = 0;
  STDMETHOD(put_dir)(BSTR dir) = 0;
  STDMETHOD(get_dir)(BSTR* dir) = 0;
  STDMETHOD(createControlRange)(IDispatch** range) = 0;
  STDMETHOD(get_scrollHeight)(LONG* height) = 0;
  STDMETHOD(get_scrollWidth)(LONG* width) = 0;
  STDMETHOD(put_scrollTop)(LONG top) = 0;
  STDMETHOD(get_scrollTop)(LONG* top) = 0;
  STDMETHOD(put_scrollLeft)(LONG left) = 0;
  STDMETHOD(get_scrollLeft)(LONG* left) = 0;
  STDMETHOD(clearAttributes)() = 0;
  STDMETHOD(mergeAttributes)(IHTMLElement* source) = 0;
  STDMETHOD(put_oncontextmenu)(VARIANT value) = 0;
  STDMETHOD(get_oncontextmenu)(VARIANT* value) = 0;
  STDMETHOD(insertAdjacentElement)(BSTR where, IHTMLElement* inserted, IHTMLElement** result) = 0;
  STDMETHOD(applyElement)(IHTMLElement* applied, BSTR where, IHTMLElement** result) = 0;
  STDMETHOD(getAdjacentText)(BSTR where, BSTR* text) = 0;
  STDMETHOD(replaceAdjacentText)(BSTR where, BSTR text, BSTR* old) = 0;
  STDMETHOD(get_canHaveChildren)(VARIANT_BOOL* can) = 0;
  STDMETHOD(addBehavior)(BSTR url, VARIANT* factory, LONG* cookie) = 0;
  STDMETHOD(removeBehavior)(LONG cookie, VARIANT_BOOL* removed) = 0;
  STDMETHOD(get_runtimeStyle)(IHTMLStyle** style) = 0;
  STDMETHOD(get_behaviorUrns)(IDispatch** urns) = 0;
  STDMETHOD(put_tagUrn)(BSTR urn) = 0;
  STDMETHOD(get_tagUrn)(BSTR* urn) = 0;
  STDMETHOD(put_onbeforeeditfocus)(VARIANT value) = 0;
  STDMETHOD(get_onbeforeeditfocus)(VARIANT* value) = 0;
  STDMETHOD(get_readyStateValue)(LONG* state) = 0;
  STDMETHOD(getElementsByTagName)(BSTR tag, IHTMLElementCollection** elements) = 0;
};
TW_DECLARE_INTERFACE_ID(IHTMLElement2, "3050F434-98B5-11CF-BB82-00AA00BDCE0B")
inline constexpr IID IID_IHTMLElement2 = tw::GuidFromText("3050F434-98B5-11CF-BB82-00AA00BDCE0B");

// An IMG element; other elements do not answer it. Its width and height are the shown size.
class IHTMLImgElement : public IDispatch {
 public:
  STDMETHOD(put_isMap)(VARIANT_BOOL value) = 0;
  STDMETHOD(get_isMap)(VARIANT_BOOL* value) = 0;
  STDMETHOD(put_useMap)(BSTR value) = 0;
  STDMETHOD(get_useMap)(BSTR* value) = 0;
  STDMETHOD(get_mimeType)(BSTR* value) = 0;
  STDMETHOD(get_fileSize)(BSTR* value) = 0;
  STDMETHOD(get_fileCreatedDate)(BSTR* value) = 0;
  STDMETHOD(get_fileModifiedDate)(BSTR* value) = 0;
  STDMETHOD(get_fileUpdatedDate)(BSTR* value) = 0;
  STDMETHOD(get_protocol)(BSTR* value) = 0;
  STDMETHOD(get_href)(BSTR* value) = 0;
  STDMETHOD(get_nameProp)(BSTR* value) = 0;
  STDMETHOD(put_border)(VARIANT value) = 0;
  STDMETHOD(get_border)(VARIANT* value) = 0;
  STDMETHOD(put_vspace)(LONG value) = 0;
  STDMETHOD(get_vspace)(LONG* value) = 0;
  STDMETHOD(put_hspace)(LONG value) = 0;
  STDMETHOD(get_hspace)(LONG* value) = 0;
  STDMETHOD(put_alt)(BSTR value) = 0;
  STDMETHOD(get_alt)(BSTR* value) = 0;
  STDMETHOD(put_src)(BSTR value) = 0;
  STDMETHOD(get_src)(BSTR* value) = 0;
  STDMETHOD(put_lowsrc)(BSTR value) = 0;
  STDMETHOD(get_lowsrc)(BSTR* value) = 0;
  STDMETHOD(put_vrml)(BSTR value) = 0;
  STDMETHOD(get_vrml)(BSTR* value) = 0;
  STDMETHOD(put_dynsrc)(BSTR value) = 0;
  STDMETHOD(get_dynsrc)(BSTR* value) = 0;
  STDMETHOD(get_readyState)(BSTR* value) = 0;
  STDMETHOD(get_complete)(VARIANT_BOOL* value) = 0;
  STDMETHOD(put_loop)(VARIANT value) = 0;
  STDMETHOD(get_loop)(VARIANT* value) = 0;
  STDMETHOD(put_align)(BSTR value) = 0;
  STDMETHOD(get_align)(BSTR* value) = 0;
  STDMETHOD(put_onload)(VARIANT value) = 0;
  STDMETHOD(get_onload)(VARIANT* value) = 0;
  STDMETHOD(put_onerror)(VARIANT value) = 0;
  STDMETHOD(get_onerror)(VARIANT* value) = 0;
  STDMETHOD(put_onabort)(VARIANT value) = 0;
  STDMETHOD(get_onabort)(VARIANT* value) = 0;
  STDMETHOD(put_name)(BSTR value) = 0;
  STDMETHOD(get_name)(BSTR* value) = 0;
  STDMETHOD(put_width)(LONG value) = 0;
  STDMETHOD(get_width)(LONG* value) = 0;
  STDMETHOD(put_height)(LONG value) = 0;
  STDMETHOD(get_height)(LONG* value) = 0;
  STDMETHOD(put_start)(BSTR value) = 0;
  STDMETHOD(get_start)(BSTR* value) = 0;
};
TW_DECLARE_INTERFACE_ID(IHTMLImgElement, "3050F240-98B5-11CF-BB82-00AA00BDCE0B")
inline constexpr IID IID_IHTMLImgElement = tw::GuidFromText("3050F240-98B5-11CF-BB82-00AA00BDCE0B");

// The BODY element; other elements do not answer it.
class IHTMLBodyElement : public IDispatch {
 public:
  STDMETHOD(put_background)(BSTR value) = 0;
  STDMETHOD(get_background)(BSTR* value) = 0;
  STDMETHOD(put_bgProperties)(BSTR value) = 0;
  STDMETHOD(get_bgProperties)(BSTR* value) = 0;
  STDMETHOD(put_leftMargin)(VARIANT value) = 0;
  STDMETHOD(get_leftMargin)(VARIANT* value) = 0;
  STDMETHOD(put_topMargin)(VARIANT value) = 0;
  STDMETHOD(get_topMargin)(VARIANT* value) = 0;
  STDMETHOD(put_rightMargin)(VARIANT value) = 0;
  STDMETHOD(get_rightMargin)(VARIANT* value) = 0;
  STDMETHOD(put_bottomMargin)(VARIANT value) = 0;
  STDMETHOD(get_bottomMargin)(VARIANT* value) = 0;
  STDMETHOD(put_noWrap)(VARIANT_BOOL value) = 0;
  STDMETHOD(get_noWrap)(VARIANT_BOOL* value) = 0;
  STDMETHOD(put_bgColor)(VARIANT value) = 0;
  STDMETHOD(get_bgColor)(VARIANT* value) = 0;
  STDMETHOD(put_text)(VARIANT value) = 0;
  STDMETHOD(get_text)(VARIANT* value) = 0;
  STDMETHOD(put_link)(VARIANT value) = 0;
  STDMETHOD(get_link)(VARIANT* value) = 0;
  STDMETHOD(put_vLink)(VARIANT value) = 0;
  STDMETHOD(get_vLink)(VARIANT* value) = 0;
  STDMETHOD(put_aLink)(VARIANT value) = 0;
  STDMETHOD(get_aLink)(VARIANT* value) = 0;
  STDMETHOD(put_onload)(VARIANT value) = 0;
  STDMETHOD(get_onload)(VARIANT* value) = 0;
  STDMETHOD(put_onunload)(VARIANT value) = 0;
  STDMETHOD(get_onunload)(VARIANT* value) = 0;
  STDMETHOD(put_scroll)(BSTR value) = 0;
  STDMETHOD(get_scroll)(BSTR* value) = 0;
  STDMETHOD(put_onselect)(VARIANT value) = 0;
  STDMETHOD(get_onselect)(VARIANT* value) = 0;
  STDMETHOD(put_onbeforeunload)(VARIANT value) = 0;
  STDMETHOD(get_onbeforeunload)(VARIANT* value) = 0;
  STDMETHOD(createTextRange)(IDispatch** range) = 0;
};
TW_DECLARE_INTERFACE_ID(IHTMLBodyElement, "3050F1D8-98B5-11CF-BB82-00AA00BDCE0B")
inline constexpr IID IID_IHTMLBodyElement = tw::GuidFromText("3050F1D8-98B5-11CF-BB82-00AA00BDCE0B");

// The event being handled (window.event): what a handler the control calls reads of it.
class IHTMLEventObj : public IDispatch {
 public:
  STDMETHOD(get_srcElement)(IHTMLElement** element) = 0;
  STDMETHOD(get_altKey)(VARIANT_BOOL* down) = 0;
  STDMETHOD(get_ctrlKey)(VARIANT_BOOL* down) = 0;
  STDMETHOD(get_shiftKey)(VARIANT_BOOL* down) = 0;
  STDMETHOD(put_returnValue)(VARIANT value) = 0;
  STDMETHOD(get_returnValue)(VARIANT* value) = 0;
  STDMETHOD(put_cancelBubble)(VARIANT_BOOL value) = 0;
  STDMETHOD(get_cancelBubble)(VARIANT_BOOL* value) = 0;
  STDMETHOD(get_fromElement)(IHTMLElement** element) = 0;
  STDMETHOD(get_toElement)(IHTMLElement** element) = 0;
  STDMETHOD(put_keyCode)(LONG value) = 0;
  STDMETHOD(get_keyCode)(LONG* value) = 0;
  STDMETHOD(get_button)(LONG* value) = 0;
  STDMETHOD(get_type)(BSTR* type) = 0;
  STDMETHOD(get_qualifier)(BSTR* qualifier) = 0;
  STDMETHOD(get_reason)(LONG* reason) = 0;
  STDMETHOD(get_x)(LONG* value) = 0;
  STDMETHOD(get_y)(LONG* value) = 0;
  STDMETHOD(get_clientX)(LONG* value) = 0;
  STDMETHOD(get_clientY)(LONG* value) = 0;
  STDMETHOD(get_offsetX)(LONG* value) = 0;
  STDMETHOD(get_offsetY)(LONG* value) = 0;
  STDMETHOD(get_screenX)(LONG* value) = 0;
  STDMETHOD(get_screenY)(LONG* value) = 0;
  STDMETHOD(get_srcFilter)(IDispatch** filter) = 0;
};
TW_DECLARE_INTERFACE_ID(IHTMLEventObj, "3050F32D-98B5-11CF-BB82-00AA00BDCE0B")
inline constexpr IID IID_IHTMLEventObj = tw::GuidFromText("3050F32D-98B5-11CF-BB82-00AA00BDCE0B");

// --- the control ---

inline constexpr CLSID CLSID_WebBrowser = tw::GuidFromText("8856F961-340A-11D0-A96B-00C04FD705A2");

// The control's events: a dispatch interface, called through IDispatch::Invoke with these ids.
// Arguments come in DISPPARAMS order (the last argument first), as Windows sends them.
inline constexpr IID DIID_DWebBrowserEvents2 = tw::GuidFromText("34A715A0-6587-11D0-924A-0020AFC7AC4D");
enum : DISPID {
  DISPID_STATUSTEXTCHANGE = 102,      // (BSTR text)
  DISPID_DOWNLOADCOMPLETE = 104,      // ()
  DISPID_COMMANDSTATECHANGE = 105,    // (LONG command, VARIANT_BOOL enabled)
  DISPID_DOWNLOADBEGIN = 106,         // ()
  DISPID_PROGRESSCHANGE = 108,        // (LONG progress, LONG progressMax)
  DISPID_TITLECHANGE = 113,           // (BSTR title)
  DISPID_BEFORENAVIGATE2 = 250,       // (IDispatch*, VARIANT* url, flags, frame, postData, headers, VARIANT_BOOL* cancel)
  DISPID_NAVIGATECOMPLETE2 = 252,     // (IDispatch*, VARIANT* url)
  DISPID_DOCUMENTCOMPLETE = 259,      // (IDispatch*, VARIANT* url)
  DISPID_NAVIGATEERROR = 271,         // (IDispatch*, VARIANT* url, VARIANT* frame, VARIANT* status, VARIANT_BOOL* cancel)
  DISPID_NEWWINDOW3 = 273,            // (IDispatch** ppDisp, VARIANT_BOOL* cancel, DWORD flags, BSTR urlContext, BSTR url)
  // Sent by the control of the other platform only; a host answers them all the same.
  DISPID_PROPERTYCHANGE = 112,        // (BSTR property)
  DISPID_NEWWINDOW2 = 251,            // (IDispatch** ppDisp, VARIANT_BOOL* cancel)
  DISPID_ONQUIT = 253,                // ()
  DISPID_SETSECURELOCKICON = 269,     // (LONG state)
  DISPID_FILEDOWNLOAD = 270,          // (VARIANT_BOOL activeDocument, VARIANT_BOOL* cancel)
  DISPID_PRIVACYIMPACTEDSTATECHANGE = 272,  // (VARIANT_BOOL impacted)
};
// CommandStateChange's command: the back and forward buttons.
enum : LONG {
  CSC_UPDATECOMMANDS = -1,
  CSC_NAVIGATEFORWARD = 1,
  CSC_NAVIGATEBACK = 2,
};
// NavigateError's status for a server that could not be reached (the HTTP status otherwise).
inline constexpr LONG INET_E_CANNOT_CONNECT = static_cast<LONG>(0x800C0004L);
inline constexpr LONG INET_E_RESOURCE_NOT_FOUND = static_cast<LONG>(0x800C0005L);

// The host's download control, which the control asks of the ambient dispatch object as the
// property DISPID_AMBIENT_DLCONTROL before each page; without an answer images are fetched.
enum : DWORD {
  DLCTL_DLIMAGES = 0x10,
  DLCTL_VIDEOS = 0x20,
  DLCTL_BGSOUNDS = 0x40,
  DLCTL_NO_SCRIPTS = 0x80,
  DLCTL_NO_JAVA = 0x100,
  DLCTL_NO_RUNACTIVEXCTLS = 0x200,
  DLCTL_NO_DLACTIVEXCTLS = 0x400,
  DLCTL_DOWNLOADONLY = 0x800,
  DLCTL_NO_FRAMEDOWNLOAD = 0x1000,
  DLCTL_RESYNCHRONIZE = 0x2000,
  DLCTL_PRAGMA_NO_CACHE = 0x4000,
  DLCTL_SILENT = 0x40000000,
};

// Services an object offers beside its interfaces: the control answers its travel log here.
class IServiceProvider : public IUnknown {
 public:
  STDMETHOD(QueryService)(REFGUID service, REFIID riid, void** object) = 0;
};
TW_DECLARE_INTERFACE_ID(IServiceProvider, "6D5140C1-7436-11CE-8034-00AA006009FA")

// The control's travel log: its back and forward entries, each a title and an address that the
// caller frees with CoTaskMemFree. Enumerations are relative to the current entry, nearest first.
class ITravelLogEntry : public IUnknown {
 public:
  STDMETHOD(GetTitle)(LPOLESTR* title) = 0;
  STDMETHOD(GetURL)(LPOLESTR* address) = 0;
};
TW_DECLARE_INTERFACE_ID(ITravelLogEntry, "7EBFDD87-AD18-11D3-A4C5-00C04F72D6B8")

class IEnumTravelLogEntry : public IUnknown {
 public:
  STDMETHOD(Next)(ULONG count, ITravelLogEntry** entries, ULONG* fetched) = 0;
  STDMETHOD(Skip)(ULONG count) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumTravelLogEntry** copy) = 0;
};
TW_DECLARE_INTERFACE_ID(IEnumTravelLogEntry, "7EBFDD85-AD18-11D3-A4C5-00C04F72D6B8")

using TLENUMF = DWORD;
enum : DWORD {
  TLEF_RELATIVE_INCLUDE_CURRENT = 0x1,
  TLEF_RELATIVE_BACK = 0x10,
  TLEF_RELATIVE_FORE = 0x20,
  TLEF_INCLUDE_UNINVOKEABLE = 0x40,
  TLEF_ABSOLUTE = 0x31,
  TLEF_EXCLUDE_SUBFRAME_ENTRIES = 0x80,
};

class ITravelLogStg : public IUnknown {
 public:
  // A new entry next to `relativeTo` (the current entry when null): before it when `prepend`
  // (towards the back), else after it.
  STDMETHOD(CreateEntry)(LPCOLESTR address, LPCOLESTR title, ITravelLogEntry* relativeTo, BOOL prepend,
                         ITravelLogEntry** entry) = 0;
  STDMETHOD(TravelTo)(ITravelLogEntry* entry) = 0;
  STDMETHOD(EnumEntries)(TLENUMF flags, IEnumTravelLogEntry** entries) = 0;
  STDMETHOD(FindEntries)(TLENUMF flags, LPCOLESTR address, IEnumTravelLogEntry** entries) = 0;
  STDMETHOD(GetCount)(TLENUMF flags, DWORD* count) = 0;
  STDMETHOD(RemoveEntry)(ITravelLogEntry* entry) = 0;
  STDMETHOD(GetRelativeEntry)(int offset, ITravelLogEntry** entry) = 0;
};
TW_DECLARE_INTERFACE_ID(ITravelLogStg, "7EBFDD80-AD18-11D3-A4C5-00C04F72D6B8")
// The service under which the control answers its travel log (the interface's own id).
inline constexpr GUID SID_STravelLogCursor = tw::GuidFromText("7EBFDD80-AD18-11D3-A4C5-00C04F72D6B8");

namespace tw::web {

// Places the control in `parent` at `bounds` (parent client coordinates) and creates its windows
// on the calling thread. `ambient` (may be null; the control keeps a reference) answers the
// host's ambient properties; where it also answers IDocHostUIHandlerDispatch (platform/web_host.h),
// that handler's TranslateAccelerator sees each key press first, and its S_OK takes the key. E_INVALIDARG for a browser that is not the area's control or a
// parent that is not a window; a second attach moves the windows to the new parent.
TW_PLATFORM_API HRESULT AttachWebBrowser(IWebBrowser2* browser, HWND parent, const RECT& bounds, IDispatch* ambient);
TW_PLATFORM_API HRESULT SetWebBrowserBounds(IWebBrowser2* browser, const RECT& bounds);
// The innermost window, where the page is painted and input arrives; null before the attach.
TW_PLATFORM_API HWND WebBrowserServerWindow(IWebBrowser2* browser);
// The text the user selected in the page, lines apart by "\r\n"; empty without a selection.
TW_PLATFORM_API std::u16string WebBrowserSelectedText(IWebBrowser2* browser);
// The same selection as markup: its text escaped, lines apart by "<BR>", and the parts that lie
// in links inside A elements with the links' href values as the page wrote them; empty without
// a selection.
TW_PLATFORM_API std::u16string WebBrowserSelectedMarkup(IWebBrowser2* browser);

// The page's find: selects the next hit of `text` (without regard to case) after the place
// `*bookmark` names (from the top when it is empty), or with `forward` false the last one before
// it, and brings a hit far from the middle of the window to the middle; `*bookmark` then names
// the hit, for the next search to go on from. S_OK on a hit, S_FALSE without one (the selection
// is emptied), E_INVALIDARG for a browser that is not the area's control. Any thread: the
// search runs on the control's.
TW_PLATFORM_API HRESULT FindWebBrowserText(IWebBrowser2* browser, std::u16string_view text, bool forward,
                                           std::u16string* bookmark);

// The control's view drawn into the DC (as its IViewObject::Draw would): the shown part of the
// page from its top-left corner at the rectangle's, clipped to it, whether or not the control's
// windows are on the screen. S_FALSE without a page; E_INVALIDARG for a browser that is not the
// area's control or a null DC. Any thread: it draws on the control's.
TW_PLATFORM_API HRESULT DrawWebBrowser(IWebBrowser2* browser, HDC dc, const RECT& bounds);

// Script does not run here: "javascript:" addresses and execScript hand their text to the hook,
// which tests set to play the page's side. Without a hook nothing runs and the call answers
// S_OK (an address) or E_NOTIMPL (execScript). The hook runs on the control's thread.
using ScriptHook = std::function<HRESULT(IWebBrowser2* browser, std::u16string_view script, VARIANT* result)>;
TW_PLATFORM_API void SetScriptHook(ScriptHook hook);
// The document window's execScript: the text goes to the hook as it is, and its answer comes
// back (E_NOTIMPL without a hook). On the control's thread.
TW_PLATFORM_API HRESULT ExecScript(IWebBrowser2* browser, std::u16string_view script, VARIANT* result);

// The page's form controls, which the control draws and the user drives: check boxes and radio
// buttons turned over by a click (on the box or its label) or by Space, text fields typed into
// at a caret (Backspace, Delete, the arrows across, Home and End edit), selects chosen from by a
// click (a menu of their options) or by the arrows up and down. A click or Tab (Shift+Tab back)
// gives a control the focus, and so does Alt with the letter of its accesskey (a box then turns
// over too); the document's active element is the focused control. Script does
// not run here, so a host that plays the page's side hears through the control's form hook:
// - a box: its "onclick" handler text (kind "click"), then its "onchange" one (kind "change"),
//   both after the state changed;
// - a text field: "change" with its "onchange" handler when it lets the focus go with its text
//   changed since it took it, and "keydown" with its "onkeydown" handler at Enter (then the
//   "change", if due);
// - a select: "change" with its "onchange" handler after another option was chosen;
// - any other element a click (or IHTMLElement::click) lands on that has an "onclick" handler:
//   "click" with it; the state then names the element (its tag in lower case as the type).
// The handler text is empty where the element has none.
struct FormControlState {
  std::u16string type;  // "checkbox", "radio", "select-one", the text field's type ("text" if none)
  std::u16string id;
  std::u16string name;
  // A box's value attribute ("on" without one); a text field's text; the chosen option's value
  // (its text without a value attribute; empty when none is chosen).
  std::u16string value;
  bool checked = false;
  int selectedIndex = -1;  // a select's chosen option, -1 for none and for other controls
};
struct FormControlEvent {
  std::u16string kind;
  std::u16string handler;
  FormControlState control;
};
using FormHook = std::function<void(IWebBrowser2* browser, const FormControlEvent& event)>;
// This control's hook (an empty one takes it away); other controls keep theirs. E_INVALIDARG for
// a browser that is not the area's control. On the control's thread.
TW_PLATFORM_API HRESULT SetWebBrowserFormHook(IWebBrowser2* browser, FormHook hook);
// The controls of the shown page in document order; empty without a page.
TW_PLATFORM_API std::vector<FormControlState> WebBrowserFormControls(IWebBrowser2* browser);
// What the page's script would set, without a notice to the hook; E_INVALIDARG for an index past
// the controls or a browser that is not the area's control:
// - the checked state of a box (a radio button chosen lets the others of its name go);
// - the value of a text field (the caret goes to its end), or of a select: the option with that
//   value is chosen, S_FALSE (nothing changes) when none has it; E_INVALIDARG for a box;
// - the chosen option of a select (-1 for none); E_INVALIDARG for an index past its options and
//   for any other control.
TW_PLATFORM_API HRESULT SetWebBrowserFormControlChecked(IWebBrowser2* browser, size_t index, bool checked);
TW_PLATFORM_API HRESULT SetWebBrowserFormControlValue(IWebBrowser2* browser, size_t index, std::u16string_view value);
TW_PLATFORM_API HRESULT SetWebBrowserFormControlSelectedIndex(IWebBrowser2* browser, size_t index, int selected);

// The page's window.external: the object the host's UI handler gives (the host's ambient object
// answers IDocHostUIHandlerDispatch, whose GetExternal is asked). E_NOINTERFACE when the host
// gives none. On the control's thread, as the page's script calls it.
TW_PLATFORM_API HRESULT GetWindowExternal(IWebBrowser2* browser, IDispatch** external);

}  // namespace tw::web
