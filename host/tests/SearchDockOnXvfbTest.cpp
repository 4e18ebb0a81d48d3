// The real tarnwick on an X server, as a user finds a word in the page: Ctrl+F opens the search
// dock below the page with the keyboard in its keyword box, the word typed there is found and
// selected in the page as it is typed, and Esc closes the dock and gives the page its height
// back.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::XvfbBrowser;

// Far from the bar's grey face and from the selection's blue.
constexpr std::uint32_t kPageColour = 0xFFD700;
// Inside the word's line in page coordinates, well within the selection of the word whatever
// monospace font the locale gives it (the fonts' widths differ by a fifth) and whatever
// pixels the harness's page area is off by.
constexpr RECT kWordPlace{110, 115, 250, 165};
constexpr int kDockHeight = 27;

std::string WordPage() {
  return "<!DOCTYPE html><html><head><title>Kestrel</title></head>"
         "<body style=\"margin:0;background:#ffd700;height:2000px\">"
         "<div style=\"position:absolute;left:100px;top:100px;font:80px monospace;color:#000000;"
         "line-height:80px\">kestrel</div></body></html>";
}

RECT Shifted(const RECT& area, const RECT& in) {
  return RECT{area.left + in.left, area.top + in.top, area.left + in.right, area.top + in.bottom};
}

// The band at the bottom of the page area where the dock shows.
RECT BottomBand(const RECT& page) { return RECT{page.left + 40, page.bottom - kDockHeight + 4, page.right - 40, page.bottom - 4}; }

// The share of the word's place that shows the page's own colour: the selection covers it.
double PageShare(const XvfbBrowser& browser, const RECT& place) {
  const auto shot = browser.Capture();
  return shot ? host_testing::ShareNear(*shot, place, kPageColour) : -1;
}

TEST(SearchDockOnXvfb, CtrlFOpensTheDockWhoseKeywordIsSelectedInThePageAndEscClosesIt) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/word", WordPage());
  // A fresh profile: the dock opens below the page.
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/word")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto loaded = browser.WaitForColour(BottomBand(*page), kPageColour, 0.95);
  ASSERT_TRUE(loaded && *loaded >= 0.95) << "the page does not reach the bottom: " << (loaded ? *loaded : -1.0);
  const RECT word = Shifted(*page, kWordPlace);
  double unselected = 0;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (unselected = PageShare(browser, word)) > 0.4; }))
      << "the word's place does not show the page: " << unselected;

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+f"}));
  // The dock takes the bottom band from the page.
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, BottomBand(*page), kPageColour) < 0.5;
  })) << "the dock did not show at the bottom";
  browser.SaveScreenshot(browser.folder() / "searchdock-open.png");

  // The keyboard is in the keyword box: the word typed now is searched in the page.
  ASSERT_TRUE(browser.Type("kestrel"));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return PageShare(browser, word) < unselected / 3; }))
      << "the word is not selected: " << PageShare(browser, word) << " of " << unselected;
  browser.SaveScreenshot(browser.folder() / "searchdock-found.png");

  ASSERT_TRUE(browser.Keys({"Escape"}));
  const auto closed = browser.WaitForColour(BottomBand(*page), kPageColour, 0.95);
  EXPECT_TRUE(closed && *closed >= 0.95) << "the page did not regain its height: " << (closed ? *closed : -1.0);
  browser.SaveScreenshot(browser.folder() / "searchdock-closed.png");
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
