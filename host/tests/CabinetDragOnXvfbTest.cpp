// The real tarnwick on an X server, started on the cabinet: a tab's tile in the cabinet page,
// dragged with the button held onto another group's button in the caption line's group bar,
// moves the tab to that group. The page stops showing it among the current group's tabs, shows
// it once the user opens that group, and the saved session keeps it there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "CabinetScreens.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

constexpr std::uint32_t kDraggedColour = 0xB03A8E, kStayingColour = 0x3A5EB0;
// The group the start's tabs open in, and the one the tab is dragged to: two buttons further
// right, so that the drag passes over another group's button on its way.
constexpr int kStartGroup = 1, kTargetGroup = 3;
// A group's button lit while tabs are dragged over it (resources/tools/make_pictures.py).
constexpr std::uint32_t kDragHoverBlue = 0xCCE4FA;
// The tool bar's share button.
constexpr std::uint32_t kShareButtonBlue = 0x266EC8;
// A tile's picture in the page, and what is left of it when the tile is gone.
constexpr int kFewestTilePixels = 2000;
// Where the user takes the tile: near its picture's lower right corner (the picture is 200 by
// 150), so that the picture dragged hangs up and left of the pointer and leaves the button under
// it to be seen.
constexpr POINT kGrabFromTheMiddle{80, 55};
constexpr double kTileGone = 0.002;

void KeepScreen(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

std::optional<POINT> TileIn(const tw::testing::ScreenPixels& shot, const RECT& page, std::uint32_t rgb) {
  return host_testing::MiddleOfPicked(
      shot, page, [&](int r, int g, int b) { return host_testing::NearColour(std::uint32_t(r << 16 | g << 8 | b), rgb, 12); },
      kFewestTilePixels);
}


// The group of the session's tab of `address`: the session lists the groups in their order,
// each beginning with its "group-id"; -1 when the address is not there.
int SessionGroupOf(const std::string& session, const std::string& address) {
  const std::size_t at = session.find("\"" + host_testing::AsInSession(address) + "\"");
  if (at == std::string::npos) return -1;
  int group = -1;
  for (std::size_t from = session.find("\"group-id\""); from < at; from = session.find("\"group-id\"", from + 1)) ++group;
  return group;
}

// A button of the bar lit as a drag's target: its light blue around its mark, where the dragged
// picture leaves it to be seen.
bool LitForTheDrag(const tw::testing::ScreenPixels& shot, POINT mark) {
  const RECT button{mark.x - 50, mark.y - 25, mark.x + 50, mark.y + 25};
  return host_testing::ShareNear(shot, button, kDragHoverBlue, 6) > 0.2;
}

// Presses at `from`, moves there in steps with the button held as a hand does, and waits, as the
// user looks, until the group's button under the pointer is lit before letting go.
::testing::AssertionResult DragOntoGroup(XvfbBrowser& browser, POINT from, POINT to) {
  constexpr int kSteps = 12;
  if (!browser.MoveTo(from) || !browser.Xdotool({"mousedown", "1"})) return ::testing::AssertionFailure() << "no press";
  for (int step = 1; step <= kSteps; ++step)
    if (!browser.MoveTo(POINT{from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps}))
      return ::testing::AssertionFailure() << "no move";
  const bool lit = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && LitForTheDrag(*shot, to);
  });
  if (!lit) KeepScreen(browser, "cabinet-drag-over-group.png");
  const bool released = browser.Xdotool({"mouseup", "1"});
  if (!lit) return ::testing::AssertionFailure() << "the group's button is not lit under the dragged tab";
  if (!released) return ::testing::AssertionFailure() << "no release";
  return ::testing::AssertionSuccess();
}

TEST(CabinetDragOnXvfb, ATabsTileDraggedOntoAnotherGroupsButtonMovesTheTabToThatGroup) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/dragged", host_testing::ColouredPage("Dragged page", kDraggedColour));
  pages.AddPage("/staying", host_testing::ColouredPage("Staying page", kStayingColour));
  // Two sites: the cabinet moves a site's tabs together.
  const std::string dragged = pages.Url("/dragged");
  const std::string staying = "http://localhost:" + std::to_string(pages.port()) + "/staying";
  ASSERT_EQ(browser.Install("[Cabinet]\r\nStartupScreen=\"true\"\r\n"), "");
  ASSERT_TRUE(browser.SetUserSetting("Window", "Width", "1140"));
  // The dragged tab opens behind the cabinet and is never shown: its tile shows the picture kept
  // of its page.
  const fs::path client = browser.UserSettings().parent_path() / "client";
  fs::create_directories(client / "url_image");
  std::ofstream(host_testing::PagePicture(client, dragged), std::ios::binary) << host_testing::SolidBitmap(120, kDraggedColour);
  ASSERT_EQ(browser.Start({dragged, staying}), "");
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(window && page);
  // The share button joins the tool bar once the start has ended and the main window lays its
  // widgets out again then, the caption line's bar with them: the user works once it is whole.
  const RECT toolBar{window->left, window->top + host_testing::kCaptionLineHeight, window->left + 240,
                     window->top + host_testing::kCaptionLineHeight + 32};
  const std::optional<double> share = browser.WaitForColour(toolBar, kShareButtonBlue, 0.01);
  ASSERT_TRUE(share && *share >= 0.01) << "the tool bar does not show the share button";

  const std::optional<POINT> tile = host_testing::SettledPoint(
      browser, [&](const tw::testing::ScreenPixels& shot) { return TileIn(shot, *page, kDraggedColour); });
  if (!tile) KeepScreen(browser, "cabinet-drag-start.png");
  ASSERT_TRUE(tile) << "the cabinet page does not show the tab's tile";
  const std::optional<POINT> target = host_testing::SettledGroupMark(browser, *window, kTargetGroup);
  ASSERT_TRUE(target) << "the group bar does not show the target group's button";
  ASSERT_TRUE(DragOntoGroup(browser, POINT{tile->x + kGrabFromTheMiddle.x, tile->y + kGrabFromTheMiddle.y}, *target));

  // The tab has left the current group: its tile goes from the page.
  const bool gone = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, *page, kDraggedColour) < kTileGone;
  });
  if (!gone) KeepScreen(browser, "cabinet-drag-dropped.png");
  EXPECT_TRUE(gone) << "the dragged tab's tile is still among the current group's";
  // The target group, opened from the bar, shows it.
  const std::optional<POINT> targetAgain = host_testing::SettledGroupMark(browser, *window, kTargetGroup);
  ASSERT_TRUE(targetAgain);
  ASSERT_TRUE(browser.Click(*targetAgain));
  const std::optional<double> shown = browser.WaitForColour(*page, kDraggedColour, 0.01);
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, 0.01) << "the target group does not show the dragged tab's tile";

  ASSERT_EQ(browser.Close(), 0) << browser.errors();
  const std::string session = browser.Session();
  EXPECT_EQ(SessionGroupOf(session, dragged), kTargetGroup) << session;
  EXPECT_EQ(SessionGroupOf(session, staying), kStartGroup) << session;
}

}  // namespace
