/*
 * Loads JSON style sheets into an XmlService and reads the result back through GetStyle, so that
 * parsing, merging and refusal are judged by what the service holds afterwards. The fixture gives
 * each test a fresh service, and sheets loaded within one test add up in it. Failing loads are
 * checked for their result code and for the styles that were there before.
 */
#include "StyleSheet.h"

#include "WidgetTestSupport.h"
#include "XmlService.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

class StyleSheetTest : public ::testing::Test {
 protected:
  // Tells two misses apart: "<no style>" when the selector is unknown, "<absent>" when it is known
  // but lacks the attribute. The dictionary reference is adopted at once, so the early return
  // releases it too.
  std::u16string StyleText(const char16_t* selector, const char16_t* attribute) {
    YzIStringDictionary* d = nullptr;
    if (FAILED(service->GetStyle(selector, &d))) return u"<no style>";
    auto held = ComPtr<YzIStringDictionary>::Adopt(d);
    YzIString* s = nullptr;
    if (d->GetValue(attribute, &s) != S_OK || !s) return u"<absent>";
    LPCWSTR b = nullptr;
    s->GetBuffer(&b);
    std::u16string out = b;
    s->Release();
    return out;
  }
  ComPtr<XmlService> service = XmlService::Create();
};

TEST_F(StyleSheetTest, SelectorListsShareAMemberAndValuesKeepTheirJsonText) {
  // The key is split at its comma and trimmed, while commas inside values such as "1,0" stay. The
  // number 4 and the literal true come back as the texts "4" and "true".
  ASSERT_EQ(LoadStyleSheet(service.Get(), u"widget/common/styles.json",
                           u"{\" tab-button ,tab-button:hover \": {\"src-rect\": \"0,0,16,16\", "
                           u"\"weight\": \"1,0\", \"glow-size\": 4, \"bold\": true}}"),
            S_OK);
  for (const char16_t* selector : {u"tab-button", u"tab-button:hover"}) {
    EXPECT_EQ(StyleText(selector, u"src-rect"), u"0,0,16,16");
    EXPECT_EQ(StyleText(selector, u"weight"), u"1,0");
    EXPECT_EQ(StyleText(selector, u"glow-size"), u"4");
    EXPECT_EQ(StyleText(selector, u"bold"), u"true");
  }
}

TEST_F(StyleSheetTest, LaterSheetsAndMembersOverrideAttributeByAttribute) {
  // A repeated member in one sheet merges like a later sheet: the second "btn" replaces size with
  // 2,2 and leaves tooltip at a.
  ASSERT_EQ(LoadStyleSheet(service.Get(), u"first",
                           u"{\"btn\": {\"size\": \"1,1\", \"tooltip\": \"a\"}, \"btn\": {\"size\": \"2,2\"}}"),
            S_OK);
  EXPECT_EQ(StyleText(u"btn", u"size"), u"2,2");
  EXPECT_EQ(StyleText(u"btn", u"tooltip"), u"a");
  ASSERT_EQ(LoadStyleSheet(service.Get(), u"second", u"{\"btn\": {\"tooltip\": \"b\"}}"), S_OK);
  EXPECT_EQ(StyleText(u"btn", u"size"), u"2,2");
  EXPECT_EQ(StyleText(u"btn", u"tooltip"), u"b");
}

TEST_F(StyleSheetTest, SyntaxErrorShowsTheBoxAndChangesNoStyle) {
  ASSERT_EQ(LoadStyleSheet(service.Get(), u"first", u"{\"btn\": {\"size\": \"1,1\"}}"), S_OK);
  tw::testing::ScriptedBoxes boxes;
  EXPECT_EQ(LoadStyleSheet(service.Get(), u"widget/common/styles_dark.json",
                           u"{\"btn\": {\"size\": \"9,9\"},\n \"other\": {\"size\": \"3,3\",}}"),
            E_INVALIDARG);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, u"JSON parse error!");
  const std::u16string text = boxes.shown()[0].text;
  // rfind from position 0 tests for a prefix, leaving the parser's own wording after "Message: "
  // open.
  EXPECT_EQ(text.rfind(u"ID: widget/common/styles_dark.json\r\nLine: 2\r\nMessage: ", 0), 0u)
      << Narrow(text);
  EXPECT_EQ(StyleText(u"btn", u"size"), u"1,1");
  EXPECT_EQ(StyleText(u"other", u"size"), u"<no style>");

  // A hostile depth is refused the same way, before the reader recurses into it; brackets
  // inside strings do not count.
  std::u16string deep = u"{\"btn\": {\"size\": \"[[{{\"},\n\"x\": " + std::u16string(100000, u'[');
  EXPECT_EQ(LoadStyleSheet(service.Get(), u"deep", deep.c_str()), E_INVALIDARG);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[1].text, u"ID: deep\r\nLine: 2\r\nMessage: nesting too deep");
  EXPECT_EQ(StyleText(u"btn", u"size"), u"1,1");

  EXPECT_EQ(LoadStyleSheet(service.Get(), nullptr, u"{}"), E_INVALIDARG);
  EXPECT_EQ(LoadStyleSheet(service.Get(), u"x", nullptr), E_INVALIDARG);
  EXPECT_EQ(LoadStyleSheet(nullptr, u"x", u"{}"), E_FAIL);
}

}  // namespace
