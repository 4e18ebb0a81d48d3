// The real tarnwick on an X server with the side panel docked by the user's settings: the panel
// takes the main window's left band beside the page, a click on its hide button gives the band
// back to the page, and the hidden state is what the settings keep after the browser ends.
#include <gtest/gtest.h>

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
// The hide button: 20 pixels square, the last of the head's buttons, 4 pixels inside the panel's
// right edge and 2 below the head's top.
POINT HideButton(const RECT& window) {
  return POINT{window.left + kFrame + kPanelWidth - 4 - 10, window.top + kCaptionLineHeight + kToolBarHeight + 2 + 10};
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

  ASSERT_TRUE(browser.Click(HideButton(*window)));
  // Hidden: the page area starts at the window's left frame.
  const auto band = browser.WaitForColour(LeftBand(*window), kPageColour, 0.9);
  EXPECT_TRUE(band && *band >= 0.9) << "the page did not take the panel's band";

  // The history tab's row click (its tab button, the day "今日", the page's row asking the
  // server again) goes here once the history panel window is hosted in the panel.

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const std::string saved = FileContents(browser.UserSettings());
  EXPECT_NE(saved.find("ShowInDock=\"false\""), std::string::npos) << saved;
}

}  // namespace
