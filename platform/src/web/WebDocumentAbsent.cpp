// What the page's document has no use for without script and editing: E_NOTIMPL, out-values
// cleared.
#include "web/WebDocument.h"

namespace tw::web {

// A caller may pass a null out-pointer, so each getter here tests it before writing. The null it
// stores matters despite the failure code: a smart pointer or clean-up path that releases whatever
// came back finds nothing to release.
HRESULT WebDocument::get_applets(IHTMLElementCollection** applets) {
  if (applets) *applets = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_links(IHTMLElementCollection** links) {
  if (links) *links = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_forms(IHTMLElementCollection** forms) {
  if (forms) *forms = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_anchors(IHTMLElementCollection** anchors) {
  if (anchors) *anchors = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_scripts(IHTMLElementCollection** scripts) {
  if (scripts) *scripts = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_selection(IHTMLSelectionObject** selection) {
  if (selection) *selection = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_frames(IHTMLFramesCollection2** frames) {
  if (frames) *frames = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_embeds(IHTMLElementCollection** embeds) {
  if (embeds) *embeds = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_plugins(IHTMLElementCollection** plugins) {
  if (plugins) *plugins = nullptr;
  return E_NOTIMPL;
}
// The colour is dropped, not kept, so get_alinkColor still gives an empty VARIANT after a put. The
// other colour pairs below work the same way.
HRESULT WebDocument::put_alinkColor(VARIANT) {
  return E_NOTIMPL;
}
HRESULT WebDocument::get_alinkColor(VARIANT* color) {
  // VariantInit rather than VariantClear, since an out VARIANT may arrive uninitialised and
  // clearing it could free a garbage pointer. It only marks the value VT_EMPTY, so anything the
  // caller had left in it is not freed.
  if (color) VariantInit(color);
  return E_NOTIMPL;
}
HRESULT WebDocument::put_bgColor(VARIANT) {
  return E_NOTIMPL;
}
HRESULT WebDocument::get_bgColor(VARIANT* color) {
  if (color) VariantInit(color);
  return E_NOTIMPL;
}
HRESULT WebDocument::put_fgColor(VARIANT) {
  return E_NOTIMPL;
}
HRESULT WebDocument::get_fgColor(VARIANT* color) {
  if (color) VariantInit(color);
  return E_NOTIMPL;
}
HRESULT WebDocument::put_linkColor(VARIANT) {
  return E_NOTIMPL;
}
HRESULT WebDocument::get_linkColor(VARIANT* color) {
  if (color) VariantInit(color);
  return E_NOTIMPL;
}
HRESULT WebDocument::put_vlinkColor(VARIANT) {
  return E_NOTIMPL;
}
HRESULT WebDocument::get_vlinkColor(VARIANT* color) {
  if (color) VariantInit(color);
  return E_NOTIMPL;
}
HRESULT WebDocument::get_location(IHTMLLocation** location) {
  if (location) *location = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::put_charset(BSTR) {
  return E_NOTIMPL;
}
HRESULT WebDocument::put_defaultCharset(BSTR) {
  return E_NOTIMPL;
}
HRESULT WebDocument::get_fileCreatedDate(BSTR* date) {
  // A null BSTR reads as an empty string by COM convention and SysFreeString accepts it, so the
  // caller can treat it like any other result.
  if (date) *date = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_fileModifiedDate(BSTR* date) {
  if (date) *date = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_fileUpdatedDate(BSTR* date) {
  if (date) *date = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_security(BSTR* security) {
  if (security) *security = nullptr;
  return E_NOTIMPL;
}
// The array is neither read nor destroyed; it stays the caller's.
HRESULT WebDocument::write(SAFEARRAY*) {
  return E_NOTIMPL;
}
HRESULT WebDocument::writeln(SAFEARRAY*) {
  return E_NOTIMPL;
}
HRESULT WebDocument::open(BSTR, VARIANT, VARIANT, VARIANT, IDispatch** window) {
  if (window) *window = nullptr;
  return E_NOTIMPL;
}
// IHTMLDocument2's close, the partner of open and write. IOleObject's Close(DWORD) is a separate
// method that differs by case and parameter, so take care which one an edit touches.
HRESULT WebDocument::close() {
  return E_NOTIMPL;
}
HRESULT WebDocument::clear() {
  return E_NOTIMPL;
}
HRESULT WebDocument::queryCommandText(BSTR, BSTR* text) {
  if (text) *text = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::queryCommandValue(BSTR, VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebDocument::execCommandShowHelp(BSTR, VARIANT_BOOL* result) {
  // VARIANT_FALSE is written along with the failure, so a caller that looks only at the flag takes
  // the command as not done.
  if (result) *result = VARIANT_FALSE;
  return E_NOTIMPL;
}
// The element is null here, so a caller has to check the result before it uses it.
HRESULT WebDocument::createElement(BSTR, IHTMLElement** element) {
  if (element) *element = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::get_styleSheets(IHTMLStyleSheetsCollection** styleSheets) {
  if (styleSheets) *styleSheets = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::createStyleSheet(BSTR, LONG, IHTMLStyleSheet** styleSheet) {
  if (styleSheet) *styleSheet = nullptr;
  return E_NOTIMPL;
}

}  // namespace tw::web
