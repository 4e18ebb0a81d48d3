// The real tarnwick on an X server, as a user meets the cabinet: the cabinet page shows the sites
// the user reads most, and a site removed there stays gone after a restart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CabinetScreens.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::ColouredPage;
using host_testing::FileContents;
using host_testing::GroupButton;
using host_testing::PagePicture;
using host_testing::ThreeDaysRead;
using host_testing::XvfbBrowser;

constexpr double kCovered = 0.9;

// The smallest rectangle holding every pixel of the area near the colour.
std::optional<RECT> BoundsOf(const tw::testing::ScreenPixels& shot, RECT area, std::uint32_t rgb) {
  std::optional<RECT> box;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, shot.height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, shot.width); ++x) {
      if (!host_testing::NearColour(shot.At(x, y), rgb, 12)) continue;
      if (!box) box = RECT{x, y, x + 1, y + 1};
      box->left = std::min<LONG>(box->left, x), box->top = std::min<LONG>(box->top, y);
      box->right = std::max<LONG>(box->right, x + 1), box->bottom = std::max<LONG>(box->bottom, y + 1);
    }
  return box;
}

constexpr std::uint32_t kKeptColour = 0x2F7FC1;
constexpr std::uint32_t kRemovedColour = 0xC1462F;
constexpr double kTileShown = 0.01;
constexpr char kRemovedSite[] = "http://removed.example/";

// Two sites read on three days and no longer open: the cabinet's closed top sites, each with its
// page picture of its own colour.
void KeepTwoTopSites(const fs::path& client) {
  const std::string kept = "http://kept.example/";
  std::ofstream(client / "cabinet.json", std::ios::binary | std::ios::trunc) << ThreeDaysRead({kept, kRemovedSite});
  fs::create_directories(client / "url_image");
  std::ofstream(PagePicture(client, kept), std::ios::binary) << host_testing::SolidBitmap(120, kKeptColour);
  std::ofstream(PagePicture(client, kRemovedSite), std::ios::binary) << host_testing::SolidBitmap(120, kRemovedColour);
}

// The removed site leaves the page, and once the program closed, its reading leaves the store
// and it joins the removed sites.
::testing::AssertionResult RemovedSiteGone(XvfbBrowser& browser, RECT page, const fs::path& client) {
  const bool hidden = host_testing::WaitUntilSeen([&] {
    const auto now = browser.Capture();
    return now && host_testing::ShareNear(*now, page, kRemovedColour) < 0.001;
  });
  if (!hidden) return ::testing::AssertionFailure() << "the removed site is still shown";
  if (browser.Close() != 0) return ::testing::AssertionFailure() << "the close failed: " << browser.errors();
  const std::string cabinet = FileContents(client / "cabinet.json");
  if (cabinet.find("removed.example\\/") != std::string::npos)
    return ::testing::AssertionFailure() << "the removed site's reading is kept";
  if (cabinet.find("\"removed.example\"") == std::string::npos)
    return ::testing::AssertionFailure() << "the removed site is not among the removed sites";
  return ::testing::AssertionSuccess();
}

TEST(CabinetOnXvfb, TheCabinetPageShowsTheSitesReadMostAndASiteRemovedThereStaysGone) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok());
  ASSERT_EQ(browser.Install(), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  KeepTwoTopSites(client);
  const std::string removed = kRemovedSite;
  const std::string cabinetPage = "file://" + (client / "cabinet.html").string();

  // Neither site has a tab open: both show among the closed top sites with their pictures.
  ASSERT_EQ(browser.Start({cabinetPage}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  for (const std::uint32_t colour : {kKeptColour, kRemovedColour}) {
    const auto shown = browser.WaitForColour(*page, colour, kTileShown);
    ASSERT_TRUE(shown);
    ASSERT_GE(*shown, kTileShown) << "a top site's picture is not shown: " << std::hex << colour;
  }
  // The user removes one with the cross at its picture's corner.
  auto shot = browser.Capture();
  ASSERT_TRUE(shot);
  const std::optional<RECT> tile = BoundsOf(*shot, *page, kRemovedColour);
  ASSERT_TRUE(tile);
  ASSERT_TRUE(browser.Click(POINT{tile->right - 8, tile->top + 8}));
  EXPECT_TRUE(RemovedSiteGone(browser, *page, client));
  EXPECT_FALSE(fs::exists(PagePicture(client, removed))) << "the removed site's picture is kept";

  // After a restart the page shows the kept site and not the removed one.
  ASSERT_EQ(browser.Start({cabinetPage}), "");
  const std::optional<RECT> pageAgain = browser.PageArea();
  ASSERT_TRUE(pageAgain);
  const auto again = browser.WaitForColour(*pageAgain, kKeptColour, kTileShown);
  ASSERT_TRUE(again);
  ASSERT_GE(*again, kTileShown) << "the kept site is not shown after the restart";
  shot = browser.Capture();
  ASSERT_TRUE(shot);
  EXPECT_LT(host_testing::ShareNear(*shot, *pageAgain, kRemovedColour), 0.001) << "the removed site is back";
  ASSERT_EQ(browser.Close(), 0) << browser.errors();
}

// The cabinet page's bar between its buttons and its check boxes: its colour stays whatever
// picture the page shows behind itself (the blurred page the user came from).
constexpr std::uint32_t kCabinetBar = 0xFAFBFC;
constexpr std::uint32_t kFirstColour = 0xB03A8E, kSecondColour = 0x3A5EB0;

RECT CabinetBarGap(const RECT& page) { return RECT{page.left + 360, page.top + 8, page.left + 520, page.top + 28}; }

// Waits until the page area shows the cabinet page with a tile of each of the colours.
::testing::AssertionResult CabinetShown(const XvfbBrowser& browser, RECT page, std::initializer_list<std::uint32_t> tiles) {
  const bool bar = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, CabinetBarGap(page), kCabinetBar, 2) > 0.95;
  });
  if (!bar) return ::testing::AssertionFailure() << "the cabinet page is not shown";
  for (const std::uint32_t colour : tiles) {
    const auto tile = browser.WaitForColour(page, colour, kTileShown);
    if (!tile || *tile < kTileShown) return ::testing::AssertionFailure() << "no tile of " << std::hex << colour;
  }
  return ::testing::AssertionSuccess();
}

// Starts on two pages of their own colours and titles and waits until the second is in front;
// the page area.
void StartOnTwoPages(XvfbBrowser& browser, std::optional<RECT>& page) {
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/first", ColouredPage("First page", kFirstColour));
  pages.AddPage("/second", ColouredPage("Second page", kSecondColour));
  ASSERT_EQ(browser.InstallAndStart("", {pages.Url("/first"), pages.Url("/second")}), "");
  page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto second = browser.WaitForColour(*page, kSecondColour, kCovered);
  ASSERT_TRUE(second && *second >= kCovered) << "the second page is not in front";
}

// The user looks at the first tab too, left of the second one's picture in the tab bar; and
// goes back to the second when `back`.
void LookAtTheFirstTab(XvfbBrowser& browser, const RECT& page, bool back) {
  const auto window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const RECT captionLine{window->left, window->top, window->right, window->top + host_testing::kCaptionLineHeight};
  std::optional<RECT> secondTab;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && (secondTab = BoundsOf(*shot, captionLine, kSecondColour));
  })) << "no picture of the second tab in the tab bar";
  const LONG tabWidth = secondTab->right - secondTab->left;
  ASSERT_TRUE(browser.Click(POINT{secondTab->left - tabWidth / 2, (secondTab->top + secondTab->bottom) / 2}));
  const auto firstShown = browser.WaitForColour(page, kFirstColour, kCovered);
  ASSERT_TRUE(firstShown && *firstShown >= kCovered) << "the first tab did not come to the front";
  if (!back) return;
  ASSERT_TRUE(browser.Click(POINT{(secondTab->left + secondTab->right) / 2, (secondTab->top + secondTab->bottom) / 2}));
  const auto secondAgain = browser.WaitForColour(page, kSecondColour, kCovered);
  ASSERT_TRUE(secondAgain && *secondAgain >= kCovered) << "the second tab did not come to the front again";
}

TEST(CabinetOnXvfb, TheGroupButtonShowsTheGroupsTabsAndATileOrBackBringsATabToTheFront) {
  XvfbBrowser browser;
  std::optional<RECT> page;
  ASSERT_NO_FATAL_FAILURE(StartOnTwoPages(browser, page));
  ASSERT_NO_FATAL_FAILURE(LookAtTheFirstTab(browser, *page, true));

  std::optional<POINT> group = GroupButton(browser);
  ASSERT_TRUE(group) << "no group button";
  ASSERT_TRUE(browser.Click(*group));
  ASSERT_TRUE(CabinetShown(browser, *page, {kFirstColour, kSecondColour}));
  auto shot = browser.Capture();
  ASSERT_TRUE(shot);
  const std::optional<RECT> tile = BoundsOf(*shot, *page, kFirstColour);
  ASSERT_TRUE(tile);
  ASSERT_TRUE(browser.Click(POINT{(tile->left + tile->right) / 2, (tile->top + tile->bottom) / 2}));
  const auto first = browser.WaitForColour(*page, kFirstColour, kCovered);
  ASSERT_TRUE(first && *first >= kCovered) << "the tile's page is not in front";
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("First page") != std::string::npos; }));

  // Entering again and going back with 「戻る」 shows the tab that was in front. The user looks for
  // the group button once the tab bar is back in the caption line, with the picture of the tab in
  // front: until it is redrawn there, the group bar's marks (one of them in the button's green)
  // still stand where the tabs' pictures come, and a click there would bring the second tab
  // forward.
  const auto window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const RECT captionLine{window->left, window->top, window->right, window->top + host_testing::kCaptionLineHeight};
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto caption = browser.Capture();
    return caption && BoundsOf(*caption, captionLine, kFirstColour);
  })) << "the tab bar does not show the front tab's picture again";
  group = GroupButton(browser);
  ASSERT_TRUE(group);
  ASSERT_TRUE(browser.Click(*group));
  ASSERT_TRUE(CabinetShown(browser, *page, {kFirstColour, kSecondColour}));
  ASSERT_TRUE(browser.Click(POINT{page->left + 38, page->top + 20}));  // the bar's first button
  const auto back = browser.WaitForColour(*page, kFirstColour, kCovered);
  ASSERT_TRUE(back && *back >= kCovered) << "the tab in front before is not shown again";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

void SaveScreen(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

// The page's text colour, and a tab tile's picture: 200 by 150 at the tile's top, its title in a
// row under it.
constexpr std::uint32_t kCabinetText = 0x2B2F36;
constexpr int kTilePictureHeight = 150, kTileWidth = 200, kTileNameRow = 24;

TEST(CabinetOnXvfb, ATabsTileShowsItsTitleUnderItsPicture) {
  XvfbBrowser browser;
  std::optional<RECT> page;
  ASSERT_NO_FATAL_FAILURE(StartOnTwoPages(browser, page));
  // The cabinet opened from the first tab shows that page blurred behind the second's tile.
  ASSERT_NO_FATAL_FAILURE(LookAtTheFirstTab(browser, *page, false));
  const std::optional<POINT> group = GroupButton(browser);
  ASSERT_TRUE(group) << "no group button";
  ASSERT_TRUE(browser.Click(*group));
  ASSERT_TRUE(CabinetShown(browser, *page, {kSecondColour}));
  // The picture's colour starts at the top of its tile; the row under the picture holds text.
  std::optional<RECT> picture, name;
  const bool titled = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot || !(picture = BoundsOf(*shot, *page, kSecondColour))) return false;
    name = RECT{picture->left, picture->top + kTilePictureHeight, picture->left + kTileWidth,
                picture->top + kTilePictureHeight + kTileNameRow};
    return host_testing::ShareNear(*shot, *name, kCabinetText, 64) > 0.02;
  });
  if (!titled) SaveScreen(browser, "cabinet-tile-title.png");
  ASSERT_TRUE(titled) << "no title under the tab's picture";
  const auto shot = browser.Capture();
  ASSERT_TRUE(shot);
  EXPECT_LT(host_testing::ShareNear(*shot, *name, kCabinetText, 64), 0.5) << "the row is no line of text";
  EXPECT_LE(picture->bottom, name->top) << "the title covers the picture";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

TEST(CabinetOnXvfb, ARightClickOnAClosedTopSiteOpensItsMenuThereAndItsRemoveItemTakesTheSiteOff) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/first", ColouredPage("First page", kFirstColour));
  ASSERT_EQ(browser.Install(), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  KeepTwoTopSites(client);
  ASSERT_EQ(browser.Start({pages.Url("/first")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto first = browser.WaitForColour(*page, kFirstColour, kCovered);
  ASSERT_TRUE(first && *first >= kCovered) << "the page is not shown";
  const std::optional<POINT> group = GroupButton(browser);
  ASSERT_TRUE(group) << "no group button";
  ASSERT_TRUE(browser.Click(*group));
  ASSERT_TRUE(CabinetShown(browser, *page, {kKeptColour, kRemovedColour}));
  const auto shot = browser.Capture();
  ASSERT_TRUE(shot);
  const std::optional<RECT> tile = BoundsOf(*shot, *page, kRemovedColour);
  ASSERT_TRUE(tile);
  const POINT at{(tile->left + tile->right) / 2, (tile->top + tile->bottom) / 2};
  ASSERT_TRUE(browser.Click(at, 3));
  std::optional<RECT> menu;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return bool(menu = browser.ShownWindowNamed("お気にタブから取り除く")); }))
      << "no menu of the site";
  // The menu opens where the user clicked.
  EXPECT_LE(std::abs(menu->left - at.x), 4) << menu->left << " against " << at.x;
  EXPECT_LE(std::abs(menu->top - at.y), 4) << menu->top << " against " << at.y;
  // Its last entry takes the site off the top sites.
  const POINT remove{menu->left + 40, menu->bottom - 12};
  ASSERT_TRUE(browser.MoveTo(POINT{remove.x - 6, remove.y}));
  ASSERT_TRUE(browser.Click(remove));
  EXPECT_TRUE(RemovedSiteGone(browser, *page, client));
}

// Behind its tiles the cabinet page shows the page the user came from, blurred: the sharp edge
// between the page's two colours comes out as a soft run of colours between them.
TEST(CabinetOnXvfb, TheCabinetShowsThePageItWasOpenedFromBlurredBehindItsTiles) {
  constexpr std::uint32_t kLeft = 0xD03030, kRight = 0xFFFFFF;
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/edge", "<html><head><title>Edge page</title><style>html,body{margin:0;height:100%;"
                         "background:linear-gradient(to right,#d03030 0,#d03030 70%,#ffffff 70%,#ffffff 100%)}"
                         "</style></head><body></body></html>");
  ASSERT_EQ(browser.InstallAndStart("", {pages.Url("/edge")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto drawn = browser.WaitForColour(*page, kLeft, 0.6);
  ASSERT_TRUE(drawn && *drawn >= 0.6) << "the page is not shown";
  // Where the edge stands, clear of the page's own edge; a row right of the tiles and texts.
  const LONG width = page->right - page->left;
  const int row = page->top + (page->bottom - page->top) / 2;
  const auto between = [&](std::uint32_t rgb) {
    return !host_testing::NearColour(rgb, kLeft, 40) && !host_testing::NearColour(rgb, kRight, 40);
  };
  const auto sharp = browser.Capture();
  ASSERT_TRUE(sharp);
  int before = 0;
  for (LONG x = page->left + width / 2; x < page->left + width * 9 / 10; ++x) before += between(sharp->At(x, row));
  ASSERT_LE(before, 2) << "the page's own edge is not sharp";

  std::optional<POINT> group = GroupButton(browser);
  ASSERT_TRUE(group) << "no group button";
  ASSERT_TRUE(browser.Click(*group));
  ASSERT_TRUE(CabinetShown(browser, *page, {}));
  int soft = 0;
  bool reddish = false;
  const bool blurred = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    soft = 0;
    for (LONG x = page->left + width / 2; x < page->left + width * 9 / 10; ++x) soft += between(shot->At(x, row));
    reddish = host_testing::NearColour(shot->At(page->left + width * 55 / 100, row), kLeft, 40);
    return reddish && soft >= 8;
  });
  if (!blurred && std::getenv("TARNWICK_TEST_SCREENSHOTS"))
    browser.SaveScreenshot(fs::path(std::getenv("TARNWICK_TEST_SCREENSHOTS")) / "cabinet-blur.png");
  EXPECT_TRUE(blurred) << "no blurred page behind the cabinet: the left colour " << (reddish ? "shows" : "does not show")
                       << ", " << soft << " pixels between the colours";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

TEST(CabinetOnXvfb, WithTheStartupScreenSetTheProgramStartsOnTheCabinet) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/first", ColouredPage("First page", kFirstColour));
  ASSERT_EQ(browser.InstallAndStart("[Cabinet]\r\nStartupScreen=\"true\"\r\n", {pages.Url("/first")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  ASSERT_TRUE(CabinetShown(browser, *page, {}));
  // 「戻る」 shows the page the program was started with.
  ASSERT_TRUE(browser.Click(POINT{page->left + 38, page->top + 20}));
  const auto first = browser.WaitForColour(*page, kFirstColour, kCovered);
  ASSERT_TRUE(first && *first >= kCovered) << "the page given at start-up is not shown";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// A bookmark "Favourite" at the top of the tree, beside the (empty) bookmark bar folder.
std::string TopBookmarkStore(const std::string& address) {
  return R"({"Items":{"{D0000000-0000-0000-0000-000000000001}":{"type":"item","name":"Favourite","uri":")" + address +
         R"("}},"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":[]},)"
         R"("{D0000000-0000-0000-0000-000000000001}"]}})";
}

TEST(CabinetOnXvfb, TheCabinetBarShowsItsTwoButtonsAndItsBookmarksButtonOpensTheBookmarkChosen) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/first", ColouredPage("First page", kFirstColour));
  pages.AddPage("/favourite", ColouredPage("Favourite page", kSecondColour));
  ASSERT_EQ(browser.Install("[Window]\r\nShowCabinetBarWidget=\"true\"\r\n"), "");
  const fs::path store = browser.UserSettings().parent_path() / "client" / "favorite3.json";
  std::ofstream(store, std::ios::binary | std::ios::trunc) << TopBookmarkStore(pages.Url("/favourite"));
  ASSERT_EQ(browser.Start({pages.Url("/first")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto first = browser.WaitForColour(*page, kFirstColour, kCovered);
  ASSERT_TRUE(first && *first >= kCovered) << "the page is not shown";
  // The bar lies right above the page and its line: 「閉じたお気にタブ」 and 「ブックマーク」 at its
  // right end. The page's top is looked for in each picture: the first ones may come before the
  // bar has its room.
  const int middle = (page->left + page->right) / 2;
  RECT bar{};
  // The bar is laid out again once its captions are measured: they are where two looks in a row
  // find them.
  std::vector<std::pair<int, int>> captions, before;
  const bool seen = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    before = std::move(captions);
    captions.clear();
    if (!shot) return false;
    int pageTop = page->top;
    while (pageTop < page->bottom && !host_testing::NearColour(shot->At(middle, pageTop), kFirstColour, 12)) ++pageTop;
    while (pageTop > 0 && host_testing::NearColour(shot->At(middle, pageTop - 1), kFirstColour, 12)) --pageTop;
    bar = RECT{middle, pageTop - 1 - 24, page->right - 12, pageTop - 1};
    captions = host_testing::TextColumnRuns(*shot, bar, 7);
    return captions.size() >= 2 && captions == before;
  });
  SaveScreen(browser, "cabinet-bar.png");
  ASSERT_TRUE(seen) << "the cabinet bar shows " << captions.size() << " captions";
  // The letters of a caption lie apart; a point left of the last one is on the last button.
  const POINT bookmarks{captions.back().second - 10, (bar.top + bar.bottom) / 2};
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Click(bookmarks));
  std::optional<RECT> menu;
  const bool opened = host_testing::WaitUntilSeen([&] { return bool(menu = browser.ShownWindowNamed("Favourite")); });
  SaveScreen(browser, "cabinet-bar-bookmarks.png");
  ASSERT_TRUE(opened) << "no bookmarks menu";
  EXPECT_LE(std::abs(menu->top - bar.bottom), 6) << "the menu is not under the bar";
  // The bookmark is the menu's last entry.
  const POINT entry{menu->left + 40, menu->bottom - 12};
  ASSERT_TRUE(browser.MoveTo(POINT{entry.x - 6, entry.y}));
  ASSERT_TRUE(browser.Click(entry));
  const auto favourite = browser.WaitForColour(*page, kSecondColour, kCovered);
  ASSERT_TRUE(favourite && *favourite >= kCovered) << "the bookmark's page is not shown";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
