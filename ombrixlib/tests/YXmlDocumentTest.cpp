/*
 * Parses XML from strings and files, walks and searches the tree, writes it out again and compares
 * the outcome as UTF-16 text or as a one-line dump. Walking goes through a cursor kept with the
 * parent: GetFirstChildElement starts it, and GetNextSiblingElement takes that parent again, not
 * the last child. The tests that call Load set up the library with a fake client before it and
 * terminate it afterwards, while those that only parse, generate or store run without a client.
 * Round trips matter most here, since what Generate or Store writes has to parse back to the same
 * tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "FakeClient.h"
#include "IniTestSupport.h"
#include "ombrixlib/YXmlDocument.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"

namespace {

using ombrixlib_test::ReadBytes;
using ombrixlib_test::Wide;
using ombrixlib_test::WriteBytes;

// Copies by GetLength() rather than up to the terminator, so a wrong length shows up as a
// mismatch.
std::u16string Text(const YString& text) { return std::u16string(text.c_str(), text.GetLength()); }

TEST(YXmlDocumentTest, ParsesElementsTextsAndAttributes) {
  YXmlDocument document;
  EXPECT_EQ(document.Parse(u"<a x=\"1\" title=\"A &amp; B\"><b>t</b><c/></a>"), 1);
  YXmlElement* root = document.GetRootElement();
  EXPECT_EQ(Text(root->m_strName), u"a");
  // The attribute text is kept as one decoded string with its quotes, and GetValue picks single
  // values out of it. The lookup ignores case (X finds x), and an unknown name gives an empty
  // text.
  EXPECT_EQ(Text(root->m_strAttribute), u"x=\"1\" title=\"A & B\"");
  EXPECT_EQ(Text(root->GetValue(u"X")), u"1");
  EXPECT_EQ(Text(root->GetValue(u"title")), u"A & B");
  EXPECT_EQ(Text(root->GetValue(u"missing")), u"");
  YXmlElement* b = document.GetFirstChildElement(root);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Text(b->m_strName), u"b");
  EXPECT_EQ(Text(b->m_strText), u"t");
  EXPECT_EQ(b->m_pParent, root);
  // The parent goes in, not b: its cursor moves from b at index 0 to c at index 1, and the next
  // call runs off the end and gives null.
  YXmlElement* c = document.GetNextSiblingElement(root);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Text(c->m_strName), u"c");
  EXPECT_EQ(document.GetNextSiblingElement(root), nullptr);
  EXPECT_EQ(document.GetFirstChildElement(c), nullptr);
  EXPECT_EQ(document.GetNextSiblingElement(c), nullptr);
}

TEST(YXmlDocumentTest, ScannerRulesForTextsDeclarationsAndEntities) {
  // A null firstChild means that the root must have no child element at all. The third row also
  // pins down that &quot; stays as written in a text while &lt; and &gt; are decoded; in the
  // fourth the ">" is dropped but both spaces around it stay.
  struct Case {
    const char16_t* xml;
    const char16_t* rootText;
    const char16_t* firstChild;
  } const cases[] = {
      {u"<a>x<b/>y</a>", u"y", u"b"},  // the run after a child replaces the one before it
      {u"<?xml version=\"1.0\"?><r><!-- note -->\r\n<item/></r>", u"", u"item"},
      {u"<r>&lt;b&gt; &quot;q&quot;</r>", u"<b> &quot;q&quot;", nullptr},
      {u"<r>1 > 0</r>", u"1  0", nullptr},  // a stray ">" makes no element
      {u"<r><a/></r><late/>", u"", u"a"},
  };
  for (const Case& c : cases) {
    YXmlDocument document;
    document.Parse(c.xml);
    YXmlElement* root = document.GetRootElement();
    EXPECT_EQ(Text(root->m_strText), c.rootText) << tw::Utf16ToUtf8(c.xml);
    YXmlElement* child = document.GetFirstChildElement(root);
    if (c.firstChild) {
      ASSERT_NE(child, nullptr) << tw::Utf16ToUtf8(c.xml);
      EXPECT_EQ(Text(child->m_strName), c.firstChild) << tw::Utf16ToUtf8(c.xml);
    } else {
      EXPECT_EQ(child, nullptr) << tw::Utf16ToUtf8(c.xml);
    }
  }
  // Elements after the end of the root become its children.
  YXmlDocument late;
  late.Parse(u"<r><a/></r><late/>");
  EXPECT_EQ(late.GetRootElement()->m_children.size(), 2u);
}

TEST(YXmlDocumentTest, FindWalksChildrenByNameIgnoringCase) {
  YXmlDocument document;
  document.Parse(u"<list><Item n=\"1\"/><other/><item n=\"2\"/></list>");
  YXmlElement* root = document.GetRootElement();
  // The search name is remembered with the search, because FindNextElement gets only the parent.
  YXmlElement* found = document.FindElement(root, u"ITEM");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(Text(found->GetValue(u"n")), u"1");
  // The cursor stays at the match: the next sibling is the same child.
  EXPECT_EQ(document.GetNextSiblingElement(root), found);
  // The sibling call above returned index 0 and moved the cursor to 1, so the search goes on at
  // "other" and stops at index 2.
  found = document.FindNextElement(root);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(Text(found->GetValue(u"n")), u"2");
  EXPECT_EQ(document.FindNextElement(root), found);
  // Steps past the match at index 2. A loop over all matches needs this call, as FindNextElement
  // on its own keeps returning the same element.
  document.GetNextSiblingElement(root);
  EXPECT_EQ(document.FindNextElement(root), nullptr);
  EXPECT_EQ(document.FindElement(root, u"none"), nullptr);
}

TEST(YXmlDocumentTest, GeneratesOneSpacePerLevelWithEncodedTexts) {
  YXmlDocument document;
  document.Parse(u"<r/>");
  YXmlElement* root = document.GetRootElement();
  // The blanks around the name are gone in the output. Attributes are handed over
  // undecoded-looking but plain: "a<b" is encoded only when written, and the quotes around it
  // stay.
  YXmlElement* engine = document.AddElement(root, u"  engine ", nullptr, u"id=\"a<b\"");
  document.AddElement(engine, u"title", u"A&B", nullptr);
  document.AddElement(root, u"empty", nullptr, nullptr);
  // Even an element with neither text nor children is written as an opening and a closing tag on
  // two lines, never as a self-closing one. The root has no indent, engine has one space and title
  // two.
  EXPECT_EQ(Text(document.Generate()),
            u"<?xml version=\"1.0\"?>\r\n"
            u"<r>\r\n"
            u" <engine id=\"a&lt;b\">\r\n"
            u"  <title>A&amp;B</title>\r\n"
            u" </engine>\r\n"
            u" <empty>\r\n"
            u" </empty>\r\n"
            u"</r>\r\n");
}

TEST(YXmlDocumentTest, StoresUtf8WithoutBomAndLoadsItBack) {
  ombrixlib_test::FakeClient client;  // says no to the file text cache
  YyxInit(&client, nullptr);
  tw::testing::ScopedTempDir dir;
  std::filesystem::path path = std::filesystem::path(dir.path()) / "\xE6\xA4\x9C\xE7\xB4\xA2.xml";
  {
    YXmlDocument document;
    document.Parse(u"<r/>");
    // Store answers 1 for success. The second store below goes to the same path and has to replace
    // this first content.
    ASSERT_EQ(document.Store(Wide(path).c_str()), 1);
    EXPECT_EQ(ReadBytes(path), "<?xml version=\"1.0\"?>\r\n<r>\r\n</r>\r\n");
    document.AddElement(document.GetRootElement(), u"name", u"\u691C\u7D22", nullptr);
    ASSERT_EQ(document.Store(Wide(path).c_str()), 1);
  }
  EXPECT_EQ(ReadBytes(path).substr(0, 3), "<?x");
  // Nothing but the document: no temporary file of a store is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  YXmlDocument loaded;
  ASSERT_EQ(loaded.Load(Wide(path).c_str()), 1);
  YXmlElement* name = loaded.GetFirstChildElement(loaded.GetRootElement());
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(Text(name->m_strText), u"\u691C\u7D22");

  // An empty or missing file leaves the document as it was.
  WriteBytes(std::filesystem::path(dir.path()) / "empty.xml", "");
  EXPECT_EQ(loaded.Load(Wide(std::filesystem::path(dir.path()) / "empty.xml").c_str()), 0);
  EXPECT_EQ(loaded.Load(Wide(std::filesystem::path(dir.path()) / "missing.xml").c_str()), 0);
  EXPECT_EQ(Text(loaded.GetRootElement()->m_strName), u"r");
  // The folder "no" does not exist, so the file cannot be created and Store answers 0.
  EXPECT_EQ(loaded.Store(Wide(std::filesystem::path(dir.path()) / "no" / "dir.xml").c_str()), 0);
  YyxTerminate();
}

// The parser keeps an element's text from right before its closing tag; the writer puts it there.
TEST(YXmlDocumentTest, StoredElementsWithTextAndChildrenLoadBackTheSame) {
  ombrixlib_test::FakeClient client;
  YyxInit(&client, nullptr);
  tw::testing::ScopedTempDir dir;
  const std::u16string path = Wide(std::filesystem::path(dir.path()) / "mixed.xml");
  {
    YXmlDocument document;
    document.Parse(u"<r/>");
    YXmlElement* group = document.AddElement(document.GetRootElement(), u"group", u"Group & text", u"id=\"1\"");
    document.AddElement(group, u"item", u"one", nullptr);
    document.AddElement(group, u"item", nullptr, nullptr);
    // The root comes from Parse and not from AddElement, so its text is set through the field.
    document.GetRootElement()->m_strText = u"top";
    ASSERT_EQ(document.Store(path.c_str()), 1);
  }
  YXmlDocument loaded;
  ASSERT_EQ(loaded.Load(path.c_str()), 1);
  YXmlElement* root = loaded.GetRootElement();
  EXPECT_EQ(Text(root->m_strText), u"top");
  YXmlElement* group = loaded.GetFirstChildElement(root);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Text(group->m_strText), u"Group & text");
  EXPECT_EQ(Text(group->GetValue(u"id")), u"1");
  ASSERT_EQ(group->m_children.size(), 2u);
  EXPECT_EQ(Text(group->m_children[0]->m_strText), u"one");
  // The closing tag of this item is written on a line of its own, so the line break and indent
  // between its tags must not come back as text.
  EXPECT_EQ(Text(group->m_children[1]->m_strText), u"");
  YyxTerminate();
}

// The tree as one line: name, attribute text and text of each element, children in braces.
std::string Describe(const YXmlElement& element) {
  std::string out = tw::Utf16ToUtf8(Text(element.m_strName)) + "|" + tw::Utf16ToUtf8(Text(element.m_strAttribute)) +
                    "|" + tw::Utf16ToUtf8(Text(element.m_strText)) + "{";
  for (const YXmlElement* child : element.m_children) out += Describe(*child) + ";";
  return out + "}";
}

// Tags whose last character before ">" is a "/" of the content, and elements without a name.
TEST(YXmlDocumentTest, WrittenTagsEndingInASlashAndElementsWithoutANameReadBackTheSame) {
  // In "<e a/ >" the blank after the slash keeps the tag open, so c is a child of e. Written back
  // as "<e a/>" the element would close itself and c would move up to the root. "</>" closes an
  // element that has no name.
  struct Case {
    const char16_t* xml;
    const char* tree;
  } const cases[] = {
      {u"<r><e a/ ><c/></e><d/></r>", "r||{e|a/|{c||{};};d||{};}"},
      {u"<r><e x=\"1\" y/ ><c/>t</e></r>", "r||{e|x=\"1\" y/|t{c||{};};}"},
      {u"<r>< x=\"1\"><c/></><d/></r>", "r||{|x=\"1\"|{c||{};};d||{};}"},
      {u"<r><><c/>t</><d/></r>", "r||{||t{c||{};};d||{};}"},
  };
  ombrixlib_test::FakeClient client;
  YyxInit(&client, nullptr);
  tw::testing::ScopedTempDir dir;
  const std::u16string path = Wide(std::filesystem::path(dir.path()) / "slash.xml");
  for (const Case& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(c.xml));
    YXmlDocument document;
    document.Parse(c.xml);
    // Checks the first parse on its own, so that a mismatch after the round trip points at the
    // writer.
    ASSERT_EQ(Describe(*document.GetRootElement()), c.tree);
    YXmlDocument again;
    again.Parse(document.Generate().c_str());
    EXPECT_EQ(Describe(*again.GetRootElement()), c.tree) << tw::Utf16ToUtf8(Text(document.Generate()));
  }
  // Stored and loaded, as the search-engine lists are.
  YXmlDocument document;
  document.Parse(cases[0].xml);
  ASSERT_EQ(document.Store(path.c_str()), 1);
  YXmlDocument loaded;
  ASSERT_EQ(loaded.Load(path.c_str()), 1);
  EXPECT_EQ(Describe(*loaded.GetRootElement()), cases[0].tree);
  YyxTerminate();
}

TEST(YXmlDocumentTest, ANameThatCannotBeWrittenIsRefusedAndTheFileKept) {
  tw::testing::ScopedTempDir dir;
  const std::filesystem::path file = std::filesystem::path(dir.path()) / "kept.xml";
  WriteBytes(file, "<r></r>");
  // Written as they are, these names would read back as something else: "i/" makes a tag that
  // closes itself, and "a b" is the name a followed by an attribute.
  for (const char16_t* name : {u"i/", u"a b", u"!x", u"?x", u"a>b", u"<a"}) {
    YXmlDocument document;
    document.Parse(u"<r/>");
    // The node is put together by hand to reach the check in Store without going through
    // AddElement. Nothing sets m_pParent on this way, so it is filled in below, and the test
    // leaves the deletion to the document.
    document.GetRootElement()->m_children.push_back(new YXmlElement);
    document.GetRootElement()->m_children.back()->m_strName = name;
    document.GetRootElement()->m_children.back()->m_pParent = document.GetRootElement();
    EXPECT_EQ(document.Store(Wide(file).c_str()), 0) << tw::Utf16ToUtf8(name);
    // The old bytes are still there, so a refused store must not have touched the target.
    EXPECT_EQ(ReadBytes(file), "<r></r>");
  }
}

TEST(YXmlDocumentTest, DeepDocumentsStoreWithoutExhaustingTheStack) {
  constexpr size_t kLevels = 20000;
  std::u16string text = u"<r>";
  // The tags are never closed; the parser still nests them, each one inside the one before.
  for (size_t i = 0; i < kLevels; ++i) text += u"<a>";
  tw::testing::ScopedTempDir dir;
  const std::filesystem::path file = std::filesystem::path(dir.path()) / "deep.xml";
  YXmlDocument document;
  document.Parse(text.c_str());
  ASSERT_EQ(document.Store(Wide(file).c_str()), 1);
  // The indentation stops growing, so the file grows with the depth, not its square.
  EXPECT_LT(std::filesystem::file_size(file), kLevels * 200);
  YXmlDocument loaded;
  ASSERT_EQ(loaded.Parse(tw::Utf8ToUtf16(ReadBytes(file)).c_str()), 1);
  // Counts the "a" levels below the root; the root itself is not included.
  YXmlElement* element = loaded.GetRootElement();
  size_t depth = 0;
  while ((element = loaded.GetFirstChildElement(element)) != nullptr) ++depth;
  EXPECT_EQ(depth, kLevels);
}

TEST(YXmlDocumentTest, ReparsingForgetsTheOldRootsAttributes) {
  YXmlDocument document;
  document.Parse(u"<r a=\"1\"/>");
  // This read matters: whatever GetValue may keep from the first root must not answer for the
  // second one.
  EXPECT_EQ(Text(document.GetRootElement()->GetValue(u"a")), u"1");
  document.Parse(u"<r a=\"2\"/>");
  EXPECT_EQ(Text(document.GetRootElement()->GetValue(u"a")), u"2");
  document.DeleteContents();
  // After DeleteContents there is still a root to ask, only without name and children.
  EXPECT_EQ(Text(document.GetRootElement()->m_strName), u"");
  EXPECT_TRUE(document.GetRootElement()->m_children.empty());
}

TEST(YXmlDocumentTest, DeeplyNestedTagsParseAndFreeWithoutExhaustingTheStack) {
  constexpr size_t kLevels = 100000;
  std::u16string text = u"<r>";
  for (size_t i = 0; i < kLevels; ++i) text += u"<a>";
  {
    // The inner scope makes the destructor run within the test, so that freeing 100000 levels is
    // covered as well as parsing them. One nested call per level would run out of stack.
    YXmlDocument document;
    document.Parse(text.c_str());
    YXmlElement* element = document.GetRootElement();
    size_t depth = 0;
    while ((element = document.GetFirstChildElement(element)) != nullptr) ++depth;
    EXPECT_EQ(depth, kLevels);
    document.Parse(text.c_str());  // replacing the tree frees the old one
  }
}

TEST(YXmlDocumentTest, ReplaceAndTrimHelpers) {
  // Only the first match at or after start is replaced. With start 2 the skipped "a-" is still
  // part of the result, but when nothing matches the result is just the source from start on, so
  // "abc" from 1 gives "bc".
  struct Case {
    const char16_t* source;
    const char16_t* search;
    int start;
    bool replaced;
    const char16_t* result;
  } const cases[] = {
      {u"a-b-c", u"-", 0, true, u"a+b-c"},
      {u"a-b-c", u"-", 2, true, u"a-b+c"},
      {u"abc", u"x", 1, false, u"bc"},
      {u"aab", u"ab", 0, true, u"a+"},  // a failed partial match is retried one further on
  };
  for (const Case& c : cases) {
    WCHAR* result = nullptr;
    EXPECT_EQ(YXmlDocument::Replace(c.source, &result, c.search, u"+", c.start), c.replaced);
    EXPECT_EQ(std::u16string(result), c.result);
    // The result is allocated even when nothing was replaced, so it is freed in both cases.
    YyxFree(result);
  }
  WCHAR* trimmed = nullptr;
  YXmlElement::Trim(u"\t a b \r\n", &trimmed);
  EXPECT_EQ(std::u16string(trimmed), u"a b");
  YyxFree(trimmed);
  // A text of blanks only gives null instead of an empty string. The pointer still held the freed
  // copy, so this also shows that Trim overwrites it.
  YXmlElement::Trim(u" \r\n", &trimmed);
  EXPECT_EQ(trimmed, nullptr);
}

}  // namespace
