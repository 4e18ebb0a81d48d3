// The find bar of the real tarnwick on an X server: Ctrl+F shows it over the bottom of the page,
// on the skin's background picture with its close button at the right end; a click on the close
// button, as a user closes it, gives the band back to the page. A word dragged from another
// program and dropped on the bar's box goes into the box, and the bar searches the page for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "SidePanelScreens.h"
#include "XvfbBrowser.h"
#include "platform/testing/ChildProcess.h"

namespace {

using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x6A3D9A;
constexpr int kBarHeight = 27;
// The close button's side: its cross lies inside it.
constexpr int kCloseButtonSide = 15;

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(std::filesystem::path(shots) / name);
}

// The close button's middle: the bounding box of the dark pixels of its cross, in the bar's last
// thirty columns; nothing while none is drawn there, or while dark pixels there reach past the
// button: a page that the engine has not yet painted again at its new size shows dark all over,
// and taken for part of the cross where it reached into the band it put the click above the button.
std::optional<POINT> CloseButtonOf(const tw::testing::ScreenPixels& shot, const RECT& bar) {
  RECT cross{bar.right, bar.bottom, bar.right - 30, bar.top};
  for (int y = int(bar.top); y < int(bar.bottom); ++y)
    for (int x = int(bar.right) - 30; x < int(bar.right); ++x) {
      if (!host_testing::screen_rows::IsDark(shot.At(x, y))) continue;
      cross = RECT{std::min<LONG>(cross.left, x), std::min<LONG>(cross.top, y), std::max<LONG>(cross.right, x + 1),
                   std::max<LONG>(cross.bottom, y + 1)};
    }
  const LONG width = cross.right - cross.left, height = cross.bottom - cross.top;
  if (width < 5 || height < 5 || width > kCloseButtonSide || height > kCloseButtonSide) return std::nullopt;
  return POINT{(cross.left + cross.right) / 2, (cross.top + cross.bottom) / 2};
}

// The page's bottom band, where the bar comes, across the whole window inside its frame. It ends
// at the page's bottom edge as the screen shows it, where the page's colour meets the light
// status bar (a page drawn only in part meets the dark of what is not drawn yet): the harness's
// page area is an estimate that ends a few rows above that edge.
std::optional<RECT> BarBandOf(const XvfbBrowser& browser, const RECT& page, const RECT& window) {
  const LONG x = page.left + 40, from = page.bottom - kBarHeight;
  std::optional<LONG> bottom;
  host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    if (!shot || !host_testing::NearColour(shot->At(int(x), int(from)), kPageColour, host_testing::kScreencastTolerance))
      return false;
    LONG y = from;
    while (y + 1 < shot->height &&
           host_testing::NearColour(shot->At(int(x), int(y + 1)), kPageColour, host_testing::kScreencastTolerance))
      ++y;
    if (y + 1 >= shot->height || !host_testing::screen_rows::IsLight(shot->At(int(x), int(y + 1)))) return false;
    bottom = y + 1;
    return true;
  });
  if (!bottom) return std::nullopt;
  return RECT{window.left + 2, *bottom - kBarHeight, window.right - 2, *bottom};
}

// A frame of the bar, light all over, with the close button's cross (two dark diagonals, eight
// pixels long) around `cross` where it is drawn, and the given dark rows at the bar's top.
tw::testing::ScreenPixels BarFrame(const RECT& bar, std::optional<POINT> cross, int darkRows) {
  tw::testing::ScreenPixels frame;
  frame.width = int(bar.right);
  frame.height = int(bar.bottom);
  frame.pixels.assign(std::size_t(frame.width) * std::size_t(frame.height), 0xF0F0F0u);
  auto put = [&](LONG x, LONG y, std::uint32_t rgb) { frame.pixels[std::size_t(y) * std::size_t(frame.width) + std::size_t(x)] = rgb; };
  for (LONG y = bar.top; y < bar.top + darkRows; ++y)
    for (LONG x = bar.left; x < bar.right; ++x) put(x, y, 0x000000u);
  if (cross)
    for (LONG i = 0; i < 8; ++i) {
      put(cross->x - 4 + i, cross->y - 4 + i, 0x202020u);
      put(cross->x + 3 - i, cross->y - 4 + i, 0x202020u);
    }
  return frame;
}

TEST(FindBarOnXvfb, TheCloseButtonIsFoundByItsCrossAloneAndNotInDarkThatReachesPastTheButton) {
  const RECT bar{0, 0, 120, kBarHeight};
  const POINT middle{100, 15};
  struct Case {
    const char* frame;
    std::optional<POINT> cross;
    int darkRows;
    std::optional<POINT> found;
  };
  const Case cases[] = {
      {"the cross on the bar", middle, 0, middle},
      {"no cross drawn yet", std::nullopt, 0, std::nullopt},
      {"the page dark above the cross", middle, 6, std::nullopt},
      {"dark rows alone", std::nullopt, 6, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<POINT> found = CloseButtonOf(BarFrame(bar, c.cross, c.darkRows), bar);
    ASSERT_EQ(found.has_value(), c.found.has_value()) << c.frame;
    if (found) {
      EXPECT_TRUE(found->x == c.found->x && found->y == c.found->y) << c.frame << ": " << found->x << "," << found->y;
    }
  }
}

TEST(FindBarOnXvfb, CtrlFShowsTheBarWithItsCloseButtonAndAClickOnItClosesTheBar) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  browser.pages().AddPage("/finch", host_testing::ColouredPage("Finch page", kPageColour));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/finch")}), "");
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Finch page") != std::string::npos; }));
  const std::optional<RECT> page = browser.PageArea();
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(page && window);
  const std::optional<RECT> bar = BarBandOf(browser, *page, *window);
  ASSERT_TRUE(bar) << "the page was not shown";
  const RECT band = *bar;
  const RECT pageBand{page->left + 40, band.top + 4, page->right - 60, band.bottom - 4};
  const auto shown = browser.WaitForColour(pageBand, kPageColour, 0.95);
  ASSERT_TRUE(shown && *shown >= 0.95) << "the page was not shown";

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+f"}));
  std::optional<POINT> close;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    if (!shot || host_testing::ShareNear(*shot, pageBand, kPageColour) > 0.2) return false;
    return bool(close = CloseButtonOf(*shot, band));
  })) << "Ctrl+F showed no find bar with a close button";
  Shot(browser, "find-bar.png");
  {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    ASSERT_TRUE(shot);
    // The skin's background picture of the bar in the active main window, a light blue-grey
    // gradient, on the bar's middle line between the tool bar's buttons and the close button:
    // neither the grey button face nor the inactive window's picture is blue.
    const int middle = int(band.top + band.bottom) / 2;
    int pictured = 0, count = 0;
    for (int x = int(close->x) - 60; x < int(close->x) - 14; ++x, ++count) {
      const std::uint32_t rgb = shot->At(x, middle);
      const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
      pictured += b - r >= 5 && b - g >= 2 && r > 0xD8;
    }
    EXPECT_GT(pictured, count * 9 / 10) << "the bar is not drawn with its background picture: " << std::hex
                                        << shot->At(int(close->x) - 40, middle);
  }
  ASSERT_TRUE(browser.Click(*close));
  const auto back = browser.WaitForColour(pageBand, kPageColour, 0.95);
  EXPECT_TRUE(back && *back >= 0.95) << "the click on the close button left the bar open";
  Shot(browser, "find-bar-closed.png");
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

// The dark pixels of the area: text drawn on the bar.
long InkIn(const tw::testing::ScreenPixels& shot, const RECT& area) {
  long ink = 0;
  for (int y = int(area.top); y < int(area.bottom); ++y)
    for (int x = int(area.left); x < int(area.right); ++x) ink += host_testing::screen_rows::IsDark(shot.At(x, y));
  return ink;
}

TEST(FindBarOnXvfb, AWordDroppedOnTheBarsBoxFromAnotherProgramFillsTheBoxAndIsSearched) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  browser.pages().AddPage("/kestrel", "<html><head><title>Kestrel page</title></head><body style='background:#6A3D9A;"
                                      "color:#ffffff;font-size:40px'><p>a kestrel hovers</p></body></html>");
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/kestrel")}), "");
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Kestrel page") != std::string::npos; }));
  const std::optional<RECT> page = browser.PageArea();
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(page && window);
  const std::optional<RECT> bar = BarBandOf(browser, *page, *window);
  ASSERT_TRUE(bar) << "the page was not shown";
  const RECT band = *bar;
  const RECT pageBand{page->left + 40, band.top + 4, page->right - 60, band.bottom - 4};
  // The keyword box after its magnifier, and the bar's word buttons after the find buttons.
  const RECT box{band.left + 24, band.top + 4, band.left + 128, band.bottom - 4};
  const RECT words{band.left + 320, band.top + 4, band.left + 420, band.bottom - 4};
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+f"}));
  // The bar is there once its box stands empty on it, as are the places of the word buttons.
  long before = 0, wordsBefore = 0;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    if (!shot || host_testing::ShareNear(*shot, pageBand, kPageColour) > 0.2 || !CloseButtonOf(*shot, band)) return false;
    before = InkIn(*shot, box);
    wordsBefore = InkIn(*shot, words);
    return before < 40 && wordsBefore < 40;
  })) << "Ctrl+F showed no find bar with an empty box: " << before << " dark pixels in the box, " << wordsBefore
      << " where the word buttons come";
  Shot(browser, "find-bar-before-drop.png");
  const POINT drop{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  tw::testing::ChildOptions options;
  options.environment = browser.server().ChildEnvironment();
  options.readOutput = true;
  options.readErrors = true;
  tw::testing::ChildProcess source(tw::testing::TestProgramFolder() + "/XdndSource",
                                   {std::to_string(drop.x), std::to_string(drop.y), "utf8", "kestrel", "copy"}, options);
  EXPECT_EQ(source.Finish(), 0) << source.errors();
  EXPECT_NE(source.output().find("finished accept"), std::string::npos) << source.output();
  long after = 0, wordsAfter = 0;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    return shot && (after = InkIn(*shot, box)) > before + 40;
  })) << "the dropped word does not show in the box: " << before << " dark pixels before, " << after << " after";
  // Searched: the bar shows a button for the word.
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    return shot && (wordsAfter = InkIn(*shot, words)) > wordsBefore + 40;
  })) << "the bar shows no button of the dropped word: " << wordsBefore << " dark pixels before, " << wordsAfter;
  Shot(browser, "find-bar-dropped.png");
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
