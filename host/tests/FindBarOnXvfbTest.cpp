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

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(std::filesystem::path(shots) / name);
}

// The close button's middle: the bounding box of the dark pixels of its cross, in the bar's last
// thirty columns; nothing while none is drawn there.
std::optional<POINT> CloseButtonOf(const tw::testing::ScreenPixels& shot, const RECT& bar) {
  RECT cross{bar.right, bar.bottom, bar.right - 30, bar.top};
  for (int y = int(bar.top); y < int(bar.bottom); ++y)
    for (int x = int(bar.right) - 30; x < int(bar.right); ++x) {
      if (!host_testing::screen_rows::IsDark(shot.At(x, y))) continue;
      cross = RECT{std::min<LONG>(cross.left, x), std::min<LONG>(cross.top, y), std::max<LONG>(cross.right, x + 1),
                   std::max<LONG>(cross.bottom, y + 1)};
    }
  if (cross.right - cross.left < 5 || cross.bottom - cross.top < 5) return std::nullopt;
  return POINT{(cross.left + cross.right) / 2, (cross.top + cross.bottom) / 2};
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
  // The page's bottom band, where the bar comes, across the whole window inside its frame.
  const RECT band{window->left + 2, page->bottom - kBarHeight, window->right - 2, page->bottom};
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
  const RECT band{window->left + 2, page->bottom - kBarHeight, window->right - 2, page->bottom};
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
