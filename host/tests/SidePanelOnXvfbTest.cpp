// The real tarnwick on an X server with the side panel docked by the user's settings: the panel
// takes the main window's left band beside the page, its history tab lists the day's visit and
// opens it again on a click, a click on its hide button gives the band back to the page, and the hidden state is what the settings keep after the browser ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::ColouredPage;
using host_testing::FileContents;
using host_testing::kCaptionLineHeight;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x2E8B57;
// The main window's left frame edge, and the docked panel's width from the default settings
// with the splitter right of it.
constexpr int kFrame = 2;
constexpr int kPanelWidth = 240;
constexpr int kSplitterWidth = 5;
// The tool bar row under the caption line; the panel's head starts right below it.
constexpr int kToolBarHeight = 37;
// The panel's head (tab buttons over its tool bar), the tab window's search box and a tree row.
constexpr int kHeadHeight = 50;
constexpr int kSearchBoxHeight = 28;
constexpr int kRowHeight = 21;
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

// Whether the tree's row shows text: its band's dark pixels, which an empty row has none of.
bool RowShows(const XvfbBrowser& browser, const RECT& window, int row,
              std::chrono::milliseconds bound = host_testing::kSeenBound) {
  const POINT middle = TreeRow(window, row);
  const RECT band{window.left + kFrame + 30, middle.y - 5, window.left + kFrame + 150, middle.y + 5};
  return host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    if (!shot) return false;
    int dark = 0;
    for (LONG y = band.top; y < band.bottom; ++y)
      for (LONG x = band.left; x < band.right; ++x)
        if ((shot->At(int(x), int(y)) & 0xFF) < 0x60) ++dark;
    return dark > 10;
  }, bound);
}

// A band of the window's left part below the panel's head, where either the panel or, once it
// is hidden, the page shows.
RECT LeftBand(const RECT& window) {
  return RECT{window.left + 10, window.top + kCaptionLineHeight + kToolBarHeight + 80, window.left + kPanelWidth - 20,
              window.bottom - 60};
}

TEST(SidePanelOnXvfb, DockedPanelTakesTheLeftBandAndItsHideButtonGivesItBackToThePage) {
  XvfbBrowser browser;
  browser.pages().AddPage("/page", ColouredPage("page", kPageColour));
  std::atomic<int> pageRequests{0};
  browser.pages().SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    if (request.target == "/page") ++pageRequests;
    return std::nullopt;
  });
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
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Click(HistoryButton(*window)));
  ASSERT_TRUE(RowShows(browser, *window, 1)) << "the history tab showed no day";
  // A click that reaches the tree while the panel still settles after the tab switch can go
  // unanswered; the day is clicked again only when it has not opened.
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    ASSERT_TRUE(browser.Click(TreeRow(*window, 1)));
    opened = RowShows(browser, *window, 2, std::chrono::seconds(4));
  }
  ASSERT_TRUE(opened) << "the day showed no page";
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

}  // namespace
