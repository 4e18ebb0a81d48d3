// The title menu as a user points at it on an X server: the entry under the pointer lights up,
// and resting on an entry with a sub-menu opens the sub-menu beside it, with no click. Menus
// are found through the text their windows carry (their entries, one a line); what they show
// is read from the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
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

TEST(MenusOnXvfb, RestingThePointerOnASubMenuEntryLightsItAndOpensItsSubMenu) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(browser.InstallAndStart(), "");
  // Opened once the start page has come, so that nothing the page does takes the menu away.
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find(" - [") != std::string::npos; }));
  const RECT window = *browser.WindowRectangle();
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Click(POINT{window.left + kTitleMenuButtonX, window.top + kCaptionMiddle}));
  std::optional<ShownMenu> title;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (title = FindMenu(browser, kTitleMenu)).has_value(); }))
      << "the title menu did not open";
  const std::optional<POINT> toolbar = EntryMiddle(*title, "ツールバー", "Toolbar");
  ASSERT_TRUE(toolbar) << "no Toolbar entry in the title menu";
  EXPECT_FALSE(FindMenu(browser, kToolbarMenu).has_value()) << "the sub-menu is open before anyone pointed at it";

  // A hand's pointer reaches the entry in several moves at a hand's pace; none of them clicks.
  // (The first move a new menu window gets is only noted, as the system's own windows do.)
  for (int dy : {-6, -4, -2, 0}) {
    ASSERT_TRUE(browser.MoveTo(POINT{toolbar->x, toolbar->y + dy}));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  const RECT entryStart{title->rect.left + kMenuFrame + 2, toolbar->y - 3, title->rect.left + kMenuFrame + 20, toolbar->y + 3};
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return ShareNearOnScreen(browser, entryStart, kHighlight) > 0.9; }))
      << "the entry under the pointer is not lit";
  std::optional<ShownMenu> sub;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (sub = FindMenu(browser, kToolbarMenu)).has_value(); }))
      << "resting on the entry did not open its sub-menu";
  // Beside the title menu, and drawn: its face is the menus' near white.
  EXPECT_GE(sub->rect.left, title->rect.right - 2 * kMenuFrame);
  const RECT face{sub->rect.left + 4, sub->rect.top + 4, sub->rect.right - 4, sub->rect.bottom - 4};
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return ShareNearOnScreen(browser, face, kMenuBackground) > 0.5; }))
      << "the sub-menu's window is there but not drawn";

  ASSERT_TRUE(browser.Keys({"Escape"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_TRUE(browser.Keys({"Escape"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !FindMenu(browser, kTitleMenu); }));
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
