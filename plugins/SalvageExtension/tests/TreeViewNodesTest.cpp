/*
 * Checks the rows and icons of the tree that shows a tab backup. Model parses JSON into a tab
 * model, TabTreeRows flattens that into rows, and the icon functions are asked about the rows'
 * nodes. FakeCache takes the place of the image cache and counts requests, which shows when a row
 * uses the icon it already holds.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/utf16.h"
#include "views/TreeViewNodes.h"

namespace {

class FakeHolder final : public tw::ComObject<FakeHolder, INodeIconGraphicHolder> {
 public:
  explicit FakeHolder(std::u16string path) : path_(std::move(path)), graphic_(std::make_unique<TBitmap>(16, 16)) {}
  STDMETHODIMP_(TBitmap*) GetGraphic() override { return graphic_.get(); }
  STDMETHODIMP_(std::u16string) GetLocalPath() override { return path_; }
  // Drops the bitmap while the holder and its path live on, the state an icon is in after a cache
  // has let it go.
  STDMETHODIMP_(void) ReleaseGraphic() override { graphic_.reset(); }

 private:
  std::u16string path_;
  std::unique_ptr<TBitmap> graphic_;
};

// Knows the icons of the given addresses and counts what it is asked.
class FakeCache final : public tw::UncountedComObject<ITarnwickImageCacheManager> {
 public:
  explicit FakeCache(std::vector<std::u16string> known) : known_(std::move(known)) {}
  // Misses are counted too, and each hit makes a new holder, so this fake does no caching of its
  // own.
  STDMETHODIMP_(ComPtr<INodeIconGraphicHolder>) GetImage(const std::u16string& url) override {
    ++asked[url];
    for (const auto& each : known_)
      if (each == url) return ComPtr<INodeIconGraphicHolder>(FakeHolder::Make(url));
    return {};
  }
  std::map<std::u16string, int> asked;

 private:
  std::vector<std::u16string> known_;
};

ComPtr<ITabManager> Model(const char* json) {
  auto lang = TTabItemLangImpl::Make();
  lang->SetDEFAULT_TAB_TITLE(u"標準");
  return TTabItemFactory::CreateTabManager(TJSONParser::ParseJSONText(tw::Utf8ToUtf16(json)).Get(), lang.Get(), 0);
}

TEST(TreeViewNodes, ATabBackupsRowsAreItsGroupsWithTheirTabsBelowThem) {
  auto model = Model(R"({"TabManager":[{"title":"{default}","sections":[[{"title":"a","uri":"http://a/"},{"title":"b"}]]},
      {"title":"work"}]})");
  std::string rows;
  // A group is followed directly by its tabs, one level deeper. The hint is the title, with the
  // address after a carriage return if there is one, so b has its title alone.
  for (TTabTreeRow& row : TabTreeRows(model.Get()))
    rows += std::to_string(row.level) + ":" + tw::Utf16ToUtf8(row.text) + "(" + tw::Utf16ToUtf8(GetNodeHint(&row.node)) + ") ";
  EXPECT_EQ(rows, "0:標準(標準) 1:a(a\rhttp://a/) 1:b(b) 0:work(work) ");
  EXPECT_TRUE(TabTreeRows(nullptr).empty());
}

TEST(TreeViewNodes, ATabWithoutAnIconOfItsOwnShowsTheDefaultPageIconAndAGroupNone) {
  auto model = Model(R"({"TabManager":[{"sections":[[{"uri":"http://known/"},{"uri":""},{"uri":"http://unknown/"}]]}]})");
  std::vector<TTabTreeRow> rows = TabTreeRows(model.Get());
  ASSERT_EQ(rows.size(), 4u);
  FakeCache cache({u"favicon://http://known/", u"favicon://default.ico"});
  const struct {
    // Row 0 is the group. Of the tabs, the first has a known icon, the second has no address and
    // the third has one the cache does not know, so both of those fall back to the default.
    std::size_t row;
    const char16_t* icon;  // null: none
  } cases[] = {{0, nullptr}, {1, u"favicon://http://known/"}, {2, u"favicon://default.ico"}, {3, u"favicon://default.ico"}};
  for (const auto& c : cases) {
    ComPtr<INodeIconGraphicHolder> icon = NodeIcon(&rows[c.row].node, false, &cache);
    EXPECT_EQ(icon ? icon->GetLocalPath() : u"", c.icon ? c.icon : u"") << c.row;
  }
  EXPECT_EQ(cache.asked[u"favicon://http://known/"], 1);
  NodeIcon(&rows[1].node, false, &cache);
  EXPECT_EQ(cache.asked[u"favicon://http://known/"], 1) << "the row keeps its icon";
  // The node still has its holder, but without a bitmap, so the next request must go to the cache
  // again and raise the count to 2.
  rows[1].node.GetFaviconCache(false)->ReleaseGraphic();
  ComPtr<INodeIconGraphicHolder> again = NodeIcon(&rows[1].node, false, &cache);
  EXPECT_TRUE(again && again->GetGraphic());
  EXPECT_EQ(cache.asked[u"favicon://http://known/"], 2) << "an icon the cache dropped is asked for again";
  EXPECT_FALSE(NodeIcon(&rows[1].node, true, nullptr)) << "no cache, no icon";
}

TEST(TreeViewNodes, AGroupRowShowsTheTileOfItsColourWhenTheStripHasOne) {
  // The objects stand at positions 0, 2 and 7, and those become the colours; the numbers between
  // them give no rows. Three groups and one tab make four rows. A strip of six has tiles 0 to 5,
  // so colour 7 finds none until the strip has eight.
  auto model = Model(R"({"TabManager":[{},1,{},3,4,5,6,{"sections":[[{"title":"t"}]]}]})");
  std::vector<TTabTreeRow> rows = TabTreeRows(model.Get());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(TabGroupIconIndex(rows[0].node, 6), 0);
  EXPECT_EQ(TabGroupIconIndex(rows[1].node, 6), 2);
  EXPECT_EQ(TabGroupIconIndex(rows[2].node, 6), -1) << "colour 7 past a strip of six";
  EXPECT_EQ(TabGroupIconIndex(rows[2].node, 8), 7);
  EXPECT_EQ(TabGroupIconIndex(rows[3].node, 8), -1) << "a tab";
}

}  // namespace
