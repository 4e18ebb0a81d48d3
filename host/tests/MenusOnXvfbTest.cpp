// The title menu as a user points at it on an X server: the entry under the pointer lights up,
// even when one quick move brought the pointer there, a click on it runs it, and resting on an
// entry with a sub-menu opens the sub-menu beside it, with no click; an entry whose command does
// not run here is drawn greyed, and a click on it does nothing. Menus are found through the text
// their windows carry (their entries, one a line); what they show is read from the screen.
// And the tab strip's "+" button, clicked, goes back to its normal face once the pointer is off
// it; and the window laid out again after each of a series of size changes.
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
// With `prefix`, an entry that starts with either text counts (a text with its access key or
// ellipsis after it).
std::optional<POINT> EntryMiddle(const ShownMenu& menu, const std::string& a, const std::string& b, bool prefix = false) {
  int entries = 0, separators = 0;
  for (const std::string& e : menu.entries) (e == "-" ? separators : entries)++;
  if (entries == 0) return std::nullopt;
  const int entryHeight = (menu.rect.bottom - menu.rect.top - 2 * kMenuFrame - separators * kSeparatorHeight) / entries;
  int top = menu.rect.top + kMenuFrame;
  for (const std::string& e : menu.entries) {
    const bool matches = prefix ? e.rfind(a, 0) == 0 || e.rfind(b, 0) == 0 : e == a || e == b;
    if (matches) return POINT{menu.rect.left + 40, top + entryHeight / 2};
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

// The dark pixels of an entry's text: an entry that can be chosen is drawn in near black, a
// greyed one in light grey only.
int DarkInk(const tw::testing::ScreenPixels& shot, const ShownMenu& menu, POINT middle) {
  int dark = 0;
  for (int y = middle.y - 6; y <= middle.y + 6; ++y)
    for (int x = menu.rect.left + 28; x < menu.rect.right - 24; ++x) {
      const std::uint32_t p = shot.At(x, y);
      dark += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
    }
  return dark;
}

TEST(MenusOnXvfb, EntriesWhoseCommandsDoNotRunAreGreyedAndAClickOnOneDoesNothing) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  std::string failed;
  const std::optional<ShownMenu> title = StartAndOpenTitleMenu(browser, &failed);
  ASSERT_TRUE(title) << failed;
  const std::optional<POINT> newTab = EntryMiddle(*title, "新しいタブ", "New tab");
  const std::optional<POINT> print = EntryMiddle(*title, "印刷", "Print");
  ASSERT_TRUE(newTab && print) << "no New tab or Print entry in the title menu";
  const RECT newTabStart{title->rect.left + kMenuFrame + 2, newTab->y - 3, title->rect.left + kMenuFrame + 20, newTab->y + 3};
  // Drawn once the menu's face is: the entry that runs has its dark text.
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && DarkInk(*shot, *title, *newTab) > 20;
  })) << "the title menu's New tab entry is not drawn in dark text";
  const auto shot = browser.Capture();
  ASSERT_TRUE(shot);
  browser.SaveScreenshot(browser.folder() / "title-menu.png");
  const std::pair<const char*, const char*> greyed[] = {
      {"同期を開始", "Start sync"}, {"ツールバーのカスタマイズ", "Customize toolbar"},
      {"パスワード管理", "Password manager"}, {"印刷", "Print"}};
  for (const auto& [japanese, english] : greyed) {
    const std::optional<POINT> entry = EntryMiddle(*title, japanese, english);
    ASSERT_TRUE(entry) << "no " << english << " entry in the title menu";
    EXPECT_EQ(DarkInk(*shot, *title, *entry), 0) << english << " is not greyed";
  }

  // A click on the greyed Print neither closes the menu nor runs anything: the next move still
  // lights an entry of the open menu.
  ASSERT_TRUE(browser.MoveTo(*print));
  ASSERT_TRUE(browser.Xdotool({"click", "1"}));
  ASSERT_TRUE(browser.MoveTo(*newTab));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return ShareNearOnScreen(browser, newTabStart, kHighlight) > 0.9; }))
      << "the menu did not take the move after the click on Print";
  EXPECT_TRUE(FindMenu(browser, kTitleMenu).has_value()) << "the click on the greyed Print closed the menu";
  EXPECT_NE(browser.Title().find(" - [Menu start"), std::string::npos) << browser.Title();

  // The bookmarks sub-menu's "Organize bookmarks" runs the panel's bookmark editor command (which
  // says so when the editor's module is not installed): it is drawn as an entry that runs.
  const std::optional<POINT> bookmarks = EntryMiddle(*title, "ブックマーク", "Bookmarks");
  ASSERT_TRUE(bookmarks) << "no Bookmarks entry in the title menu";
  // A click on a folder's entry opens its sub-menu at once.
  ASSERT_TRUE(browser.MoveTo(*bookmarks));
  ASSERT_TRUE(browser.Xdotool({"click", "1"}));
  std::optional<ShownMenu> sub;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    return (sub = FindMenu(browser, "(^|\n)(ブックマークの整理|Organize bookmarks)")).has_value();
  })) << "the Bookmarks sub-menu did not open";
  const std::optional<POINT> organize = EntryMiddle(*sub, "ブックマークの整理", "Organize bookmarks", true);
  ASSERT_TRUE(organize);
  const RECT face{sub->rect.left + 4, sub->rect.top + 4, sub->rect.right - 4, sub->rect.bottom - 4};
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return ShareNearOnScreen(browser, face, kMenuBackground) > 0.5; }))
      << "the Bookmarks sub-menu is not drawn";
  const auto subShot = browser.Capture();
  ASSERT_TRUE(subShot);
  browser.SaveScreenshot(browser.folder() / "bookmarks-menu.png");
  EXPECT_GT(DarkInk(*subShot, *sub, *organize), 20) << "Organize bookmarks is greyed, though its command runs";
  ASSERT_TRUE(browser.Keys({"Escape"}));
  ASSERT_TRUE(browser.Keys({"Escape"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !FindMenu(browser, kTitleMenu); }));
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

// The middle of the "+" button in the caption line: the last run of columns holding the
// buttons' greens (in any of their faces) gives its left and right, its middle column its top
// and bottom. The group button at the strip's left is as green: only a run whose middle is the
// white of the plus's glyph is the "+" (the group button's grid has green there). While the
// strip moves the "+" after a tab's close, the last green run may be the group button's.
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
  const POINT middle{middleX, (highest + lowest) / 2};
  if (!host_testing::NearColour(shot.At(middle.x, middle.y), 0xFFFFFF, 24)) return std::nullopt;
  return middle;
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
      // Where the pointer and the button were, for the next look at a failure.
      const std::optional<POINT> pointer = browser.PointerAt();
      const auto shot = browser.Capture();
      const std::optional<POINT> now = shot ? PlusButtonMiddle(*shot, window) : std::nullopt;
      ADD_FAILURE() << "the button under the pointer is not lit: face 0x" << std::hex << PlusFace(browser, window)
                    << std::dec << ", pointer at " << (pointer ? pointer->x : -1) << "," << (pointer ? pointer->y : -1)
                    << ", button at " << (now ? now->x : -1) << "," << (now ? now->y : -1) << ", moved to " << plus->x
                    << "," << plus->y;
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

// The maximise button's middle from the window's right edge (the default skin, client
// coordinates): after the 1-pixel frame and the close button.
constexpr int kMaxButtonFromRight = 1 + 46 + 23;

// The share of the status bar's strip along the window's bottom, from edge to edge, drawn in the
// skin's light colours: a layout left at a smaller size leaves the bare root window's black
// there, at the right or along the bottom.
double LaidOutShare(const XvfbBrowser& browser, const RECT& window) {
  const auto shot = browser.Capture();
  if (!shot) return 0;
  const RECT strip{window.left + 10, window.bottom - 14, window.right - 10, window.bottom - 6};
  int light = 0, all = 0;
  for (int y = std::max<int>(strip.top, 0); y < std::min<int>(strip.bottom, shot->height); ++y)
    for (int x = std::max<int>(strip.left, 0); x < std::min<int>(strip.right, shot->width); ++x, ++all) {
      const std::uint32_t p = shot->At(x, y);
      light += ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
    }
  return all ? double(light) / all : 0;
}

bool SameRect(const std::optional<RECT>& a, const RECT& b) {
  return a && a->left == b.left && a->top == b.top && a->right == b.right && a->bottom == b.bottom;
}

TEST(MenusOnXvfb, EverySizeChangeOfASeriesIsLaidOut) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(StartOnAPage(browser), "");
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find(" - [Menu start") != std::string::npos; }));
  const RECT placed = host_testing::kSavedPlacement;
  const RECT screen{0, 0, 1280, 1024};
  auto sizedTo = [&](int width, int height) { return RECT{placed.left, placed.top, placed.left + width, placed.top + height}; };
  auto laidOutTo = [&](const RECT& window) -> ::testing::AssertionResult {
    if (!host_testing::WaitUntilSeen([&] { return SameRect(browser.WindowRectangle(), window); }))
      return ::testing::AssertionFailure() << "the window is not at its new size";
    if (!host_testing::WaitUntilSeen([&] { return LaidOutShare(browser, window) > 0.9; })) {
      browser.SaveScreenshot(browser.folder() / "not-laid-out.png");
      return ::testing::AssertionFailure() << "the window's pixels are not laid out to its size: "
                                           << LaidOutShare(browser, window);
    }
    return ::testing::AssertionSuccess();
  };
  auto resize = [&](int width, int height) {
    return browser.Xdotool({"windowsize", std::to_string(browser.window()), std::to_string(width), std::to_string(height)});
  };
  ASSERT_TRUE(laidOutTo(placed));
  RECT restored = placed;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(browser.Click(POINT{restored.right - kMaxButtonFromRight, restored.top + kCaptionMiddle}));
    EXPECT_TRUE(laidOutTo(screen)) << "maximised";
    ASSERT_TRUE(browser.Click(POINT{screen.right - kMaxButtonFromRight, screen.top + kCaptionMiddle}));
    EXPECT_TRUE(laidOutTo(restored)) << "restored";
    ASSERT_TRUE(resize(800, 560));
    EXPECT_TRUE(laidOutTo(sizedTo(800, 560))) << "shrunk";
    ASSERT_TRUE(resize(1024, 700));
    restored = sizedTo(1024, 700);
    EXPECT_TRUE(laidOutTo(restored)) << "grown";
  }
  browser.SaveScreenshot(browser.folder() / "resized.png");
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
