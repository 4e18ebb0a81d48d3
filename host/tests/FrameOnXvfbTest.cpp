// The main window's frame and menus as a user meets them on an X server: the title menu in the
// user's language, its sub-menus opened and closed from the keyboard, the maximise button and a
// resize made by another X client with the page and the tab strip following them, and the page's
// title in the caption. Menus are read through the text their windows carry for assistive tools
// (their items, one a line), not from pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "XvfbBrowser.h"

namespace {

using host_testing::kSavedPlacement;
using host_testing::kSeenBound;
using host_testing::kCaptionMiddle;
using host_testing::kTitleMenuButtonX;
using host_testing::XvfbBrowser;

// The maximise button's middle from the window's right edge (the default skin, client
// coordinates): after the 1-pixel frame and the close button.
constexpr int kMaxButtonFromRight = 1 + 46 + 23;

// The UI language is the locale's: LC_ALL and LC_MESSAGES are cleared so that LANG decides, for
// the program and for every process it starts.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* lang) {
    for (auto& [name, value] : saved_)
      if (const char* v = std::getenv(name)) value = v;
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", lang, 1);
  }
  ~ScopedLocale() {
    for (auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_{
      {"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
};


bool MenuShown(XvfbBrowser& browser, const std::string& pattern) { return browser.ShownWindowNamed(pattern).has_value(); }

// An arrow key to the shown menu, and then the wait until the menu has drawn its highlight anew.
bool KeyMovingTheHighlight(XvfbBrowser& browser, const std::string& menu, const char* key) {
  const std::optional<RECT> shown = browser.ShownWindowNamed(menu);
  const std::optional<tw::testing::ScreenPixels> before = browser.Capture();
  return shown && before && browser.Keys({key}) && browser.WaitForChange(*before, *shown);
}

POINT InWindow(const RECT& window, int x, int y) { return POINT{window.left + x, window.top + y}; }

bool SameRect(const std::optional<RECT>& a, const RECT& b) {
  return a && a->left == b.left && a->top == b.top && a->right == b.right && a->bottom == b.bottom;
}

TEST(FrameOnXvfb, TheTitleMenuSpeaksTheLocalesLanguageAndWalksItsSubMenusByKey) {
  for (const auto& [lang, firstItem] : {std::pair{"C.UTF-8", "^New tab\n"}, std::pair{"ja_JP.UTF-8", "^新しいタブ\n"}}) {
    SCOPED_TRACE(lang);
    ScopedLocale locale(lang);
    XvfbBrowser browser;
    if (!browser.server().ok()) GTEST_SKIP() << "no X server";
    browser.pages().AddPage("/start", host_testing::ColouredPage("Frame start", 0x2060C0));
    ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/start")}), "");
    // The menu is opened once the start page has come: the keyboard focus moves into the page
    // when its tab is activated, and keys then go to the page, not to a menu opened before.
    ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find(" - [Frame start") != std::string::npos; }));
    const RECT window = *browser.WindowRectangle();
    ASSERT_TRUE(browser.Click(InWindow(window, kTitleMenuButtonX, kCaptionMiddle)));
    ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return MenuShown(browser, firstItem); })) << "no title menu beginning with " << firstItem;
    if (std::string(lang) == "C.UTF-8") {
      // Eight steps down reach "Toolbar", Right opens it, Escape closes it and then the menu.
      // Each key comes once the menu shows the one before, as a user's eye follows the highlight.
      for (int i = 0; i < 8; ++i) ASSERT_TRUE(KeyMovingTheHighlight(browser, firstItem, "Down")) << "step " << i;
      ASSERT_TRUE(browser.Keys({"Right"}));
      EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return MenuShown(browser, "^Menu bar\n"); })) << "Right did not open the sub-menu";
      ASSERT_TRUE(browser.Keys({"Escape"}));
      EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !MenuShown(browser, "^Menu bar\n"); }));
      EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return MenuShown(browser, firstItem); })) << "the first Escape closes only the sub-menu";
    }
    ASSERT_TRUE(browser.Keys({"Escape"}));
    EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !MenuShown(browser, firstItem); }));
    // No menu is left on the screen.
    EXPECT_FALSE(MenuShown(browser, "^(New tab|Menu bar|新しいタブ)\n"));
    EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
  }
}

// The share of the pixels of an area of the screen that are lighter than every channel bound:
// the skin's status bar and caption are light, the bare root window is black.
double LightShare(XvfbBrowser& browser, RECT area) {
  const auto shot = browser.Capture();
  if (!shot) return 0;
  int light = 0, all = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, shot->height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, shot->width); ++x, ++all) {
      const std::uint32_t p = shot->At(x, y);
      light += ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
    }
  return all ? double(light) / all : 0;
}

// The status bar's strip along the bottom of a window: where the layout ends.
RECT StatusStrip(const RECT& window) { return RECT{window.left + 10, window.bottom - 14, window.right - 10, window.bottom - 6}; }

bool LaidOutTo(XvfbBrowser& browser, const RECT& window) {
  return host_testing::WaitUntilSeen([&] { return LightShare(browser, StatusStrip(window)) > 0.9; });
}

// The page's one colour covers most of the page area of the window as it is now: a page left at
// its earlier size leaves a strip of a larger area uncovered, and a page left hidden covers none.
constexpr std::uint32_t kPageColour = 0x2E8B57;

bool PageCoversThePageArea(XvfbBrowser& browser) {
  const auto area = browser.PageArea();
  if (!area) return false;
  const auto share = browser.WaitForColour(*area, kPageColour, 0.9);
  return share && *share >= 0.9;
}

// The page's one tab in the caption line's tab strip shows a small picture of the page; a strip
// left hidden leaves the bare caption there.
bool StripShowsThePage(XvfbBrowser& browser, const RECT& window) {
  const RECT strip{window.left + 66, window.top + 5, window.left + 400, window.top + 58};
  const auto share = browser.WaitForColour(strip, kPageColour, 0.1);
  return share && *share >= 0.1;
}

TEST(FrameOnXvfb, MaximiseRestoreAndOutsideResizesReachTheLayoutAndTheCaptionShowsTheTitle) {
  ScopedLocale locale("C.UTF-8");
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_TRUE(browser.pagesOk());
  const std::string title = "A page whose title is long enough to be seen";
  browser.pages().AddPage("/frame.html", host_testing::ColouredPage(title, kPageColour));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/frame.html")}), "");
  const RECT window = *browser.WindowRectangle();
  ASSERT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find(title) != std::string::npos; }))
      << "the page never loaded";

  // The caption shows the page's title: dark text pixels on the caption's light picture, right
  // of the title menu's button and left of the caption buttons.
  {
    const RECT area{window.left + 90, window.top + 8, window.right - 200, window.top + 30};
    EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
      const auto shot = browser.Capture();
      if (!shot) return false;
      int dark = 0;
      for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
          const std::uint32_t p = shot->At(x, y);
          dark += ((p >> 16) & 0xFF) < 0x70 && ((p >> 8) & 0xFF) < 0x70 && (p & 0xFF) < 0x70;
        }
      return dark > 40;
    })) << "no title in the caption";
  }

  // Maximise covers the screen and the layout and the page follow to its bottom; a second click
  // restores the placement, and the page is shown in the restored page area.
  ASSERT_TRUE(PageCoversThePageArea(browser)) << "the page is not shown before maximising";
  ASSERT_TRUE(StripShowsThePage(browser, window)) << "the tab strip is not shown before maximising";
  const RECT screen{0, 0, 1280, 1024};
  ASSERT_LT(LightShare(browser, StatusStrip(screen)), 0.5) << "the screen's bottom is covered before maximising";
  ASSERT_TRUE(browser.Click(POINT{window.right - kMaxButtonFromRight, window.top + kCaptionMiddle}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return SameRect(browser.WindowRectangle(), screen); })) << "not maximised";
  EXPECT_TRUE(LaidOutTo(browser, screen)) << "the layout did not grow with the window";
  EXPECT_TRUE(PageCoversThePageArea(browser)) << "the page did not grow with the maximised window";
  EXPECT_TRUE(StripShowsThePage(browser, screen)) << "the tab strip went with the maximise";
  ASSERT_TRUE(browser.Click(POINT{screen.right - kMaxButtonFromRight, screen.top + kCaptionMiddle}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return SameRect(browser.WindowRectangle(), kSavedPlacement); })) << "not restored";
  EXPECT_TRUE(LaidOutTo(browser, kSavedPlacement));
  EXPECT_TRUE(PageCoversThePageArea(browser)) << "the page did not follow the restored window";
  EXPECT_TRUE(StripShowsThePage(browser, kSavedPlacement)) << "the tab strip went with the restore";

  // Another X client makes the window larger: the layout and the page follow to its new edges.
  ASSERT_TRUE(browser.Xdotool({"windowsize", std::to_string(browser.window()), "1000", "760"}));
  const RECT resized{kSavedPlacement.left, kSavedPlacement.top, kSavedPlacement.left + 1000, kSavedPlacement.top + 760};
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return SameRect(browser.WindowRectangle(), resized); }));
  EXPECT_TRUE(LaidOutTo(browser, resized)) << "the layout did not follow the resize";
  EXPECT_TRUE(PageCoversThePageArea(browser)) << "the page did not follow the resize";
  browser.SaveScreenshot(browser.folder() / "frame.png");
  // The close button moved to the new right edge: a click there closes the program.
  ASSERT_TRUE(browser.Click(POINT{resized.right - 1 - 23, resized.top + kCaptionMiddle}));
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
