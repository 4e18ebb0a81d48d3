#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BrowserAreaWidget.h"
#include "TabGroup.h"
#include "TabTestSupport.h"
#include "core_library/BackupNames.h"
#include "core_library/Contract.h"
#include "core_library/ReservedNames.h"
#include "core_library/testing/FakeUriAction.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using namespace tab_testing;
using tab::TabText;
using Events = std::vector<std::map<std::u16string, std::u16string>>;

class TabModelTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared and destroyed in reverse, so the platform
  // root and the virtual clock are in place before the model is made and are still there while it
  // goes. Declaring the model first would build it against the real environment and time.
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TabModel model;
  // The result is a plain pointer that holds no reference, so it is good only while the tab or
  // something else keeps the browser. It is null for a tab without a browser. The cast is
  // unchecked: a tab given any browser that is not a FakeBrowser must not be passed here.
  FakeBrowser* BrowserOfTab(YzITab* tab) { return static_cast<FakeBrowser*>(tab::BrowserOf(tab).Get()); }
  INT Count(YzITabGroup* group) {
    // Starting at -1 keeps a call that writes nothing from passing for an empty group.
    INT count = -1;
    group->GetTabCount(&count);
    return count;
  }
};

// The error codes are not uniform, and each is compared exactly: a group index past the end gives
// E_OUTOFMEMORY, a tab index past the end of the manager gives E_INVALIDARG, one past the end of a
// section E_ACCESSDENIED. Merging them into a single code fails here.
TEST_F(TabModelTest, SixGroupsWithTheFixedDefaultGroupAndBadInputsGetTheirAnswers) {
  INT groups = 0;
  model.manager->GetGroupCount(&groups);
  EXPECT_EQ(groups, 6);
  EXPECT_EQ(tab::IdOf(model.Group(1).Get()), u"{00000000-0000-0000-0000-000000000000}");
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> tab;
  // The six groups have the indexes 0 to 5, so 6 is the first one past the end.
  EXPECT_EQ(model.manager->GetGroup(6, group.Put()), E_OUTOFMEMORY);
  EXPECT_EQ(model.manager->GetTabAt(0, tab.Put()), E_INVALIDARG);
  EXPECT_FALSE(tab);
  // The failing code does not mean an empty result: group 1 is written to the out pointer all the
  // same. A caller that looks only at the HRESULT would miss the group.
  EXPECT_EQ(model.manager->GetCurrentGroup(group.Put()), E_ABORT);
  EXPECT_EQ(group.Get(), model.Group(1).Get());
  EXPECT_EQ(model.manager->NewTab(nullptr), E_POINTER);
  EXPECT_EQ(model.manager->DeleteTab(nullptr), E_INVALIDARG);
  EXPECT_EQ(model.manager->ActivateTab(nullptr), E_INVALIDARG);
  EXPECT_EQ(model.manager->RemoveGroup(nullptr), E_INVALIDARG);
  auto first = model.Group(0);
  EXPECT_EQ(first->AddTab(nullptr), E_INVALIDARG);
  EXPECT_EQ(first->GetId(nullptr), E_POINTER);
  ComPtr<YzITab> made;
  ASSERT_EQ(model.manager->NewTab(made.Put()), S_OK);
  // The group is still empty here, so index 1 lies beyond its count while index 0 equals it. An
  // insert accepts 0 up to and including the count.
  EXPECT_EQ(first->InsertTabAt(1, made.Get()), E_INVALIDARG);
  EXPECT_EQ(first->InsertTabAt(0, made.Get()), S_OK);
  ComPtr<YzITabSection> section;
  ASSERT_EQ(first->GetSection(0, section.Put()), S_OK);
  EXPECT_EQ(section->GetTab(1, tab.Put()), E_ACCESSDENIED);
  ComPtr<YzITab> other;
  model.manager->NewTab(other.Put());
  // The section holds one tab at this point: 2 is refused and 1 appends. Inserting the same tab
  // again at 0 answers S_FALSE, as it is already in the section.
  EXPECT_EQ(section->InsertTab(2, other.Get()), E_INVALIDARG);
  EXPECT_EQ(section->InsertTab(1, other.Get()), S_OK) << "the count itself appends";
  EXPECT_EQ(section->InsertTab(0, other.Get()), S_FALSE);
  EXPECT_EQ(first->GetSection(1, section.Put()), E_OUTOFMEMORY);
  // A group id that no group has fails the whole creation; the tab does not fall back to the
  // default group.
  auto options = tab::MakeParameters({{u"group-id", u"{nope}"}});
  EXPECT_EQ(model.controller->CreateTab(options.Get(), tab.Put()), E_FAIL);
  EXPECT_EQ(model.controller->CreateTab(nullptr, nullptr), E_POINTER);
}

TEST_F(TabModelTest, NewTabGoesToTheWaitingListWithoutABrowserSourceAndToTheTabListWithOne) {
  ComPtr<YzITab> waiting, attached;
  model.manager->NewTab(waiting.Put());
  EXPECT_EQ(model.manager->WaitingList().size(), 1u);
  auto source = FakeBrowserSource::Make(model.browsers.Get());
  model.manager->SetBrowserSource(static_cast<YzIBrowserSource*>(source.Get()));
  model.manager->NewTab(attached.Put());
  // One entry, not two: giving the manager a browser source does not move the tab that was already
  // waiting into the tab list.
  EXPECT_EQ(model.manager->TabList().size(), 1u);
  // The registered browser object leads to its browser through the browser list.
  ASSERT_TRUE(BrowserOfTab(attached.Get()));
  EXPECT_EQ(BrowserOfTab(attached.Get())->Engine(), kTrident);
}

// The steps build on each other. The first tab is opened active, and the later openings without
// "new" depend on which tab is active at that moment, so a step cannot be moved or dropped on its
// own.
TEST_F(TabModelTest, OpenUriOptionsChooseTheReceivingTabAndItsEngine) {
  auto group = model.Group(1);
  auto first = model.Open(u"http://a.example/", {{u"new", u"true"}, {u"activate", u"true"}});
  ASSERT_TRUE(first);
  EXPECT_EQ(BrowserOfTab(first.Get())->properties[u"uri"], u"http://a.example/");
  EXPECT_EQ(BrowserOfTab(first.Get())->Engine(), kTrident);  // "auto" with no default setting
  // "new" false navigates the active tab in place.
  auto same = model.Open(u"http://b.example/", {{u"new", u"false"}});
  EXPECT_EQ(same.Get(), first.Get());
  // A named tab receives the address.
  auto second = model.Open(u"http://c.example/", {{u"new", u"true"}, {u"activate", u"false"}});
  EXPECT_NE(second.Get(), first.Get());
  // The first tab is still the active one, because the second was opened with "activate" false.
  // The address landing in the second shows that a named tab goes before the active tab.
  auto named = model.Open(u"http://d.example/", {{u"new", u"false"}, {u"tab-guid", tab::IdOf(second.Get())}});
  EXPECT_EQ(named.Get(), second.Get());
  // "nobrowser" leaves the tab waiting, "post" loads through the command.
  auto waiting = model.Open(u"http://e.example/", {{u"new", u"true"}, {u"nobrowser", u"true"}});
  EXPECT_EQ(TabText(waiting.Get(), u"status-delay-loading"), u"waiting");
  auto posted = model.Open(u"http://f.example/", {{u"new", u"true"}, {u"post", u"a=1"}});
  EXPECT_EQ(BrowserOfTab(posted.Get())->log.back(), u"post post=a=1 uri=http://f.example/");
  // The default engine setting, and a named engine that wins over it.
  model.properties.values[u"client.ClientSetting-DefaultBrowserGuid"] = kChromium;
  auto chromium = model.Open(u"http://g.example/", {{u"new", u"true"}});
  EXPECT_EQ(BrowserOfTab(chromium.Get())->Engine(), kChromium);
  auto trident = model.Open(u"http://h.example/", {{u"new", u"false"}, {u"browser-guid", kTrident}});
  EXPECT_NE(trident.Get(), chromium.Get()) << "a tab of another engine is not navigated";
  EXPECT_EQ(BrowserOfTab(trident.Get())->Engine(), kTrident);
  // From a tab: parent and opener, placed after it; "create-next-section" makes a section.
  auto child = model.Open(u"http://a.example/x", {{u"new", u"true"}, {u"from-tab-guid", tab::IdOf(first.Get())}});
  EXPECT_EQ(TabText(child.Get(), u"parent-id"), tab::IdOf(first.Get()));
  // The group already has sections from the openings above, so the growth by one is checked and
  // not a fixed total.
  INT before = 0, after = 0;
  group->GetSectionCount(&before);
  model.Open(u"http://z.example/", {{u"new", u"true"}, {u"from-tab-guid", tab::IdOf(first.Get())}, {u"create-next-section", u"true"}});
  group->GetSectionCount(&after);
  EXPECT_EQ(after, before + 1);
  // "individual" is a comma-separated list of name:value pairs, each handled by itself. The "x" of
  // autorefresh is not a number and is stored as 0, while tabprotect:on still sets the navigation
  // lock.
  auto refreshing = model.Open(u"http://r.example/", {{u"new", u"true"}, {u"individual", u"autorefresh:x,tabprotect:on"}});
  EXPECT_EQ(TabText(refreshing.Get(), u"auto-refresh"), u"0");
  EXPECT_EQ(TabText(refreshing.Get(), u"status-navi-lock"), u"lock");
}

TEST_F(TabModelTest, AnOpenedTabTakesItsSourcesSecurityWithTheIndividualValueOverIt) {
  auto source = model.Open(u"http://source.example/", {{u"new", u"true"}});
  const std::u16string sourceId = tab::IdOf(source.Get());
  // Page data is filed under the tab's id, so the source tab has to exist before its security can
  // be written.
  model.pageData.pages[sourceId][u"client.Security"] = u"17";
  model.Group(3)->SetProperty(u"private", u"true");
  // Each row opens one tab and names the security text expected in its page data. A null value
  // means the key must be absent, which is not the same as being stored empty. The row that ends
  // at 1 shows replacement and not merging: 17 already contains the bit of 1, so combining the two
  // by OR would have left 17.
  struct Case {
    const char16_t* individual;
    bool fromSource;
    int group;
    const char16_t* security;  // nullptr: none stored
  } cases[] = {
      {u"", true, 1, u"17"},
      {u"tabprotect:on", true, 1, u"17"},                    // no permission word: the source's stays
      {u"javascript:on,image:off", true, 1, u"1"},           // a permission word decides over it
      {u"image:on,sound:on,video:off", false, 1, u"80"},
      {u"javascript:on,plugin:on,image:on,activexdownload:on,video:on,sound:on", false, 1, u"127"},
      {u"", false, 1, nullptr},
      {u"", true, 3, nullptr},                               // a private tab has no source
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(c.individual) + (c.fromSource ? " from the source" : "") + " in group " +
                 std::to_string(c.group));
    auto opened = model.Open(u"http://opened.example/",
                             {{u"new", u"true"}, {u"individual", c.individual},
                              {u"from-tab-guid", c.fromSource ? sourceId : std::u16string()}},
                             model.Group(c.group).Get());
    ASSERT_TRUE(opened);
    // Indexing creates an empty page for a tab that has none, so the rows expecting nothing stored
    // can be searched like the others.
    const auto& page = model.pageData.pages[tab::IdOf(opened.Get())];
    auto stored = page.find(u"client.Security");
    if (!c.security) {
      EXPECT_EQ(stored, page.end());
    } else {
      ASSERT_NE(stored, page.end());
      EXPECT_EQ(stored->second, c.security);
    }
  }
}

TEST_F(TabModelTest, AWaitingTabsBrowserGetsItsSecurityAndZoomBeforeItsAddress) {
  // Tabs of a saved session, waiting for their browsers until they are shown.
  ComPtr<YzITab> secured, plain;
  // The tabs are made before a browser source is set, which leaves them without browsers. The page
  // data must also be in place before EnsureBrowserExists, which is the call that reads it.
  ASSERT_EQ(model.manager->NewWaitingTab(model.Group(1).Get(), secured.Put()), S_OK);
  ASSERT_EQ(model.manager->NewWaitingTab(model.Group(1).Get(), plain.Put()), S_OK);
  tab::SetTabText(secured.Get(), u"uri", u"http://secured.example/");
  tab::SetTabText(plain.Get(), u"uri", u"http://plain.example/");
  ASSERT_FALSE(BrowserOfTab(secured.Get()));
  auto source = FakeBrowserSource::Make(model.browsers.Get());
  model.manager->SetBrowserSource(static_cast<YzIBrowserSource*>(source.Get()));
  model.pageData.pages[tab::IdOf(secured.Get())] = {{u"client.Security", u"17"}, {u"client.ZoomRatio", u"150"}};

  ASSERT_EQ(model.controller->EnsureBrowserExists(secured.Get()), S_OK);
  ASSERT_TRUE(BrowserOfTab(secured.Get()));
  const auto& log = BrowserOfTab(secured.Get())->log;
  // Gives the position of the first matching log entry, or the log's size when there is none. A
  // missing security or zoom entry therefore fails the comparisons below, since the size is not
  // less than any position.
  auto at = [&](const std::u16string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
  EXPECT_LT(at(u"__security=17"), at(u"uri=http://secured.example/"));
  EXPECT_LT(at(u"zoom-ratio=150"), at(u"uri=http://secured.example/"));
  // Without this check a browser that never got its address would pass: in a log of two entries
  // the address would count as position 2, and security at 0 and zoom at 1 would both seem to come
  // before it.
  EXPECT_LT(at(u"uri=http://secured.example/"), long(log.size()));

  // Empty page data leaves the browser's own settings alone.
  ASSERT_EQ(model.controller->EnsureBrowserExists(plain.Get()), S_OK);
  ASSERT_TRUE(BrowserOfTab(plain.Get()));
  // rfind with position 0 looks only at the start of the entry, so a result of 0 means that the
  // entry begins with the prefix, whatever value follows it.
  for (const auto& entry : BrowserOfTab(plain.Get())->log) {
    EXPECT_NE(entry.rfind(u"__security=", 0), 0u);
    EXPECT_NE(entry.rfind(u"zoom-ratio=", 0), 0u);
  }
}

TEST_F(TabModelTest, ShiftAndCtrlChangeNewAndActivate) {
  auto first = model.Open(u"http://a.example/", {{u"new", u"true"}, {u"activate", u"true"}});
  // Both options are passed as false, so every true in the last two columns comes from the keys.
  // Shift alone asks for a new tab in the background, Ctrl alone for a new active tab, and both
  // together cancel out and navigate the active tab.
  struct Case { bool shift, control, newTab, active; } cases[] = {
      {true, false, true, false}, {false, true, true, true}, {true, true, false, false}};
  for (const auto& c : cases) {
    if (c.shift) tw::InjectKey(VK_SHIFT, true);
    if (c.control) tw::InjectKey(VK_CONTROL, true);
    // Read afresh in each row, because the Ctrl row leaves another tab active than the one it
    // began with.
    ComPtr<YzITab> active;
    model.manager->GetActiveTab(active.Put());
    auto tab = model.Open(u"http://k.example/", {{u"activate", u"false"}, {u"new", u"false"}});
    // Both keys are let go whichever were pressed, and before the next row starts; a key left down
    // would change the options of every opening after it.
    tw::InjectKey(VK_SHIFT, false);
    tw::InjectKey(VK_CONTROL, false);
    EXPECT_EQ(tab.Get() != active.Get(), c.newTab) << c.shift << c.control;
    ComPtr<YzITab> now;
    model.manager->GetActiveTab(now.Put());
    // When no new tab is made, the tab that took the address is the active one already. The row
    // with both keys therefore expects it to be active although its "active" column is false.
    EXPECT_EQ(now.Get() == tab.Get(), c.active || !c.newTab) << c.shift << c.control;
  }
  auto untouched = model.Open(u"http://k.example/", {{u"new", u"false"}, {u"effect-keyboard", u"false"}});
  (void)untouched;
}

TEST_F(TabModelTest, ABlankTabIsReusedOnlyOnceItIsTwoSecondsOld) {
  // The only tab of a group is reused whatever its age, so the group gets a second tab first.
  model.Open(u"http://other.example/", {{u"new", u"true"}, {u"activate", u"false"}});
  auto blank = model.Open(u"about:blank", {{u"new", u"true"}, {u"activate", u"true"}});
  auto early = model.Open(u"http://a.example/", {{u"new", u"true"}});
  EXPECT_NE(early.Get(), blank.Get());
  // Brings the blank tab to the front again, in case the opening before took its place, so that
  // its age is what differs between the two tries.
  model.manager->ActivateTab(blank.Get());
  // Three seconds of virtual time, past the two-second limit. The early try came at the blank
  // tab's own moment of creation, at age 0.
  clock.Advance(3000);
  auto late = model.Open(u"http://a.example/", {{u"new", u"true"}});
  EXPECT_EQ(late.Get(), blank.Get());
}

TEST_F(TabModelTest, TheSiteUpdatesPageIsKnownByItsPathOrItsFileUrlAndCountsAsBlank) {
  EXPECT_FALSE(tab::TabOpener::IsSiteUpdatesPage(u"/profile/site/updates.html")) << "no page without its key";
  // The key has to be written exactly like this: it is the one under which the page's path is
  // looked up, and any other spelling leaves the page unknown.
  model.directories.paths[u"file.siteupdats.html"] = u"/profile/site/updates.html";
  // The rows fix the comparison: the plain path matches, and so does its file URL without regard
  // to letter case. The address ending in ".htm" is one letter short of the page's, so a match of
  // the beginning alone is not enough.
  const struct {
    const char16_t* address;
    bool matches;
  } cases[] = {
      {u"/profile/site/updates.html", true},
      {u"file:///profile/site/updates.html", true},
      {u"FILE:///Profile/Site/Updates.html", true},
      // Any eight characters before the path were once taken for the URL's scheme.
      {u"http:///profile/site/updates.html", false},
      {u"xxxxxxx/profile/site/updates.html", false},
      {u"file:///profile/site/updates.htm", false},
      {u"file:///other/updates.html", false},
      {u"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tab::TabOpener::IsSiteUpdatesPage(c.address), c.matches) << tw::Utf16ToUtf8(c.address);

  // A tab showing the page is reused for the next address as a blank one is.
  model.Open(u"http://other.example/", {{u"new", u"true"}, {u"activate", u"false"}});
  auto updates = model.Open(u"file:///profile/site/updates.html", {{u"new", u"true"}, {u"activate", u"true"}});
  BrowserOfTab(updates.Get())->properties[u"navigating-uri"] = u"";  // the page has loaded
  clock.Advance(3000);
  EXPECT_EQ(model.Open(u"http://a.example/", {{u"new", u"true"}}).Get(), updates.Get());
}

TEST_F(TabModelTest, JavascriptRunsInTheActiveTabAndKeepsItsAddress) {
  auto active = model.Open(u"http://a.example/", {{u"new", u"true"}, {u"activate", u"true"}});
  // The scheme is recognised in mixed case, and it overrides "new": the script goes to the active
  // tab instead of a fresh one. The tab's "uri" must stay that of the page, as a script is not an
  // address to show or save.
  auto ran = model.Open(u"JavaScript:alert(1)", {{u"new", u"true"}});
  EXPECT_EQ(ran.Get(), active.Get());
  EXPECT_EQ(TabText(active.Get(), u"uri"), u"http://a.example/");
}

TEST_F(TabModelTest, SettingsFromAPrivateGroupLandInTheFirstNonPrivateGroup) {
  auto privateGroup = model.Group(0);
  privateGroup->SetProperty(u"private", u"true");
  // The opening asks for group 0, which has just been made private. Group 1 is then the first
  // group that is not private, so the tab lands there and that group is the current one
  // afterwards.
  auto tab = model.Open(u"chrome://settings/", {{u"new", u"true"}, {u"activate", u"true"}}, privateGroup.Get());
  ComPtr<YzITabGroup> landed, current;
  tab->GetGroup(landed.Put());
  EXPECT_EQ(landed.Get(), model.Group(1).Get());
  model.manager->GetCurrentGroupOrFirst(current.Put());
  EXPECT_EQ(current.Get(), model.Group(1).Get());
}

TEST_F(TabModelTest, ActivationIsAnnouncedAndStamped) {
  Events seen;
  model.Record(u"TabGroup.Changed", &seen);
  auto a = model.Open(u"http://a.example/", {{u"new", u"true"}, {u"activate", u"true"}});
  auto b = model.Open(u"http://b.example/", {{u"new", u"true"}, {u"activate", u"false"}});
  // Drops the events of the two openings, so that only those of the explicit activation are left
  // to compare.
  seen.clear();
  ASSERT_EQ(model.Group(1)->SetActiveTab(b.Get()), S_OK);
  std::vector<std::u16string> order;
  // Property writes are announced through the same event. They are left out here, which keeps the
  // three steps of the activation itself comparable as an exact list.
  for (auto& e : seen)
    if (e[u"event"] != u"SetProperty") order.push_back(e[u"event"] + u"/" + e[u"timing"]);
  EXPECT_EQ(order, (std::vector<std::u16string>{u"PreSetActiveTab/before", u"SetActiveTab/before", u"SetActiveTab/after"}));
  EXPECT_EQ(seen.back()[u"old-tab-id"], tab::IdOf(a.Get()));
  // The stamps are stored as text and must be compared as numbers: as text, "10" would sort before
  // "9".
  EXPECT_GT(tab::ParseDecimal(TabText(b.Get(), u"z-order")), tab::ParseDecimal(TabText(a.Get(), u"z-order")));
  EXPECT_EQ(BrowserOfTab(b.Get())->properties[u"active"], u"true");
  EXPECT_EQ(BrowserOfTab(a.Get())->properties[u"active"], u"false");
  seen.clear();
  // Activating the tab that is already active answers S_FALSE and announces nothing, so listeners
  // do not rebuild for no change.
  EXPECT_EQ(model.Group(1)->SetActiveTab(b.Get()), S_FALSE);
  EXPECT_TRUE(seen.empty());
}

// The two addresses on a.example share one section and the one on b.example starts another, so
// three tabs make two sections.
TEST_F(TabModelTest, SectionsSplitByHost) {
  auto group = model.Group(2);
  model.Open(u"http://a.example/1", {{u"new", u"true"}}, group.Get());
  model.Open(u"http://a.example/2", {{u"new", u"true"}}, group.Get());
  model.Open(u"http://b.example/", {{u"new", u"true"}}, group.Get());
  INT sections = 0;
  group->GetSectionCount(&sections);
  EXPECT_EQ(sections, 2);
}

TEST_F(TabModelTest, ListenersVetoDeletionAndRemoval) {
  ComPtr<YzITab> waiting;
  model.manager->NewTab(waiting.Put());
  auto source = FakeBrowserSource::Make(model.browsers.Get());
  model.manager->SetBrowserSource(static_cast<YzIBrowserSource*>(source.Get()));
  auto a = model.Open(u"http://a.example/", {{u"new", u"true"}, {u"activate", u"true"}});
  // The last argument is the word the recorded listener answers with. Deletion is announced by the
  // manager and stopped by "cancel"; removal from a section is announced by the group and stopped
  // by "canceled". The two words are not interchangeable.
  model.Record(u"TabManager.Changed", nullptr, u"cancel");
  EXPECT_EQ(model.manager->DeleteTab(a.Get()), E_ABORT);
  ComPtr<YzITabSection> section;
  a->GetSection(section.Put());
  model.Record(u"TabGroup.Changed", nullptr, u"canceled");
  EXPECT_EQ(section->RemoveTab(a.Get()), E_ABORT);
  // The refusal has to leave the section as it was: the veto is heard before the tab is taken out,
  // not after.
  bool held = false;
  section->ContainsTab(a.Get(), &held);
  EXPECT_TRUE(held);
  EXPECT_EQ(model.manager->DeleteTab(waiting.Get()), S_FALSE) << "waiting tabs are not deleted here";
}

TEST_F(TabModelTest, TheDelayedLoaderKeepsOneRequestPerTabAndTheEcoLimit) {
  model.properties.values[u"client.TabGroup-EcoModeMaxTabCount"] = u"3";
  std::vector<ComPtr<YzITab>> tabs;
  // No browser source is set, so these five tabs have no browser and can be queued for loading.
  for (int i = 0; i < 5; ++i) {
    ComPtr<YzITab> tab;
    model.manager->NewTab(tab.Put());
    model.Group(3)->AddTab(tab.Get());
    tabs.push_back(tab);
  }
  auto loaded = model.Open(u"http://l.example/", {{u"new", u"true"}});
  // With a limit of three, five requests leave those of tabs 2, 3 and 4: the oldest are dropped
  // first.
  for (auto& tab : tabs) model.manager->Loader().QueueBrowserLoad(tab.Get(), 0);
  // A repeated request adds no entry. Had it done so, the limit would have pushed out tab 2 as
  // well, and the front of the queue would be tab 3.
  model.manager->Loader().QueueBrowserLoad(tabs[4].Get(), 0);
  auto entries = model.manager->Loader().QueuedEntries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.front().tabId, tab::IdOf(tabs[2].Get()));
  EXPECT_EQ(model.manager->Loader().QueueBrowserUnload(loaded.Get(), 0), S_OK);
  EXPECT_EQ(model.manager->Loader().QueueBrowserLoad(loaded.Get(), 0), S_FALSE) << "it has its browser";
  // A load and then an unload of one tab leave the unload alone.
  auto browser = FakeBrowser::Make(u"b-9", kTrident);
  model.manager->Loader().QueueBrowserLoad(tabs[0].Get(), 0);
  // The tab is given a browser between the two requests, since a load is meant for a tab without
  // one and an unload for a tab that has one.
  tabs[0]->SetBrowser(static_cast<YzIBrowser*>(browser.Get()));
  model.manager->Loader().QueueBrowserUnload(tabs[0].Get(), 0);
  entries = model.manager->Loader().QueuedEntries();
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [&](auto& e) { return e.tabId == tab::IdOf(tabs[0].Get()); }), 1);
  EXPECT_FALSE(entries.back().load);
  tabs[0]->SetBrowser(nullptr);
  // Removes the loads and keeps the unloads, which are two at this point: the one for the loaded
  // tab and the one for tab 0.
  model.manager->Loader().DropQueuedLoads();
  entries = model.manager->Loader().QueuedEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(entries[0].load || entries[1].load);
  model.manager->Loader().RunDelayBrowserLoader();
  EXPECT_FALSE(BrowserOfTab(loaded.Get())) << "the unload suspended the tab";
}

// The counts before and after each opening tell whether the reserve was used: an ordinary new tab
// takes the prepared one, from 1 to 0, while "use-reserve" false or a named engine leaves it at 1.
TEST_F(TabModelTest, AReservedTabIsTakenForTheNextNewTab) {
  auto source = FakeBrowserSource::Make(model.browsers.Get());
  model.manager->SetBrowserSource(static_cast<YzIBrowserSource*>(source.Get()));
  model.manager->Reserve().AddReservedTab();
  ASSERT_EQ(model.manager->Reserve().ReadyReservedCount(), 1u);
  auto tab = model.Open(u"http://a.example/", {{u"new", u"true"}});
  EXPECT_EQ(model.manager->Reserve().ReadyReservedCount(), 0u);
  // Comparing the objects shows that the prepared browser itself was handed over, and not a new
  // one made while the reserve was emptied.
  EXPECT_EQ(BrowserOfTab(tab.Get()), static_cast<FakeBrowser*>(source->browsers.front().Get()));
  model.manager->Reserve().AddReservedTab();
  ASSERT_EQ(model.manager->Reserve().ReadyReservedCount(), 1u);
  model.Open(u"http://b.example/", {{u"new", u"true"}, {u"use-reserve", u"false"}});
  EXPECT_EQ(model.manager->Reserve().ReadyReservedCount(), 1u);
  auto named = model.Open(u"http://a.example/", {{u"new", u"true"}, {u"browser-guid", kChromium}});
  EXPECT_EQ(model.manager->Reserve().ReadyReservedCount(), 1u) << "a named engine takes no reserved tab";
  EXPECT_EQ(BrowserOfTab(named.Get())->Engine(), kChromium);
}

// The host's object keeps its page view and is kept by it: only an end for good lets the two
// go when the registry gives the object up.
TEST_F(TabModelTest, AHostBrowserObjectTheRegistryGivesUpIsEndedForGood) {
  auto source = FakeBrowserSource::Make(model.browsers.Get());
  model.manager->SetBrowserSource(static_cast<YzIBrowserSource*>(source.Get()));
  model.Open(u"http://a.example/", {{u"new", u"true"}});
  EXPECT_EQ(source->ended, 0);
  // A tab for a named engine lets the object made for the default engine go.
  model.Open(u"http://b.example/", {{u"new", u"true"}, {u"browser-guid", kChromium}, {u"use-reserve", u"false"}});
  EXPECT_EQ(source->ended, 1);
}

TEST_F(TabModelTest, PinIconAndNavigationLockStates) {
  auto tab = model.Open(u"http://a.example/", {{u"new", u"true"}});
  auto* c = model.controller;
  c->SetTabIconized(tab.Get());
  EXPECT_EQ(c->IsTabIconized(tab.Get()), S_OK);
  c->SetTabPinned(tab.Get(), FALSE);
  // The answer is the number 1 in an HRESULT, which has the same value as S_FALSE. It has to be
  // compared as a number; SUCCEEDED would be true for 0 as well.
  EXPECT_EQ(c->IsNormalTab(tab.Get()), 1);
  EXPECT_EQ(c->SetNavigationLock(tab.Get(), 3), E_INVALIDARG);
  // Locking also records the address the tab shows at that moment in "lock-uri". The same call
  // made again further down undoes the lock and clears both texts.
  c->SetNavigationLock(tab.Get(), 0x80000000u);
  EXPECT_EQ(TabText(tab.Get(), u"lock-uri"), u"http://a.example/");
  EXPECT_EQ(c->CheckNavigationLock(tab.Get(), 0x10002), S_OK);
  // The setting is read at the time of the check: the answer changes from S_OK to S_FALSE although
  // nothing about the tab has changed.
  model.properties.values[u"client.TabDockSetting-TabLockWithNavigationLockEx"] = u"none";
  EXPECT_EQ(c->CheckNavigationLock(tab.Get(), 0x10002), S_FALSE);
  c->SetNavigationLock(tab.Get(), 0x80000000u);
  EXPECT_EQ(TabText(tab.Get(), u"status-navi-lock"), u"");
  EXPECT_EQ(TabText(tab.Get(), u"lock-uri"), u"");
  EXPECT_EQ(c->FindBrowserById(7, nullptr), E_INVALIDARG);
}

TEST_F(TabModelTest, AnEngineTabOpenedInANewGroupGetsItsTabInTheCurrentGroup) {
  // Although "new-group" is asked for, "link-open" tabs make no group: the tab goes to group 1 and
  // the number of groups stays at six.
  auto options = tab::MakeParameters({{u"new-group", u"true"}, {u"link-open", u"true"}});
  ComPtr<YzITab> tab;
  ASSERT_EQ(model.controller->CreateTab(options.Get(), tab.Put()), S_OK);
  ComPtr<YzITabGroup> group;
  tab->GetGroup(group.Put());
  EXPECT_EQ(group.Get(), model.Group(1).Get());
  INT groups = 0;
  model.manager->GetGroupCount(&groups);
  EXPECT_EQ(groups, 6);
}

TEST_F(TabModelTest, OpenTabsRefusesAnIndexAtTheSumOfTheCounts) {
  // One empty record is enough to make a tab. The group's count of 0 and the one record add up to
  // 1, and an index has to be below that sum, so 1 is refused. An index of -1 is accepted, and the
  // group ends with one tab.
  auto records = YziArray::Create();
  records->Add(YziDictionary::Create().Get());
  EXPECT_EQ(model.controller->OpenTabs(model.Group(2).Get(), records.Get(), 1, TRUE), E_INVALIDARG);
  EXPECT_EQ(model.controller->OpenTabs(model.Group(2).Get(), records.Get(), -1, TRUE), S_OK);
  EXPECT_EQ(Count(model.Group(2).Get()), 1);
}

TEST_F(TabModelTest, TabPropertiesAnnounceChangesAndMarkTheSessionDirty) {
  Events seen;
  model.Record(u"Tab.Changed", &seen);
  ComPtr<YzITab> made;
  model.manager->NewTab(made.Put());
  // The dirty mark and Serialize are reached through the concrete tab object, which the manager
  // looks up from the interface pointer.
  auto* tab = model.manager->FindTabObject(made.Get());
  tab::SetTabText(made.Get(), u"brand-new", u"x");
  EXPECT_TRUE(seen.empty()) << "a new key is stored silently";
  tab::SetTabText(made.Get(), u"uri", u"");
  EXPECT_TRUE(seen.empty()) << "the same text is no change";
  // Two writes, because a key that is new is stored silently: the second one is certain to be a
  // change of an existing value, and it still must not mark the session dirty.
  tab::SetTabText(made.Get(), u"title", u"T");
  tab::SetTabText(made.Get(), u"title", u"U");
  EXPECT_FALSE(tab->IsSessionDirty()) << "the title is not saved state";
  tab::SetTabText(made.Get(), u"uri", u"http://a.example/");
  EXPECT_TRUE(tab->IsSessionDirty());
  // A change is announced before and after it is made, so at least two events are there and the
  // last one carries the old and the new value.
  ASSERT_GE(seen.size(), 2u);
  auto& after = seen.back();
  EXPECT_EQ(after[u"timing"], u"after");
  EXPECT_EQ(after[u"old-value"], u"");
  EXPECT_EQ(after[u"value"], u"http://a.example/");
  // Serialize is more than a read: it clears the dirty mark. Calling it without writing out the
  // result would lose track of an unsaved change.
  auto saved = tab->Serialize();
  UnknownPtr uri;
  saved->GetValue(u"uri", uri.Put());
  EXPECT_EQ(tab::ValueText(uri.Get()), u"http://a.example/");
  EXPECT_FALSE(tab->IsSessionDirty());
  // A browser that goes leaves the tab without one for good.
  auto browser = FakeBrowser::Make(u"b-1", kTrident);
  EXPECT_EQ(made->SetBrowser(static_cast<YzIBrowser*>(browser.Get())), S_OK);
  // Setting the browser the tab already has is no change and answers S_FALSE.
  EXPECT_EQ(made->SetBrowser(static_cast<YzIBrowser*>(browser.Get())), S_FALSE);
  made->SetBrowser(nullptr);
  ComPtr<YzIBrowser> none;
  EXPECT_EQ(made->GetBrowser(none.Put()), E_NOINTERFACE);
}

TEST_F(TabModelTest, NewTabsGoAfterTheActiveTabAndTheTabsOpenedFromIt) {
  auto group = model.Group(2);
  auto make = [&](const std::u16string& opener) {
    ComPtr<YzITab> tab;
    model.manager->NewTab(tab.Put());
    tab::SetTabText(tab.Get(), u"uri", u"http://same.example/");
    if (!opener.empty()) tab::SetTabText(tab.Get(), u"opener-id", opener);
    return tab;
  };
  auto a = make({});
  group->AddTab(a.Get());
  // A is activated before the tabs naming it as opener are made, because an activation clears the
  // opener ids that the placing below relies on.
  ASSERT_EQ(group->SetActiveTab(a.Get()), S_OK);
  auto b = make(tab::IdOf(a.Get())), c = make(tab::IdOf(a.Get())), d = make({});
  for (auto* t : {b.Get(), c.Get(), d.Get()}) group->AddTab(t);
  auto n = make({});
  // The order before is A, B, C, D with A active. B and C were opened from A and D was not, so the
  // new tab passes B and C and stops at index 3, giving A, B, C, N, D.
  group->AddTabAfterActive(n.Get(), 0);
  INT index = -1;
  group->GetTabIndex(n.Get(), &index);
  EXPECT_EQ(index, 3) << "between C and D";
  group->SetActiveTab(d.Get());
  EXPECT_EQ(TabText(b.Get(), u"opener-id"), u"") << "activation clears the openers";
  // Removing the activated tab activates its left neighbour.
  ASSERT_EQ(group->RemoveTab(d.Get()), S_OK);
  ComPtr<YzITab> activated;
  group->GetActivatedTab(activated.Put());
  EXPECT_EQ(activated.Get(), n.Get());
}

TEST_F(TabModelTest, OnlyCanceledVetoesASectionRemoval) {
  auto tab = model.Open(u"http://a.example/", {{u"new", u"true"}}, model.Group(2).Get());
  // A second tab on the same host stays behind, so the removal does not empty the section and is
  // an ordinary one.
  model.Open(u"http://a.example/2", {{u"new", u"true"}}, model.Group(2).Get());
  ComPtr<YzITabSection> section;
  tab->GetSection(section.Put());
  model.Record(u"TabGroup.Changed", nullptr, u"cancel");
  EXPECT_EQ(section->RemoveTab(tab.Get()), S_OK);
  ComPtr<YzITabGroup> group;
  // A tab taken out of its section still exists, but belongs to no group.
  EXPECT_EQ(tab->GetGroup(group.Put()), E_NOINTERFACE);
}

TEST_F(TabModelTest, TheCurrentGroupChangesOnceAndClearsTheTargetGroup) {
  Events seen;
  model.Record(u"TabManager.Changed", &seen);
  EXPECT_EQ(model.manager->SetCurrentGroup(model.Group(1).Get()), S_FALSE);
  EXPECT_TRUE(seen.empty());
  model.manager->SetTargetGroup(model.Group(4).Get());
  // Setting the target group may announce something of its own; clearing here leaves exactly the
  // pair of events from the change of the current group.
  seen.clear();
  EXPECT_EQ(model.manager->SetCurrentGroup(model.Group(3).Get()), S_OK);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0][u"timing"], u"before");
  EXPECT_EQ(seen[1][u"group-id"], tab::IdOf(model.Group(3).Get()));
  ComPtr<YzITabGroup> target;
  model.manager->GetTargetGroup(target.Put());
  // The target was group 4 before the change. Changing the current group drops it, and with none
  // set the call answers with the current group, which is now 3.
  EXPECT_EQ(target.Get(), model.Group(3).Get()) << "no target group: the current one";
}

TEST_F(TabModelTest, TheBrowserManagerKeepsItsFirstEngineAndAnswersUnknownBrowsers) {
  auto other = FakeEngine::Make(kTrident);
  // The first engine registered under an id stays. The second is refused, and the lookup below
  // must still find the first object.
  EXPECT_EQ(model.browsers->RegisterEngine(kTrident, static_cast<YzIBrowserEngine*>(other.Get())), E_INVALIDARG);
  ComPtr<YzIBrowserEngine> engine;
  model.browsers->GetEngine(kTrident, engine.Put());
  EXPECT_EQ(engine.Get(), static_cast<YzIBrowserEngine*>(model.trident.Get()));
  EXPECT_EQ(model.browsers->UnregisterBrowser(u"nobody"), S_FALSE);
  ComPtr<YzIBrowserList> list;
  model.browsers->GetBrowserList(list.Put());
  auto stray = FakeBrowser::Make(u"stray", kTrident);
  UnknownPtr legacy;
  // The stray browser was never registered with the manager, so the list has no entry from which
  // to answer.
  EXPECT_EQ(list->GetLegacyBrowser(static_cast<YzIBrowser*>(stray.Get()), legacy.Put()), E_INVALIDARG);
  // The engine id is unknown in this call and in the next. E_POINTER here and E_FAIL there show
  // that the null out pointer is checked before the engine.
  EXPECT_EQ(model.browsers->OpenBrowser(u"{unknown}", u"http://a/", nullptr, nullptr), E_POINTER);
  ComPtr<YzIBrowser> browser;
  EXPECT_EQ(model.browsers->OpenBrowser(u"{unknown}", u"http://a/", nullptr, browser.Put()), E_FAIL);
  // An opened browser's widget is published under its id, and goes with it.
  ASSERT_EQ(model.browsers->OpenBrowser(u"", u"http://a/", nullptr, browser.Put()), S_OK);
  UnknownPtr widget;
  EXPECT_EQ(model.widgets->Find(tab::IdOf(browser.Get()).c_str(), widget.Put()), S_OK);
  EXPECT_EQ(model.browsers->UnregisterBrowser(tab::IdOf(browser.Get()).c_str()), S_OK);
  EXPECT_NE(model.widgets->Find(tab::IdOf(browser.Get()).c_str(), widget.Put()), S_OK);
}

// The registry lists browsers without counting them: a tab that lets its browser go, by a new
// browser or by going itself at the end, takes it out first, so no lookup finds a browser gone.
TEST_F(TabModelTest, ABrowserATabLetsGoLeavesTheRegistry) {
  auto replaced = model.Open(u"http://a.example/", {{u"new", u"true"}});
  auto ended = model.Open(u"http://b.example/", {{u"new", u"true"}});
  ASSERT_TRUE(BrowserOfTab(replaced.Get()) && BrowserOfTab(ended.Get()));
  // The ids are copied as text while the browsers are still attached; afterwards there is nothing
  // left to ask for them.
  const std::u16string first = tab::IdOf(tab::BrowserOf(replaced.Get()).Get());
  const std::u16string second = tab::IdOf(tab::BrowserOf(ended.Get()).Get());
  ComPtr<YzIBrowser> next;
  ASSERT_EQ(model.browsers->OpenBrowser(kChromium, u"http://a.example/", nullptr, next.Put()), S_OK);
  // The two tabs cover the two ways a browser is let go: this one gets another browser in its
  // place, while the other keeps its browser until the manager itself goes.
  replaced->SetBrowser(next.Get());
  // The test's own references have to go first. One kept here would hold its tab or browser alive
  // past the rebuilding of the manager, and the lookups would then prove nothing.
  next.Reset();
  ended.Reset();
  replaced.Reset();
  model.RemakeManager();
  for (const std::u16string& id : {first, second}) {
    ComPtr<YzIBrowser> found;
    EXPECT_EQ(model.browsers->FindBrowser(id.c_str(), found.Put()), E_FAIL) << tw::Utf16ToUtf8(id);
    UnknownPtr widget;
    EXPECT_NE(model.widgets->Find(id.c_str(), widget.Put()), S_OK);
  }
}

TEST_F(TabModelTest, ASitesEngineRuleWinsOverTheAskedAndTheDefaultEngine) {
  core_library::testing::FakeUriAction rules;
  rules.engines[u"http://ruled.example/"] = kChromium;
  // The rules object lives on this function's stack and is registered by address, so it has to be
  // taken out again at the end, before it goes out of scope.
  model.plugins.Add("UriAction", static_cast<YzIUriAction*>(&rules));
  model.properties.values[u"client.ClientSetting-DefaultBrowserGuid"] = kTrident;
  struct Case {
    const char16_t* asked;
    const char16_t* uri;
    FakeEngine* expected;
  };
  // The four rows give the order of precedence: the site's rule beats a named engine and "auto", a
  // named engine beats the default, and the default serves when neither applies.
  for (const Case& c : {Case{kTrident, u"http://ruled.example/", model.chromium.Get()},
                        Case{u"auto", u"http://ruled.example/", model.chromium.Get()},
                        Case{u"", u"http://other.example/", model.trident.Get()},
                        Case{kChromium, u"http://other.example/", model.chromium.Get()}}) {
    // The engines keep what they created in earlier rows, so growth by one is checked. Looking at
    // the engine that made the browser shows which one was really chosen.
    const std::size_t before = c.expected->created.size();
    ComPtr<YzIBrowser> browser;
    ASSERT_EQ(model.browsers->OpenBrowser(c.asked, c.uri, nullptr, browser.Put()), S_OK);
    EXPECT_EQ(c.expected->created.size(), before + 1) << tw::Utf16ToUtf8(c.asked) << " " << tw::Utf16ToUtf8(c.uri);
    model.browsers->UnregisterBrowser(tab::IdOf(browser.Get()).c_str());
  }
  EXPECT_EQ(rules.asked.front(), u"http://ruled.example/");
  model.plugins.Remove("UriAction");
}

TEST_F(TabModelTest, AutoRefreshReloadsTheTabOnItsTimer) {
  auto tab = model.Open(u"http://a.example/", {{u"new", u"true"}});
  auto* browser = BrowserOfTab(tab.Get());
  ASSERT_TRUE(browser);
  EXPECT_EQ(model.controller->Events().ApplyTabOption(u"{nobody}", u"auto-refresh", u"1"), E_INVALIDARG);
  ASSERT_EQ(model.controller->Events().ApplyTabOption(tab::IdOf(tab.Get()).c_str(), u"auto-refresh", u"2"), S_OK);
  auto refreshes = [&] { return std::count(browser->log.begin(), browser->log.end(), u"refresh"); };
  // The interval is two seconds. Advancing the clock makes the timer due, but the refresh only
  // happens once messages are pumped.
  clock.Advance(2000);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return refreshes() == 1; }));
  model.properties.values[u"client.StdActions-DisableAllAutoRefresh"] = u"true";
  clock.Advance(2000);
  // A single pump and not a wait: this step expects that nothing happens, so there is no condition
  // that could come true.
  tw::testing::PumpMessages();
  EXPECT_EQ(refreshes(), 1);
  // Text that is not a number counts as 0 seconds and stops the timer. The general switch is
  // removed next, so it cannot be what holds the refreshes back, and four seconds leave room for
  // two of them.
  model.controller->Events().ApplyTabOption(tab::IdOf(tab.Get()).c_str(), u"auto-refresh", u"not a number");
  model.properties.values.erase(u"client.StdActions-DisableAllAutoRefresh");
  clock.Advance(4000);
  tw::testing::PumpMessages();
  EXPECT_EQ(refreshes(), 1) << "0 seconds stops the timer";
}

TEST_F(TabModelTest, NeighboursByPositionAndByCreationWrapAround) {
  auto group = model.Group(2);
  std::vector<ComPtr<YzITab>> tabs;
  for (int i = 0; i < 3; ++i) tabs.push_back(model.Open(u"http://n.example/", {{u"new", u"true"}}, group.Get()));
  ComPtr<YzITab> neighbour;
  // Creation order wraps at both ends: after the last of the three tabs comes the first, and
  // before the first comes the last.
  EXPECT_EQ(model.controller->GetNextCreatedTab(tabs[2].Get(), neighbour.Put()), S_OK);
  EXPECT_EQ(neighbour.Get(), tabs[0].Get());
  EXPECT_EQ(model.controller->GetPreviousCreatedTab(tabs[0].Get(), neighbour.Put()), S_OK);
  EXPECT_EQ(neighbour.Get(), tabs[2].Get());
  // SelectNextTab starts from the target tab of the target group, so both are set first. From tab
  // 2, the last one, it wraps to tab 0.
  model.manager->SetTargetGroup(group.Get());
  group->SetTargetTab(tabs[2].Get());
  ASSERT_EQ(model.controller->SelectNextTab(), S_OK);
  ComPtr<YzITab> activated;
  group->GetActivatedTab(activated.Put());
  EXPECT_EQ(activated.Get(), tabs[0].Get());
  auto lone = model.Open(u"http://lone.example/", {{u"new", u"true"}}, model.Group(4).Get());
  // With one tab in the group the neighbour is the tab itself. S_FALSE tells that apart from a
  // real neighbour, though the out pointer is filled in both cases.
  EXPECT_EQ(model.controller->GetNextCreatedTab(lone.Get(), neighbour.Put()), S_FALSE);
  EXPECT_EQ(neighbour.Get(), lone.Get());
  EXPECT_EQ(tab::TabGroup::GetColorName(6), u"");
  EXPECT_EQ(tab::TabGroup::GetColorName(5), u"パープル");
}

TEST_F(TabModelTest, EveryInterfaceAnswersItsOperationsBySlot) {
  auto tab = model.Open(u"http://a.example/", {{u"new", u"true"}});
  ComPtr<YzITabGroup> group;
  tab->GetGroup(group.Put());
  ComPtr<YzITabSection> section;
  tab->GetSection(section.Put());
  // An object begins with a pointer to its table of functions. The first three entries are
  // QueryInterface, AddRef and Release, so operation 0 is at entry 3. Inserting or moving an
  // operation in an interface shifts those behind it, and callers that go by position would reach
  // the wrong one; these checks notice that.
  auto slot = [](IUnknown* object, int operation) { return (*reinterpret_cast<void***>(object))[3 + operation]; };
  using CountCall = HRESULT (*)(void*, INT*);
  using OutCall = HRESULT (*)(void*, IUnknown**);
  INT count = -1;
  // YzITabGroup: GetTabCount is the eighth operation; YzITabSection: the eighth as well.
  EXPECT_EQ(reinterpret_cast<CountCall>(slot(group.Get(), 7))(group.Get(), &count), S_OK);
  EXPECT_EQ(count, 1);
  // Reset so that the count left by the group's call cannot pass for the section's answer.
  count = -1;
  EXPECT_EQ(reinterpret_cast<CountCall>(slot(section.Get(), 7))(section.Get(), &count), S_OK);
  EXPECT_EQ(count, 1);
  // YzITab: GetGroup is the second operation.
  UnknownPtr out;
  EXPECT_EQ(reinterpret_cast<OutCall>(slot(tab.Get(), 1))(tab.Get(), out.Put()), S_OK);
  EXPECT_EQ(out.Get(), static_cast<IUnknown*>(group.Get()));
  // YzIBrowserManager: GetBrowserList is the sixth operation.
  auto* manager = static_cast<YzIBrowserManager*>(model.browsers.Get());
  EXPECT_EQ(reinterpret_cast<OutCall>(slot(manager, 5))(manager, out.Put()), S_OK);
  EXPECT_TRUE(out.As<YzIBrowserList>());
  // YzITabController: IsNormalTab is the last of its 62 operations.
  using TabCall = HRESULT (*)(void*, YzITab*);
  auto* controller = static_cast<YzITabController*>(model.controller);
  // Numbered from 0, the last of 62 operations is 61. A lost or added operation anywhere before it
  // makes this call miss.
  EXPECT_EQ(reinterpret_cast<TabCall>(slot(controller, 61))(controller, tab.Get()), 1);
}

class StartupTest : public TabModelTest {
 protected:
  // The parameters must be in the storage before the event is fired, because the startup reads
  // them while handling it. Without parameters the key is not written at all. A test may call this
  // more than once; each call fires the event again.
  void Start(std::vector<std::u16string> parameters = {}) {
    if (!parameters.empty()) {
      auto array = YziStringArray::Create();
      for (auto& p : parameters) array->Add(p.c_str());
      ComPtr<YzIDictionary> storage;
      model.storage->GetStorage(storage.Put());
      storage->SetValue(u"client.startup.params", array.Get());
    }
    auto empty = YziStringDictionary::Create();
    model.events->FireEventNow(u"Client.Initialize", empty.Get(), nullptr);
  }
};

TEST_F(StartupTest, EmptyGroupsGetTheHomePageAndTheFirstStartPagesWhereTheBuildsSiteCanBeReached) {
  model.properties.values[u"client.ClientSetting-NewTab"] = u"newtab_homepage";
  // A home page of the user's own stays, on whatever name.
  model.properties.values[u"client.ClientSetting-HomePage"] = u"http://home.example/";
  model.properties.values[u"app.status.firstboot"] = u"true";
  Start();
  // Groups 0, 2 and 5 stand for those that get only the home page. Group 1 is the default group,
  // where the first start pages go, and is checked by itself below.
  for (INT i : {0, 2, 5}) {
    ComPtr<YzITab> tab;
    model.Group(i)->GetTab(0, tab.Put());
    EXPECT_EQ(TabText(tab.Get(), u"uri"), u"http://home.example/") << i;
    EXPECT_EQ(Count(model.Group(i).Get()), 1);
  }
  ComPtr<YzITab> first, second;
  model.Group(1)->GetTab(0, first.Put());
  if (IsVendorSiteReachable()) {
    model.Group(1)->GetTab(1, second.Put());
    EXPECT_NE(TabText(first.Get(), u"uri").find(u"6111"), std::u16string::npos);
    EXPECT_EQ(TabText(first.Get(), u"first-tab"), u"true");
    EXPECT_NE(TabText(second.Get(), u"uri").find(u"7109"), std::u16string::npos);
  } else {
    // The first-run pages would be error pages for every user.
    EXPECT_EQ(Count(model.Group(1).Get()), 1);
    EXPECT_EQ(TabText(first.Get(), u"uri"), u"http://home.example/");
  }
  EXPECT_TRUE(model.controller->Startup().StartupDone());
}

TEST_F(StartupTest, AHomePageOnTheBuildsUnreachableSiteCountsAsNone) {
  if (IsVendorSiteReachable()) GTEST_SKIP() << "the build's own site can be reached";
  model.properties.values[u"client.ClientSetting-NewTab"] = u"newtab_homepage";
  model.properties.values[u"client.ClientSetting-HomePage"] = u"https://www." + tw::Utf8ToUtf16(kContractDomain);
  model.properties.values[u"app.status.firstboot"] = u"true";
  Start();
  ComPtr<YzITab> tab;
  model.Group(1)->GetTab(0, tab.Put());
  // The group still gets its one tab: an unusable home page leaves that tab without an address,
  // not the group without a tab.
  EXPECT_EQ(Count(model.Group(1).Get()), 1);
  EXPECT_EQ(TabText(tab.Get(), u"uri"), u"");
}

TEST_F(StartupTest, ParametersOpenInTheDefaultGroupAndScriptsAreRefused) {
  // The shortcut is written under the scoped platform root, and only its path is passed as a
  // parameter. Its address can be found among the tabs only if the startup opened the file and
  // read the URL entry.
  std::u16string shortcut = tw::Utf8ToUtf16(root.path()) + u"/page.url";
  if (FILE* file = fopen(tw::Utf16ToUtf8(shortcut).c_str(), "w")) {
    fputs("[InternetShortcut]\r\nURL=http://short.example/\r\n", file);
    fclose(file);
  }
  Events opened;
  model.Record(u"Tab.Changed", &opened);
  Start({u"javascript:alert(1)", shortcut, u"http://plain.example/"});
  std::vector<std::u16string> uris;
  auto group = model.Group(1);
  for (INT i = 0; i < Count(group.Get()); ++i) {
    ComPtr<YzITab> tab;
    group->GetTab(i, tab.Put());
    uris.push_back(TabText(tab.Get(), u"uri"));
  }
  EXPECT_NE(std::find(uris.begin(), uris.end(), u"http://plain.example/"), uris.end());
  EXPECT_NE(std::find(uris.begin(), uris.end(), u"http://short.example/"), uris.end()) << "the shortcut's address";
  for (auto& uri : uris) EXPECT_FALSE(tab::IsJavascriptUri(uri));
}

TEST_F(StartupTest, ATabBackupIsPutBackUnlessItsNameLeavesTheBackupFolder) {
  std::u16string folder = tw::Utf8ToUtf16(root.path());
  // Returns nothing because ASSERT_TRUE can only be used in a function without a result. When it
  // fails it leaves this lambda, not the whole test.
  auto write = [&](const std::u16string& name, const char* text) {
    FILE* file = fopen(tw::Utf16ToUtf8(folder + u"/" + name).c_str(), "w");
    ASSERT_TRUE(file);
    fputs(text, file);
    fclose(file);
  };
  auto read = [&](const std::u16string& name) {
    // The last byte is kept free, so at most 63 characters are read, enough for the one-word files
    // here. A file that cannot be opened reads as empty and so matches none of the expected
    // contents.
    char buffer[64] = {};
    FILE* file = fopen(tw::Utf16ToUtf8(folder + u"/" + name).c_str(), "r");
    if (!file) return std::string();
    size_t n = fread(buffer, 1, sizeof buffer - 1, file);
    fclose(file);
    return std::string(buffer, n);
  };
  ASSERT_EQ(::mkdir(tw::Utf16ToUtf8(folder + u"/backup").c_str(), 0700), 0);
  write(u"file.tab.json", "session");
  // Lies beside the session file, one level above the backup folder, where both of the refused
  // names would lead. Its text differs from the session's, so a copy would show.
  write(u"secret", "secret");
  write(u"backup/kept.json", "backup");
  model.directories.paths[u"file.tab.json"] = folder + u"/file.tab.json";
  model.RemakeManager();
  // The refused names come first, while the session file still has its own text; the last row
  // replaces it. One name uses a backslash and one a slash, as both count as separators.
  struct Case { const char16_t* name; const char* session; } cases[] = {
      {u"..\\secret", "session"}, {u"../secret", "session"}, {u"kept.json", "backup"}};
  for (const auto& c : cases) {
    model.properties.values[u"client.Recovery-TabBackup"] = c.name;
    Start();
    // The request is removed whether it was carried out or refused, so a later start does not try
    // it again.
    EXPECT_EQ(model.properties.values.count(u"client.Recovery-TabBackup"), 0u);
    EXPECT_EQ(read(u"file.tab.json"), c.session) << tw::Utf16ToUtf8(c.name);
  }
}

// Builds a session of one group with one section and one tab, which a restore puts into group 0.
// The address is inserted without escaping, so it must not contain quotes or backslashes.
std::string OneTabSession(const std::string& uri) {
  return "{\"TabManager\":[{\"sections\":[[{\"tab-id\":\"{11111111-2222-3333-4444-555555555555}\",\"uri\":\"" + uri +
         "\"}]],\"sections-data\":[]}]}";
}

// The name follows the time of the call: after the clock has moved on by ten minutes the same call
// gives another name.
std::string CurrentTimedBackupName() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return tw::Utf16ToUtf8(backup_names::TabBackupName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute));
}

// A file that is not there reads as empty, so a backup that was deleted fails the comparison with
// its former bytes just as a changed one does.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The restored tabs are saved again and again in the run that follows: never over a timed backup
// that was there before it, not even the current ten minutes' one that the damaged run wrote, and
// the rotation of the run's own backups takes none of them though the folder was full.
TEST_F(StartupTest, ARunThatBeganWithARestoreLeavesTheTimedBackupsThatWereThere) {
  const std::filesystem::path folder = root.path(), backups = folder / "backup";
  std::filesystem::create_directories(backups);
  std::map<std::string, std::string> before = {
      {CurrentTimedBackupName(), OneTabSession("http://newest.example/")},
      {"tab_20200101_1200.json", OneTabSession("http://chosen.example/")},
      {"tab_20200101_1100.json", OneTabSession("http://oldest.example/")},
  };
  // Thirty more backups on top of the three above make 33. The two-digit day keeps the names in
  // date order when sorted as text.
  for (int day = 1; day <= 30; ++day) {
    char name[32];
    std::snprintf(name, sizeof name, "tab_201901%02d_1200.json", day);
    before[name] = OneTabSession("http://older.example/" + std::to_string(day));
  }
  for (const auto& [name, bytes] : before) std::ofstream(backups / name, std::ios::binary) << bytes;
  const std::string live = OneTabSession("http://damaged.example/");
  // Half of the text breaks off inside the JSON, so the session cannot be read and the restore is
  // the way to get tabs.
  std::ofstream(folder / "tab.json", std::ios::binary) << live.substr(0, live.size() / 2);
  model.directories.paths[u"file.tab.json"] = tw::Utf8ToUtf16((folder / "tab.json").string());
  // The manager is rebuilt after the session path is set, so that it is made with that path.
  model.RemakeManager();
  model.properties.values[u"client.Recovery-TabBackup"] = u"tab_20200101_1200.json";
  Start();
  ComPtr<YzITab> first;
  model.Group(0)->GetTab(0, first.Put());
  EXPECT_EQ(TabText(first.Get(), u"uri"), u"http://chosen.example/");
  model.Open(u"http://meanwhile.example/", {{u"new", u"true"}}, model.Group(0).Get());
  // This save falls into the ten minutes whose backup name is already taken by a file from before
  // the run, so that file must keep its bytes.
  EXPECT_EQ(model.manager->SaveSession(), S_OK);
  // Moves on to a backup name that is still free. The save at shutdown may then write a backup of
  // this run, which the last check looks for.
  clock.Advance(10 * 60 * 1000);
  model.Open(u"http://later.example/", {{u"new", u"true"}}, model.Group(0).Get());
  model.manager->Shutdown();
  EXPECT_NE(FileBytes(folder / "tab.json").find("later.example"), std::string::npos);
  for (const auto& [name, bytes] : before) EXPECT_EQ(FileBytes(backups / name), bytes) << name;
  EXPECT_NE(FileBytes(backups / CurrentTimedBackupName()).find("later.example"), std::string::npos)
      << "the run's own backup of the ten minutes after";
}

// A restore chosen over a session that still reads must not lose it: it becomes the current ten
// minutes' backup when there is none. A damaged session is no backup.
TEST_F(StartupTest, ARestoreKeepsTheSessionItReplacesAsTheCurrentBackupWhenItReadsAndTheNameIsFree) {
  const std::filesystem::path folder = root.path(), backups = folder / "backup";
  std::filesystem::create_directories(backups);
  const std::string chosen = OneTabSession("http://chosen.example/"), live = OneTabSession("http://live.example/"),
                    earlier = OneTabSession("http://earlier.example/");
  std::ofstream(backups / "tab_20200101_1200.json", std::ios::binary) << chosen;
  model.directories.paths[u"file.tab.json"] = tw::Utf8ToUtf16((folder / "tab.json").string());
  // The damaged row keeps the first 30 characters of the session, which end just after the brace
  // that opens the tab. Null in the last column means that no backup of the current ten minutes
  // may exist afterwards.
  const struct {
    const char* what;
    std::string live;
    const std::string* currentBefore;  // null: no backup of these ten minutes
    const std::string* currentAfter;
  } cases[] = {
      {"a session that reads", live, nullptr, &live},
      {"a damaged session", live.substr(0, 30), nullptr, nullptr},
      {"a backup of these ten minutes there", live, &earlier, &earlier},
  };
  for (const auto& c : cases) {
    model.RemakeManager();
    // The name is worked out again for each row and the file removed, because the first row leaves
    // a backup that would otherwise occupy the name in the second.
    const std::filesystem::path current = backups / CurrentTimedBackupName();
    std::filesystem::remove(current);
    if (c.currentBefore) std::ofstream(current, std::ios::binary) << *c.currentBefore;
    std::ofstream(folder / "tab.json", std::ios::binary | std::ios::trunc) << c.live;
    model.properties.values[u"client.Recovery-TabBackup"] = u"tab_20200101_1200.json";
    Start();
    ComPtr<YzITab> first;
    model.Group(0)->GetTab(0, first.Put());
    EXPECT_EQ(TabText(first.Get(), u"uri"), u"http://chosen.example/") << c.what;
    EXPECT_EQ(std::filesystem::exists(current), c.currentAfter != nullptr) << c.what;
    if (c.currentAfter) {
      EXPECT_EQ(FileBytes(current), *c.currentAfter) << c.what;
    }
  }
}

TEST_F(StartupTest, DecliningTheRestoreShowsTheHomePageAndLeavesTheStoredTabsForALaterStart) {
  const std::string stored =
      "{\"TabManager\":[{\"sections\":[[{\"tab-id\":\"{11111111-2222-3333-4444-555555555555}\","
      "\"uri\":\"http://kept.example/\"}]],\"sections-data\":[]}]}";
  const std::string session = root.path() + "/tab.json";
  model.directories.paths[u"file.tab.json"] = tw::Utf8ToUtf16(session);
  model.properties.values[u"client.ClientSetting-NewTab"] = u"newtab_homepage";
  model.properties.values[u"client.ClientSetting-HomePage"] = u"http://home.example/";
  // No settings folder is known here: the closed tabs' list must not land in the working folder.
  const auto startedIn = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is put back at the end; otherwise later
  // tests would run in a folder that goes with this test's root.
  std::filesystem::current_path(root.path());
  // The declining mode has to come first: it checks that no backup folder exists, and the
  // restoring run after it may create one.
  for (const char16_t* mode : {u"tablet", u"all"}) {
    {
      // The inner block closes the file, and with that writes it out, before the manager is
      // rebuilt and reads it.
      std::ofstream(session, std::ios::binary | std::ios::trunc) << stored;
    }
    model.properties.values[u"client.TabManager-RestoreLastSession"] = mode;
    model.RemakeManager();
    Start();
    ComPtr<YzITab> first;
    model.Group(0)->GetTab(0, first.Put());
    const bool declined = std::u16string(mode) == u"tablet";
    EXPECT_EQ(TabText(first.Get(), u"uri"), declined ? u"http://home.example/" : u"http://kept.example/")
        << tw::Utf16ToUtf8(mode);
    model.Open(u"http://meanwhile.example/", {{u"new", u"true"}}, model.Group(0).Get());
    model.manager->Shutdown();
    std::ifstream file(session, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (declined) {
      EXPECT_EQ(after, stored) << "not even the last save of the run writes over the stored tabs";
      EXPECT_FALSE(std::filesystem::exists(root.path() + "/backup")) << "nor a backup of this run's tabs";
    } else {
      // A restored session is saved as usual: the tab opened during the run has to be in the file
      // after shutdown, in contrast to the declined one, which stays byte for byte the same.
      EXPECT_NE(after.find("meanwhile.example"), std::string::npos);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/recently-tab.json"));
  std::filesystem::current_path(startedIn);
}

TEST_F(StartupTest, ADdeStartOpensItsTabAfterOneSecond) {
  model.properties.values[u"client.StdActions-StopBootWhenParam"] = u"true";
  ComPtr<YzIDictionary> storage;
  model.storage->GetStorage(storage.Put());
  // Has to be in the storage before Start, which is when the startup looks for it. The dictionary
  // carries no entries.
  storage->SetValue(u"client.dde.start", YziDictionary::Create().Get());
  Start();
  // Nothing may be open straight after the start. The tab comes from a one-second timer, so the
  // clock is advanced by 1000 ms and messages are pumped until the count is 1.
  EXPECT_EQ(Count(model.Group(1).Get()), 0);
  clock.Advance(1000);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return Count(model.Group(1).Get()) == 1; }));
}

TEST_F(TabModelTest, ThePageAreaShowsTheActiveBrowserAndIsRebuiltOnActivation) {
  // Held in a local variable for the length of the test. Creating it also publishes it under the
  // name looked up next, which is why it is unregistered by that name at the end.
  auto area = tab::BrowserAreaWidget::Create();
  UnknownPtr registered;
  ASSERT_EQ(model.widgets->Find(u"BrowserAreaWidget", registered.Put()), S_OK);
  auto factory = registered.As<YzIWidgetProvider>();
  Events updates;
  model.Record(u"XmlWidget.Update", &updates);
  auto tab = model.Open(u"http://a.example/", {{u"new", u"true"}, {u"activate", u"true"}});
  EXPECT_FALSE(updates.empty());
  ComPtr<YzIXmlDocument> document;
  ASSERT_EQ(factory->GetElement(document.Put()), S_OK);
  ComPtr<YzIXmlElement> root, child;
  document->GetRoot(root.Put());
  ASSERT_EQ(root->GetChild(0, child.Put()), S_OK);
  LPCWSTR id = nullptr;
  child->GetOwnTextByName(u"widget-id", &id, u"");
  // The page area refers to the page by the browser's id, not the tab's: that is the id under
  // which the browser's widget is published.
  EXPECT_EQ(std::u16string(id), tab::IdOf(tab::BrowserOf(tab.Get()).Get()));
  // Without the cabinet plug-in the active tab's page is still shown; without the tab model
  // there is nothing to show.
  model.plugins.Remove("CabinetManager");
  ASSERT_EQ(factory->GetElement(document.Put()), S_OK);
  document->GetRoot(root.Put());
  EXPECT_EQ(root->GetChild(0, child.Put()), S_OK);
  model.plugins.Remove("TabManager");
  EXPECT_EQ(factory->GetElement(document.Put()), E_FAIL);
  // Put back so that the model is complete again when the fixture takes it down.
  model.plugins.Add("TabManager", static_cast<YzITabManager*>(model.manager.Get()));
  model.widgets->Unregister(u"BrowserAreaWidget");
}

TEST_F(TabModelTest, InterfacesAnswerBySlotNumber) {
  // The plug-in framework calls by position: slot 3 is the first operation after IUnknown.
  using Slot = HRESULT (*)(void*, INT*);
  void** managerTable = *reinterpret_cast<void***>(static_cast<YzITabManager*>(model.manager.Get()));
  INT count = 0;
  // The twelfth operation has index 11, which with the three of IUnknown is table entry 14. The
  // object passed is cast to the same interface as the table was read from.
  EXPECT_EQ(reinterpret_cast<Slot>(managerTable[3 + 11])(static_cast<YzITabManager*>(model.manager.Get()), &count), S_OK);
  EXPECT_EQ(count, 6) << "GetGroupCount is the twelfth operation";
  void** controllerTable = *reinterpret_cast<void***>(static_cast<YzITabController*>(model.controller));
  INT mode = 0;
  // Index 55 and the three entries of IUnknown give table entry 58.
  EXPECT_EQ(reinterpret_cast<Slot>(controllerTable[3 + 55])(static_cast<YzITabController*>(model.controller), &mode), S_OK);
  EXPECT_EQ(mode, 1) << "GetControllerMode is the fifty-sixth operation";
}

}  // namespace
