// The Trident engine as a user meets it: with it chosen as the default engine, a tab shows a
// real page laid out by the platform's web area, with its style sheet, heading, picture and
// title; a click on a link brings the next page, the wheel scrolls it, and Alt+Left goes back;
// the page given at the start never comes up over the tool bar; with the page on the UI thread
// and on a browser thread of the pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::XvfbBrowser;

constexpr char kTridentDefault[] =
    "[ClientSetting]\r\nDefaultBrowserGuid=\"{7522A327-26B5-4034-B065-B941EC37B171}\"\r\n";

// Each page runs on the UI thread ("SingleThread"), or on a browser thread of the pool as it
// does by default.
class TridentOnXvfb : public ::testing::TestWithParam<bool> {
 protected:
  static std::string Settings() {
    return std::string(kTridentDefault) + (GetParam() ? "" : "[IEBrowser]\r\nRunThreadMode=\"SingleThread\"\r\n");
  }
};
INSTANTIATE_TEST_SUITE_P(Threads, TridentOnXvfb, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "PooledThreads" : "SingleThread");
});
constexpr std::uint32_t kSheetBackground = 0x2E8B57, kHeading = 0x102030, kPicture = 0xE0A010;
constexpr std::uint32_t kUpperBand = 0xF4F0E0, kLowerBand = 0x6A5ACD;

int PixelsNear(const tw::testing::ScreenPixels& shot, const RECT& area, std::uint32_t rgb, int tolerance = 24) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) count += host_testing::NearColour(shot.At(x, y), rgb, tolerance);
  return count;
}

// Where the link's text shows: the middle of the pixels in the link colour (blue, as pages
// draw links unless their sheet says otherwise).
std::optional<POINT> LinkSeen(const tw::testing::ScreenPixels& shot, const RECT& area) {
  return host_testing::MiddleOfPicked(shot, area, [](int r, int g, int b) { return b >= 150 && r <= 80 && g <= 80; }, 20);
}

TEST_P(TridentOnXvfb, APageWithItsSheetAndPictureFollowsItsLinkScrollsAndGoesBack) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  auto& pages = browser.pages();
  char sheet[128];
  std::snprintf(sheet, sizeof sheet, "body{background:#%06x;margin:8px}h1{color:#%06x}", unsigned(kSheetBackground),
                unsigned(kHeading));
  pages.AddPage("/style.css", sheet, "text/css");
  pages.AddPage("/picture.bmp", host_testing::SolidBitmap(48, kPicture), "image/bmp");
  pages.AddPage("/first", "<!DOCTYPE html><html><head><title>Trident page</title><link rel=stylesheet href=/style.css>"
                          "</head><body><h1>Hello from Trident</h1><p><img src=/picture.bmp width=48 height=48></p>"
                          "<p><a href=/tall>the tall page</a></p></body></html>");
  char tall[256];
  std::snprintf(tall, sizeof tall,
                "<!DOCTYPE html><html><head><title>Tall page</title></head><body style=margin:0>"
                "<div style=\"height:1400px;background:#%06x\"></div><div style=\"height:1400px;background:#%06x\"></div>"
                "</body></html>",
                unsigned(kUpperBand), unsigned(kLowerBand));
  pages.AddPage("/tall", tall);
  ASSERT_EQ(browser.InstallAndStart(Settings(), {pages.Url("/first")}), "");
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Trident page") != std::string::npos; }, &title))
      << title;
  const std::optional<RECT> area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto background = browser.WaitForColour(*area, kSheetBackground, 0.5);
  EXPECT_TRUE(background && *background >= 0.5) << "the style sheet's background is not shown";
  std::optional<POINT> link;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    link = LinkSeen(*shot, *area);
    return link && PixelsNear(*shot, *area, kHeading) >= 200 && PixelsNear(*shot, *area, kPicture) >= 48 * 40;
  })) << "the heading, the picture or the link is not shown";
  ASSERT_TRUE(link) << "no link to click";
  // The new tab's page is asked of the server once, whatever step of opening it loads it.
  EXPECT_EQ(pages.Served("/first"), 1);

  // The user clicks the link where it shows.
  ASSERT_TRUE(browser.Click(*link));
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Tall page") != std::string::npos; }, &title))
      << title;
  EXPECT_GE(pages.Served("/tall"), 1) << "the server was not asked for the linked page";
  const auto upper = browser.WaitForColour(*area, kUpperBand, 0.8);
  EXPECT_TRUE(upper && *upper >= 0.8) << "the tall page's top is not shown";
  const POINT middle{(area->left + area->right) / 2, (area->top + area->bottom) / 2};
  ASSERT_TRUE(browser.Wheel(middle, 15));
  const auto lower = browser.WaitForColour(*area, kLowerBand, 0.8);
  EXPECT_TRUE(lower && *lower >= 0.8) << "the wheel did not bring the lower band into view";

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+Left"}));
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Trident page") != std::string::npos; }, &title))
      << title;
  const auto again = browser.WaitForColour(*area, kSheetBackground, 0.5);
  EXPECT_TRUE(again && *again >= 0.5) << "Alt+Left did not bring the first page back";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The page given at the start comes up below the tool bar, where it stays: in every picture from
// the window's first to the page shown, the tool bar's free room between the reload button and
// the address button is drawn by the tool bar, never by the page. This engine draws its first
// picture soon enough to show a page laid out before the tab strip had its room in the caption
// line: a strip's height higher, over the tool bar, where a click meanwhile reaches the page.
TEST_P(TridentOnXvfb, ThePageGivenAtTheStartComesUpBelowTheToolBarNeverOverIt) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  constexpr std::uint32_t kPageColour = 0xD02090;
  browser.pages().AddPage("/start", host_testing::ColouredPage("Coming up", kPageColour));
  ASSERT_EQ(browser.InstallAndStart(Settings(), {browser.pages().Url("/start")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(window && page);
  const int toolBarTop = window->top + host_testing::kCaptionLineHeight;
  const RECT toolBarRoom{window->left + 100, toolBarTop + 6, window->left + 540, toolBarTop + 32};
  int picturesWithThePageOverTheToolBar = 0;
  const bool shown = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    if (host_testing::ShareNear(*shot, toolBarRoom, kPageColour) > 0) ++picturesWithThePageOverTheToolBar;
    return host_testing::ShareNear(*shot, *page, kPageColour) >= 0.9;
  });
  ASSERT_TRUE(shown) << "the page is not shown";
  EXPECT_EQ(picturesWithThePageOverTheToolBar, 0) << "the page lay over the tool bar";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
