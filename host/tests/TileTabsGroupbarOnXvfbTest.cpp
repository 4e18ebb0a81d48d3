// The real tarnwick on an X server, started on the cabinet: the caption line shows the tab group
// bar with a button per group, a click on another group's button makes that group the current
// one (its button the wide white one), and a click on its name renames it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "CabinetScreens.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

// The group the start's tab opens in, and the one the test switches to.
constexpr int kStartGroup = 1, kOther = 4;
// The cabinet page's background.
constexpr std::uint32_t kCabinetBackground = 0xEEF0F3;
// The tool bar's share button (resources/tools/make_pictures.py).
constexpr std::uint32_t kShareButtonBlue = 0x266EC8;
// The groups' name colours, and how far the name's line lies below the middle of the mark.
constexpr std::uint32_t kNameColours[] = {0x6E9CC6, 0x989898, 0xBE9C68, 0xC68468, 0x7AA476, 0x9A809A};
constexpr int kNameBelowMark = 17;

// The middle of a group's colour mark in the caption line, once it shows.
std::optional<POINT> Mark(const tw::testing::ScreenPixels& shot, const RECT& window, int group) {
  return host_testing::GroupMarkIn(shot, window, group);
}

// The current group's button is the white one: white beside its mark.
bool IsCurrent(const tw::testing::ScreenPixels& shot, POINT mark) {
  return host_testing::ShareNear(shot, RECT{mark.x - 30, mark.y - 4, mark.x - 20, mark.y + 4}, 0xFFFFFF, 6) > 0.9;
}

bool Differs(const tw::testing::ScreenPixels& now, const tw::testing::ScreenPixels& before, const RECT& area) {
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (now.At(x, y) != before.At(x, y)) return true;
  return false;
}

void KeepScreen(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

// The browser started on the cabinet, its window wide enough for the bar to name the groups.
void StartOnTheCabinetWindow(XvfbBrowser& browser) {
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  ASSERT_EQ(browser.Install("[Cabinet]\r\nStartupScreen=\"true\"\r\n"), "");
  ASSERT_TRUE(browser.SetUserSetting("Window", "Width", "1140"));
  ASSERT_EQ(browser.Start(), "");
  ASSERT_TRUE(browser.FocusMainWindow());
}

void StartOnTheCabinet(XvfbBrowser& browser) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheCabinetWindow(browser));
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
  other = host_testing::SettledGroupMark(browser, *window, kOther);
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

// The user clicks a group as soon as the bar shows it, and types the new name right after the
// click on it: the bar stands where it first showed (it moved twice while the start gave the
// caption line its room, and a click aimed at a group landed on its neighbour), and the name
// typed before the page the switch showed has had the keyboard offered goes to the editor.
TEST(TileTabsGroupbarOnXvfb, AGroupClickedAsSoonAsTheBarShowsItAndANameTypedRightAfterRenameThatGroup) {
  XvfbBrowser browser;
  ASSERT_NO_FATAL_FAILURE(StartOnTheCabinetWindow(browser));
  const std::optional<RECT> window = browser.WindowRectangle();
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(window && page);
  const RECT lower{page->left + 40, page->bottom - 120, page->right - 40, page->bottom - 40};
  // Every picture from the window's first until the cabinet shows: the other group's mark stands
  // in one place in all those that show it.
  std::optional<POINT> other;
  int picturesWithTheMarkMoved = 0;
  const bool shown = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    const std::optional<POINT> mark = Mark(*shot, *window, kOther);
    if (mark && other && (mark->x != other->x || mark->y != other->y)) ++picturesWithTheMarkMoved;
    if (mark) other = mark;
    return other && Mark(*shot, *window, kStartGroup) && host_testing::ShareNear(*shot, lower, kCabinetBackground) >= 0.9;
  });
  if (!shown) KeepScreen(browser, "tiletabs-groupbar-rename-start.png");
  ASSERT_TRUE(shown) << "the group bar and the cabinet page do not show";
  EXPECT_EQ(picturesWithTheMarkMoved, 0) << "the group bar moved after it showed";

  // The switch asks the page shown for the keyboard; the user clicks the name straight away.
  ASSERT_TRUE(browser.Click(*other));
  std::optional<POINT> mark;
  const bool switched = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && (mark = Mark(*shot, *window, kOther)) && IsCurrent(*shot, *mark);
  });
  if (!switched) KeepScreen(browser, "tiletabs-groupbar-rename-switch.png");
  ASSERT_TRUE(switched) << "the clicked group did not become the current one";
  // The name's line lies below the colour mark, across the button; the user clicks the name once
  // it shows there (the current group's button widens to show its name after the switch).
  const POINT name{mark->x, mark->y + kNameBelowMark};
  const RECT nameLine{name.x - 40, name.y - 7, name.x + 40, name.y + 7};
  std::optional<tw::testing::ScreenPixels> before;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    before = browser.Capture();
    const std::optional<POINT> now = before ? Mark(*before, *window, kOther) : std::nullopt;
    return now && now->x == mark->x && now->y == mark->y &&
           host_testing::ShareNear(*before, nameLine, kNameColours[kOther], 40) > 0.03;
  })) << "the current group's name does not show under its mark";
  ASSERT_TRUE(browser.Click(name));
  ASSERT_TRUE(browser.Type("Work"));
  ASSERT_TRUE(browser.Keys({"Return"}));

  // The bar draws the new name in the group's colour where the old one stood.
  const bool named = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, nameLine, kNameColours[kOther], 40) > 0.03 &&
           Differs(*shot, *before, nameLine);
  });
  if (!named) KeepScreen(browser, "tiletabs-groupbar-rename.png");
  EXPECT_TRUE(named) << "the bar does not show the typed name";
  ASSERT_EQ(browser.Close(), 0) << browser.errors();
  EXPECT_NE(browser.Session().find("\"title\":\"Work\""), std::string::npos) << browser.Session();
}

}  // namespace
