/*
 * Checks the text format of widget definitions from the bottom up: the table that turns attribute
 * names into codes, the values that convert between text and types, and the parser and serializer
 * built on both. The attribute table is one shared instance that keeps its names between tests, so
 * tests that enter names compare codes with the first one they got instead of fixed numbers.
 * Parsing reports success even for broken markup, and the tests judge it by the tree that results.
 */
#include <fstream>
#include <sstream>

#include "WidgetTestSupport.h"
#include "platform/utf16.h"

namespace {

TEST(AttributeTable, VocabularyCodesAndTwins) {
  // Variants of a name share its low bits: "src-id" is 0x101, its "_ow" twin adds 0x10000,
  // "@hover" adds 0x200000 and "@press" 0x400000.
  struct Case {
    const char16_t* name;
    int code;
  } cases[] = {
      {u"@tagname", 0x0},       {u"@pseudo-class-focus", 0x5}, {u"visible", 0x10},
      {u"padding-rect", 0x17},  {u"id", 0x20},                 {u"accessory-src-id", 0x2b},
      {u"src-id", 0x101},       {u"src-id_ow", 0x10101},       {u"def-size", 0x10c},
      {u"size", 0x10f},         {u"text", 0x111},              {u"weight", 0x116},
      {u"indent", 0x126},       {u"enabled", 0x134},           {u"icon-visible", 0x136},
      {u"enabled-property-value", 0x155}, {u"close-visible", 0x169}, {u"drag-title", 0x172},
      {u"event-capture", 0x1ff}, {u"button-click", 0x207},     {u"onDragFeedback", 0x226},
      {u"onKeyDown", 0x242},    {u"event-mbutton", 0x280},     {u"menu-m-action", 0x290},
      {u"folder-color", 0x308}, {u"event-closed", 0x30a},      {u"pseudo-class-relay", 0x30e},
      {u"tooltip-time", 0x30f}, {u"src-id@hover", 0x200101},   {u"src-id@press", 0x400101},
  };
  for (const auto& c : cases) EXPECT_EQ(Code(c.name), c.code) << Narrow(c.name);
  // The codes the engine reads by constant.
  EXPECT_EQ(Code(u"box-orient"), attr::kBoxOrient);
  EXPECT_EQ(Code(u"box-pack"), attr::kBoxPack);
  EXPECT_EQ(Code(u"box-align"), attr::kBoxAlign);
  EXPECT_EQ(Code(u"text-layout"), attr::kTextLayout);
  EXPECT_EQ(Code(u"prefix"), attr::kPrefix);
  EXPECT_EQ(Code(u"font-id"), attr::kFontId);
  EXPECT_EQ(Code(u"onSize"), attr::kOnSize);
  EXPECT_EQ(*AttributeTable::Instance().NameOf(0x10111), u"text_ow");
  EXPECT_EQ(AttributeTable::Instance().NameOf(0x105), nullptr);  // a gap in the vocabulary
}

TEST(AttributeTable, NewNamesTakeConsecutiveDynamicCodesWithTwins) {
  AttributeTable& table = AttributeTable::Instance();
  int first = table.Enter(u"format-test-new-a");
  // Only a lower bound can be expected here, since other tests may have entered names before.
  EXPECT_GE(first, attr::kFirstDynamicCode);
  EXPECT_EQ(table.Enter(u"format-test-new-b"), first + 1);
  EXPECT_EQ(table.Enter(u"format-test-new-a"), first);
  EXPECT_EQ(*table.Find(u"format-test-new-a_ow"), first | attr::kTwinBit);
  // A twin entered first brings its base name with it.
  int twin = table.Enter(u"format-test-new-c_ow");
  // The third new name takes the third code, as entering "a" again used none up. The twin's code
  // is that one with the twin bit set.
  EXPECT_EQ(twin, (first + 2) | attr::kTwinBit);
  EXPECT_EQ(*table.Find(u"format-test-new-c"), first + 2);
}

TEST(AttributeTable, DynamicCodesNeverTakeATwinCode) {
  // After 65536 new names the count reaches codes with the twin bit, which belong to the
  // names already entered.
  AttributeTable& table = AttributeTable::Instance();
  const int first = table.Enter(u"many-0");
  int last = first;
  // Enters 0x10001, or 65537, names after the first. More than 65536 codes in a row can't avoid
  // the range with the twin bit, so the table has to step over it.
  for (int i = 1; i <= 0x10001; ++i) last = table.Enter(u"many-" + tw::WideFormat(u"%d", i));
  EXPECT_EQ(last & attr::kTwinBit, 0);
  EXPECT_GT(last, first + 0x10000);
  // The twins of the first and the last name must both resolve to their own base, which shows that
  // no code was given out twice.
  EXPECT_EQ(*table.NameOf(first | attr::kTwinBit), u"many-0_ow");
  EXPECT_EQ(*table.NameOf(last | attr::kTwinBit), u"many-65537_ow");
}

TEST(AttributeValue, TextFormsReadAsTyped) {
  // Text is true exactly when it begins with "true" in lower case; whatever follows is ignored.
  EXPECT_FALSE(AttributeValue::ParseBool(u"True"));
  EXPECT_TRUE(AttributeValue::ParseBool(u"trueish"));
  EXPECT_TRUE(AttributeValue::ParseBool(u"true"));
  EXPECT_FALSE(AttributeValue::ParseBool(u"tru"));
  EXPECT_FALSE(AttributeValue::ParseBool(u""));

  // Reads a leading number and ignores the rest. Text that doesn't start with one, even just for a
  // blank, gives 0.
  EXPECT_EQ(AttributeValue::ParseInt(u"-12px"), -12);
  EXPECT_EQ(AttributeValue::ParseInt(u"x1"), 0);
  EXPECT_EQ(AttributeValue::ParseInt(u" 5"), 0);

  // The comma must follow the first number directly, or both parts are 0. The second part is read
  // like a single number: in "1, 2" it starts with a blank and gives 0, while the first part stays
  // 1.
  struct PairCase {
    const char16_t* text;
    LONG a, b;
  } pairs[] = {{u"10", 0, 0}, {u"10,-1", 10, -1}, {u"1, 2", 1, 0}, {u"1 ,2", 0, 0}, {u"5,6,7", 5, 6}};
  for (const auto& c : pairs) {
    SIZE s = AttributeValue::ParseSize(c.text);
    EXPECT_EQ(s.cx, c.a) << Narrow(c.text);
    EXPECT_EQ(s.cy, c.b) << Narrow(c.text);
  }
  // A rect is read whole or not at all. Three numbers, or blanks after the commas, give four
  // zeros, where a pair would keep its first number. Text after the fourth number does no harm.
  struct RectCase {
    const char16_t* text;
    LONG l, t, r, b;
  } rects[] = {{u"1,2,3", 0, 0, 0, 0},
               {u"1,2,3,4px", 1, 2, 3, 4},
               {u"1, 2, 3, 4", 0, 0, 0, 0},
               {u"-1,-2,-3,-4", -1, -2, -3, -4}};
  for (const auto& c : rects) {
    RECT r = AttributeValue::ParseRect(c.text);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{c.l, c.t, c.r, c.b}))
        << Narrow(c.text);
  }
}

TEST(AttributeValue, TypedValuesWriteTheirTextForm) {
  EXPECT_EQ(AttributeValue::FromBool(false)->Text(), u"false");
  EXPECT_EQ(AttributeValue::FromInt(-7)->Text(), u"-7");
  EXPECT_EQ(AttributeValue::FromSize(3, -1)->Text(), u"3,-1");
  EXPECT_EQ(AttributeValue::FromRect(1, 2, 3, 4)->Text(), u"1,2,3,4");
  // Conversion between types goes by the text form, so a plain number has no comma and reads as a
  // zero size.
  EXPECT_EQ(AttributeValue::FromInt(12)->Size().cx, 0);  // "12" is no pair
}

TEST(WidgetDefinition, ElementsAttributesAndTextRuns) {
  auto doc = ParsedDocument(
      u"<?xml version='1.0'?><!DOCTYPE x><!-- c --><box id=\"main\" size='5,6' "
      u"title=\"a&lt;&#x41;\">"
      u"<text>  Hello </text>\n  <![CDATA[raw]]><?pi x?><empty/></box>");
  XmlElement* root = doc->Root();
  EXPECT_EQ(Own(root, attr::kTagName), u"box");
  EXPECT_EQ(Own(root, attr::kId), u"main");
  EXPECT_EQ(Own(root, Code(u"title")), u"a<A");
  SIZE size{};
  EXPECT_EQ(root->GetOwnSize(attr::kSize, &size, 9, 9), S_OK);
  EXPECT_EQ(size.cx, 5);
  EXPECT_EQ(size.cy, 6);

  // The three are the text element, the CDATA section and the empty element. The processing
  // instruction adds none.
  ASSERT_EQ(root->Children().size(), 3u);  // white space between elements makes nothing
  XmlElement* text = At(doc.Get(), {0});
  EXPECT_EQ(Own(text, attr::kValue), u"  Hello ");
  // Text is stored twice: as the value of the element around it and as a child with an empty tag
  // name. Its blanks are kept in both.
  ASSERT_EQ(text->Children().size(), 1u);
  EXPECT_EQ(Own(text->Children()[0], attr::kTagName), u"");
  EXPECT_EQ(Own(text->Children()[0], attr::kValue), u"  Hello ");

  INT count = -1;
  YzINumberArray* codes = nullptr;
  // The array of values isn't wanted and is passed as null. The count of 0 means that a CDATA
  // child lacks even a tag name, unlike a text child, whose tag name is present but empty.
  At(doc.Get(), {1})->GetAttributes(&codes, nullptr);  // CDATA: an element with nothing
  codes->GetCount(reinterpret_cast<UINT*>(&count));
  codes->Release();
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Own(At(doc.Get(), {2}), attr::kTagName), u"empty");
  EXPECT_EQ(Own(At(doc.Get(), {2}), attr::kValue), u"<absent>");
}

// Later top-level elements are laid over the first: "b" replaces the tag name and the shared
// attribute z, x from the first one survives, and the children of both are kept in order.
TEST(WidgetDefinition, SeveralTopLevelElementsApplyToOneRoot) {
  auto doc = ParsedDocument(u"<a x='1' z='a'><c/></a><b y='2' z='b'><d/></b>");
  XmlElement* root = doc->Root();
  EXPECT_EQ(Own(root, attr::kTagName), u"b");
  EXPECT_EQ(Own(root, Code(u"x")), u"1");
  EXPECT_EQ(Own(root, Code(u"y")), u"2");
  EXPECT_EQ(Own(root, Code(u"z")), u"b");
  ASSERT_EQ(root->Children().size(), 2u);
  EXPECT_EQ(Own(At(doc.Get(), {0}), attr::kTagName), u"c");
  EXPECT_EQ(Own(At(doc.Get(), {1}), attr::kTagName), u"d");
}

TEST(WidgetDefinition, SyntaxErrorKeepsCompletedTopLevelElements) {
  struct Case {
    const char16_t* text;
    const char16_t* tag;
    size_t children;
  } cases[] = {
      {u"<a><b/>", u"<absent>", 0},                 // never closed: an empty root
      {u"<a k='1'><b/></a><c><d/><e", u"a", 1},     // the open element is dropped whole
      {u"<a><b x=1/></a>", u"<absent>", 0},         // an unquoted attribute value
      {u"\uFEFF<a/>", u"a", 0},                      // a leading byte order mark is skipped
      {u"", u"<absent>", 0},
  };
  for (const auto& c : cases) {
    auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
    // A syntax error isn't reported by the result; only the tree shows how far the text was
    // usable. A null text is the one input refused below.
    EXPECT_EQ(doc->Parse(c.text, -1), S_OK);
    EXPECT_EQ(Own(doc->Root(), attr::kTagName), c.tag) << Narrow(c.text);
    EXPECT_EQ(doc->Root()->Children().size(), c.children) << Narrow(c.text);
  }
  auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
  EXPECT_EQ(doc->Parse(nullptr, -1), E_INVALIDARG);
}

// Levels below e through children named "e", and the tag of the innermost one's last child.
std::pair<size_t, std::u16string> Depth(XmlElement* e) {
  size_t depth = 0;
  // Goes down one level per round. The inner loop must stop once e is replaced, since it still
  // runs over the children of the former element.
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (XmlElement* child : e->Children()) {
      if (Own(child, attr::kTagName) == u"e") {
        e = child;
        ++depth;
        deeper = true;
        break;
      }
    }
  }
  return {depth, e->Children().empty() ? u"" : Own(e->Children().back(), attr::kTagName)};
}

TEST(WidgetDefinition, NestingDeeperThanTheLimitReadsAsASyntaxError) {
  auto nested = [](int levels, const std::u16string& open) {
    std::u16string text;
    for (int i = 0; i < levels; ++i) text += open;
    for (int i = 0; i < levels; ++i) text += u"</e>";
    return text;
  };
  auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
  // 256 levels parse whole; markup that is no element, empty elements and quoted '>' do not
  // count as levels.
  std::u16string fits = u"<?xml version='1.0'?><!DOCTYPE e [<!ENTITY x 'y'>]><!-- <e> -->" +
                        nested(255, u"<e a='>' b=\"/>\"><![CDATA[<e>]]><f/>");
  // Each closing tag has 4 units, so this position lies just before the first of the 255. The new
  // element becomes the last child of the innermost "e", behind "f", which proves that the deepest
  // level was read to its end.
  fits.insert(fits.size() - 4 * 255, u"<last/>");
  EXPECT_EQ(doc->Parse(fits.c_str(), -1), S_OK);
  // 255 nested elements, of which the root is the first, leave 254 levels below it.
  EXPECT_EQ(Depth(doc->Root()), (std::pair<size_t, std::u16string>{254, u"last"}));
  EXPECT_EQ(Own(doc->Root(), attr::kTagName), u"e");

  // One level more, or a hostile depth, leaves an empty root as any unfinished element does.
  for (int levels : {257, 200000}) {
    // The document still holds the tree parsed above. The empty root shows that a new parse drops
    // the old content even when it fails.
    std::u16string deep = nested(levels, u"<e>");
    EXPECT_EQ(doc->Parse(deep.c_str(), -1), S_OK);
    EXPECT_EQ(Own(doc->Root(), attr::kTagName), u"<absent>");
    EXPECT_TRUE(doc->Root()->Children().empty());
  }
}

TEST(WidgetDefinition, PositiveLengthLimitsTheText) {
  auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
  // Four units cover "<a/>" exactly, so the second element is never seen; it would otherwise have
  // renamed the root to "b".
  EXPECT_EQ(doc->Parse(u"<a/><b/>", 4), S_OK);
  EXPECT_EQ(Own(doc->Root(), attr::kTagName), u"a");
  EXPECT_EQ(doc->Parse(u"<c/>", 1000), S_OK);  // a count past the NUL stops at the NUL
  EXPECT_EQ(Own(doc->Root(), attr::kTagName), u"c");
}

TEST(WidgetDefinition, JapaneseTextWhoseLowBytesLookLikeMarkup) {
  // Opened as binary so that the bytes reach the UTF-8 conversion unchanged.
  std::ifstream file(CORE_WIDGET_TEST_DATA "/japanese.xml", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  std::u16string text = tw::Utf8ToUtf16(bytes.str());
  auto doc = ParsedDocument(text.c_str());
  XmlElement* root = doc->Root();
  EXPECT_EQ(Own(root, attr::kTagName), u"menu");
  // The low bytes of these characters are 0x0A, 0x3C and 0x22: a line feed, '<' and '"'. A parser
  // that looked at only half of a unit would end the value or open a tag here.
  EXPECT_EQ(Own(root, Code(u"label")), u"\u4E0A\u4E3C\u4E22");
  // This value also holds a real quotation mark, as the last one checked holds a real '&', so the
  // look-alikes and the genuine characters are tested side by side.
  EXPECT_EQ(Own(root, Code(u"tooltip")), u"\u4E22\"\u4E0A");
  EXPECT_EQ(Own(root, attr::kValue), u"\u4E3C\u4E0A");
  ASSERT_EQ(root->Children().size(), 2u);
  EXPECT_EQ(Own(At(doc.Get(), {1}), attr::kText), u"\u4E22&\u4E0A");
}

TEST(WidgetDefinition, SerializeWritesIdThenSlotsThenTheStore) {
  auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
  XmlElement* root = doc->Root();
  root->SetText(attr::kTagName, u"a");
  root->SetTextByName(u"text_ow", u"{$t}");
  // Set last but written first: the id leads whatever the order of setting. The tag name becomes
  // the element's name and isn't repeated among the attributes.
  root->SetText(attr::kId, u"x");
  std::u16string out = doc->SerializeText();
  EXPECT_EQ(out, u"<a id=\"x\" text_ow=\"{$t}\"/>\n\n");

  auto wide = ParsedDocument(
      u"<w class='c' visible='false' margin-rect='1,2,3,4' id='i' custom-serialize=\"q&quot;\">"
      u"<child size='1,2'/>text</w>");
  // Hover state, rect and relay flag belong to the running window and must not turn up in the
  // output below.
  wide->Root()->SetBool(attr::kHover, true);
  wide->Root()->SetRect(attr::kRect, 0, 0, 5, 5);
  wide->Root()->SetBool(attr::kPseudoClassRelay, true);
  // Class stood first in the source but follows visible and margin-rect, which have slots. A value
  // with a double quote is put in single quotes. The text child leaves only an indented empty
  // line, without its words.
  EXPECT_EQ(Narrow(wide->SerializeText()),
            "<w id=\"i\" visible=\"false\" margin-rect=\"1,2,3,4\" class=\"c\" "
            "custom-serialize='q\"'>\n\t<child size=\"1,2\"/>\n\t\n</w>\n\n");
}

}  // namespace
