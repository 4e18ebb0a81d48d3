// The real tarnwick on an X server, used as a new user meets it: the title menu's bookmark
// sub-menu opens the add-bookmark popup; the history panel's "Clear history" asks first and
// empties the list only on yes; a main window closed while the side panel's popup is up ends the
// program; the find bar's find previous goes back to the match before.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "SidePanelScreens.h"
#include "XvfbBrowser.h"

namespace {

using host_testing::kCaptionLineHeight;
using host_testing::kCaptionMiddle;
using host_testing::kTitleMenuButtonX;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x2E8B57;
constexpr char kDocked[] = "[PanelWidget]\r\nShowInDock=\"true\"\r\n";

// The default skin's menus: the frame round the entries and a separator's height.
constexpr int kMenuFrame = 3;
constexpr int kSeparatorHeight = 7;
// The title menu, named by its entries (the first, "New tab"); its "Bookmarks" entry is the
// third, after a separator; the bookmark sub-menu begins with "Add to bookmarks...".
constexpr char kTitleMenu[] = "^(新しいタブ|New tab)\n";
constexpr int kTitleMenuEntries = 15, kTitleMenuSeparators = 4;
constexpr char kBookmarkMenu[] = "^(ブックマークに追加|Add to bookmarks)";

// The add-bookmark popup's face colour, which nothing else of the window or the page has.
constexpr std::uint32_t kPopupFace = 0xFAFAFA;

using namespace host_testing::docked_panel;

POINT HistoryTabButton(const RECT& window) {
  return POINT{window.left + kFrame + 4 + 32 + 4 + 16, window.top + kCaptionLineHeight + kToolBarHeight + 2 + 12};
}
// "Clear history", the second button of the history tab's tool bar under the tab buttons.
POINT ClearHistoryButton(const RECT& window) {
  return POINT{window.left + kFrame + 105, window.top + kCaptionLineHeight + kToolBarHeight + 2 + 12 + 26};
}
// The float button, left of the hide button at the head's right end.
POINT FloatButton(const RECT& window) {
  return POINT{window.left + kFrame + kPanelWidth - 4 - 20 - 4 - 10, window.top + kCaptionLineHeight + kToolBarHeight + 2 + 10};
}
POINT TreeRow(const RECT& window, int row) {
  return POINT{window.left + kFrame + 60, window.top + kCaptionLineHeight + kToolBarHeight + kHeadHeight + kSearchBoxHeight +
                                              row * kRowHeight + kRowHeight / 2};
}

// The share of the page area that shows the add-bookmark popup's face.
double PopupShare(const XvfbBrowser& browser) {
  const std::optional<RECT> page = browser.PageArea();
  const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
  return page && shot ? host_testing::ShareNear(*shot, *page, kPopupFace, 0) : 0;
}

// The window of a shown menu or dialog whose name matches, up to the bound.
std::optional<RECT> WaitForShown(const XvfbBrowser& browser, const std::string& pattern) {
  std::optional<RECT> shown;
  host_testing::WaitUntilSeen([&] { return bool(shown = browser.ShownWindowNamed(pattern)); });
  return shown;
}

// The pointer kept moving a little about the point, as a hand resting there does, until what
// the hover brings shows (a menu takes its first move as the pointer's arrival, not as a hover).
bool HoverUntil(XvfbBrowser& browser, POINT point, const std::function<bool()>& shown) {
  int moves = 0;
  return host_testing::WaitUntilSeen([&] {
    if (!browser.MoveTo(POINT{point.x, point.y - (moves++ % 2) * 3})) return false;
    return shown();
  });
}

TEST(PanelMenusAndFindOnXvfb, TheTitleMenusAddToBookmarksEntryOpensThePopupAndEnterAddsThePage) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  browser.pages().AddPage("/robin", host_testing::ColouredPage("Robin page", kPageColour));
  const std::string address = browser.pages().Url("/robin");
  ASSERT_EQ(browser.InstallAndStart("", {address}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Robin page") != std::string::npos; }));
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto shown = browser.WaitForColour(*page, kPageColour, 0.9);
  ASSERT_TRUE(shown && *shown >= 0.9) << "the page was not shown";

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Click(POINT{window->left + kTitleMenuButtonX, window->top + kCaptionMiddle}));
  const std::optional<RECT> title = WaitForShown(browser, kTitleMenu);
  ASSERT_TRUE(title) << "the title menu did not open";
  const int entry = (title->bottom - title->top - 2 * kMenuFrame - kTitleMenuSeparators * kSeparatorHeight) / kTitleMenuEntries;
  const POINT bookmarks{title->left + 40, title->top + kMenuFrame + 2 * entry + kSeparatorHeight + entry / 2};
  std::optional<RECT> sub;
  ASSERT_TRUE(HoverUntil(browser, bookmarks, [&] { return bool(sub = browser.ShownWindowNamed(kBookmarkMenu)); }))
      << "the Bookmarks entry opened no sub-menu";
  const POINT add{sub->left + 40, sub->top + kMenuFrame + entry / 2};
  // The entry as it shows before the pointer is on it; hovered, it shows highlighted.
  const std::optional<tw::testing::ScreenPixels> unhovered = browser.Capture();
  ASSERT_TRUE(unhovered);
  const RECT addBand{sub->left + kMenuFrame, add.y - entry / 2 + 1, sub->right - kMenuFrame, add.y + entry / 2 - 1};
  ASSERT_TRUE(HoverUntil(browser, add, [&] {
    const std::optional<tw::testing::ScreenPixels> now = browser.Capture();
    return now && host_testing::Differs(*unhovered, *now, addBand);
  })) << "\"Add to bookmarks...\" never showed hovered";
  ASSERT_TRUE(browser.Xdotool({"click", "1"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return PopupShare(browser) > 0.05; }))
      << "\"Add to bookmarks...\" opened no popup";
  ASSERT_TRUE(browser.Keys({"Return"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return PopupShare(browser) < 0.01; })) << "Enter left the popup open";
  ASSERT_EQ(browser.Close(), 0) << browser.errors();
  const std::string store = host_testing::FileContents(host_testing::FindFile(browser.profile(), "favorite3.json"));
  EXPECT_NE(store.find(host_testing::AsInSession(address)), std::string::npos) << store;
}

TEST(PanelMenusAndFindOnXvfb, ClearHistoryAsksFirstAndEmptiesTheListOnlyOnYes) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  browser.pages().AddPage("/wren", host_testing::ColouredPage("Wren page", kPageColour));
  const std::string address = browser.pages().Url("/wren");
  ASSERT_EQ(browser.InstallAndStart(kDocked, {address}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Wren page") != std::string::npos; }));
  // The bookmark tab, shown first, has rows and a tool bar where the history tab's come: each is
  // told from what its band showed before the click, once the page beside the panel shows.
  const RECT besidePanel{window->left + kFrame + kPanelWidth + kSplitterWidth + 4,
                         window->top + kCaptionLineHeight + kToolBarHeight + 20, window->right - 8, window->bottom - 40};
  ASSERT_GE(browser.WaitForColour(besidePanel, kPageColour, 0.9).value_or(0), 0.9) << "the page was not shown beside the panel";
  const std::optional<tw::testing::ScreenPixels> bookmarks = browser.Capture();
  ASSERT_TRUE(bookmarks);
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Click(HistoryTabButton(*window)));
  ASSERT_TRUE(host_testing::RowShowsText(browser, host_testing::RowBand(TreeRow(*window, 1), 30, 90), bookmarks)) << "no day row";
  ASSERT_TRUE(host_testing::RowShowsText(browser, host_testing::RowBand(ClearHistoryButton(*window), 30, 30), bookmarks))
      << "the history tab shows no tool bar";
  const std::optional<tw::testing::ScreenPixels> days = browser.Capture();
  ASSERT_TRUE(days);
  ASSERT_TRUE(browser.Click(TreeRow(*window, 1)));
  const RECT visit = host_testing::RowBand(TreeRow(*window, 2), 0, 120);
  ASSERT_TRUE(host_testing::RowShowsText(browser, visit, days)) << "the day lists no visit";

  for (const char* answer : {"Escape", "Return"}) {
    ASSERT_TRUE(browser.Click(ClearHistoryButton(*window)));
    ASSERT_TRUE(WaitForShown(browser, "^(履歴の消去|Clear history)$")) << "\"Clear history\" asked nothing";
    if (std::string(answer) == "Return") {
      // The question asked again came after all that the no before it did: a list the no had
      // emptied would stay empty. Looked at until the list shows, as what the main window draws
      // while the question comes up may reach the screen a moment after it.
      EXPECT_TRUE(host_testing::RowShowsText(browser, visit)) << "no cleared the list";
    }
    ASSERT_TRUE(browser.Keys({answer}));
    ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed("^(履歴の消去|Clear history)$"); }))
        << answer << " left the question open";
    if (std::string(answer) == "Return") {
      EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
        const std::optional<tw::testing::ScreenPixels> now = browser.Capture();
        return now && !host_testing::ShowsText(*now, visit);
      })) << "yes left the visit listed";
    }
  }
  ASSERT_EQ(browser.Close(), 0) << browser.errors();
  const std::string visits = host_testing::FileContents(host_testing::FindFile(browser.profile(), "lastvisited.json"));
  EXPECT_EQ(visits.find("/wren"), std::string::npos) << visits;
}

TEST(PanelMenusAndFindOnXvfb, AMainWindowClosedWhileTheSidePanelPopupIsUpEndsTheProgram) {
  XvfbBrowser browser;
  std::atomic<int> requests{0};
  host_testing::ServeCountedPage(browser, "/page", kPageColour, requests);
  ASSERT_EQ(browser.InstallAndStart(kDocked, {browser.pages().Url("/page")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find(" - [") != std::string::npos; }));
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<tw::testing::ScreenPixels> docked = browser.Capture();
  ASSERT_TRUE(browser.Click(FloatButton(*window)));
  // The popup hangs from the tool bar row at the window's left, its tree under its head.
  const RECT row = host_testing::RowBand(
      POINT{window->left + 60, window->top + kCaptionLineHeight + kHeadHeight + kSearchBoxHeight + kRowHeight / 2 + 6}, 30, 90);
  ASSERT_TRUE(host_testing::RowShowsText(browser, row, docked)) << "the popup showed no tree";
  // As another program or the end of the desktop session closes it.
  browser.RequestClose();
  const std::optional<int> status = browser.WaitForEnd(std::chrono::seconds(20));
  EXPECT_EQ(status, std::optional<int>(0)) << "the program did not end with the popup up: " << browser.errors();
  if (!status) browser.Stop();
}

// A page of three lines, each holding the word once, a match's selection colour and where each
// line's word shows in the page area.
constexpr char kThreeLines[] =
    "<html><head><title>Three kestrels</title></head><body style='margin:0;background:#fff;font:60px sans-serif'>"
    "<p style='margin:0;height:150px'>kestrel</p><p style='margin:0;height:150px'>kestrel</p>"
    "<p style='margin:0;height:150px'>kestrel</p></body></html>";
constexpr std::uint32_t kMatchSelection = 0x3B72E9;
constexpr int kFindBarHeight = 27;
RECT LineWord(const RECT& page, int line) { return RECT{page.left + 4, page.top + 150 * line + 20, page.left + 200, page.top + 150 * line + 60}; }

// The line whose word shows selected; -1 while none or more than one does.
int SelectedLine(const XvfbBrowser& browser, const RECT& page) {
  const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
  if (!shot) return -1;
  int selected = -1;
  for (int line = 0; line < 3; ++line) {
    if (host_testing::ShareNear(*shot, LineWord(page, line), kMatchSelection, 40) < 0.2) continue;
    if (selected >= 0) return -1;
    selected = line;
  }
  return selected;
}

// How far right of the page's left edge a line's word band reaches: well past the word.
constexpr int kWordBandWidth = 500;
// The rightmost column of a line's word band where `wanted` holds for some pixel; -1 for none.
template <typename Wanted>
int RightmostColumn(const tw::testing::ScreenPixels& shot, const RECT& page, int line, Wanted wanted) {
  const RECT band{page.left + 4, page.top + 150 * line + 20, page.left + kWordBandWidth, page.top + 150 * line + 60};
  for (LONG x = band.right - 1; x >= band.left; --x)
    for (LONG y = band.top; y < band.bottom; ++y)
      if (wanted(shot.At(int(x), int(y)))) return int(x);
  return -1;
}

TEST(PanelMenusAndFindOnXvfb, FindNextAndFindPreviousOfTheFindBarGoForwardsAndBackwards) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  browser.pages().AddPage("/kestrels", kThreeLines);
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/kestrels")}), "");
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Three kestrels") != std::string::npos; }));
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto white = browser.WaitForColour(RECT{page->left + 300, page->top + 10, page->right - 20, page->top + 400}, 0xFFFFFF, 0.9);
  ASSERT_TRUE(white && *white >= 0.9) << "the page was not shown";
  ASSERT_TRUE(browser.FocusMainWindow());
  // Where each line's word ends as the page shows it at rest before any search: the page's
  // white after it to the band's end, the same in two looks. While the page's first pictures
  // come, something dark may still reach across the band (seen once under load, ending the
  // "word" at the band's edge, where no selection of it could ever reach).
  int wordEnd = -1;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    if (!shot) return false;
    const int before = wordEnd;
    wordEnd = RightmostColumn(*shot, *page, 0, host_testing::screen_rows::IsDark);
    return wordEnd > page->left + 40 && wordEnd < page->left + kWordBandWidth - 20 && wordEnd == before;
  })) << "the page shows no word at rest: its dark ends at " << wordEnd;
  ASSERT_TRUE(browser.Keys({"ctrl+f"}));
  // The find bar takes the bottom band from the page, with the keyboard in its keyword box.
  const RECT bottomBand{page->left + 40, page->bottom - kFindBarHeight + 4, page->right - 40, page->bottom - 4};
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> now = browser.Capture();
    return now && host_testing::ShowsText(*now, bottomBand);
  })) << "Ctrl+F showed no find bar";
  ASSERT_TRUE(browser.Type("kestrel"));
  // The typed search goes on as the word grows; the steps go from where the whole word's search
  // put the selection.
  int line = -1;
  int selectionEnd = -1;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    line = SelectedLine(browser, *page);
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    if (line < 0 || !shot) return false;
    selectionEnd = RightmostColumn(*shot, *page, line, [](std::uint32_t rgb) { return host_testing::NearColour(rgb, kMatchSelection, 40); });
    return selectionEnd >= wordEnd - 2;
  })) << "the whole word was never found: the selection ends at " << selectionEnd << ", the word at " << wordEnd;
  // Enter finds the next match, Shift+Enter the one before, round the page's end; each waits for
  // what the last showed. Shift+Enter is a quick chord: Shift goes up right after Enter.
  const std::pair<const char*, int> steps[] = {{"Return", 1}, {"shift+Return", -1}, {"shift+Return", -1}, {"Return", 1}};
  for (const auto& [key, step] : steps) {
    ASSERT_TRUE(browser.Keys({key}));
    const int wanted = (line + step + 3) % 3;
    int last = -1;
    EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return (last = SelectedLine(browser, *page)) == wanted; }, std::chrono::seconds(10)))
        << key << " from line " << line << " selected line " << last << ", not " << wanted;
    line = wanted;
  }
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
