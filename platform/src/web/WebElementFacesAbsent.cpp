// What an element's faces have no use for on a page without script: E_NOTIMPL, out-values
// cleared; and their event handler properties, which are the element's.
#include "web/WebElementFaces.h"

namespace tw::web {

// Stubs for the style, element, image and body faces of a web element, for members that a host may
// call through the COM interfaces but that do no work here. Setters and actions ignore their
// arguments and fail; getters first put a neutral value in the caller's out-parameter, then fail
// with the same code. No stub reads or changes member state, so calls may come in any order and a
// put never affects a later get. The handler macro lines among them are the exception: they stand
// for event properties, which are handed to the element instead of being refused.
HRESULT WebStyle::put_fontFamily(BSTR) { return E_NOTIMPL; }
// The pattern for string getters: a null pointer is tolerated and still gives E_NOTIMPL, not
// E_POINTER. The cleared BSTR matters because a caller may free its variable whatever the result,
// and SysFreeString accepts null, while a leftover stack value would be freed as if it were a
// string.
HRESULT WebStyle::get_fontFamily(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_fontStyle(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_fontStyle(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_fontVariant(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_fontVariant(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_fontWeight(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_fontWeight(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// This property travels as a VARIANT where the family, style and weight travel as BSTR. The
// argument is passed by value and stays the caller's, so a stub that ignores it must not clear it
// either.
HRESULT WebStyle::put_fontSize(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_fontSize(VARIANT* value) {
  // VariantInit, not VariantClear: the caller's VARIANT may be uninitialised, and VariantClear
  // would read its type tag and might free a garbage pointer. VariantInit just marks it VT_EMPTY.
  // A caller that passes a VARIANT already holding a string or object must clear it beforehand,
  // since the old content is not released here.
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
// The shorthand is refused as a whole. It isn't split into the separate font properties, so no
// part of the string is applied before the failure is returned.
HRESULT WebStyle::put_font(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_font(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_background(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_background(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_backgroundImage(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_backgroundImage(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_backgroundRepeat(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_backgroundRepeat(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_backgroundAttachment(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_backgroundAttachment(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_backgroundPosition(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_backgroundPosition(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// The two axis properties use VARIANT although the combined position is a BSTR, so their getters
// need VariantInit where the combined one stores a null string.
HRESULT WebStyle::put_backgroundPositionX(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_backgroundPositionX(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_backgroundPositionY(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_backgroundPositionY(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_wordSpacing(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_wordSpacing(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_letterSpacing(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_letterSpacing(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_textDecoration(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_textDecoration(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// The flag is not folded into the textDecoration string or remembered. For example,
// put_textDecorationUnderline(VARIANT_TRUE) returns E_NOTIMPL, and a following
// get_textDecorationUnderline still writes 0.
HRESULT WebStyle::put_textDecorationNone(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT WebStyle::get_textDecorationNone(VARIANT_BOOL* value) {
  // 0 is VARIANT_FALSE; true in this type is -1, not 1. The value is a filler for the failed call
  // and doesn't say that the decoration is absent, so callers have to look at the HRESULT first.
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_textDecorationUnderline(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT WebStyle::get_textDecorationUnderline(VARIANT_BOOL* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_textDecorationOverline(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT WebStyle::get_textDecorationOverline(VARIANT_BOOL* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_textDecorationLineThrough(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT WebStyle::get_textDecorationLineThrough(VARIANT_BOOL* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_textDecorationBlink(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT WebStyle::get_textDecorationBlink(VARIANT_BOOL* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_verticalAlign(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_verticalAlign(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_textTransform(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_textTransform(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_textAlign(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_textAlign(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_textIndent(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_textIndent(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_lineHeight(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_lineHeight(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
// The single sides take a VARIANT, which can carry a number or a string, while the margin
// shorthand further down takes a BSTR. Padding is divided the same way. When changing a getter,
// pick the clearing form from the parameter type and not from the property's family.
HRESULT WebStyle::put_marginTop(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_marginTop(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_marginRight(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_marginRight(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_marginBottom(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_marginBottom(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_marginLeft(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_marginLeft(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_margin(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_margin(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_paddingTop(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_paddingTop(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_paddingRight(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_paddingRight(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_paddingBottom(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_paddingBottom(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_paddingLeft(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_paddingLeft(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_padding(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_padding(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// The border shorthands, whole and per side, are strings. Below them, the per-side colours and
// widths are VARIANTs but the per-side styles are BSTRs, so the getters in this group are not
// interchangeable.
HRESULT WebStyle::put_border(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_border(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderTop(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderTop(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderRight(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderRight(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderBottom(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderBottom(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderLeft(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderLeft(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderColor(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderColor(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// A side's colour is a VARIANT, unlike borderColor above it. The getter therefore reports VT_EMPTY
// on failure, which a caller can tell from a real colour whether that would have come as a string
// or a number.
HRESULT WebStyle::put_borderTopColor(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderTopColor(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderRightColor(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderRightColor(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderBottomColor(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderBottomColor(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderLeftColor(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderLeftColor(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderWidth(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderWidth(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderTopWidth(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderTopWidth(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderRightWidth(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderRightWidth(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderBottomWidth(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderBottomWidth(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderLeftWidth(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderLeftWidth(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
// Style keeps to BSTR for the shorthand and for the individual sides, so this group clears with a
// null pointer throughout, unlike colour and width.
HRESULT WebStyle::put_borderStyle(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderStyle(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderTopStyle(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderTopStyle(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderRightStyle(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderRightStyle(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderBottomStyle(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderBottomStyle(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_borderLeftStyle(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_borderLeftStyle(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_styleFloat(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_styleFloat(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_clear(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_clear(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_listStyleType(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_listStyleType(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_listStylePosition(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_listStylePosition(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_listStyleImage(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_listStyleImage(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_listStyle(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_listStyle(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_whiteSpace(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_whiteSpace(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// Offsets given as a VARIANT are dropped here, and the pixelTop and posTop forms further down are
// refused separately. None of the three forwards to another, so giving one of them a working body
// would leave the others failing.
HRESULT WebStyle::put_top(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_top(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_left(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_left(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
// In the IHTMLStyle interface position is a read-only property, which is why this getter has no
// put_ twin beside it.
HRESULT WebStyle::get_position(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_zIndex(VARIANT) { return E_NOTIMPL; }
HRESULT WebStyle::get_zIndex(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebStyle::put_overflow(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_overflow(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_pageBreakBefore(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_pageBreakBefore(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_pageBreakAfter(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_pageBreakAfter(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// The pixel forms carry plain LONGs. Nothing is converted between them and the VARIANT forms, and
// no layout is consulted.
HRESULT WebStyle::put_pixelTop(LONG) { return E_NOTIMPL; }
HRESULT WebStyle::get_pixelTop(LONG* value) {
  // Zero is also a legitimate offset, so the value alone can't show that the call failed. For an
  // element drawn 40 pixels down, the caller gets 0 together with E_NOTIMPL and must discard the
  // 0.
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_pixelLeft(LONG) { return E_NOTIMPL; }
HRESULT WebStyle::get_pixelLeft(LONG* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_pixelWidth(LONG) { return E_NOTIMPL; }
HRESULT WebStyle::get_pixelWidth(LONG* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_pixelHeight(LONG) { return E_NOTIMPL; }
HRESULT WebStyle::get_pixelHeight(LONG* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
// The pos forms are the floating-point counterparts of the pixel ones. The integer 0 that their
// getters store converts to 0.0f, so the caller's float is a proper number even after the failure.
HRESULT WebStyle::put_posTop(float) { return E_NOTIMPL; }
HRESULT WebStyle::get_posTop(float* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_posLeft(float) { return E_NOTIMPL; }
HRESULT WebStyle::get_posLeft(float* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_posWidth(float) { return E_NOTIMPL; }
HRESULT WebStyle::get_posWidth(float* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_posHeight(float) { return E_NOTIMPL; }
HRESULT WebStyle::get_posHeight(float* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_clip(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_clip(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebStyle::put_filter(BSTR) { return E_NOTIMPL; }
HRESULT WebStyle::get_filter(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// From here on the stubs belong to WebElement2. The string rule is unchanged: a null name pointer
// is accepted, otherwise the caller's BSTR is set to null before the failure is returned.
HRESULT WebElement2::get_scopeName(BSTR* name) {
  if (name) *name = nullptr;
  return E_NOTIMPL;
}
// Capture is neither taken nor recorded, so releaseCapture has nothing to undo and gives the same
// failure whether or not setCapture was called before it.
HRESULT WebElement2::setCapture(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT WebElement2::releaseCapture() { return E_NOTIMPL; }
// Handler lines pass the face class and the bare event name, without an "on" prefix. They carry no
// semicolon because the macro has to supply complete definitions by itself. A new event property
// on a face follows this form instead of a hand-written E_NOTIMPL pair.
TW_WEB_FACE_HANDLER(WebElement2, losecapture)
HRESULT WebElement2::componentFromPoint(LONG, LONG, BSTR* component) {
  // The coordinates are not examined, so no hit test takes place. The null string is not an answer
  // about the point; it reads the same as an empty BSTR, and the HRESULT is what tells them apart.
  if (component) *component = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement2::doScroll(VARIANT) { return E_NOTIMPL; }
TW_WEB_FACE_HANDLER(WebElement2, scroll)
TW_WEB_FACE_HANDLER(WebElement2, drag)
TW_WEB_FACE_HANDLER(WebElement2, dragend)
TW_WEB_FACE_HANDLER(WebElement2, dragenter)
TW_WEB_FACE_HANDLER(WebElement2, dragover)
TW_WEB_FACE_HANDLER(WebElement2, dragleave)
TW_WEB_FACE_HANDLER(WebElement2, drop)
TW_WEB_FACE_HANDLER(WebElement2, beforecut)
TW_WEB_FACE_HANDLER(WebElement2, cut)
TW_WEB_FACE_HANDLER(WebElement2, beforecopy)
TW_WEB_FACE_HANDLER(WebElement2, copy)
TW_WEB_FACE_HANDLER(WebElement2, beforepaste)
TW_WEB_FACE_HANDLER(WebElement2, paste)
HRESULT WebElement2::get_currentStyle(IDispatch** style) {
  // COM expects an interface out-parameter to be null when a call fails. Callers and smart
  // pointers commonly release whatever non-null pointer they find, so an untouched variable could
  // lead to a Release on garbage.
  if (style) *style = nullptr;
  return E_NOTIMPL;
}
TW_WEB_FACE_HANDLER(WebElement2, propertychange)
HRESULT WebElement2::getClientRects(IDispatch** rects) {
  if (rects) *rects = nullptr;
  return E_NOTIMPL;
}
// No expression is stored, which keeps the three expression calls consistent: getExpression hands
// back an empty VARIANT and removeExpression reports false, even for a name just passed to
// setExpression.
HRESULT WebElement2::setExpression(BSTR, BSTR, BSTR) { return E_NOTIMPL; }
HRESULT WebElement2::getExpression(BSTR, VARIANT* expression) {
  if (expression) VariantInit(expression);
  return E_NOTIMPL;
}
HRESULT WebElement2::removeExpression(BSTR, VARIANT_BOOL* removed) {
  if (removed) *removed = 0;
  return E_NOTIMPL;
}
HRESULT WebElement2::put_tabIndex(short) { return E_NOTIMPL; }
HRESULT WebElement2::get_tabIndex(short* index) {
  // Zero is a valid tab index as well as the filler written here, so a caller must not take it as
  // the element's place in the tab order without checking the HRESULT.
  if (index) *index = 0;
  return E_NOTIMPL;
}
// This is the action that would move focus, distinct from the focus event property declared by a
// handler line below. The same goes for blur, so removing one of the two does not replace the
// other.
HRESULT WebElement2::focus() { return E_NOTIMPL; }
HRESULT WebElement2::put_accessKey(BSTR) { return E_NOTIMPL; }
HRESULT WebElement2::get_accessKey(BSTR* key) {
  if (key) *key = nullptr;
  return E_NOTIMPL;
}
TW_WEB_FACE_HANDLER(WebElement2, blur)
TW_WEB_FACE_HANDLER(WebElement2, focus)
TW_WEB_FACE_HANDLER(WebElement2, resize)
HRESULT WebElement2::blur() { return E_NOTIMPL; }
HRESULT WebElement2::addFilter(IUnknown*) { return E_NOTIMPL; }
HRESULT WebElement2::removeFilter(IUnknown*) { return E_NOTIMPL; }
// The dispatch pointer is ignored: it is neither called nor given an extra reference, so the
// caller's ownership is unchanged and no later detachEvent is needed to balance the call. The flag
// is set to false so that a script-style test of the result also sees that nothing was attached.
HRESULT WebElement2::attachEvent(BSTR, IDispatch*, VARIANT_BOOL* attached) {
  if (attached) *attached = 0;
  return E_NOTIMPL;
}
HRESULT WebElement2::detachEvent(BSTR, IDispatch*) { return E_NOTIMPL; }
// Ready state appears in several shapes: a VARIANT here, a LONG in get_readyStateValue, and a BSTR
// on the image face. Each clears its own type, and none calls another.
HRESULT WebElement2::get_readyState(VARIANT* state) {
  if (state) VariantInit(state);
  return E_NOTIMPL;
}
TW_WEB_FACE_HANDLER(WebElement2, readystatechange)
TW_WEB_FACE_HANDLER(WebElement2, rowsdelete)
TW_WEB_FACE_HANDLER(WebElement2, rowsinserted)
TW_WEB_FACE_HANDLER(WebElement2, cellchange)
HRESULT WebElement2::put_dir(BSTR) { return E_NOTIMPL; }
HRESULT WebElement2::get_dir(BSTR* dir) {
  if (dir) *dir = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement2::createControlRange(IDispatch** range) {
  if (range) *range = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement2::clearAttributes() { return E_NOTIMPL; }
// The source element is not read and this element's attributes stay as they were; clearAttributes
// above likewise refuses without removing anything.
HRESULT WebElement2::mergeAttributes(IHTMLElement*) { return E_NOTIMPL; }
TW_WEB_FACE_HANDLER(WebElement2, contextmenu)
HRESULT WebElement2::insertAdjacentElement(BSTR, IHTMLElement*, IHTMLElement** result) {
  // The element passed in is neither inserted nor referenced, so the tree is unchanged. A null
  // result also means the caller has no returned reference to release.
  if (result) *result = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement2::applyElement(IHTMLElement*, BSTR, IHTMLElement** result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement2::getAdjacentText(BSTR, BSTR* text) {
  if (text) *text = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement2::replaceAdjacentText(BSTR, BSTR, BSTR* old) {
  // No text is replaced, so there is no previous text to return. Null in a BSTR normally counts as
  // an empty string, hence a caller that ignores the HRESULT could mistake this for a successful
  // replacement of empty text.
  if (old) *old = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement2::get_canHaveChildren(VARIANT_BOOL* can) {
  if (can) *can = 0;
  return E_NOTIMPL;
}
// Neither the behaviour's name nor the VARIANT pointer is looked at, so a null pointer there does
// no harm. As nothing is registered, the cookie is set to 0 and is not a handle worth keeping;
// removeBehavior ignores its cookie and reports false.
HRESULT WebElement2::addBehavior(BSTR, VARIANT*, LONG* cookie) {
  if (cookie) *cookie = 0;
  return E_NOTIMPL;
}
HRESULT WebElement2::removeBehavior(LONG, VARIANT_BOOL* removed) {
  if (removed) *removed = 0;
  return E_NOTIMPL;
}
HRESULT WebElement2::get_behaviorUrns(IDispatch** urns) {
  if (urns) *urns = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement2::put_tagUrn(BSTR) { return E_NOTIMPL; }
HRESULT WebElement2::get_tagUrn(BSTR* urn) {
  if (urn) *urn = nullptr;
  return E_NOTIMPL;
}
TW_WEB_FACE_HANDLER(WebElement2, beforeeditfocus)
HRESULT WebElement2::get_readyStateValue(LONG* state) {
  if (state) *state = 0;
  return E_NOTIMPL;
}
// The image face starts here and follows the same conventions, with its own members even where a
// name also occurs on another face.
HRESULT WebImgElement::put_isMap(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT WebImgElement::get_isMap(VARIANT_BOOL* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebImgElement::put_useMap(BSTR) { return E_NOTIMPL; }
HRESULT WebImgElement::get_useMap(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// This run of file and address details consists of getters alone. Dates and sizes are strings too,
// so an unavailable size comes back as a null BSTR and not as a number.
HRESULT WebImgElement::get_mimeType(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebImgElement::get_fileSize(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebImgElement::get_fileCreatedDate(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebImgElement::get_fileModifiedDate(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebImgElement::get_fileUpdatedDate(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebImgElement::get_protocol(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebImgElement::get_href(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebImgElement::get_nameProp(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// On an image the border is a VARIANT, whereas the style face's border is a BSTR. The bodies can't
// be copied from one to the other without changing how the out-value is cleared.
HRESULT WebImgElement::put_border(VARIANT) { return E_NOTIMPL; }
HRESULT WebImgElement::get_border(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebImgElement::put_vspace(LONG) { return E_NOTIMPL; }
HRESULT WebImgElement::get_vspace(LONG* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebImgElement::put_hspace(LONG) { return E_NOTIMPL; }
HRESULT WebImgElement::get_hspace(LONG* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
HRESULT WebImgElement::put_lowsrc(BSTR) { return E_NOTIMPL; }
HRESULT WebImgElement::get_lowsrc(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebImgElement::put_vrml(BSTR) { return E_NOTIMPL; }
HRESULT WebImgElement::get_vrml(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebImgElement::put_dynsrc(BSTR) { return E_NOTIMPL; }
HRESULT WebImgElement::get_dynsrc(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// A null string is none of the state names a caller might wait for, so polling this getter for
// completion would not end; the failure code has to stop the loop.
HRESULT WebImgElement::get_readyState(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebImgElement::put_loop(VARIANT) { return E_NOTIMPL; }
HRESULT WebImgElement::get_loop(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebImgElement::put_align(BSTR) { return E_NOTIMPL; }
HRESULT WebImgElement::get_align(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// The load event is declared for the body face as well. The class argument keeps the two sets of
// definitions apart, so it must name the face the line is meant for.
TW_WEB_FACE_HANDLER(WebImgElement, load)
TW_WEB_FACE_HANDLER(WebImgElement, error)
TW_WEB_FACE_HANDLER(WebImgElement, abort)
HRESULT WebImgElement::put_start(BSTR) { return E_NOTIMPL; }
HRESULT WebImgElement::get_start(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebBodyElement::put_background(BSTR) { return E_NOTIMPL; }
HRESULT WebBodyElement::get_background(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
HRESULT WebBodyElement::put_bgProperties(BSTR) { return E_NOTIMPL; }
HRESULT WebBodyElement::get_bgProperties(BSTR* value) {
  if (value) *value = nullptr;
  return E_NOTIMPL;
}
// The four margin setters refuse their VARIANT without examining its type, so a number, a string
// and an empty value all give the same result and leave the body unchanged.
HRESULT WebBodyElement::put_leftMargin(VARIANT) { return E_NOTIMPL; }
HRESULT WebBodyElement::put_topMargin(VARIANT) { return E_NOTIMPL; }
HRESULT WebBodyElement::put_rightMargin(VARIANT) { return E_NOTIMPL; }
HRESULT WebBodyElement::put_bottomMargin(VARIANT) { return E_NOTIMPL; }
HRESULT WebBodyElement::put_noWrap(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT WebBodyElement::get_noWrap(VARIANT_BOOL* value) {
  if (value) *value = 0;
  return E_NOTIMPL;
}
// The body's colours, from background and text to the link states, are VARIANTs. Their getters
// leave VT_EMPTY, so no default colour is suggested to a caller that asks.
HRESULT WebBodyElement::put_bgColor(VARIANT) { return E_NOTIMPL; }
HRESULT WebBodyElement::get_bgColor(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebBodyElement::put_text(VARIANT) { return E_NOTIMPL; }
HRESULT WebBodyElement::get_text(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebBodyElement::put_link(VARIANT) { return E_NOTIMPL; }
HRESULT WebBodyElement::get_link(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebBodyElement::put_vLink(VARIANT) { return E_NOTIMPL; }
HRESULT WebBodyElement::get_vLink(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT WebBodyElement::put_aLink(VARIANT) { return E_NOTIMPL; }
HRESULT WebBodyElement::get_aLink(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
TW_WEB_FACE_HANDLER(WebBodyElement, load)
TW_WEB_FACE_HANDLER(WebBodyElement, unload)
TW_WEB_FACE_HANDLER(WebBodyElement, select)
TW_WEB_FACE_HANDLER(WebBodyElement, beforeunload)
HRESULT WebBodyElement::createTextRange(IDispatch** range) {
  if (range) *range = nullptr;
  return E_NOTIMPL;
}

}  // namespace tw::web
