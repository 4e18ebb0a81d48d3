// The suggestion window under another component's edit: its groups and their shares, the keys
// and the mouse, and the web suggestions of the loopback stand-in, driven through the commands of
// "SuggestPlugin" as the popup frame's address edit drives it.
#include <gtest/gtest.h>

#include <thread>

#include "HttpNetworkService.h"
#include "LoopbackHttpServer.h"
#include "PortalFieldTestSupport.h"
#include "SuggestPlugin.h"
#include "TranslatorService.h"
#include "core_library/RefHolder.h"
#include "core_library/testing/NullPlugins.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using portal_field::SuggestPlugin;
using portal_field::SuggestWindow;

// Visited pages: every page whose address holds the text, newest first.
class FakeHistory final : public tw::ComObject<FakeHistory, core_library::testing::NullHistoryManager> {
 public:
  // The id is the page's position in `pages`, not among the matches: if only pages[1] holds the
  // text, its entry has id "1". RemoveEntry gets that id back, so a test can tell from it which
  // page was meant.
  STDMETHODIMP Query(LPCWSTR text, YzIArray** out) override {
    auto array = YziArray::Create();
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (pages[i].find(text) != std::u16string::npos) {
        auto entry = tab::MakeParameters({{u"id", tw::WideFormat(u"%d", int(i))}, {u"uri", pages[i]}, {u"name", u"Title"}});
        array->Add(static_cast<YzIStringDictionary*>(entry.Get()));
      }
    *out = ComPtr<YzIArray>(std::move(array)).Detach();
    return S_OK;
  }
  // Only notes the id. `pages` stays as it is, so a later Query still finds the entry.
  STDMETHODIMP RemoveEntry(LPCWSTR id) override {
    removed.push_back(id);
    return S_OK;
  }
  std::vector<std::u16string> pages, removed;
};

// Drives a SuggestPlugin against a model with typed addresses, visited pages and search words, and
// collects the events its window fires. The commands take the handle of a real, focused edit
// control, which the plugin does not own.
class SuggestWindowTest : public ::testing::Test {
 protected:
  SuggestWindowTest() {
    EXPECT_TRUE(server.Start());
    fields.model.core.Add("TranslatorService", ComPtr<YzITranslatorService>(translator.Get()).Detach());
    fields.model.core.Add("HttpNetworkService", ComPtr<YzIHttpNetworkService>(network.Get()).Detach());
    fields.model.plugins.Add("HistoryManager", static_cast<YzIHistoryManager*>(history.Get()));
    fields.model.plugins.Add("SuggestPlugin", static_cast<YzIRunnablePlugin*>(plugin.Get()));
    // Twenty lies above the fifteen rows the sharing test expects, so this setting is not what
    // limits them. Three lies below the five search words stored there, so the cut in search mode
    // can be seen.
    fields.model.properties.values[u"client.AddressBarSetting-ListCount"] = u"20";
    fields.model.properties.values[u"client.SearchBarSetting-ListCount"] = u"3";
    edit = CreateWindowExW(0, u"EDIT", u"", WS_POPUP | WS_VISIBLE, 100, 100, 200, 20, nullptr, nullptr, nullptr, nullptr);
    SetFocus(edit);
    // Record is given the address of the vector in `seen`. A std::map does not move its values
    // when further names are inserted, so the three addresses stay valid.
    for (auto name : {u"SuggestWindow.OnShowWindow", u"SuggestWindow.OnSelectChange", u"SuggestWindow.OnFixKeyword"})
      fields.model.Record(name, &seen[name]);
  }
  // The list window is destroyed first, while the edit it was opened for still exists.
  ~SuggestWindowTest() override {
    plugin->Window()->DestroyList();
    DestroyWindow(edit);
  }
  // Parameters are texts only, so the edit's handle travels as a pointer printed to a string and
  // the place and width as decimal numbers. Only the HRESULT is returned; the result object is
  // dropped.
  HRESULT Command(const std::u16string& event, const std::u16string& text, const std::u16string& mode = u"all") {
    UnknownPtr result;
    return plugin->Run(tab::MakeParameters({{u"event", event},
                                            {u"text", text},
                                            {u"mode", mode},
                                            {u"edit", std::u16string(PointerToCString(UINT_PTR(edit)).GetString())},
                                            {u"x", u"10"},
                                            {u"y", u"40"},
                                            {u"width", u"300"}})
                           .Get(),
                       result.Put());
  }
  // Row counts in group order: index 0 holds typed addresses, 1 visited pages and 2 search words.
  // {0, 2, 1, 0} therefore means two pages and one search word.
  std::vector<std::size_t> Counts() {
    std::vector<std::size_t> counts;
    for (int group = 0; group < SuggestWindow::kGroups; ++group) counts.push_back(window()->Rows(group).size());
    return counts;
  }
  SuggestWindow* window() { return plugin->Window(); }
  // The screen point in the middle of the list's row at `y` rows from its top.
  POINT RowPoint(int rows) {
    // Title rows count as rows here. With a row height of 20, RowPoint(1) lies 20 + 10 = 30 pixels
    // below the top of the window, the middle of the second row.
    RECT place{};
    GetWindowRect(window()->Window(), &place);
    return POINT{place.left + 20, place.top + rows * window()->RowHeight() + window()->RowHeight() / 2};
  }

  tw::standins::LoopbackHttpServer server;
  portal_field_testing::FieldModel fields;
  ComPtr<TranslatorService> translator = TranslatorService::Create();
  ComPtr<HttpNetworkService> network = HttpNetworkService::Create();
  ComPtr<FakeHistory> history = FakeHistory::Make();
  ComPtr<SuggestPlugin> plugin = SuggestPlugin::Make();
  HWND edit = nullptr;
  // Event name to its firings in order, each firing being the map of its parameters. Tests pump
  // messages before they read it.
  std::map<std::u16string, std::vector<std::map<std::u16string, std::u16string>>> seen;
};

// Twelve typed addresses leave three of fifteen rows, split into two pages and one word; fifteen
// leave none. Without typed ones, eight of the ten pages and all five words appear, so a list can
// end at thirteen rows although more pages match.
TEST_F(SuggestWindowTest, TypedAddressesComeFirstAndTheOthersShareWhatIsLeftOfFifteen) {
  for (int i = 0; i < 10; ++i) history->pages.push_back(tw::WideFormat(u"http://site.test/seen%d", i));
  for (int i = 0; i < 5; ++i) fields.searchHistory->words.push_back(tw::WideFormat(u"site word %d", i));
  const struct {
    int typed;
    std::vector<std::size_t> counts;
  } cases[] = {{12, {12, 2, 1, 0}}, {15, {15, 0, 0, 0}}, {0, {0, 8, 5, 0}}};
  for (const auto& c : cases) {
    // The typed history lasts across the cases and has to be emptied, while the ten pages and five
    // words stay the same for all three.
    fields.history->Clear();
    for (int i = 0; i < c.typed; ++i) fields.history->Add(tw::WideFormat(u"http://site.test/typed%d", i).c_str());
    ASSERT_EQ(Command(u"Toggle", u"site"), S_OK);
    EXPECT_EQ(Counts(), c.counts) << c.typed;
    EXPECT_TRUE(IsWindowVisible(window()->Window()));
    // Closes the list so that the next case's Toggle starts from a hidden window.
    Command(u"Hide", u"");
    EXPECT_FALSE(window()->Active());
  }
  // Searching lists only search words, as many as their setting allows.
  ASSERT_EQ(Command(u"Toggle", u"site", u"search"), S_OK);
  EXPECT_EQ(Counts(), (std::vector<std::size_t>{0, 0, 3, 0}));
  // The cases above also showed the window, so the checks below look at the last recorded firing,
  // the one from search mode.
  tw::testing::PumpMessages();
  ASSERT_FALSE(seen[u"SuggestWindow.OnShowWindow"].empty());
  EXPECT_EQ(seen[u"SuggestWindow.OnShowWindow"].back()[u"mode"], u"search");
  EXPECT_EQ(seen[u"SuggestWindow.OnShowWindow"].back()[u"edit"], std::u16string(PointerToCString(UINT_PTR(edit)).GetString()));
}

TEST_F(SuggestWindowTest, UpAndDownRunThroughEveryGroupAndDeleteRemovesALocalEntry) {
  history->pages = {u"http://a.test/1", u"http://a.test/2"};
  fields.searchHistory->words = {u"a.test words"};
  ASSERT_EQ(Command(u"Toggle", u"a.test"), S_OK);
  ASSERT_EQ(Counts(), (std::vector<std::size_t>{0, 2, 1, 0}));
  // A place is {row, group}. Group 1 has two rows and group 2 has one, so Down goes from {1, 1} to
  // {0, 2}, skips the empty groups and then leaves the list. Up from nowhere enters again at the
  // last row.
  const struct {
    WPARAM key;
    SuggestWindow::Place place;
  } steps[] = {{VK_DOWN, {0, 1}}, {VK_DOWN, {1, 1}}, {VK_DOWN, {0, 2}}, {VK_DOWN, SuggestWindow::kNowhere},
               {VK_UP, {0, 2}}, {VK_UP, {1, 1}}};
  for (const auto& step : steps) {
    EXPECT_FALSE(window()->OnKeyDown(step.key)) << "the edit sees the arrows too";
    EXPECT_EQ(window()->Selection(), step.place);
  }
  tw::testing::PumpMessages();
  const auto& changes = seen[u"SuggestWindow.OnSelectChange"];
  ASSERT_EQ(changes.size(), 6u);
  EXPECT_EQ(changes[3].at(u"keyword"), u"") << "leaving the list";
  EXPECT_EQ(changes[5].at(u"keyword"), u"http://a.test/2");
  // The selection stands on {1, 1}, the second page, whose id in FakeHistory is "1". Unlike the
  // arrows, Delete is swallowed here, so the edit does not also delete a character.
  EXPECT_TRUE(window()->OnKeyDown(VK_DELETE));
  EXPECT_EQ(history->removed, std::vector<std::u16string>{u"1"});
  // The pump lets the injected Alt take effect before Down is handled. It is released again below
  // so that it does not stay pressed for whatever runs next.
  tw::InjectKey(VK_MENU, true);
  tw::testing::PumpMessages();
  EXPECT_TRUE(window()->OnKeyDown(VK_DOWN)) << "Alt+Down closes the list and is swallowed";
  tw::InjectKey(VK_MENU, false);
  tw::testing::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(window()->Window()));
  tw::testing::PumpMessages();
  EXPECT_EQ(seen[u"SuggestWindow.OnShowWindow"].back()[u"visible"], u"false");
}

TEST_F(SuggestWindowTest, AClickElsewhereHidesTheListAndReleasingOverARowFixesItsKeyword) {
  history->pages = {u"http://b.test/1"};
  ASSERT_EQ(Command(u"Toggle", u"b"), S_OK);
  // Mode "all" without typed addresses: the history group has its title row.
  const POINT row = RowPoint(1);
  EXPECT_EQ(window()->HitTest(row), (SuggestWindow::Place{0, 1}));
  EXPECT_TRUE(window()->OnMouseHook(WM_LBUTTONDOWN, row)) << "the press on a row is the list's";
  // The keyword is fixed on the release, not on the press, and the list closes with it.
  window()->OnMouseHook(WM_LBUTTONUP, row);
  tw::testing::PumpMessages();
  ASSERT_EQ(seen[u"SuggestWindow.OnFixKeyword"].size(), 1u);
  EXPECT_EQ(seen[u"SuggestWindow.OnFixKeyword"][0][u"keyword"], u"http://b.test/1");
  EXPECT_FALSE(window()->Active());
  ASSERT_EQ(Command(u"Toggle", u"b"), S_OK);
  // The point lies far outside the list. The hook returns false, so the press still reaches what
  // lies under it, and the list is hidden.
  EXPECT_FALSE(window()->OnMouseHook(WM_LBUTTONDOWN, POINT{5000, 5000}));
  EXPECT_FALSE(IsWindowVisible(window()->Window()));
}

TEST_F(SuggestWindowTest, WebSuggestionsArriveAfterTheTypingPausesWithoutTheKeywordItself) {
  auto& values = fields.model.properties.values;
  values[u"client.Suggest-Enable"] = u"true";
  values[u"client.SearchBarSetting-DefaultEngineAction"] = u"TarnwickSearch";
  values[u"client.Suggest-ResultEncode"] = u"UTF8";
  values[u"client.Suggest-Request"] = tw::Utf8ToUtf16(server.Url("/suggest?q=%s"));
  // The first line repeats the keyword and six others follow. The keyword is left out and five
  // rows are the limit, so w1 to w5 appear and w6 does not.
  server.AddPage("/suggest", "word\nw1\nw2\nw3\nw4\nw5\nw6\n", "text/plain");
  // In shortcut mode the engine's shortcut word is not looked up.
  UnknownPtr result;
  // Built by hand because Command has no `shortcut` argument. With the flag set, "g word" gives
  // the keyword "word".
  plugin->Run(tab::MakeParameters({{u"event", u"Update"}, {u"text", u"g word"}, {u"shortcut", u"true"}, {u"mode", u"all"},
                                   {u"edit", std::u16string(PointerToCString(UINT_PTR(edit)).GetString())}})
                  .Get(),
              result.Put());
  EXPECT_EQ(window()->Keyword(), u"word");
  // The request waits for a pause in typing and is answered over the network, so messages have to
  // be pumped until the rows are there.
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !window()->Rows(SuggestWindow::kWebGroup).empty(); }));
  std::vector<std::u16string> shown;
  for (const auto& row : window()->Rows(SuggestWindow::kWebGroup)) shown.push_back(row.uri);
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"w1", u"w2", u"w3", u"w4", u"w5"}));
  EXPECT_TRUE(IsWindowVisible(window()->Window()));
  EXPECT_EQ(server.requests(), 1);
}

TEST_F(SuggestWindowTest, ACallFromAnotherThreadChangesTheWindowOnlyOnTheUiThread) {
  UnknownPtr result;
  plugin->Run(tab::MakeParameters({{u"event", u"Other"}, {u"mode", u"all"}, {u"shortcut", u"true"}}).Get(), result.Put());
  EXPECT_TRUE(window()->ShortcutMode()) << "an unknown command still takes the common arguments";
  // The first call names no mode and the second names "search", so only the second can change the
  // mode. Joining here ends both calls before anything is checked.
  std::thread([&] {
    UnknownPtr fetched;
    plugin->Run(tab::MakeParameters({{u"event", u"GetSuggestList"}, {u"text", u"x"}}).Get(), fetched.Put());
    plugin->Run(tab::MakeParameters({{u"event", u"GetSuggestList"}, {u"text", u"x"}, {u"mode", u"search"}}).Get(),
                fetched.Put());
  }).join();
  // Both calls have returned, but this thread has not pumped since, so the change is still waiting
  // and the old mode must show. The pump in the next check lets it through.
  EXPECT_EQ(window()->Mode(), u"all") << "not from the worker";
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return window()->Mode() == u"search"; }));
  EXPECT_TRUE(window()->ShortcutMode()) << "a fetch that names no shortcut leaves the flag";
}

}  // namespace
