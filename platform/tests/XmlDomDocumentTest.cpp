// MSXML's DOM document as its readers use it: a text loaded whole or from a file, its document
// element, the elements of a name below a node in document order, their texts and attributes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/msxml.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

std::string Text(BSTR text) {
  std::string copy = text ? tw::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text)) : "";
  SysFreeString(text);
  return copy;
}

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
    if (document_) document_->Release();
    CoUninitialize();
  }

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
    VariantClear(&source);
    return loaded == VARIANT_TRUE;
  }

  // The texts of the elements named `name` below the list's owner, in order.
  static std::vector<std::string> Texts(IXMLDOMNodeList* list) {
    std::vector<std::string> texts;
    LONG length = 0;
    list->get_length(&length);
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
    if (FAILED(hr) || !list) return {};
    std::vector<std::string> texts = Texts(list);
    list->Release();
    return texts;
  }

  IXMLDOMDocument* document_ = nullptr;
};

TEST_F(XmlDomDocument, ATextGivenWholeGivesItsRootItsNamedElementsInOrderAndTheirTrimmedTexts) {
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
  EXPECT_EQ(Text(kind.bstrVal), "sites");
  VARIANT missing;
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
  EXPECT_EQ(domains->get_item(3, &past), S_FALSE);
  EXPECT_EQ(past, nullptr);
  IXMLDOMNode* first = nullptr;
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
  std::ofstream(utf8, std::ios::binary) << "\xEF\xBB\xBF<sites><domain>\xE6\x97\xA5\xE6\x9C\xAC.example</domain></sites>";
  {
    std::ofstream file(utf16, std::ios::binary);
    file << "\xFF\xFE";
    for (char16_t c : std::u16string(u"<sites><domain>wide.example</domain></sites>")) file << char(c & 0xFF) << char(c >> 8);
  }
  std::ofstream(broken, std::ios::binary) << "<sites><domain>open.example</sites>";

  ASSERT_TRUE(Load(utf8));
  EXPECT_EQ(DocumentTexts("domain"), (std::vector<std::string>{"\xE6\x97\xA5\xE6\x9C\xAC.example"}));
  ASSERT_TRUE(Load("file://" + utf16));
  EXPECT_EQ(DocumentTexts("domain"), (std::vector<std::string>{"wide.example"}));
  for (const std::string& path : {broken, folder.path() + "/absent.xml"}) {
    EXPECT_FALSE(Load(path)) << path;
    IXMLDOMElement* root = nullptr;
    EXPECT_EQ(document_->get_documentElement(&root), S_FALSE) << path;
    EXPECT_EQ(root, nullptr);
    EXPECT_TRUE(DocumentTexts("domain").empty()) << path;
  }
  EXPECT_FALSE(LoadXml("no markup at all"));
}

}  // namespace
