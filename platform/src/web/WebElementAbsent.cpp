// What an element of a page shown for reading has no use for: E_NOTIMPL, out-values cleared.
#include "web/WebElement.h"

namespace tw::web {

// Refuses the parts of IHTMLElement that this element doesn't support. Each getter first sets its
// out-value to null, zero, VARIANT_FALSE or an empty VARIANT, so a caller that ignores the result
// still reads something defined; a null out-pointer is accepted and gives the same E_NOTIMPL.
// Neither the element nor the document is touched, so no step onto the owner thread is needed.
HRESULT WebElement::put_language(BSTR) {
  return E_NOTIMPL;
}
HRESULT WebElement::get_language(BSTR* language) {
  if (language) *language = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement::scrollIntoView(VARIANT) {
  return E_NOTIMPL;
}
HRESULT WebElement::get_sourceIndex(LONG* index) {
  if (index) *index = 0;
  return E_NOTIMPL;
}
HRESULT WebElement::get_recordNumber(VARIANT* number) {
  // VariantInit sets VT_EMPTY without freeing earlier content, so the caller may pass an
  // uninitialised VARIANT.
  if (number) VariantInit(number);
  return E_NOTIMPL;
}
HRESULT WebElement::put_innerText(BSTR) {
  return E_NOTIMPL;
}
HRESULT WebElement::put_outerHTML(BSTR) {
  return E_NOTIMPL;
}
HRESULT WebElement::put_outerText(BSTR) {
  return E_NOTIMPL;
}
HRESULT WebElement::insertAdjacentHTML(BSTR, BSTR) {
  return E_NOTIMPL;
}
HRESULT WebElement::insertAdjacentText(BSTR, BSTR) {
  return E_NOTIMPL;
}
HRESULT WebElement::get_parentTextEdit(IHTMLElement** parent) {
  if (parent) *parent = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement::get_isTextEdit(VARIANT_BOOL* isTextEdit) {
  if (isTextEdit) *isTextEdit = VARIANT_FALSE;
  return E_NOTIMPL;
}
HRESULT WebElement::get_filters(IHTMLFiltersCollection** filters) {
  if (filters) *filters = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement::get_children(IDispatch** children) {
  if (children) *children = nullptr;
  return E_NOTIMPL;
}
HRESULT WebElement::get_all(IDispatch** all) {
  if (all) *all = nullptr;
  return E_NOTIMPL;
}

}  // namespace tw::web
