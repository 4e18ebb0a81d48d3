// The xml area's DOM document: a text parsed by rapidxml into one tree that the document, its
// nodes and their lists share, each holding the tree. Nodes are made when asked for (two answers
// for one node are two objects). Texts come from outside (feeds, downloaded lists), so a text
// nesting deeper than kXmlMaxDepth elements is refused before rapidxml, which recurses per
// level, sees it, and no DTD is read: entities other than XML's own are never expanded and
// nothing external is fetched. Any thread; a document is not changed by two at once.
#pragma once

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/apartment.h"
#include "platform/com/object.h"
#include "platform/msxml.h"
#include "web/WebScriptless.h"

namespace tw::xml {

using Node = rapidxml::xml_node<char>;
using Attribute = rapidxml::xml_attribute<char>;

inline constexpr int kXmlMaxDepth = tw::kXmlDomMaxDepth;

// Whether the text's elements nest at most `bound` deep, counted in one pass; comments, CDATA,
// declarations and quoted attribute values are passed over.
bool NestsWithin(std::string_view text, int bound);

// A parsed text: the bytes rapidxml parsed in place, and its tree.
struct XmlTree {
  std::vector<char> text;
  rapidxml::xml_document<char> document;
};

// The node members, which a node and the document each answer for themselves.
#define TW_XML_NODE_MEMBERS \
  STDMETHOD(get_nodeName)(BSTR* name) override; \
  STDMETHOD(get_nodeValue)(VARIANT* value) override; \
  STDMETHOD(put_nodeValue)(VARIANT value) override; \
  STDMETHOD(get_nodeType)(DOMNodeType* type) override; \
  STDMETHOD(get_parentNode)(IXMLDOMNode** parent) override; \
  STDMETHOD(get_childNodes)(IXMLDOMNodeList** children) override; \
  STDMETHOD(get_firstChild)(IXMLDOMNode** child) override; \
  STDMETHOD(get_lastChild)(IXMLDOMNode** child) override; \
  STDMETHOD(get_previousSibling)(IXMLDOMNode** sibling) override; \
  STDMETHOD(get_nextSibling)(IXMLDOMNode** sibling) override; \
  STDMETHOD(get_attributes)(IXMLDOMNamedNodeMap** attributes) override; \
  STDMETHOD(insertBefore)(IXMLDOMNode* child, VARIANT before, IXMLDOMNode** inserted) override; \
  STDMETHOD(replaceChild)(IXMLDOMNode* child, IXMLDOMNode* old, IXMLDOMNode** replaced) override; \
  STDMETHOD(removeChild)(IXMLDOMNode* child, IXMLDOMNode** removed) override; \
  STDMETHOD(appendChild)(IXMLDOMNode* child, IXMLDOMNode** appended) override; \
  STDMETHOD(hasChildNodes)(VARIANT_BOOL* has) override; \
  STDMETHOD(get_ownerDocument)(IXMLDOMDocument** document) override; \
  STDMETHOD(cloneNode)(VARIANT_BOOL deep, IXMLDOMNode** copy) override; \
  STDMETHOD(get_nodeTypeString)(BSTR* type) override; \
  STDMETHOD(get_text)(BSTR* text) override; \
  STDMETHOD(put_text)(BSTR text) override; \
  STDMETHOD(get_specified)(VARIANT_BOOL* specified) override; \
  STDMETHOD(get_definition)(IXMLDOMNode** definition) override; \
  STDMETHOD(get_nodeTypedValue)(VARIANT* value) override; \
  STDMETHOD(put_nodeTypedValue)(VARIANT value) override; \
  STDMETHOD(get_dataType)(VARIANT* type) override; \
  STDMETHOD(put_dataType)(BSTR type) override; \
  STDMETHOD(get_xml)(BSTR* xml) override; \
  STDMETHOD(transformNode)(IXMLDOMNode* stylesheet, BSTR* result) override; \
  STDMETHOD(selectNodes)(BSTR query, IXMLDOMNodeList** nodes) override; \
  STDMETHOD(selectSingleNode)(BSTR query, IXMLDOMNode** node) override; \
  STDMETHOD(get_parsed)(VARIANT_BOOL* parsed) override; \
  STDMETHOD(get_namespaceURI)(BSTR* uri) override; \
  STDMETHOD(get_prefix)(BSTR* prefix) override; \
  STDMETHOD(get_baseName)(BSTR* name) override; \
  STDMETHOD(transformNodeToObject)(IXMLDOMNode* stylesheet, VARIANT output) override;

// One node of the tree: an element answers IXMLDOMElement too, the others (text, comments...)
// IXMLDOMNode only. An attribute is a node of its element's (`attribute_` set), with no parent,
// children or siblings.
class XmlNode final
    : public tw::ComObject<XmlNode, tw::AlsoAnswers<tw::web::Scriptless<IXMLDOMElement>, tw::kInterfaceId<IXMLDOMNode>,
                                                     tw::kInterfaceId<IDispatch>, tw::kInterfaceId<IAgileObject>>> {
 public:
  XmlNode(std::shared_ptr<XmlTree> tree, Node* node, Attribute* attribute = nullptr)
      : tree_(std::move(tree)), node_(node), attribute_(attribute) {}
  // The node (or the element's attribute) as IXMLDOMNode into *out: null and S_FALSE for none.
  static HRESULT Give(const std::shared_ptr<XmlTree>& tree, Node* node, IXMLDOMNode** out, Attribute* attribute = nullptr);
  STDMETHOD(QueryInterface)(REFIID iid, void** out) override;

  TW_XML_NODE_MEMBERS
  STDMETHOD(get_tagName)(BSTR* name) override;
  STDMETHOD(getAttribute)(BSTR name, VARIANT* value) override;
  STDMETHOD(setAttribute)(BSTR name, VARIANT value) override;
  STDMETHOD(removeAttribute)(BSTR name) override;
  STDMETHOD(getAttributeNode)(BSTR name, IXMLDOMAttribute** attribute) override;
  STDMETHOD(setAttributeNode)(IXMLDOMAttribute* attribute, IXMLDOMAttribute** old) override;
  STDMETHOD(removeAttributeNode)(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) override;
  STDMETHOD(getElementsByTagName)(BSTR name, IXMLDOMNodeList** elements) override;
  STDMETHOD(normalize)() override;

 private:
  std::shared_ptr<XmlTree> tree_;
  Node* node_;
  Attribute* attribute_;
};

// An element's attributes in the order they were written, with the position nextNode has come to.
class XmlAttributeMap final
    : public tw::ComObject<XmlAttributeMap, tw::AlsoAnswers<tw::web::Scriptless<IXMLDOMNamedNodeMap>,
                                                             tw::kInterfaceId<IDispatch>, tw::kInterfaceId<IAgileObject>>> {
 public:
  XmlAttributeMap(std::shared_ptr<XmlTree> tree, Node* element);

  STDMETHOD(getNamedItem)(BSTR name, IXMLDOMNode** item) override;
  STDMETHOD(setNamedItem)(IXMLDOMNode* item, IXMLDOMNode** replaced) override;
  STDMETHOD(removeNamedItem)(BSTR name, IXMLDOMNode** removed) override;
  STDMETHOD(get_item)(LONG index, IXMLDOMNode** item) override;
  STDMETHOD(get_length)(LONG* length) override;
  STDMETHOD(getQualifiedItem)(BSTR baseName, BSTR namespaceUri, IXMLDOMNode** item) override;
  STDMETHOD(removeQualifiedItem)(BSTR baseName, BSTR namespaceUri, IXMLDOMNode** removed) override;
  STDMETHOD(nextNode)(IXMLDOMNode** item) override;
  STDMETHOD(reset)() override;
  STDMETHOD(get__newEnum)(IUnknown** enumerator) override;

 private:
  std::shared_ptr<XmlTree> tree_;
  Node* element_;
  std::vector<Attribute*> attributes_;
  std::size_t next_ = 0;
};

// What the last load of a document gave: code 0 for a text that loaded.
class XmlParseError final
    : public tw::ComObject<XmlParseError, tw::AlsoAnswers<tw::web::Scriptless<IXMLDOMParseError>, tw::kInterfaceId<IDispatch>,
                                                           tw::kInterfaceId<IAgileObject>>> {
 public:
  XmlParseError(LONG code, std::string reason, LONG filePosition, std::string url)
      : code_(code), reason_(std::move(reason)), filePosition_(filePosition), url_(std::move(url)) {}

  STDMETHOD(get_errorCode)(LONG* code) override;
  STDMETHOD(get_url)(BSTR* url) override;
  STDMETHOD(get_reason)(BSTR* reason) override;
  STDMETHOD(get_srcText)(BSTR* text) override;
  STDMETHOD(get_line)(LONG* line) override;
  STDMETHOD(get_linepos)(LONG* position) override;
  STDMETHOD(get_filepos)(LONG* position) override;

 private:
  LONG code_;
  std::string reason_;
  LONG filePosition_;
  std::string url_;
};

// Nodes in document order, with the position nextNode has come to.
class XmlNodeList final
    : public tw::ComObject<XmlNodeList, tw::AlsoAnswers<tw::web::Scriptless<IXMLDOMNodeList>, tw::kInterfaceId<IDispatch>,
                                                         tw::kInterfaceId<IAgileObject>>> {
 public:
  XmlNodeList(std::shared_ptr<XmlTree> tree, std::vector<Node*> nodes) : tree_(std::move(tree)), nodes_(std::move(nodes)) {}
  // The elements below `root` (not itself) named `name`, or all for "*", in document order.
  static std::vector<Node*> ElementsNamed(Node* root, const std::string& name);

  STDMETHOD(get_item)(LONG index, IXMLDOMNode** node) override;
  STDMETHOD(get_length)(LONG* length) override;
  STDMETHOD(nextNode)(IXMLDOMNode** node) override;
  STDMETHOD(reset)() override;
  STDMETHOD(get__newEnum)(IUnknown** enumerator) override;

 private:
  std::shared_ptr<XmlTree> tree_;
  std::vector<Node*> nodes_;
  std::size_t next_ = 0;
};

class XmlDocument final
    : public tw::ComObject<XmlDocument, tw::AlsoAnswers<tw::web::Scriptless<IXMLDOMDocument>, tw::kInterfaceId<IXMLDOMNode>,
                                                         tw::kInterfaceId<IDispatch>, tw::kInterfaceId<IAgileObject>>> {
 public:
  XmlDocument() = default;

  TW_XML_NODE_MEMBERS
  STDMETHOD(get_doctype)(IXMLDOMDocumentType** type) override;
  STDMETHOD(get_implementation)(IXMLDOMImplementation** implementation) override;
  STDMETHOD(get_documentElement)(IXMLDOMElement** element) override;
  STDMETHOD(putref_documentElement)(IXMLDOMElement* element) override;
  STDMETHOD(createElement)(BSTR name, IXMLDOMElement** element) override;
  STDMETHOD(createDocumentFragment)(IXMLDOMDocumentFragment** fragment) override;
  STDMETHOD(createTextNode)(BSTR text, IXMLDOMText** node) override;
  STDMETHOD(createComment)(BSTR text, IXMLDOMComment** node) override;
  STDMETHOD(createCDATASection)(BSTR text, IXMLDOMCDATASection** node) override;
  STDMETHOD(createProcessingInstruction)(BSTR target, BSTR data, IXMLDOMProcessingInstruction** node) override;
  STDMETHOD(createAttribute)(BSTR name, IXMLDOMAttribute** attribute) override;
  STDMETHOD(createEntityReference)(BSTR name, IXMLDOMEntityReference** reference) override;
  STDMETHOD(getElementsByTagName)(BSTR name, IXMLDOMNodeList** elements) override;
  STDMETHOD(createNode)(VARIANT type, BSTR name, BSTR namespaceUri, IXMLDOMNode** node) override;
  STDMETHOD(nodeFromID)(BSTR id, IXMLDOMNode** node) override;
  STDMETHOD(load)(VARIANT source, VARIANT_BOOL* success) override;
  STDMETHOD(get_readyState)(LONG* state) override;
  STDMETHOD(get_parseError)(IXMLDOMParseError** error) override;
  STDMETHOD(get_url)(BSTR* url) override;
  STDMETHOD(get_async)(VARIANT_BOOL* async) override;
  STDMETHOD(put_async)(VARIANT_BOOL async) override;
  STDMETHOD(abort)() override;
  STDMETHOD(loadXML)(BSTR xml, VARIANT_BOOL* success) override;
  STDMETHOD(save)(VARIANT destination) override;
  STDMETHOD(get_validateOnParse)(VARIANT_BOOL* validate) override;
  STDMETHOD(put_validateOnParse)(VARIANT_BOOL validate) override;
  STDMETHOD(get_resolveExternals)(VARIANT_BOOL* resolve) override;
  STDMETHOD(put_resolveExternals)(VARIANT_BOOL resolve) override;
  STDMETHOD(get_preserveWhiteSpace)(VARIANT_BOOL* preserve) override;
  STDMETHOD(put_preserveWhiteSpace)(VARIANT_BOOL preserve) override;
  STDMETHOD(put_onreadystatechange)(VARIANT handler) override;
  STDMETHOD(put_ondataavailable)(VARIANT handler) override;
  STDMETHOD(put_ontransformnode)(VARIANT handler) override;

 private:
  // Parses the UTF-8 text into a new tree; false (the document left empty, the reason kept for
  // parseError) when it is no well-formed XML or nests deeper than kXmlMaxDepth.
  bool Parse(std::string text);
  void Fail(std::string reason, LONG filePosition);

  std::shared_ptr<XmlTree> tree_;
  LONG errorCode_ = 0;
  std::string errorReason_;
  LONG errorPosition_ = 0;
  std::string url_;
  bool async_ = true;
  bool validate_ = true;
  bool resolve_ = false;
  bool preserveWhiteSpace_ = false;
};

// The texts below a node joined, as `text` gives them: each text's outer white space trimmed
// unless `preserve` (the document's preserveWhiteSpace).
std::string TextBelow(const Node* node, bool preserve);
// The node as markup, as `xml` gives it: texts and attribute values escaped, CDATA sections and
// comments as written, an element without children closed by "/>".
void AppendMarkup(const Node* node, std::string& out);

}  // namespace tw::xml
