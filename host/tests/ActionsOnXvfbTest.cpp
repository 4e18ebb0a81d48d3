// The main window's commands as a user meets them on an X server: the title menu's "New tab"
// opens a second tab and its "Exit" ends the program, and "fullscreen" handed to the main window
// by another program switches it to full screen and back. The menu is found by the text its
// window carries for assistive tools (its items, one a line) and clicked where its items lie.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "XvfbBrowser.h"
#include "platform/user.h"

namespace {

using host_testing::kSavedPlacement;
using host_testing::kSeenBound;
using host_testing::kCaptionMiddle;
using host_testing::kTitleMenuButtonX;
using host_testing::XvfbBrowser;

// The title menu's pattern in either language of the skin: its first item and its last.
constexpr char kTitleMenu[] = "^(New tab|新しいタブ)\n(.|\n)*(Exit|終了)\n?$";
// Half an item's height: a click this far inside the menu's first or last row hits that item.
constexpr int kInsideItem = 10;


// Opens the title menu with a click on its button; the menu's rectangle once it is shown.
std::optional<RECT> OpenTitleMenu(XvfbBrowser& browser) {
  const auto window = browser.WindowRectangle();
  if (!window || !browser.Click(POINT{window->left + kTitleMenuButtonX, window->top + kCaptionMiddle})) return std::nullopt;
  // The menu is placed below its button once it is shown: it is taken where it stays, seen at
  // the same place twice.
  std::optional<RECT> menu, before;
  const bool placed = host_testing::WaitUntilSeen([&] {
    before = menu;
    menu = browser.ShownWindowNamed(kTitleMenu);
    return menu && before && menu->left == before->left && menu->top == before->top && menu->bottom == before->bottom &&
           menu->top >= window->top + kCaptionMiddle;
  });
  return placed ? menu : std::nullopt;
}

// Whether the saved session shows, in the group of the tab of `path`, another tab in front: the
// one a new tab opened (a blank tab is shown, not saved).
bool AnotherTabInFrontOf(const XvfbBrowser& browser, const std::string& path) {
  const std::string session = browser.Session();
  const std::size_t page = session.find(path + "\"");
  if (page == std::string::npos) return false;
  const std::string tab = host_testing::SessionValueBefore(session, "tab-id", page);
  const std::string active = host_testing::SessionValueBefore(session, "active-tab", page);
  return !tab.empty() && !active.empty() && tab != active;
}

TEST(ActionsOnXvfb, TheTitleMenusNewTabOpensASecondTabAndItsExitEndsTheProgram) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  browser.pages().AddPage("/first", host_testing::ColouredPage("First page", 0x2060C0));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/first")}), "");
  // The menu is opened once the page has come: the focus moves into the page when its tab is
  // activated, and a menu opened before would lose its keys to it.
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("First page") != std::string::npos; }));

  auto menu = OpenTitleMenu(browser);
  ASSERT_TRUE(menu) << "no title menu";
  ASSERT_TRUE(browser.Click(POINT{menu->left + 30, menu->top + kInsideItem}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kTitleMenu); })) << "the menu stayed open";
  // The new tab is in front: the first page's name leaves the window's title.
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("First page") == std::string::npos; }));

  menu = OpenTitleMenu(browser);
  ASSERT_TRUE(menu) << "no title menu the second time";
  ASSERT_TRUE(browser.Click(POINT{menu->left + 30, menu->bottom - kInsideItem}));
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  EXPECT_TRUE(AnotherTabInFrontOf(browser, "/first")) << browser.Session();
}

// Sends "fullscreen" to the main window as the jump list's task hands it over from another
// start; true when the window took it.
bool HandOverFullScreen() {
  const HWND window = FindWindowW(u"MainWindow", nullptr);
  if (!window) return false;
  const std::u16string command = u"fullscreen";
  COPYDATASTRUCT data{};
  data.cbData = DWORD((command.size() + 1) * sizeof(char16_t));
  data.lpData = const_cast<char16_t*>(command.c_str());
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                             UINT(kSeenBound.count()), &answer) &&
         answer == 1;
}

TEST(ActionsOnXvfb, FullScreenHandedToTheMainWindowCoversTheScreenAndASecondOneGivesTheWindowBack) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(browser.InstallAndStart(), "");
  const auto screen = browser.Capture();
  ASSERT_TRUE(screen);
  const auto covers = [&] {
    const auto rect = browser.WindowRectangle();
    return rect && rect->left == 0 && rect->top == 0 && rect->right == screen->width && rect->bottom == screen->height;
  };
  const auto placed = [&] {
    const auto rect = browser.WindowRectangle();
    return rect && rect->left == kSavedPlacement.left && rect->top == kSavedPlacement.top &&
           rect->right == kSavedPlacement.right && rect->bottom == kSavedPlacement.bottom;
  };
  ASSERT_TRUE(HandOverFullScreen());
  EXPECT_TRUE(host_testing::WaitUntilSeen(covers)) << "not full screen";
  ASSERT_TRUE(HandOverFullScreen());
  EXPECT_TRUE(host_testing::WaitUntilSeen(placed)) << "not back at its place";
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
