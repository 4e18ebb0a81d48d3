// The real tarnwick on an X server with a feed bookmark on the shown bookmark bar naming a feed
// site's HTTPS feed: the button's drop-down lists the feed's titles once the feed store has
// fetched it, a click on a title shows that article, and the fetched feed is in the cache file
// after the program ends. And the site-updates page, opened by the bar's clock button or the
// new-tab button's menu: its guidance on a fresh profile, and the tile of an analysed article
// that a click opens and marks read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "FeedSite.h"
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

RECT Middle(const RECT& window) { return RECT{window.left + 200, window.top + 250, window.right - 200, window.bottom - 150}; }

std::optional<fs::path> CacheFile(const fs::path& profile) {
  for (const auto& entry : fs::recursive_directory_iterator(profile))
    if (entry.path().filename() == "rss.json" && entry.path().parent_path().filename() == "rss") return entry.path();
  return std::nullopt;
}

void Shoot(XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

// The program trusts the feed site's certificate while the test runs: it inherits the anchor.
class TrustedAnchor {
 public:
  TrustedAnchor(const fs::path& file, const std::string& pem) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << pem;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    setenv("TARNWICK_TEST_TRUST_ANCHOR", file.c_str(), 1);
  }
  ~TrustedAnchor() { unsetenv("TARNWICK_TEST_TRUST_ANCHOR"); }
  TrustedAnchor(const TrustedAnchor&) = delete;
  TrustedAnchor& operator=(const TrustedAnchor&) = delete;
};

// As a hand does: onto a menu's entry, and the click once the menu marks it; a click before the
// menu follows the pointer reaches no entry. False when the entry is never marked.
bool ChooseEntry(XvfbBrowser& browser, const RECT& menu, POINT entry, const char* failureShot) {
  if (!browser.MoveTo(POINT{entry.x - 6, entry.y})) return false;
  const RECT entryEnd{menu.right - 40, entry.y - 3, menu.right - kMenuFrame - 8, entry.y + 3};
  const bool marked = WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, entryEnd, kMenuHighlight, 8) > 0.9;
  });
  if (!marked) Shoot(browser, failureShot);
  return marked && browser.Click(entry);
}

TEST(SiteUpdatesOnXvfb, AFeedBookmarkListsTheFeedsTitlesAndOpensTheArticle) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  pages.AddPage("/second", ColouredPage("second", kArticleColour));
  // The feed comes from a site of its own over HTTPS; its articles are on the test's pages.
  tw::standins::FeedSite site;
  ASSERT_TRUE(site.Start(true));
  site.Publish("/feed.xml", tw::standins::FeedKind::kRss2,
               {{"Kestrel article", pages.Url("/article")}, {"Second article", pages.Url("/second")}},
               "Wed, 21 Oct 2015 07:28:00 GMT");
  const TrustedAnchor anchor(browser.folder() / "anchor.pem", site.CertificatePem());
  ASSERT_EQ(browser.Install(kSettings), "");
  const fs::path store = browser.UserSettings().parent_path() / "client" / "favorite3.json";
  std::ofstream(store, std::ios::binary | std::ios::trunc) << Store(site.Url("/feed.xml"));
  ASSERT_EQ(browser.Start({pages.Url("/start")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  auto shown = browser.WaitForColour(Middle(*window), kStartColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << "the start-up page is not shown";
  const RECT row = host_testing::BookmarkBarRow(*window);
  std::vector<std::pair<int, int>> captions;
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && (captions = host_testing::TextColumnRuns(*shot, row, 12)).size() == 1;
  })) << "the bar does not show the feed's button";
  const POINT button{(captions[0].first + captions[0].second) / 2, (row.top + row.bottom) / 2};

  // The first look may find the feed still being fetched: the drop-down is put away and opened
  // again, as a user does, until it lists the titles. Each opening is waited for (a busy program
  // shows it late) and put away before the next click: a click while one is still opening
  // closes it again.
  std::optional<RECT> menu;
  const bool listed = WaitUntilSeen([&] {
    if (!browser.Click(button)) return false;
    if (!WaitUntilSeen([&] { return browser.ShownWindowNamed("すべて開く").has_value(); })) return false;
    if ((menu = browser.ShownWindowNamed("Kestrel article"))) return true;
    browser.Keys({"Escape"});
    WaitUntilSeen([&] { return !browser.ShownWindowNamed("すべて開く"); });
    return false;
  });
  if (!listed) Shoot(browser, "site-updates-feed-menu.png");
  ASSERT_TRUE(listed) << "the feed's drop-down does not list its titles";
  ASSERT_TRUE(browser.ShownWindowNamed("Second article"));

  // "すべて開く(&G)", a separator, then the titles: the last entry is the second article.
  ASSERT_TRUE(ChooseEntry(browser, *menu, POINT{menu->left + 40, menu->bottom - 12}, "site-updates-feed-entry.png"))
      << "the entry under the pointer is not marked";
  shown = browser.WaitForColour(Middle(*window), kArticleColour, kCovered);
  if (!shown || *shown < kCovered) Shoot(browser, "site-updates-article.png");
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, kCovered) << "the title did not open its article";

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const auto cache = CacheFile(browser.profile());
  ASSERT_TRUE(cache) << "no feed cache after exit";
  EXPECT_NE(FileContents(*cache).find("Kestrel article"), std::string::npos) << FileContents(*cache);
  EXPECT_NE(FileContents(*cache).find("\"uri\": \"https:\\/\\/127.0.0.1:"), std::string::npos) << FileContents(*cache);
}

// The site-updates page's own colours: its background and the guidance's white box.
constexpr std::uint32_t kPageBackground = 0xF4F4F2;
constexpr std::uint32_t kGuidanceBox = 0xFFFFFF;
constexpr std::uint32_t kTileColour = 0x2E578B;

// The clock button, the bookmark bar's third button from the left, after the panel's and the
// feed reader's.
POINT ClockButton(const RECT& window) { return POINT{window.left + 59, window.top + kCaptionLineHeight + 49}; }
constexpr std::uint32_t kClockBlue = 0x3A7BCC;

// Clicks the clock button once the bar shows it, as a user waits for the button to be there.
bool ClickClockButton(XvfbBrowser& browser, const RECT& window) {
  const POINT clock = ClockButton(window);
  const RECT around{clock.x - 10, clock.y - 10, clock.x + 10, clock.y + 10};
  const bool seen = WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, around, kClockBlue, 48) > 0.08;
  });
  if (!seen) Shoot(browser, "site-updates-no-clock.png");
  return seen && browser.Click(clock);
}

// Starts on the test server's start page and waits until it shows.
void StartOnTheStartPage(XvfbBrowser& browser, RECT& window) {
  ASSERT_EQ(browser.Start({browser.pages().Url("/start")}), "");
  const std::optional<RECT> shownWindow = browser.WindowRectangle();
  ASSERT_TRUE(shownWindow);
  window = *shownWindow;
  const auto shown = browser.WaitForColour(Middle(window), kStartColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << "the start-up page is not shown";
}

// Starts on a page of the test's server and clicks the clock button once that page shows.
void StartAndClickTheClock(XvfbBrowser& browser, RECT& window) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheStartPage(browser, window));
  ASSERT_TRUE(ClickClockButton(browser, window)) << "the bar shows no clock button";
}

// The local time now, as the site-updates store writes its dates.
std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

std::string SiteStore(const std::string& site, const std::string& article, const std::string& picture) {
  return R"({"RssEntries":[{"SiteURL":")" + site + R"(","SiteTitle":"Kestrel news","RssURL":")" + site +
         R"(feed.xml","Point":"50","Ribbon":"0","Items":[{"Type":"feed","Title":"Kestrel article","URL":")" + article +
         R"(","Date":")" + LocalNow() + R"(","FoundImagePath":")" + picture +
         R"(","ImageCLR":"#ff8b572e","Analyzed":"true","Read":"false"}]}]})";
}

// A store of one site whose one article is analysed and unread, with its picture; the picture's
// path.
fs::path KeepTile(XvfbBrowser& browser, const fs::path& client) {
  const fs::path picture = client / "siteupdates_image" / "kestrel.png";
  fs::create_directories(picture.parent_path());
  std::ofstream(picture, std::ios::binary) << host_testing::SolidBitmap(64, kTileColour);
  std::ofstream(client / "siteupdats.json", std::ios::binary | std::ios::trunc)
      << SiteStore(browser.pages().Url("/news/"), browser.pages().Url("/news/article"), picture.string());
  return picture;
}

// The tile's picture, 280 by 195 under the page's heading.
RECT TileOf(const RECT& page) { return RECT{page.left + 60, page.top + 110, page.left + 280, page.top + 220}; }

// Waits until the site-updates page is in front with its guidance: the guidance's box, under the
// prompt to show friends' pages, on the page's background. The box is white, as a page not yet
// drawn is, so the background beside it is waited for as well.
::testing::AssertionResult SiteUpdatesPageWithGuidance(XvfbBrowser& browser, const char* failureShot) {
  std::string title;
  if (!browser.WaitForTitle([](const std::string& t) { return t.find("Site Updates") != std::string::npos; }, &title)) {
    Shoot(browser, failureShot);
    return ::testing::AssertionFailure() << "the page's title never came: " << title;
  }
  const std::optional<RECT> page = browser.PageArea();
  if (!page) return ::testing::AssertionFailure() << "no page area";
  const RECT guidance{page->left + 60, page->top + 320, page->left + 400, page->top + 360};
  const RECT beside{page->right - 100, page->top + 100, page->right - 40, page->top + 300};
  double box = 0, background = 0;
  const bool shown = WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    box = host_testing::ShareNear(*shot, guidance, kGuidanceBox);
    background = host_testing::ShareNear(*shot, beside, kPageBackground, 4);
    return box >= 0.5 && background > 0.9;
  });
  if (!shown) {
    Shoot(browser, failureShot);
    return ::testing::AssertionFailure() << "no guidance on the page's background (box " << box << ", beside it "
                                         << background << ")";
  }
  return ::testing::AssertionSuccess();
}

// The blue of the open search field's frame.
constexpr std::uint32_t kFocusedFieldBlue = 0x2470D1;

TEST(SiteUpdatesOnXvfb, OnAFreshProfileTheClockButtonOpensTheSiteUpdatesPageWithItsGuidance) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  ASSERT_EQ(browser.Install(kSettings), "");
  RECT window{};
  ASSERT_NO_FATAL_FAILURE(StartAndClickTheClock(browser, window));
  ASSERT_TRUE(SiteUpdatesPageWithGuidance(browser, "site-updates-clock.png"));
  Shoot(browser, "site-updates-guidance-shown.png");
  // The page opens the search field in place: its blue frame over the field on the tool bar's
  // row, and no second field down on the bookmark bar's row.
  const RECT toolBarField{window.right - 170, window.top + host_testing::kCaptionLineHeight,
                          window.right - 4, window.top + host_testing::kCaptionLineHeight + 34};
  const RECT underIt{window.right - 170, toolBarField.bottom + 2, window.right - 4, window.top + host_testing::kCaptionLineHeight + 61};
  const auto frameInk = [&](const tw::testing::ScreenPixels& pixels, const RECT& area) {
    return host_testing::ShareNear(pixels, area, kFocusedFieldBlue, 40) * double((area.right - area.left) * (area.bottom - area.top));
  };
  std::optional<tw::testing::ScreenPixels> opened;
  ASSERT_TRUE(WaitUntilSeen([&] { return (opened = browser.Capture()) && frameInk(*opened, toolBarField) > 100; }))
      << "the search field did not open in place";
  EXPECT_LT(frameInk(*opened, underIt), 10) << "a field's frame below the tool bar's row";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The thumbnail tab strip's round buttons in the caption line, green, lighter under the pointer.
constexpr std::uint32_t kStripButtonGreen = 0x3CA05A, kStripButtonHoverGreen = 0x43B364;

// The centre of the strip's new-tab button "+": the right-most run of the buttons' green in the
// caption line (the group button is the left-most).
std::optional<POINT> NewTabButton(const tw::testing::ScreenPixels& shot, const RECT& window) {
  const int bottom = std::min<int>(window.top + kCaptionLineHeight, shot.height);
  int right = -1, left = -1, top = bottom, low = -1;
  for (int x = std::min<int>(window.right, shot.width) - 1; x >= std::max<int>(window.left, 0); --x) {
    bool green = false;
    for (int y = std::max<int>(window.top, 0); y < bottom; ++y) {
      const std::uint32_t pixel = shot.At(x, y);
      if (!host_testing::NearColour(pixel, kStripButtonGreen, 6) && !host_testing::NearColour(pixel, kStripButtonHoverGreen, 6))
        continue;
      green = true;
      top = std::min(top, y);
      low = std::max(low, y);
    }
    if (green && right < 0) right = x;
    if (green) left = x;
    if (!green && right >= 0) break;
  }
  if (right < 0 || right - left < 6) return std::nullopt;
  return POINT{(left + right) / 2, (top + low) / 2};
}

TEST(SiteUpdatesOnXvfb, TheNewTabButtonsMenuOpensTheSiteUpdatesPageInANewTab) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", ColouredPage("Kestrel start", kStartColour));
  ASSERT_EQ(browser.Install(kSettings), "");
  RECT window{};
  ASSERT_NO_FATAL_FAILURE(StartOnTheStartPage(browser, window));
  ASSERT_TRUE(browser.FocusMainWindow());
  std::optional<POINT> plus;
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && (plus = NewTabButton(*shot, window));
  })) << "the strip shows no new-tab button";

  ASSERT_TRUE(browser.Click(*plus, 3));
  std::optional<RECT> menu;
  const bool opened = WaitUntilSeen([&] { return bool(menu = browser.ShownWindowNamed("新しいタブ\nSite Updates\n")); });
  if (!opened) Shoot(browser, "site-updates-new-tab-menu.png");
  ASSERT_TRUE(opened) << "a right click on the new-tab button opens no menu with the site-updates item";
  // Three entries: the site-updates one is the middle one.
  ASSERT_TRUE(ChooseEntry(browser, *menu, POINT{menu->left + 40, (menu->top + menu->bottom) / 2},
                          "site-updates-new-tab-entry.png"))
      << "the entry under the pointer is not marked";
  ASSERT_TRUE(SiteUpdatesPageWithGuidance(browser, "site-updates-new-tab-page.png"));
  // In a tab of its own: the start page is still there, one tab back.
  std::string title;
  ASSERT_TRUE(browser.Keys({"ctrl+shift+Tab"}));
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Kestrel start") != std::string::npos; }, &title))
      << "the start page's tab is gone: " << title;
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

TEST(SiteUpdatesOnXvfb, AnAnalysedArticlesTileOpensTheArticleWhichIsThenRead) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  pages.AddPage("/news/article", ColouredPage("article", kArticleColour));
  ASSERT_EQ(browser.Install(kSettings), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  const fs::path picture = KeepTile(browser, client);
  RECT window{};
  ASSERT_NO_FATAL_FAILURE(StartAndClickTheClock(browser, window));
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const RECT tile = TileOf(*page);
  auto shown = browser.WaitForColour(tile, kTileColour, kCovered);
  if (!shown || *shown < kCovered) Shoot(browser, "site-updates-tile.png");
  ASSERT_TRUE(shown && *shown >= kCovered) << "the article's tile is not shown";
  Shoot(browser, "site-updates-tile-shown.png");
  ASSERT_TRUE(browser.Click(POINT{(tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2}));
  shown = browser.WaitForColour(Middle(window), kArticleColour, kCovered);
  if (!shown || *shown < kCovered) Shoot(browser, "site-updates-tile-article.png");
  ASSERT_TRUE(shown && *shown >= kCovered) << "a click on the tile did not open its article";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const std::string store = FileContents(client / "siteupdats.json");
  EXPECT_NE(store.find("\"Read\":\"true\""), std::string::npos) << store;
  EXPECT_FALSE(fs::exists(picture)) << "the read article's picture stays";
}

TEST(SiteUpdatesOnXvfb, ATilesMenuTakesItsSiteOffThePage) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  ASSERT_EQ(browser.Install(kSettings), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  KeepTile(browser, client);
  RECT window{};
  ASSERT_NO_FATAL_FAILURE(StartAndClickTheClock(browser, window));
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const RECT tile = TileOf(*page);
  auto shown = browser.WaitForColour(tile, kTileColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << "the article's tile is not shown";
  const POINT at{(tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2};
  ASSERT_TRUE(browser.Click(at, 3));
  std::optional<RECT> menu;
  const bool opened = WaitUntilSeen([&] { return bool(menu = browser.ShownWindowNamed("このサイトを表示しない")); });
  if (!opened) Shoot(browser, "site-updates-tile-menu.png");
  ASSERT_TRUE(opened) << "no menu of the tile";
  EXPECT_LE(std::abs(menu->left - at.x), 4) << menu->left << " against " << at.x;
  const POINT hide{menu->left + 40, (menu->top + menu->bottom) / 2};
  ASSERT_TRUE(browser.MoveTo(POINT{hide.x - 6, hide.y}));
  ASSERT_TRUE(browser.Click(hide));
  // The page comes again without the site, and with nothing else to show, its guidance.
  const bool gone = WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, tile, kTileColour, 8) < 0.05;
  });
  if (!gone) Shoot(browser, "site-updates-tile-hidden.png");
  ASSERT_TRUE(gone) << "the site's tile stays";
  shown = browser.WaitForColour(RECT{page->left + 60, page->top + 320, page->left + 400, page->top + 360}, kGuidanceBox, 0.5);
  EXPECT_TRUE(shown && *shown >= 0.5) << "no guidance";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const std::string store = FileContents(client / "siteupdats.json");
  const std::size_t black = store.find("\"BlackList\"");
  const std::size_t sites = store.find("\"RssEntries\"");
  ASSERT_TRUE(black != std::string::npos && sites != std::string::npos) << store;
  EXPECT_NE(store.find("Kestrel news", black), std::string::npos) << "the site is not black-listed: " << store;
  EXPECT_EQ(store.find("Kestrel news", sites), std::string::npos) << "the site stays: " << store;
}

}  // namespace
