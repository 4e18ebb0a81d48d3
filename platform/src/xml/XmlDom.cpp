/*
 * Reads XML from a string or a file into a rapidxml tree and answers for it through the IXMLDOM
 * interfaces. load and loadXML both lead to Parse, which checks the nesting, parses a private copy
 * of the text and keeps the tree only if it holds an element; without a tree the document has no
 * children. Nodes, lists and attribute maps are made anew on request. They point into the tree and
 * share its ownership, so they stay usable after the document loads something else. A node or
 * attribute that is not there is reported as S_FALSE with an empty result rather than as an error.
 */
#include "xml/XmlDom.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/com/unknown.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace tw::xml {

namespace {

// In the class table from the start, as the system's own parser is on Windows.
const DWORD g_domDocumentClass = tw::RegisterComClass(CLSID_DOMDocument, [](IUnknown*, REFIID riid, void** object) {
  // QueryInterface adds the reference the creator of the object receives, and fails the creation
  // when the interface asked for is not supported.
  auto document = XmlDocument::Make();
  return document ? document->QueryInterface(riid, object) : E_OUTOFMEMORY;
});

using tw::web::GiveText;
using tw::web::TextOf;

std::string NameOf(const Node* node) { return std::string(node->name(), node->name_size()); }

// The XML declaration is reported as a processing instruction. Parse asks rapidxml for
// declarations and comments but not for other instructions or doctypes, so those two kinds do not
// arise from a load.
DOMNodeType TypeOf(const Node* node) {
  switch (node->type()) {
    case rapidxml::node_document: return NODE_DOCUMENT;
    case rapidxml::node_element: return NODE_ELEMENT;
    case rapidxml::node_data: return NODE_TEXT;
    case rapidxml::node_cdata: return NODE_CDATA_SECTION;
    case rapidxml::node_comment: return NODE_COMMENT;
    case rapidxml::node_declaration:
    case rapidxml::node_pi: return NODE_PROCESSING_INSTRUCTION;
    case rapidxml::node_doctype: return NODE_DOCUMENT_TYPE;
  }
  return NODE_INVALID;
}

// The name MSXML gives a node: an element's tag, "#text" and the like for the others.
std::string NodeName(const Node* node) {
  switch (node->type()) {
    case rapidxml::node_element:
    case rapidxml::node_pi: return NameOf(node);
    // rapidxml gives a declaration node no name, so the name is supplied here.
    case rapidxml::node_declaration: return "xml";
    case rapidxml::node_data: return "#text";
    case rapidxml::node_cdata: return "#cdata-section";
    case rapidxml::node_comment: return "#comment";
    case rapidxml::node_document: return "#document";
    case rapidxml::node_doctype: return "#doctype";
  }
  return {};
}

const char* TypeString(DOMNodeType type) {
  switch (type) {
    case NODE_ELEMENT: return "element";
    case NODE_TEXT: return "text";
    case NODE_CDATA_SECTION: return "cdatasection";
    case NODE_COMMENT: return "comment";
    case NODE_PROCESSING_INSTRUCTION: return "processinginstruction";
    case NODE_DOCUMENT: return "document";
    case NODE_DOCUMENT_TYPE: return "documenttype";
    default: return "";
  }
}

// Gathers text in document order through nested elements. Comments are passed over, and the value
// rapidxml also stores on an element is not used, as it repeats the first text child.
void AppendText(const Node* node, std::string& text) {
  for (const Node* child = node->first_node(); child; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_data || child->type() == rapidxml::node_cdata)
      text.append(child->value(), child->value_size());
    else if (child->type() == rapidxml::node_element)
      AppendText(child, text);
  }
}

// Walks depth first, so matches come in document order, and root itself is never among them. With
// a holding b and c, and c holding another b, the name "*" gives a, b, c, b from the document and
// "b" gives both b elements. Names are compared with case and prefix.
void CollectElements(Node* root, const std::string& name, std::vector<Node*>& found) {
  for (Node* child = root->first_node(); child; child = child->next_sibling()) {
    if (child->type() != rapidxml::node_element) continue;
    if (name == "*" || NameOf(child) == name) found.push_back(child);
    CollectElements(child, name, found);
  }
}

// An empty vector still gives a list, of length 0; null is left for want of memory.
HRESULT GiveList(const std::shared_ptr<XmlTree>& tree, std::vector<Node*> nodes, IXMLDOMNodeList** out) {
  if (!out) return E_POINTER;
  auto list = XmlNodeList::Make(tree, std::move(nodes));
  *out = list ? list.Detach() : nullptr;
  return *out ? S_OK : E_OUTOFMEMORY;
}

std::vector<Node*> ChildrenOf(Node* node) {
  std::vector<Node*> children;
  for (Node* child = node->first_node(); child; child = child->next_sibling()) children.push_back(child);
  return children;
}

// A text file as UTF-8: one with a UTF-16 byte-order mark is converted, a UTF-8 mark dropped.
std::optional<std::string> ReadXmlFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The mark FF FE means the low byte comes first: 41 00 becomes 0x0041. The casts to unsigned
  // char keep bytes from 0x80 up from being sign-extended into the other half. A last odd byte is
  // dropped.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string wide;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      wide += char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return Utf16ToUtf8(wide);
  }
  // The mark has to go before parsing, and error positions are then counted from the byte after
  // it.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  return bytes;
}

// A double quote is escaped in attributes alone, because AppendMarkup and get_xml wrap those
// values in double quotes. An apostrophe needs no escape in either place.
void EscapeInto(std::string& out, const char* text, std::size_t size, bool attribute) {
  for (std::size_t i = 0; i < size; ++i) {
    switch (text[i]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      default: out += text[i];
    }
  }
}

}  // namespace

// Counts open elements by scanning the text before any parsing, because rapidxml and the tree
// walks here recurse once for each level and deep input would use up the stack. With a bound of 2,
// a holding b passes and a holding b holding c fails at c; when c is self-closing it is not
// counted and the text passes.
bool NestsWithin(std::string_view text, int bound) {
  int depth = 0;
  std::size_t i = 0;
  const auto skipTo = [&](std::string_view end) {
    const std::size_t at = text.find(end, i);
    i = at == std::string_view::npos ? text.size() : at + end.size();
  };
  while ((i = text.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = text.substr(i);
    // These sections may hold brackets that are not tags, so they are stepped over whole. Comments
    // and CDATA are tested before the plain declaration, whose opening they share.
    if (rest.starts_with("<!--")) { skipTo("-->"); continue; }
    if (rest.starts_with("<![CDATA[")) { skipTo("]]>"); continue; }
    if (rest.starts_with("<?")) { skipTo("?>"); continue; }
    if (rest.starts_with("<!")) { skipTo(">"); continue; }
    if (rest.starts_with("</")) { --depth; skipTo(">"); continue; }
    ++i;
    char quote = 0;
    bool selfClosing = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      // Inside quotes a closing bracket is part of the attribute's value and must not end the tag;
      // only the same kind of quote closes the value.
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') quote = c;
      else if (c == '>') {
        selfClosing = text[i - 1] == '/';
        ++i;
        break;
      }
    }
    // The depth goes up only for a tag that is not self-closing, thanks to the order of the test.
    if (!selfClosing && ++depth > bound) return false;
  }
  return true;
}

// Writes a node and what lies below it, appending to out. The text is escaped again because
// rapidxml decoded the entities while parsing. Declarations, instructions and doctypes add
// nothing.
void AppendMarkup(const Node* node, std::string& out) {
  switch (node->type()) {
    case rapidxml::node_data: EscapeInto(out, node->value(), node->value_size(), false); return;
    // Written raw: entities are not decoded inside CDATA, and its content cannot hold the end mark
    // that closed it.
    case rapidxml::node_cdata: out.append("<![CDATA[").append(node->value(), node->value_size()).append("]]>"); return;
    case rapidxml::node_comment: out.append("<!--").append(node->value(), node->value_size()).append("-->"); return;
    case rapidxml::node_element: break;
    case rapidxml::node_document:
      for (const Node* child = node->first_node(); child; child = child->next_sibling()) AppendMarkup(child, out);
      return;
    default: return;
  }
  out.append("<").append(node->name(), node->name_size());
  for (const Attribute* a = node->first_attribute(); a; a = a->next_attribute()) {
    out.append(" ").append(a->name(), a->name_size()).append("=\"");
    EscapeInto(out, a->value(), a->value_size(), true);
    out += '"';
  }
  // An element without children takes the short form, even if the source wrote a start and an end
  // tag.
  if (!node->first_node()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const Node* child = node->first_node(); child; child = child->next_sibling()) AppendMarkup(child, out);
  out.append("</").append(node->name(), node->name_size()).append(">");
}

// Text, CDATA and comment nodes give their own value, other nodes the text gathered below them.
// Unless preserve is set, blanks go from both ends but stay inside: " a b " has its first letter
// at 1 and its last at 3, so three characters are kept. Text of blanks alone becomes empty.
std::string TextBelow(const Node* node, bool preserve) {
  std::string text;
  if (node->type() == rapidxml::node_data || node->type() == rapidxml::node_cdata ||
      node->type() == rapidxml::node_comment)
    text.assign(node->value(), node->value_size());
  else
    AppendText(node, text);
  if (preserve) return text;
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// --- a node ---

HRESULT XmlNode::Give(const std::shared_ptr<XmlTree>& tree, Node* node, IXMLDOMNode** out, Attribute* attribute) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Callers pass null for a child or sibling that is not there, and rely on this to turn it into
  // S_FALSE.
  if (!node) return S_FALSE;
  auto made = XmlNode::Make(tree, node, attribute);
  if (!made) return E_OUTOFMEMORY;
  *out = static_cast<IXMLDOMNode*>(static_cast<IXMLDOMElement*>(made.Detach()));
  return S_OK;
}

// The class implements IXMLDOMElement for every kind of node, so this test is what stops a caller
// from taking a comment or an attribute for an element.
HRESULT XmlNode::QueryInterface(REFIID iid, void** out) {
  if (iid == __uuidof(IXMLDOMElement) && (attribute_ || node_->type() != rapidxml::node_element)) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  return ComObject::QueryInterface(iid, out);
}

HRESULT XmlNode::get_nodeName(BSTR* name) {
  return GiveText(attribute_ ? std::string(attribute_->name(), attribute_->name_size()) : NodeName(node_), name);
}
HRESULT XmlNode::get_baseName(BSTR* name) {
  const std::string whole = attribute_ ? std::string(attribute_->name(), attribute_->name_size()) : NodeName(node_);
  // Drops a namespace prefix: "x:item" gives "item". A name with no colon is given whole.
  const std::size_t colon = whole.find(':');
  return GiveText(colon == std::string::npos ? whole : whole.substr(colon + 1), name);
}
HRESULT XmlNode::get_tagName(BSTR* name) { return GiveText(NameOf(node_), name); }
HRESULT XmlNode::get_nodeType(DOMNodeType* type) {
  if (!type) return E_POINTER;
  *type = attribute_ ? NODE_ATTRIBUTE : TypeOf(node_);
  return S_OK;
}
HRESULT XmlNode::get_nodeTypeString(BSTR* type) {
  return GiveText(attribute_ ? "attribute" : TypeString(TypeOf(node_)), type);
}

// Elements and the document have no value; the others their text.
HRESULT XmlNode::get_nodeValue(VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  // An element answers VT_NULL with S_FALSE, which tells it apart from a node whose value is an
  // empty string.
  if (!attribute_ && node_->type() == rapidxml::node_element) {
    value->vt = VT_NULL;
    return S_FALSE;
  }
  value->vt = VT_BSTR;
  const rapidxml::xml_base<char>* base = attribute_ ? static_cast<const rapidxml::xml_base<char>*>(attribute_) : node_;
  return GiveText(std::string(base->value(), base->value_size()), &value->bstrVal);
}

HRESULT XmlNode::get_text(BSTR* text) {
  // An attribute's value comes back as it is, while a node's text is trimmed.
  return GiveText(attribute_ ? std::string(attribute_->value(), attribute_->value_size()) : TextBelow(node_, false), text);
}

HRESULT XmlNode::get_xml(BSTR* xml) {
  std::string markup;
  if (attribute_) {
    markup.append(attribute_->name(), attribute_->name_size()).append("=\"");
    EscapeInto(markup, attribute_->value(), attribute_->value_size(), true);
    markup += '"';
  } else {
    AppendMarkup(node_, markup);
  }
  return GiveText(markup, xml);
}

HRESULT XmlNode::get_attributes(IXMLDOMNamedNodeMap** attributes) {
  if (!attributes) return E_POINTER;
  *attributes = nullptr;
  // Only elements have a map. One without attributes still gets a map, of length 0.
  if (attribute_ || node_->type() != rapidxml::node_element) return S_FALSE;
  auto map = XmlAttributeMap::Make(tree_, node_);
  *attributes = map ? map.Detach() : nullptr;
  return *attributes ? S_OK : E_OUTOFMEMORY;
}

HRESULT XmlNode::get_parentNode(IXMLDOMNode** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (attribute_) return S_FALSE;
  Node* up = node_->parent();
  if (up && up->type() == rapidxml::node_document) {
    // The document's own object is not this node's to make: the tree is, and the parent is
    // reported as absent rather than as a second document.
    return S_FALSE;
  }
  return Give(tree_, up, parent);
}
HRESULT XmlNode::get_childNodes(IXMLDOMNodeList** children) {
  return GiveList(tree_, attribute_ ? std::vector<Node*>{} : ChildrenOf(node_), children);
}
HRESULT XmlNode::get_firstChild(IXMLDOMNode** child) { return Give(tree_, attribute_ ? nullptr : node_->first_node(), child); }
HRESULT XmlNode::get_lastChild(IXMLDOMNode** child) { return Give(tree_, attribute_ ? nullptr : node_->last_node(), child); }
HRESULT XmlNode::get_previousSibling(IXMLDOMNode** sibling) {
  // The parent is tested first because rapidxml does not allow a sibling query on a node that has
  // none. An attribute has no siblings here.
  return Give(tree_, !attribute_ && node_->parent() ? node_->previous_sibling() : nullptr, sibling);
}
HRESULT XmlNode::get_nextSibling(IXMLDOMNode** sibling) {
  return Give(tree_, !attribute_ && node_->parent() ? node_->next_sibling() : nullptr, sibling);
}
HRESULT XmlNode::hasChildNodes(VARIANT_BOOL* has) {
  if (!has) return E_POINTER;
  *has = !attribute_ && node_->first_node() ? VARIANT_TRUE : VARIANT_FALSE;
  return *has ? S_OK : S_FALSE;
}
// The owner is reported as absent: a node knows its tree, not the document object that loaded it.
HRESULT XmlNode::get_ownerDocument(IXMLDOMDocument** document) {
  if (document) *document = nullptr;
  return document ? S_FALSE : E_POINTER;
}

// The variant is set to VT_NULL before the search, so a missing attribute reads as null and an
// empty one as an empty string. Names are compared with case, and the first match wins.
HRESULT XmlNode::getAttribute(BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  value->vt = VT_NULL;
  if (attribute_) return S_FALSE;
  const std::string wanted = TextOf(name);
  for (auto* attribute = node_->first_attribute(); attribute; attribute = attribute->next_attribute()) {
    if (std::string(attribute->name(), attribute->name_size()) != wanted) continue;
    value->vt = VT_BSTR;
    return GiveText(std::string(attribute->value(), attribute->value_size()), &value->bstrVal);
  }
  return S_FALSE;
}

HRESULT XmlNode::getElementsByTagName(BSTR name, IXMLDOMNodeList** elements) {
  return GiveList(tree_, attribute_ ? std::vector<Node*>{} : XmlNodeList::ElementsNamed(node_, TextOf(name)), elements);
}

// --- an element's attributes ---

XmlAttributeMap::XmlAttributeMap(std::shared_ptr<XmlTree> tree, Node* element) : tree_(std::move(tree)), element_(element) {
  // Gathered once, in source order, so indexes stay put for the map's life. The pointers belong to
  // the tree, which tree_ keeps alive.
  for (Attribute* a = element->first_attribute(); a; a = a->next_attribute()) attributes_.push_back(a);
}

HRESULT XmlAttributeMap::getNamedItem(BSTR name, IXMLDOMNode** item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  const std::string wanted = TextOf(name);
  // The attribute goes along with its element, and that makes Give build an attribute node.
  for (Attribute* a : attributes_)
    if (std::string_view(a->name(), a->name_size()) == wanted) return XmlNode::Give(tree_, element_, item, a);
  return S_FALSE;
}
HRESULT XmlAttributeMap::get_item(LONG index, IXMLDOMNode** item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  if (index < 0 || std::size_t(index) >= attributes_.size()) return S_FALSE;
  return XmlNode::Give(tree_, element_, item, attributes_[std::size_t(index)]);
}
HRESULT XmlAttributeMap::get_length(LONG* length) {
  if (!length) return E_POINTER;
  *length = LONG(attributes_.size());
  return S_OK;
}
HRESULT XmlAttributeMap::nextNode(IXMLDOMNode** item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  // The cursor is separate from get_item, and stays at the end until reset is called.
  if (next_ >= attributes_.size()) return S_FALSE;
  return XmlNode::Give(tree_, element_, item, attributes_[next_++]);
}
HRESULT XmlAttributeMap::reset() {
  next_ = 0;
  return S_OK;
}

// --- a load's outcome ---

HRESULT XmlParseError::get_errorCode(LONG* code) {
  if (!code) return E_POINTER;
  *code = code_;
  // A code of 0 means no error and is told by S_FALSE as well, so a caller can test either.
  return code_ ? S_OK : S_FALSE;
}
HRESULT XmlParseError::get_url(BSTR* url) { return GiveText(url_, url); }
HRESULT XmlParseError::get_reason(BSTR* reason) { return GiveText(reason_, reason); }
HRESULT XmlParseError::get_srcText(BSTR* text) { return GiveText("", text); }
// Line and column are not worked out; get_filepos carries the position that is known.
HRESULT XmlParseError::get_line(LONG* line) {
  if (!line) return E_POINTER;
  *line = 0;
  return S_OK;
}
HRESULT XmlParseError::get_linepos(LONG* position) {
  if (!position) return E_POINTER;
  *position = 0;
  return S_OK;
}
HRESULT XmlParseError::get_filepos(LONG* position) {
  // Counts bytes of the UTF-8 text that was parsed, so for a file in UTF-16 it is not an offset
  // into the file.
  if (!position) return E_POINTER;
  *position = filePosition_;
  return S_OK;
}

// --- a list ---

std::vector<Node*> XmlNodeList::ElementsNamed(Node* root, const std::string& name) {
  std::vector<Node*> found;
  // The document passes null while it has no tree, and gets an empty list for it.
  if (root) CollectElements(root, name, found);
  return found;
}

HRESULT XmlNodeList::get_item(LONG index, IXMLDOMNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  if (index < 0 || std::size_t(index) >= nodes_.size()) return S_FALSE;
  return XmlNode::Give(tree_, nodes_[std::size_t(index)], node);
}
HRESULT XmlNodeList::get_length(LONG* length) {
  if (!length) return E_POINTER;
  *length = LONG(nodes_.size());
  return S_OK;
}
HRESULT XmlNodeList::nextNode(IXMLDOMNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  // After the last node each call gives null and S_FALSE, which is how a caller's loop ends; reset
  // starts it again.
  if (next_ >= nodes_.size()) return S_FALSE;
  return XmlNode::Give(tree_, nodes_[next_++], node);
}
HRESULT XmlNodeList::reset() {
  next_ = 0;
  return S_OK;
}

// --- the document ---

// The codes MSXML reports, for a reader that tells a malformed text from an empty one.
constexpr LONG kXmlSyntaxError = LONG(0xC00CE502);
constexpr LONG kXmlNoRootElement = LONG(0xC00CE558);

// An empty reason stands for a text that parsed but has no element. The code is chosen before the
// next line, which moves reason away.
void XmlDocument::Fail(std::string reason, LONG filePosition) {
  errorCode_ = reason.empty() ? kXmlNoRootElement : kXmlSyntaxError;
  errorReason_ = reason.empty() ? "no root element" : std::move(reason);
  errorPosition_ = filePosition;
}

bool XmlDocument::Parse(std::string text) {
  // The old tree and error go first, so a failed parse leaves an empty document rather than the
  // previous content. Nodes already handed out keep the old tree for themselves.
  tree_.reset();
  errorCode_ = 0;
  errorReason_.clear();
  errorPosition_ = 0;
  if (!NestsWithin(text, kXmlMaxDepth)) {
    Fail("elements nested too deep", 0);
    return false;
  }
  auto tree = std::make_shared<XmlTree>();
  // rapidxml parses in place: it writes into the buffer and leaves names and values pointing
  // there. The text therefore lives in the tree beside its nodes and must not change afterwards.
  // The parser also needs the closing zero.
  tree->text.assign(text.begin(), text.end());
  tree->text.push_back('\0');
  try {
    // No parse_doctype_node: a DTD is passed over whole, its entities never defined.
    tree->document.parse<rapidxml::parse_declaration_node | rapidxml::parse_comment_nodes>(tree->text.data());
  } catch (const rapidxml::parse_error& error) {
    // The parser's pointer lies in the tree's own buffer, so subtracting its start gives the
    // offset. The tree is still alive here because it was made outside the try block.
    const char* where = error.where<char>();
    Fail(error.what(), where ? LONG(where - tree->text.data()) : 0);
    return false;
  }
  // A text with no element is no document.
  const std::vector<Node*> top = ChildrenOf(&tree->document);
  // An empty text, or one with only a comment or a declaration, parses without error and is caught
  // here. The position reported is the end of the text.
  if (std::none_of(top.begin(), top.end(), [](Node* n) { return n->type() == rapidxml::node_element; })) {
    Fail("", LONG(text.size()));
    return false;
  }
  // Stored last, so whenever tree_ is set there is an element at its top.
  tree_ = std::move(tree);
  return true;
}

HRESULT XmlDocument::get_parseError(IXMLDOMParseError** error) {
  if (!error) return E_POINTER;
  // Built for each call from the error fields that Parse and Fail set.
  auto made = XmlParseError::Make(errorCode_, errorReason_, errorPosition_, url_);
  *error = made ? made.Detach() : nullptr;
  return *error ? S_OK : E_OUTOFMEMORY;
}

HRESULT XmlDocument::get_xml(BSTR* xml) {
  std::string markup;
  if (tree_) AppendMarkup(&tree_->document, markup);
  return GiveText(markup, xml);
}

HRESULT XmlDocument::load(VARIANT source, VARIANT_BOOL* success) {
  // Set before the argument is tested, so a refused source also reads as not loaded.
  if (success) *success = VARIANT_FALSE;
  // Script engines may pass a variable by reference; one such level is followed before the type is
  // tested.
  const VARIANT* given = source.vt == (VT_BYREF | VT_VARIANT) ? source.pvarVal : &source;
  if (!given || given->vt != VT_BSTR) return E_INVALIDARG;
  std::u16string path = given->bstrVal ? reinterpret_cast<const char16_t*>(given->bstrVal) : u"";
  url_ = Utf16ToUtf8(path);
  if (path.compare(0, 8, u"file:///") == 0) path.erase(0, 7);
  // A path as the system writes it, mapped onto the platform's folders.
  const std::optional<std::string> text = ReadXmlFile(NativePath(path));
  const bool parsed = text && Parse(*text);
  if (!text) tree_.reset();
  if (success) *success = parsed ? VARIANT_TRUE : VARIANT_FALSE;
  return parsed ? S_OK : S_FALSE;
}

HRESULT XmlDocument::loadXML(BSTR xml, VARIANT_BOOL* success) {
  // Text from a string has no address, so get_url answers S_FALSE after this.
  url_.clear();
  const bool parsed = Parse(TextOf(xml));
  if (success) *success = parsed ? VARIANT_TRUE : VARIANT_FALSE;
  return parsed ? S_OK : S_FALSE;
}

// Passes over a declaration or comments ahead of the root, which get_firstChild would return
// instead.
HRESULT XmlDocument::get_documentElement(IXMLDOMElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  if (!tree_) return S_FALSE;
  for (Node* child = tree_->document.first_node(); child; child = child->next_sibling()) {
    if (child->type() != rapidxml::node_element) continue;
    auto made = XmlNode::Make(tree_, child);
    if (!made) return E_OUTOFMEMORY;
    *element = made.Detach();
    return S_OK;
  }
  return S_FALSE;
}

HRESULT XmlDocument::getElementsByTagName(BSTR name, IXMLDOMNodeList** elements) {
  // Without a tree the list is empty, and the null tree it is given is never looked into.
  return GiveList(tree_, XmlNodeList::ElementsNamed(tree_ ? &tree_->document : nullptr, TextOf(name)), elements);
}

HRESULT XmlDocument::get_nodeName(BSTR* name) { return GiveText("#document", name); }
HRESULT XmlDocument::get_nodeType(DOMNodeType* type) {
  if (!type) return E_POINTER;
  *type = NODE_DOCUMENT;
  return S_OK;
}
HRESULT XmlDocument::get_nodeTypeString(BSTR* type) { return GiveText("document", type); }
HRESULT XmlDocument::get_parentNode(IXMLDOMNode** parent) {
  if (parent) *parent = nullptr;
  return parent ? S_FALSE : E_POINTER;
}
HRESULT XmlDocument::get_childNodes(IXMLDOMNodeList** children) {
  return GiveList(tree_, tree_ ? ChildrenOf(&tree_->document) : std::vector<Node*>{}, children);
}
HRESULT XmlDocument::get_firstChild(IXMLDOMNode** child) {
  return XmlNode::Give(tree_, tree_ ? tree_->document.first_node() : nullptr, child);
}
// Parse keeps a tree only when it has a top-level element, so there is a last child whenever tree_
// is set.
HRESULT XmlDocument::get_lastChild(IXMLDOMNode** child) {
  return XmlNode::Give(tree_, tree_ ? tree_->document.last_node() : nullptr, child);
}
HRESULT XmlDocument::hasChildNodes(VARIANT_BOOL* has) {
  if (!has) return E_POINTER;
  *has = tree_ && tree_->document.first_node() ? VARIANT_TRUE : VARIANT_FALSE;
  return *has ? S_OK : S_FALSE;
}
HRESULT XmlDocument::get_text(BSTR* text) {
  // The one place where preserveWhiteSpace_ has an effect in these methods: it keeps the blanks at
  // both ends of the text.
  return GiveText(tree_ ? TextBelow(&tree_->document, preserveWhiteSpace_) : std::string(), text);
}
// Loading is done when load or loadXML returns: the document is complete (4) from the start.
HRESULT XmlDocument::get_readyState(LONG* state) {
  if (!state) return E_POINTER;
  *state = 4;
  return S_OK;
}
HRESULT XmlDocument::get_url(BSTR* url) {
  if (!url) return E_POINTER;
  *url = nullptr;
  return url_.empty() ? S_FALSE : GiveText(url_, url);
}

// Makes a getter and a setter for one flag. Any value but VARIANT_FALSE sets it, and it reads back
// as VARIANT_TRUE: putting 1 gives -1.
#define TW_XML_FLAG(Name, field)                                   \
  HRESULT XmlDocument::get_##Name(VARIANT_BOOL* value) {           \
    if (!value) return E_POINTER;                                  \
    *value = field ? VARIANT_TRUE : VARIANT_FALSE;                 \
    return S_OK;                                                   \
  }                                                                \
  HRESULT XmlDocument::put_##Name(VARIANT_BOOL value) {            \
    field = value != VARIANT_FALSE;                                \
    return S_OK;                                                   \
  }
// async, validateOnParse and resolveExternals are stored and handed back, but neither load nor
// Parse consults them.
TW_XML_FLAG(async, async_)
TW_XML_FLAG(validateOnParse, validate_)
TW_XML_FLAG(resolveExternals, resolve_)
TW_XML_FLAG(preserveWhiteSpace, preserveWhiteSpace_)
#undef TW_XML_FLAG

}  // namespace tw::xml
