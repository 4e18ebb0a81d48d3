#include "web/WebElement.h"

#include <litehtml/el_comment.h>
#include <litehtml/el_text.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "web/WebDocument.h"

namespace tw::web {

namespace {

// litehtml keeps an element's attributes in a protected map and answers them one by name;
// markup needs them all. A member pointer named through a derived class reads it.
struct AttributesOf : litehtml::html_tag {
  static const litehtml::string_map* Of(const litehtml::element::ptr& element) {
    auto* tag = dynamic_cast<litehtml::html_tag*>(element.get());
    return tag ? &(tag->*(&AttributesOf::m_attrs)) : nullptr;
  }
};

bool IsVoidTag(const std::string& tag) {
  static const std::set<std::string> kVoid = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                              "link", "meta", "param", "source", "track", "wbr"};
  return kVoid.count(tag) != 0;
}

std::string Escaped(const std::string& text, bool attribute) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      default: out += c;
    }
  }
  return out;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsText(const litehtml::element::ptr& element) { return dynamic_cast<litehtml::el_text*>(element.get()); }

void AppendText(const litehtml::element::ptr& element, std::string* out) {
  if (IsText(element)) {
    std::string text;
    element->get_text(text);
    *out += text;
    return;
  }
  if (element->is_break()) {
    *out += "\r\n";
    return;
  }
  const char* tag = element->get_tagName();
  if (tag && (strcasecmp(tag, "script") == 0 || strcasecmp(tag, "style") == 0)) return;
  bool block = element->get_display() == litehtml::display_block || element->get_display() == litehtml::display_list_item;
  if (block && !out->empty() && out->back() != '\n') *out += "\r\n";
  for (std::size_t i = 0; i < element->get_children_count(); ++i) AppendText(element->get_child(static_cast<int>(i)), out);
  if (block && !out->empty() && out->back() != '\n') *out += "\r\n";
}

}  // namespace

std::string InnerHtml(const litehtml::element::ptr& element) {
  std::string out;
  for (std::size_t i = 0; element && i < element->get_children_count(); ++i) {
    out += OuterHtml(element->get_child(static_cast<int>(i)));
  }
  return out;
}

std::string OuterHtml(const litehtml::element::ptr& element) {
  if (!element || dynamic_cast<litehtml::el_comment*>(element.get())) return {};
  if (IsText(element)) {
    std::string text;
    element->get_text(text);
    return Escaped(text, false);
  }
  std::string tag = Lower(element->get_tagName() ? element->get_tagName() : "");
  if (tag.empty()) return InnerHtml(element);
  std::string out = "<" + tag;
  if (const litehtml::string_map* attributes = AttributesOf::Of(element)) {
    for (const auto& [name, value] : *attributes) out += " " + name + "=\"" + Escaped(value, true) + "\"";
  }
  out += ">";
  if (IsVoidTag(tag)) return out;
  return out + InnerHtml(element) + "</" + tag + ">";
}

std::string InnerText(const litehtml::element::ptr& element) {
  std::string out;
  for (std::size_t i = 0; element && i < element->get_children_count(); ++i) {
    AppendText(element->get_child(static_cast<int>(i)), &out);
  }
  // Blocks at the ends give no line break of their own.
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  std::size_t start = 0;
  while (out.compare(start, 2, "\r\n") == 0) start += 2;
  return out.substr(start);
}

WebElement::WebElement(WebDocument* document, litehtml::element::ptr element)
    : document_(document), element_(std::move(element)) {
  document_->AddRef();
}

WebElement::~WebElement() { document_->Release(); }

HRESULT WebElement::Give(WebDocument* document, const litehtml::element::ptr& element, IHTMLElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!element || !document) return S_OK;
  auto wrapper = WebElement::Make(document, element);
  if (!wrapper) return E_OUTOFMEMORY;
  *out = wrapper.Detach();
  return S_OK;
}

HRESULT WebElement::GiveAttribute(const char* name, BSTR* out) {
  const char* value = element_->get_attr(name);
  return GiveText(value ? value : "", out);
}

HRESULT WebElement::PutAttribute(const char* name, BSTR value) {
  element_->set_attr(name, TextOf(value).c_str());
  return S_OK;
}

HRESULT WebElement::setAttribute(BSTR name, VARIANT value, LONG) {
  if (!name) return E_INVALIDARG;
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
  element_->set_attr(Lower(TextOf(name)).c_str(), TextOf(text.bstrVal).c_str());
  VariantClear(&text);
  return S_OK;
}

HRESULT WebElement::getAttribute(BSTR name, LONG, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  const char* found = name ? element_->get_attr(Lower(TextOf(name)).c_str()) : nullptr;
  if (!found) {
    value->vt = VT_NULL;
    return S_OK;
  }
  value->vt = VT_BSTR;
  return GiveText(found, &value->bstrVal);
}

HRESULT WebElement::removeAttribute(BSTR name, LONG, VARIANT_BOOL* removed) {
  if (!removed) return E_POINTER;
  auto* attributes = const_cast<litehtml::string_map*>(AttributesOf::Of(element_));
  bool erased = name && attributes && attributes->erase(Lower(TextOf(name))) > 0;
  *removed = erased ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT WebElement::put_className(BSTR name) { return PutAttribute("class", name); }
HRESULT WebElement::get_className(BSTR* name) { return GiveAttribute("class", name); }
HRESULT WebElement::put_id(BSTR id) { return PutAttribute("id", id); }
HRESULT WebElement::get_id(BSTR* id) { return GiveAttribute("id", id); }
HRESULT WebElement::put_title(BSTR title) { return PutAttribute("title", title); }
HRESULT WebElement::get_title(BSTR* title) { return GiveAttribute("title", title); }
HRESULT WebElement::put_lang(BSTR lang) { return PutAttribute("lang", lang); }
HRESULT WebElement::get_lang(BSTR* lang) { return GiveAttribute("lang", lang); }

HRESULT WebElement::get_tagName(BSTR* tag) {
  std::string name = element_->get_tagName() ? element_->get_tagName() : "";
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return GiveText(name, tag);
}

HRESULT WebElement::get_parentElement(IHTMLElement** parent) { return Give(document_, element_->parent(), parent); }
HRESULT WebElement::get_offsetParent(IHTMLElement** parent) { return Give(document_, element_->parent(), parent); }

HRESULT WebElement::get_document(IDispatch** document) {
  if (!document) return E_POINTER;
  return document_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(document));
}

HRESULT WebElement::contains(IHTMLElement* child, VARIANT_BOOL* result) {
  if (!result) return E_POINTER;
  *result = VARIANT_FALSE;
  void* mine = nullptr;
  if (!child || FAILED(child->QueryInterface(IID_IHTMLElement, &mine))) return S_OK;
  // Only wrappers of this area answer with an element of the same tree.
  auto* other = dynamic_cast<WebElement*>(static_cast<IHTMLElement*>(mine));
  for (litehtml::element::ptr at = other ? other->element_ : nullptr; at; at = at->parent()) {
    if (at == element_) *result = VARIANT_TRUE;
  }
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

HRESULT WebElement::get_innerHTML(BSTR* html) { return GiveText(InnerHtml(element_), html); }
HRESULT WebElement::get_outerHTML(BSTR* html) { return GiveText(OuterHtml(element_), html); }
HRESULT WebElement::get_innerText(BSTR* text) { return GiveText(InnerText(element_), text); }
HRESULT WebElement::get_outerText(BSTR* text) { return GiveText(InnerText(element_), text); }
HRESULT WebElement::toString(BSTR* text) { return GiveText("[object]", text); }

HRESULT WebElement::click() {
  const char* tag = element_->get_tagName();
  const char* href = element_->get_attr("href");
  litehtml::document_container* container = element_->get_document()->container();
  if (tag && strcasecmp(tag, "a") == 0 && href && container) container->on_anchor_click(href, element_);
  return S_OK;
}

#define TW_WEB_ELEMENT_HANDLER(Event)                                                              \
  HRESULT WebElement::put_on##Event(VARIANT handler) { return handlers_.Put(#Event, handler); }    \
  HRESULT WebElement::get_on##Event(VARIANT* handler) { return handlers_.Get(#Event, handler); }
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
