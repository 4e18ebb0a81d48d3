// What an element of the page answers beside IHTMLElement, each a small object made when asked
// for that holds the element's wrapper: its style, its second interface (client box, place in
// the window, more event handlers), and the IMG and BODY interfaces of those elements. Beside
// them the event object a handler reads as window.event. What a page without script has no use
// for answers E_NOTIMPL (WebElementFacesAbsent.cpp). On the control's thread, as their element.
#pragma once

#include <string>

#include "platform/com/apartment.h"
#include "platform/com/object.h"
#include "platform/web.h"
#include "web/WebElement.h"
#include "web/WebScriptless.h"

namespace tw::web {

// The classes below only take or keep pointers to the document, so this declaration is enough
// here.
class WebDocument;

// The handler properties of a face: the document's handlers of its element.
#define TW_WEB_FACE_HANDLER(Face, Event)                                                                  \
  HRESULT Face::put_on##Event(VARIANT handler) { return element_->PutHandler(#Event, handler); }       \
  HRESULT Face::get_on##Event(VARIANT* handler) { return element_->GetHandler(#Event, handler); }

// The element's inline style: its "style" attribute read and written property by property
// (as CSS names), the element restyled after each change.
class WebStyle final : public tw::ComObject<WebStyle, tw::AlsoAnswers<Scriptless<IHTMLStyle>, tw::kInterfaceId<IDispatch>,
                                                              tw::kInterfaceId<IAgileObject>>> {
 public:
  // AddRef runs first and the comma then passes the pointer on, so Adopt takes over a reference
  // that is already counted. The caller's own reference is untouched, and the wrapper lives at
  // least as long as this object.
  explicit WebStyle(WebElement* element) : element_(ComRef<WebElement>::Adopt((element->AddRef(), element))) {}

  // The methods are marked override, so a signature that drifts from the interface's fails to
  // compile instead of quietly adding a new method.
  STDMETHOD(put_fontFamily)(BSTR value) override;
  STDMETHOD(get_fontFamily)(BSTR* value) override;
  STDMETHOD(put_fontStyle)(BSTR value) override;
  STDMETHOD(get_fontStyle)(BSTR* value) override;
  STDMETHOD(put_fontVariant)(BSTR value) override;
  STDMETHOD(get_fontVariant)(BSTR* value) override;
  STDMETHOD(put_fontWeight)(BSTR value) override;
  STDMETHOD(get_fontWeight)(BSTR* value) override;
  STDMETHOD(put_fontSize)(VARIANT value) override;
  STDMETHOD(get_fontSize)(VARIANT* value) override;
  STDMETHOD(put_font)(BSTR value) override;
  STDMETHOD(get_font)(BSTR* value) override;
  // The color is kept as the text given. After "red" is put the getter answers "red", since it
  // reads the declaration back and does not work out a color number.
  STDMETHOD(put_color)(VARIANT value) override;
  STDMETHOD(get_color)(VARIANT* value) override;
  STDMETHOD(put_background)(BSTR value) override;
  STDMETHOD(get_background)(BSTR* value) override;
  // Stored under the CSS name, background-color, so a declaration the page wrote itself in the
  // style attribute is found and replaced by the same property.
  STDMETHOD(put_backgroundColor)(VARIANT value) override;
  STDMETHOD(get_backgroundColor)(VARIANT* value) override;
  STDMETHOD(put_backgroundImage)(BSTR value) override;
  STDMETHOD(get_backgroundImage)(BSTR* value) override;
  STDMETHOD(put_backgroundRepeat)(BSTR value) override;
  STDMETHOD(get_backgroundRepeat)(BSTR* value) override;
  STDMETHOD(put_backgroundAttachment)(BSTR value) override;
  STDMETHOD(get_backgroundAttachment)(BSTR* value) override;
  STDMETHOD(put_backgroundPosition)(BSTR value) override;
  STDMETHOD(get_backgroundPosition)(BSTR* value) override;
  STDMETHOD(put_backgroundPositionX)(VARIANT value) override;
  STDMETHOD(get_backgroundPositionX)(VARIANT* value) override;
  STDMETHOD(put_backgroundPositionY)(VARIANT value) override;
  STDMETHOD(get_backgroundPositionY)(VARIANT* value) override;
  STDMETHOD(put_wordSpacing)(VARIANT value) override;
  STDMETHOD(get_wordSpacing)(VARIANT* value) override;
  STDMETHOD(put_letterSpacing)(VARIANT value) override;
  STDMETHOD(get_letterSpacing)(VARIANT* value) override;
  STDMETHOD(put_textDecoration)(BSTR value) override;
  STDMETHOD(get_textDecoration)(BSTR* value) override;
  STDMETHOD(put_textDecorationNone)(VARIANT_BOOL value) override;
  STDMETHOD(get_textDecorationNone)(VARIANT_BOOL* value) override;
  STDMETHOD(put_textDecorationUnderline)(VARIANT_BOOL value) override;
  STDMETHOD(get_textDecorationUnderline)(VARIANT_BOOL* value) override;
  STDMETHOD(put_textDecorationOverline)(VARIANT_BOOL value) override;
  STDMETHOD(get_textDecorationOverline)(VARIANT_BOOL* value) override;
  STDMETHOD(put_textDecorationLineThrough)(VARIANT_BOOL value) override;
  STDMETHOD(get_textDecorationLineThrough)(VARIANT_BOOL* value) override;
  STDMETHOD(put_textDecorationBlink)(VARIANT_BOOL value) override;
  STDMETHOD(get_textDecorationBlink)(VARIANT_BOOL* value) override;
  STDMETHOD(put_verticalAlign)(VARIANT value) override;
  STDMETHOD(get_verticalAlign)(VARIANT* value) override;
  STDMETHOD(put_textTransform)(BSTR value) override;
  STDMETHOD(get_textTransform)(BSTR* value) override;
  STDMETHOD(put_textAlign)(BSTR value) override;
  STDMETHOD(get_textAlign)(BSTR* value) override;
  STDMETHOD(put_textIndent)(VARIANT value) override;
  STDMETHOD(get_textIndent)(VARIANT* value) override;
  STDMETHOD(put_lineHeight)(VARIANT value) override;
  STDMETHOD(get_lineHeight)(VARIANT* value) override;
  STDMETHOD(put_marginTop)(VARIANT value) override;
  STDMETHOD(get_marginTop)(VARIANT* value) override;
  STDMETHOD(put_marginRight)(VARIANT value) override;
  STDMETHOD(get_marginRight)(VARIANT* value) override;
  STDMETHOD(put_marginBottom)(VARIANT value) override;
  STDMETHOD(get_marginBottom)(VARIANT* value) override;
  STDMETHOD(put_marginLeft)(VARIANT value) override;
  STDMETHOD(get_marginLeft)(VARIANT* value) override;
  STDMETHOD(put_margin)(BSTR value) override;
  STDMETHOD(get_margin)(BSTR* value) override;
  STDMETHOD(put_paddingTop)(VARIANT value) override;
  STDMETHOD(get_paddingTop)(VARIANT* value) override;
  STDMETHOD(put_paddingRight)(VARIANT value) override;
  STDMETHOD(get_paddingRight)(VARIANT* value) override;
  STDMETHOD(put_paddingBottom)(VARIANT value) override;
  STDMETHOD(get_paddingBottom)(VARIANT* value) override;
  STDMETHOD(put_paddingLeft)(VARIANT value) override;
  STDMETHOD(get_paddingLeft)(VARIANT* value) override;
  STDMETHOD(put_padding)(BSTR value) override;
  STDMETHOD(get_padding)(BSTR* value) override;
  STDMETHOD(put_border)(BSTR value) override;
  STDMETHOD(get_border)(BSTR* value) override;
  STDMETHOD(put_borderTop)(BSTR value) override;
  STDMETHOD(get_borderTop)(BSTR* value) override;
  STDMETHOD(put_borderRight)(BSTR value) override;
  STDMETHOD(get_borderRight)(BSTR* value) override;
  STDMETHOD(put_borderBottom)(BSTR value) override;
  STDMETHOD(get_borderBottom)(BSTR* value) override;
  STDMETHOD(put_borderLeft)(BSTR value) override;
  STDMETHOD(get_borderLeft)(BSTR* value) override;
  STDMETHOD(put_borderColor)(BSTR value) override;
  STDMETHOD(get_borderColor)(BSTR* value) override;
  STDMETHOD(put_borderTopColor)(VARIANT value) override;
  STDMETHOD(get_borderTopColor)(VARIANT* value) override;
  STDMETHOD(put_borderRightColor)(VARIANT value) override;
  STDMETHOD(get_borderRightColor)(VARIANT* value) override;
  STDMETHOD(put_borderBottomColor)(VARIANT value) override;
  STDMETHOD(get_borderBottomColor)(VARIANT* value) override;
  STDMETHOD(put_borderLeftColor)(VARIANT value) override;
  STDMETHOD(get_borderLeftColor)(VARIANT* value) override;
  STDMETHOD(put_borderWidth)(BSTR value) override;
  STDMETHOD(get_borderWidth)(BSTR* value) override;
  STDMETHOD(put_borderTopWidth)(VARIANT value) override;
  STDMETHOD(get_borderTopWidth)(VARIANT* value) override;
  STDMETHOD(put_borderRightWidth)(VARIANT value) override;
  STDMETHOD(get_borderRightWidth)(VARIANT* value) override;
  STDMETHOD(put_borderBottomWidth)(VARIANT value) override;
  STDMETHOD(get_borderBottomWidth)(VARIANT* value) override;
  STDMETHOD(put_borderLeftWidth)(VARIANT value) override;
  STDMETHOD(get_borderLeftWidth)(VARIANT* value) override;
  STDMETHOD(put_borderStyle)(BSTR value) override;
  STDMETHOD(get_borderStyle)(BSTR* value) override;
  STDMETHOD(put_borderTopStyle)(BSTR value) override;
  STDMETHOD(get_borderTopStyle)(BSTR* value) override;
  STDMETHOD(put_borderRightStyle)(BSTR value) override;
  STDMETHOD(get_borderRightStyle)(BSTR* value) override;
  STDMETHOD(put_borderBottomStyle)(BSTR value) override;
  STDMETHOD(get_borderBottomStyle)(BSTR* value) override;
  STDMETHOD(put_borderLeftStyle)(BSTR value) override;
  STDMETHOD(get_borderLeftStyle)(BSTR* value) override;
  // The number 120 is stored as "120px", while text such as "50%" is stored unchanged.
  STDMETHOD(put_width)(VARIANT value) override;
  // The answer is a string variant even when a number was put: after 120 it holds "120px", so a
  // caller that wants to calculate has to take the unit off.
  STDMETHOD(get_width)(VARIANT* value) override;
  // Width and height are the two names PutProperty tests for when it adds the unit. Another
  // property that takes a number as a length has to be added to that test.
  STDMETHOD(put_height)(VARIANT value) override;
  STDMETHOD(get_height)(VARIANT* value) override;
  STDMETHOD(put_styleFloat)(BSTR value) override;
  STDMETHOD(get_styleFloat)(BSTR* value) override;
  STDMETHOD(put_clear)(BSTR value) override;
  STDMETHOD(get_clear)(BSTR* value) override;
  // Putting empty text takes the declaration out, so the element falls back on what the style
  // sheets give it.
  STDMETHOD(put_display)(BSTR value) override;
  // Reads the inline style alone. An element hidden by a style sheet answers empty text here, not
  // "none".
  STDMETHOD(get_display)(BSTR* value) override;
  STDMETHOD(put_visibility)(BSTR value) override;
  STDMETHOD(get_visibility)(BSTR* value) override;
  STDMETHOD(put_listStyleType)(BSTR value) override;
  STDMETHOD(get_listStyleType)(BSTR* value) override;
  STDMETHOD(put_listStylePosition)(BSTR value) override;
  STDMETHOD(get_listStylePosition)(BSTR* value) override;
  STDMETHOD(put_listStyleImage)(BSTR value) override;
  STDMETHOD(get_listStyleImage)(BSTR* value) override;
  STDMETHOD(put_listStyle)(BSTR value) override;
  STDMETHOD(get_listStyle)(BSTR* value) override;
  STDMETHOD(put_whiteSpace)(BSTR value) override;
  STDMETHOD(get_whiteSpace)(BSTR* value) override;
  STDMETHOD(put_top)(VARIANT value) override;
  STDMETHOD(get_top)(VARIANT* value) override;
  STDMETHOD(put_left)(VARIANT value) override;
  STDMETHOD(get_left)(VARIANT* value) override;
  STDMETHOD(get_position)(BSTR* value) override;
  STDMETHOD(put_zIndex)(VARIANT value) override;
  STDMETHOD(get_zIndex)(VARIANT* value) override;
  STDMETHOD(put_overflow)(BSTR value) override;
  STDMETHOD(get_overflow)(BSTR* value) override;
  STDMETHOD(put_pageBreakBefore)(BSTR value) override;
  STDMETHOD(get_pageBreakBefore)(BSTR* value) override;
  STDMETHOD(put_pageBreakAfter)(BSTR value) override;
  STDMETHOD(get_pageBreakAfter)(BSTR* value) override;
  // Replaces all inline declarations at once, so those set earlier through single properties are
  // lost unless the new text repeats them.
  STDMETHOD(put_cssText)(BSTR value) override;
  // The text is rebuilt from the parsed declarations, so it may differ in spacing and letter case
  // of names from what the page wrote. An element without a style attribute gives empty text.
  STDMETHOD(get_cssText)(BSTR* value) override;
  STDMETHOD(put_pixelTop)(LONG value) override;
  STDMETHOD(get_pixelTop)(LONG* value) override;
  STDMETHOD(put_pixelLeft)(LONG value) override;
  STDMETHOD(get_pixelLeft)(LONG* value) override;
  STDMETHOD(put_pixelWidth)(LONG value) override;
  STDMETHOD(get_pixelWidth)(LONG* value) override;
  STDMETHOD(put_pixelHeight)(LONG value) override;
  STDMETHOD(get_pixelHeight)(LONG* value) override;
  STDMETHOD(put_posTop)(float value) override;
  STDMETHOD(get_posTop)(float* value) override;
  STDMETHOD(put_posLeft)(float value) override;
  STDMETHOD(get_posLeft)(float* value) override;
  STDMETHOD(put_posWidth)(float value) override;
  STDMETHOD(get_posWidth)(float* value) override;
  STDMETHOD(put_posHeight)(float value) override;
  STDMETHOD(get_posHeight)(float* value) override;
  // The word is not checked against those CSS knows. The setters look at the kind of value only,
  // so a misspelt cursor is stored and read back like any other.
  STDMETHOD(put_cursor)(BSTR value) override;
  STDMETHOD(get_cursor)(BSTR* value) override;
  STDMETHOD(put_clip)(BSTR value) override;
  STDMETHOD(get_clip)(BSTR* value) override;
  STDMETHOD(put_filter)(BSTR value) override;
  STDMETHOD(get_filter)(BSTR* value) override;
  // Takes a script's name or the CSS name and follows the same path as the named properties, so it
  // also reaches properties that have no method here. A null name gives E_INVALIDARG, and the
  // flags are not read.
  STDMETHOD(setAttribute)(BSTR name, VARIANT value, LONG flags) override;
  // A property that is not declared gives success and an empty string, so the result code does not
  // tell whether it was there. The caller frees the string.
  STDMETHOD(getAttribute)(BSTR name, LONG flags, VARIANT* value) override;
  // The flag comes back true only when a value was there and its removal succeeded. Removing an
  // absent property is a success with the flag false.
  STDMETHOD(removeAttribute)(BSTR name, LONG flags, VARIANT_BOOL* removed) override;
  STDMETHOD(toString)(BSTR* text) override;

 private:
  // The only state. The declarations themselves stay in the element's attribute, so two style
  // objects on one element see each other's changes.
  ComRef<WebElement> element_;
  // The way in for all single-property writes: convert the value, parse the attribute, change one
  // declaration, store, restyle. The name may be in script or CSS form.
  HRESULT PutProperty(const char* name, const VARIANT& value);
  // Gives a new string the caller owns. The variant is overwritten without being cleared, so it
  // must not hold a value that still needs freeing.
  HRESULT GetProperty(const char* name, VARIANT* value);
  // Wraps the text in a variant so that text properties share PutProperty's rules, removal by
  // empty text among them. The string remains the caller's.
  HRESULT PutText(const char* name, BSTR value);
  // The out pointer is set to null before the lookup, so a failed call does not leave it holding
  // an old value.
  HRESULT GetText(const char* name, BSTR* value);
};

// A rectangle as it was when asked for; changing it changes nothing else.
class WebRect final : public tw::ComObject<WebRect, tw::AlsoAnswers<Scriptless<IHTMLRect>, tw::kInterfaceId<IDispatch>,
                                                              tw::kInterfaceId<IAgileObject>>> {
 public:
  // The rectangle is copied and no element is held, so the object stays usable after the page has
  // changed, and its methods need no owner-thread step.
  explicit WebRect(const RECT& rect) : rect_(rect) {}

  // The sides are independent: moving left does not move right, and nothing keeps left below
  // right.
  STDMETHOD(put_left)(LONG value) override;
  STDMETHOD(get_left)(LONG* value) override;
  STDMETHOD(put_top)(LONG value) override;
  STDMETHOD(get_top)(LONG* value) override;
  STDMETHOD(put_right)(LONG value) override;
  STDMETHOD(get_right)(LONG* value) override;
  STDMETHOD(put_bottom)(LONG value) override;
  STDMETHOD(get_bottom)(LONG* value) override;

 private:
  // As getBoundingClientRect fills it, these are window coordinates with right and bottom just
  // past the box: left 14 and right 126 mean a width of 112.
  RECT rect_;
};

// The element's client box and its place in the window; its event handlers are the page's for
// the element, whichever wrapper set them.
class WebElement2 final : public tw::ComObject<WebElement2, tw::AlsoAnswers<Scriptless<IHTMLElement2>, tw::kInterfaceId<IDispatch>,
                                                              tw::kInterfaceId<IAgileObject>>> {
 public:
  // Keeps the wrapper through one counted reference, in the same way as WebStyle, so the caller
  // may let go of the element and still use this object.
  explicit WebElement2(WebElement* element) : element_(ComRef<WebElement>::Adopt((element->AddRef(), element))) {}

  STDMETHOD(get_scopeName)(BSTR* name) override;
  STDMETHOD(setCapture)(VARIANT_BOOL containerCapture) override;
  STDMETHOD(releaseCapture)() override;
  STDMETHOD(put_onlosecapture)(VARIANT value) override;
  STDMETHOD(get_onlosecapture)(VARIANT* value) override;
  STDMETHOD(componentFromPoint)(LONG x, LONG y, BSTR* component) override;
  STDMETHOD(doScroll)(VARIANT action) override;
  STDMETHOD(put_onscroll)(VARIANT value) override;
  STDMETHOD(get_onscroll)(VARIANT* value) override;
  STDMETHOD(put_ondrag)(VARIANT value) override;
  STDMETHOD(get_ondrag)(VARIANT* value) override;
  STDMETHOD(put_ondragend)(VARIANT value) override;
  STDMETHOD(get_ondragend)(VARIANT* value) override;
  STDMETHOD(put_ondragenter)(VARIANT value) override;
  STDMETHOD(get_ondragenter)(VARIANT* value) override;
  STDMETHOD(put_ondragover)(VARIANT value) override;
  STDMETHOD(get_ondragover)(VARIANT* value) override;
  STDMETHOD(put_ondragleave)(VARIANT value) override;
  STDMETHOD(get_ondragleave)(VARIANT* value) override;
  STDMETHOD(put_ondrop)(VARIANT value) override;
  STDMETHOD(get_ondrop)(VARIANT* value) override;
  STDMETHOD(put_onbeforecut)(VARIANT value) override;
  STDMETHOD(get_onbeforecut)(VARIANT* value) override;
  STDMETHOD(put_oncut)(VARIANT value) override;
  STDMETHOD(get_oncut)(VARIANT* value) override;
  STDMETHOD(put_onbeforecopy)(VARIANT value) override;
  STDMETHOD(get_onbeforecopy)(VARIANT* value) override;
  STDMETHOD(put_oncopy)(VARIANT value) override;
  STDMETHOD(get_oncopy)(VARIANT* value) override;
  STDMETHOD(put_onbeforepaste)(VARIANT value) override;
  STDMETHOD(get_onbeforepaste)(VARIANT* value) override;
  STDMETHOD(put_onpaste)(VARIANT value) override;
  STDMETHOD(get_onpaste)(VARIANT* value) override;
  STDMETHOD(get_currentStyle)(IDispatch** style) override;
  STDMETHOD(put_onpropertychange)(VARIANT value) override;
  STDMETHOD(get_onpropertychange)(VARIANT* value) override;
  STDMETHOD(getClientRects)(IDispatch** rects) override;
  // The caller receives a new object and owns its one reference. Scrolling or a new layout
  // afterwards does not alter it, so a caller following an element has to ask again.
  STDMETHOD(getBoundingClientRect)(IHTMLRect** rect) override;
  STDMETHOD(setExpression)(BSTR property, BSTR expression, BSTR language) override;
  STDMETHOD(getExpression)(BSTR property, VARIANT* expression) override;
  STDMETHOD(removeExpression)(BSTR property, VARIANT_BOOL* removed) override;
  STDMETHOD(put_tabIndex)(short index) override;
  STDMETHOD(get_tabIndex)(short* index) override;
  STDMETHOD(focus)() override;
  STDMETHOD(put_accessKey)(BSTR key) override;
  STDMETHOD(get_accessKey)(BSTR* key) override;
  STDMETHOD(put_onblur)(VARIANT value) override;
  STDMETHOD(get_onblur)(VARIANT* value) override;
  STDMETHOD(put_onfocus)(VARIANT value) override;
  STDMETHOD(get_onfocus)(VARIANT* value) override;
  STDMETHOD(put_onresize)(VARIANT value) override;
  STDMETHOD(get_onresize)(VARIANT* value) override;
  STDMETHOD(blur)() override;
  STDMETHOD(addFilter)(IUnknown* filter) override;
  STDMETHOD(removeFilter)(IUnknown* filter) override;
  // Border and margin are left out. With a top border of 2 and a client height of 60, the client
  // box runs from 2 to 62 measured from the top of the border box.
  STDMETHOD(get_clientHeight)(LONG* height) override;
  STDMETHOD(get_clientWidth)(LONG* width) override;
  // The top border's width for an ordinary element, but 0 for the one that stands for the window,
  // even if that element has a border.
  STDMETHOD(get_clientTop)(LONG* top) override;
  STDMETHOD(get_clientLeft)(LONG* left) override;
  STDMETHOD(attachEvent)(BSTR event, IDispatch* handler, VARIANT_BOOL* attached) override;
  STDMETHOD(detachEvent)(BSTR event, IDispatch* handler) override;
  STDMETHOD(get_readyState)(VARIANT* state) override;
  STDMETHOD(put_onreadystatechange)(VARIANT value) override;
  STDMETHOD(get_onreadystatechange)(VARIANT* value) override;
  STDMETHOD(put_onrowsdelete)(VARIANT value) override;
  STDMETHOD(get_onrowsdelete)(VARIANT* value) override;
  STDMETHOD(put_onrowsinserted)(VARIANT value) override;
  STDMETHOD(get_onrowsinserted)(VARIANT* value) override;
  STDMETHOD(put_oncellchange)(VARIANT value) override;
  STDMETHOD(get_oncellchange)(VARIANT* value) override;
  STDMETHOD(put_dir)(BSTR dir) override;
  STDMETHOD(get_dir)(BSTR* dir) override;
  STDMETHOD(createControlRange)(IDispatch** range) override;
  // For the window's element this is the larger of the page's and the window's height. A page of
  // 1500 in a window of 600 answers 1500, which leaves 900 to scroll.
  STDMETHOD(get_scrollHeight)(LONG* height) override;
  STDMETHOD(get_scrollWidth)(LONG* width) override;
  // The value is handed on to ScrollWindowTo as given; this method sets no limits of its own.
  // Success does not mean that anything moved, since elements other than the window's ignore the
  // call.
  STDMETHOD(put_scrollTop)(LONG top) override;
  // For elements other than the window's the answer is 0, whatever was put before, as no position
  // is remembered for them.
  STDMETHOD(get_scrollTop)(LONG* top) override;
  // Keeps the vertical position by reading it and passing it along with the new horizontal one.
  STDMETHOD(put_scrollLeft)(LONG left) override;
  STDMETHOD(get_scrollLeft)(LONG* left) override;
  STDMETHOD(clearAttributes)() override;
  STDMETHOD(mergeAttributes)(IHTMLElement* source) override;
  STDMETHOD(put_oncontextmenu)(VARIANT value) override;
  STDMETHOD(get_oncontextmenu)(VARIANT* value) override;
  STDMETHOD(insertAdjacentElement)(BSTR where, IHTMLElement* inserted, IHTMLElement** result) override;
  STDMETHOD(applyElement)(IHTMLElement* applied, BSTR where, IHTMLElement** result) override;
  STDMETHOD(getAdjacentText)(BSTR where, BSTR* text) override;
  STDMETHOD(replaceAdjacentText)(BSTR where, BSTR text, BSTR* old) override;
  STDMETHOD(get_canHaveChildren)(VARIANT_BOOL* can) override;
  STDMETHOD(addBehavior)(BSTR url, VARIANT* factory, LONG* cookie) override;
  STDMETHOD(removeBehavior)(LONG cookie, VARIANT_BOOL* removed) override;
  // A change made through this style is a change to the element's inline style, and shows in its
  // style attribute.
  STDMETHOD(get_runtimeStyle)(IHTMLStyle** style) override;
  STDMETHOD(get_behaviorUrns)(IDispatch** urns) override;
  STDMETHOD(put_tagUrn)(BSTR urn) override;
  STDMETHOD(get_tagUrn)(BSTR* urn) override;
  STDMETHOD(put_onbeforeeditfocus)(VARIANT value) override;
  STDMETHOD(get_onbeforeeditfocus)(VARIANT* value) override;
  STDMETHOD(get_readyStateValue)(LONG* state) override;
  // The tag is matched in any letter case, and "*" asks for every tag. The elements are gathered
  // at the call in document order, and finding none gives an empty collection, not an error.
  STDMETHOD(getElementsByTagName)(BSTR tag, IHTMLElementCollection** elements) override;

 private:
  // Besides the element, this also leads to the document, from which the window's client size and
  // scroll position are read anew on each call.
  ComRef<WebElement> element_;
};

// An IMG element: its width and height are the size it is shown at.
class WebImgElement final : public tw::ComObject<WebImgElement, tw::AlsoAnswers<Scriptless<IHTMLImgElement>, tw::kInterfaceId<IDispatch>,
                                                              tw::kInterfaceId<IAgileObject>>> {
 public:
  // One counted reference is taken for this object, so the image's wrapper cannot go away while
  // its size or attributes are being asked for.
  explicit WebImgElement(WebElement* element) : element_(ComRef<WebElement>::Adopt((element->AddRef(), element))) {}

  STDMETHOD(put_isMap)(VARIANT_BOOL value) override;
  STDMETHOD(get_isMap)(VARIANT_BOOL* value) override;
  STDMETHOD(put_useMap)(BSTR value) override;
  STDMETHOD(get_useMap)(BSTR* value) override;
  STDMETHOD(get_mimeType)(BSTR* value) override;
  STDMETHOD(get_fileSize)(BSTR* value) override;
  STDMETHOD(get_fileCreatedDate)(BSTR* value) override;
  STDMETHOD(get_fileModifiedDate)(BSTR* value) override;
  STDMETHOD(get_fileUpdatedDate)(BSTR* value) override;
  STDMETHOD(get_protocol)(BSTR* value) override;
  STDMETHOD(get_href)(BSTR* value) override;
  STDMETHOD(get_nameProp)(BSTR* value) override;
  STDMETHOD(put_border)(VARIANT value) override;
  STDMETHOD(get_border)(VARIANT* value) override;
  STDMETHOD(put_vspace)(LONG value) override;
  STDMETHOD(get_vspace)(LONG* value) override;
  STDMETHOD(put_hspace)(LONG value) override;
  STDMETHOD(get_hspace)(LONG* value) override;
  // Written through the wrapper's setAttribute, so it behaves just as if the caller had set the
  // alt attribute by name.
  STDMETHOD(put_alt)(BSTR value) override;
  STDMETHOD(get_alt)(BSTR* value) override;
  // Goes by way of the wrapper's setAttribute instead of writing to the node, so whatever that
  // does for a changed src is done here too.
  STDMETHOD(put_src)(BSTR value) override;
  // Passes through the wrapper's getAttribute, which makes the address whole, so the answer may
  // differ from the text in the page.
  STDMETHOD(get_src)(BSTR* value) override;
  STDMETHOD(put_lowsrc)(BSTR value) override;
  STDMETHOD(get_lowsrc)(BSTR* value) override;
  STDMETHOD(put_vrml)(BSTR value) override;
  STDMETHOD(get_vrml)(BSTR* value) override;
  STDMETHOD(put_dynsrc)(BSTR value) override;
  STDMETHOD(get_dynsrc)(BSTR* value) override;
  STDMETHOD(get_readyState)(BSTR* value) override;
  // True once the container knows a size with both sides above 0. It says nothing of layout, so it
  // can be true before the picture has a box.
  STDMETHOD(get_complete)(VARIANT_BOOL* value) override;
  STDMETHOD(put_loop)(VARIANT value) override;
  STDMETHOD(get_loop)(VARIANT* value) override;
  STDMETHOD(put_align)(BSTR value) override;
  STDMETHOD(get_align)(BSTR* value) override;
  STDMETHOD(put_onload)(VARIANT value) override;
  STDMETHOD(get_onload)(VARIANT* value) override;
  STDMETHOD(put_onerror)(VARIANT value) override;
  STDMETHOD(get_onerror)(VARIANT* value) override;
  STDMETHOD(put_onabort)(VARIANT value) override;
  STDMETHOD(get_onabort)(VARIANT* value) override;
  STDMETHOD(put_name)(BSTR value) override;
  STDMETHOD(get_name)(BSTR* value) override;
  // Writes the width attribute as a bare number, 100 becoming "100", and then restyles. The inline
  // style is not touched.
  STDMETHOD(put_width)(LONG value) override;
  // Reads the laid-out box, not the attribute, so after a put the answer can differ from the
  // number given, for instance where a style sets another width. A picture not yet laid out nor
  // arrived answers 0.
  STDMETHOD(get_width)(LONG* value) override;
  STDMETHOD(put_height)(LONG value) override;
  // Uses the same size as get_width, so both sides come from the box or both from the picture, not
  // one from each.
  STDMETHOD(get_height)(LONG* value) override;
  STDMETHOD(put_start)(BSTR value) override;
  STDMETHOD(get_start)(BSTR* value) override;

 private:
  // The image's node, attributes and document are all reached through this wrapper; nothing about
  // the picture is stored here.
  ComRef<WebElement> element_;
};

// The BODY element: its margins as laid out, and the scroll attribute.
class WebBodyElement final : public tw::ComObject<WebBodyElement, tw::AlsoAnswers<Scriptless<IHTMLBodyElement>, tw::kInterfaceId<IDispatch>,
                                                              tw::kInterfaceId<IAgileObject>>> {
 public:
  // Takes a counted reference like the other faces. It does not check that the element is a body,
  // so the caller has to pass the right one.
  explicit WebBodyElement(WebElement* element) : element_(ComRef<WebElement>::Adopt((element->AddRef(), element))) {}

  STDMETHOD(put_background)(BSTR value) override;
  STDMETHOD(get_background)(BSTR* value) override;
  STDMETHOD(put_bgProperties)(BSTR value) override;
  STDMETHOD(get_bgProperties)(BSTR* value) override;
  STDMETHOD(put_leftMargin)(VARIANT value) override;
  // A whole number in a VT_I4 variant, which owns nothing. The same holds for the other three
  // margins.
  STDMETHOD(get_leftMargin)(VARIANT* value) override;
  STDMETHOD(put_topMargin)(VARIANT value) override;
  STDMETHOD(get_topMargin)(VARIANT* value) override;
  STDMETHOD(put_rightMargin)(VARIANT value) override;
  STDMETHOD(get_rightMargin)(VARIANT* value) override;
  STDMETHOD(put_bottomMargin)(VARIANT value) override;
  STDMETHOD(get_bottomMargin)(VARIANT* value) override;
  STDMETHOD(put_noWrap)(VARIANT_BOOL value) override;
  STDMETHOD(get_noWrap)(VARIANT_BOOL* value) override;
  STDMETHOD(put_bgColor)(VARIANT value) override;
  STDMETHOD(get_bgColor)(VARIANT* value) override;
  STDMETHOD(put_text)(VARIANT value) override;
  STDMETHOD(get_text)(VARIANT* value) override;
  STDMETHOD(put_link)(VARIANT value) override;
  STDMETHOD(get_link)(VARIANT* value) override;
  STDMETHOD(put_vLink)(VARIANT value) override;
  STDMETHOD(get_vLink)(VARIANT* value) override;
  STDMETHOD(put_aLink)(VARIANT value) override;
  STDMETHOD(get_aLink)(VARIANT* value) override;
  STDMETHOD(put_onload)(VARIANT value) override;
  STDMETHOD(get_onload)(VARIANT* value) override;
  STDMETHOD(put_onunload)(VARIANT value) override;
  STDMETHOD(get_onunload)(VARIANT* value) override;
  // Keeps the text in the body's scroll attribute.
  STDMETHOD(put_scroll)(BSTR value) override;
  // A body without the attribute answers empty text and success, so a caller cannot tell a missing
  // attribute from an empty one.
  STDMETHOD(get_scroll)(BSTR* value) override;
  STDMETHOD(put_onselect)(VARIANT value) override;
  STDMETHOD(get_onselect)(VARIANT* value) override;
  STDMETHOD(put_onbeforeunload)(VARIANT value) override;
  STDMETHOD(get_onbeforeunload)(VARIANT* value) override;
  STDMETHOD(createTextRange)(IDispatch** range) override;

 private:
  // The margins and the attribute are read from this element's node at each call, so a later
  // layout shows in the next answer.
  ComRef<WebElement> element_;
};

// The event whose handlers run: its kind, the button, where the pointer was (in the window, on
// the screen and within the element it is over) and the element. A handler may cancel the
// bubble or set the return value.
class WebEventObject final
    : public tw::ComObject<WebEventObject, tw::AlsoAnswers<Scriptless<IHTMLEventObj>, tw::kInterfaceId<IDispatch>,
                                                            tw::kInterfaceId<IAgileObject>>> {
 public:
  // Filled by whoever raises the event and copied into the event object, so handlers that run late
  // still see the same place even if the pointer has moved on.
  struct Pointer {
    LONG button;
    POINT client;
    POINT screen;
    // Handed out unchanged by offsetX and offsetY. It is not worked out here from the other
    // points, so the one who fills it has to keep the three in step.
    POINT offset;
  };
  // For events with no element or pointer behind them. The empty Pointer is all zeros, so the
  // button and each coordinate answer 0.
  WebEventObject(WebDocument* document, std::string type) : WebEventObject(document, std::move(type), nullptr, Pointer{}) {}
  // The document must not be null, as a reference to it is taken at once. The source may be null.
  WebEventObject(WebDocument* document, std::string type, litehtml::element::ptr source, Pointer pointer);
  // Gives back the document's reference and frees the return value. Both are plain members that
  // would not clean up after themselves.
  ~WebEventObject() override;

  // The source is kept as a node of the page and handed out as an interface through
  // WebElement::Give at each call.
  STDMETHOD(get_srcElement)(IHTMLElement** element) override;
  STDMETHOD(get_altKey)(VARIANT_BOOL* down) override;
  STDMETHOD(get_ctrlKey)(VARIANT_BOOL* down) override;
  STDMETHOD(get_shiftKey)(VARIANT_BOOL* down) override;
  // Any kind of value is accepted and simply kept. Its meaning is left to the code that raised the
  // event and reads it back after the handlers.
  STDMETHOD(put_returnValue)(VARIANT value) override;
  STDMETHOD(get_returnValue)(VARIANT* value) override;
  // Only records the wish. The code that passes the event on has to read it between elements for
  // it to have an effect.
  STDMETHOD(put_cancelBubble)(VARIANT_BOOL value) override;
  STDMETHOD(get_cancelBubble)(VARIANT_BOOL* value) override;
  STDMETHOD(get_fromElement)(IHTMLElement** element) override;
  STDMETHOD(get_toElement)(IHTMLElement** element) override;
  STDMETHOD(put_keyCode)(LONG value) override;
  STDMETHOD(get_keyCode)(LONG* value) override;
  STDMETHOD(get_button)(LONG* value) override;
  STDMETHOD(get_type)(BSTR* type) override;
  STDMETHOD(get_qualifier)(BSTR* qualifier) override;
  STDMETHOD(get_reason)(LONG* reason) override;
  // Window coordinates, not coordinates within a parent element; offsetX is the one measured
  // within the element.
  STDMETHOD(get_x)(LONG* value) override;
  STDMETHOD(get_y)(LONG* value) override;
  STDMETHOD(get_clientX)(LONG* value) override;
  STDMETHOD(get_clientY)(LONG* value) override;
  STDMETHOD(get_offsetX)(LONG* value) override;
  STDMETHOD(get_offsetY)(LONG* value) override;
  STDMETHOD(get_screenX)(LONG* value) override;
  STDMETHOD(get_screenY)(LONG* value) override;
  STDMETHOD(get_srcFilter)(IDispatch** filter) override;

 private:
  // Needed to hand out the source element, since WebElement::Give takes the document along with
  // the node.
  WebDocument* document_;  // held: one reference
  std::string type_;
  // A shared pointer, so the node stays alive while the event does, even if a handler takes it out
  // of the page.
  litehtml::element::ptr source_;
  Pointer pointer_;
  bool cancelBubble_ = false;
  // Stays VT_EMPTY until a handler sets it, which lets a reader tell "not set" from false.
  VARIANT returnValue_;
};

}  // namespace tw::web
