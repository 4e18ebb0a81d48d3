// The real tarnwick on an X server, as a user meets its address field: a click on the field in
// the tool bar (or Ctrl+L) opens it, an address typed there and confirmed with Enter fills the
// page area with its page, and after the browser closed the profile's user settings hold that
// address as the newest typed one. The field's drop-down opens under the field where the tool bar
// stands. The address button before the field shows the host of the tab in front, also after a
// switch of tabs and on a new blank tab; a click on it opens the field on the page's address.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "XvfbBrowser.h"
#include "LoopbackHttpServer.h"

namespace {

using host_testing::AddressFieldPoint;
using host_testing::UnderTheOpenAddressField;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kStartColour = 0x6A5ACD;
constexpr std::uint32_t kFieldColour = host_testing::kOpenAddressFieldColour;
constexpr double kMostOfTheArea = 0.6;
// The tool bar's row starts below the caption line; its text sits 8 pixels into it.
constexpr int kCaptionLineHeightForText = host_testing::kCaptionLineHeight + 8;

// Starts the program on a page of the start colour and waits until the page area shows it.
void StartOnAColouredPage(XvfbBrowser& browser, const std::string& path, const std::string& title,
                          std::optional<RECT>& page) {
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage(path, host_testing::ColouredPage(title, kStartColour));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url(path)}), "");
  page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto start = browser.WaitForColour(*page, kStartColour, kMostOfTheArea);
  ASSERT_TRUE(start && *start >= kMostOfTheArea) << (start ? *start : -1.0);
}

// Opens the field as `opener` does; the user types once it has opened.
void OpenTheField(XvfbBrowser& browser, const RECT& window, const std::function<bool()>& opener) {
  ASSERT_TRUE(host_testing::OpenAddressField(browser, window, opener)) << "the field did not open";
}

// Opens the field the way the test asks, types the address and confirms it; the server is then
// asked for it and its page fills the page area.
void OpenTypedAddress(XvfbBrowser& browser, bool byClick, const std::string& address) {
  const int before = browser.pages().requests();
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  ASSERT_NO_FATAL_FAILURE(OpenTheField(browser, *window, [&] {
    return byClick ? browser.Click(AddressFieldPoint(*window)) : browser.Keys({"ctrl+l"});
  }));
  ASSERT_TRUE(browser.Type(address));
  browser.SaveScreenshot(browser.folder() / (byClick ? "field-clicked.png" : "field-ctrl-l.png"));
  ASSERT_TRUE(browser.Keys({"Return"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return browser.pages().requests() > before; }))
      << "the server was not asked for the typed address";
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto shown =
      browser.WaitForColour(*page, tw::standins::LoopbackHttpServer::kPageBackground, kMostOfTheArea);
  ASSERT_TRUE(shown) << "no capture of the screen";
  EXPECT_GE(*shown, kMostOfTheArea) << "the typed address's page does not fill the page area";
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("typed") != std::string::npos; }));
}

void ExpectKeptAsTheNewestTypedAddress(XvfbBrowser& browser, const std::string& address) {
  ASSERT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
  const std::string settings = host_testing::FileContents(browser.UserSettings());
  EXPECT_NE(settings.find("SD0=\"" + address + "\""), std::string::npos) << settings;
}

class AddressFieldOnXvfb : public ::testing::TestWithParam<bool> {};

TEST_P(AddressFieldOnXvfb, AnAddressTypedIntoTheFieldShowsItsPageAndIsKept) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  std::optional<RECT> page;
  ASSERT_NO_FATAL_FAILURE(StartOnAColouredPage(browser, "/start", "Start", page));

  const std::string typed = browser.pages().Url("/page/typed");
  OpenTypedAddress(browser, GetParam(), typed);
  browser.SaveScreenshot(browser.folder() / "typed-page.png");
  ExpectKeptAsTheNewestTypedAddress(browser, typed);
}

// With the keyboard in the page, Ctrl+L and an address typed at once after it, before the field
// has shown: every character goes into the field, and Enter there opens the address.
TEST(AddressFieldKeysOnXvfb, AnAddressTypedAtOnceAfterCtrlLInThePageArrivesWhole) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  std::optional<RECT> page;
  ASSERT_NO_FATAL_FAILURE(StartOnAColouredPage(browser, "/start", "Start", page));
  ASSERT_TRUE(browser.Click(POINT{(page->left + page->right) / 2, (page->top + page->bottom) / 2}));
  const std::string typed = browser.pages().Url("/page/typed");
  // xdotool types every word after "type": Enter goes in a call of its own, straight after.
  ASSERT_TRUE(browser.Xdotool({"key", "--clearmodifiers", "ctrl+l", "type", "--delay", "30", typed}));
  ASSERT_TRUE(browser.Keys({"Return"}));
  const auto shown = browser.WaitForColour(*page, tw::standins::LoopbackHttpServer::kPageBackground, kMostOfTheArea);
  EXPECT_TRUE(shown && *shown >= kMostOfTheArea) << "the typed address's page does not fill the page area";
  std::string title;
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("typed") != std::string::npos; }, &title))
      << title;
  ExpectKeptAsTheNewestTypedAddress(browser, typed);
}

// The selected search row's colour, and its height on the screen.
constexpr std::uint32_t kSearchRowColour = 0x2470D1;
constexpr int kSearchRowHeight = 46;

// The rows of one screen column between `top` and `bottom` drawn in `rgb`: the longest run's top
// and length (a frame's thin border of a like colour is no row).
std::pair<int, int> LongestRun(const tw::testing::ScreenPixels& shot, int x, int top, int bottom, std::uint32_t rgb) {
  std::pair<int, int> longest{-1, 0};
  int start = -1;
  for (int y = top; y <= bottom; ++y) {
    const bool near = y < bottom && host_testing::NearColour(shot.At(x, y), rgb, 8);
    if (near && start < 0) start = y;
    if (!near && start >= 0) {
      if (y - start > longest.second) longest = {start, y - start};
      start = -1;
    }
  }
  return longest;
}

// The share of the area's pixels that differ between two looks at the screen.
double ShareChanged(const tw::testing::ScreenPixels& before, const tw::testing::ScreenPixels& after, RECT area) {
  int changed = 0, all = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x, ++all)
      if (!host_testing::NearColour(before.At(x, y), after.At(x, y), 8)) ++changed;
  return all ? double(changed) / all : 0;
}

// The open field and its drop-down stay in the tool bar's row and below it: the caption line's
// right end, where the window's buttons are, shows as it did before the field opened.
TEST(AddressFieldDropDownOnXvfb, TheSearchRowStandsWholeBelowTheFieldInTheToolBar) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  std::optional<RECT> page;
  ASSERT_NO_FATAL_FAILURE(StartOnAColouredPage(browser, "/garden", "Garden", page));
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const auto before = browser.Capture();
  ASSERT_TRUE(before);
  ASSERT_NO_FATAL_FAILURE(OpenTheField(browser, *window, [&] { return browser.Keys({"ctrl+l"}); }));
  // A word, not an address: the search row is selected, left of the engines' strip.
  ASSERT_TRUE(browser.Type("gard"));
  const int column = window->right - 450;
  const int toolBarBottom = window->top + host_testing::kCaptionLineHeight + 34;
  std::pair<int, int> row{-1, 0};
  host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (shot) row = LongestRun(*shot, column, window->top, page->bottom, kSearchRowColour);
    return row.second >= kSearchRowHeight;
  });
  browser.SaveScreenshot(browser.folder() / "drop-down.png");
  EXPECT_GE(row.second, kSearchRowHeight) << "the search row is cut: " << row.second << " rows seen from " << row.first;
  EXPECT_GE(row.first, toolBarBottom) << "the search row starts inside the tool bar";
  const auto open = browser.Capture();
  ASSERT_TRUE(open);
  const RECT buttons{window->right - 160, window->top + 1, window->right - 1, window->top + host_testing::kCaptionLineHeight};
  EXPECT_LT(ShareChanged(*before, *open, buttons), 0.02) << "the open field covers the caption's right end";
  ASSERT_TRUE(browser.Keys({"Escape"}));
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The white text of the selected search row, column by column across the drop-down: how many
// of the row's pixels are near white in each.
std::vector<int> SearchRowInk(const tw::testing::ScreenPixels& shot, const RECT& window, std::pair<int, int> row) {
  std::vector<int> columns;
  for (int x = window.right - 560; x < window.right - 40; ++x) {
    int ink = 0;
    for (int y = row.first; y < row.first + row.second; ++y) ink += host_testing::NearColour(shot.At(x, y), 0xFFFFFF, 60);
    columns.push_back(ink);
  }
  return columns;
}

// The search row's text in the English interface is English: it begins with its own words and
// ends with the typed word, so that typing on changes only its end. (In Japanese the typed word
// comes first, and the words after it move with every letter.)
TEST(AddressFieldDropDownOnXvfb, TheSearchRowReadsInTheInterfacesLanguage) {
  host_testing::ScopedUiLanguage english("C.UTF-8");
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  std::optional<RECT> page;
  ASSERT_NO_FATAL_FAILURE(StartOnAColouredPage(browser, "/start", "Start", page));
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  ASSERT_NO_FATAL_FAILURE(OpenTheField(browser, *window, [&] { return browser.Keys({"ctrl+l"}); }));
  // The row's text after each word typed, once it has stayed the same for a few looks; empty
  // when it did not. The row is found by a column at its left end, left of its icon and text.
  auto rowText = [&](const std::vector<int>& other) {
    std::vector<int> seen;
    int alike = 0;
    const bool settled = host_testing::WaitUntilSeen([&] {
      const auto shot = browser.Capture();
      if (!shot) return false;
      const auto row = LongestRun(*shot, window->right - 610, window->top, page->bottom, kSearchRowColour);
      if (row.second < kSearchRowHeight) return false;
      std::vector<int> now = SearchRowInk(*shot, *window, row);
      alike = now == seen && now != other && std::count(now.begin(), now.end(), 0) < int(now.size()) ? alike + 1 : 0;
      seen = std::move(now);
      return alike >= 5;
    });
    return settled ? seen : std::vector<int>();
  };
  ASSERT_TRUE(browser.Type("lib"));
  const std::vector<int> shorter = rowText({});
  ASSERT_FALSE(shorter.empty()) << "the search row did not settle";
  ASSERT_TRUE(browser.Type("wwwwww"));
  const std::vector<int> longer = rowText(shorter);
  ASSERT_FALSE(longer.empty()) << "the search row did not take the longer word";
  browser.SaveScreenshot(browser.folder() / "search-row.png");
  ASSERT_EQ(shorter.size(), longer.size());
  const auto start = std::find_if(shorter.begin(), shorter.end(), [](int ink) { return ink > 0; }) - shorter.begin();
  auto same = start;
  while (same < std::ptrdiff_t(shorter.size()) && shorter[same] == longer[same]) ++same;
  // "Search for "lib" holds some 90 pixels of text before the typed word's end.
  EXPECT_GE(same - start, 60) << "the row's text changes " << (same - start) << " pixels after its start";
  ASSERT_TRUE(browser.Keys({"Escape"}));
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The hint's grey under the open empty field.
constexpr std::uint32_t kHintColour = 0x808080;

TEST(AddressFieldDropDownOnXvfb, TheEmptyFieldShowsItsHintAndOpensAgainAtOnceAfterEscape) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  std::optional<RECT> page;
  ASSERT_NO_FATAL_FAILURE(StartOnAColouredPage(browser, "/start", "Start", page));
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const RECT under = UnderTheOpenAddressField(*window);
  // The pointer comes from the page each time: xdotool's synchronous move to where the pointer
  // already is waits out its whole bound.
  auto clickField = [&] {
    return browser.MoveTo(POINT{(page->left + page->right) / 2, (page->top + page->bottom) / 2}) &&
           browser.Click(AddressFieldPoint(*window));
  };
  ASSERT_NO_FATAL_FAILURE(OpenTheField(browser, *window, clickField));
  double hint = 0;
  host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    hint = shot ? host_testing::ShareNear(*shot, under, kHintColour, 16) : 0;
    return hint > 0.002;
  });
  browser.SaveScreenshot(browser.folder() / "empty-field.png");
  EXPECT_GT(hint, 0.002) << "no hint in the empty field";

  ASSERT_TRUE(browser.Keys({"Escape"}));
  const auto closed = browser.WaitForColour(under, kStartColour, 0.9);
  ASSERT_TRUE(closed && *closed >= 0.9) << "Escape did not close the field";
  // One click, as a user gives it, opens the field again.
  ASSERT_TRUE(clickField());
  const auto again = browser.WaitForColour(under, kFieldColour, 0.9, std::chrono::milliseconds(5000));
  browser.SaveScreenshot(browser.folder() / "field-again.png");
  EXPECT_TRUE(again && *again >= 0.9) << "the click after Escape did not open the field: " << (again ? *again : -1.0);
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// Ctrl+L reaches the field through the key chords of the input handler.
// Where the address button draws the shown page's host: in the tool bar's row under the caption
// line, left of the add-bookmark star, which sits 182 pixels left of the window's right edge.
RECT AddressButtonText(const RECT& window) {
  return RECT{window.right - 341, window.top + kCaptionLineHeightForText, window.right - 187, window.top + 84};
}

// The drawn text as a user reads it: per column of the area, how many pixels are dark.
std::vector<int> InkColumns(const tw::testing::ScreenPixels& shot, const RECT& area) {
  std::vector<int> columns;
  for (int x = area.left; x < area.right; ++x) {
    int ink = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      const std::uint32_t c = shot.At(x, y);
      if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 0xA0) ++ink;
    }
    columns.push_back(ink);
  }
  return columns;
}

// Waits until the tab's title is in the window's title and the address button's text has stayed
// the same for half a second; the text seen.
std::vector<int> SettledAddressText(XvfbBrowser& browser, const std::string& title) {
  EXPECT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find(title) != std::string::npos; }))
      << "the window does not show the tab of " << title;
  const std::optional<RECT> window = browser.WindowRectangle();
  if (!window) return {};
  std::vector<int> seen;
  int alike = 0;
  host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    std::vector<int> now = InkColumns(*shot, AddressButtonText(*window));
    alike = now == seen && std::count(now.begin(), now.end(), 0) < int(now.size()) ? alike + 1 : 0;
    seen = std::move(now);
    return alike >= 10;
  });
  return seen;
}

// How unlike two drawn texts are: the share of ink that differs column by column (0 alike, 1 and
// more wholly unlike). Anti-aliasing moves a little ink between looks at one text.
double Unlike(const std::vector<int>& a, const std::vector<int>& b) {
  if (a.size() != b.size()) return 2;
  double differing = 0, total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    differing += std::abs(a[i] - b[i]);
    total += std::max(a[i], b[i]);
  }
  return total == 0 ? 0 : differing / total;
}
constexpr double kSameText = 0.1;

// Waits until the address button draws a text wholly unlike `before`; that text.
std::vector<int> AddressTextOtherThan(XvfbBrowser& browser, const std::vector<int>& before) {
  const std::optional<RECT> window = browser.WindowRectangle();
  std::vector<int> seen;
  if (!window) return seen;
  host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (shot) seen = InkColumns(*shot, AddressButtonText(*window));
    return shot && Unlike(seen, before) > 3 * kSameText;
  });
  return seen;
}

// The text of the field's resting face in the tool bar: right of its search icon, left of its
// clear button.
RECT RestingFieldText(const RECT& window) {
  return RECT{window.right - 132, window.top + kCaptionLineHeightForText, window.right - 26, window.top + 80};
}

// The longest run of the resting field's white face along the tool bar's row above its text, in
// the window's right half (the tool bar's own face is a shade darker): the field's width on the
// screen.
int RestingFieldWidth(const tw::testing::ScreenPixels& shot, const RECT& window) {
  const int y = AddressFieldPoint(window).y - 9;
  int longest = 0, run = 0;
  for (int x = (window.left + window.right) / 2; x < std::min<int>(window.right, shot.width); ++x) {
    run = host_testing::NearColour(shot.At(x, y), 0xFFFFFF, 2) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// Words typed into the field and left with Escape stay in it, and its resting face shows them
// in place of its cue.
TEST(AddressFieldDropDownOnXvfb, WordsLeftWithEscapeShowInTheRestingFieldInPlaceOfItsCue) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  std::optional<RECT> page;
  ASSERT_NO_FATAL_FAILURE(StartOnAColouredPage(browser, "/start", "Start", page));
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const auto before = browser.Capture();
  ASSERT_TRUE(before);
  const std::vector<int> cue = InkColumns(*before, RestingFieldText(*window));
  const auto inked = [](const std::vector<int>& columns) { return std::count_if(columns.begin(), columns.end(), [](int ink) { return ink > 0; }); };
  ASSERT_GT(inked(cue), 10) << "no cue in the resting field";
  const int restingWidth = RestingFieldWidth(*before, *window);
  ASSERT_NO_FATAL_FAILURE(OpenTheField(browser, *window, [&] { return browser.Keys({"ctrl+l"}); }));
  ASSERT_TRUE(browser.Type("lib"));
  ASSERT_TRUE(browser.Keys({"Escape"}));
  const auto closed = browser.WaitForColour(UnderTheOpenAddressField(*window), kStartColour, 0.9);
  ASSERT_TRUE(closed && *closed >= 0.9) << "Escape did not close the field";
  // Once the face has slid back to its resting width, it shows the kept words. (A face that
  // stood still for half a second was taken for one at rest; on a busy machine the slide itself
  // stood still that long, and the open field's right end was read.)
  std::vector<int> shown;
  int width = 0;
  host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    width = RestingFieldWidth(*shot, *window);
    shown = InkColumns(*shot, RestingFieldText(*window));
    return std::abs(width - restingWidth) <= 3 && Unlike(shown, cue) > 3 * kSameText && inked(shown) > 5;
  });
  browser.SaveScreenshot(browser.folder() / "kept-words.png");
  ASSERT_LE(std::abs(width - restingWidth), 3) << "the field did not slide back: " << width << " pixels wide, " << restingWidth << " at rest";
  EXPECT_GT(Unlike(shown, cue), 3 * kSameText) << "the resting field shows its cue over the kept words";
  EXPECT_GT(inked(shown), 5) << "the resting field is empty";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// However wide the window, the field keeps the width it was given (145 pixels unless the user
// dragged it, never more than 300), and the tool bar's spare room stays left of it.
TEST(AddressFieldDropDownOnXvfb, TheRestingFieldKeepsItsWidthInAWideWindow) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  std::optional<RECT> page;
  ASSERT_NO_FATAL_FAILURE(StartOnAColouredPage(browser, "/start", "Start", page));
  ASSERT_TRUE(browser.Xdotool({"windowsize", std::to_string(browser.window()), "1150", "700"}));
  const RECT wide{host_testing::kSavedPlacement.left, host_testing::kSavedPlacement.top,
                  host_testing::kSavedPlacement.left + 1150, host_testing::kSavedPlacement.top + 700};
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto now = browser.WindowRectangle();
    return now && now->right == wide.right && now->bottom == wide.bottom;
  }));
  // Once the face has followed the new layout and stays where it is.
  int width = -1, alike = 0;
  const bool settled = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    const int now = RestingFieldWidth(*shot, wide);
    alike = now > 0 && now == width ? alike + 1 : 0;
    width = now;
    return alike >= 10;
  });
  browser.SaveScreenshot(browser.folder() / "wide-window.png");
  ASSERT_TRUE(settled) << "the resting field did not settle: " << width;
  EXPECT_GE(width, 120) << "no resting field in the tool bar";
  EXPECT_LE(width, 145 + 12) << "the field stretched with the window";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// In a window narrower than the open field, the field and its drop-down stay inside the window:
// the desktop left of it shows as it did before.
TEST(AddressFieldDropDownOnXvfb, InANarrowWindowTheOpenFieldStaysInsideIt) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  std::optional<RECT> page;
  ASSERT_NO_FATAL_FAILURE(StartOnAColouredPage(browser, "/garden", "Garden", page));
  ASSERT_TRUE(browser.Xdotool({"windowsize", std::to_string(browser.window()), "480", "640"}));
  std::optional<RECT> window;
  // The program keeps a least width of its own, which its layout gives (520 pixels was seen on
  // a busy machine): what matters here is a window narrower than the open field (622 pixels).
  constexpr int kNarrowerThanTheField = 600;
  ASSERT_TRUE(host_testing::WaitUntilSeen(
      [&] { return (window = browser.WindowRectangle()) && window->right - window->left < kNarrowerThanTheField; }))
      << "the window is " << (window ? window->right - window->left : -1) << " wide";
  ASSERT_TRUE(browser.FocusMainWindow());
  window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const RECT desktop{window->left - 110, window->top + host_testing::kCaptionLineHeight, window->left - 1, window->top + 320};
  const auto before = browser.Capture();
  ASSERT_TRUE(before);
  // The field's place is what this test looks at, not its keys (the address field's key tests
  // type at once after Ctrl+L): the text is typed once the open field's face covers the top of
  // the page. The tool bar's row is no sign of it: it changes anyway while the narrowed window
  // lays its tool bar out again.
  ASSERT_TRUE(browser.Keys({"ctrl+l"}));
  RECT under = UnderTheOpenAddressField(*window);
  under.left = std::max(under.left, window->left + 10);
  const auto open = browser.WaitForColour(under, kFieldColour, 0.9);
  ASSERT_TRUE(open && *open >= 0.9) << "the field did not open: " << (open ? *open : -1.0);
  ASSERT_TRUE(browser.Type("gard"));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && LongestRun(*shot, window->right - 300, window->top, page->bottom, kSearchRowColour).second >= kSearchRowHeight;
  })) << "no search row";
  const auto dropped = browser.Capture();
  ASSERT_TRUE(dropped);
  browser.SaveScreenshot(browser.folder() / "narrow-window.png");
  EXPECT_LT(ShareChanged(*before, *dropped, desktop), 0.02) << "the open field spills out of the window";
  ASSERT_TRUE(browser.Keys({"Escape"}));
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The right button held and drawn across the page, in a few moves as a hand draws it.
bool DrawAcross(XvfbBrowser& browser, POINT from, int dx) {
  std::vector<std::string> words{"mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown", "3"};
  for (int part = 1; part <= 4; ++part)
    words.insert(words.end(), {"sleep", "0.02", "mousemove", std::to_string(from.x + dx * part / 4), std::to_string(from.y)});
  words.insert(words.end(), {"sleep", "0.05", "mouseup", "3"});
  return browser.Xdotool(words);
}

// Going back and forward with gestures drawn over the page leaves the field in the tool bar
// each time, and a click on it opens it.
TEST(AddressFieldDropDownOnXvfb, TheRestingFieldStaysInTheToolBarAfterBackAndForwardGestures) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  std::optional<RECT> page;
  ASSERT_NO_FATAL_FAILURE(StartOnAColouredPage(browser, "/start", "Start", page));
  ASSERT_NO_FATAL_FAILURE(OpenTypedAddress(browser, true, browser.pages().Url("/page/typed")));
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const auto fieldShown = [&] {
    return host_testing::WaitUntilSeen([&] {
      const auto shot = browser.Capture();
      return shot && RestingFieldWidth(*shot, *window) >= 120;
    });
  };
  const POINT middle{(page->left + page->right) / 2, (page->top + page->bottom) / 2};
  for (const auto& [dx, colour] : {std::pair{-160, kStartColour}, std::pair{160, tw::standins::LoopbackHttpServer::kPageBackground}}) {
    ASSERT_TRUE(DrawAcross(browser, middle, dx));
    const auto shown = browser.WaitForColour(*page, colour, kMostOfTheArea);
    EXPECT_TRUE(shown && *shown >= kMostOfTheArea) << "the gesture across " << dx << " did not move through the history";
    EXPECT_TRUE(fieldShown()) << "no address field in the tool bar after the gesture across " << dx;
  }
  ASSERT_NO_FATAL_FAILURE(OpenTheField(browser, *window, [&] { return browser.Click(AddressFieldPoint(*window)); }));
  ASSERT_TRUE(browser.Keys({"Escape"}));
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

std::string OnLocalhost(std::string address) {
  const std::string loopback = "127.0.0.1";
  address.replace(address.find(loopback), loopback.size(), "localhost");
  return address;
}

TEST(AddressButtonOnXvfb, ShowsTheHostOfTheTabInFrontAfterANewTabAndEachSwitch) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/first", host_testing::ColouredPage("first", kStartColour));
  browser.pages().AddPage("/second", host_testing::ColouredPage("second", 0x2E8B57));
  // Two hosts of one server, told apart by the text they draw.
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/first"), OnLocalhost(browser.pages().Url("/second"))}), "");
  const std::vector<int> second = SettledAddressText(browser, "[second]");
  ASSERT_TRUE(browser.Keys({"ctrl+shift+Tab"}));
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("[first]") != std::string::npos; }));
  const std::vector<int> first = AddressTextOtherThan(browser, second);
  browser.SaveScreenshot(browser.folder() / "first-tab.png");
  EXPECT_GT(Unlike(first, second), 3 * kSameText) << "the first tab's host is drawn as the second's";
  ASSERT_TRUE(browser.Keys({"ctrl+Tab"}));
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("[second]") != std::string::npos; }));
  // The face is drawn anew after the switch: what it settles on is the second tab's host, whatever
  // a busy machine showed of the repaint on its way.
  std::vector<int> back;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto window = browser.WindowRectangle();
    const auto shot = browser.Capture();
    if (window && shot) back = InkColumns(*shot, AddressButtonText(*window));
    return window && shot && Unlike(back, second) < kSameText;
  })) << "the switch back does not show the second tab's host: " << Unlike(back, second);

  ASSERT_TRUE(browser.Keys({"ctrl+t"}));
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("[second]") == std::string::npos; }));
  const std::vector<int> blank = AddressTextOtherThan(browser, back);
  EXPECT_GT(Unlike(blank, back), 3 * kSameText) << "the new blank tab shows the host of the tab it was opened from";
  browser.SaveScreenshot(browser.folder() / "new-tab.png");
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The add-bookmark star right of the address button, with the few columns before it.
RECT BesideTheStar(const RECT& window) {
  return RECT{window.right - 193, window.top + kCaptionLineHeightForText, window.right - 163, window.top + 84};
}

TEST(AddressButtonOnXvfb, ALongHostEndsBeforeTheStarBesideTheButton) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/first", host_testing::ColouredPage("first", kStartColour));
  browser.pages().AddPage("/long", host_testing::ColouredPage("long", 0x2E8B57));
  std::string longHost = browser.pages().Url("/long");
  longHost.replace(longHost.find("127.0.0.1"), 9, "www.a-host-name-far-longer-than-the-address-button.localhost");
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/first"), longHost}), "");
  const std::vector<int> withLongHost = SettledAddressText(browser, "[long]");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  std::vector<int> starWithLongHost;
  if (const auto shot = browser.Capture()) starWithLongHost = InkColumns(*shot, BesideTheStar(*window));
  browser.SaveScreenshot(browser.folder() / "long-host.png");
  ASSERT_TRUE(browser.Keys({"ctrl+shift+Tab"}));
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("[first]") != std::string::npos; }));
  // The button follows the title: the short host once it is drawn in place of the long one.
  EXPECT_GT(Unlike(AddressTextOtherThan(browser, withLongHost), withLongHost), 3 * kSameText)
      << "the first tab's short host is not drawn";
  std::vector<int> starWithShortHost;
  if (const auto shot = browser.Capture()) starWithShortHost = InkColumns(*shot, BesideTheStar(*window));
  EXPECT_LT(Unlike(starWithLongHost, starWithShortHost), kSameText) << "the long host runs under the star";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// Where the address button's text has ink: the middle of its drawn columns.
std::optional<POINT> AddressButtonPoint(XvfbBrowser& browser) {
  const std::optional<RECT> window = browser.WindowRectangle();
  const auto shot = browser.Capture();
  if (!window || !shot) return std::nullopt;
  const RECT area = AddressButtonText(*window);
  const std::vector<int> ink = InkColumns(*shot, area);
  const auto first = std::find_if(ink.begin(), ink.end(), [](int n) { return n > 0; });
  if (first == ink.end()) return std::nullopt;
  const auto last = std::find_if(ink.rbegin(), ink.rend(), [](int n) { return n > 0; });
  const int from = int(first - ink.begin()), to = int(ink.size() - 1 - (last - ink.rbegin()));
  return POINT{area.left + (from + to) / 2, (area.top + area.bottom) / 2};
}

TEST(AddressButtonOnXvfb, AClickOpensTheFieldOnThePagesAddressAndATypedAddressShowsItsPage) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/start", host_testing::ColouredPage("Start", kStartColour));
  browser.pages().AddPage("/start/again", host_testing::ColouredPage("Again", 0xCD853F));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/start")}), "");
  const std::vector<int> buttonText = SettledAddressText(browser, "[Start]");
  const std::optional<RECT> window = browser.WindowRectangle();
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(window && page);
  const std::optional<POINT> button = AddressButtonPoint(browser);
  ASSERT_TRUE(button) << "the address button draws no text";
  // From the page, as a user's pointer comes. The field opens over the button, on the tool
  // bar's row, with its text selected.
  auto clickButton = [&] {
    return browser.MoveTo(POINT{(page->left + page->right) / 2, (page->top + page->bottom) / 2}) &&
           browser.Click(*button);
  };
  ASSERT_TRUE(clickButton());
  ASSERT_GT(Unlike(AddressTextOtherThan(browser, buttonText), buttonText), 3 * kSameText)
      << "a click on the address button opened nothing over it";
  browser.SaveScreenshot(browser.folder() / "button-clicked.png");
  // The field holds the page's address: what is typed after its end makes the address of the
  // page below it.
  ASSERT_TRUE(browser.Keys({"End"}));
  ASSERT_TRUE(browser.Type("/again"));
  ASSERT_TRUE(browser.Keys({"Return"}));
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("[Again]") != std::string::npos; }))
      << "a click on the address button did not open the field on the page's address";

  // Typed over the selected address, a new one shows its page.
  const std::vector<int> againText = SettledAddressText(browser, "[Again]");
  ASSERT_TRUE(clickButton());
  ASSERT_GT(Unlike(AddressTextOtherThan(browser, againText), againText), 3 * kSameText)
      << "a second click on the address button opened nothing over it";
  ASSERT_TRUE(browser.Type(browser.pages().Url("/page/typed")));
  ASSERT_TRUE(browser.Keys({"Return"}));
  const auto shown = browser.WaitForColour(*page, tw::standins::LoopbackHttpServer::kPageBackground, kMostOfTheArea);
  ASSERT_TRUE(shown) << "no capture of the screen";
  EXPECT_GE(*shown, kMostOfTheArea) << "the typed address's page does not fill the page area";
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("typed") != std::string::npos; }));
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

INSTANTIATE_TEST_SUITE_P(ByClickAndByCtrlL, AddressFieldOnXvfb, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "AfterAClick" : "AfterCtrlL"; });

}  // namespace
