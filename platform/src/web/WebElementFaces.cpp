/*
 * Answers what scripts and hosts ask of a page element: its inline style, its client box and
 * scroll position, its image and body properties, and the event being handled. A single style
 * property goes through PutProperty or GetProperty, which parse the "style" attribute afresh; a
 * write stores the rebuilt text and then restyles the element. Size and scroll calls first ask
 * IsWindowBox whether the element stands for the window, then use either the document's figures or
 * the element's own box. Methods that work on the element's node start with the owner-thread step,
 * before anything is read. Styles and sizes are not cached here, while a rectangle and an event's
 * pointer are snapshots.
 */
#include "web/WebElementFaces.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "web/WebDocument.h"
#include "web/WebElementCollection.h"

namespace tw::web {

namespace {

using Declarations = std::vector<std::pair<std::string, std::string>>;

// Text of white space alone gives an empty string. Once a first kept character is found the search
// from the end must succeed too, so the length cannot wrap: for "  red " the ends are 2 and 4, and
// 3 characters are taken.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char holding a non-ASCII byte can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// An inline style's declarations in the order written; a later one of the same name replaced
// the earlier. Semicolons inside quotes or brackets (a url(...)) do not end a declaration.
Declarations ParseStyle(const char* style) {
  Declarations found;
  // An element without a style attribute gives a null pointer here, which is read as no
  // declarations.
  const std::string text = style ? style : "";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    char quote = 0;
    int depth = 0;
    // Finds the end of one declaration. In "background: url(a;b); color: red" the first semicolon
    // is met at depth 1 and passed over, and the second at depth 0 ends the piece.
    for (; end < text.size(); ++end) {
      const char c = text[end];
      // Inside quotes only the same quote mark counts, so a bracket or semicolon there changes
      // nothing and an apostrophe may stand within double quotes.
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        // Held at zero, because a stray closing bracket would otherwise leave the depth at -1 and
        // no later semicolon would be seen as an end.
        depth = std::max(0, depth - 1);
      } else if (c == ';' && depth == 0) {
        break;
      }
    }
    const std::string part = text.substr(start, end - start);
    // Only the first colon splits name from value, so later ones, as in url(data:x), stay in the
    // value. A piece without a colon is dropped.
    const std::size_t colon = part.find(':');
    if (colon != std::string::npos) {
      const std::string name = Lower(Trimmed(part.substr(0, colon)));
      const std::string value = Trimmed(part.substr(colon + 1));
      auto same = std::find_if(found.begin(), found.end(), [&](const auto& d) { return d.first == name; });
      // The new value takes the earlier one's place in the list: "color: red; width: 5px; color:
      // blue" gives color blue, then width 5px. A piece with an empty name is dropped, one with an
      // empty value is kept.
      if (!name.empty() && same != found.end()) same->second = value;
      else if (!name.empty()) found.emplace_back(name, value);
    }
    // Steps over the semicolon. After the last piece this is one past the text's size, which ends
    // the loop.
    start = end + 1;
  }
  return found;
}

// Writes the list in one fixed form, so a style that has been through ParseStyle comes back
// tidied: "COLOR:red;" becomes "color: red", with no semicolon at the end.
std::string StyleText(const Declarations& declarations) {
  std::string text;
  for (const auto& [name, value] : declarations) text += (text.empty() ? "" : "; ") + name + ": " + value;
  return text;
}

// A script's property name ("backgroundColor") as CSS writes it ("background-color").
std::string CssName(const std::string& property) {
  std::string name;
  for (char c : property) {
    // The comma keeps both appends under the one condition. A name already in CSS form has no
    // capitals and passes unchanged, so "background-color" and "backgroundColor" reach the same
    // declaration.
    if (std::isupper(static_cast<unsigned char>(c))) name += '-', name += char(std::tolower(static_cast<unsigned char>(c)));
    else name += c;
  }
  return name;
}

// A value a script gives a style property: text as it is, a number as pixels where the property
// is a length.
std::optional<std::string> ValueText(const VARIANT& value, bool length) {
  if (value.vt == VT_BSTR) return TextOf(value.bstrVal);
  // An empty result is not an error: PutProperty takes it as a request to remove the declaration.
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return std::string();
  VARIANT number;
  VariantInit(&number);
  // Numbers are made whole by the conversion, so 12.6 for a width becomes "13px". What cannot be
  // converted gives no value, which PutProperty reports as a type mismatch. A VT_I4 owns nothing,
  // so the variant needs no clearing.
  if (FAILED(VariantChangeType(&number, &value, 0, VT_I4))) return std::nullopt;
  return std::to_string(number.lVal) + (length ? "px" : "");
}

// The null check for the LONG getters lives here, so they can pass their out pointer on untested.
HRESULT GiveLong(LONG value, LONG* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

HRESULT GiveLongVariant(LONG value, VARIANT* out) {
  // The variant is initialised and not cleared, since an out parameter may arrive holding garbage
  // that VariantClear would try to free.
  if (!out) return E_POINTER;
  VariantInit(out);
  out->vt = VT_I4;
  out->lVal = value;
  return S_OK;
}

// The border box of an element in page coordinates.
RECT BorderBox(const litehtml::element::ptr& element) {
  // The placement is the content box, so padding and border are added on each side. Content at
  // (20, 30) sized 100 by 50, with padding 5 and border 1 all round, gives left 14, top 24, right
  // 126, bottom 86.
  const litehtml::position box = element->get_placement();
  return RECT{box.x - element->padding_left() - element->border_left(),
              box.y - element->padding_top() - element->get_borders().top,
              box.x + box.width + element->padding_right() + element->get_borders().right,
              box.y + box.height + element->padding_bottom() + element->get_borders().bottom};
}

// The body, or the root element of a page in standards mode: the element whose client box and
// scroll are the window's.
bool IsWindowBox(const ComRef<WebElement>& element) {
  // The body counts in either mode. The root element counts only in standards mode; otherwise it
  // is measured like any other element.
  const litehtml::element::ptr& node = element->element();
  if (node->is_body()) return true;
  WebDocument* document = element->document();
  litehtml::document::ptr page = node->get_document();
  return document && document->StandardsMode() && page && page->root() == node;
}

}  // namespace

// --- the style ---

HRESULT WebStyle::PutText(const char* name, BSTR value) {
  // The variant only borrows the caller's string, so it must not be cleared here: that would free
  // a string the caller still owns.
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = value;
  return PutProperty(name, text);
}

HRESULT WebStyle::GetText(const char* name, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  // GetProperty sets the variant up itself. The string it makes passes straight to the caller, so
  // clearing the variant afterwards would free the answer.
  VARIANT text;
  HRESULT hr = GetProperty(name, &text);
  if (SUCCEEDED(hr)) *value = text.bstrVal;
  return hr;
}

HRESULT WebStyle::PutProperty(const char* name, const VARIANT& value) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), PutProperty(name, value));
  const std::string css = CssName(name);
  // These two take numbers as pixels. For other properties a number is written bare.
  const bool length = css == "width" || css == "height";
  // The value is converted before the attribute is read, so a value of the wrong kind leaves the
  // style as it was.
  const std::optional<std::string> text = ValueText(value, length);
  if (!text) return DISP_E_TYPEMISMATCH;
  const litehtml::element::ptr& element = element_->element();
  Declarations declarations = ParseStyle(element->get_attr("style"));
  auto same = std::find_if(declarations.begin(), declarations.end(), [&](const auto& d) { return d.first == css; });
  // Empty text removes the declaration, and removing one that is absent changes nothing. Other
  // text replaces the value where it stands or is added at the end, so the remaining declarations
  // keep their order.
  if (text->empty()) {
    if (same != declarations.end()) declarations.erase(same);
  } else if (same != declarations.end()) {
    same->second = *text;
  } else {
    declarations.emplace_back(css, *text);
  }
  // The attribute must be written before Restyle is called, so that the restyling has the new text
  // to work from.
  element->set_attr("style", StyleText(declarations).c_str());
  element_->document()->Restyle(element);
  return S_OK;
}

HRESULT WebStyle::GetProperty(const char* name, VARIANT* value) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), GetProperty(name, value));
  if (!value) return E_POINTER;
  VariantInit(value);
  const std::string css = CssName(name);
  std::string found;
  // Names must match exactly: a style holding only "background: blue" gives nothing for
  // backgroundColor. ParseStyle leaves one entry for each name, so there is at most one match.
  // Without a match the answer is an empty string and success.
  for (const auto& [declared, text] : ParseStyle(element_->element()->get_attr("style")))
    if (declared == css) found = text;
  value->vt = VT_BSTR;
  return GiveText(found, &value->bstrVal);
}

// The property name is turned into text by the preprocessor, so put_backgroundColor calls
// PutProperty with "backgroundColor". The two macros differ in the type the interface gives the
// value, VARIANT here and BSTR below.
#define TW_WEB_STYLE_VARIANT(Name)                                                              \
  HRESULT WebStyle::put_##Name(VARIANT value) { return PutProperty(#Name, value); }            \
  HRESULT WebStyle::get_##Name(VARIANT* value) { return GetProperty(#Name, value); }
#define TW_WEB_STYLE_TEXT(Name)                                                                 \
  HRESULT WebStyle::put_##Name(BSTR value) { return PutText(#Name, value); }                   \
  HRESULT WebStyle::get_##Name(BSTR* value) { return GetText(#Name, value); }
TW_WEB_STYLE_VARIANT(width)
TW_WEB_STYLE_VARIANT(height)
TW_WEB_STYLE_VARIANT(color)
TW_WEB_STYLE_VARIANT(backgroundColor)
TW_WEB_STYLE_TEXT(cursor)
TW_WEB_STYLE_TEXT(display)
TW_WEB_STYLE_TEXT(visibility)
#undef TW_WEB_STYLE_VARIANT
#undef TW_WEB_STYLE_TEXT

HRESULT WebStyle::put_cssText(BSTR text) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), put_cssText(text));
  const litehtml::element::ptr& element = element_->element();
  // The new text replaces the whole style. Passing it through the parser first drops pieces
  // without a colon and merges repeated names before they are stored.
  element->set_attr("style", StyleText(ParseStyle(TextOf(text).c_str())).c_str());
  element_->document()->Restyle(element);
  return S_OK;
}
HRESULT WebStyle::get_cssText(BSTR* text) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_cssText(text));
  return GiveText(StyleText(ParseStyle(element_->element()->get_attr("style"))), text);
}
HRESULT WebStyle::toString(BSTR* text) { return GiveText("[object]", text); }

HRESULT WebStyle::setAttribute(BSTR name, VARIANT value, LONG) {
  if (!name) return E_INVALIDARG;
  return PutProperty(TextOf(name).c_str(), value);
}
HRESULT WebStyle::getAttribute(BSTR name, LONG, VARIANT* value) {
  if (!name) return E_INVALIDARG;
  return GetProperty(TextOf(name).c_str(), value);
}
HRESULT WebStyle::removeAttribute(BSTR name, LONG, VARIANT_BOOL* removed) {
  if (!removed) return E_POINTER;
  VARIANT current;
  // A missing name is refused before anything is read. On any failure here the out flag is left
  // unwritten.
  HRESULT hr = name ? GetProperty(TextOf(name).c_str(), &current) : E_INVALIDARG;
  if (FAILED(hr)) return hr;
  // GetProperty answers an absent property with empty text, so the first character tells whether
  // there was something to remove.
  const bool had = current.bstrVal && *current.bstrVal;
  VariantClear(&current);
  VARIANT none;
  VariantInit(&none);
  // An empty variant becomes empty text in PutProperty, which erases the declaration and restyles.
  // When nothing was declared this is skipped, so the page is not restyled for no change.
  if (had) hr = PutProperty(TextOf(name).c_str(), none);
  *removed = had && SUCCEEDED(hr) ? VARIANT_TRUE : VARIANT_FALSE;
  return hr;
}

// --- the rectangle ---

#define TW_WEB_RECT_SIDE(Name)                                                  \
  HRESULT WebRect::put_##Name(LONG value) {                                     \
    rect_.Name = value;                                                         \
    return S_OK;                                                                \
  }                                                                             \
  HRESULT WebRect::get_##Name(LONG* value) { return GiveLong(rect_.Name, value); }
TW_WEB_RECT_SIDE(left)
TW_WEB_RECT_SIDE(top)
TW_WEB_RECT_SIDE(right)
TW_WEB_RECT_SIDE(bottom)
#undef TW_WEB_RECT_SIDE

// --- the second interface ---
// The body stands for the page's window, as in the quirks mode pages without a document type
// (and the control's picture pages) are shown in: its client box and its place are the window's.
// A page in standards mode scrolls its root element, which then stands for the window too.

HRESULT WebElement2::get_clientWidth(LONG* width) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_clientWidth(width));
  const litehtml::element::ptr& element = element_->element();
  // For the window's element the answer is the window's client width, whatever the element's own
  // box is. Otherwise it is the content plus both paddings, without the border: 100 with padding 5
  // on each side gives 110.
  if (IsWindowBox(element_)) return GiveLong(element_->document()->ClientSize().cx, width);
  return GiveLong(element->get_placement().width + element->padding_left() + element->padding_right(), width);
}
HRESULT WebElement2::get_clientHeight(LONG* height) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_clientHeight(height));
  const litehtml::element::ptr& element = element_->element();
  if (IsWindowBox(element_)) return GiveLong(element_->document()->ClientSize().cy, height);
  return GiveLong(element->get_placement().height + element->padding_top() + element->padding_bottom(), height);
}
HRESULT WebElement2::get_clientLeft(LONG* left) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_clientLeft(left));
  // The client box starts just inside the border, so its offset is the border's width. The
  // window's box starts at 0.
  return GiveLong(IsWindowBox(element_) ? 0 : element_->element()->border_left(), left);
}
HRESULT WebElement2::get_clientTop(LONG* top) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_clientTop(top));
  return GiveLong(IsWindowBox(element_) ? 0 : element_->element()->get_borders().top, top);
}

HRESULT WebElement2::getBoundingClientRect(IHTMLRect** rect) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), getBoundingClientRect(rect));
  if (!rect) return E_POINTER;
  *rect = nullptr;
  WebDocument* document = element_->document();
  RECT box{};
  if (IsWindowBox(element_)) {
    const SIZE client = document->ClientSize();
    box = RECT{0, 0, client.cx, client.cy};
  } else {
    // Layout works in page coordinates, so the scroll position is taken off to get window
    // coordinates: a box at page y 500 with the page scrolled by 120 has its top at 380.
    const POINT scrolled = document->ScrollPosition();
    box = BorderBox(element_->element());
    OffsetRect(&box, -scrolled.x, -scrolled.y);
  }
  auto made = WebRect::Make(box);
  if (!made) return E_OUTOFMEMORY;
  *rect = made.Detach();
  return S_OK;
}

HRESULT WebElement2::get_scrollWidth(LONG* width) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_scrollWidth(width));
  const litehtml::element::ptr& element = element_->element();
  litehtml::document::ptr page = element->get_document();
  // A page narrower than the window still answers the window's width: 600 in a window of 800 gives
  // 800.
  if (IsWindowBox(element_) && page) return GiveLong(std::max<LONG>(page->width(), element_->document()->ClientSize().cx), width);
  return GiveLong(element->get_placement().width, width);
}
HRESULT WebElement2::get_scrollHeight(LONG* height) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_scrollHeight(height));
  const litehtml::element::ptr& element = element_->element();
  litehtml::document::ptr page = element->get_document();
  if (IsWindowBox(element_) && page) return GiveLong(std::max<LONG>(page->height(), element_->document()->ClientSize().cy), height);
  return GiveLong(element->get_placement().height, height);
}
// Only the element that stands for the window scrolls.
HRESULT WebElement2::get_scrollTop(LONG* top) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_scrollTop(top));
  return GiveLong(IsWindowBox(element_) ? element_->document()->ScrollPosition().y : 0, top);
}
HRESULT WebElement2::get_scrollLeft(LONG* left) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_scrollLeft(left));
  return GiveLong(IsWindowBox(element_) ? element_->document()->ScrollPosition().x : 0, left);
}
HRESULT WebElement2::put_scrollTop(LONG top) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), put_scrollTop(top));
  // For other elements the call does nothing and still succeeds. The other axis is passed back as
  // it stands, so setting one position does not disturb the other.
  if (IsWindowBox(element_))
    element_->document()->ScrollWindowTo(element_->document()->ScrollPosition().x, top);
  return S_OK;
}
HRESULT WebElement2::put_scrollLeft(LONG left) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), put_scrollLeft(left));
  if (IsWindowBox(element_))
    element_->document()->ScrollWindowTo(left, element_->document()->ScrollPosition().y);
  return S_OK;
}

HRESULT WebElement2::getElementsByTagName(BSTR tag, IHTMLElementCollection** elements) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), getElementsByTagName(tag, elements));
  if (!elements) return E_POINTER;
  *elements = nullptr;
  const std::string name = Lower(TextOf(tag));
  // Elements below this one, not itself; "*" names every tag.
  std::vector<litehtml::element::ptr> found =
      WebElementCollection::ElementsUnder(element_->element(), name == "*" ? nullptr : name.c_str());
  // ElementsUnder can give the starting element as well when its tag matches, so it is taken out
  // here.
  found.erase(std::remove(found.begin(), found.end(), element_->element()), found.end());
  auto made = WebElementCollection::Make(element_->document(), std::move(found));
  if (!made) return E_OUTOFMEMORY;
  *elements = made.Detach();
  return S_OK;
}

// No separate runtime layer is kept: the caller gets the same style the element's get_style gives.
HRESULT WebElement2::get_runtimeStyle(IHTMLStyle** style) { return element_->get_style(style); }

// --- IMG ---

namespace {

// The size the picture is shown at; before the page is first laid out (its events come first)
// the picture's own size, once it has arrived.
litehtml::size ShownSize(const litehtml::element::ptr& image) {
  const litehtml::position box = image->get_placement();
  litehtml::size size;
  size.width = box.width;
  size.height = box.height;
  litehtml::document::ptr page = image->get_document();
  const char* src = image->get_attr("src");
  // The picture's own size is used only when both sides are 0. A box laid out at 0 by 10 is
  // answered as it is.
  if (size.width == 0 && size.height == 0 && page && src) page->container()->get_image_size(src, nullptr, size);
  return size;
}

}  // namespace

HRESULT WebImgElement::get_width(LONG* width) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_width(width));
  return GiveLong(ShownSize(element_->element()).width, width);
}
HRESULT WebImgElement::get_height(LONG* height) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_height(height));
  return GiveLong(ShownSize(element_->element()).height, height);
}
HRESULT WebImgElement::put_width(LONG width) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), put_width(width));
  element_->element()->set_attr("width", std::to_string(width).c_str());
  // Setting the attribute alone does not bring the new width into the page's styles; the restyle
  // after it is what applies it.
  element_->document()->Restyle(element_->element());
  return S_OK;
}
HRESULT WebImgElement::put_height(LONG height) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), put_height(height));
  element_->element()->set_attr("height", std::to_string(height).c_str());
  element_->document()->Restyle(element_->element());
  return S_OK;
}
HRESULT WebImgElement::get_complete(VARIANT_BOOL* complete) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_complete(complete));
  if (!complete) return E_POINTER;
  // A picture that has arrived has its size.
  litehtml::document::ptr page = element_->element()->get_document();
  litehtml::size size;
  const char* src = element_->element()->get_attr("src");
  // Without a src or a page the size stays 0 by 0, and the picture counts as not complete.
  if (page && src) page->container()->get_image_size(src, nullptr, size);
  *complete = size.width > 0 && size.height > 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// The attributes an IMG element names itself, as the element's getAttribute gives them (its
// address made whole).
namespace {

HRESULT GiveAttribute(WebElement& element, const char16_t* name, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  BSTR key = SysAllocString(reinterpret_cast<LPCOLESTR>(name));
  VARIANT found;
  HRESULT hr = element.getAttribute(key, 0, &found);
  SysFreeString(key);
  if (FAILED(hr)) return hr;
  // The string changes hands here, so the variant is not cleared. Any other kind of value is
  // cleared and answered as empty text, so the caller gets a string either way.
  if (found.vt == VT_BSTR) {
    *value = found.bstrVal;
    return S_OK;
  }
  VariantClear(&found);
  return GiveText("", value);
}

HRESULT PutAttribute(WebElement& element, const char16_t* name, BSTR value) {
  BSTR key = SysAllocString(reinterpret_cast<LPCOLESTR>(name));
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = value;
  // The key is ours and is freed whether or not the call succeeds. The value stays the caller's,
  // so the variant around it is left alone.
  HRESULT hr = element.setAttribute(key, text, 0);
  SysFreeString(key);
  return hr;
}

}  // namespace

// These six need no owner-thread step of their own, as they only pass a name and value on to the
// wrapper's getAttribute and setAttribute.
HRESULT WebImgElement::get_src(BSTR* value) { return GiveAttribute(*element_.Get(), u"src", value); }
HRESULT WebImgElement::put_src(BSTR value) { return PutAttribute(*element_.Get(), u"src", value); }
HRESULT WebImgElement::get_alt(BSTR* value) { return GiveAttribute(*element_.Get(), u"alt", value); }
HRESULT WebImgElement::put_alt(BSTR value) { return PutAttribute(*element_.Get(), u"alt", value); }
HRESULT WebImgElement::get_name(BSTR* value) { return GiveAttribute(*element_.Get(), u"name", value); }
HRESULT WebImgElement::put_name(BSTR value) { return PutAttribute(*element_.Get(), u"name", value); }

// --- BODY ---

HRESULT WebBodyElement::get_leftMargin(VARIANT* margin) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_leftMargin(margin));
  // The margin is the number of pixels the layout uses, not the text of an attribute.
  return GiveLongVariant(element_->element()->margin_left(), margin);
}
HRESULT WebBodyElement::get_topMargin(VARIANT* margin) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_topMargin(margin));
  return GiveLongVariant(element_->element()->margin_top(), margin);
}
HRESULT WebBodyElement::get_rightMargin(VARIANT* margin) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_rightMargin(margin));
  return GiveLongVariant(element_->element()->margin_right(), margin);
}
HRESULT WebBodyElement::get_bottomMargin(VARIANT* margin) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_bottomMargin(margin));
  return GiveLongVariant(element_->element()->margin_bottom(), margin);
}
HRESULT WebBodyElement::put_scroll(BSTR scroll) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), put_scroll(scroll));
  // The text is stored without a check and the page is not restyled.
  element_->element()->set_attr("scroll", TextOf(scroll).c_str());
  return S_OK;
}
HRESULT WebBodyElement::get_scroll(BSTR* scroll) {
  TW_WEB_ON_OWNER_THREAD(element_->document()->OwnerThread(), get_scroll(scroll));
  const char* value = element_->element()->get_attr("scroll");
  return GiveText(value ? value : "", scroll);
}

// --- the event ---

WebEventObject::WebEventObject(WebDocument* document, std::string type, litehtml::element::ptr source, Pointer pointer)
    : document_(document), type_(std::move(type)), source_(std::move(source)), pointer_(pointer) {
  // The document is kept as a plain pointer, so its reference is counted by hand and given back in
  // the destructor.
  document_->AddRef();
  // Must happen before any put_returnValue, which clears the old value first and would otherwise
  // act on garbage.
  VariantInit(&returnValue_);
}

WebEventObject::~WebEventObject() {
  // A return value may own a string or an object, which is let go while the document is still
  // held.
  VariantClear(&returnValue_);
  document_->Release();
}

HRESULT WebEventObject::get_srcElement(IHTMLElement** element) { return WebElement::Give(document_, source_, element); }
// No element is recorded for where the pointer came from or went to, so both calls pass a null
// element.
HRESULT WebEventObject::get_fromElement(IHTMLElement** element) { return WebElement::Give(document_, nullptr, element); }
HRESULT WebEventObject::get_toElement(IHTMLElement** element) { return WebElement::Give(document_, nullptr, element); }

namespace {

// GetKeyState sets the high bit of its SHORT while a key is down, which makes the value negative.
// Testing for non-zero would also catch the toggle bit in the low end. The key is read when the
// handler asks, not when the event object is made.
HRESULT GiveKey(int key, VARIANT_BOOL* down) {
  if (!down) return E_POINTER;
  *down = GetKeyState(key) < 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace

HRESULT WebEventObject::get_altKey(VARIANT_BOOL* down) { return GiveKey(VK_MENU, down); }
HRESULT WebEventObject::get_ctrlKey(VARIANT_BOOL* down) { return GiveKey(VK_CONTROL, down); }
HRESULT WebEventObject::get_shiftKey(VARIANT_BOOL* down) { return GiveKey(VK_SHIFT, down); }

// The old value is freed before the new one is copied. The copy is the event's own, so the caller
// may free its value straight after.
HRESULT WebEventObject::put_returnValue(VARIANT value) {
  VariantClear(&returnValue_);
  return VariantCopy(&returnValue_, &value);
}
HRESULT WebEventObject::get_returnValue(VARIANT* value) {
  if (!value) return E_POINTER;
  // VariantCopy clears its target first, so the caller's variant has to be made empty before it is
  // used as one.
  VariantInit(value);
  return VariantCopy(value, &returnValue_);
}
HRESULT WebEventObject::put_cancelBubble(VARIANT_BOOL cancel) {
  cancelBubble_ = cancel != VARIANT_FALSE;
  return S_OK;
}
HRESULT WebEventObject::get_cancelBubble(VARIANT_BOOL* cancel) {
  if (!cancel) return E_POINTER;
  *cancel = cancelBubble_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
// A key code is accepted and dropped, and reading it gives 0.
HRESULT WebEventObject::put_keyCode(LONG) { return S_OK; }
HRESULT WebEventObject::get_keyCode(LONG* code) { return GiveLong(0, code); }
HRESULT WebEventObject::get_button(LONG* button) { return GiveLong(pointer_.button, button); }
HRESULT WebEventObject::get_type(BSTR* type) { return GiveText(type_, type); }
HRESULT WebEventObject::get_qualifier(BSTR* qualifier) { return GiveText("", qualifier); }
HRESULT WebEventObject::get_reason(LONG* reason) { return GiveLong(0, reason); }
// x and y are the same window coordinates as clientX and clientY.
HRESULT WebEventObject::get_x(LONG* x) { return GiveLong(pointer_.client.x, x); }
HRESULT WebEventObject::get_y(LONG* y) { return GiveLong(pointer_.client.y, y); }
HRESULT WebEventObject::get_clientX(LONG* x) { return GiveLong(pointer_.client.x, x); }
HRESULT WebEventObject::get_clientY(LONG* y) { return GiveLong(pointer_.client.y, y); }
HRESULT WebEventObject::get_offsetX(LONG* x) { return GiveLong(pointer_.offset.x, x); }
HRESULT WebEventObject::get_offsetY(LONG* y) { return GiveLong(pointer_.offset.y, y); }
HRESULT WebEventObject::get_screenX(LONG* x) { return GiveLong(pointer_.screen.x, x); }
HRESULT WebEventObject::get_screenY(LONG* y) { return GiveLong(pointer_.screen.y, y); }
HRESULT WebEventObject::get_srcFilter(IDispatch** filter) {
  // There is no filter to name. A null out pointer is accepted and the call still succeeds.
  if (filter) *filter = nullptr;
  return S_OK;
}

}  // namespace tw::web
