// MSXML's DOM document (class CLSID_DOMDocument of CoCreateInstance): an XML text loaded from a
// file (`load`) or given whole (`loadXML`), read as a tree of nodes. Declared in their Windows
// slot order and under their Windows ids, so that code written against them keeps its calls;
// the objects behind them are the xml area's (platform/src/xml/). Loading is synchronous
// whatever `async` says. What a reader of documents has no use for (editing the tree, saving,
// schemas, XPath, transforms) answers E_NOTIMPL. The interfaces other than the node list, the
// attribute map, the parse error, element and document are opaque here.
#pragma once

#include "platform/com/automation.h"

class IXMLDOMDocument;
class IXMLDOMDocumentType;
class IXMLDOMImplementation;
class IXMLDOMElement;
class IXMLDOMDocumentFragment;
class IXMLDOMText;
class IXMLDOMComment;
class IXMLDOMCDATASection;
class IXMLDOMProcessingInstruction;
class IXMLDOMAttribute;
class IXMLDOMEntityReference;
class IXMLDOMNamedNodeMap;
class IXMLDOMParseError;
class IXMLDOMNodeList;

namespace tw {
// The deepest element nesting a document loads with: deeper texts fail to load as a whole, since
// the parser recurses once a level and no document needs more.
inline constexpr int kXmlDomMaxDepth = 256;
}  // namespace tw

enum DOMNodeType : int {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

class IXMLDOMNode : public IDispatch {
 public:
  STDMETHOD(get_nodeName)(BSTR* name) = 0;
  STDMETHOD(get_nodeValue)(VARIANT* value) = 0;
  STDMETHOD(put_nodeValue)(VARIANT value) = 0;
  STDMETHOD(get_nodeType)(DOMNodeType* type) = 0;
  STDMETHOD(get_parentNode)(IXMLDOMNode** parent) = 0;
  STDMETHOD(get_childNodes)(IXMLDOMNodeList** children) = 0;
  STDMETHOD(get_firstChild)(IXMLDOMNode** child) = 0;
  STDMETHOD(get_lastChild)(IXMLDOMNode** child) = 0;
  STDMETHOD(get_previousSibling)(IXMLDOMNode** sibling) = 0;
  STDMETHOD(get_nextSibling)(IXMLDOMNode** sibling) = 0;
  STDMETHOD(get_attributes)(IXMLDOMNamedNodeMap** attributes) = 0;
  STDMETHOD(insertBefore)(IXMLDOMNode* child, VARIANT before, IXMLDOMNode** inserted) = 0;
  STDMETHOD(replaceChild)(IXMLDOMNode* child, IXMLDOMNode* old, IXMLDOMNode** replaced) = 0;
  STDMETHOD(removeChild)(IXMLDOMNode* child, IXMLDOMNode** removed) = 0;
  STDMETHOD(appendChild)(IXMLDOMNode* child, IXMLDOMNode** appended) = 0;
  STDMETHOD(hasChildNodes)(VARIANT_BOOL* has) = 0;
  STDMETHOD(get_ownerDocument)(IXMLDOMDocument** document) = 0;
  STDMETHOD(cloneNode)(VARIANT_BOOL deep, IXMLDOMNode** copy) = 0;
  STDMETHOD(get_nodeTypeString)(BSTR* type) = 0;
  STDMETHOD(get_text)(BSTR* text) = 0;
  STDMETHOD(put_text)(BSTR text) = 0;
  STDMETHOD(get_specified)(VARIANT_BOOL* specified) = 0;
  STDMETHOD(get_definition)(IXMLDOMNode** definition) = 0;
  STDMETHOD(get_nodeTypedValue)(VARIANT* value) = 0;
  STDMETHOD(put_nodeTypedValue)(VARIANT value) = 0;
  STDMETHOD(get_dataType)(VARIANT* type) = 0;
  STDMETHOD(put_dataType)(BSTR type) = 0;
  STDMETHOD(get_xml)(BSTR* xml) = 0;
  STDMETHOD(transformNode)(IXMLDOMNode* stylesheet, BSTR* result) = 0;
  STDMETHOD(selectNodes)(BSTR query, IXMLDOMNodeList** nodes) = 0;
  STDMETHOD(selectSingleNode)(BSTR query, IXMLDOMNode** node) = 0;
  STDMETHOD(get_parsed)(VARIANT_BOOL* parsed) = 0;
  STDMETHOD(get_namespaceURI)(BSTR* uri) = 0;
  STDMETHOD(get_prefix)(BSTR* prefix) = 0;
  STDMETHOD(get_baseName)(BSTR* name) = 0;
  STDMETHOD(transformNodeToObject)(IXMLDOMNode* stylesheet, VARIANT output) = 0;
};
TW_DECLARE_INTERFACE_ID(IXMLDOMNode, "2933BF80-7B36-11D2-B20E-00C04F983E60")
inline constexpr IID IID_IXMLDOMNode = tw::GuidFromText("2933BF80-7B36-11D2-B20E-00C04F983E60");

// Nodes in document order; `item` past the end gives null and S_FALSE.
class IXMLDOMNodeList : public IDispatch {
 public:
  STDMETHOD(get_item)(LONG index, IXMLDOMNode** node) = 0;
  STDMETHOD(get_length)(LONG* length) = 0;
  STDMETHOD(nextNode)(IXMLDOMNode** node) = 0;
  STDMETHOD(reset)() = 0;
  STDMETHOD(get__newEnum)(IUnknown** enumerator) = 0;
};
TW_DECLARE_INTERFACE_ID(IXMLDOMNodeList, "2933BF82-7B36-11D2-B20E-00C04F983E60")
inline constexpr IID IID_IXMLDOMNodeList = tw::GuidFromText("2933BF82-7B36-11D2-B20E-00C04F983E60");

// An element's attributes, each an IXMLDOMNode of type NODE_ATTRIBUTE (its name and its value as
// nodeValue and text), in the order they were written.
class IXMLDOMNamedNodeMap : public IDispatch {
 public:
  STDMETHOD(getNamedItem)(BSTR name, IXMLDOMNode** item) = 0;
  STDMETHOD(setNamedItem)(IXMLDOMNode* item, IXMLDOMNode** replaced) = 0;
  STDMETHOD(removeNamedItem)(BSTR name, IXMLDOMNode** removed) = 0;
  STDMETHOD(get_item)(LONG index, IXMLDOMNode** item) = 0;
  STDMETHOD(get_length)(LONG* length) = 0;
  STDMETHOD(getQualifiedItem)(BSTR baseName, BSTR namespaceUri, IXMLDOMNode** item) = 0;
  STDMETHOD(removeQualifiedItem)(BSTR baseName, BSTR namespaceUri, IXMLDOMNode** removed) = 0;
  STDMETHOD(nextNode)(IXMLDOMNode** item) = 0;
  STDMETHOD(reset)() = 0;
  STDMETHOD(get__newEnum)(IUnknown** enumerator) = 0;
};
TW_DECLARE_INTERFACE_ID(IXMLDOMNamedNodeMap, "2933BF83-7B36-11D2-B20E-00C04F983E60")
inline constexpr IID IID_IXMLDOMNamedNodeMap = tw::GuidFromText("2933BF83-7B36-11D2-B20E-00C04F983E60");

// Why the last load failed: errorCode 0 and empty texts after a load that succeeded.
class IXMLDOMParseError : public IDispatch {
 public:
  STDMETHOD(get_errorCode)(LONG* code) = 0;
  STDMETHOD(get_url)(BSTR* url) = 0;
  STDMETHOD(get_reason)(BSTR* reason) = 0;
  STDMETHOD(get_srcText)(BSTR* text) = 0;
  STDMETHOD(get_line)(LONG* line) = 0;
  STDMETHOD(get_linepos)(LONG* position) = 0;
  STDMETHOD(get_filepos)(LONG* position) = 0;
};
TW_DECLARE_INTERFACE_ID(IXMLDOMParseError, "3EFAA426-272F-11D2-836F-0000F87A7782")
inline constexpr IID IID_IXMLDOMParseError = tw::GuidFromText("3EFAA426-272F-11D2-836F-0000F87A7782");

class IXMLDOMElement : public IXMLDOMNode {
 public:
  STDMETHOD(get_tagName)(BSTR* name) = 0;
  // An attribute's text; VT_NULL and S_FALSE when the element has none of that name.
  STDMETHOD(getAttribute)(BSTR name, VARIANT* value) = 0;
  STDMETHOD(setAttribute)(BSTR name, VARIANT value) = 0;
  STDMETHOD(removeAttribute)(BSTR name) = 0;
  STDMETHOD(getAttributeNode)(BSTR name, IXMLDOMAttribute** attribute) = 0;
  STDMETHOD(setAttributeNode)(IXMLDOMAttribute* attribute, IXMLDOMAttribute** old) = 0;
  STDMETHOD(removeAttributeNode)(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) = 0;
  // The elements below this one named `name` ("*" for all), in document order.
  STDMETHOD(getElementsByTagName)(BSTR name, IXMLDOMNodeList** elements) = 0;
  STDMETHOD(normalize)() = 0;
};
TW_DECLARE_INTERFACE_ID(IXMLDOMElement, "2933BF86-7B36-11D2-B20E-00C04F983E60")
inline constexpr IID IID_IXMLDOMElement = tw::GuidFromText("2933BF86-7B36-11D2-B20E-00C04F983E60");

class IXMLDOMDocument : public IXMLDOMNode {
 public:
  STDMETHOD(get_doctype)(IXMLDOMDocumentType** type) = 0;
  STDMETHOD(get_implementation)(IXMLDOMImplementation** implementation) = 0;
  // The root element; null and S_FALSE before a text was loaded.
  STDMETHOD(get_documentElement)(IXMLDOMElement** element) = 0;
  STDMETHOD(putref_documentElement)(IXMLDOMElement* element) = 0;
  STDMETHOD(createElement)(BSTR name, IXMLDOMElement** element) = 0;
  STDMETHOD(createDocumentFragment)(IXMLDOMDocumentFragment** fragment) = 0;
  STDMETHOD(createTextNode)(BSTR text, IXMLDOMText** node) = 0;
  STDMETHOD(createComment)(BSTR text, IXMLDOMComment** node) = 0;
  STDMETHOD(createCDATASection)(BSTR text, IXMLDOMCDATASection** node) = 0;
  STDMETHOD(createProcessingInstruction)(BSTR target, BSTR data, IXMLDOMProcessingInstruction** node) = 0;
  STDMETHOD(createAttribute)(BSTR name, IXMLDOMAttribute** attribute) = 0;
  STDMETHOD(createEntityReference)(BSTR name, IXMLDOMEntityReference** reference) = 0;
  STDMETHOD(getElementsByTagName)(BSTR name, IXMLDOMNodeList** elements) = 0;
  STDMETHOD(createNode)(VARIANT type, BSTR name, BSTR namespaceUri, IXMLDOMNode** node) = 0;
  STDMETHOD(nodeFromID)(BSTR id, IXMLDOMNode** node) = 0;
  // Reads the file the path names (a BSTR; a "file:" address is taken too). *success is
  // VARIANT_TRUE and S_OK when it was well-formed XML; VARIANT_FALSE and S_FALSE otherwise (no
  // file, a malformed text), with the document empty.
  STDMETHOD(load)(VARIANT source, VARIANT_BOOL* success) = 0;
  STDMETHOD(get_readyState)(LONG* state) = 0;
  STDMETHOD(get_parseError)(IXMLDOMParseError** error) = 0;
  STDMETHOD(get_url)(BSTR* url) = 0;
  STDMETHOD(get_async)(VARIANT_BOOL* async) = 0;
  STDMETHOD(put_async)(VARIANT_BOOL async) = 0;
  STDMETHOD(abort)() = 0;
  // The same for a text given whole.
  STDMETHOD(loadXML)(BSTR xml, VARIANT_BOOL* success) = 0;
  STDMETHOD(save)(VARIANT destination) = 0;
  STDMETHOD(get_validateOnParse)(VARIANT_BOOL* validate) = 0;
  STDMETHOD(put_validateOnParse)(VARIANT_BOOL validate) = 0;
  STDMETHOD(get_resolveExternals)(VARIANT_BOOL* resolve) = 0;
  STDMETHOD(put_resolveExternals)(VARIANT_BOOL resolve) = 0;
  STDMETHOD(get_preserveWhiteSpace)(VARIANT_BOOL* preserve) = 0;
  STDMETHOD(put_preserveWhiteSpace)(VARIANT_BOOL preserve) = 0;
  STDMETHOD(put_onreadystatechange)(VARIANT handler) = 0;
  STDMETHOD(put_ondataavailable)(VARIANT handler) = 0;
  STDMETHOD(put_ontransformnode)(VARIANT handler) = 0;
};
TW_DECLARE_INTERFACE_ID(IXMLDOMDocument, "2933BF81-7B36-11D2-B20E-00C04F983E60")
inline constexpr IID IID_IXMLDOMDocument = tw::GuidFromText("2933BF81-7B36-11D2-B20E-00C04F983E60");

inline constexpr CLSID CLSID_DOMDocument = tw::GuidFromText("2933BF90-7B36-11D2-B20E-00C04F983E60");
