// The real tarnwick on an X server with VaultLinkExtension installed: the side panel's search,
// typed in romaji as a user types it, finds the bookmark whose title is written in kanji, and a
// click on the found row opens its page.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "SidePanelScreens.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::kCaptionLineHeight;
using host_testing::XvfbBrowser;
using namespace host_testing::docked_panel;

constexpr std::uint32_t kOtherColour = 0x2E8B57;
constexpr std::uint32_t kFoundColour = 0x8B2E6A;

// Two bookmarks in the root folder, the one to be found last.
std::string BookmarkStore(const std::string& other, const std::string& found) {
  return R"({"Items":{"{D0000000-0000-0000-0000-000000000001}":{"type":"item","name":"other page","uri":")" + other +
         R"("},"{D0000000-0000-0000-0000-000000000002}":{"type":"item","name":"検索のページ","uri":")" + found +
         R"("}},"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":["{D0000000-0000-0000-0000-000000000001}","{D0000000-0000-0000-0000-000000000002}"]}})";
}

POINT SearchBox(const RECT& window) {
  return POINT{window.left + kFrame + 60, window.top + kCaptionLineHeight + kToolBarHeight + kHeadHeight + kSearchBoxHeight / 2};
}

POINT TreeRow(const RECT& window, int row) {
  return POINT{window.left + kFrame + 60, window.top + kCaptionLineHeight + kToolBarHeight + kHeadHeight + kSearchBoxHeight +
                                              row * kRowHeight + kRowHeight / 2};
}

RECT TreeRowBand(const RECT& window, int row) { return host_testing::RowBand(TreeRow(window, row), 30, 90); }

TEST(VaultLinkSearchOnXvfb, RomajiTypedInThePanelsSearchFindsTheKanjiBookmarkAndOpensIt) {
  if (!fs::exists("/usr/share/cmigemo/utf-8/migemo-dict"))
    GTEST_SKIP() << "C/Migemo's UTF-8 dictionary is not installed (cmigemo-common, which scripts/setup installs)";
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  std::atomic<int> otherRequests{0}, foundRequests{0};
  host_testing::ServeCountedPage(browser, "/other", kOtherColour, otherRequests,
                                 {{"/found", &foundRequests}});
  browser.pages().AddPage("/found", host_testing::ColouredPage("found", kFoundColour));
  ASSERT_EQ(browser.Install("[PanelWidget]\r\nShowInDock=\"true\"\r\n"), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  std::ofstream(client / "favorite3.json", std::ios::binary | std::ios::trunc)
      << BookmarkStore(browser.pages().Url("/other"), browser.pages().Url("/found"));
  ASSERT_EQ(browser.Start({browser.pages().Url("/other")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  // The page shows right of the docked panel and its splitter.
  const RECT pageBand{window->left + kFrame + kPanelWidth + kSplitterWidth + 4, window->top + kCaptionLineHeight + kToolBarHeight + 20,
                      window->right - 8, window->bottom - 40};
  const auto other = browser.WaitForColour(pageBand, kOtherColour, 0.9);
  ASSERT_TRUE(other && *other >= 0.9) << "the start page was not shown";
  // The tree lists the bookmark bar's folder and both bookmarks before the search, "other page"
  // first.
  ASSERT_TRUE(host_testing::RowShowsText(browser, TreeRowBand(*window, 2))) << "the bookmark tree showed no third row";
  const std::optional<tw::testing::ScreenPixels> before = browser.Capture();
  ASSERT_TRUE(before);

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Click(SearchBox(*window)));
  ASSERT_TRUE(browser.Type("kensaku"));
  ASSERT_TRUE(browser.Keys({"Return"}));
  // The search leaves one row, the kanji bookmark: the first row shows other text than before,
  // and the second none.
  ASSERT_TRUE(host_testing::RowShowsText(browser, TreeRowBand(*window, 0), before)) << "the search changed no row";
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    return shot && !host_testing::ShowsText(*shot, TreeRowBand(*window, 1));
  })) << "the search left more than one row";

  ASSERT_TRUE(browser.Click(TreeRow(*window, 0)));
  const auto found = browser.WaitForColour(pageBand, kFoundColour, 0.9);
  EXPECT_TRUE(found && *found >= 0.9) << "the found bookmark's page was not shown";
  EXPECT_GE(foundRequests.load(), 1);
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
