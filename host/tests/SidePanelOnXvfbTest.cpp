// The real tarnwick on an X server with the side panel docked by the user's settings: the panel
// takes the main window's left band beside the page, its history tab lists the day's visit and
// opens it again on a click, a click on its hide button gives the band back to the page, and the
// hidden state is what the settings keep after the browser ends. Opened as a popup, the panel
// shows its tree down the page area.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include "SidePanelScreens.h"
#include "XvfbBrowser.h"

namespace {

using host_testing::FileContents;
using host_testing::kCaptionLineHeight;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x2E8B57;
using namespace host_testing::docked_panel;
// The hide button: 20 pixels square, the last of the head's buttons, 4 pixels inside the panel's
// right edge and 2 below the head's top.
POINT HideButton(const RECT& window) {
  return POINT{window.left + kFrame + kPanelWidth - 4 - 10, window.top + kCaptionLineHeight + kToolBarHeight + 2 + 10};
}

// The history tab's button: the second of the head's 32-by-24 tab buttons, each 4 pixels right
// of the one before and 2 below the head's top.
POINT HistoryButton(const RECT& window) {
  return POINT{window.left + kFrame + 4 + 32 + 4 + 16, window.top + kCaptionLineHeight + kToolBarHeight + 2 + 12};
}

// The middle of a row of the tab's tree (0 the history's root), below the head and the search box.
POINT TreeRow(const RECT& window, int row) {
  return POINT{window.left + kFrame + 60, window.top + kCaptionLineHeight + kToolBarHeight + kHeadHeight + kSearchBoxHeight +
                                              row * kRowHeight + kRowHeight / 2};
}

// The band of a tree row where its text lies.
RECT TreeRowBand(const RECT& window, int row) { return host_testing::RowBand(TreeRow(window, row), 30, 90); }

// A band of the window's left part below the panel's head, where either the panel or, once it
// is hidden, the page shows.
RECT LeftBand(const RECT& window) {
  return RECT{window.left + 10, window.top + kCaptionLineHeight + kToolBarHeight + 80, window.left + kPanelWidth - 20,
              window.bottom - 60};
}

TEST(SidePanelOnXvfb, DockedPanelTakesTheLeftBandAndItsHideButtonGivesItBackToThePage) {
  XvfbBrowser browser;
  std::atomic<int> pageRequests{0};
  host_testing::ServeCountedPage(browser, "/page", kPageColour, pageRequests);
  ASSERT_EQ(browser.InstallAndStart("[PanelWidget]\r\nShowInDock=\"true\"\r\n", {browser.pages().Url("/page")}), "");
  const auto window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  // Docked: the page starts right of the panel and its splitter.
  const RECT besidePanel{window->left + kFrame + kPanelWidth + kSplitterWidth + 4,
                         window->top + kCaptionLineHeight + kToolBarHeight + 20, window->right - 8, window->bottom - 40};
  const auto beside = browser.WaitForColour(besidePanel, kPageColour, 0.9);
  ASSERT_TRUE(beside && *beside >= 0.9) << "the page was not shown beside the panel";
  const auto docked = browser.Capture();
  ASSERT_TRUE(docked);
  EXPECT_LT(host_testing::ShareNear(*docked, LeftBand(*window), kPageColour), 0.01) << "the panel was not docked";

  // The history tab: its button in the panel's head, the day "今日" under the history's root and
  // the page's row under it; the row's click opens the page again.
  // The bookmark tab's tree shows rows where the history's come: each new row is told from what
  // the band showed before the click.
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<tw::testing::ScreenPixels> bookmarks = browser.Capture();
  ASSERT_TRUE(bookmarks);
  ASSERT_TRUE(browser.Click(HistoryButton(*window)));
  ASSERT_TRUE(host_testing::RowShowsText(browser, TreeRowBand(*window, 1), bookmarks)) << "the history tab showed no day";
  const std::optional<tw::testing::ScreenPixels> history = browser.Capture();
  ASSERT_TRUE(history);
  ASSERT_TRUE(browser.Click(TreeRow(*window, 1)));
  ASSERT_TRUE(host_testing::RowShowsText(browser, TreeRowBand(*window, 2), history)) << "the day showed no page";
  const int before = pageRequests.load();
  ASSERT_TRUE(browser.Click(TreeRow(*window, 2)));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return pageRequests.load() > before; }))
      << "the history row did not open the page";

  ASSERT_TRUE(browser.Click(HideButton(*window)));
  // Hidden: the page area starts at the window's left frame.
  const auto band = browser.WaitForColour(LeftBand(*window), kPageColour, 0.9);
  EXPECT_TRUE(band && *band >= 0.9) << "the page did not take the panel's band";

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const std::string saved = FileContents(browser.UserSettings());
  EXPECT_NE(saved.find("ShowInDock=\"false\""), std::string::npos) << saved;
}

// The docked panel's float button, left of its hide button.
POINT FloatButton(const RECT& window) {
  const POINT hide = HideButton(window);
  return POINT{hide.x - 24, hide.y};
}

// The popup opened from the docked panel hangs from the tool bar row at the window's left, its
// head and search box over its tree: the middle of the tree's first row, and a band deep down
// where only a popup as high as the page area reaches.
POINT PopupTreeRow(const RECT& window) {
  return POINT{window.left + 60, window.top + kCaptionLineHeight + kHeadHeight + kSearchBoxHeight + kRowHeight / 2 + 6};
}
RECT PopupLowerBand(const RECT& window) {
  return RECT{window.left + 20, window.top + 400, window.left + 200, window.top + 560};
}

TEST(SidePanelOnXvfb, PopupWithTheDefaultHeightShowsTheTreeDownThePageArea) {
  XvfbBrowser browser;
  std::atomic<int> pageRequests{0};
  host_testing::ServeCountedPage(browser, "/page", kPageColour, pageRequests);
  ASSERT_EQ(browser.InstallAndStart("[PanelWidget]\r\nShowInDock=\"true\"\r\n", {browser.pages().Url("/page")}), "");
  const auto window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const RECT besidePanel{window->left + kFrame + kPanelWidth + kSplitterWidth + 4,
                         window->top + kCaptionLineHeight + kToolBarHeight + 20, window->right - 8, window->bottom - 40};
  const auto beside = browser.WaitForColour(besidePanel, kPageColour, 0.9);
  ASSERT_TRUE(beside && *beside >= 0.9) << "the page was not shown beside the panel";
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<tw::testing::ScreenPixels> docked = browser.Capture();
  ASSERT_TRUE(docked);

  ASSERT_TRUE(browser.Click(FloatButton(*window)));
  // Undocked, the page takes the left band; the popup covers its upper part with the tree.
  const RECT rowBand = host_testing::RowBand(PopupTreeRow(*window), 30, 90);
  ASSERT_TRUE(host_testing::RowShowsText(browser, rowBand, docked)) << "the popup showed no tree row";
  const std::optional<tw::testing::ScreenPixels> popup = browser.Capture();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(host_testing::ShowsText(*popup, rowBand));
  EXPECT_LT(host_testing::ShareNear(*popup, PopupLowerBand(*window), kPageColour), 0.05)
      << "the popup stopped short of the page area's lower part";
  ASSERT_TRUE(browser.Keys({"Escape"}));
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
