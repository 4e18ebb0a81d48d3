// What a reader of documents has no use for: E_NOTIMPL, out-values cleared.
#include "xml/XmlDom.h"

namespace tw::xml {

HRESULT XmlNode::put_nodeValue(VARIANT) { return E_NOTIMPL; }
HRESULT XmlNode::insertBefore(IXMLDOMNode*, VARIANT, IXMLDOMNode** inserted) {
  if (inserted) *inserted = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::replaceChild(IXMLDOMNode*, IXMLDOMNode*, IXMLDOMNode** replaced) {
  if (replaced) *replaced = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::removeChild(IXMLDOMNode*, IXMLDOMNode** removed) {
  if (removed) *removed = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::appendChild(IXMLDOMNode*, IXMLDOMNode** appended) {
  if (appended) *appended = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::cloneNode(VARIANT_BOOL, IXMLDOMNode** copy) {
  if (copy) *copy = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::put_text(BSTR) { return E_NOTIMPL; }
HRESULT XmlNode::get_specified(VARIANT_BOOL* specified) {
  if (specified) *specified = 0;
  return E_NOTIMPL;
}
HRESULT XmlNode::get_definition(IXMLDOMNode** definition) {
  if (definition) *definition = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::get_nodeTypedValue(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT XmlNode::put_nodeTypedValue(VARIANT) { return E_NOTIMPL; }
HRESULT XmlNode::get_dataType(VARIANT* type) {
  if (type) VariantInit(type);
  return E_NOTIMPL;
}
HRESULT XmlNode::put_dataType(BSTR) { return E_NOTIMPL; }
HRESULT XmlNode::transformNode(IXMLDOMNode*, BSTR* result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::selectNodes(BSTR, IXMLDOMNodeList** nodes) {
  if (nodes) *nodes = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::selectSingleNode(BSTR, IXMLDOMNode** node) {
  if (node) *node = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::get_parsed(VARIANT_BOOL* parsed) {
  if (parsed) *parsed = 0;
  return E_NOTIMPL;
}
HRESULT XmlNode::get_namespaceURI(BSTR* uri) {
  if (uri) *uri = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::get_prefix(BSTR* prefix) {
  if (prefix) *prefix = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::transformNodeToObject(IXMLDOMNode*, VARIANT) { return E_NOTIMPL; }
HRESULT XmlNode::setAttribute(BSTR, VARIANT) { return E_NOTIMPL; }
HRESULT XmlNode::removeAttribute(BSTR) { return E_NOTIMPL; }
HRESULT XmlNode::getAttributeNode(BSTR, IXMLDOMAttribute** attribute) {
  if (attribute) *attribute = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::setAttributeNode(IXMLDOMAttribute*, IXMLDOMAttribute** old) {
  if (old) *old = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::removeAttributeNode(IXMLDOMAttribute*, IXMLDOMAttribute** removed) {
  if (removed) *removed = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNode::normalize() { return E_NOTIMPL; }
HRESULT XmlDocument::get_nodeValue(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT XmlDocument::put_nodeValue(VARIANT) { return E_NOTIMPL; }
HRESULT XmlDocument::get_previousSibling(IXMLDOMNode** sibling) {
  if (sibling) *sibling = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::get_nextSibling(IXMLDOMNode** sibling) {
  if (sibling) *sibling = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::get_attributes(IXMLDOMNamedNodeMap** attributes) {
  if (attributes) *attributes = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::insertBefore(IXMLDOMNode*, VARIANT, IXMLDOMNode** inserted) {
  if (inserted) *inserted = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::replaceChild(IXMLDOMNode*, IXMLDOMNode*, IXMLDOMNode** replaced) {
  if (replaced) *replaced = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::removeChild(IXMLDOMNode*, IXMLDOMNode** removed) {
  if (removed) *removed = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::appendChild(IXMLDOMNode*, IXMLDOMNode** appended) {
  if (appended) *appended = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::get_ownerDocument(IXMLDOMDocument** document) {
  if (document) *document = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::cloneNode(VARIANT_BOOL, IXMLDOMNode** copy) {
  if (copy) *copy = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::put_text(BSTR) { return E_NOTIMPL; }
HRESULT XmlDocument::get_specified(VARIANT_BOOL* specified) {
  if (specified) *specified = 0;
  return E_NOTIMPL;
}
HRESULT XmlDocument::get_definition(IXMLDOMNode** definition) {
  if (definition) *definition = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::get_nodeTypedValue(VARIANT* value) {
  if (value) VariantInit(value);
  return E_NOTIMPL;
}
HRESULT XmlDocument::put_nodeTypedValue(VARIANT) { return E_NOTIMPL; }
HRESULT XmlDocument::get_dataType(VARIANT* type) {
  if (type) VariantInit(type);
  return E_NOTIMPL;
}
HRESULT XmlDocument::put_dataType(BSTR) { return E_NOTIMPL; }
HRESULT XmlDocument::transformNode(IXMLDOMNode*, BSTR* result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::selectNodes(BSTR, IXMLDOMNodeList** nodes) {
  if (nodes) *nodes = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::selectSingleNode(BSTR, IXMLDOMNode** node) {
  if (node) *node = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::get_parsed(VARIANT_BOOL* parsed) {
  if (parsed) *parsed = 0;
  return E_NOTIMPL;
}
HRESULT XmlDocument::get_namespaceURI(BSTR* uri) {
  if (uri) *uri = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::get_prefix(BSTR* prefix) {
  if (prefix) *prefix = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::get_baseName(BSTR* name) {
  if (name) *name = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::transformNodeToObject(IXMLDOMNode*, VARIANT) { return E_NOTIMPL; }
HRESULT XmlDocument::get_doctype(IXMLDOMDocumentType** type) {
  if (type) *type = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::get_implementation(IXMLDOMImplementation** implementation) {
  if (implementation) *implementation = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::putref_documentElement(IXMLDOMElement*) { return E_NOTIMPL; }
HRESULT XmlDocument::createElement(BSTR, IXMLDOMElement** element) {
  if (element) *element = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::createDocumentFragment(IXMLDOMDocumentFragment** fragment) {
  if (fragment) *fragment = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::createTextNode(BSTR, IXMLDOMText** node) {
  if (node) *node = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::createComment(BSTR, IXMLDOMComment** node) {
  if (node) *node = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::createCDATASection(BSTR, IXMLDOMCDATASection** node) {
  if (node) *node = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::createProcessingInstruction(BSTR, BSTR, IXMLDOMProcessingInstruction** node) {
  if (node) *node = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::createAttribute(BSTR, IXMLDOMAttribute** attribute) {
  if (attribute) *attribute = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::createEntityReference(BSTR, IXMLDOMEntityReference** reference) {
  if (reference) *reference = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::createNode(VARIANT, BSTR, BSTR, IXMLDOMNode** node) {
  if (node) *node = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::nodeFromID(BSTR, IXMLDOMNode** node) {
  if (node) *node = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlDocument::abort() { return E_NOTIMPL; }
HRESULT XmlDocument::save(VARIANT) { return E_NOTIMPL; }
HRESULT XmlDocument::put_onreadystatechange(VARIANT) { return E_NOTIMPL; }
HRESULT XmlDocument::put_ondataavailable(VARIANT) { return E_NOTIMPL; }
HRESULT XmlDocument::put_ontransformnode(VARIANT) { return E_NOTIMPL; }
HRESULT XmlNodeList::get__newEnum(IUnknown** enumerator) {
  if (enumerator) *enumerator = nullptr;
  return E_NOTIMPL;
}


HRESULT XmlAttributeMap::setNamedItem(IXMLDOMNode*, IXMLDOMNode** replaced) {
  if (replaced) *replaced = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlAttributeMap::removeNamedItem(BSTR, IXMLDOMNode** removed) {
  if (removed) *removed = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlAttributeMap::getQualifiedItem(BSTR, BSTR, IXMLDOMNode** item) {
  if (item) *item = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlAttributeMap::removeQualifiedItem(BSTR, BSTR, IXMLDOMNode** removed) {
  if (removed) *removed = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlAttributeMap::get__newEnum(IUnknown** enumerator) {
  if (enumerator) *enumerator = nullptr;
  return E_NOTIMPL;
}

}  // namespace tw::xml
