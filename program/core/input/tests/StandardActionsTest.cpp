// The standard actions: entered with the registry when the client has loaded and removed when it
// finalizes, run by name; the handlers of the two tables on a page of the fake engine (zoom,
// refresh, switches, the mail and translation addresses built from a page's texts); and the
// tab controller's own actions and what each does to a model of three groups.
#include <gtest/gtest.h>

#include <set>

#include "ActionImpl.h"
#include "ActionTestSupport.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/ShellExecuteLog.h"
#include "platform/testing/VirtualClock.h"

namespace {

using action_testing::ActionModel;
using action_testing::Texts;
using tab_testing::FakeBrowser;

std::set<std::u16string> RegisteredNames(YzIActionManager* registry) {
  std::set<std::u16string> names;
  ComPtr<YzIStringArray> list;
  registry->GetActionNames(list.Put());
  UINT count = 0;
  if (list) list->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    StringPtr name;
    list->GetAt(i, name.Put());
    names.insert(tab::TextOf(name.Get()));
  }
  return names;
}

void FireNow(YzIEventService* events, LPCWSTR id) {
  auto parameters = tab::MakeParameters({});
  events->FireEventNow(id, parameters.Get(), nullptr);
}

class StandardActions : public ::testing::Test {
 protected:
  StandardActions() {
    FireNow(actions.model.events.Get(), u"Client.Loaded");
    tab = actions.model.Open(u"http://a.example/dir/page.html");
    page = static_cast<FakeBrowser*>(input::GetTabBrowser(tab.Get()).Get());
  }
  // Runs a handler of the tables at once with the arguments, on the target tab's page.
  void Handle(const std::u16string& name, tab::TextPairs arguments = {}) {
    auto args = tab::MakeParameters(arguments);
    args->SetValue(u"target-tab-id", tab::IdOf(tab.Get()).c_str());
    impl->Table().at(name)(args.Get());
  }
  ComPtr<YziStringDictionary> OnThePage() const { return tab::MakeParameters({{u"target-tab-id", tab::IdOf(tab.Get())}}); }
  std::u16string PageProperty(const std::u16string& key) const {
    auto it = page->properties.find(key);
    return it == page->properties.end() ? u"(none)" : it->second;
  }

  tw::testing::ScopedPlatformRoot root;
  ActionModel actions;
  ComPtr<input::ActionImpl> impl = ComPtr<input::ActionImpl>(input::ActionImpl::Make());
  ComPtr<YzITab> tab;
  FakeBrowser* page = nullptr;
};

TEST_F(StandardActions, TheTablesAreEnteredWhenTheClientHasLoadedAndRemovedWhenItFinalizes) {
  const std::set<std::u16string> names = RegisteredNames(actions.registry.Get());
  ASSERT_EQ(impl->Table().size(), 50u + 77u + 1u);
  for (const auto& entry : impl->Table()) EXPECT_TRUE(names.count(entry.first)) << tw::Utf16ToUtf8(entry.first);
  // Nothing here prints: an entered "Print" would keep its menu items enabled for nothing.
  EXPECT_FALSE(names.count(u"Print"));
  // A run by name travels the registry's event and task to its handler.
  actions.model.properties.values[u"app.tab.home-url"] = u"http://home.example/";
  ASSERT_EQ(actions.Run(u"GoHome", OnThePage().Get()), S_OK);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return PageProperty(u"uri") == u"http://home.example/"; }));
  FireNow(actions.model.events.Get(), u"Client.Finalize");
  EXPECT_EQ(actions.Run(u"GoHome"), E_NOTIMPL);
  EXPECT_EQ(impl->Run(nullptr, nullptr), E_INVALIDARG);
}

TEST_F(StandardActions, ZoomStepsAndRatiosWriteOnlyWhatTheyAccept) {
  const struct {
    LPCWSTR current;  // null: the page has no ratio
    LPCWSTR action;
    tab::TextPairs arguments;
    LPCWSTR written;  // null: nothing is written
  } cases[] = {
      {u"104", u"ZoomIn", {}, u"110"},
      {u"104", u"ZoomOut", {}, u"90"},
      {nullptr, u"ZoomIn", {}, u"110"},
      {u"25", u"ZoomOut", {}, u"10"},
      {u"15", u"ZoomOut", {}, nullptr},
      {u"5", u"ZoomOut", {}, nullptr},
      {u"100", u"Zoom", {{u"params", u"150"}}, u"150"},
      {u"100", u"Zoom", {{u"ratio", u"abc"}, {u"params", u"150"}}, nullptr},
      {u"100", u"Zoom", {{u"ratio", u"1001"}}, nullptr},
      {u"100", u"Zoom", {{u"ratio", u"99999999999"}}, u"100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(std::u16string(c.action) + u" at " + (c.current ? c.current : u"none")));
    page->properties.erase(u"zoom-ratio");
    if (c.current) page->properties[u"zoom-ratio"] = c.current;
    page->log.clear();
    Handle(c.action, c.arguments);
    if (c.written) {
      EXPECT_EQ(page->log, std::vector<std::u16string>{u"zoom-ratio=" + std::u16string(c.written)});
    } else {
      EXPECT_TRUE(page->log.empty());
    }
  }
}

// A page of the Chromium engine only keeps the ratio it is given: it is zoomed by its command,
// so that Ctrl+plus, Ctrl+minus and Ctrl+0 change what the user sees.
TEST_F(StandardActions, ZoomingAChromiumPageAlsoSendsItTheZoomCommand) {
  tab = actions.model.Open(u"http://c.example/", {{u"new", u"true"}, {u"browser-guid", tab_testing::kChromium}});
  ASSERT_TRUE(tab);
  page = static_cast<FakeBrowser*>(input::GetTabBrowser(tab.Get()).Get());
  ASSERT_EQ(page->Engine(), tab_testing::kChromium);
  const struct {
    LPCWSTR action;
    tab::TextPairs arguments;
    LPCWSTR command;
  } cases[] = {
      {u"ZoomIn", {}, u"Zoom factor=110"},
      {u"ZoomOut", {}, u"Zoom factor=90"},
      {u"Zoom", {{u"params", u"100"}}, u"Zoom factor=100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(c.action));
    page->properties[u"zoom-ratio"] = u"100";
    page->log.clear();
    Handle(c.action, c.arguments);
    ASSERT_EQ(page->log.size(), 2u);
    EXPECT_EQ(page->log[1], c.command);
  }
}

TEST_F(StandardActions, AutomaticRefreshTakesItsIntervalFromTheMenusTextAndRefusesOneBeyondAnHour) {
  // Through the registry, as a menu's item runs it: the interval arrives as "params".
  ASSERT_EQ(actions.Run(u"AutoRefresh(30)", OnThePage().Get()), S_OK);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return tab::TabText(tab.Get(), u"auto-refresh") == u"30"; }));
  Handle(u"AutoRefresh", {{u"action", u"AutoRefresh(15)"}});
  EXPECT_EQ(tab::TabText(tab.Get(), u"auto-refresh"), u"15");
  Handle(u"AutoRefresh", {{u"params", u"3601"}});
  EXPECT_EQ(tab::TabText(tab.Get(), u"auto-refresh"), u"15");
  Handle(u"AutoRefresh", {{u"params", u"3600"}});
  EXPECT_EQ(tab::TabText(tab.Get(), u"auto-refresh"), u"3600");
  Handle(u"StopAutoRefresh");
  EXPECT_EQ(tab::TabText(tab.Get(), u"auto-refresh"), u"0");
}

TEST_F(StandardActions, SwitchesTurnPagePropertiesAndSettingsOver) {
  page->properties[u"__security"] = u"5";
  Handle(u"PageSecurityJava");
  EXPECT_EQ(PageProperty(u"__security"), u"7");
  Handle(u"GlobalSecurityJava");
  Handle(u"GlobalSecurityJava");
  EXPECT_EQ(PageProperty(u"__globalsecurity"), u"0");
  Handle(u"WorkOffline");
  EXPECT_EQ(PageProperty(u"__workoffline"), u"true");
  Handle(u"WorkOffline");
  EXPECT_EQ(PageProperty(u"__workoffline"), u"false");
  Handle(u"DisableAllAutoRefresh");
  EXPECT_EQ(actions.model.properties.values[u"client.StdActions-DisableAllAutoRefresh"], u"true");
  Handle(u"Encode");
  EXPECT_EQ(PageProperty(u"__encode"), u"");
  Handle(u"FontSize", {{u"params", u"3"}});
  EXPECT_EQ(PageProperty(u"font-size"), u"3");
}

TEST_F(StandardActions, GoingUpDropsTheQueryThenClimbsThePathThenTriesTheWwwHost) {
  const struct {
    std::u16string from;
    std::vector<std::u16string> candidates;
  } cases[] = {
      {u"http://a.example.com/d/f.html?q=1", {u"http://a.example.com/d/f.html", u"http://a.example.com/d/",
                                               u"http://a.example.com/", u"http://www.example.com/"}},
      {u"http://example.com/a/", {u"http://example.com/"}},
      {u"http://example.com/", {}},
      {u"http://www.example.com/", {}},
      {u"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(input::BuildParentUris(c.from), c.candidates) << tw::Utf16ToUtf8(c.from);
}

TEST_F(StandardActions, AddressesInATextAreFoundOnceEachWithTheirCutOffSchemesCompleted) {
  const struct {
    std::u16string text;
    std::vector<std::u16string> found;
  } cases[] = {
      {u"see http://a.example/x and http://a.example/x again", {u"http://a.example/x"}},
      {u"www.b.example then https://c.example/", {u"http://www.b.example", u"https://c.example/"}},
      {u"ttp://d.example/ tp://e.example/ ://f.example/", {u"http://d.example/", u"http://e.example/", u"http://f.example/"}},
      {u"\"http://g.example/q\" end", {u"http://g.example/q"}},
      {u"no address here", {}},
      {u"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(input::FindUrisInText(c.text), c.found) << tw::Utf16ToUtf8(c.text);
  // One address opened in a tab: the blanks around it go and a cut-off scheme is completed,
  // but "www." alone is left as it is.
  for (const auto& [typed, opened] : {std::pair{u"  ttp://h.example/ ", u"http://h.example/"}, {u"www.i.example", u"www.i.example"}}) {
    ASSERT_EQ(input::OpenUriInNewTab(typed), S_OK);
    EXPECT_TRUE(tw::testing::PumpUntil([&, wanted = std::u16string(opened)] {
      for (const auto* engine : {actions.model.trident.Get(), actions.model.chromium.Get()})
        for (auto* browser : engine->created)
          if (browser->properties[u"uri"] == wanted) return true;
      return false;
    })) << tw::Utf16ToUtf8(opened);
  }
}

TEST_F(StandardActions, ClosingTabsIsAnnouncedToTheOldPluginsBeforeAndAfter) {
  std::vector<std::map<std::u16string, std::u16string>> notes;
  actions.model.Record(u"EventHelper.Notify", &notes);
  Handle(u"CloseAll");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].at(u"method"), u"OnBeginCloseWindow");
  EXPECT_EQ(notes[1].at(u"method"), u"OnFinishCloseWindow");
  EXPECT_EQ(notes[1].at(u"interface"), u"YIWindowEvent4");
}

// The default mail client as the machine's registry names it, with its command line.
void InstallMailClient(const std::u16string& command) {
  HKEY key = nullptr;
  const auto set = [&](LPCWSTR path, const std::u16string& value) {
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
  };
  set(u"Software\\Clients\\Mail", u"Mailer");
  set(u"Software\\Clients\\Mail\\Mailer\\Protocols\\mailto\\shell\\open\\command", command);
}

TEST_F(StandardActions, MailAndTranslationAddressesCarryThePagesTextsAsEscapedValues) {
  tw::testing::ScriptedBoxes boxes;  // the mail program of the test does not exist
  InstallMailClient(u"\"C:\\Mail\\Mailer.exe\" /compose \"%1\"");
  page->properties[u"title"] = u"Say \"hi\" & C# ?";
  page->properties[u"uri"] = u"http://a.example/?x=1&y=2";
  tw::testing::ShellExecuteLog::Clear();
  Handle(u"SendLink");
  auto records = tw::testing::ShellExecuteLog::Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].file, u"\"c:\\mail\\mailer.exe\"");
  const std::u16string escapedTitle = u"Say%20%22hi%22%20%26%20C%23%20%3f";
  EXPECT_EQ(records[0].parameters, u" /compose \"mailto:?subject=%e3%82%b5%e3%82%a4%e3%83%88%e3%81%ae%e7%b4%b9%e4%bb%8b:" +
                                       escapedTitle + u"&body=" + escapedTitle + u"%0A%0Dhttp://a.example/%3fx%3d1%26y%3d2%0A%0D\"");
  // The selection goes into the translation service's query as one value.
  actions.model.properties.values[u"urls.ini.StringTable-SelectedTextJpnToEng"] = u"http://translate.example/?q=";
  page->properties[u"selected-text"] = u"\u3000 C# x?a&b=c \r\n";
  Handle(u"TranslateSelectedTextJpnToEng");
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    for (auto* browser : actions.model.trident->created)
      if (browser->properties[u"uri"] == u"http://translate.example/?q=C%23%20x%3fa%26b%3dc") return true;
    for (auto* browser : actions.model.chromium->created)
      if (browser->properties[u"uri"] == u"http://translate.example/?q=C%23%20x%3fa%26b%3dc") return true;
    return false;
  }));
}

// The tab menu's "Duplicate tab" on a tab the user is not looking at: the page the user looks at
// stays, and the menu's tab gets a second tab of its own, whatever the setting for opened addresses.
TEST_F(StandardActions, DuplicatingATabOpensItsPageInANewTabAndLeavesTheActiveTabsPage) {
  auto shown = actions.model.Open(u"http://b.example/", {{u"new", u"true"}, {u"activate", u"true"}});
  ASSERT_TRUE(shown);
  INT before = 0;
  actions.model.manager->GetTabCount(&before);
  Handle(u"DuplicateActiveWindow");
  INT after = 0;
  actions.model.manager->GetTabCount(&after);
  EXPECT_EQ(after, before + 1);
  EXPECT_EQ(tab::TabText(shown.Get(), u"uri"), u"http://b.example/");
  EXPECT_EQ(tab::TabText(tab.Get(), u"uri"), u"http://a.example/dir/page.html");
  ComPtr<YzITabGroup> group;
  ASSERT_EQ(actions.model.manager->GetActiveGroup(group.Put()), S_OK);
  INT inGroup = 0;
  group->GetTabCount(&inGroup);
  int copies = 0;
  for (INT i = 0; i < inGroup; ++i) {
    ComPtr<YzITab> each;
    if (SUCCEEDED(group->GetTab(i, each.Put())) && each &&
        tab::TabText(each.Get(), u"uri") == u"http://a.example/dir/page.html")
      ++copies;
  }
  EXPECT_EQ(copies, 2);
}

TEST_F(StandardActions, TheTabControllersActionsAreEnteredAndNewWindowOpensATabWithTheArguments) {
  const std::set<std::u16string> names = RegisteredNames(actions.registry.Get());
  for (LPCWSTR name : {u"NewWindow", u"Close", u"CloseLeftward", u"CloseRightward", u"NextWindow", u"PreviousWindow",
                       u"PopRecentlyHistory", u"NewGroup", u"CloseGroup", u"NextGroup", u"PreviousGroup", u"CloseAllGroup",
                       u"CloseAllGroupExceptActive"})
    EXPECT_TRUE(names.count(name)) << tw::Utf16ToUtf8(name);
  std::vector<std::map<std::u16string, std::u16string>> newTabs;
  actions.model.Record(u"TabBar.NewTab", &newTabs);
  INT before = 0;
  actions.model.manager->GetTabCount(&before);
  ASSERT_EQ(actions.Run(u"NewWindow({'uri':'http://b.example/'})"), S_OK);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !newTabs.empty(); }));
  EXPECT_EQ(newTabs[0].at(u"action"), u"NewWindow");
  EXPECT_EQ(newTabs[0].at(u"uri"), u"http://b.example/");
  INT groups = 0, after = 0;
  actions.model.manager->GetGroupCount(&groups);
  ASSERT_EQ(actions.Run(u"NewGroup"), S_OK);
  tw::testing::PumpMessages();
  actions.model.manager->GetGroupCount(&after);
  EXPECT_EQ(after, groups) << "no group is made";
}

// --- the tab controller's actions on three groups ---

// Three groups, A, B and C, with B current: A holds a1 and a2 (a2 active), B holds b1 to b4 with
// b2 active, made in the order b1, b2, b4, b3, and C holds c1. B's tab "gone" was closed before.
class ThreeGroups {
 public:
  ThreeGroups() {
    auto& model = actions.model;
    INT count = 0;
    model.manager->GetGroupCount(&count);
    for (INT i = count - 1; i >= 3; --i) model.manager->RemoveGroup(model.Group(i).Get());
    const char16_t* titles[] = {u"A", u"B", u"C"};
    for (INT i = 0; i < 3; ++i) model.Group(i)->SetProperty(u"title", titles[i]);
    // As at start-up: from here on a closed tab is remembered.
    model.manager->Recent().LoadRecentlyClosed();
    Open(0, u"a1");
    Open(0, u"a2");
    for (const char16_t* name : {u"b1", u"b2", u"gone", u"b3", u"b4"}) Open(1, name);
    model.manager->DeleteTab(Find(u"gone").Get());
    tab::SetTabText(Find(u"b1").Get(), u"construct-index", u"10");
    tab::SetTabText(Find(u"b2").Get(), u"construct-index", u"20");
    tab::SetTabText(Find(u"b4").Get(), u"construct-index", u"30");
    tab::SetTabText(Find(u"b3").Get(), u"construct-index", u"40");
    Open(2, u"c1");
    model.Group(1)->SetActiveTab(Find(u"b2").Get());
    model.manager->SetCurrentGroup(model.Group(1).Get());
    RunTasks();
    for (LPCWSTR name : {u"TabBar.NewTab", u"TabBar.CloseTab", u"XmlWidget.Update"})
      model.Record(name, &fired[name]);
  }
  void Open(INT group, const std::u16string& name) {
    actions.model.Open(u"http://" + name + u".example/",
                       {{u"new", u"true"}, {u"activate", u"true"}, {u"reuseblank", u"false"}},
                       actions.model.Group(group).Get());
  }
  ComPtr<YzITab> Find(const std::u16string& name) {
    INT count = 0;
    actions.model.manager->GetTabCount(&count);
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzITab> each;
      actions.model.manager->GetTabAt(i, each.Put());
      if (each && Name(each.Get()) == name) return each;
    }
    return {};
  }
  static std::u16string Name(YzITab* tab) {
    const std::u16string uri = tab::TabText(tab, u"uri");
    const std::size_t start = uri.find(u"//"), end = uri.find(u".example/");
    if (uri.empty()) return u"blank";
    return start == std::u16string::npos || end == std::u16string::npos ? u"(" + uri + u")"
                                                                         : uri.substr(start + 2, end - start - 2);
  }
  // The delayed closes and loads run their course.
  void RunTasks() {
    for (int i = 0; i < 20; ++i) {
      clock.Advance(100);
      tw::testing::PumpMessages();
    }
  }
  // Every group in order, ">" before the current one, its tabs in order with "*" before the
  // active one: ">B[b1 *b2]".
  std::string State() {
    auto& manager = *actions.model.manager.Get();
    ComPtr<YzITabGroup> current;
    manager.GetCurrentGroupOrFirst(current.Put());
    std::u16string text;
    INT groups = 0;
    manager.GetGroupCount(&groups);
    for (INT g = 0; g < groups; ++g) {
      ComPtr<YzITabGroup> group = actions.model.Group(g);
      ComPtr<YzITab> active;
      group->GetActiveTab(active.Put());
      text += std::u16string(g ? u" " : u"") + (group.Get() == current.Get() ? u">" : u"") +
              tab::GroupText(group.Get(), u"title") + u"[";
      INT tabs = 0;
      group->GetTabCount(&tabs);
      for (INT t = 0; t < tabs; ++t) {
        ComPtr<YzITab> each;
        group->GetTab(t, each.Put());
        text += std::u16string(t ? u" " : u"") + (each.Get() == active.Get() ? u"*" : u"") + Name(each.Get());
      }
      text += u"]";
    }
    return tw::Utf16ToUtf8(text);
  }
  // The events the tab bar and the page area heard, by name, with the widget they are for.
  std::vector<std::string> Heard() {
    std::vector<std::string> heard;
    for (auto& [name, entries] : fired)
      for (auto& entry : entries)
        heard.push_back(tw::Utf16ToUtf8(name + (entry.count(u"target-id") ? u" " + entry[u"target-id"] : u"")));
    return heard;
  }

  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  ActionModel actions;
  std::map<std::u16string, std::vector<std::map<std::u16string, std::u16string>>> fired;
};

TEST(TabControllerActions, EachActionChangesTheTabsAndGroupsAsItsNameSays) {
  const std::string before = "A[a1 *a2] >B[b1 *b2 b3 b4] C[*c1]";
  const struct {
    const char16_t* action;
    std::string after;
    std::vector<std::string> heard;
  } cases[] = {
      // The tab bar carries out these two, with the action's arguments.
      {u"NewWindow", before, {"TabBar.NewTab"}},
      {u"Close", before, {"TabBar.CloseTab"}},
      {u"CloseLeftward", "A[a1 *a2] >B[*b2 b3 b4] C[*c1]", {"XmlWidget.Update"}},
      {u"CloseRightward", "A[a1 *a2] >B[b1 *b2] C[*c1]", {"XmlWidget.Update"}},
      // By creation: b4 was made after b2, b1 before it.
      {u"NextWindow", "A[a1 *a2] >B[b1 b2 b3 *b4] C[*c1]", {}},
      {u"PreviousWindow", "A[a1 *a2] >B[*b1 b2 b3 b4] C[*c1]", {}},
      // At the end of the current group; it comes forward only where new tabs do.
      {u"PopRecentlyHistory", "A[a1 *a2] >B[b1 *b2 b3 b4 gone] C[*c1]", {}},
      {u"NewGroup", before, {}},
      {u"CloseGroup", "A[a1 *a2] >B[*blank] C[*c1]", {}},
      {u"NextGroup", "A[a1 *a2] B[b1 *b2 b3 b4] >C[*c1]", {"XmlWidget.Update BrowserAreaWidget"}},
      {u"PreviousGroup", ">A[a1 *a2] B[b1 *b2 b3 b4] C[*c1]", {"XmlWidget.Update BrowserAreaWidget"}},
      {u"CloseAllGroup", ">B[*blank]", {}},
      {u"CloseAllGroupExceptActive", ">B[b1 *b2 b3 b4]", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(c.action));
    ThreeGroups model;
    model.actions.model.properties.values[u"client.TabGroup-ConfirmOnCloseGroup"] = u"false";
    ASSERT_EQ(model.State(), before);
    ASSERT_EQ(model.actions.Run(c.action), S_OK);
    model.RunTasks();
    EXPECT_EQ(model.State(), c.after);
    EXPECT_EQ(model.Heard(), c.heard);
  }
}

}  // namespace
