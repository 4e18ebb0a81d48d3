// The real tarnwick on an X server, started on the cabinet: the caption line shows the tab group
// bar with a button per group, and a click on another group's button makes that group the
// current one (its button the wide white one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

// The groups' colour marks of the default skin, by group index.
constexpr std::uint32_t kGroupColours[] = {0x3478D2, 0x3CA05A, 0xE68C28, 0xD24646, 0x8C5AC8, 0x28A0AA};
// The group the start's tab opens in, and the one the test switches to.
constexpr int kStartGroup = 1, kOther = 4;
// The cabinet page's background.
constexpr std::uint32_t kCabinetBackground = 0xEEF0F3;
// The tool bar's share button (resources/tools/make_pictures.py).
constexpr std::uint32_t kShareButtonBlue = 0x266EC8;

RECT CaptionLine(const RECT& window) {
  return RECT{window.left, window.top, window.right, window.top + host_testing::kCaptionLineHeight};
}

// The middle of a group's colour mark in the caption line, once it shows.
std::optional<POINT> Mark(const tw::testing::ScreenPixels& shot, const RECT& window, int group) {
  return host_testing::MiddleOfPicked(
      shot, CaptionLine(window),
      [&](int r, int g, int b) { return host_testing::NearColour(std::uint32_t(r << 16 | g << 8 | b), kGroupColours[group], 12); },
      300);
}

// The current group's button is the white one: white beside its mark.
bool IsCurrent(const tw::testing::ScreenPixels& shot, POINT mark) {
  return host_testing::ShareNear(shot, RECT{mark.x - 30, mark.y - 4, mark.x - 20, mark.y + 4}, 0xFFFFFF, 6) > 0.9;
}

// Where a group's mark stands once the bar has settled, as a user sees it before clicking: the
// same place in two pictures one after the other. The buttons move while the bar lays itself out
// again (the current group's button widens to show its name), and a place taken before that
// lies on another group's button.
std::optional<POINT> SettledMark(const XvfbBrowser& browser, const RECT& window, int group) {
  std::optional<POINT> before, now;
  const bool settled = host_testing::WaitUntilSeen([&] {
    before = now;
    const auto shot = browser.Capture();
    now = shot ? Mark(*shot, window, group) : std::nullopt;
    return now && before && now->x == before->x && now->y == before->y;
  });
  return settled ? now : std::nullopt;
}

void KeepScreen(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

// The browser started on the cabinet, its window wide enough for the bar to name the groups.
void StartOnTheCabinet(XvfbBrowser& browser) {
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  ASSERT_EQ(browser.Install("[Cabinet]\r\nStartupScreen=\"true\"\r\n"), "");
  ASSERT_TRUE(browser.SetUserSetting("Window", "Width", "1140"));
  ASSERT_EQ(browser.Start(), "");
  ASSERT_TRUE(browser.FocusMainWindow());
  // The share button joins the tool bar once the start has ended, and the main window lays its
  // widgets out again then, the caption line's bar moving with them: the user works on the bar
  // once the tool bar is whole.
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const RECT toolBar{window->left, window->top + host_testing::kCaptionLineHeight, window->left + 240,
                     window->top + host_testing::kCaptionLineHeight + 32};
  const std::optional<double> share = browser.WaitForColour(toolBar, kShareButtonBlue, 0.01);
  ASSERT_TRUE(share && *share >= 0.01) << "the tool bar does not show the share button";
}

TEST(TileTabsGroupbarOnXvfb, OnTheCabinetTheCaptionLineShowsTheGroupsAndAClickMakesAnotherGroupCurrent) {
  XvfbBrowser browser;
  ASSERT_NO_FATAL_FAILURE(StartOnTheCabinet(browser));
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);

  // The bar shows every group's mark: the strip alone shows one group's colour at the most.
  std::optional<POINT> first, other;
  const bool shown = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    first = Mark(*shot, *window, 0);
    other = Mark(*shot, *window, kOther);
    return first && other && Mark(*shot, *window, 2);
  });
  if (!shown) KeepScreen(browser, "tiletabs-groupbar-start.png");
  ASSERT_TRUE(shown) << "the group bar does not show the groups' marks";
  // As a user waits for the cabinet to show before working on it.
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const RECT lower{page->left + 40, page->bottom - 120, page->right - 40, page->bottom - 40};
  const std::optional<double> cabinet = browser.WaitForColour(lower, kCabinetBackground, 0.9);
  ASSERT_TRUE(cabinet && *cabinet >= 0.9) << "the cabinet page does not show";

  // The group the start's tab opened in is the current one.
  std::optional<POINT> start;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && (start = Mark(*shot, *window, kStartGroup)) && IsCurrent(*shot, *start);
  })) << "the start's group is not the current one";

  // A click on another group's button makes that group the current one.
  other = SettledMark(browser, *window, kOther);
  ASSERT_TRUE(other) << "the group bar does not settle";
  ASSERT_TRUE(browser.Click(*other));
  const bool switched = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    std::optional<POINT> now = shot ? Mark(*shot, *window, kOther) : std::nullopt;
    std::optional<POINT> old = shot ? Mark(*shot, *window, kStartGroup) : std::nullopt;
    return now && old && IsCurrent(*shot, *now) && !IsCurrent(*shot, *old);
  });
  if (!switched) KeepScreen(browser, "tiletabs-groupbar-current.png");
  EXPECT_TRUE(switched) << "the clicked group did not become the current one";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
