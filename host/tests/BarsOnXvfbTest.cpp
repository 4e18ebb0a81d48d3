// The real tarnwick on an X server with the bars of the main window: the menu bar's favourites
// menu opens the bookmark chosen in it, and the status bar's security item switches the page to
// the Secure preset, whose page runs no script; a memory limit passed shows the information bar
// under the tool bars until its close item is clicked; minimising or the global hot key puts the
// window into the notification area, whose icon brings it back or ends the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/XTrayStandIn.h"

namespace {

namespace fs = std::filesystem;

using host_testing::ColouredPage;
using host_testing::kCaptionLineHeight;
using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kStartColour = 0x2E8B57;
constexpr std::uint32_t kBookmarkColour = 0x8B2E57;
constexpr double kCovered = 0.9;

void SaveScreen(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

// A bookmark "Favourite" at the top of the tree, beside the (empty) bookmark bar folder.
std::string Store(const std::string& address) {
  return R"({"Items":{"{D0000000-0000-0000-0000-000000000001}":{"type":"item","name":"Favourite","uri":")" + address +
         R"("}},"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":[]},)"
         R"("{D0000000-0000-0000-0000-000000000001}"]}})";
}

// The tab's title shows under the tab for a second once its page has loaded, over the menu bar's
// first items, and takes a click meant for them as it would a user's. True once its window has
// been made and hidden again; the window stays, hidden, until the next page completes.
bool TitleUnderTheTabGone(XvfbBrowser& browser) {
  tw::testing::ChildProcess search("/usr/bin/xdotool", {"search", "--name", "^TitleForm$"},
                                   {.environment = browser.server().ChildEnvironment(), .readOutput = true,
                                    .readErrors = true});
  if (search.Finish() != 0) return false;
  std::istringstream windows(search.output());
  bool made = false;
  for (unsigned long window = 0; windows >> window;) {
    made = true;
    if (browser.server().Viewable(window)) return false;
  }
  return made;
}

RECT Middle(const RECT& window) { return RECT{window.left + 200, window.top + 250, window.right - 200, window.bottom - 150}; }

TEST(BarsOnXvfb, TheMenuBarsFavouritesMenuOpensTheBookmarkChosenInIt) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  pages.AddPage("/favourite", ColouredPage("favourite", kBookmarkColour));
  ASSERT_EQ(browser.Install("[Chrome]\r\nMenuBarWidget=\"true\"\r\n"), "");
  const fs::path store = browser.UserSettings().parent_path() / "client" / "favorite3.json";
  std::ofstream(store, std::ios::binary | std::ios::trunc) << Store(pages.Url("/favourite"));
  ASSERT_EQ(browser.Start({pages.Url("/start")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  auto shown = browser.WaitForColour(Middle(*window), kStartColour, kCovered);
  ASSERT_TRUE(shown);
  ASSERT_GE(*shown, kCovered) << "the start-up page is not shown";
  ASSERT_TRUE(WaitUntilSeen([&] { return TitleUnderTheTabGone(browser); })) << "the tab's title stays over the menu bar";

  // ファイル, 編集, 表示, お気に入り, ツール, グループ, ヘルプ under the caption line.
  const RECT row{window->left + 2, window->top + kCaptionLineHeight + 1, window->right - 40,
                 window->top + kCaptionLineHeight + 24};
  // The bar is laid out again once its labels are measured: its items are where two looks in a
  // row find them.
  std::vector<std::pair<int, int>> captions, before;
  const bool seen = WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    before = std::move(captions);
    // The items' paddings part their captions by more than 7 columns.
    captions = shot ? host_testing::TextColumnRuns(*shot, row, 7) : std::vector<std::pair<int, int>>{};
    return captions.size() == 7 && captions == before;
  });
  SaveScreen(browser, "menu-bar.png");
  ASSERT_TRUE(seen) << "the menu bar shows " << captions.size() << " captions";
  const POINT favourites{(captions[3].first + captions[3].second) / 2, (row.top + row.bottom) / 2};
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Click(favourites));
  std::optional<RECT> menu;
  const bool opened = WaitUntilSeen([&] { return bool(menu = browser.ShownWindowNamed("Favourite")); });
  SaveScreen(browser, "menu-bar-favourites.png");
  ASSERT_TRUE(opened) << "no favourites menu";
  // The bookmark is the menu's last entry.
  const POINT entry{menu->left + 40, menu->bottom - 12};
  ASSERT_TRUE(browser.MoveTo(POINT{entry.x - 6, entry.y}));
  const int asked = pages.requests();
  ASSERT_TRUE(browser.Click(entry));
  shown = browser.WaitForColour(Middle(*window), kBookmarkColour, kCovered);
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, kCovered) << "the bookmark's page is not in the page area";
  EXPECT_GT(pages.requests(), asked);
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The engine stand-in reports the extensions of the fixture file for as long as it lives.
class ExtensionFixture {
 public:
  ExtensionFixture(const fs::path& folder, std::uint32_t colour) : file_(folder / "extensions.json"), log_(folder / "actions.log") {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", unsigned(colour));
    std::ofstream(file_, std::ios::binary | std::ios::trunc)
        << R"({"log":")" << log_.string() << R"(","extensions":[{"id":"abcdefghijklmnop","name":"Fixture",)"
        << R"("homepage-url":"http://127.0.0.1:1/','action':'Exit","colour":")" << hex << R"("}]})";
    setenv("TARNWICK_ENGINE_EXTENSIONS", file_.c_str(), 1);
  }
  ~ExtensionFixture() { unsetenv("TARNWICK_ENGINE_EXTENSIONS"); }
  ExtensionFixture(const ExtensionFixture&) = delete;
  ExtensionFixture& operator=(const ExtensionFixture&) = delete;
  std::string Actions() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  fs::path file_, log_;
};

constexpr std::uint32_t kExtensionIcon = 0xC03070;

TEST(BarsOnXvfb, AnExtensionsButtonRunsItsActionAndItsMenuMovesItIntoTheChevron) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  ASSERT_EQ(browser.Install(""), "");
  const ExtensionFixture fixture(browser.UserSettings().parent_path(), kExtensionIcon);
  ASSERT_EQ(browser.Start({pages.Url("/start")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  ASSERT_GE(browser.WaitForColour(Middle(*window), kStartColour, kCovered).value_or(0), kCovered) << "the start page";
  // The tool bar's row under the caption line; the bar is right of the address field.
  const RECT bar{window->left + window->right / 2, window->top + kCaptionLineHeight, window->right - 2,
                 window->top + kCaptionLineHeight + 34};
  const auto icon = [&]() -> std::optional<POINT> {
    const auto shot = browser.Capture();
    if (!shot) return std::nullopt;
    return host_testing::MiddleOfPicked(
        *shot, bar,
        [](int r, int g, int b) { return host_testing::NearColour(std::uint32_t(r << 16 | g << 8 | b), kExtensionIcon, 16); },
        100);
  };
  std::optional<POINT> button;
  const bool shown = WaitUntilSeen([&] { return bool(button = icon()); });
  SaveScreen(browser, "extension-bar.png");
  ASSERT_TRUE(shown) << "no extension button right of the address field";
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Click(*button));
  EXPECT_TRUE(WaitUntilSeen([&] { return fixture.Actions().find("ExecuteExtensionAction DoAction abcdefghijklmnop 0") != std::string::npos; }))
      << fixture.Actions();

  ASSERT_TRUE(browser.Click(*button, 3));
  std::optional<RECT> menu;
  const bool opened = WaitUntilSeen([&] { return bool(menu = browser.ShownWindowNamed("ボタンをメニューに入れる")); });
  SaveScreen(browser, "extension-menu.png");
  ASSERT_TRUE(opened) << "no menu of the extension";
  // "Fixture", a separator, "オプション", "ボタンをメニューに入れる": entries of 21 pixels, the
  // separator 7, inside a frame of 3.
  const POINT hide{menu->left + 40, menu->top + 3 + 21 + 7 + 21 + 10};
  ASSERT_TRUE(browser.MoveTo(POINT{hide.x - 6, hide.y}));
  ASSERT_TRUE(browser.Click(hide));
  EXPECT_TRUE(WaitUntilSeen([&] { return !icon(); })) << "the button is still in the bar";
  SaveScreen(browser, "extension-hidden.png");
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  std::ifstream settings(browser.UserSettings(), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(settings), std::istreambuf_iterator<char>()};
  const std::size_t section = text.find("[ChromeExtension]");
  EXPECT_NE(section, std::string::npos) << text;
  EXPECT_NE(text.find("Hidden=\"abcdefghijklmnop\"", section), std::string::npos) << text;
  EXPECT_EQ(fixture.Actions().find("Exit"), std::string::npos);
}

// A red page whose script turns it green.
constexpr char kScriptedPage[] =
    "<!DOCTYPE html><html><head><title>scripted</title><style>html,body{margin:0;height:100%;background:#cc2222}"
    "</style></head><body><script>document.body.style.background='#22aa22';</script></body></html>";
constexpr std::uint32_t kScriptRed = 0xCC2222, kScriptGreen = 0x22AA22;
// The status bar's pictures of the Default and Secure presets: blue and green shields.
constexpr std::uint32_t kDefaultShield = 0x346EBE, kSecureShield = 0x2E8B57;

std::optional<POINT> ShieldIn(const tw::testing::ScreenPixels& shot, RECT row, std::uint32_t shield) {
  return host_testing::MiddleOfPicked(
      shot, row, [&](int r, int g, int b) { return host_testing::NearColour(std::uint32_t(r << 16 | g << 8 | b), shield, 24); },
      12);
}

TEST(BarsOnXvfb, TheSecureModeOfTheStatusBarsItemReloadsThePageWithoutScripts) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/scripted", kScriptedPage);
  ASSERT_EQ(browser.InstallAndStart("", {pages.Url("/scripted")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  auto shown = browser.WaitForColour(Middle(*window), kScriptGreen, kCovered);
  ASSERT_TRUE(shown);
  ASSERT_GE(*shown, kCovered) << "the Default preset runs the page's script";
  const RECT status{window->left + 2, window->bottom - 24, window->right - 2, window->bottom - 2};
  std::optional<POINT> item;
  WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && (item = ShieldIn(*shot, status, kDefaultShield));
  });
  SaveScreen(browser, "security-default.png");
  ASSERT_TRUE(item) << "the status bar shows no Default preset";
  ASSERT_TRUE(browser.Click(*item));
  std::optional<RECT> menu;
  const bool opened = WaitUntilSeen([&] { return bool(menu = browser.ShownWindowNamed("セキュアモード")); });
  SaveScreen(browser, "security-menu.png");
  ASSERT_TRUE(opened) << "no preset menu";
  // "デフォルトモード", a separator, "セキュアモード", "フルアクセスモード": entries of 21 pixels, the
  // separator 7, inside a frame of 3.
  const POINT secure{menu->left + 40, menu->top + 3 + 21 + 7 + 10};
  ASSERT_TRUE(browser.MoveTo(POINT{secure.x - 6, secure.y}));
  ASSERT_TRUE(browser.Click(secure));
  shown = browser.WaitForColour(Middle(*window), kScriptRed, kCovered);
  SaveScreen(browser, "security-secure.png");
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, kCovered) << "the page still ran its script after the reload";
  const bool secured = WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && ShieldIn(*shot, status, kSecureShield);
  });
  EXPECT_TRUE(secured) << "the item does not show the Secure preset";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The information bar's ground and its close item's cross.
constexpr std::uint32_t kInformationGround = 0xFFF6CE, kCloseCross = 0x5A6068;

TEST(BarsOnXvfb, APassedMemoryLimitShowsTheWarningUnderTheToolBarsUntilItsCloseItemIsClicked) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  ASSERT_EQ(browser.InstallAndStart("[Information]\r\nMemoryWarningSize7_64=\"1\"\r\nMemoryWarningSize7_32=\"1\"\r\n",
                                    {pages.Url("/start")}),
            "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  // The band's row: under the caption line and the tool bar.
  const RECT band{window->left + 2, window->top + kCaptionLineHeight + 34, window->right - 2,
                  window->top + kCaptionLineHeight + 58};
  const auto banded = [&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, band, kInformationGround, 8) > 0.5;
  };
  const bool warned = WaitUntilSeen(banded, std::chrono::seconds(2) + host_testing::kSeenBound);
  SaveScreen(browser, "information-bar.png");
  ASSERT_TRUE(warned) << "no memory warning under the tool bars";
  std::optional<POINT> close;
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && (close = host_testing::MiddleOfPicked(*shot, RECT{band.right - 22, band.top, band.right, band.bottom},
                                                         [](int r, int g, int b) {
                                                           return host_testing::NearColour(
                                                               std::uint32_t(r << 16 | g << 8 | b), kCloseCross, 30);
                                                         },
                                                         6));
  })) << "no close item";
  ASSERT_TRUE(browser.Click(*close));
  EXPECT_TRUE(WaitUntilSeen([&] { return !banded(); })) << "the close item left the warning shown";
  // The check runs every second and the memory stays above the limit: a few runs, and the band
  // stays away.
  SaveScreen(browser, "information-bar-closed.png");
  EXPECT_FALSE(WaitUntilSeen(banded, std::chrono::seconds(3))) << "the warning came back";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The system tray's strip at the screen's top left, away from the main window.
constexpr POINT kTrayAt{10, 10};
// The caption's minimise button: the first of the three 46-pixel buttons at its right end.
POINT MinimiseButton(const RECT& window) { return POINT{window.right - 115, window.top + 15}; }
POINT CentreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(BarsOnXvfb, MinimisingPutsTheWindowIntoTheTrayWhoseIconBringsItBackOrEndsTheProgram) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  tw::testing::XTrayStandIn tray(browser.server().display(), kTrayAt);
  ASSERT_TRUE(tray.ok());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  ASSERT_EQ(browser.InstallAndStart(
                "[StdActions]\r\nPutIntoWhenMinimize=\"true\"\r\nHotkeyKey=\"84\"\r\nHotkeyModified=\"3\"\r\n",
                {pages.Url("/start")}),
            "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const auto page = browser.WaitForColour(Middle(*window), kStartColour, kCovered);
  ASSERT_TRUE(page && *page >= kCovered) << "the start-up page is not shown";
  const auto inTray = [&] { return !browser.server().Viewable(browser.window()) && tray.Icons().size() == 1; };
  const auto shown = [&] { return browser.server().Viewable(browser.window()) && tray.Icons().empty(); };
  ASSERT_TRUE(browser.Click(MinimiseButton(*window)));
  const bool hidden = WaitUntilSeen(inTray);
  SaveScreen(browser, "tray-icon.png");
  ASSERT_TRUE(hidden) << "the window is not in the tray (" << tray.Icons().size() << " icons)";
  EXPECT_NE(tray.Icons()[0].name.find("Tarnwick"), std::string::npos) << tray.Icons()[0].name;
  // Nothing of it stays on the desktop: where it stood (its address field's text box and its
  // tab's title are windows of their own), the screen's black.
  EXPECT_TRUE(WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, *window, 0x000000, 8) > 0.999;
  })) << "pieces of the window stay on the desktop";
  ASSERT_TRUE(browser.Click(CentreOf(tray.Icons()[0].rect)));
  ASSERT_TRUE(WaitUntilSeen(shown)) << "a click on the icon did not bring the window back";

  // The icon's menu, from the hot key's trip into the tray this time.
  ASSERT_TRUE(browser.Xdotool({"key", "ctrl+alt+t"}));
  ASSERT_TRUE(WaitUntilSeen(inTray)) << "the hot key did not put the window into the tray";
  const POINT icon = CentreOf(tray.Icons()[0].rect);
  ASSERT_TRUE(browser.Click(icon, 3));
  std::optional<POINT> exit;
  const bool offered = WaitUntilSeen([&] {
    return bool(exit = browser.MenuEntryPoint(icon, {"元のサイズに戻す(&R)", "-", "アプリケーションの終了(&X)"},
                                              "アプリケーションの終了(&X)"));
  });
  SaveScreen(browser, "tray-menu.png");
  ASSERT_TRUE(offered) << "no icon menu";
  ASSERT_TRUE(browser.MoveTo(POINT{exit->x - 6, exit->y}));
  ASSERT_TRUE(browser.Click(*exit));
  EXPECT_EQ(browser.WaitForEnd(), 0) << browser.errors();
}

TEST(BarsOnXvfb, TheGlobalHotKeyTogglesTheWindowBetweenTheScreenAndTheTray) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  tw::testing::XTrayStandIn tray(browser.server().display(), kTrayAt);
  ASSERT_TRUE(tray.ok());
  // Ctrl+Alt+T: the key code of "T" and the modifiers Alt (1) and Ctrl (2).
  ASSERT_EQ(browser.InstallAndStart("[StdActions]\r\nHotkeyKey=\"84\"\r\nHotkeyModified=\"3\"\r\n"), "");
  ASSERT_TRUE(WaitUntilSeen([&] { return browser.server().Viewable(browser.window()); }));
  ASSERT_TRUE(browser.Xdotool({"key", "ctrl+alt+t"}));
  EXPECT_TRUE(WaitUntilSeen([&] { return !browser.server().Viewable(browser.window()) && tray.Icons().size() == 1; }))
      << "the hot key did not put the window into the tray";
  ASSERT_TRUE(browser.Xdotool({"key", "ctrl+alt+t"}));
  EXPECT_TRUE(WaitUntilSeen([&] { return browser.server().Viewable(browser.window()) && tray.Icons().empty(); }))
      << "the hot key did not bring the window back";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
