// The real tarnwick's option dialog as a user meets it from the title menu's "オプション": the
// client page's category tiles, the side bar's category, its check box "ウィンドウの左端でパネルを
// 自動表示" and the footer's OK, after which the side bar stands at the main window's left and
// user.ini keeps the setting; the same ticking left with Esc changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;
using host_testing::XvfbBrowser;

constexpr char kDialog[] = "^カスタマイズ$";
// The title menu's options entry below the main window's top.
constexpr int kOptionsRow = 303;
// The page area of the dialog, and on it (from its top left) the side bar's tile on the client
// page, the first check box of the side bar's page and the footer's OK there.
constexpr int kPageWidth = 675;
constexpr int kPageHeight = 492;
constexpr POINT kSideBarTile{299, 142};
constexpr POINT kAutoShowBox{211, 130};
constexpr POINT kOkLink{459, 208};
// The side bar tile's colour (resources/tools/make_pictures.py).
constexpr std::uint32_t kSideBarTileColour = 0x7854AA;

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

class OptionDialogOnXvfb : public ::testing::Test {
 protected:
  // The dialog's page area on the screen once the dialog is shown from the title menu.
  std::optional<RECT> OpenTheDialog() {
    if (!browser.ChooseFromTitleMenu(kOptionsRow)) return std::nullopt;
    std::optional<RECT> dialog;
    if (!host_testing::WaitUntilSeen([&] { return bool(dialog = browser.ShownWindowNamed(kDialog)); })) return std::nullopt;
    // The page fills the client area, which sits at the bottom of the frame, its borders alike.
    const int border = (dialog->right - dialog->left - kPageWidth) / 2;
    return RECT{dialog->left + border, dialog->bottom - border - kPageHeight, dialog->right - border, dialog->bottom - border};
  }

  static POINT On(const RECT& page, POINT at) { return POINT{page.left + at.x, page.top + at.y}; }
  static RECT Around(POINT at, int half) { return RECT{at.x - half, at.y - half, at.x + half, at.y + half}; }

  // The main window's left edge below the tool bars, where the side bar stands and the dialog
  // never lies.
  RECT LeftEdge() const {
    const std::optional<RECT> window = browser.WindowRectangle();
    if (!window) return RECT{};
    const int middle = (window->top + window->bottom) / 2;
    return RECT{window->left + 2, middle - 60, window->left + 6, middle + 60};
  }

  // From the client page to the side bar's page, then its first check box ticked.
  bool TickAutoShow(const RECT& page) {
    const RECT tile = Around(On(page, kSideBarTile), 8);
    if (!browser.WaitForColour(tile, kSideBarTileColour, 0.9)) return false;
    Shot(browser, "option-client-page.png");
    if (!browser.Click(On(page, kSideBarTile))) return false;
    if (!host_testing::WaitUntilSeen([&] {
          auto shot = browser.Capture();
          return shot && host_testing::ShareNear(*shot, tile, kSideBarTileColour, 8) == 0;
        }))
      return false;
    const RECT box = Around(On(page, kAutoShowBox), 6);
    auto before = browser.Capture();
    if (!before || !browser.Click(On(page, kAutoShowBox))) return false;
    return browser.WaitForChange(*before, box);
  }

  XvfbBrowser browser;
};

TEST_F(OptionDialogOnXvfb, TheSideBarTickedOnItsPageAndTakenWithOkStandsAtTheLeftAndIsKept) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_EQ(browser.InstallAndStart(), "");
  const auto unopened = browser.Capture();
  ASSERT_TRUE(unopened);
  const std::optional<RECT> page = OpenTheDialog();
  ASSERT_TRUE(page) << "the option dialog did not open from the title menu";
  ASSERT_TRUE(TickAutoShow(*page));
  Shot(browser, "option-sidebar-ticked.png");
  ASSERT_TRUE(browser.Click(On(*page, kOkLink)));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kDialog); }));
  EXPECT_TRUE(browser.WaitForChange(*unopened, LeftEdge())) << "no side bar at the main window's left";
  Shot(browser, "option-sidebar-shown.png");
  ASSERT_EQ(browser.Close(), 0);
  const std::string settings = host_testing::FileContents(browser.UserSettings());
  const std::size_t panel = settings.find("[Panel]");
  ASSERT_NE(panel, std::string::npos) << settings;
  EXPECT_NE(settings.find("AutoShow=\"true\"", panel), std::string::npos) << settings;
}

TEST_F(OptionDialogOnXvfb, TheSameTickingLeftWithEscShowsNoSideBarAndKeepsTheSettings) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_EQ(browser.InstallAndStart(), "");
  const std::string kept = host_testing::FileContents(browser.UserSettings());
  const std::optional<RECT> page = OpenTheDialog();
  ASSERT_TRUE(page) << "the option dialog did not open from the title menu";
  const auto unticked = browser.Capture();
  ASSERT_TRUE(unticked);
  ASSERT_TRUE(TickAutoShow(*page));
  // Into the dialog, which has the focus: the main window is not brought forward first.
  ASSERT_TRUE(browser.Xdotool({"key", "Escape"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kDialog); }));
  // The dialog's close has gone through every listener of its events by now.
  const auto closed = browser.Capture();
  ASSERT_TRUE(closed);
  const RECT edge = LeftEdge();
  int differing = 0;
  for (int y = edge.top; y < edge.bottom; ++y)
    for (int x = edge.left; x < edge.right; ++x) differing += closed->At(x, y) != unticked->At(x, y);
  EXPECT_EQ(differing, 0) << "a side bar showed";
  ASSERT_EQ(browser.Close(), 0);
  const std::string settings = host_testing::FileContents(browser.UserSettings());
  EXPECT_EQ(settings.find("AutoShow=\"true\""), std::string::npos) << settings;
  EXPECT_EQ(settings.find("[Panel]") != std::string::npos, kept.find("[Panel]") != std::string::npos);
}

}  // namespace
