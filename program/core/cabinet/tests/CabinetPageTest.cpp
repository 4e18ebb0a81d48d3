/*
 * Plays the cabinet page against a real cabinet manager: calls go in as browser events, and
 * scripts sent to the page are collected by a fake browser. The fixture's tab manager, services
 * and task queue are fakes, so a test decides which tabs exist and when deferred work runs. The
 * page becomes ready with its "Cabinet.getTabsData" call, and list updates are not sent to it
 * before that. Much of the work is queued, so tests check the queued names first, then run the
 * tasks and look at the scripts and the store. The cover window's fade, the popup menus and the
 * focus are tested the same way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "BrowserSupport.h"
#include "CabinetManager.h"
#include "CabinetScriptText.h"
#include "CabinetTestTabs.h"
#include "CabinetWindow.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "XmlService.h"
#include "EventService.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/QueuedTaskService.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

using core_library::testing::FakeDirectoryService;
using core_library::testing::FakeEventService;
using core_library::testing::FakePropertyService;
using core_library::testing::NullTabController;
using core_library::testing::NullTabManager;
using core_library::testing::TestPluginService;

constexpr char16_t kPage[] = u"/profile/client/cabinet.html";
// The blank picture beside the page, escaped for the JSON text once and then twice.
constexpr char16_t kBlank[] = u"\\/profile\\/client\\/img\\/CabinetTabLargeBlank.png";
// Escaping "\/" again turns the backslash into two and the slash into "\/", which makes three
// backslashes before each slash.
constexpr char16_t kBlankTwice[] = u"\\\\\\/profile\\\\\\/client\\\\\\/img\\\\\\/CabinetTabLargeBlank.png";

// Holds the ids of protected tabs. Mode 1 takes the protection off; another mode is accepted and
// changes nothing, so a test sets protection by filling the set itself.
class Controller final : public tw::UncountedComObject<NullTabController> {
 public:
  STDMETHODIMP IsNavigationLocked(YzITab* tab) override { return locked.count(tab::IdOf(tab)) ? S_OK : S_FALSE; }
  STDMETHODIMP SetNavigationLock(YzITab* tab, DWORD mode) override {
    if (mode == 1) locked.erase(tab::IdOf(tab));
    return S_OK;
  }
  std::set<std::u16string> locked;
};

// A tab manager whose current group is always the one at index 0. Results are handed out as
// counted references that the caller has to release, hence the Detach() calls.
class OneGroupTabs final : public tw::UncountedComObject<NullTabManager> {
 public:
  STDMETHODIMP FindTab(LPCWSTR id, YzITab** tab) override {
    // Tabs of the current group are found first, then those a test has put elsewhere; an id in
    // neither list fails.
    for (auto& t : group.tabs)
      if (tab::IdOf(t.Get()) == id) {
        *tab = ComPtr<YzITab>(t.Get()).Detach();
        return S_OK;
      }
    for (auto& t : elsewhere)
      if (tab::IdOf(t.Get()) == id) {
        *tab = ComPtr<YzITab>(t.Get()).Detach();
        return S_OK;
      }
    return E_FAIL;
  }
  // Just notes the id. The tab is not taken out of a list here.
  STDMETHODIMP DeleteTab(YzITab* tab) override {
    deleted.push_back(tab::IdOf(tab));
    return S_OK;
  }
  std::vector<std::u16string> deleted;
  std::vector<ComPtr<PageTab>> elsewhere;  // tabs of other groups
  STDMETHODIMP GetActiveTab(YzITab** out) override {
    *out = ComPtr<YzITab>(active.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup** out) override {
    *out = ComPtr<YzITabGroup>(&group).Detach();
    return S_OK;
  }
  // The current group is counted along with the others, so the indexes run from 0 to
  // others.size().
  STDMETHODIMP GetGroupCount(INT* count) override {
    *count = 1 + INT(others.size());
    return S_OK;
  }
  STDMETHODIMP GetGroup(INT index, YzITabGroup** out) override {
    // Index 1 is others[0]. Index 0 and indexes outside the range give the current group instead
    // of an error.
    if (index <= 0 || std::size_t(index) > others.size()) return GetCurrentGroupOrFirst(out);
    *out = ComPtr<YzITabGroup>(others[std::size_t(index) - 1]).Detach();
    return S_OK;
  }
  std::vector<PageGroup*> others;  // the groups after the current one, the test's
  STDMETHODIMP GetGroupIndex(YzITabGroup*, INT* index) override {
    *index = 0;
    return S_OK;
  }
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = ComPtr<YzITabController>(&controller).Detach();
    return S_OK;
  }
  STDMETHODIMP GetCabinetTab(YzITab** out) override {
    *out = ComPtr<YzITab>(cabinetTab.Get()).Detach();
    return S_OK;
  }
  PageGroup group;
  Controller controller;
  // The active tab has a browser of its own, so that events for "active-browser" and
  // "cabinet-browser" can be told apart.
  ComPtr<PageTab> active = PageTab::Make(u"{A}", u"", PageBrowser::Make(u"active-browser"));
  // Has to stay above cabinetTab, whose initializer uses it: members are initialized in the order
  // of their declaration.
  ComPtr<PageBrowser> page = PageBrowser::Make(u"cabinet-browser");
  ComPtr<PageTab> cabinetTab = PageTab::Make(u"{C}", kPage, page);
};

class CabinetPageTest : public ::testing::Test {
 protected:
  // Services and the tab manager are registered before the manager is made, so it finds them from
  // its first moment.
  CabinetPageTest() {
    directories_.paths[u"file.cabinet.html"] = kPage;
    directories_.paths[u"file.siteupdats.html"] = u"/profile/client/siteupdats.html";
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("TaskService", static_cast<YzITaskService*>(&tasks_));
    core_.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories_));
    core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    plugins_.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    manager_ = CabinetManager::Make();
  }
  // The manager goes first, while the services it uses still exist. Tasks it left in the queue
  // then run without the fixture's reference to it, so they have to cope with the manager being
  // released.
  ~CabinetPageTest() override {
    manager_.Reset();
    tasks_.RunPending();
  }

  // The page's call as the page host fires it; "uri" is left out when null.
  std::u16string Call(const std::u16string& name, std::initializer_list<std::pair<LPCWSTR, std::u16string>> arguments = {},
                      const char16_t* uri = kPage) {
    // The function's name and the caller's address travel as parameters beside the arguments. The
    // event is answered at once, and the first result is the page's answer. A refused call and a
    // call without a result both give an empty text.
    auto parameters = YziStringDictionary::Create();
    parameters->SetValue(u"funcname", name.c_str());
    for (const auto& [key, value] : arguments) parameters->SetValue(key, value.c_str());
    if (uri) parameters->SetValue(u"uri", uri);
    ComPtr<YzIStringArray> results;
    events_.FireEventNow(u"BrowserExternalAPI.ombrixPrivateAPI", parameters.Get(), results.Put());
    UINT count = 0;
    StringPtr first;
    if (!results || FAILED(results->GetCount(&count)) || count == 0 || FAILED(results->GetAt(0, first.Put()))) return u"";
    return tab::TextOf(first.Get());
  }
  // Puts the tab into the group silently. The manager is not told, so a test has to fire an event
  // or make a call before the tab shows up in the lists.
  void Open(const std::u16string& id, const std::u16string& uri) { tabs_.group.tabs.push_back(PageTab::Make(id, uri, nullptr)); }
  // Three days of visits: a top site.
  void Frequent(const std::u16string& url) {
    // The records lie one, two and three days back, hence on three different days, which reaches
    // the score of 3 that a top site needs.
    for (int d = 1; d <= 3; ++d)
      manager_->Store().AddReadingRecord(false, ReadingRecord{u"Read " + url, url, {CabinetTimeNow().value - d, true}});
    manager_->RebuildVisits();
  }
  // The list itself, not a copy, so a test may clear it between steps.
  std::vector<std::u16string>& Scripts() { return tabs_.page->scripts; }

  FakeEventService events_;
  QueuedTaskService tasks_;
  FakeDirectoryService directories_;
  FakePropertyService properties_;
  OneGroupTabs tabs_;
  TestPluginService plugins_;
  TestServiceCore core_;
  ComPtr<CabinetManager> manager_;
};

TEST_F(CabinetPageTest, OnlyTheCabinetPageAndTheCoreItselfAreAnswered) {
  struct Case {
    const char16_t* uri;
    bool answered;
  };
  const Case cases[] = {
      {nullptr, true},                                        // fired inside the process
      {kPage, true},                                          // the page's path as a tab keeps it
      {u"file:///profile/client/cabinet.html", true},         // as the engine reports it
      {u"https://www.ombrix.example/", false},                // the maker's site may not
      {u"/profile/client/siteupdats.html", false},            // nor the site-updates page
      {u"file:///profile/client/cabinet.html.evil", false},
  };
  for (const Case& c : cases) {
    // An answered getI18N call returns a non-empty text, so emptiness alone shows a refusal.
    EXPECT_EQ(!Call(u"Cabinet.getI18N", {}, c.uri).empty(), c.answered) << (c.uri ? tw::Utf16ToUtf8(c.uri) : "no uri");
  }
  EXPECT_FALSE(manager_->PageReady());  // the refused calls changed nothing either
  // An allowed getTabsData call makes the page ready; from a foreign address it must not.
  Call(u"Cabinet.getTabsData", {}, u"https://www.ombrix.example/");
  EXPECT_FALSE(manager_->PageReady());
  EXPECT_EQ(Call(u"cabinet.getI18N"), u"");  // names are matched exactly
}

TEST_F(CabinetPageTest, ThePagesDataCallMakesItReadyAndListUpdatesReachItOnlyWhenTheyChange) {
  Open(u"{T1}", u"http://a.example/");
  manager_->UpdateOpenedTabsData();
  EXPECT_TRUE(Scripts().empty());  // not ready: the page asks itself
  // This is the direct answer to a call, so its texts are escaped for JSON once. The same object
  // inside a script is escaped twice.
  EXPECT_EQ(Call(u"Cabinet.getTabsData"),
            u"{\"group\":0,\"private_browse\":[false],\"tabs\":[{\"id\":\"T1\", \"thumbnail\":\"" + std::u16string(kBlank) +
                u"\", \"pin\":false}]}");
  EXPECT_TRUE(manager_->PageReady());
  // The list given out here is also what the next update is compared with, which is why the load
  // that follows sends nothing.
  EXPECT_NE(Call(u"Cabinet.getOpenedTabs").find(u"\"tab_ids\":[\"T1\"]"), std::u16string::npos);
  EXPECT_EQ(Call(u"Cabinet.getSectionsData"), u"[]");

  const auto loaded = [&] {
    events_.Fire(u"Browser.Changed", {{u"event", u"OnLoadCompletedMainFrame"}, {u"browser-id", u"active-browser"}});
  };
  loaded();
  EXPECT_TRUE(Scripts().empty());  // nothing changed since the page's own call
  // The apostrophe in the address puts the quoting of the script's argument to the test.
  Open(u"{T2}", u"http://b.example/it's");
  loaded();
  ASSERT_EQ(Scripts().size(), 1u);
  // "updateOpenedTabsData('[" is 23 characters long. The next raw apostrophe after it must be the
  // closing one, which stands second to last, before the parenthesis.
  EXPECT_EQ(Scripts()[0].substr(0, 23), u"updateOpenedTabsData('[");
  EXPECT_EQ(Scripts()[0].find(u'\'', 23), Scripts()[0].size() - 2) << tw::Utf16ToUtf8(Scripts()[0]);
  loaded();
  EXPECT_EQ(Scripts().size(), 1u);

  // The cabinet page loaded again asks for its data again; until then it is told nothing.
  events_.Fire(u"Browser.Changed", {{u"event", u"Reload"}, {u"browser-id", u"cabinet-browser"}});
  EXPECT_FALSE(manager_->PageReady());
}

TEST_F(CabinetPageTest, TabsAddedAndRemovedReachThePageAfterTheirLists) {
  events_.Fire(u"TabGroup.Changed", {{u"timing", u"after"}, {u"event", u"AddTab"}, {u"tab-id", u"{T1}"}});
  EXPECT_TRUE(tasks_.QueuedNames().empty());  // the page is not ready yet
  Call(u"Cabinet.getTabsData");
  Open(u"{T1}", u"http://a.example/");
  // The new tab is announced at once, while the lists follow in a queued task, so there is one
  // script now and there are three after the task has run.
  events_.Fire(u"TabGroup.Changed", {{u"timing", u"after"}, {u"event", u"AddTab"}, {u"tab-id", u"{T1}"}});
  ASSERT_EQ(Scripts().size(), 1u);
  const std::u16string t1 = u"{\"id\":\"T1\", \"thumbnail\":\"" + std::u16string(kBlankTwice) + u"\", \"pin\":false}";
  EXPECT_EQ(Scripts()[0], u"addTabData('" + t1 + u"')");
  EXPECT_EQ(tasks_.QueuedNames(), (std::vector<std::u16string>{u"YzCabinetDataManager.TabGroup.AddTab"}));
  tasks_.RunPending();
  ASSERT_EQ(Scripts().size(), 3u);
  EXPECT_EQ(Scripts()[1].substr(0, 21), u"updateOpenedTabsData(");
  EXPECT_EQ(Scripts()[2], u"updateSectionsData('[]')");  // the page had not asked for them yet

  // The page is told of the removal once the lists no longer hold the tab.
  tabs_.group.tabs.clear();
  events_.Fire(u"TabGroup.Changed", {{u"timing", u"after"}, {u"event", u"RemoveTab"}, {u"tab-id", u"{T1}"}});
  // Unlike an added tab, a removed one is not announced before the task runs.
  EXPECT_EQ(Scripts().size(), 3u);
  tasks_.RunPending();
  ASSERT_EQ(Scripts().size(), 5u);
  EXPECT_EQ(Scripts()[3], u"updateOpenedTabsData('[]')");
  EXPECT_EQ(Scripts()[4].rfind(u"removeTabData('{\"id\":\"T1\"", 0), 0u);
}

TEST_F(CabinetPageTest, ASiteRemovedFromThePageLeavesTheTopSitesForGood) {
  Frequent(u"http://a.example/");
  Frequent(u"http://b.example/");
  // The site is a top site twice over, by its visits and by the user's choice, and has a name of
  // its own. Removal has to clear all of these, or one of them would bring the site back.
  manager_->Store().userTopSites.push_back(UserTopSite{u"a.example", u"http://a.example/", u"A"});
  manager_->Store().hostInfo[u"a.example"] = HostInfo{u"My A", u"http://a.example/"};
  Call(u"Cabinet.getTabsData");
  const std::u16string archive = Call(u"Cabinet.getArchive");
  EXPECT_NE(archive.find(u"{\"id\":\"a.example\",\"name\":\"My A\""), std::u16string::npos) << tw::Utf16ToUtf8(archive);

  Call(u"Cabinet.closeArchive", {{u"p1", u"a.example"}}, u"https://www.ombrix.example/");
  EXPECT_TRUE(tasks_.QueuedNames().empty());  // refused
  // The call merely queues the removal, so the store is looked at after the task has run.
  Call(u"Cabinet.closeArchive", {{u"p1", u"a.example"}});
  EXPECT_EQ(tasks_.QueuedNames(), (std::vector<std::u16string>{u"YzCabinetDataManager.Cabinet.closeArchive"}));
  tasks_.RunPending();
  const CabinetCollections& store = manager_->Store();
  EXPECT_EQ(store.topSitesBlacklist, (std::vector<std::u16string>{u"a.example"}));
  EXPECT_TRUE(store.userTopSites.empty());
  EXPECT_EQ(store.hostInfo.count(u"a.example"), 0u);
  // Each Frequent() call added three records, so of six the three of a.example are gone.
  EXPECT_EQ(store.readingHistory.size(), 3u);  // b.example's
  EXPECT_EQ(store.urlVisits.count(u"http://a.example/"), 0u);
  EXPECT_EQ(events_.Named(u"YzCabinetDataManager.TopSites.Update").size(), 1u);
  EXPECT_EQ(manager_->IsFrequentPage(u"http://a.example/"), S_FALSE);
  EXPECT_EQ(Call(u"Cabinet.getArchive").find(u"a.example"), std::u16string::npos);
  // The user's name for a site is kept from the page.
  Call(u"Cabinet.setSiteTitle", {{u"p1", u"b.example"}, {u"p2", u"Bee"}});
  EXPECT_EQ(manager_->Store().hostInfo[u"b.example"].title, u"Bee");
  EXPECT_EQ(manager_->Store().hostInfo[u"b.example"].representativeUrl, u"");
}

TEST_F(CabinetPageTest, AnEntryAskedBeforeThePageIsReadyWaitsForItsDataCall) {
  // The page has not asked for its data yet, so the request is remembered and the page is told to
  // refresh, which should lead to its data call.
  manager_->ToggleCabinet();
  EXPECT_TRUE(manager_->ActivatePending());
  EXPECT_EQ(tabs_.page->commands, (std::vector<std::u16string>{u"refresh"}));
  EXPECT_EQ(manager_->IsCabinetActive(), S_FALSE);
  // The data call ends the waiting and puts the activation into the queue rather than carrying it
  // out inside the call.
  EXPECT_NE(Call(u"Cabinet.getTabsData"), u"");  // answered all the same
  EXPECT_FALSE(manager_->ActivatePending());
  EXPECT_EQ(tasks_.QueuedNames(), (std::vector<std::u16string>{u"YzCabinetDataManager.Cabinet.getTabsData.WaitActiveCabinet"}));
  // Without a main window there is no cover to show: the cabinet stays off.
  tasks_.RunPending();
  EXPECT_EQ(manager_->IsCabinetActive(), S_FALSE);
  EXPECT_EQ(tabs_.page->commands.size(), 1u);
}

TEST_F(CabinetPageTest, TheActivationNamesTheTabThePicturesAndThePageSizeIn96DpiUnits) {
  // At 144 DPI a page unit is 1.5 pixels. The window's height of 450 thus becomes 300, and the
  // expected width of 400 stands for 600 of its 616 pixels.
  SetScreenDpiOverride(144);
  tw::testing::TestWindow engineWindow(tw::testing::TestWindowOptions{WS_POPUP, 0, 0, 0, 616, 450});
  tabs_.page->processWindow = engineWindow.hwnd();
  // Both kinds of quotes are in the path, so a missing escape in either the JSON or the script
  // layer would show.
  const std::u16string caches = u"/profile/it's \"caches\"";
  directories_.paths[u"user.caches"] = caches;
  const std::u16string script = manager_->BuildActivateScript(u"{AB-1}");
  // The scale is used while the script is built, so it can be set back as soon as that is done,
  // ahead of the assertions that may leave the test early.
  SetScreenDpiOverride(96);
  ASSERT_EQ(script.rfind(u"activeCabinet('", 0), 0u);
  ASSERT_EQ(script.substr(script.size() - 2), u"')");
  // The call's opening "activeCabinet('" takes 15 characters and its end 2, so 17 are cut off in
  // all. What is left is the argument, still escaped for the script.
  const std::u16string json = Unescape(script.substr(15, script.size() - 17));
  EXPECT_EQ(json.substr(0, 26), u"{\"id\":\"AB-1\",\"thumbnail\":\"");
  EXPECT_EQ(Unescape(RawValue(json, u"thumbnail")), caches + u"/cabinet/start.png");
  EXPECT_EQ(Unescape(RawValue(json, u"background")), caches + u"/cabinet/background.png");
  EXPECT_EQ(Unescape(RawValue(json, u"tabblank")), u"/profile/client/img/CabinetTabLargeBlank.png");
  // The member has to be there, but its value is not compared.
  const std::size_t flags = json.find(u",\"offset-y\":");
  ASSERT_NE(flags, std::u16string::npos);
  EXPECT_NE(json.find(u"\",\"show-bar\":false,\"startup-cabinet\":false,\"debugmode\":false,\"innerWidth\":400,"
                      u"\"innerHeight\":300}"),
            std::u16string::npos)
      << tw::Utf16ToUtf8(json);
}

TEST_F(CabinetPageTest, ATabClosedFromThePageIsAcknowledgedWithTheTabBarsAnswer) {
  struct Case {
    const char16_t* answer;  // of the tab bar; null for none
    const char16_t* refused;
  };
  // "closed" and no answer at all both count as not refused; "unlocked" and "cancelled" tell the
  // page that the tab is still there.
  const Case cases[] = {{u"closed", u"false"}, {u"unlocked", u"true"}, {u"cancelled", u"true"}, {nullptr, u"false"}};
  for (const Case& c : cases) {
    // Stands in for the tab bar. The page sends the id without braces, and the event has to carry
    // it with them.
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent* event) {
      EXPECT_EQ(tab::EventParameter(event, u"tab-id"), u"{T9}");
      if (c.answer) event->AddResult(c.answer);
      return S_OK;
    }));
    events_.AddEventListener(u"TabBar.CloseTab", listener.Get(), false);
    Call(u"Cabinet.closeTab", {{u"p1", u"T9"}});
    EXPECT_EQ(tasks_.QueuedNames(), (std::vector<std::u16string>{u"YzCabinetDataManager.Cabinet.closeTab"}));
    tasks_.RunPending();
    ASSERT_FALSE(Scripts().empty());
    // The acknowledgement names the tab in the page's form, without braces, and passes the refusal
    // as a bare true or false.
    EXPECT_EQ(Scripts().back(), u"closeTabAck('T9', " + std::u16string(c.refused) + u")") << (c.answer ? tw::Utf16ToUtf8(c.answer) : "none");
    // The listener refers to this round's case and would answer again in the next round, so it is
    // taken off before the round ends.
    events_.RemoveEventListener(u"TabBar.CloseTab", listener.Get());
  }
}

TEST_F(CabinetPageTest, TheCheckBoxesOfThePageAreKeptAsSettings) {
  Call(u"Cabinet.updateCheckStatus", {{u"p1", u"{\"show-bar\":true,\"startup-cabinet\":false}"}});
  tasks_.RunPending();
  EXPECT_EQ(properties_.values[u"client.Window-ShowCabinetBarWidget"], u"true");
  EXPECT_EQ(properties_.values[u"client.Cabinet-StartupScreen"], u"false");
  // A text that cannot be read must not be taken for two cleared boxes: the earlier "true" has to
  // survive it.
  Call(u"Cabinet.updateCheckStatus", {{u"p1", u"not json"}});  // changes nothing
  tasks_.RunPending();
  EXPECT_EQ(properties_.values[u"client.Window-ShowCabinetBarWidget"], u"true");
}

TEST(CabinetWindow, TheCoverFadesInSevenStepsAfterTheHedgeOrThePagesAcknowledgement) {
  // The services are declared before the window, so the window is destroyed while they still
  // exist.
  FakeEventService events;
  QueuedTaskService tasks;
  TestServiceCore core;
  core.Add("EventService", static_cast<YzIEventService*>(&events));
  core.Add("TaskService", static_cast<YzITaskService*>(&tasks));
  CabinetWindow window;
  // Runs the queue round by round until it is empty and notes the opacity whenever it changed. The
  // first entry is the opacity after the hedge or the acknowledgement has run, before the fade
  // takes its first step.
  const auto fade = [&] {
    std::vector<int> steps;
    while (tasks.RunQueued() > 0)
      if (steps.empty() || steps.back() != window.alpha()) steps.push_back(window.alpha());
    return steps;
  };
  window.Show(true);
  EXPECT_EQ(window.alpha(), 255);
  EXPECT_EQ(tasks.QueuedNames(), (std::vector<std::u16string>{u"YzCabinetWindow.activeCabinetAck.Hedge"}));
  // Each step takes 40 off: 255 falls to 15 in six steps, and the seventh stops at 0 instead of
  // going below it.
  EXPECT_EQ(fade(), (std::vector<int>{255, 215, 175, 135, 95, 55, 15, 0}));

  // The page's acknowledgement takes the hedge's place.
  window.Show(true);
  events.Fire(u"BrowserExternalAPI.ombrixPrivateAPI", {{u"funcname", u"Cabinet.activeCabinetACK"}});
  // The queue holds just the acknowledgement's task. Had the hedge stayed, it could start a second
  // fade.
  EXPECT_EQ(tasks.QueuedNames(), (std::vector<std::u16string>{u"YzCabinetWindow.Cabinet.activeCabinetACK"}));
  EXPECT_EQ(fade(), (std::vector<int>{255, 215, 175, 135, 95, 55, 15, 0}));
  EXPECT_EQ(window.barsRect().right, 0);  // no bar was shown: nothing cropped
}

// The cover's end gives the cabinet page the keyboard as the page comes into view, unless the
// user gave it to another window while the cover faded, or, for an entrance that waited for the
// page to ask for its data (the start on the cabinet), since the entrance was asked: a group's
// name being typed keeps it.
TEST_F(CabinetPageTest, TheCoversEndFocusesTheCabinetPageUnlessTheUserMovedTheKeyboardMeanwhile) {
  // Two real windows, as the keyboard focus is actually moved here: one that has the focus at the
  // start and one that the user turns to.
  tw::testing::TestWindow field(tw::testing::TestWindowOptions{WS_POPUP | WS_VISIBLE});
  tw::testing::TestWindow before(tw::testing::TestWindowOptions{WS_POPUP | WS_VISIBLE});
  const struct {
    const char* what;
    HWND typingIn;       // the window the user gives the keyboard to; null for none
    bool beforeTheCover;  // given while the entrance waited for the page
    std::size_t focused;
  } cases[] = {{"the keyboard left alone", nullptr, false, 1},
               {"a field clicked into", field, false, 0},
               {"a field clicked into while the page loaded", field, true, 0}};
  for (const auto& c : cases) {
    CabinetWindow window;
    SetFocus(before);
    if (c.beforeTheCover) {
      // The focus has moved before the cover is shown, so Show() is told which window had it when
      // the entrance was asked. As that is no longer the window with the focus, the page must not
      // take it.
      SetFocus(c.typingIn);
      window.Show(true, before.hwnd());
    } else {
      // Without a second argument the focus at the moment of showing is what counts, so the window
      // is shown before the user's click is played.
      window.Show(true);
      if (c.typingIn) SetFocus(c.typingIn);
    }
    // Commands of the previous round would be counted again otherwise.
    tabs_.page->commands.clear();
    // Fading queues further tasks, so the queue is run until nothing is left; the focus is given
    // at the end of the cover.
    while (tasks_.RunQueued() > 0) {
    }
    EXPECT_EQ(std::count(tabs_.page->commands.begin(), tabs_.page->commands.end(), u"SetFocus"), c.focused) << c.what;
    // The fake page records "SetFocus" without moving the focus, so the window that had the
    // keyboard last still has it.
    EXPECT_EQ(GetFocus(), c.typingIn ? c.typingIn : before.hwnd()) << c.what;
  }
}

TEST_F(CabinetPageTest, ClosingASitesTabsLeavesProtectedOnesAndAsksWhenAllAre) {
  events_.holdPosted = true;
  Frequent(u"http://a.example/");
  // Collects the ids the tab bar was asked to close, and forgets the fired events so that the next
  // round starts with none.
  const auto closed = [&] {
    std::vector<std::u16string> ids;
    for (const auto& fired : events_.Named(u"TabBar.CloseTab")) ids.push_back(fired.parameters.at(u"tab-id"));
    events_.fired.clear();
    return ids;
  };
  struct Case {
    std::vector<bool> locked;  // of the site's three tabs
    int box;                   // the answer to the question; 0 for none asked
    std::vector<std::u16string> closed;
    const char16_t* answer;
  };
  // "cancel" does not simply say that a tab stayed open: in the second case {T2} stays and the
  // answer is still false. The question comes up only when all three tabs are protected: No closes
  // them all, while Yes and Cancel close none.
  const Case cases[] = {
      {{true, false, true}, 0, {u"{T2}"}, u"{\"cancel\":true}"},
      {{false, true, false}, 0, {u"{T1}", u"{T3}"}, u"{\"cancel\":false}"},
      {{true, true, true}, IDNO, {u"{T1}", u"{T2}", u"{T3}"}, u"{\"cancel\":false}"},
      {{true, true, true}, IDYES, {}, u"{\"cancel\":true}"},
      {{true, true, true}, IDCANCEL, {}, u"{\"cancel\":true}"},
  };
  for (const Case& c : cases) {
    tabs_.group.tabs.clear();
    tabs_.controller.locked.clear();
    // Tab i has the id "{Ti}" and matches locked[i - 1].
    for (int i = 1; i <= 3; ++i) {
      const std::u16string id = u"{T" + tw::Utf8ToUtf16(std::to_string(i)) + u"}";
      Open(id, u"http://a.example/" + tw::Utf8ToUtf16(std::to_string(i)));
      if (c.locked[std::size_t(i - 1)]) tabs_.controller.locked.insert(id);
    }
    // The tabs were replaced without an event, so the lists are asked for afresh before the site's
    // tabs are closed.
    Call(u"Cabinet.getOpenedTopSites");
    // Made anew in each round, so the number of boxes shown starts from zero.
    tw::testing::ScriptedBoxes boxes;
    if (c.box) boxes.Press(c.box);
    EXPECT_EQ(Call(u"Cabinet.closeSiteTabs", {{u"p1", u"a.example"}}), c.answer) << c.box;
    EXPECT_EQ(boxes.shown().size(), c.box ? 1u : 0u);
    EXPECT_EQ(closed(), c.closed) << c.box;
    // Yes takes the protection off without closing, so the user can close the tabs with a later
    // click.
    if (c.box == IDYES) {
      EXPECT_TRUE(tabs_.controller.locked.empty());  // unprotected, left open
    }
  }
  EXPECT_EQ(Call(u"Cabinet.closeSiteTabs", {{u"p1", u"unknown.example"}}), u"");
}

TEST_F(CabinetPageTest, AnOpenSiteMadeATopSiteLeavesTheRemovedSites) {
  Open(u"{T1}", u"http://b.example/page");
  // The site starts out as removed, and a removed site is refused even when the user has
  // registered it. Registering therefore has to take it off that list.
  manager_->Store().topSitesBlacklist = {u"b.example"};
  // The page names the site by its host alone. Its address comes from the open tab, path included.
  Call(u"Cabinet.getOpenedTabs");
  Call(u"Cabinet.regsterTopSites", {{u"p1", u"b.example"}});
  tasks_.RunPending();
  ASSERT_EQ(manager_->Store().userTopSites.size(), 1u);
  EXPECT_EQ(manager_->Store().userTopSites[0].url, u"http://b.example/page");
  EXPECT_TRUE(manager_->Store().topSitesBlacklist.empty());
  EXPECT_EQ(manager_->IsTopSiteTab(tabs_.group.tabs[0].Get()), S_OK);
}

TEST_F(CabinetPageTest, ASiteDroppedOnAGroupMovesItsTabsThereAndTheGroupsLoneEmptyPageGoes) {
  Open(u"{T1}", u"http://a.example/");
  Open(u"{T2}", u"http://a.example/x");
  Call(u"Cabinet.getOpenedTabs");
  // A copy, since the group's list is replaced in the loop while the site's tabs must stay
  // available.
  const auto sites = tabs_.group.tabs;
  // The drop lands on a group that holds only an empty page, "about:blank" or a new tab that
  // never loaded one; the site's tabs are elsewhere by then.
  for (const char16_t* empty : {u"about:blank", u""}) {
    // With the tabs in this list the tab manager can still find them by id, though they are not in
    // the group they are dropped on.
    tabs_.elsewhere = sites;
    tabs_.group.tabs = {PageTab::Make(u"{B}", empty, nullptr)};
    tabs_.deleted.clear();
    // Three drops leave a single task in the queue. The last one has an argument that cannot be
    // read and must change nothing.
    Call(u"Cabinet.changeGroupOfTabs", {{u"p1", u"{\"source\":\"opentabs\",\"id\":\"a.example\"}"}, {u"p2", u"1"}});
    Call(u"Cabinet.changeGroupOfTabs", {{u"p1", u"{\"source\":\"archives\",\"id\":\"a.example\"}"}, {u"p2", u"1"}});
    Call(u"Cabinet.changeGroupOfTabs", {{u"p1", u"not json"}});
    EXPECT_EQ(tasks_.QueuedNames(), (std::vector<std::u16string>{u"YzCabinetDataManager.Cabinet.openArchive"}));
    tasks_.RunPending();
    // The empty page is deleted exactly once, and the two tabs arrive in the order they had in the
    // site.
    EXPECT_EQ(tabs_.deleted, (std::vector<std::u16string>{u"{B}"})) << "an empty page at \"" << tw::Utf16ToUtf8(empty) << "\"";
    ASSERT_EQ(tabs_.group.tabs.size(), 2u);
    EXPECT_EQ(tab::IdOf(tabs_.group.tabs[0].Get()), u"{T1}");
    EXPECT_EQ(tab::IdOf(tabs_.group.tabs[1].Get()), u"{T2}");
  }
}

TEST_F(CabinetPageTest, TheSiteMenusItemsActOnTheSiteAndTellThePage) {
  Call(u"Cabinet.getTabsData");
  Open(u"{A1B2}", u"http://a.example/");
  // Chooses a menu item by firing its event, runs what it queued and returns a copy of the scripts
  // sent since.
  const auto item = [&](const std::u16string& name, FakeEventService::Texts arguments) {
    Scripts().clear();
    events_.Fire(u"CabinetDataManager.SiteMenu." + name, arguments);
    tasks_.RunPending();
    return Scripts();
  };
  using Scripted = std::vector<std::u16string>;
  EXPECT_EQ(item(u"CloseSite", {{u"host", u"a.example"}, {u"tab-id", u"{A1B2}"}}), (Scripted{u"eraseTab('A1B2')"}));
  // A tab that does not exist is not announced to the page as closed.
  EXPECT_EQ(item(u"CloseSite", {{u"host", u"a.example"}, {u"tab-id", u"{NONE}"}}), Scripted{});
  EXPECT_EQ(item(u"StartRenameSite", {{u"host", u"it's.example"}}),
            (Scripted{u"startRenameSite('{\\\"host\\\":\\\"it\\\\u0027s.example\\\"}')"}));
  // The site had no entry yet; choosing a page for it creates one.
  item(u"SelectRepresentative", {{u"host", u"new.example"}, {u"url", u"http://new.example/p"}, {u"is-archive", u"true"}});
  EXPECT_EQ(manager_->Store().hostInfo[u"new.example"].representativeUrl, u"http://new.example/p");
  // Chosen twice, the item must still leave the host in the list once.
  item(u"RemoveFromTopSites", {{u"host", u"gone.example"}});
  item(u"RemoveFromTopSites", {{u"host", u"gone.example"}});
  EXPECT_EQ(manager_->Store().topSitesBlacklist, (std::vector<std::u16string>{u"gone.example"}));
  // The page's check boxes follow the settings, both off when neither is set.
  Scripts().clear();
  events_.Fire(u"Client.Widget.UpdateWidgetVisibleProp", {});
  EXPECT_EQ(Scripts(), (Scripted{u"updateCheckStatus('{\\\"show-bar\\\":false,\\\"startup-cabinet\\\":false}')"}));
}

// The popup plug-in's store of menus, as the cabinet's menus are handed to it.
class MenuSources final : public tw::UncountedComObject<YzIXmlWidgetPopup> {
 public:
  STDMETHODIMP GetOpenMenuIds(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP IsMenuOpen(LPCWSTR, bool*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMenuSourceNames(YzIStringArray**) override { return E_NOTIMPL; }
  // Takes the place of an earlier menu with the same id. The source is asked for its document
  // interface, and the store keeps its own reference.
  STDMETHODIMP SetMenuSource(LPCWSTR id, IUnknown* source) override {
    menus[id] = UnknownPtr(source).As<YzIXmlDocument>();
    return S_OK;
  }
  STDMETHODIMP RemoveMenuSource(LPCWSTR id) override { return menus.erase(id) ? S_OK : S_FALSE; }
  STDMETHODIMP GetMenuSource(LPCWSTR id, IUnknown** source) override {
    auto found = menus.find(id);
    // An id whose document is null is treated like an unknown one. Such entries can arise because
    // Events() looks menus up with operator[], which adds a missing id.
    if (found == menus.end() || !found->second) return E_INVALIDARG;
    *source = UnknownPtr(static_cast<IUnknown*>(found->second.Get())).Detach();
    return S_OK;
  }
  STDMETHODIMP GetMenuWindowRect(LPCWSTR, RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenuWindowRect(LPCWSTR, const RECT*) override { return E_NOTIMPL; }
  // The events of the menu's items, in order.
  std::vector<std::u16string> Events(const std::u16string& id) {
    std::vector<std::u16string> events;
    ComPtr<YzIXmlElement> root;
    if (!menus[id] || FAILED(menus[id]->GetRoot(root.Put())) || !root) return events;
    INT count = 0;
    root->GetChildCount(&count);
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzIXmlElement> item;
      // The text is copied into the list while the item that lends it is still held. Items without
      // an event, such as separators, give an empty entry and so keep their place.
      LPCWSTR event = nullptr;
      if (SUCCEEDED(root->GetChild(UINT(i), item.Put())) && item && SUCCEEDED(item->GetOwnText(298, &event, u"")))
        events.push_back(event ? event : u"");
    }
    return events;
  }
  std::map<std::u16string, ComPtr<YzIXmlDocument>> menus;
};

TEST_F(CabinetPageTest, TheCabinetsMenusAreMadeForTheSitesThePageShowsAndOpenAtThePagesPoint) {
  MenuSources popup;
  core_library::testing::FakeSkinResources resources;
  plugins_.Add("XmlWidgetPopup", static_cast<YzIXmlWidgetPopup*>(&popup));
  // The detached reference keeps the XML service alive after this statement. The popup and the
  // resources are locals of the test, so those are taken out again below.
  core_.Add("XmlService", ComPtr<YzIXmlService>(XmlService::Create().Get()).Detach());
  core_.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources));
  // The test's own plug-in and service go before the fixture's holders let them go.
  struct Restore {
    TestPluginService& plugins;
    TestServiceCore& core;
    // Declared after the popup and the resources, so it runs before they are destroyed, also when
    // a failed ASSERT leaves the test early.
    ~Restore() {
      plugins.Remove("XmlWidgetPopup");
      core.Remove("GraphicResourceService");
    }
  } restore{plugins_, core_};
  // The apostrophe has to survive being written into the menu item's command and read back from
  // it.
  Frequent(u"http://old.example/it's");  // a top site with no tab open

  // The cabinet bar's popup of closed top sites is filled as it is about to show.
  events_.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", kRecentArchivesMenuId}, {u"timing", u"before"}});
  const std::vector<std::u16string> recent = popup.Events(kRecentArchivesMenuId);
  ASSERT_EQ(recent.size(), 1u);
  auto read = YziStringDictionary::Create();
  // The reader returns the event's name and fills the dictionary with its parameters.
  EXPECT_EQ(ParseEventSpec(recent[0], read.Get()), u"BookmarkBar.OpenLink");
  EXPECT_EQ(chromium_browser::DictText(read.Get(), u"uri"), u"http://old.example/it's");

  // A right click on the site's tile opens its menu where the page says, at the screen's DPI.
  Call(u"Cabinet.getArchive");
  SetScreenDpiOverride(120);
  // The first two arguments are the point in page units: at 120 DPI, 100 and 40 become the pixels
  // 125 and 50.
  Call(u"Cabinet.openSiteMenu", {{u"p1", u"100"}, {u"p2", u"40"}, {u"p3", u"old.example"}, {u"p4", u"true"}, {u"p5", u"false"}});
  SetScreenDpiOverride(96);
  const auto opened = events_.Named(u"XmlWidget.MenuOpen");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Get(u"menu-id"), kSiteMenuId);
  EXPECT_EQ(opened[0].Get(u"screen-x"), u"125");
  EXPECT_EQ(opened[0].Get(u"screen-y"), u"50");
  const std::vector<std::u16string> items = popup.Events(kSiteMenuId);
  ASSERT_FALSE(items.empty());
  // The menu was made for a closed site, which has no tabs to close, so removal is its last item.
  EXPECT_EQ(items.back().rfind(u"CabinetDataManager.SiteMenu.RemoveFromTopSites(", 0), 0u);

  // The bookmarks button of the page opens the menu bar's bookmarks menu.
  Call(u"Cabinet.openBookmarkMenu", {{u"p1", u"10"}, {u"p2", u"20"}});
  // Two menus have been opened by now, hence the last event.
  EXPECT_EQ(events_.Named(u"XmlWidget.MenuOpen").back().Get(u"menu-id"), kBookmarksMenuId);
  Call(u"Cabinet.help");
  EXPECT_EQ(tasks_.QueuedNames().back(), u"YzCabinetDataManager.Cabinet.help");
}

// The group bar's menu, as it is about to show: its private-browsing item is checked for a
// private current group, and offered only while another group is not private, so that one
// group always stays public.
TEST_F(CabinetPageTest, TheGroupMenusPrivateItemIsCheckedForAPrivateGroupAndOfferedWhileAnotherIsPublic) {
  MenuSources popup;
  plugins_.Add("XmlWidgetPopup", static_cast<YzIXmlWidgetPopup*>(&popup));
  struct Restore {
    TestPluginService& plugins;
    OneGroupTabs& tabs;
    // The tab manager keeps plain pointers to the groups declared in this test. They are dropped
    // here, before those groups are destroyed and while the fixture still uses the tab manager.
    ~Restore() {
      plugins.Remove("XmlWidgetPopup");
      tabs.others.clear();
    }
  } restore{plugins_, tabs_};
  ComPtr<XmlService> xml = XmlService::Create();
  // The menu the default skin ships, so that its item is the one the core finds.
  std::ifstream shipped(GROUP_MENU_FILE, std::ios::binary);
  ASSERT_TRUE(shipped) << GROUP_MENU_FILE;
  const std::string text{std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()};
  // The document goes straight into the popup's map, as if the popup plug-in had loaded it itself.
  ASSERT_EQ(xml->CreateDocument(tw::Utf8ToUtf16(text).c_str(), popup.menus[u"tabgroupbar-popup-menu"].Put()), S_OK);
  ComPtr<YzIXmlElement> item;
  // The element is held through all rounds, and the manager has to change it in place; a replaced
  // document would leave this one untouched.
  ASSERT_EQ(popup.menus[u"tabgroupbar-popup-menu"]->FindElementById(u"PrivateBrowse", item.Put()), S_OK);
  PageGroup second, third;
  second.id = u"{G2}";
  third.id = u"{G3}";
  // "checked" depends on the current group alone and "offered" on the others alone. With the
  // others "true" and "", for example, the second one is public, so the item is offered.
  const struct {
    const char16_t *current, *others[2];
    bool checked, offered;
  } cases[] = {
      {u"", {nullptr, nullptr}, false, false},           // the one group stays public
      {u"true", {u"false", nullptr}, true, true},
      {u"false", {u"true", nullptr}, false, false},
      {u"true", {u"true", nullptr}, true, false},
      {u"", {u"true", u""}, false, true},              // a group without the flag is public
      {u"false", {u"true", u"true"}, false, false},
  };
  for (const auto& c : cases) {
    tabs_.group.privateFlag = c.current;
    tabs_.others.clear();
    PageGroup* groups[] = {&second, &third};
    for (int i = 0; i < 2; ++i)
      if (c.others[i]) {
        groups[i]->privateFlag = c.others[i];
        tabs_.others.push_back(groups[i]);
      }
    // Both values start as the opposite of what is expected, so a round in which the manager
    // writes nothing fails. The variables read into start out wrong too, for a read that fails.
    item->SetBool(296, !c.checked);
    item->SetBool(308, !c.offered);
    events_.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"tabgroupbar-popup-menu"}, {u"timing", u"before"}});
    bool checked = !c.checked, offered = !c.offered;
    item->GetOwnBool(296, &checked, false);
    item->GetOwnBool(308, &offered, false);
    const std::string name = tw::Utf16ToUtf8(c.current) + " with " + std::to_string(tabs_.others.size());
    EXPECT_EQ(checked, c.checked) << name;
    EXPECT_EQ(offered, c.offered) << name;
  }
  // After the showing, or for another menu, the item is left as it is.
  item->SetBool(296, false);
  // A private group would get the item checked, so a wrongly handled event shows as true below.
  tabs_.group.privateFlag = u"true";
  events_.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"tabgroupbar-popup-menu"}, {u"timing", u"after"}});
  events_.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"tabgroup-popup-menu"}, {u"timing", u"before"}});
  // The variable and the default are both true, so the test passes only on a false that is really
  // stored in the item.
  bool checked = true;
  item->GetOwnBool(296, &checked, true);
  EXPECT_FALSE(checked);
}

}  // namespace
}  // namespace cabinet
