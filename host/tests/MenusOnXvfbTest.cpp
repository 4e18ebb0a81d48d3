// The title menu as a user points at it on an X server: the entry under the pointer lights up,
// even when one quick move brought the pointer there, a click on it runs it, and resting on an
// entry with a sub-menu opens the sub-menu beside it, with no click. Menus are found through the
// text their windows carry (their entries, one a line); what they show is read from the screen.
// And the tab strip's "+" button, clicked, goes back to its normal face once the pointer is off
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "XvfbBrowser.h"

namespace {

using host_testing::kCaptionMiddle;
using host_testing::kTitleMenuButtonX;
using host_testing::XvfbBrowser;

// The default skin's menus: the frame round the entries, a separator's height, the light blue
// of the entry under the pointer and the near white of the others.
constexpr int kMenuFrame = 3;
constexpr int kSeparatorHeight = 7;
constexpr std::uint32_t kHighlight = 0xDEECFC;
constexpr std::uint32_t kMenuBackground = 0xFCFCFD;
constexpr int kTolerance = 8;

// The title menu's first entry and the first entry of its "Toolbar" sub-menu, in either language.
constexpr char kTitleMenu[] = "^(新しいタブ|New tab)\n";
constexpr char kToolbarMenu[] = "^(メニューバー|Menu bar)\n";

// The tab strip's "+" button in its normal, hovered and pressed greens.
constexpr std::uint32_t kPlusGreen = 0x3CA05A, kPlusHoverGreen = 0x43B364, kPlusPressedGreen = 0x31834A;
constexpr std::uint32_t kPlusFaces[] = {kPlusGreen, kPlusHoverGreen, kPlusPressedGreen};

struct ShownMenu {
  RECT rect{};
  std::vector<std::string> entries;  // "-" for a separator
};

std::optional<ShownMenu> FindMenu(XvfbBrowser& browser, const std::string& pattern) {
  const std::regex wanted(pattern);
  for (const auto& shown : browser.server().ShownWindows()) {
    if (!std::regex_search(shown.name, wanted)) continue;
    ShownMenu menu{shown.rect, {}};
    std::istringstream lines(shown.name);
    for (std::string line; std::getline(lines, line);) menu.entries.push_back(line);
    return menu;
  }
  return std::nullopt;
}

// The middle of the entry on the screen: entries share the height the separators leave.
std::optional<POINT> EntryMiddle(const ShownMenu& menu, const std::string& a, const std::string& b) {
  int entries = 0, separators = 0;
  for (const std::string& e : menu.entries) (e == "-" ? separators : entries)++;
  if (entries == 0) return std::nullopt;
  const int entryHeight = (menu.rect.bottom - menu.rect.top - 2 * kMenuFrame - separators * kSeparatorHeight) / entries;
  int top = menu.rect.top + kMenuFrame;
  for (const std::string& e : menu.entries) {
    if (e == a || e == b) return POINT{menu.rect.left + 40, top + entryHeight / 2};
    top += e == "-" ? kSeparatorHeight : entryHeight;
  }
  return std::nullopt;
}

double ShareNearOnScreen(XvfbBrowser& browser, RECT area, std::uint32_t rgb) {
  const auto shot = browser.Capture();
  return shot ? host_testing::ShareNear(*shot, area, rgb, kTolerance) : 0;
}

// Starts the browser on a page of the test's own, so that its title tells when the page has come.
std::string StartOnAPage(XvfbBrowser& browser) {
  browser.pages().AddPage("/start", host_testing::ColouredPage("Menu start", 0x2060C0));
  return browser.InstallAndStart("", {browser.pages().Url("/start")});
}

// Starts the browser and opens its title menu with a click on the menu's button, once the start
// page has come (so that nothing the page does takes the menu away); the menu, or what failed.
std::optional<ShownMenu> StartAndOpenTitleMenu(XvfbBrowser& browser, std::string* failed) {
  if (const std::string started = StartOnAPage(browser); !started.empty()) return *failed = started, std::nullopt;
  std::optional<ShownMenu> title;
  const std::optional<RECT> window = browser.WindowRectangle();
  const bool opened =
      window && browser.WaitForTitle([](const std::string& t) { return t.find(" - [Menu start") != std::string::npos; }) &&
      browser.FocusMainWindow() && browser.Click(POINT{window->left + kTitleMenuButtonX, window->top + kCaptionMiddle}) &&
      host_testing::WaitUntilSeen([&] { return (title = FindMenu(browser, kTitleMenu)).has_value(); });
  if (!opened) *failed = "the title menu did not open";
  return title;
}

TEST(MenusOnXvfb, RestingThePointerOnASubMenuEntryLightsItAndOpensItsSubMenu) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  std::string failed;
  const std::optional<ShownMenu> title = StartAndOpenTitleMenu(browser, &failed);
  ASSERT_TRUE(title) << failed;
  const std::optional<POINT> toolbar = EntryMiddle(*title, "ツールバー", "Toolbar");
  ASSERT_TRUE(toolbar) << "no Toolbar entry in the title menu";
  EXPECT_FALSE(FindMenu(browser, kToolbarMenu).has_value()) << "the sub-menu is open before anyone pointed at it";

  // A hand's pointer reaches the entry, where it lights up, and comes to rest on it in a few
  // small moves; none of them clicks.
  const RECT entryStart{title->rect.left + kMenuFrame + 2, toolbar->y - 3, title->rect.left + kMenuFrame + 20, toolbar->y + 3};
  ASSERT_TRUE(browser.MoveTo(POINT{toolbar->x, toolbar->y - 6}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return ShareNearOnScreen(browser, entryStart, kHighlight) > 0.9; }))
      << "the entry under the pointer is not lit";
  for (int dy : {-4, -2, 0}) ASSERT_TRUE(browser.MoveTo(POINT{toolbar->x, toolbar->y + dy}));
  std::optional<ShownMenu> sub;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (sub = FindMenu(browser, kToolbarMenu)).has_value(); }))
      << "resting on the entry did not open its sub-menu";
  // Beside the title menu, and drawn: its face is the menus' near white.
  EXPECT_GE(sub->rect.left, title->rect.right - 2 * kMenuFrame);
  const RECT face{sub->rect.left + 4, sub->rect.top + 4, sub->rect.right - 4, sub->rect.bottom - 4};
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return ShareNearOnScreen(browser, face, kMenuBackground) > 0.5; }))
      << "the sub-menu's window is there but not drawn";

  // The first Escape closes the sub-menu, the second the title menu.
  ASSERT_TRUE(browser.Keys({"Escape"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !FindMenu(browser, kToolbarMenu); })) << "Escape left the sub-menu open";
  ASSERT_TRUE(browser.Keys({"Escape"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !FindMenu(browser, kTitleMenu); }));
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

TEST(MenusOnXvfb, OneQuickMoveOntoAnEntryLightsItAndAClickOnItRunsIt) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  std::string failed;
  const std::optional<ShownMenu> title = StartAndOpenTitleMenu(browser, &failed);
  ASSERT_TRUE(title) << failed;
  const std::optional<POINT> newTab = EntryMiddle(*title, "新しいタブ", "New tab");
  ASSERT_TRUE(newTab) << "no New tab entry in the title menu";

  // From the menu's button straight to the entry: the menu's first move is the user's.
  ASSERT_TRUE(browser.MoveTo(*newTab));
  const RECT entryStart{title->rect.left + kMenuFrame + 2, newTab->y - 3, title->rect.left + kMenuFrame + 20, newTab->y + 3};
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return ShareNearOnScreen(browser, entryStart, kHighlight) > 0.9; }))
      << "the entry one move reached is not lit";
  // A click where the pointer already is: a synchronous move there would wait for a move that
  // never comes.
  ASSERT_TRUE(browser.Xdotool({"click", "1"}));
  // The new tab's blank page takes the window's title: the start page's name leaves it.
  std::string last;
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find(" - [") == std::string::npos; }, &last))
      << "the click on the entry opened no tab: " << last;
  EXPECT_FALSE(FindMenu(browser, kTitleMenu).has_value());
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

// The middle of the "+" button in the caption line: the last run of columns holding the
// buttons' greens (in any of their faces) gives its left and right, its middle column its top
// and bottom.
std::optional<POINT> PlusButtonMiddle(const tw::testing::ScreenPixels& shot, const RECT& window) {
  const int top = std::max<int>(window.top, 0), bottom = std::min<int>(window.top + host_testing::kCaptionLineHeight, shot.height);
  auto green = [&](int x, int y) {
    const std::uint32_t pixel = shot.At(x, y);
    return std::any_of(std::begin(kPlusFaces), std::end(kPlusFaces),
                       [&](std::uint32_t face) { return host_testing::NearColour(pixel, face, 6); });
  };
  auto greenColumn = [&](int x) {
    for (int y = top; y < bottom; ++y)
      if (green(x, y)) return true;
    return false;
  };
  const int left = std::max<int>(window.left, 0);
  int right = std::min<int>(window.right, shot.width) - 1;
  while (right >= left && !greenColumn(right)) --right;
  if (right < left) return std::nullopt;
  int first = right;
  while (first > left && greenColumn(first - 1)) --first;
  const int middleX = (first + right) / 2;
  int highest = bottom, lowest = top;
  for (int y = top; y < bottom; ++y)
    if (green(middleX, y)) highest = std::min(highest, y), lowest = y;
  return POINT{middleX, (highest + lowest) / 2};
}

// The face the "+" button shows: the colour of most of its round beside its glyph; 0 when it
// is not found.
std::uint32_t PlusFace(const XvfbBrowser& browser, const RECT& window) {
  const auto shot = browser.Capture();
  if (!shot) return 0;
  const auto middle = PlusButtonMiddle(*shot, window);
  if (!middle) return 0;
  // Left of the glyph's upright and above its crossbar, within the round.
  const RECT ring{middle->x - 9, middle->y - 6, middle->x - 5, middle->y - 3};
  for (std::uint32_t face : kPlusFaces)
    if (host_testing::ShareNear(*shot, ring, face, 4) > 0.8) return face;
  return 0;
}

TEST(MenusOnXvfb, ThePlusButtonGoesBackToItsNormalFaceOnceThePointerIsOffItAfterAClick) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  // Two tabs, so that closing one moves the button back by a tab's width.
  browser.pages().AddPage("/start", host_testing::ColouredPage("Menu start", 0x2060C0));
  browser.pages().AddPage("/second", host_testing::ColouredPage("Menu second", 0x30A060));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/start"), browser.pages().Url("/second")}), "");
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find(" - [Menu ") != std::string::npos; }));
  const RECT window = *browser.WindowRectangle();
  ASSERT_TRUE(browser.FocusMainWindow());
  // Where the button stands once it has stopped sliding with the tabs.
  std::optional<POINT> plus;
  auto findPlus = [&] {
    std::optional<POINT> previous;
    return host_testing::WaitUntilSeen([&] {
      const auto shot = browser.Capture();
      plus = shot ? PlusButtonMiddle(*shot, window) : std::nullopt;
      const bool still = plus && previous && plus->x == previous->x && plus->y == previous->y;
      previous = plus;
      return still;
    });
  };
  ASSERT_TRUE(findPlus());
  const POINT withTwoTabs = *plus;
  ASSERT_TRUE(browser.Keys({"ctrl+w"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return findPlus() && plus->x < withTwoTabs.x - 50; }))
      << "the second tab did not close";
  auto clickPlusFromThePage = [&] {
    if (!findPlus()) return false;
    // Straight from the page onto the button: the bar's first move is over it.
    if (!browser.MoveTo(POINT{window.left + 450, window.top + 400}) || !browser.MoveTo(*plus)) return false;
    if (!host_testing::WaitUntilSeen([&] { return PlusFace(browser, window) == kPlusHoverGreen; })) {
      ADD_FAILURE() << "the button under the pointer is not lit";
      return false;
    }
    return browser.Xdotool({"click", "1"});
  };
  auto normalFaceSeen = [&] { return host_testing::WaitUntilSeen([&] { return PlusFace(browser, window) == kPlusGreen; }); };

  // Clicked, and the pointer rests: the new tab moves the button from under it.
  ASSERT_TRUE(findPlus());
  const POINT before = *plus;
  ASSERT_TRUE(clickPlusFromThePage());
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return findPlus() && plus->x > before.x + 50; }))
      << "the new tab did not move the button on";
  EXPECT_TRUE(normalFaceSeen()) << "the button the new tab moved from under the pointer kept its hover";

  // Clicked, and the pointer straight off the window.
  ASSERT_TRUE(clickPlusFromThePage());
  ASSERT_TRUE(browser.MoveTo(POINT{window.right + 100, window.bottom + 100}));
  EXPECT_TRUE(normalFaceSeen()) << "the button kept its hover after the pointer left the window";
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
