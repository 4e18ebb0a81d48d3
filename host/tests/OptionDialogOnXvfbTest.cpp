// The real tarnwick's option dialog as a user meets it from the title menu's "オプション": the
// client page's category tiles, the side bar's category, its check box "ウィンドウの左端でパネルを
// 自動表示" and the footer's OK, after which the side bar stands at the main window's left and
// user.ini keeps the setting; the same ticking left with Esc changes nothing. A number typed into
// the history page's field and taken with OK is kept; words typed into the header's search box
// and Enter show the search page with them marked. On the keyboard page opened from its page
// button, Ctrl+Shift+Y assigned to "FullScreen" and applied makes the main window full screen.
// On the feed reader's sheet opened from the feed page's button, a box ticked and confirmed is
// in user.ini after exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;
using host_testing::XvfbBrowser;

constexpr char kDialog[] = "^カスタマイズ$";
// The title menu's options entry below the main window's top.
constexpr int kOptionsRow = 303;
// The page area of the dialog, and on it (from its top left) the side bar's tile on the client
// page, the first check box of the side bar's page and the footer's OK there. A tile is found and
// clicked at a spot of its picture's plain colour, left of the white sign in its middle.
constexpr int kPageWidth = 675;
constexpr int kPageHeight = 492;
constexpr POINT kSideBarTile{282, 147};
constexpr POINT kAutoShowBox{211, 138};
// The footer keeps to the page area's bottom.
constexpr POINT kOkLink{459, 471};
// The history tile on the client page, the field of the days the history keeps on its page, and
// the header's search box on the client page.
constexpr POINT kHistoryTile{392, 278};
constexpr POINT kHistoryDaysField{395, 139};
constexpr POINT kHistoryDaysText{340, 139};  // where the field's text begins
constexpr POINT kSearchBox{128, 48};
// The tiles' colours (resources/tools/make_pictures.py) and the search hits' marking (option.css).
constexpr std::uint32_t kSideBarTileColour = 0x7854AA;
constexpr std::uint32_t kHistoryTileColour = 0x346EBE;
constexpr std::uint32_t kSearchHitColour = 0xFFD33D;
// The general tile on the client page and, on its page, the select of the new tabs' engine.
constexpr POINT kGeneralTile{59, 147};
constexpr std::uint32_t kGeneralTileColour = 0x266EC8;
constexpr POINT kEngineSelect{395, 159};
constexpr POINT kFirstEngineOption{400, 182};  // in the menu of its options
// The input tile on the client page and the keyboard page's button on its page.
constexpr POINT kInputTile{170, 278};
constexpr std::uint32_t kInputTileColour = 0x5A6474;
constexpr POINT kKeyboardButton{298, 135};
// The keyboard page's window, and on it (from its top left) a row of the action list, the first
// key's box, the chord list, the assign button and the apply button.
constexpr char kKeyboardPage[] = "^キーボード$";
constexpr POINT kActionRow{151, 145};
constexpr POINT kFirstKeyBox{99, 258};
constexpr POINT kChordList{220, 270};  // its second line
constexpr POINT kAssignButton{432, 257};
constexpr POINT kApplyButton{340, 386};
// The feed tile on the client page and the feed reader's settings button on its page; on the
// feed reader's sheet (from its top left) the first check box of its first tab, and (from its
// bottom right) the button that confirms it.
constexpr POINT kFeedTile{282, 278};
constexpr std::uint32_t kFeedTileColour = 0xDC6028;
constexpr POINT kFeedReaderButton{279, 131};
constexpr char kFeedReaderSheet[] = "^FeedReader Option$";
constexpr POINT kHighlightUnreadBox{34, 76};
constexpr POINT kSheetConfirmFromBottomRight{-153, -26};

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

  // The footer's OK, then the program ended: its user settings as the file keeps them (empty when
  // a step failed).
  std::string SettingsAfterOkAndExit(const RECT& page) {
    if (!browser.Click(On(page, kOkLink)) || !host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kDialog); }) ||
        browser.Close() != 0)
      return "";
    return host_testing::FileContents(browser.UserSettings());
  }
  // The line stands in the section of the settings.
  static bool InSection(const std::string& settings, const std::string& section, const std::string& line) {
    const std::size_t at = settings.find("[" + section + "]");
    return at != std::string::npos && settings.find(line, at) != std::string::npos;
  }

  // Does what a user does and waits until the area is drawn anew.
  bool ChangesAfter(const std::function<bool()>& act, const RECT& area) {
    const auto before = browser.Capture();
    return before && act() && browser.WaitForChange(*before, area);
  }

  void TickTheUnreadBoxOnTheFeedReaderSheet(const std::function<bool(POINT box)>& tick,
                                            const std::function<bool(const RECT& sheet)>& confirm);

  // From the client page to a category's page by a click on its tile, which then goes.
  bool ShowCategory(const RECT& page, POINT at, std::uint32_t colour) {
    const RECT tile = Around(On(page, at), 3);
    const std::optional<double> seen = browser.WaitForColour(tile, colour, 0.9);
    if (!seen || *seen < 0.9) return false;
    Shot(browser, "option-client-page.png");
    if (!browser.Click(On(page, at))) return false;
    return host_testing::WaitUntilSeen([&] {
      auto shot = browser.Capture();
      return shot && host_testing::ShareNear(*shot, tile, colour, 8) == 0;
    });
  }

  // From the client page to the side bar's page, then its first check box ticked.
  bool TickAutoShow(const RECT& page) {
    if (!ShowCategory(page, kSideBarTile, kSideBarTileColour)) return false;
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
  // The start page shown first, as a user sees it before going to the options: a page still on
  // its way would be drawn between the two pictures compared below.
  const RECT edge = LeftEdge();
  const RECT pageStrip{edge.left + 1, edge.top, edge.right, edge.bottom};
  const std::optional<double> white = browser.WaitForColour(pageStrip, 0xFFFFFF, 1.0);
  ASSERT_TRUE(white && *white >= 1.0) << "the start page is not shown at the window's left";
  const std::optional<RECT> page = OpenTheDialog();
  ASSERT_TRUE(page) << "the option dialog did not open from the title menu";
  // The picture to compare with is the one the user sees before ticking: the page at the left
  // edge. The white seen above may be the blank page before the start page, whose arrival draws
  // the page area anew (showing the frame's colour there for a moment) while the dialog opens.
  const std::optional<double> whiteUnder = browser.WaitForColour(pageStrip, 0xFFFFFF, 1.0);
  ASSERT_TRUE(whiteUnder && *whiteUnder >= 1.0) << "the page is not shown at the window's left under the dialog";
  const auto unticked = browser.Capture();
  ASSERT_TRUE(unticked);
  ASSERT_TRUE(TickAutoShow(*page));
  // Into the dialog, which has the focus: the main window is not brought forward first.
  ASSERT_TRUE(browser.Xdotool({"key", "Escape"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kDialog); }));
  // The dialog's close has gone through every listener of its events by now.
  const auto closed = browser.Capture();
  ASSERT_TRUE(closed);
  int differing = 0;
  std::optional<POINT> first;
  for (int y = edge.top; y < edge.bottom; ++y)
    for (int x = edge.left; x < edge.right; ++x)
      if (closed->At(x, y) != unticked->At(x, y)) {
        ++differing;
        if (!first) first = POINT{x, y};
      }
  EXPECT_EQ(differing, 0) << "a side bar showed: at " << (first ? first->x : 0) << "," << (first ? first->y : 0) << std::hex
                          << " 0x" << (first ? unticked->At(first->x, first->y) : 0) << " before, 0x"
                          << (first ? closed->At(first->x, first->y) : 0) << " after";
  ASSERT_EQ(browser.Close(), 0);
  const std::string settings = host_testing::FileContents(browser.UserSettings());
  EXPECT_EQ(settings.find("AutoShow=\"true\""), std::string::npos) << settings;
  EXPECT_EQ(settings.find("[Panel]") != std::string::npos, kept.find("[Panel]") != std::string::npos);
}

TEST_F(OptionDialogOnXvfb, ANumberTypedIntoTheHistoryPagesFieldAndTakenWithOkIsKept) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_EQ(browser.InstallAndStart(), "");
  const std::optional<RECT> page = OpenTheDialog();
  ASSERT_TRUE(page) << "the option dialog did not open from the title menu";
  ASSERT_TRUE(ShowCategory(*page, kHistoryTile, kHistoryTileColour));
  const RECT field = Around(On(*page, kHistoryDaysText), 14);
  // The field shows its value, drawn in the text colour.
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, field, 0x000000, 60) > 0;
  }));
  // Into the dialog, which has the focus: the main window is not brought forward first.
  ASSERT_TRUE(ChangesAfter(
      [&] {
        return browser.Click(On(*page, kHistoryDaysField)) &&
               browser.Xdotool({"key", "End", "BackSpace", "BackSpace", "BackSpace"}) &&
               browser.Xdotool({"type", "--delay", "30", "45"});
      },
      field));
  Shot(browser, "option-history-days-typed.png");
  const std::string settings = SettingsAfterOkAndExit(*page);
  EXPECT_TRUE(InSection(settings, "HistoryPanelSetting", "MaxHistoryDays=\"45\"")) << settings;
}

TEST_F(OptionDialogOnXvfb, WordsTypedIntoTheHeaderSearchBoxAndEnterShowTheSearchPageWithThemMarked) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_EQ(browser.InstallAndStart(), "");
  const std::optional<RECT> page = OpenTheDialog();
  ASSERT_TRUE(page) << "the option dialog did not open from the title menu";
  ASSERT_GE(browser.WaitForColour(Around(On(*page, kSideBarTile), 3), kSideBarTileColour, 0.9).value_or(0), 0.9);
  const auto shot = browser.Capture();
  ASSERT_TRUE(shot);
  ASSERT_EQ(host_testing::ShareNear(*shot, *page, kSearchHitColour, 8), 0);
  ASSERT_TRUE(browser.Click(On(*page, kSearchBox)));
  ASSERT_TRUE(browser.Type("パネル"));
  ASSERT_TRUE(browser.WaitForChange(*shot, Around(On(*page, kSearchBox), 10)));
  ASSERT_TRUE(browser.Xdotool({"key", "Return"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    auto now = browser.Capture();
    return now && host_testing::ShareNear(*now, *page, kSearchHitColour, 8) > 0;
  })) << "no words marked on the page";
  Shot(browser, "option-search-page.png");
  // Enter searched, and the dialog stays.
  EXPECT_TRUE(browser.ShownWindowNamed(kDialog));
  ASSERT_TRUE(browser.Xdotool({"key", "Escape"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kDialog); }));
  ASSERT_EQ(browser.Close(), 0);
}

TEST_F(OptionDialogOnXvfb, CtrlShiftYAssignedToFullScreenOnTheKeyboardPageThenCoversTheScreenFromTheMainWindow) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_EQ(browser.InstallAndStart(), "");
  const auto screen = browser.Capture();
  ASSERT_TRUE(screen);
  const std::optional<RECT> page = OpenTheDialog();
  ASSERT_TRUE(page) << "the option dialog did not open from the title menu";
  ASSERT_TRUE(ShowCategory(*page, kInputTile, kInputTileColour));
  ASSERT_TRUE(browser.Click(On(*page, kKeyboardButton)));
  std::optional<RECT> keys;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return bool(keys = browser.ShownWindowNamed(kKeyboardPage)); }))
      << "the keyboard page did not open from its button";
  // The action typed into the list, which goes to its row; the chord pressed in the first box.
  ASSERT_TRUE(browser.Click(On(*keys, kActionRow)));
  ASSERT_TRUE(browser.Xdotool({"type", "--delay", "40", "FullScreen"}));
  ASSERT_TRUE(browser.Click(On(*keys, kFirstKeyBox)));
  ASSERT_TRUE(ChangesAfter([&] { return browser.Xdotool({"key", "ctrl+shift+y"}); }, Around(On(*keys, kFirstKeyBox), 12)));
  // The chord joins the action's list.
  ASSERT_TRUE(ChangesAfter([&] { return browser.Click(On(*keys, kAssignButton)); }, Around(On(*keys, kChordList), 8)));
  Shot(browser, "option-keyboard-assigned.png");
  ASSERT_TRUE(browser.Click(On(*keys, kApplyButton)));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kKeyboardPage); }));
  ASSERT_TRUE(browser.Xdotool({"key", "Escape"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kDialog); }));
  ASSERT_TRUE(browser.Keys({"ctrl+shift+y"}));
  const auto covers = [&] {
    const auto rect = browser.WindowRectangle();
    return rect && rect->left == 0 && rect->top == 0 && rect->right == screen->width && rect->bottom == screen->height;
  };
  EXPECT_TRUE(host_testing::WaitUntilSeen(covers)) << "Ctrl+Shift+Y did not make the main window full screen";
  ASSERT_EQ(browser.Close(), 0);
}

TEST_F(OptionDialogOnXvfb, AnEngineChosenFromTheGeneralPagesSelectAndTakenWithOkIsKept) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_EQ(browser.InstallAndStart(), "");
  const std::optional<RECT> page = OpenTheDialog();
  ASSERT_TRUE(page) << "the option dialog did not open from the title menu";
  ASSERT_TRUE(ShowCategory(*page, kGeneralTile, kGeneralTileColour));
  // The select's options as a menu under it, "Trident" first; chosen, the select shows it.
  ASSERT_TRUE(ChangesAfter([&] { return browser.Click(On(*page, kEngineSelect)); }, Around(On(*page, kFirstEngineOption), 4)))
      << "no menu of the select's options";
  ASSERT_TRUE(ChangesAfter([&] { return browser.Click(On(*page, kFirstEngineOption)); }, Around(On(*page, kEngineSelect), 8)));
  Shot(browser, "option-engine-chosen.png");
  const std::string settings = SettingsAfterOkAndExit(*page);
  EXPECT_TRUE(InSection(settings, "ClientSetting", "DefaultBrowserGuid=\"{7522A327-26B5-4034-B065-B941EC37B171}\"")) << settings;
}

// The feed reader's sheet opened from the feed page's button; `tick` ticks the unread box as the
// user does, `confirm` confirms the sheet; the setting is kept after OK and the exit.
void OptionDialogOnXvfb::TickTheUnreadBoxOnTheFeedReaderSheet(const std::function<bool(POINT box)>& tick,
                                                              const std::function<bool(const RECT& sheet)>& confirm) {
  ASSERT_EQ(browser.InstallAndStart(), "");
  const std::optional<RECT> page = OpenTheDialog();
  ASSERT_TRUE(page) << "the option dialog did not open from the title menu";
  ASSERT_TRUE(ShowCategory(*page, kFeedTile, kFeedTileColour));
  ASSERT_TRUE(browser.Click(On(*page, kFeedReaderButton)));
  std::optional<RECT> sheet;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return bool(sheet = browser.ShownWindowNamed(kFeedReaderSheet)); }))
      << "the feed reader's sheet did not open from its button";
  const POINT box = On(*sheet, kHighlightUnreadBox);
  ASSERT_TRUE(ChangesAfter([&] { return tick(box); }, Around(box, 5))) << "the box was not ticked";
  Shot(browser, "feed-reader-sheet-ticked.png");
  ASSERT_TRUE(confirm(*sheet));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kFeedReaderSheet); }));
  const std::string settings = SettingsAfterOkAndExit(*page);
  EXPECT_TRUE(InSection(settings, "HeadlineFeed", "HighlightUnreadItem=\"true\"")) << settings;
}

TEST_F(OptionDialogOnXvfb, ABoxTickedOnTheFeedReaderSheetAndConfirmedIsKept) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  TickTheUnreadBoxOnTheFeedReaderSheet([&](POINT box) { return browser.Click(box); },
                                       [&](const RECT& sheet) {
                                         return browser.Click(POINT{sheet.right + kSheetConfirmFromBottomRight.x,
                                                                    sheet.bottom + kSheetConfirmFromBottomRight.y});
                                       });
}

// From the keyboard alone: Alt and the box's underlined letter tick it (the main window's menu
// bar behind the sheet does not take them), and Enter confirms the sheet.
TEST_F(OptionDialogOnXvfb, ABoxTickedWithItsAccessKeyAndConfirmedWithEnterIsKept) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  TickTheUnreadBoxOnTheFeedReaderSheet([&](POINT) { return browser.Keys({"alt+b"}); },
                                       [&](const RECT&) { return browser.Keys({"Return"}); });
}

}  // namespace
