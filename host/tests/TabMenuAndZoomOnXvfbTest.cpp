// A user's tab commands and zoom keys on an X server: the tab menu's "Duplicate tab" opened on a
// tab the user is not looking at gives that tab a copy and keeps the page that was shown in its
// tab, Ctrl+minus makes a Chromium page smaller on the screen, and a click into a zoomed page
// lands where the user saw what they clicked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "XvfbBrowser.h"

namespace {

using host_testing::AsInSession;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kColourA = 0x2E8B57;
constexpr std::uint32_t kColourB = 0x8B2E57;
constexpr double kCovered = 0.8;
// Thumbnails of tabs not shown are dimmed a little; JPEG frames shift colours too.
constexpr double kDimmed = 0.88;
constexpr int kThumbnailTolerance = 30;
// A thumbnail is some 90 pixels wide, its stacked neighbours less; the group button is 24.
constexpr int kLeastThumbnailWidth = 40;

// The tab menu in either language of the skin: its first item and its last.
constexpr char kTabMenu[] = "^(Refresh|最新の情報に更新)\n(.|\n)*(閉じたタブを開き直す|Reopen closed tab)\n?$";
// Where the menu's second row, "Duplicate tab", lies below its top: one row of 21 pixels after
// the menu's 3-pixel edge, and half a row into it.
constexpr int kDuplicateRowMiddle = 3 + 21 + 10;

bool NearThumbnailColour(std::uint32_t pixel, std::uint32_t rgb) {
  const auto dim = [](std::uint32_t c) {
    const auto channel = [&](int shift) { return std::uint32_t(((c >> shift) & 0xFF) * kDimmed) << shift; };
    return channel(16) | channel(8) | channel(0);
  };
  return host_testing::NearColour(pixel, rgb, kThumbnailTolerance) ||
         host_testing::NearColour(pixel, dim(rgb), kThumbnailTolerance);
}

// The middle of the page's thumbnail on the caption line's middle row, when one shows.
std::optional<POINT> ThumbnailMiddle(const XvfbBrowser& browser, std::uint32_t rgb) {
  const auto window = browser.WindowRectangle();
  const auto shot = browser.Capture();
  if (!window || !shot) return std::nullopt;
  const int y = window->top + host_testing::kCaptionLineHeight / 2 + 4;
  if (y < 0 || y >= shot->height) return std::nullopt;
  // The first run of that colour along the row as wide as a thumbnail: the group button's
  // green circle stands before the tabs.
  int first = -1;
  for (int x = std::max<int>(window->left, 0); x <= std::min<int>(window->right, shot->width); ++x) {
    const bool near = x < std::min<int>(window->right, shot->width) && NearThumbnailColour(shot->At(x, y), rgb);
    if (near && first < 0) first = x;
    if (near || first < 0) continue;
    if (x - first >= kLeastThumbnailWidth) return POINT{(first + x) / 2, y};
    first = -1;
  }
  return std::nullopt;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(TabMenuOnXvfb, DuplicatingATabFromItsMenuOpensACopyAndKeepsThePageOfTheTabShown) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/a", host_testing::ColouredPage("A", kColourA));
  browser.pages().AddPage("/b", host_testing::ColouredPage("B", kColourB));
  const std::string a = browser.pages().Url("/a");
  const std::string b = browser.pages().Url("/b");
  ASSERT_EQ(browser.Install(), "");
  // The user chose the tab menu for a right click on a tab, and a window wide enough for the
  // caption line's half to hold the three tabs unstacked.
  ASSERT_TRUE(browser.SetUserSetting("TabDockSetting", "RightClick", "popup"));
  ASSERT_TRUE(browser.SetUserSetting("Window", "Width", "1140"));
  ASSERT_EQ(browser.Start({a, b}), "");
  ASSERT_TRUE(browser.FocusMainWindow());
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  ASSERT_GE(browser.WaitForColour(*area, kColourB, kCovered).value_or(0), kCovered) << "B is not shown";
  // A tab of the start gets its page when first shown: the user looks at A once and comes back.
  ASSERT_TRUE(browser.Keys({"ctrl+shift+Tab"}));
  ASSERT_GE(browser.WaitForColour(*area, kColourA, kCovered).value_or(0), kCovered) << "A is not shown";
  ASSERT_TRUE(browser.Keys({"ctrl+Tab"}));
  ASSERT_GE(browser.WaitForColour(*area, kColourB, kCovered).value_or(0), kCovered) << "B is not shown again";
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return Occurrences(browser.Session(), AsInSession(b)) == 1; }))
      << browser.Session();
  const std::size_t copiesOfA = Occurrences(browser.Session(), AsInSession(a));

  // A right click on A's tab, which is not the one shown, and "Duplicate tab" in its menu.
  std::optional<POINT> tabA;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (tabA = ThumbnailMiddle(browser, kColourA)).has_value(); }))
      << "no thumbnail of A";
  ASSERT_TRUE(browser.Click(*tabA, 3));
  std::optional<RECT> menu, before;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    before = menu;
    menu = browser.ShownWindowNamed(kTabMenu);
    return menu && before && menu->left == before->left && menu->top == before->top && menu->bottom == before->bottom;
  })) << "no tab menu";
  ASSERT_TRUE(browser.Click(POINT{menu->left + 40, menu->top + kDuplicateRowMiddle}));

  // A's page is in one more tab, and B is still in its own.
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::string session = browser.Session();
    return Occurrences(session, AsInSession(a)) == copiesOfA + 1 && Occurrences(session, AsInSession(b)) == 1;
  })) << browser.Session();
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  EXPECT_EQ(Occurrences(browser.Session(), AsInSession(b)), 1u) << browser.Session();
}

// A page of one block, 400 by 300 pixels at 100%, at the page's top left on white.
constexpr char kBlockPage[] =
    "<!DOCTYPE html><html><head><title>Block</title><style>html,body{margin:0;background:#FFFFFF}"
    "div{width:400px;height:300px;background:#2E8B57}</style></head><body><div></div></body></html>";

// How far into the page area the block of that colour reaches along its row 100 pixels down: the
// zoom a step left it at (400 at 100%). -1 without a picture.
int EndOfColour(const XvfbBrowser& browser, const RECT& area, std::uint32_t rgb) {
  const auto shot = browser.Capture();
  if (!shot) return -1;
  int end = 0;
  for (int x = area.left; x < std::min<int>(area.right, shot->width); ++x)
    if (host_testing::NearColour(shot->At(x, area.top + 100), rgb, host_testing::kScreencastTolerance)) end = x - area.left + 1;
  return end;
}

// Steps pressed while the engine still lays out the last one each count, and none is undone by
// a picture of the page taken meanwhile.
TEST(ZoomOnXvfb, CtrlMinusShrinksAndCtrlPlusEnlargesAChromiumPage) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/block", kBlockPage);
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/block")}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  // The block's right end at 100%: its last 40 pixels; at 90% it ends 40 pixels before it.
  const RECT blockEnd{area->left + 360, area->top + 20, area->left + 395, area->top + 200};
  ASSERT_GE(browser.WaitForColour(blockEnd, kColourA, kCovered).value_or(0), kCovered) << "the block is not shown";

  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Block") != std::string::npos; }, &title))
      << title;
  ASSERT_TRUE(browser.FocusMainWindow());
  const auto shrunk = [&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, blockEnd, kColourA) < 0.5;
  };
  ASSERT_TRUE(browser.Keys({"ctrl+minus"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen(shrunk)) << "the page kept its size";
  // Two steps up at once, 90% to 110%: the block then reaches 40 pixels beyond its end at 100%.
  const RECT beyondEnd{area->left + 405, area->top + 20, area->left + 435, area->top + 200};
  const auto grown = [&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, beyondEnd, kColourA) > 0.9;
  };
  ASSERT_TRUE(browser.Keys({"ctrl+plus", "ctrl+plus"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen(grown)) << "the page was not enlarged above 100%: the block ends "
                                                   << EndOfColour(browser, *area, kColourA) << " pixels into the page\n"
                                                   << browser.errors();
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// A page with a bar 400 by 20 pixels at 100% at its top left, whose size shows the zoom, and a
// small button around (250, 170) that counts its clicks in the title; a click beside it says
// where it landed. A dot below the bar changes in short bursts every 300 ms, as an
// advertisement's animation does, so that the engine is taking a picture of the page at most
// moments.
constexpr char kButtonPage[] =
    "<!DOCTYPE html><html><head><title>ready</title><style>html,body{margin:0;height:100%;background:#FFFFFF}"
    "#bar{position:absolute;left:0;top:0;width:400px;height:20px;background:#8B2E57}"
    "#dot{position:absolute;left:0;top:30px;width:8px;height:8px}"
    "button{position:absolute;left:240px;top:164px;width:20px;height:12px;border:0;padding:0;background:#2E8B57}"
    "</style></head><body><div id=bar></div><div id=dot></div><button id=b></button><script>"
    "let clicks = 0;"
    "b.onclick = e => { e.stopPropagation(); document.title = 'clicked ' + (++clicks); };"
    "document.onclick = e => { document.title = 'missed at ' + e.clientX + ',' + e.clientY; };"
    "setInterval(() => { let k = 0; const step = () => { dot.style.background = k % 2 ? '#000' : '#888';"
    " if (++k < 4) requestAnimationFrame(step); }; step(); }, 300);"
    "</script></body></html>";

// The screen rectangle of the block of that colour inside the window, when one shows: the
// tallest band of rows that each hold a run of it. Neither the tab's thumbnail in the caption,
// which shows the bar as a thin line, nor the line of the page's first row that chromium at
// times repeats along the last row of a zoomed page's picture is the block the user aims by.
std::optional<RECT> ColourBox(const XvfbBrowser& browser, std::uint32_t rgb) {
  constexpr int kShortestRun = 8;
  const auto window = browser.WindowRectangle();
  const auto shot = browser.Capture();
  if (!window || !shot) return std::nullopt;
  std::optional<RECT> tallest, band;
  const auto bandEnds = [&] {
    if (band && (!tallest || band->bottom - band->top > tallest->bottom - tallest->top)) tallest = band;
    band.reset();
  };
  for (int y = std::max<int>(window->top, 0); y < std::min<int>(window->bottom, shot->height); ++y) {
    // The row's longest run of the colour.
    int start = -1, longestStart = 0, longestEnd = 0;
    for (int x = std::max<int>(window->left, 0); x < std::min<int>(window->right, shot->width); ++x) {
      if (!host_testing::NearColour(shot->At(x, y), rgb, host_testing::kScreencastTolerance)) {
        start = -1;
        continue;
      }
      if (start < 0) start = x;
      if (x + 1 - start > longestEnd - longestStart) longestStart = start, longestEnd = x + 1;
    }
    if (longestEnd - longestStart < kShortestRun) {
      bandEnds();
      continue;
    }
    if (!band) band = RECT{longestStart, y, longestEnd, y + 1};
    band->left = std::min<LONG>(band->left, longestStart);
    band->right = std::max<LONG>(band->right, longestEnd);
    band->bottom = y + 1;
  }
  bandEnds();
  return tallest;
}

// Clicks into a zoomed page while the engine takes pictures of it each land on the button where
// the page shows it: the engine takes its pictures under a scale of its own, by
// whose measure a click that comes meanwhile would land elsewhere.
TEST(ZoomOnXvfb, AClickIntoAZoomedPageLandsOnTheButtonTheUserSees) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/button", kButtonPage);
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/button")}), "");
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("[ready]") != std::string::npos; }, &title))
      << title;
  ASSERT_TRUE(browser.FocusMainWindow());
  // The user steps the zoom a key at a time, looking at the page after each, and clicks at 90%,
  // 120% and 200%.
  constexpr int kClicksEach = 4;
  int clicks = 0;
  int zoom = 100;
  for (const int target : {90, 120, 200}) {
    std::optional<RECT> bar;
    while (zoom != target) {
      const bool in = target > zoom;
      zoom += in ? 10 : -10;
      ASSERT_TRUE(browser.Keys({in ? "ctrl+plus" : "ctrl+minus"}));
      // The bar is 400 pixels wide times the zoom, to within a pixel of its edge.
      ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
        bar = ColourBox(browser, kColourB);
        return bar && std::abs(bar->right - bar->left - 400 * zoom / 100) <= 2;
      })) << "the page was not zoomed to " << zoom << "%: its bar is "
          << (bar ? std::to_string(bar->right - bar->left) : std::string("not")) << " wide";
    }
    // The page starts at the bar's left end, 20 pixels times the zoom above its foot.
    const POINT page{bar->left, bar->bottom - 20 * zoom / 100};
    const POINT button{page.x + 250 * zoom / 100, page.y + 170 * zoom / 100};
    for (int click = 0; click < kClicksEach; ++click) {
      // Each a few pixels beside the last, as a hand clicks again.
      ASSERT_TRUE(browser.Click(POINT{button.x + (click % 2 ? 3 : -3), button.y}));
      const std::string wanted = "[clicked " + std::to_string(++clicks) + "]";
      EXPECT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find(wanted) != std::string::npos; }, &title))
          << "click " << click + 1 << " at " << zoom << "%: " << title;
      // A click that missed counted nothing on the page.
      if (title.find(wanted) == std::string::npos) --clicks;
    }
  }
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
