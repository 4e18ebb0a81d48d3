/*
 * Drives a search box and its tree through real windows: text is set in the edit, key and mouse
 * messages are sent, and a virtual clock replaces waiting. SearchingControls notes the search text
 * at each OnSearch, and the tests compare that list with what was typed. The fixture creates one
 * set of controls and drops the search made by creation, so a test starts with an empty list.
 * Messages are pumped after each step so that posted work is done before the checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelTreeTestSupport.h"
#include "platform/testing/VirtualClock.h"
#include "trees/PanelTreeControls.h"

namespace {

// Controls that record each search request with the text it was made for.
class SearchingControls final : public panel::PanelTreeControls {
 public:
  SearchingControls() : PanelTreeControls(u"TestPanel", u"{test-panel}") {}
  void OnSearch() override { searches.push_back(SearchText()); }
  // Changing the flag alone does nothing to the window; the tests set it before Create or before
  // firing Option.Apply.
  bool IsSearchBoxEnabled() override { return searchBox; }
  bool MatchesPlainly(const std::u16string& text) { return MatchesSearch(text); }

  std::vector<std::u16string> searches;
  bool searchBox = true;
};

class PanelTreeControlsTest : public ::testing::Test {
 protected:
  PanelTreeControlsTest() {
    controls.Create();
    MoveWindow(controls.HostWindow(), 0, 0, 200, 300, TRUE);
    controls.searches.clear();
  }

  void Type(const char16_t* text) {
    // Replaces the whole text instead of adding keys, so "ab" after "a" leaves "ab".
    SetWindowTextW(controls.EditWindow(), text);
    tw::testing::PumpMessages();
  }
  void Wait(std::uint64_t millis) {
    clock.Advance(millis);
    tw::testing::PumpMessages();
  }

  // Declared in this order so that the clock and services exist before the controls and outlive
  // them.
  tw::testing::VirtualClock clock;
  panel_testing::PanelServices services;
  SearchingControls controls;
};

TEST_F(PanelTreeControlsTest, CreatingFillsTheTreeOnceAndShowsTheBoxAsTheSubclassSays) {
  SearchingControls shown;
  shown.Create();
  EXPECT_EQ(shown.searches, (std::vector<std::u16string>{u""}));
  EXPECT_TRUE(shown.SearchBoxShown());
  // Reads the edit's own style bit. IsWindowVisible would also depend on the parent windows being
  // shown.
  EXPECT_TRUE(GetWindowLongW(shown.EditWindow(), GWL_STYLE) & WS_VISIBLE);
  ASSERT_TRUE(shown.GetWidget());

  SearchingControls hidden;
  hidden.searchBox = false;
  hidden.Create();
  EXPECT_FALSE(hidden.SearchBoxShown());
  EXPECT_FALSE(GetWindowLongW(hidden.EditWindow(), GWL_STYLE) & WS_VISIBLE);
  RECT tree{};
  GetWindowRect(hidden.Tree().Window(), &tree);
  RECT host{};
  GetWindowRect(hidden.HostWindow(), &host);
  EXPECT_EQ(tree.top - host.top, 2);  // the tree starts just below the top without the box
}

TEST_F(PanelTreeControlsTest, ASearchRunsASecondAfterTheLastKeyOrAtOnceOnEnter) {
  Type(u"a");
  Wait(600);
  Type(u"ab");
  Wait(600);
  Type(u"abc");
  // The keys come at 0, 600 and 1200 ms. Without a restart, searches would run at 1000 and 1600;
  // with it, nothing has run at 2199 and "abc" runs at 2200.
  Wait(999);
  EXPECT_TRUE(controls.searches.empty());
  Wait(1);
  EXPECT_EQ(controls.searches, (std::vector<std::u16string>{u"abc"}));
  Wait(5000);  // the timer fires once
  EXPECT_EQ(controls.searches.size(), 1u);

  controls.searches.clear();
  Type(u"abcd");
  SendMessageW(controls.EditWindow(), WM_KEYDOWN, VK_RETURN, 0);
  tw::testing::PumpMessages();
  EXPECT_EQ(controls.searches, (std::vector<std::u16string>{u"abcd"}));
  Wait(2000);  // Enter cancelled the pending search
  EXPECT_EQ(controls.searches.size(), 1u);
}

TEST_F(PanelTreeControlsTest, EmptyingTheBoxRestoresTheTreeAtOnceAndNothingFollows) {
  Type(u"x");
  Wait(1000);
  controls.searches.clear();
  Type(u"xy");
  Type(u"");
  // The clock has not moved since "xy", so this search came from the emptying itself. The wait
  // below shows that the one pending for "xy" was dropped.
  EXPECT_EQ(controls.searches, (std::vector<std::u16string>{u""}));
  Wait(3000);
  EXPECT_EQ(controls.searches.size(), 1u);
}

TEST_F(PanelTreeControlsTest, TheClearButtonEmptiesTheBoxOrOnlyFocusesIt) {
  RECT client{};
  GetClientRect(controls.HostWindow(), &client);
  // Client coordinates, 8 pixels in from the right edge and 12 down, taken from the actual width
  // so they follow the fixture's window size.
  const LPARAM button = MAKELPARAM(client.right - 8, 12);
  auto click = [&] {
    SendMessageW(controls.HostWindow(), WM_MOUSEMOVE, 0, button);
    SendMessageW(controls.HostWindow(), WM_LBUTTONDOWN, MK_LBUTTON, button);
    SendMessageW(controls.HostWindow(), WM_LBUTTONUP, 0, button);
    tw::testing::PumpMessages();
  };
  click();
  EXPECT_TRUE(controls.searches.empty());
  EXPECT_EQ(GetFocus(), controls.EditWindow());

  Type(u"word");
  Wait(1000);
  controls.searches.clear();
  click();
  EXPECT_EQ(GetWindowTextLengthW(controls.EditWindow()), 0);
  // Stops the test before back() could be called on an empty list. The number of searches is left
  // open; only the last one must be empty.
  ASSERT_FALSE(controls.searches.empty());
  EXPECT_EQ(controls.searches.back(), u"");
  EXPECT_TRUE(controls.SearchText().empty());
}

TEST_F(PanelTreeControlsTest, HidingTheBoxByAnOptionChangeEmptiesItAndRestoresTheTree) {
  Type(u"query");
  Wait(1000);
  // Makes sure a search is really in effect, since otherwise the emptiness checks below would
  // prove nothing.
  ASSERT_EQ(controls.SearchText(), u"query");
  controls.searchBox = false;
  services.FireNow(u"Option.Apply", {});
  tw::testing::PumpMessages();
  EXPECT_FALSE(controls.SearchBoxShown());
  EXPECT_TRUE(controls.SearchText().empty());
  EXPECT_EQ(GetWindowTextLengthW(controls.EditWindow()), 0);
  EXPECT_EQ(controls.searches.back(), u"");
}

TEST_F(PanelTreeControlsTest, TabAndDownMoveToTheTreeAndTheTreeHandsTheFocusBackAtTheEnd) {
  Type(u"text");
  SetFocus(controls.EditWindow());
  SendMessageW(controls.EditWindow(), WM_KEYDOWN, VK_TAB, 0);
  tw::testing::PumpMessages();
  EXPECT_EQ(GetFocus(), controls.Tree().Window());
  SendMessageW(controls.Tree().Window(), WM_KEYDOWN, VK_TAB, 0);
  tw::testing::PumpMessages();
  EXPECT_EQ(GetFocus(), controls.EditWindow());
  DWORD from = 0, to = 0;
  SendMessageW(controls.EditWindow(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  // Equal ends at 4, the length of "text", mean a caret after the last letter and no selection, so
  // further typing appends.
  EXPECT_EQ(from, 4u);
  EXPECT_EQ(to, 4u);
  SendMessageW(controls.EditWindow(), WM_KEYDOWN, VK_DOWN, 0);
  tw::testing::PumpMessages();
  EXPECT_EQ(GetFocus(), controls.Tree().Window());
}

TEST_F(PanelTreeControlsTest, WithoutTheRomajiPlugInASearchIsACaseInsensitiveSubstring) {
  Type(u"ExAm");
  SendMessageW(controls.EditWindow(), WM_KEYDOWN, VK_RETURN, 0);
  tw::testing::PumpMessages();
  EXPECT_TRUE(controls.MatchesPlainly(u"An example page"));
  EXPECT_TRUE(controls.MatchesPlainly(u"EXAM"));
  // The candidate must contain the whole search text, not the reverse: "exa" lacks the "m", and
  // the space in "ex am" breaks the match.
  EXPECT_FALSE(controls.MatchesPlainly(u"exa"));
  EXPECT_FALSE(controls.MatchesPlainly(u"ex am"));
}

TEST_F(PanelTreeControlsTest, TheWidgetIsRegisteredUnderThePanelIdUntilTheControlsGo) {
  {
    SearchingControls other;
    other.Create();
    // The fixture's controls share this id, but RegisterWidget is not called on them. The inner
    // found is released before other is destroyed, so it does not keep the widget alive for the
    // last check.
    ASSERT_EQ(other.RegisterWidget(), S_OK);
    UnknownPtr found;
    EXPECT_EQ(services.widgets->Find(u"{test-panel}", found.Put()), S_OK);
  }
  UnknownPtr found;
  EXPECT_NE(services.widgets->Find(u"{test-panel}", found.Put()), S_OK);
}

}  // namespace
