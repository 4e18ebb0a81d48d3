// MSXML's DOM document as its readers use it: a text loaded whole or from a file, its document
// element, the elements of a name below a node in document order, their texts and attributes,
// markup written back, and the bounds that hostile texts meet.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/msxml.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// Frees the string it is given, so each BSTR may be passed in once. Null reads as "".
std::string Text(BSTR text) {
  std::string copy = text ? tw::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text)) : "";
  SysFreeString(text);
  return copy;
}

// The caller owns the result and frees it with SysFreeString, or through the VARIANT it is put in.
BSTR Bstr(const std::string& text) {
  const std::u16string wide = tw::Utf8ToUtf16(text);
  return SysAllocString(reinterpret_cast<LPCOLESTR>(wide.c_str()));
}

class XmlDomDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                               reinterpret_cast<void**>(&document_)),
              S_OK);
  }
  void TearDown() override {
    // Null when creating the document failed in SetUp. The release comes before COM is ended,
    // which the object needs until then.
    if (document_) document_->Release();
    CoUninitialize();
  }

  // The result is told twice, by the HRESULT and by the flag, and each load checks that they
  // agree: S_OK with true, S_FALSE with false. A text that can't be parsed is thus not an error
  // code.
  bool LoadXml(const std::string& xml) {
    BSTR text = Bstr(xml);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT hr = document_->loadXML(text, &loaded);
    SysFreeString(text);
    EXPECT_EQ(hr, loaded ? S_OK : S_FALSE);
    return loaded == VARIANT_TRUE;
  }

  bool Load(const std::string& path) {
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = Bstr(path);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document_->load(source, &loaded);
    // Frees the path as well, since the variant owns the BSTR.
    VariantClear(&source);
    return loaded == VARIANT_TRUE;
  }

  // The texts of the elements named `name` below the list's owner, in order.
  static std::vector<std::string> Texts(IXMLDOMNodeList* list) {
    std::vector<std::string> texts;
    LONG length = 0;
    list->get_length(&length);
    // Goes by index and not by nextNode, so the list's own position stays at its start for a
    // caller that steps through it afterwards.
    for (LONG i = 0; i < length; ++i) {
      IXMLDOMNode* node = nullptr;
      if (list->get_item(i, &node) != S_OK || !node) continue;
      BSTR text = nullptr;
      node->get_text(&text);
      texts.push_back(Text(text));
      node->Release();
    }
    return texts;
  }

  std::vector<std::string> DocumentTexts(const std::string& name) {
    IXMLDOMNodeList* list = nullptr;
    BSTR tag = Bstr(name);
    const HRESULT hr = document_->getElementsByTagName(tag, &list);
    SysFreeString(tag);
    // A failed search gives an empty list, the same as a name that isn't found.
    if (FAILED(hr) || !list) return {};
    std::vector<std::string> texts = Texts(list);
    list->Release();
    return texts;
  }

  IXMLDOMDocument* document_ = nullptr;
};

TEST_F(XmlDomDocument, ATextGivenWholeGivesItsRootItsNamedElementsInOrderAndTheirTrimmedTexts) {
  // The second domain is one level deeper than the others, and the third is CDATA with a bare "&".
  // A search of direct children, or one that took the "&" for markup, would miss them.
  ASSERT_TRUE(LoadXml("<?xml version=\"1.0\"?>\n<!-- list -->\n<list kind=\"sites\">\n"
                      "  <domain> a.example </domain>\n  <group><domain>b.example</domain><note>x</note></group>\n"
                      "  <domain><![CDATA[c&d.example]]></domain>\n</list>"));
  IXMLDOMElement* root = nullptr;
  ASSERT_EQ(document_->get_documentElement(&root), S_OK);
  ASSERT_NE(root, nullptr);
  BSTR tag = nullptr;
  root->get_tagName(&tag);
  EXPECT_EQ(Text(tag), "list");
  BSTR kindName = Bstr("kind"), otherName = Bstr("other");
  VARIANT kind;
  ASSERT_EQ(root->getAttribute(kindName, &kind), S_OK);
  // Text frees the string inside the variant, so the variant isn't cleared as well.
  EXPECT_EQ(Text(kind.bstrVal), "sites");
  VARIANT missing;
  // A missing attribute is no failure: S_FALSE with VT_NULL, which sets it apart from one that is
  // present but empty.
  EXPECT_EQ(root->getAttribute(otherName, &missing), S_FALSE);
  EXPECT_EQ(missing.vt, VT_NULL);
  SysFreeString(kindName);
  SysFreeString(otherName);

  // Below the root and below the whole document alike, nested ones included, in document order.
  IXMLDOMNodeList* domains = nullptr;
  BSTR name = Bstr("domain");
  ASSERT_EQ(root->getElementsByTagName(name, &domains), S_OK);
  SysFreeString(name);
  EXPECT_EQ(Texts(domains), (std::vector<std::string>{"a.example", "b.example", "c&d.example"}));
  IXMLDOMNode* past = nullptr;
  // Three items have the indexes 0 to 2, so 3 is the first past the end. It gives S_FALSE and a
  // null, not an error.
  EXPECT_EQ(domains->get_item(3, &past), S_FALSE);
  EXPECT_EQ(past, nullptr);
  IXMLDOMNode* first = nullptr;
  // Reading by index above hasn't moved the list on, so this gives the first item.
  ASSERT_EQ(domains->nextNode(&first), S_OK);
  first->Release();
  domains->Release();
  EXPECT_EQ(DocumentTexts("domain"), (std::vector<std::string>{"a.example", "b.example", "c&d.example"}));
  EXPECT_EQ(DocumentTexts("*").size(), 6u);  // the root, the group and the note too
  EXPECT_TRUE(DocumentTexts("Domain").empty()) << "names are matched as written";

  // A node that is no element refuses the element's interface.
  IXMLDOMNode* text = nullptr;
  IXMLDOMNode* firstDomain = nullptr;
  root->get_firstChild(&firstDomain);  // the blank text before the first domain
  ASSERT_NE(firstDomain, nullptr);
  IXMLDOMElement* asElement = nullptr;
  DOMNodeType type = NODE_INVALID;
  firstDomain->get_nodeType(&type);
  // Either way of treating blank text is accepted. If it is kept, the root's first child is that
  // text; if dropped, the first child is the first domain, and the text inside it is tried
  // instead.
  if (type == NODE_TEXT) {
    EXPECT_EQ(firstDomain->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&asElement)), E_NOINTERFACE);
  } else {
    ASSERT_EQ(firstDomain->get_firstChild(&text), S_OK);
    text->get_nodeType(&type);
    EXPECT_EQ(type, NODE_TEXT);
    EXPECT_EQ(text->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&asElement)), E_NOINTERFACE);
    text->Release();
  }
  firstDomain->Release();
  root->Release();
}

TEST_F(XmlDomDocument, FilesLoadInUtf8AndUtf16AndAMalformedOrMissingOneLeavesTheDocumentEmpty) {
  tw::testing::ScopedTempDir folder;
  const std::string utf8 = folder.path() + "/utf8.xml", utf16 = folder.path() + "/utf16.xml",
                    broken = folder.path() + "/broken.xml";
  // Starts with the UTF-8 byte order mark, which must not be taken for text before the root. The
  // stream is a temporary, so the file is written and closed by the end of the statement.
  std::ofstream(utf8, std::ios::binary) << "\xEF\xBB\xBF<sites><domain>\xE6\x97\xA5\xE6\x9C\xAC.example</domain></sites>";
  {
    std::ofstream file(utf16, std::ios::binary);
    file << "\xFF\xFE";
    // FF FE announces the low byte first, so each unit is written low byte, then high: "<" becomes
    // 3C 00.
    for (char16_t c : std::u16string(u"<sites><domain>wide.example</domain></sites>")) file << char(c & 0xFF) << char(c >> 8);
  }
  // The domain is not closed before its parent, which makes the whole file malformed.
  std::ofstream(broken, std::ios::binary) << "<sites><domain>open.example</sites>";

  ASSERT_TRUE(Load(utf8));
  EXPECT_EQ(DocumentTexts("domain"), (std::vector<std::string>{"\xE6\x97\xA5\xE6\x9C\xAC.example"}));
  // The same call takes a file address as well as a plain path.
  ASSERT_TRUE(Load("file://" + utf16));
  EXPECT_EQ(DocumentTexts("domain"), (std::vector<std::string>{"wide.example"}));
  // These come after two good loads on the same document, so a failed load that kept the earlier
  // tree would show up here as a root or a domain.
  for (const std::string& path : {broken, folder.path() + "/absent.xml"}) {
    EXPECT_FALSE(Load(path)) << path;
    IXMLDOMElement* root = nullptr;
    EXPECT_EQ(document_->get_documentElement(&root), S_FALSE) << path;
    EXPECT_EQ(root, nullptr);
    EXPECT_TRUE(DocumentTexts("domain").empty()) << path;
  }
  EXPECT_FALSE(LoadXml("no markup at all"));
}

// The root's children as "name|value|markup" lines, with each element's attributes after it.
std::vector<std::string> Describe(IXMLDOMNode* parent) {
  std::vector<std::string> lines;
  IXMLDOMNodeList* children = nullptr;
  if (parent->get_childNodes(&children) != S_OK) return lines;
  IXMLDOMNode* child = nullptr;
  // nextNode gives S_OK with a node, each with a reference to release, and another code once the
  // list is done, which ends the loop.
  while (children->nextNode(&child) == S_OK) {
    BSTR name = nullptr, markup = nullptr;
    VARIANT value;
    child->get_nodeName(&name);
    child->get_nodeValue(&value);
    child->get_xml(&markup);
    // An element has no value of its own, so it shows "(null)"; a text or a comment shows its
    // content.
    lines.push_back(Text(name) + "|" + (value.vt == VT_BSTR ? Text(value.bstrVal) : "(null)") + "|" + Text(markup));
    IXMLDOMNamedNodeMap* attributes = nullptr;
    // Nodes without an attribute map, such as texts and comments, don't answer S_OK and add no
    // further lines.
    if (child->get_attributes(&attributes) == S_OK) {
      IXMLDOMNode* attribute = nullptr;
      while (attributes->nextNode(&attribute) == S_OK) {
        DOMNodeType type = NODE_INVALID;
        BSTR attributeName = nullptr, text = nullptr;
        attribute->get_nodeType(&type);
        attribute->get_nodeName(&attributeName);
        attribute->get_text(&text);
        // The type is written as its number, so an attribute reads "@2".
        lines.push_back("  @" + std::to_string(type) + " " + Text(attributeName) + "=" + Text(text));
        attribute->Release();
      }
      attributes->Release();
    }
    child->Release();
  }
  children->Release();
  return lines;
}

TEST_F(XmlDomDocument, NodesGiveTheirAttributesInOrderAndTheirMarkupBack) {
  // "b" stands before "a", so a map that sorted its names would be caught. Written back, "&amp;",
  // "&quot;" and "&lt;" are escaped again and CDATA stays CDATA, while the numbered character
  // comes back as the character itself.
  ASSERT_TRUE(LoadXml("<feed><entry b=\"2\" a=\"x &amp; &quot;y&quot;\">one &lt;b&gt;<br/><![CDATA[<i>&]]></entry>"
                      "<!-- note --><empty/>tail &#12354;</feed>"));
  IXMLDOMElement* root = nullptr;
  ASSERT_EQ(document_->get_documentElement(&root), S_OK);
  EXPECT_EQ(Describe(root), (std::vector<std::string>{
                                "entry|(null)|<entry b=\"2\" a=\"x &amp; &quot;y&quot;\">one &lt;b&gt;<br/><![CDATA[<i>&]]></entry>",
                                "  @2 b=2", "  @2 a=x & \"y\"", "#comment| note |<!-- note -->", "empty|(null)|<empty/>",
                                "#text|tail \xE3\x81\x82|tail \xE3\x81\x82"}));
  IXMLDOMNode* entry = nullptr;
  ASSERT_EQ(root->get_firstChild(&entry), S_OK);
  IXMLDOMNamedNodeMap* attributes = nullptr;
  ASSERT_EQ(entry->get_attributes(&attributes), S_OK);
  BSTR wanted = Bstr("a");
  IXMLDOMNode* a = nullptr;
  ASSERT_EQ(attributes->getNamedItem(wanted, &a), S_OK);
  SysFreeString(wanted);
  IXMLDOMNode* none = nullptr;
  // An attribute belongs to its element but is not its child, so it has no parent to give.
  EXPECT_EQ(a->get_parentNode(&none), S_FALSE);
  EXPECT_EQ(attributes->get_item(2, &none), S_FALSE);
  EXPECT_EQ(none, nullptr);
  a->Release();
  attributes->Release();
  // A text has no attribute map.
  IXMLDOMNode* text = nullptr;
  ASSERT_EQ(entry->get_firstChild(&text), S_OK);
  // `attributes` still holds the address of the map released above, so the null checked next
  // proves that the call cleared it.
  EXPECT_EQ(text->get_attributes(&attributes), S_FALSE);
  EXPECT_EQ(attributes, nullptr);
  text->Release();
  entry->Release();
  root->Release();
}

// 0 means that the last load was good. -1 stands for no error object at all, so that it can't be
// mistaken for 0.
LONG ErrorCode(IXMLDOMDocument* document) {
  IXMLDOMParseError* error = nullptr;
  if (document->get_parseError(&error) != S_OK || !error) return -1;
  LONG code = -1;
  error->get_errorCode(&code);
  error->Release();
  return code;
}

TEST_F(XmlDomDocument, HostileTextsAreRefusedOrReadWithoutTheirDefinitions) {
  const auto nested = [](int levels) {
    std::string text;
    // Each start tag has "/>" inside a quoted value. A depth count that ignored the quotes would
    // take the tag for a closed one and stay at zero.
    for (int i = 0; i < levels; ++i) text += "<e a=\"/>\">";
    for (int i = 0; i < levels; ++i) text += "</e>";
    return text;
  };
  // 256 levels are the most that load; 257 below is the first depth refused, so the two fix the
  // bound from both sides.
  EXPECT_TRUE(LoadXml(nested(256)));
  EXPECT_EQ(ErrorCode(document_), 0);
  // Deeper goes nowhere near the parser, which would recurse once a level.
  EXPECT_FALSE(LoadXml(nested(257)));
  EXPECT_NE(ErrorCode(document_), 0);
  EXPECT_FALSE(LoadXml(nested(200000)));
  EXPECT_FALSE(LoadXml("<open><close></open>"));
  EXPECT_NE(ErrorCode(document_), 0);
  EXPECT_TRUE(LoadXml("<a/>"));
  EXPECT_EQ(ErrorCode(document_), 0) << "a good load clears the last error";

  // A DTD is passed over: its entities stay as written, nothing external is read.
  tw::testing::ScopedTempDir folder;
  const std::string secret = folder.path() + "/secret.txt";
  std::ofstream(secret) << "secret";
  // Expanded, "b" would be 8 times "a", or 80 characters, and "s" would bring in the content of
  // the file. The document still has to load, with both references left as text.
  ASSERT_TRUE(LoadXml("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY s SYSTEM \"file://" + secret + "\">]><r><x>&b;</x><y>&s;</y></r>"));
  EXPECT_EQ(DocumentTexts("x"), (std::vector<std::string>{"&b;"}));
  EXPECT_EQ(DocumentTexts("y"), (std::vector<std::string>{"&s;"}));
}

}  // namespace
