#include <gtest/gtest.h>

#include "OptionTestSupport.h"

namespace {

using namespace option_testing;
namespace fs = std::filesystem;
using Words = std::vector<std::u16string>;

constexpr char kStructure[] = R"(<option>
  <header>
    <item id="header-client" name="Client"/>
    <item id="header-search-result" showall="All" affix="Results for {value}"/>
    <item id="header-search-found" affix="{value} found"/>
    <item id="header-x" name="font"/>
  </header>
  <block id="look" name="Look">
    <category id="fonts" name="Fonts">
      <group id="g-size" name="Size">
        <option id="o-size" type="checkbox" name="Font size"/>
        <option id="o-zoom" type="checkbox" name="Zoom" searchterms="magnify;;scale"/>
      </group>
      <group id="g-face" name="Face"><option id="o-face" type="checkbox" name="Typeface"/></group>
      <group id="g-empty" name="Nothing here"/>
    </category>
    <category id="colours" name="Colours">
      <group id="g-colour" name="Colour"><option id="o-c" type="enum" name="Scheme"><item subid="dark" name="Dark" value="d"/></option></group>
    </category>
  </block>
  <block id="more" name="Behaviour">
    <category id="tabs" name="Tabs"><group id="a-tabs" name="Opening"><option id="o-tab" type="checkbox" name="Open tabs next"/></group></category>
  </block>
  <footer><item id="footer-ok" name="font OK"/></footer>
</option>)";

constexpr char kFuzzy[] = R"({"1041": {"Typeface": "^ty", "Broken": "([", "Zoom": "gnif"}, "1033": {"Nothing": "."}})";

class OptionSearchTest : public ::testing::Test {
 protected:
  OptionSearchTest() : world_(false) {
    WriteFile(world_.optionFolder / "structure.xml", kStructure);
    WriteFile(world_.optionFolder / "fuzzy.json", kFuzzy);
  }
  OptionWorld world_;
  OptionValueStore store_;
};

TEST_F(OptionSearchTest, QueriesFindTheGroupsOfTheirHitsSortedAndNeverInHeaderOrFooter) {
  OptionLoader loader(&store_);
  ASSERT_EQ(loader.LoadDefinitions(), S_OK);
  const Words all = {u"a-tabs", u"g-colour", u"g-empty", u"g-face", u"g-size"};
  struct Case {
    const char16_t* query;
    Words ids;
    Words words;
  };
  const Case cases[] = {
      {u"font", {}, {u"font"}},  // only the header's and the footer's items hold it
      {u"Font", {u"g-empty", u"g-face", u"g-size"}, {u"Font"}},
      {u"Dark", {u"g-colour"}, {u"Dark"}},
      {u"Look", {u"g-colour", u"g-empty", u"g-face", u"g-size"}, {u"Look"}},
      {u"scale", {u"g-size"}, {u"scale"}},
      {u"Zoom  Open", {u"a-tabs", u"g-size"}, {u"Zoom", u"Open"}},
      {u" x", all, {u"", u"x"}},
      {u"x ", all, {u"x", u""}},
      {u"", all, {u""}},
      {u"typ", {u"g-face"}, {u"typ", u"Typeface"}},
      {u"magnify", {u"g-size"}, {u"magnify", u"Zoom"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(c.query));
    Words ids, words = {u"left over"};
    ASSERT_EQ(loader.SearchGroups(c.query, ids, words), S_OK);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(words, c.words);
  }
  Words ids, words = {u"kept"};
  ASSERT_EQ(loader.SearchGroups(u"#o-face", ids, words), S_OK);
  EXPECT_EQ(ids, Words{u"o-face"});
  EXPECT_EQ(words, Words{u"kept"});
  ids.clear();
  EXPECT_EQ(loader.SearchGroups(u"#O-face", ids, words), S_FALSE);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(loader.SearchGroups(nullptr, ids, words), E_INVALIDARG);
}

TEST(OptionSearchHitsTest, WordsAreMarkedInOnePassOverTheEscapedText) {
  const std::u16string open = u"<span class='search-hit'>", close = u"</span>";
  struct Case {
    const char16_t* text;
    OptionWords words;
    std::u16string marked;
  };
  const Case cases[] = {
      {u"Font size", Words{u"size"}, u"Font " + open + u"size" + close},
      {u"a<b & \"c\"", std::nullopt, u"a&lt;b &amp; &quot;c&quot;"},
      {u"search hit", Words{u"search", u"hit", u"span"}, open + u"search" + close + u" " + open + u"hit" + close},
      {u"abc", Words{u"", u"b"}, u"a" + open + u"b" + close + u"c"},
      {u"abcd", Words{u"bc", u"bcd"}, u"a" + open + u"bcd" + close},
      {u"x<y", Words{u"<"}, u"x" + open + u"&lt;" + close + u"y"},
      {u"unchanged", Words{u"none"}, u"unchanged"},
      {u"", Words{u""}, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkSearchHits(c.text, c.words), c.marked) << tw::Utf16ToUtf8(c.text);
}

TEST_F(OptionSearchTest, TheSearchPageShowsEachCategorysHeadingOnceAndRecordsTheQuery) {
  OptionLoader loader(&store_);
  ASSERT_EQ(loader.Navigate(u"option://search/Font"), S_OK);
  EXPECT_TRUE(loader.History().empty());
  EXPECT_EQ(store_.Get(u"option.search.keywords"), u"Font");
  const std::string page = ReadFile(tw::Utf16ToUtf8(loader.GetPagePath()));
  EXPECT_EQ(Occurrences(page, "class=\"group\""), 3u);
  EXPECT_EQ(Occurrences(page, "category-heading first"), 1u);
  EXPECT_EQ(Occurrences(page, "style=\"display:none;\""), 2u);
  EXPECT_NE(page.find("Results for Font"), std::string::npos);
  EXPECT_NE(page.find("3 found"), std::string::npos);
  EXPECT_NE(page.find("<span class='search-hit'>Font</span> size"), std::string::npos) << page;

  ASSERT_EQ(loader.Navigate(u"option://search/*"), S_OK);
  const std::string everything = ReadFile(tw::Utf16ToUtf8(loader.GetPagePath()));
  EXPECT_NE(everything.find("5 found"), std::string::npos);
  EXPECT_NE(everything.find(">All<"), std::string::npos);

  // One item id: the group that holds it is shown.
  ASSERT_EQ(loader.Navigate(u"option://search/#o-face"), S_OK);
  EXPECT_NE(ReadFile(tw::Utf16ToUtf8(loader.GetPagePath())).find("id=\"g-face\""), std::string::npos);

  const std::u16string searchPage = loader.GetPagePath();
  { OptionLoader closing(&store_); }
  EXPECT_FALSE(fs::exists(tw::Utf16ToUtf8(searchPage)));  // search pages go with their loader
}

}  // namespace
