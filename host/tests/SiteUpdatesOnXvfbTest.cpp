// The real tarnwick on an X server with a feed bookmark on the shown bookmark bar: the button's
// drop-down lists the feed's titles once the feed store has fetched it, a click on a title shows
// that article, and the fetched feed is in the cache file after the program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::ColouredPage;
using host_testing::FileContents;
using host_testing::kCaptionLineHeight;
using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kStartColour = 0x2E8B57;
constexpr std::uint32_t kArticleColour = 0x8B2E57;
constexpr double kCovered = 0.9;
// The default skin's menus: the frame round the entries and the light blue of the entry under
// the pointer.
constexpr int kMenuFrame = 3;
constexpr std::uint32_t kMenuHighlight = 0xDEECFC;
constexpr char kSettings[] = "ShowBookmarkBarWidget=\"true\"\r\n";

std::string Store(const std::string& feed) {
  return R"({"Items":{"{D0000000-0000-0000-0000-000000000001}":{"type":"item","name":"News","uri":")" + feed +
         R"(","feed":1}},"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{D0000000-0000-0000-0000-000000000001}"]}]}})";
}

std::string Feed() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>News</title>"
         "<item><title><![CDATA[Kestrel article]]></title><link>/article</link></item>"
         "<item><title>Second article</title><link>/second</link></item></channel></rss>";
}

RECT BarRow(const RECT& window) {
  return RECT{window.left + 4, window.top + kCaptionLineHeight + 37, window.right - 40, window.top + kCaptionLineHeight + 61};
}

RECT Middle(const RECT& window) { return RECT{window.left + 200, window.top + 250, window.right - 200, window.bottom - 150}; }

std::optional<fs::path> CacheFile(const fs::path& profile) {
  for (const auto& entry : fs::recursive_directory_iterator(profile))
    if (entry.path().filename() == "rss.json" && entry.path().parent_path().filename() == "rss") return entry.path();
  return std::nullopt;
}

void Shoot(XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

TEST(SiteUpdatesOnXvfb, AFeedBookmarkListsTheFeedsTitlesAndOpensTheArticle) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  pages.AddPage("/second", ColouredPage("second", kArticleColour));
  pages.AddPage("/feed.xml", Feed(), "application/rss+xml");
  ASSERT_EQ(browser.Install(kSettings), "");
  const fs::path store = browser.UserSettings().parent_path() / "client" / "favorite3.json";
  std::ofstream(store, std::ios::binary | std::ios::trunc) << Store(pages.Url("/feed.xml"));
  ASSERT_EQ(browser.Start({pages.Url("/start")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  auto shown = browser.WaitForColour(Middle(*window), kStartColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << "the start-up page is not shown";
  const RECT row = BarRow(*window);
  std::vector<std::pair<int, int>> captions;
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && (captions = host_testing::TextColumnRuns(*shot, row, 12)).size() == 1;
  })) << "the bar does not show the feed's button";
  const POINT button{(captions[0].first + captions[0].second) / 2, (row.top + row.bottom) / 2};

  // The first look may find the feed still being fetched: the drop-down is opened again, as a
  // user does, until it lists the titles.
  std::optional<RECT> menu;
  const bool listed = WaitUntilSeen([&] {
    if (!browser.Click(button)) return false;
    if (WaitUntilSeen([&] { return bool(menu = browser.ShownWindowNamed("Kestrel article")); }, std::chrono::seconds(2)))
      return true;
    browser.Keys({"Escape"});
    return false;
  });
  if (!listed) Shoot(browser, "site-updates-feed-menu.png");
  ASSERT_TRUE(listed) << "the feed's drop-down does not list its titles";
  ASSERT_TRUE(browser.ShownWindowNamed("Second article"));

  // "すべて開く(&G)", a separator, then the titles: the last entry is the second article.
  // As a hand does: onto the entry, and the click once the menu marks it; a click before the
  // menu follows the pointer reaches no entry.
  const POINT entry{menu->left + 40, menu->bottom - 12};
  ASSERT_TRUE(browser.MoveTo(POINT{entry.x - 6, entry.y}));
  const RECT entryEnd{menu->right - 40, entry.y - 3, menu->right - kMenuFrame - 8, entry.y + 3};
  const bool marked = WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, entryEnd, kMenuHighlight, 8) > 0.9;
  });
  if (!marked) Shoot(browser, "site-updates-feed-entry.png");
  ASSERT_TRUE(marked) << "the entry under the pointer is not marked";
  ASSERT_TRUE(browser.Click(entry));
  shown = browser.WaitForColour(Middle(*window), kArticleColour, kCovered);
  if (!shown || *shown < kCovered) Shoot(browser, "site-updates-article.png");
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, kCovered) << "the title did not open its article";

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const auto cache = CacheFile(browser.profile());
  ASSERT_TRUE(cache) << "no feed cache after exit";
  EXPECT_NE(FileContents(*cache).find("Kestrel article"), std::string::npos) << FileContents(*cache);
  EXPECT_NE(FileContents(*cache).find("\"uri\": \"http:\\/\\/127.0.0.1:" + std::to_string(pages.port())), std::string::npos)
      << FileContents(*cache);
}

}  // namespace
