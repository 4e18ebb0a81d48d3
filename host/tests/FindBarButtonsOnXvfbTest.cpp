// The find bar's buttons on an X server, as a user points at them: Ctrl+F shows find next and
// find previous with the skin's dark arrows beside their names, the pointer over find next turns
// its arrow into the skin's hot picture in the accent colour, and the pointer leaving gives the
// arrow its own colour back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x1B7F79;
constexpr int kBarHeight = 27;
// The skin's button pictures: the arrows at rest and under the pointer.
constexpr std::uint32_t kGlyph = 0x282C34, kAccent = 0x266EC8;

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(std::filesystem::path(shots) / name);
}

long PixelsNear(const tw::testing::ScreenPixels& shot, const RECT& area, std::uint32_t rgb, int tolerance) {
  long near = 0;
  for (int y = int(area.top); y < int(area.bottom); ++y)
    for (int x = int(area.left); x < int(area.right); ++x) near += host_testing::NearColour(shot.At(x, y), rgb, tolerance);
  return near;
}

// The columns of the first picture drawn in the arrow's colour, from the left of the area;
// nothing while there is none.
std::optional<RECT> FirstArrow(const tw::testing::ScreenPixels& shot, const RECT& area) {
  std::optional<RECT> arrow;
  for (int x = int(area.left); x < int(area.right); ++x) {
    const long column = PixelsNear(shot, RECT{x, area.top, x + 1, area.bottom}, kGlyph, 12);
    if (column > 0 && !arrow) arrow = RECT{x, area.top, x + 1, area.bottom};
    else if (column > 0 && x <= arrow->right + 1) arrow->right = x + 1;
    else if (arrow) break;
  }
  if (arrow && arrow->right - arrow->left < 3) return std::nullopt;
  return arrow;
}

TEST(FindBarButtonsOnXvfb, TheFindButtonsShowTheSkinsArrowsAndTheHotArrowUnderThePointer) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  browser.pages().AddPage("/teal", host_testing::ColouredPage("Teal page", kPageColour));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/teal")}), "");
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Teal page") != std::string::npos; }));
  const std::optional<RECT> page = browser.PageArea();
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(page && window);
  const RECT band{window->left + 2, page->bottom - kBarHeight, window->right - 2, page->bottom};
  const RECT pageBand{page->left + 40, band.top + 4, page->right - 60, band.bottom - 4};
  // Past the keyword box and its drop-down button, before the word buttons: the find buttons.
  const RECT buttons{band.left + 150, band.top + 4, band.left + 320, band.bottom - 4};
  ASSERT_TRUE(browser.WaitForColour(pageBand, kPageColour, 0.95).value_or(0) >= 0.95) << "the page was not shown";

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+f"}));
  std::optional<RECT> arrow;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, pageBand, kPageColour) < 0.2 && (arrow = FirstArrow(*shot, buttons));
  })) << "Ctrl+F showed no find bar with the arrow of find next";
  Shot(browser, "find-buttons.png");
  const RECT around{arrow->left - 2, band.top + 2, arrow->right + 2, band.bottom - 2};
  {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    ASSERT_TRUE(shot);
    EXPECT_EQ(PixelsNear(*shot, buttons, kAccent, 24), 0) << "a button is hot before the pointer came";
  }

  const POINT onArrow{(arrow->left + arrow->right) / 2, (band.top + band.bottom) / 2};
  ASSERT_TRUE(browser.MoveTo(onArrow));
  long hot = 0;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    return shot && (hot = PixelsNear(*shot, around, kAccent, 24)) >= 6 && PixelsNear(*shot, around, kGlyph, 12) == 0;
  })) << "the pointer over find next left its arrow as it was: " << hot << " pixels of the accent colour";
  Shot(browser, "find-buttons-hot.png");

  ASSERT_TRUE(browser.MoveTo(POINT{(page->left + page->right) / 2, (page->top + page->bottom) / 2}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    return shot && PixelsNear(*shot, around, kAccent, 24) == 0 && PixelsNear(*shot, around, kGlyph, 12) > 0;
  })) << "the arrow stayed hot after the pointer left";
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
