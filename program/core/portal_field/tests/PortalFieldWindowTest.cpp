/*
 * Exercises the address and search field end to end: text goes into a real edit box, keys go
 * straight into OnKeyDown, and the outcome is read from recorders for tabs, searches, history and
 * settings. PortalFieldWindowTest holds that shared state in `fields`; the fixtures derived from
 * it add search engines, a virtual clock or a long engine strip. Properties, engines and history
 * are put in place before the field opens, and a later change of engines needs a Rebuild of the
 * strip. For a fade or a slide, the clock is advanced first and messages are pumped afterwards, so
 * that the due step runs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "PortalFieldTestSupport.h"
#include "PortalFieldWindow.h"
#include "WordRuns.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ShellHelpers.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using portal_field::PortalFieldLocalPanel;
using portal_field::PortalFieldWindow;

// Declaration order matters: `fields` is built first because the constructor opens a tab in it,
// and `field` comes last, so it is made on a finished model.
class PortalFieldWindowTest : public ::testing::Test {
 protected:
  // The tests count on this tab: its id is expected as from-tab-guid, and its address is the row
  // the panel finds for "example".
  PortalFieldWindowTest() {
    tab = fields.model.Open(u"https://example.test/start", {{u"new", u"true"}, {u"activate", u"true"}});
    tabId = tab::IdOf(tab.Get());
  }
  // Gives up the field while `fields` is still whole, since the members are destroyed after this
  // body has run.
  ~PortalFieldWindowTest() override { field.Reset(); }

  // Opens the field and types the text into its edit box as the user does.
  void OpenAndType(const std::u16string& text) {
    // A failed ASSERT in this helper leaves the helper but not the test that called it, so the
    // caller's later expectations still run.
    field->Show(std::u16string(), false);
    ASSERT_TRUE(IsWindowVisible(field->Window()));
    // SetWindowTextW replaces the whole content, so text kept from an earlier opening does not mix
    // with the new text and one test can call the helper repeatedly.
    SetWindowTextW(field->EditBox(), text.c_str());
    SendMessageW(field->EditBox(), EM_SETSEL, text.size(), text.size());  // the caret after the typed text
    ASSERT_EQ(field->GetText(), text);
  }
  void Keys(std::initializer_list<WPARAM> keys) {
    // The result of OnKeyDown is dropped here; a test that needs to know whether the field took
    // the key calls it directly.
    for (WPARAM key : keys) field->OnKeyDown(key);
  }
  // The addresses the fake engine's browsers were sent to, in order.
  std::vector<std::u16string> Navigations() {
    // The list runs engine by engine and browser by browser, so time order holds within one
    // browser's log. An entry counts if it starts with "uri=", and the four characters of that
    // prefix are cut off.
    std::vector<std::u16string> uris;
    for (auto* engine : {fields.model.trident.Get(), fields.model.chromium.Get()})
      for (auto* browser : engine->created)
        for (const auto& entry : browser->log)
          if (entry.rfind(u"uri=", 0) == 0) uris.push_back(entry.substr(4));
    return uris;
  }
  bool Opened(const std::u16string& uri) {
    // Tests membership alone: an address opened earlier in the same test counts too, whichever
    // engine took it.
    auto uris = Navigations();
    return std::find(uris.begin(), uris.end(), uri) != uris.end();
  }

  portal_field_testing::FieldModel fields;
  ComPtr<YzITab> tab;
  std::u16string tabId;
  ComPtr<PortalFieldWindow> field = PortalFieldWindow::Make();
};

TEST_F(PortalFieldWindowTest, AWordTakenUpToTheAddressRowOpensAsAComAddressAndIsKeptAtFinalize) {
  OpenAndType(u"example");
  EXPECT_EQ(field->Cursor(), PortalFieldWindow::kSearchRow);
  Keys({VK_UP});
  EXPECT_EQ(field->Cursor(), PortalFieldWindow::kNoRow);
  EXPECT_EQ(field->Panel()->Selection(), PortalFieldLocalPanel::kAddressRow);
  Keys({VK_RETURN});
  EXPECT_FALSE(IsWindowVisible(field->Window()));
  EXPECT_TRUE(Opened(u"http://example.com")) << tw::Utf16ToUtf8(Navigations().empty() ? u"" : Navigations().back());
  EXPECT_TRUE(fields.search->searches.empty());
  // The history is looked for among the properties after Finalize, so this call has to come before
  // the value is read.
  fields.Finalize();
  EXPECT_EQ(fields.model.properties.values[u"client.AddresBarHistory-SD0"], u"http://example.com");
}

// No arrow key comes before Enter, so the cursor is still on the search row, where plain words
// start.
TEST_F(PortalFieldWindowTest, EnterOnTheSearchRowSearchesTheWordsWithThePageRoadsOptions) {
  OpenAndType(u"example words");
  Keys({VK_RETURN});
  ASSERT_EQ(fields.search->searches.size(), 1u);
  const auto& search = fields.search->searches.front();
  EXPECT_EQ(search.engine, PortalFieldWindow::kDefaultEngine);
  EXPECT_EQ(search.words, u"example words");
  // Options travel as strings, so flags are compared with "true" and "false". A missing option
  // makes at() throw, which fails the test instead of comparing with an empty value.
  EXPECT_EQ(search.options.at(u"new"), u"false");
  EXPECT_EQ(search.options.at(u"effect-keyboard"), u"false");
  EXPECT_EQ(search.options.at(u"create-next-section"), u"true");
  EXPECT_EQ(search.options.at(u"from-tab-guid"), tabId);
  EXPECT_EQ(fields.searchHistory->words, std::vector<std::u16string>{u"example words"});
  EXPECT_FALSE(Opened(u"http://example.com"));
}

// Text with a scheme begins on the address row without an arrow key, so Enter alone opens it.
// Opening empties the edit box, whereas Escape keeps the text.
TEST_F(PortalFieldWindowTest, AnAddressStartsOnTheAddressRowAndEnterOpensItUnchanged) {
  OpenAndType(u"https://typed.test/page");
  EXPECT_EQ(field->Cursor(), PortalFieldWindow::kNoRow);
  EXPECT_EQ(field->Panel()->Selection(), PortalFieldLocalPanel::kAddressRow);
  Keys({VK_RETURN});
  EXPECT_TRUE(Opened(u"https://typed.test/page"));
  EXPECT_EQ(field->GetText(), u"");
}

// The search row, the result row and the address row behave as a ring: one step Up reaches the
// same place as two steps Down (the address row), and two steps Up the same as one step Down
// (panel selection 1).
TEST_F(PortalFieldWindowTest, KeysMoveTheSelectionAcrossTheSearchRowAndThePanel) {
  // The open tab "example.test/start" is the panel's one result row for "example".
  const struct {
    std::vector<WPARAM> keys;
    int cursor, panel;
  } cases[] = {
      {{}, PortalFieldWindow::kSearchRow, PortalFieldLocalPanel::kNothing},
      {{VK_UP}, PortalFieldWindow::kNoRow, PortalFieldLocalPanel::kAddressRow},
      {{VK_UP, VK_UP}, PortalFieldWindow::kNoRow, 1},
      {{VK_DOWN}, PortalFieldWindow::kNoRow, 1},
      {{VK_TAB}, PortalFieldWindow::kNoRow, 1},
      {{VK_DOWN, VK_DOWN}, PortalFieldWindow::kNoRow, PortalFieldLocalPanel::kAddressRow},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh opening, because the selection left by the previous case would
    // otherwise be the starting point of the next.
    field->Hide();
    OpenAndType(u"example");
    for (WPARAM key : c.keys) field->OnKeyDown(key);
    // The number of keys is printed to help tell which case failed.
    EXPECT_EQ(field->Cursor(), c.cursor) << c.keys.size();
    EXPECT_EQ(field->Panel()->Selection(), c.panel) << c.keys.size();
  }
  // The panel's selection counts result rows from 1, so selection 1 in the table is the row at
  // index 0 here.
  ASSERT_EQ(field->Panel()->Rows().size(), 1u);
  EXPECT_EQ(field->Panel()->Rows().front()->uri, u"https://example.test/start");
  Keys({VK_ESCAPE});
  EXPECT_FALSE(IsWindowVisible(field->Window()));
  EXPECT_EQ(field->GetText(), u"example") << "Escape keeps the text for the next opening";
}

// Choosing a result row goes to the tab that already shows the page, so the expectation is about
// the active tab and not about a new address.
TEST_F(PortalFieldWindowTest, EnterOnAResultRowActivatesItsOpenTab) {
  // This second tab takes the activation away from the fixture's tab. Without it the expected tab
  // would be active from the start and the final check would prove nothing.
  auto other = fields.model.Open(u"https://other.test/", {{u"new", u"true"}, {u"activate", u"true"}});
  OpenAndType(u"example");
  Keys({VK_DOWN, VK_RETURN});
  ComPtr<YzITab> active;
  fields.model.manager->GetActiveTab(active.Put());
  EXPECT_EQ(tab::IdOf(active.Get()), tabId);
}

// Three ways out of the field are tried in turn: opening an address, searching, and hiding with
// text left over. After each of them the edit box has to be empty.
TEST_F(PortalFieldWindowTest, APrivateGroupKeepsNeitherTheAddressesNorTheWordsInTheField) {
  ComPtr<YzITabGroup> group;
  ASSERT_EQ(fields.model.manager->GetCurrentGroupOrFirst(group.Put()), S_OK);
  // The group is marked before the field first opens, so every opening in this test happens in a
  // private group.
  group->SetProperty(u"private", u"true");
  OpenAndType(u"http://secret.test/");
  Keys({VK_RETURN});
  EXPECT_TRUE(Opened(u"http://secret.test/"));
  EXPECT_EQ(field->GetText(), u"");
  OpenAndType(u"secret words");
  Keys({VK_RETURN});
  // The search itself still takes place in a private group; what must not happen is that its words
  // reach the history.
  ASSERT_EQ(fields.search->searches.size(), 1u);
  EXPECT_TRUE(fields.searchHistory->words.empty());
  EXPECT_EQ(field->GetText(), u"");
  // Outside a private group, closing with Escape keeps such unfinished text for the next opening;
  // here hiding has to clear it.
  OpenAndType(u"left typed");
  field->Hide();
  EXPECT_EQ(field->GetText(), u"");
  fields.Finalize();
  EXPECT_EQ(fields.model.properties.values[u"client.AddresBarHistory-URLCount"], u"4") << "the internal pages alone";
  EXPECT_NE(fields.model.properties.values[u"client.AddresBarHistory-SD0"], u"http://secret.test/");
}

TEST(PortalFieldAddress, ATypedTextIsCompletedToTheAddressItStandsFor) {
  const struct {
    const char16_t* typed;
    const char16_t* opened;
  } cases[] = {
      {u"https://a.test/x", u"https://a.test/x"},
      {u"example", u"http://example.com"},
      {u"a.test/path", u"http://a.test/path"},
      {u"a.b:c d", u"a.b:c d"},
  };
  for (const auto& c : cases) EXPECT_EQ(PortalFieldWindow::CompleteAddress(c.typed), c.opened) << tw::Utf16ToUtf8(c.typed);
}

// How many pixels of the band of rows [top, bottom) are near the colour.
int PixelsNear(tw::testing::DibCanvas& canvas, int top, int bottom, std::uint32_t rgb) {
  // A pixel counts when red, green and blue each differ by at most 23 from the wanted colour. For
  // 0x808080 that is 105 to 151 in each channel, which takes in slightly lighter or darker edges
  // of drawn text.
  int near = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < canvas.width; ++x) {
      // The mask clears the top byte, so shifting by 16 leaves red alone. `rgb` is not masked and
      // has to be passed with its top byte clear.
      const std::uint32_t c = canvas.At(x, y) & 0xFFFFFF;
      const int dr = int(c >> 16) - int(rgb >> 16), dg = int((c >> 8) & 0xFF) - int((rgb >> 8) & 0xFF),
                db = int(c & 0xFF) - int(rgb & 0xFF);
      // The condition is added as 0 or 1. All three channels must match, so a grey near in
      // brightness does not count as the marking colour.
      near += std::abs(dr) < 24 && std::abs(dg) < 24 && std::abs(db) < 24;
    }
  return near;
}

// Compares two pictures of the window, before and after Down. At 96 DPI the words are sought in
// pixel rows 65 to 104 and the hint from 135 to the bottom.
TEST_F(PortalFieldWindowTest, TheEmptyFieldShowsTheRecentWordsAndTheHintAndMarksTheChosenWord) {
  // The words go in before Show, so that the empty field has something recent to list when it
  // opens.
  fields.searchHistory->words = {u"tulips", u"roses"};
  field->Show(std::u16string(), false);
  ASSERT_TRUE(field->IdleView());
  constexpr int kWidth = 622, kHeight = 260;
  // The window gets the same size as the canvases, so that a position in the picture is the same
  // position in the window.
  SetWindowPos(field->Window(), nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  // A null region removes any window shape, leaving the full rectangle to be drawn.
  SetWindowRgn(field->Window(), nullptr, FALSE);
  // The rows start under the top band; the hint starts below two rows of the tallest text.
  const int rowsTop = ScaleByDpi(65), rowsBottom = rowsTop + ScaleByDpi(40), hintTop = rowsTop + ScaleByDpi(70);
  // RDW_UPDATENOW has the window paint before the call returns, so the picture shows the state
  // after the last key and not an older one.
  auto look = [&](tw::testing::DibCanvas& canvas) {
    RedrawWindow(field->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(PrintWindow(field->Window(), canvas.dc, PW_RENDERFULLCONTENT));
  };
  tw::testing::DibCanvas before(kWidth, kHeight);
  look(before);
  // The two text colours cannot count the same pixel twice: near 0x000000 means channels of 0 to
  // 23, near 0x4E4E4E means 55 to 101.
  EXPECT_GT(PixelsNear(before, rowsTop, rowsBottom, 0x000000) + PixelsNear(before, rowsTop, rowsBottom, 0x4E4E4E), 20)
      << "no recent word is drawn";
  EXPECT_GT(PixelsNear(before, hintTop, kHeight, 0x808080), 20) << "no hint under the words";
  EXPECT_EQ(PixelsNear(before, rowsTop, rowsBottom, 0x2470D1), 0) << "a word is marked before any is chosen";
  Keys({VK_DOWN});
  tw::testing::DibCanvas chosen(kWidth, kHeight);
  look(chosen);
  // The bound is 622 * 10 = 6220 pixels, as much as ten full pixel rows of the window, so a few
  // coloured letters would not be enough to pass.
  EXPECT_GT(PixelsNear(chosen, rowsTop, rowsBottom, 0x2470D1), kWidth * 10) << "the chosen word's row is not marked";
}

// The main window is a real one, because activation is a matter between windows of the thread and
// could not be observed with a mere record.
TEST_F(PortalFieldWindowTest, EscapeHandsTheActivationBackToTheMainWindow) {
  ComPtr<YzWindow> main = YzWindow::Make();
  ASSERT_TRUE(main->CreateWithClass(0, u"PortalFieldTestMainWindow", u"", WS_OVERLAPPEDWINDOW, nullptr));
  ShowWindow(main->Window(), SW_SHOW);
  // The main window is registered by name before the field opens, which gives the field a way to
  // find it when Escape is pressed.
  fields.model.widgets->Register(u"MainWindow", static_cast<YzIWindow*>(main.Get()));
  OpenAndType(u"word");
  // Establishes the starting point: the focus is in the field, so the main window can be active at
  // the end only if the activation has moved.
  ASSERT_EQ(GetFocus(), field->EditBox());
  Keys({VK_ESCAPE});
  EXPECT_FALSE(IsWindowVisible(field->Window()));
  EXPECT_EQ(GetActiveWindow(), main->Window()) << "the next click on the tool bar would only activate the window";
  // Taken down from the dependent end: first the field's windows, then the registration, then the
  // main window, so that the name does not outlive the window it stands for.
  field->DestroyWindows();
  fields.model.widgets->Unregister(u"MainWindow");
  DestroyWindow(main->Window());
}

// The expected top is the larger of the button's top and the main window's top: 122 stays, while 0
// and 20 are raised to 50. The field is 622 wide and flush with the right edge, so its left is
// 1300 - 622 = 678.
TEST(PortalFieldPlace, TheFieldWindowOpensOnTheToolBarRowOfTheAddressButton) {
  const RECT main{100, 50, 1300, 850};
  struct Case {
    const char* what;
    RECT anchor;
    LONG top;
  } cases[] = {
      {"the tool bar under a tall tab strip", {400, 122, 900, 148}, 122},
      {"the tool bar as the top row", {400, 50, 900, 76}, 50},
      {"the address button not laid out", {0, 0, 0, 0}, 50},
      {"a button reported above the window", {400, 20, 900, 46}, 50},
  };
  for (const Case& c : cases) {
    const RECT place = portal_field::FieldWindowPlace(main, c.anchor, 200);
    EXPECT_EQ(place.top, c.top) << c.what;
    EXPECT_EQ(place.bottom, c.top + 200) << c.what;
    EXPECT_EQ(place.right, 1300) << c.what;
    EXPECT_EQ(place.left, 1300 - 622) << c.what;
  }
  // A window narrower than the field keeps it inside.
  const RECT narrow = portal_field::FieldWindowPlace(RECT{100, 50, 580, 690}, RECT{400, 122, 500, 148}, 200);
  // This main window is 480 wide. Flush right, the field would start at 580 - 622 = -42, so its
  // left edge is held at 100 and it becomes narrower.
  EXPECT_EQ(narrow.left, 100);
  EXPECT_EQ(narrow.right, 580);
}

// BuildOpenOptions is static and reads the setting and the active tab itself, so no field window
// has to be opened.
TEST_F(PortalFieldWindowTest, OpenOptionsFollowTheNewWindowSettingAndTheActiveTab) {
  fields.model.properties.values[u"client.AddressBarSetting-CreateNewWindow"] = u"true";
  auto options = YziStringDictionary::Create();
  PortalFieldWindow::BuildOpenOptions(options.Get());
  const auto texts = portal_field_testing::TextsOf(options.Get());
  EXPECT_EQ(texts.at(u"new"), u"true");
  EXPECT_EQ(texts.at(u"from-tab-guid"), tabId);
  // A null dictionary has to be accepted; the test passes this line simply by getting past it.
  PortalFieldWindow::BuildOpenOptions(nullptr);
}

}  // namespace

namespace {

// Adds three engines with one-letter shortcuts. The default is named by its action, not by its id,
// so the setting has to equal the ActionName of one of the engines for that one to be taken as
// default.
class PortalFieldServicesTest : public PortalFieldWindowTest {
 protected:
  PortalFieldServicesTest() {
    fields.model.properties.values[u"client.SearchBarSetting-DefaultEngineAction"] = u"TarnwickSearch";
    fields.search->engines = {
        {u"{A}", {{u"Name", u"Tarnwick"}, {u"ActionName", u"TarnwickSearch"}, {u"Shortcut", u"t"}}},
        {u"{B}", {{u"Name", u"Books"}, {u"ActionName", u"BookSearch"}, {u"Shortcut", u"b"}}},
        {u"{C}", {{u"Name", u"Clips"}, {u"ActionName", u"ClipSearch"}, {u"Shortcut", u"c"}}},
    };
  }
  // At least one search must have been recorded, since back() on an empty list is undefined. The
  // reference is good until the next search is added.
  const portal_field_testing::RecordingSearchManager::SearchCall& LastSearch() { return fields.search->searches.back(); }
};

// Three engines less the default leave Books and Clips, and the options cell makes three entries.
TEST_F(PortalFieldServicesTest, TheStripHoldsTheEnginesButTheDefaultThenTheOptions) {
  OpenAndType(u"words");
  auto* strip = field->Services();
  ASSERT_EQ(strip->Entries().size(), 3u);
  EXPECT_EQ(strip->Entries()[0].displayName, u"Books");
  EXPECT_EQ(strip->Entries()[2].kind, portal_field::SearchServiceEntry::kOptions);
  EXPECT_EQ(strip->GetDefaultEntry().engineId, u"{A}");
  strip->SelectPrevious();
  EXPECT_EQ(strip->Selection(), -1) << "no selection stays none";
  // Starting from -1, the four steps give 0, 1, 2 and 2 again: the end does not wrap round.
  for (int i = 0; i < 4; ++i) strip->SelectNext();
  EXPECT_EQ(strip->Selection(), 2) << "the last entry stays selected";
  strip->ResetSelection();
  fields.search->engines.clear();
  // The strip keeps its own entries, so emptying the engine list shows after a Rebuild.
  strip->Rebuild();
  EXPECT_EQ(strip->Entries().size(), 1u) << "only the options cell";
}

// A lower-case shortcut and a blank pick the engine by id and are cut from the words; a capital B
// is ordinary text. The arrow keys leave the engine at the default and change the action. Right,
// Right, Left, Left goes 0, 1, 0 and back to none, so the default action returns.
TEST_F(PortalFieldServicesTest, KeysChooseTheEngineTheWordsAreSearchedWith) {
  const struct {
    std::u16string typed;
    std::vector<WPARAM> keys;
    std::u16string engine, words, action;
  } cases[] = {
      {u"b some words", {}, u"{B}", u"some words", u"BookSearch"},
      {u"B some words", {}, PortalFieldWindow::kDefaultEngine, u"B some words", u"TarnwickSearch"},
      {u"plain", {VK_RIGHT}, PortalFieldWindow::kDefaultEngine, u"plain", u"BookSearch"},
      {u"plain", {VK_RIGHT, VK_RIGHT, VK_LEFT, VK_LEFT}, PortalFieldWindow::kDefaultEngine, u"plain", u"TarnwickSearch"},
  };
  for (const auto& c : cases) {
    // The helper leaves the caret behind the last character, which is where Right is expected to
    // move along the strip.
    OpenAndType(c.typed);
    for (WPARAM key : c.keys) field->OnKeyDown(key);
    field->OnKeyDown(VK_RETURN);
    ASSERT_FALSE(fields.search->searches.empty());
    EXPECT_EQ(LastSearch().engine, c.engine) << tw::Utf16ToUtf8(c.typed);
    EXPECT_EQ(LastSearch().words, c.words) << tw::Utf16ToUtf8(c.typed);
    EXPECT_EQ(LastSearch().options.at(u"action"), c.action) << tw::Utf16ToUtf8(c.typed);
  }
  // The newest words come first. The last two cases both put "plain" in, at 0 and 1, so index 2 is
  // the second case.
  EXPECT_EQ(fields.searchHistory->words.front(), u"plain");
  EXPECT_EQ(fields.searchHistory->words[2], u"B some words") << "the history keeps the keyword";
}

// No Enter is sent: the number itself starts the search and closes the field. With Books and Clips
// in the strip, 2 means Clips, and 9 falls to the default engine.
TEST_F(PortalFieldServicesTest, CtrlAndANumberSearchesWithThatEngineAtOnce) {
  const struct {
    WPARAM key;
    std::u16string action;
  } cases[] = {{'2', u"ClipSearch"}, {'9', u"TarnwickSearch"}};
  // The window is not made until the field is first shown.
  ASSERT_EQ(field->Window(), nullptr);
  for (const auto& c : cases) {
    OpenAndType(u"numbered");
    // Ctrl held down as the user holds it: the key hook reads the key state.
    tw::InjectKey(VK_CONTROL, true);
    // A thread's key state changes as it takes key messages from its queue, so without this pump
    // Ctrl would still seem to be up.
    tw::testing::PumpMessages();
    field->OnKeyDown(c.key);
    // Ctrl has to be up again before the next case types, and must not stay down after the test.
    tw::InjectKey(VK_CONTROL, false);
    tw::testing::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(field->Window()));
    EXPECT_EQ(LastSearch().options.at(u"action"), c.action);
  }
}

}  // namespace

namespace {

// Going forward stops at the ends of words, going back at their starts: from 0 the stops are 3 and
// 7, from 7 they are 4 and 0. At either end of the text the position stays.
TEST(PortalFieldWords, CaretStopsAndDoubleClickRunsFollowTheWords) {
  const std::u16string text = u"abc def";
  EXPECT_EQ(portal_field::NextWordStop(text, 0), 3u);
  EXPECT_EQ(portal_field::NextWordStop(text, 3), 7u);
  EXPECT_EQ(portal_field::NextWordStop(text, 7), 7u);
  EXPECT_EQ(portal_field::PreviousWordStop(text, 7), 4u);
  EXPECT_EQ(portal_field::PreviousWordStop(text, 4), 0u);
  EXPECT_EQ(portal_field::PreviousWordStop(text, 0), 0u);
  EXPECT_EQ(portal_field::NextWordStop(u"ab, ", 2), 4u) << "separators at the end run to the end";
  const struct {
    // Runs are half open. Position 5 lies in "def" and gives 4 to 7, the blank at 3 is a run of
    // its own, and position 7, behind the last character, gives an empty run.
    std::size_t at, start, end;
  } runs[] = {{5, 4, 7}, {3, 3, 4}, {0, 0, 3}, {7, 7, 7}};
  for (const auto& r : runs)
    EXPECT_EQ(portal_field::RunAround(text, r.at), std::make_pair(r.start, r.end)) << r.at;
}

// Adds what mouse and caret tests need: modifier keys held down, the selection read from the edit
// box, and screen points computed from the text.
class PortalFieldEditingTest : public PortalFieldWindowTest {
 protected:
  tw::testing::VirtualClock clock;
  // Equal numbers mean a bare caret. EM_GETSEL does not tell at which end of a selection the caret
  // stands.
  std::pair<DWORD, DWORD> Selection() {
    DWORD start = 0, end = 0;
    SendMessageW(field->EditBox(), EM_GETSEL, WPARAM(&start), LPARAM(&end));
    return {start, end};
  }
  // Every press needs its release, since the state is not put back at the end of a test.
  void Hold(BYTE key, bool down) {
    tw::InjectKey(key, down);
    tw::testing::PumpMessages();
  }
  // The screen point over the character at `index` of the edit box.
  POINT OverCharacter(std::size_t index) {
    HDC dc = GetDC(field->EditBox());
    // A fresh device context has the system font selected; measuring with that would give widths
    // other than those the edit box draws with.
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(field->EditBox(), WM_GETFONT, 0, 0)));
    const std::u16string text = field->GetText();
    SIZE before{}, with{};
    // The middle of a character lies halfway between the width of the text before it and the width
    // including it: for index 5 of "abc def", between "abc d" and "abc de". `index` must be less
    // than the length of the text.
    GetTextExtentPoint32W(dc, text.c_str(), int(index), &before);
    GetTextExtentPoint32W(dc, text.c_str(), int(index + 1), &with);
    ReleaseDC(field->EditBox(), dc);
    POINT point{(before.cx + with.cx) / 2, 2};
    // The mouse hook is given screen coordinates, while the measured point is relative to the edit
    // box.
    ClientToScreen(field->EditBox(), &point);
    return point;
  }
};

TEST_F(PortalFieldEditingTest, CtrlArrowsMoveTheCaretByWordsAndShiftExtendsTheSelection) {
  OpenAndType(u"abc def");
  // Typing left the caret at 7, so it is put back to 0 to start the walk.
  SendMessageW(field->EditBox(), EM_SETSEL, 0, 0);
  Hold(VK_CONTROL, true);
  EXPECT_TRUE(field->OnKeyDown(VK_RIGHT));
  EXPECT_EQ(Selection(), std::make_pair(DWORD(3), DWORD(3)));
  field->OnKeyDown(VK_RIGHT);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(7), DWORD(7)));
  field->OnKeyDown(VK_LEFT);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(4), DWORD(4)));
  field->OnKeyDown(VK_LEFT);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(0)));
  // Ctrl is still down here. The caret is at 0, which becomes the fixed end, so two steps stretch
  // the selection to 3 and then to 7.
  Hold(VK_SHIFT, true);
  field->OnKeyDown(VK_RIGHT);
  field->OnKeyDown(VK_RIGHT);
  EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(7))) << "Ctrl+Shift+Right twice selects the whole text";
  Hold(VK_SHIFT, false);
  Hold(VK_CONTROL, false);
  // False means the field did not take the key, which leaves it to the edit box.
  EXPECT_FALSE(field->OnKeyDown(VK_LEFT)) << "a plain arrow is the edit box's";
}

TEST_F(PortalFieldEditingTest, ADoubleClickSelectsTheRunUnderTheMouseAndAThirdClickEverything) {
  OpenAndType(u"abc def");
  EXPECT_TRUE(field->OnMouseHook(WM_LBUTTONDBLCLK, OverCharacter(5)));
  EXPECT_EQ(Selection(), std::make_pair(DWORD(4), DWORD(7)));
  // The clock has not moved since the double click, so this press still falls within the
  // double-click time and counts as the third.
  EXPECT_TRUE(field->OnMouseHook(WM_LBUTTONDOWN, OverCharacter(5))) << "the third click is swallowed";
  EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(7)));
  field->OnMouseHook(WM_LBUTTONUP, OverCharacter(5));
  // One millisecond past the double-click time ends the series, so the next double click starts
  // afresh instead of continuing it.
  clock.Advance(GetDoubleClickTime() + 1);
  EXPECT_TRUE(field->OnMouseHook(WM_LBUTTONDBLCLK, OverCharacter(3)));
  EXPECT_EQ(Selection(), std::make_pair(DWORD(3), DWORD(4))) << "the blank alone";
  // Dragging after the double click extends the selection by whole runs.
  field->OnMouseHook(WM_MOUSEMOVE, OverCharacter(5));
  // The blank's run 3 to 4 is joined with the run 4 to 7 under the mouse, giving 3 to 7 although
  // the mouse is in the middle of "def".
  EXPECT_EQ(Selection(), std::make_pair(DWORD(3), DWORD(7)));
  field->OnMouseHook(WM_LBUTTONUP, OverCharacter(5));
  field->OnMouseHook(WM_MOUSEMOVE, OverCharacter(0));
  EXPECT_EQ(Selection(), std::make_pair(DWORD(3), DWORD(7))) << "the button is up";
}

}  // namespace

namespace {

// Nine intervals make the whole fade. The keyboard request is recorded from before the opening, so
// one sent too early would be noticed.
TEST_F(PortalFieldEditingTest, TheBackdropFadesInStepByStepThenAsksForTheSoftKeyboard) {
  std::vector<std::map<std::u16string, std::u16string>> keyboard;
  fields.model.Record(u"PortalField.SoftKeyboard", &keyboard);
  OpenAndType(u"example");
  ASSERT_TRUE(field->Backdrop()->Window());
  EXPECT_TRUE(IsWindowVisible(field->Backdrop()->Window()));
  // One interval at a time with a pump in between, so that each step is handled on its own; a
  // single long jump would not show the stages.
  for (int step = 0; step < 8; ++step) {
    clock.Advance(portal_field::PortalFieldBackdrop::kFadeInterval);
    tw::testing::PumpMessages();
  }
  EXPECT_EQ(field->Backdrop()->Alpha(), 240);
  EXPECT_TRUE(keyboard.empty()) << "not before it is all there";
  clock.Advance(portal_field::PortalFieldBackdrop::kFadeInterval);
  tw::testing::PumpMessages();
  EXPECT_TRUE(field->Backdrop()->FadedIn());
  // A further pump delivers anything the last step left in the queue before the requests are
  // counted.
  tw::testing::PumpMessages();
  ASSERT_EQ(keyboard.size(), 1u);
  EXPECT_EQ(keyboard[0][u"visible"], u"true");
  // Hiding also puts the alpha back to 0, so that another opening starts the fade from nothing.
  field->Hide();
  EXPECT_FALSE(IsWindowVisible(field->Backdrop()->Window()));
  EXPECT_EQ(field->Backdrop()->Alpha(), 0);
}

TEST_F(PortalFieldEditingTest, PasteAndGoOpensTheClipboardsAddressWithoutTypingIt) {
  OpenAndType(u"typed");
  ASSERT_TRUE(SetClipboardText(field->Window(), u"http://pasted.test/"));
  field->EditBehaviour()->RunMenuCommand(0x7D05);
  // The opening is waited for while messages are pumped, so it need not have happened when
  // RunMenuCommand returns.
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return Opened(u"http://pasted.test/"); }));
  EXPECT_FALSE(IsWindowVisible(field->Window()));
  std::vector<std::map<std::u16string, std::u16string>> popups;
  // Recording starts after the first command, so the one popup counted belongs to the second. The
  // clipboard still holds the address from above.
  fields.model.Record(u"PopupFrame.Create", &popups);
  OpenAndType(u"typed");
  field->EditBehaviour()->RunMenuCommand(0x7D06);
  tw::testing::PumpMessages();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0][u"uri"], u"http://pasted.test/");
  EXPECT_EQ(field->GetText(), u"http://pasted.test/") << "the popup's address shows in the field";
}

}  // namespace

namespace {

// Replaces the three engines with nine. The default action set by the base fixture matches none of
// them, so none is left out of the strip and the options cell becomes the tenth entry.
class PortalFieldStripTest : public PortalFieldServicesTest {
 protected:
  PortalFieldStripTest() {
    fields.search->engines.clear();
    for (int i = 0; i < 9; ++i)
      fields.search->engines.push_back({tw::WideFormat(u"{E%d}", i), {{u"Name", tw::WideFormat(u"Engine %d", i)},
                                                                     {u"ActionName", tw::WideFormat(u"Search%d", i)}}});
  }
  tw::testing::VirtualClock clock;
};

// Seven cells are in view at a time, so with ten entries the first visible one can be at most 10 -
// 7 = 3.
TEST_F(PortalFieldStripTest, TheStripScrollsACellAtATimeWithTheSelectionAndTheWheel) {
  OpenAndType(u"words");
  auto* strip = field->Services();
  ASSERT_EQ(strip->Entries().size(), 10u) << "nine engines and the options";
  for (int i = 0; i < 8; ++i) strip->SelectNext();
  EXPECT_EQ(strip->Selection(), 7);
  // Eight steps from none select entry 7. Cells 0 to 6 were in view, so the strip has to move on
  // by one.
  EXPECT_EQ(strip->FirstVisible(), 1) << "the selected cell stays in view";
  EXPECT_GT(strip->ScrollOffset(), 0) << "and slides there";
  // The slide gets 200 ms in steps of 10, each followed by a pump, and must have come to rest by
  // then.
  for (int i = 0; i < 20; ++i) {
    clock.Advance(10);
    tw::testing::PumpMessages();
  }
  EXPECT_EQ(strip->ScrollOffset(), 0);
  // Each message is one wheel notch down; WORD(-120) puts the negative delta into the high word.
  // The first visible cell goes 1, 2, 3 and stays there, while the selection goes from 7 to 9.
  for (int i = 0; i < 5; ++i) SendMessageW(strip->Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
  EXPECT_EQ(strip->FirstVisible(), 3) << "no further than the last seven cells";
  EXPECT_EQ(strip->Selection(), 9);
  SendMessageW(strip->Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(strip->FirstVisible(), 2);
  EXPECT_EQ(strip->Selection(), 8) << "the selection moves with the cells";
}

}  // namespace

namespace {

// The tab strip's title pop-up finds the field's window among the process's top-level windows
// by its class, to stay below it; a class of another name left the pop-up over the field.
TEST_F(PortalFieldWindowTest, TheFieldsWindowsCarryTheClassNamesTheOtherWindowsLookFor) {
  OpenAndType(u"abc");
  // The callback has no captures, so that it can be passed as a plain function pointer; its result
  // comes back through this struct.
  struct Search {
    HWND found = nullptr;
  } search;
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        WCHAR name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::u16string(name) != u"PortalFieldWindow") return TRUE;
        reinterpret_cast<Search*>(data)->found = window;
        // Returning FALSE ends the enumeration at the first window of that class.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  EXPECT_EQ(search.found, field->Window());
  WCHAR edit[64] = {};
  GetClassNameW(field->EditBox(), edit, 64);
  EXPECT_EQ(std::u16string(edit), u"PortalFieldEdit");
}

}  // namespace
