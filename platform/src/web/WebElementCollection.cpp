/*
 * Gathers elements of a litehtml tree into a fixed list and serves it to COM callers by index, id,
 * name or tag. The list is taken once, so elements added to the tree later don't appear in it;
 * wrappers are made only when item picks an element. The PARAM face also lives here and works
 * purely through the attribute calls of the element it holds.
 */
#include "web/WebElementCollection.h"

#include <strings.h>

#include <optional>

#include "web/WebDocument.h"
#include "web/WebElement.h"

namespace tw::web {

namespace {

// Walks depth first, parent before children, so the list is in document order and includes the
// starting element if it matches. Nodes with no tag name are passed over but their children are
// still visited; a null tag accepts every named element.
void Collect(const litehtml::element::ptr& element, const char* tag, std::vector<litehtml::element::ptr>& found) {
  const char* name = element->get_tagName();
  if (name && *name && (!tag || strcasecmp(name, tag) == 0)) found.push_back(element);
  for (std::size_t i = 0; i < element->get_children_count(); ++i) Collect(element->get_child(static_cast<int>(i)), tag, found);
}

std::optional<LONG> IndexOf(const VARIANT& value) {
  VARIANT number;
  VariantInit(&number);
  // Strings are kept out because VariantChangeType would turn "3" into 3, and item must look for
  // an element called "3" instead. An empty value would likewise become index 0, and VT_ERROR is
  // how an omitted argument arrives.
  if (value.vt == VT_BSTR || value.vt == VT_EMPTY || value.vt == VT_ERROR ||
      FAILED(VariantChangeType(&number, &value, 0, VT_I4)))
    return std::nullopt;
  return number.lVal;
}

}  // namespace

WebElementCollection::WebElementCollection(WebDocument* document, std::vector<litehtml::element::ptr> elements)
    : document_(document), elements_(std::move(elements)) {
  document_->AddRef();
}

WebElementCollection::~WebElementCollection() { document_->Release(); }

std::vector<litehtml::element::ptr> WebElementCollection::ElementsUnder(const litehtml::element::ptr& root,
                                                                        const char* tag) {
  std::vector<litehtml::element::ptr> found;
  // A null root gives an empty list.
  if (root) Collect(root, tag, found);
  return found;
}

HRESULT WebElementCollection::toString(BSTR* text) { return GiveText("[object]", text); }
HRESULT WebElementCollection::put_length(LONG) { return E_NOTIMPL; }
HRESULT WebElementCollection::get_length(LONG* length) {
  if (!length) return E_POINTER;
  *length = static_cast<LONG>(elements_.size());
  return S_OK;
}
HRESULT WebElementCollection::get__newEnum(IUnknown** enumerator) {
  if (enumerator) *enumerator = nullptr;
  return E_NOTIMPL;
}

// By index, or by the id or name an element carries (the first that does).
HRESULT WebElementCollection::item(VARIANT name, VARIANT, IDispatch** element) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), item(name, VARIANT{}, element));
  if (!element) return E_POINTER;
  *element = nullptr;
  litehtml::element::ptr chosen;
  if (std::optional<LONG> index = IndexOf(name)) {
    // With three elements, 0 to 2 are valid; -1 or 3 leaves nothing chosen. The sign is tested
    // before the cast, which would turn -1 into a huge index.
    if (*index >= 0 && static_cast<std::size_t>(*index) < elements_.size()) chosen = elements_[static_cast<std::size_t>(*index)];
  } else if (name.vt == VT_BSTR) {
    const std::string wanted = TextOf(name.bstrVal);
    for (const litehtml::element::ptr& candidate : elements_) {
      const char* id = candidate->get_attr("id");
      const char* called = candidate->get_attr("name");
      // Ids and names are compared with case, unlike tags.
      if ((id && wanted == id) || (called && wanted == called)) {
        chosen = candidate;
        break;
      }
    }
  }
  // No match is answered with null and S_OK.
  if (!chosen) return S_OK;
  IHTMLElement* wrapper = nullptr;
  const HRESULT made = WebElement::Give(document_, chosen, &wrapper);
  *element = wrapper;
  return made;
}

HRESULT WebElementCollection::tags(VARIANT tagName, IDispatch** elements) {
  TW_WEB_ON_OWNER_THREAD(document_->OwnerThread(), tags(tagName, elements));
  if (!elements) return E_POINTER;
  *elements = nullptr;
  // Unlike item, which takes numbers as well, this accepts only a string.
  if (tagName.vt != VT_BSTR) return E_INVALIDARG;
  const std::string tag = TextOf(tagName.bstrVal);
  std::vector<litehtml::element::ptr> picked;
  for (const litehtml::element::ptr& element : elements_) {
    const char* name = element->get_tagName();
    if (name && strcasecmp(name, tag.c_str()) == 0) picked.push_back(element);
  }
  // The result is a list of its own, filtered from this one and not from the tree again, so it
  // keeps the same order.
  auto made = WebElementCollection::Make(document_, std::move(picked));
  if (!made) return E_OUTOFMEMORY;
  *elements = static_cast<IHTMLElementCollection*>(made.Detach());
  return S_OK;
}

WebParamElement::WebParamElement(IHTMLElement* element) : element_(element) { element_->AddRef(); }
WebParamElement::~WebParamElement() { element_->Release(); }

HRESULT WebParamElement::Put(const char16_t* attribute, BSTR value) {
  BSTR name = SysAllocString(attribute);
  VARIANT text;
  VariantInit(&text);
  // The VARIANT only borrows the caller's string, so it must not be cleared here.
  text.vt = VT_BSTR;
  text.bstrVal = value;
  const HRESULT put = element_->setAttribute(name, text, 0);
  SysFreeString(name);
  return put;
}

HRESULT WebParamElement::Get(const char16_t* attribute, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  BSTR name = SysAllocString(attribute);
  VARIANT text;
  VariantInit(&text);
  // Flag 2 asks for the text as written, so a "src" or "href" would not be resolved into a full
  // address.
  const HRESULT got = element_->getAttribute(name, 2, &text);
  SysFreeString(name);
  if (FAILED(got)) return got;
  // The string passes to the caller, who frees it; clearing the VARIANT here would free it too
  // early.
  if (text.vt == VT_BSTR) {
    *value = text.bstrVal;
    return S_OK;
  }
  VariantClear(&text);
  // An attribute that isn't there arrives as VT_NULL and is given as empty text.
  return GiveText("", value);
}

}  // namespace tw::web
