/*
 * Exposes one litehtml element to COM callers, turning BSTR and VARIANT calls into reads and
 * changes of the litehtml tree. Methods that work on the tree mostly start with
 * TW_WEB_ON_OWNER_THREAD, which is handed the document's owner thread and the same call again.
 * Named properties such as id and title go through one pair of attribute helpers, and elements are
 * handed out through Give. Event handlers live with the document, keyed by the litehtml element,
 * so they outlast a single wrapper. New markup has to end in ContentChanged.
 */
#include "web/WebElement.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "web/WebBrowserControl.h"
#include "web/WebDocument.h"
#include "web/WebElementCollection.h"
#include "web/WebElementFaces.h"
#include "web/WebMarkup.h"

namespace tw::web {

namespace {

// Attribute names are lowercased here, so "HREF" and "href" reach the same key. The lambda takes
// unsigned char because tolower is undefined for negative values, which bytes of UTF-8 text above
// 127 would be as plain char.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

WebElement::WebElement(WebDocument* document, litehtml::element::ptr element)
    : document_(document), element_(std::move(element)) {
  // The raw pointer carries one reference, given back in the destructor, so the document outlives
  // its wrappers.
  document_->AddRef();
}

WebElement::~WebElement() { document_->Release(); }

namespace {

// Makes a face over its owner and passes the face's reference to the caller. The cast to Interface
// comes before the store into void**, because a base class may sit at another address than the
// object itself.
template <class Face, class Interface, class Owner>
HRESULT GiveFace(Owner* owner, void** out) {
  auto face = Face::Make(owner);
  if (!face) return E_OUTOFMEMORY;
  *out = static_cast<Interface*>(face.Detach());
  return S_OK;
}

}  // namespace

HRESULT WebElement::QueryInterface(REFIID iid, void** out) {
  // These four ids are answered by separate objects and must be caught before ComObject sees them;
  // other ids take the common path.
  const bool face = iid == __uuidof(IHTMLElement2) || iid == __uuidof(IHTMLImgElement) ||
                    iid == __uuidof(IHTMLBodyElement) || iid == __uuidof(IHTMLParamElement);
  if (!face) return ComObject::QueryInterface(iid, out);
  if (!out) return E_POINTER;
  *out = nullptr;
  const char* tag = element_->get_tagName();
  // An element without a tag name matches nothing.
  auto is = [tag](const char* name) { return tag && strcasecmp(tag, name) == 0; };
  if (iid == __uuidof(IHTMLElement2)) return GiveFace<WebElement2, IHTMLElement2>(this, out);
  // The answer depends on the tag: asking a div for IHTMLImgElement gives E_NOINTERFACE, with *out
  // already null.
  if (iid == __uuidof(IHTMLImgElement)) return is("img") ? GiveFace<WebImgElement, IHTMLImgElement>(this, out) : E_NOINTERFACE;
  if (iid == __uuidof(IHTMLBodyElement)) return element_->is_body() ? GiveFace<WebBodyElement, IHTMLBodyElement>(this, out) : E_NOINTERFACE;
  // By elimination the id is now IHTMLParamElement. A fifth id added to the test at the top needs
  // its own branch before this one.
  if (!is("param")) return E_NOINTERFACE;
  // Unlike the other faces, this one is built on the IHTMLElement interface and reaches the
  // element through setAttribute and getAttribute.
  auto param = WebParamElement::Make(static_cast<IHTMLElement*>(this));
  if (!param) return E_OUTOFMEMORY;
  *out = static_cast<IHTMLParamElement*>(param.Detach());
  return S_OK;
}

HRESULT WebElement::Give(WebDocument* document, const litehtml::element::ptr& element, IHTMLElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Having no element is an ordinary answer: get_parentElement on the tree's root ends here with
  // null and S_OK, so callers must test the pointer as well as the result.
  if (!element || !document) return S_OK;
  auto wrapper = WebElement::Make(document, element);
  if (!wrapper) return E_OUTOFMEMORY;
  *out = wrapper.Detach();
  return S_OK;
}

HRESULT WebElement::GiveAttribute(const char* name, BSTR* out) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), GiveAttribute(name, out));
  // A missing attribute reads as empty text here, whereas getAttribute tells the two apart with
  // VT_NULL.
  const char* value = element_->get_attr(name);
  return GiveText(value ? value : "", out);
}

HRESULT WebElement::PutAttribute(const char* name, BSTR value) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), PutAttribute(name, value));
  element_->set_attr(name, TextOf(value).c_str());
  return S_OK;
}

HRESULT WebElement::setAttribute(BSTR name, VARIANT value, LONG flags) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), setAttribute(name, value, flags));
  if (!name) return E_INVALIDARG;
  VARIANT text;
  VariantInit(&text);
  // Numbers and other convertible values are stored as their text: a VT_I4 of 100 for "width"
  // becomes "100". What cannot become a string leaves the element unchanged.
  if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
  element_->set_attr(Lower(TextOf(name)).c_str(), TextOf(text.bstrVal).c_str());
  // Frees the string the conversion made; the caller's value is left alone.
  VariantClear(&text);
  return S_OK;
}

HRESULT WebElement::getAttribute(BSTR name, LONG flags, VARIANT* value) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), getAttribute(name, flags, value));
  if (!value) return E_POINTER;
  VariantInit(value);
  const std::string key = name ? Lower(TextOf(name)) : std::string();
  // A null name is treated as an attribute that isn't there: VT_NULL with S_OK. An attribute that
  // is present but empty comes back as an empty VT_BSTR instead.
  const char* found = name ? element_->get_attr(key.c_str()) : nullptr;
  if (!found) {
    value->vt = VT_NULL;
    return S_OK;
  }
  value->vt = VT_BSTR;
  // Addresses come whole, as the page's links lead; flag 2 asks for the text as written.
  constexpr LONG kAsWritten = 2;
  // The flag is tested as a bit: flags 0 or 1 give the resolved address, 2 or 3 the text as
  // written. The key is already lowercase, so "SRC" is resolved too.
  if ((key == "href" || key == "src") && !(flags & kAsWritten))
    return GiveText(document_->ResolveLink(found), &value->bstrVal);
  return GiveText(found, &value->bstrVal);
}

HRESULT WebElement::removeAttribute(BSTR name, LONG flags, VARIANT_BOOL* removed) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), removeAttribute(name, flags, removed));
  if (!removed) return E_POINTER;
  // A null name, like a name the element doesn't carry, reports VARIANT_FALSE with S_OK rather
  // than an error.
  bool erased = name && RemoveAttribute(element_, Lower(TextOf(name)));
  *removed = erased ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT WebElement::put_className(BSTR name) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), put_className(name));
  // The value is stored under its markup name, so getAttribute finds it as "class".
  return PutAttribute("class", name);
}
HRESULT WebElement::get_className(BSTR* name) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_className(name));
  return GiveAttribute("class", name);
}
HRESULT WebElement::put_id(BSTR id) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), put_id(id));
  return PutAttribute("id", id);
}
HRESULT WebElement::get_id(BSTR* id) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_id(id));
  return GiveAttribute("id", id);
}
HRESULT WebElement::put_title(BSTR title) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), put_title(title));
  return PutAttribute("title", title);
}
HRESULT WebElement::get_title(BSTR* title) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_title(title));
  return GiveAttribute("title", title);
}
HRESULT WebElement::put_lang(BSTR lang) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), put_lang(lang));
  return PutAttribute("lang", lang);
}
HRESULT WebElement::get_lang(BSTR* lang) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_lang(lang));
  return GiveAttribute("lang", lang);
}

HRESULT WebElement::get_tagName(BSTR* tag) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_tagName(tag));
  std::string name = element_->get_tagName() ? element_->get_tagName() : "";
  // Callers get the name in capitals however the tree holds it: "div" is answered as "DIV". A
  // missing name gives empty text.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return GiveText(name, tag);
}

HRESULT WebElement::get_parentElement(IHTMLElement** parent) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_parentElement(parent));
  return Give(document_, element_->parent(), parent);
}
HRESULT WebElement::get_offsetParent(IHTMLElement** parent) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_offsetParent(parent));
  return Give(document_, element_->parent(), parent);
}

HRESULT WebElement::get_document(IDispatch** document) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_document(document));
  if (!document) return E_POINTER;
  return document_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(document));
}

HRESULT WebElement::contains(IHTMLElement* child, VARIANT_BOOL* result) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), contains(child, result));
  if (!result) return E_POINTER;
  *result = VARIANT_FALSE;
  void* mine = nullptr;
  // A null child, or an object that isn't an HTML element, is simply not contained; it is no
  // failure.
  if (!child || FAILED(child->QueryInterface(IID_IHTMLElement, &mine))) return S_OK;
  // Only wrappers of this area answer with an element of the same tree.
  auto* other = dynamic_cast<WebElement*>(static_cast<IHTMLElement*>(mine));
  // Climbs from the child to the root, comparing litehtml elements rather than wrappers, since two
  // wrappers may stand for one element. With body > div > p, asking body about p visits p, div and
  // body and finds a match. The climb starts at the child itself, so an element contains itself.
  for (litehtml::element::ptr at = other ? other->element_ : nullptr; at; at = at->parent()) {
    if (at == element_) *result = VARIANT_TRUE;
  }
  // Gives back the reference QueryInterface added, after the climb has finished with the object.
  child->Release();
  return S_OK;
}

// The placement is the element's content box in page coordinates, as litehtml lays it out.
#define TW_WEB_ELEMENT_PLACEMENT(Name, field)       \
  HRESULT WebElement::get_##Name(LONG* value) {     \
    if (!value) return E_POINTER;                   \
    *value = element_->get_placement().field;       \
    return S_OK;                                    \
  }
TW_WEB_ELEMENT_PLACEMENT(offsetLeft, x)
TW_WEB_ELEMENT_PLACEMENT(offsetTop, y)
TW_WEB_ELEMENT_PLACEMENT(offsetWidth, width)
TW_WEB_ELEMENT_PLACEMENT(offsetHeight, height)
#undef TW_WEB_ELEMENT_PLACEMENT

HRESULT WebElement::get_innerHTML(BSTR* html) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_innerHTML(html));
  return GiveText(InnerHtml(element_), html);
}
// The content is parsed into the element's place and the page laid out again.
HRESULT WebElement::put_innerHTML(BSTR html) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), put_innerHTML(html));
  litehtml::document::ptr owner = element_->get_document();
  // The litehtml document may be gone while this wrapper still holds its element; without it there
  // is no parser for the markup.
  if (!owner) return E_FAIL;
  // The old content goes first, so that the child count below sees what the parser added and
  // nothing else.
  element_->clearRecursive();
  owner->append_children_from_utf8(*element_, TextOf(html).c_str());
  // litehtml parses the fragment as a document of its own: the fragment's elements are the
  // children of its body, after those the parser put in its head (a leading style sheet, script
  // or link), which came first in the fragment.
  litehtml::element::ptr wrapper = element_->get_children_count() == 1 ? element_->get_child(0) : nullptr;
  // For "<b>x</b>" the element receives html > (head, body > b); the html element is taken out and
  // b becomes a direct child. If the parser added anything other than a single html element, it
  // stays as it is.
  if (wrapper && wrapper->get_tagName() && strcasecmp(wrapper->get_tagName(), "html") == 0) {
    element_->removeChild(wrapper);
    for (std::size_t i = 0; i < wrapper->get_children_count(); ++i) {
      litehtml::element::ptr part = wrapper->get_child(static_cast<int>(i));
      const bool head = part->get_tagName() && strcasecmp(part->get_tagName(), "head") == 0;
      // Only the children of head and body move across; whatever else lies directly under html is
      // dropped.
      if (!part->is_body() && !head) continue;
      for (std::size_t j = 0; j < part->get_children_count(); ++j) element_->appendChild(part->get_child(static_cast<int>(j)));
    }
  }
  // Comes last, when the tree has its final shape, so the document never reacts to a half-built
  // element.
  document_->ContentChanged();
  return S_OK;
}
HRESULT WebElement::get_outerHTML(BSTR* html) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_outerHTML(html));
  return GiveText(OuterHtml(element_), html);
}
HRESULT WebElement::get_innerText(BSTR* text) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_innerText(text));
  return GiveText(InnerText(element_), text);
}
HRESULT WebElement::get_outerText(BSTR* text) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), get_outerText(text));
  return GiveText(InnerText(element_), text);
}
HRESULT WebElement::toString(BSTR* text) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), toString(text));
  return GiveText("[object]", text);
}

HRESULT WebElement::get_style(IHTMLStyle** style) {
  if (!style) return E_POINTER;
  // Each call makes a new style object over this wrapper; it isn't cached.
  auto made = WebStyle::Make(this);
  *style = made ? made.Detach() : nullptr;
  return *style ? S_OK : E_OUTOFMEMORY;
}

HRESULT WebElement::click() {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), click());
  const char* tag = element_->get_tagName();
  const char* href = element_->get_attr("href");
  litehtml::document_container* container = element_->get_document()->container();
  // Held: the handler may show another page.
  ComRef<WebDocument> page = ComRef<WebDocument>::Adopt((document_->AddRef(), document_));
  // Handlers may also release this wrapper, so after ClickElement the method works from its locals
  // and no longer touches its members.
  litehtml::element::ptr element = element_;
  if (WebBrowserControl* control = document_->Control()) {
    control->ClickElement(element);
    // If the handler put another page in the control, the click is done: following the old page's
    // link would navigate away from the new one.
    if (control->Document() != element->get_document()) return S_OK;
  }
  // The link is followed after the handlers have run, and also when the document has no control.
  // An anchor without href, or any other tag, leads nowhere.
  if (tag && strcasecmp(tag, "a") == 0 && href && container) container->on_anchor_click(href, element);
  return S_OK;
}

HRESULT WebElement::PutHandler(const char* event, const VARIANT& handler) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), PutHandler(event, handler));
  // Looked up by element, not by wrapper, so a handler put through one wrapper can be read through
  // another.
  return document_->HandlersOf(element_).Put(event, handler);
}
HRESULT WebElement::GetHandler(const char* event, VARIANT* handler) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), GetHandler(event, handler));
  return document_->HandlersOf(element_).Get(event, handler);
}

// The event's name serves twice: pasted into the method names and, as text, as the key. For click
// this gives put_onclick and get_onclick, both using "click" without the "on". A new event also
// needs its two declarations in the class.
#define TW_WEB_ELEMENT_HANDLER(Event)                                                             \
  HRESULT WebElement::put_on##Event(VARIANT handler) { return PutHandler(#Event, handler); }     \
  HRESULT WebElement::get_on##Event(VARIANT* handler) { return GetHandler(#Event, handler); }
TW_WEB_ELEMENT_HANDLER(help)
TW_WEB_ELEMENT_HANDLER(click)
TW_WEB_ELEMENT_HANDLER(dblclick)
TW_WEB_ELEMENT_HANDLER(keydown)
TW_WEB_ELEMENT_HANDLER(keyup)
TW_WEB_ELEMENT_HANDLER(keypress)
TW_WEB_ELEMENT_HANDLER(mouseout)
TW_WEB_ELEMENT_HANDLER(mouseover)
TW_WEB_ELEMENT_HANDLER(mousemove)
TW_WEB_ELEMENT_HANDLER(mousedown)
TW_WEB_ELEMENT_HANDLER(mouseup)
TW_WEB_ELEMENT_HANDLER(selectstart)
TW_WEB_ELEMENT_HANDLER(dragstart)
TW_WEB_ELEMENT_HANDLER(beforeupdate)
TW_WEB_ELEMENT_HANDLER(afterupdate)
TW_WEB_ELEMENT_HANDLER(errorupdate)
TW_WEB_ELEMENT_HANDLER(rowexit)
TW_WEB_ELEMENT_HANDLER(rowenter)
TW_WEB_ELEMENT_HANDLER(datasetchanged)
TW_WEB_ELEMENT_HANDLER(dataavailable)
TW_WEB_ELEMENT_HANDLER(datasetcomplete)
TW_WEB_ELEMENT_HANDLER(filterchange)
#undef TW_WEB_ELEMENT_HANDLER

}  // namespace tw::web
