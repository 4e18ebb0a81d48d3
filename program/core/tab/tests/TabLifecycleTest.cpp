// The life of tabs after they opened: the recently closed list and its file, closing tabs and
// groups, the close confirmation, eco mode, the keyboard focus, and the addresses of a second
// start with multi-open mode.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TabFocusManager.h"
#include "TabGroup.h"
#include "TabTestSupport.h"
#include "core_library/DibImage.h"
#include "core_library/InputBox.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using namespace tab_testing;
using tab::TabText;
using Events = std::vector<std::map<std::u16string, std::u16string>>;
namespace fs = std::filesystem;

class TabLifecycleTest : public ::testing::Test {
 protected:
  // The model member already has a manager when this runs, made before the profile paths were
  // known. The paths are therefore entered first and the manager is made again, so that its files
  // land in this test's own directory.
  void SetUp() override {
    profile = fs::path(root.path()) / "profile";
    fs::create_directories(profile);
    model.directories.paths[u"user.setting.client"] = tw::Utf8ToUtf16(profile.string());
    model.directories.paths[u"file.tab.json"] = tw::Utf8ToUtf16((profile / "tab.json").string());
    model.RemakeManager();
    // Enough memory that eco mode keeps what its setting says.
    system->totalPhysicalMemory = DWORDLONG(8192) << 20;
    // A changed field takes effect with Apply(), so each later change of the memory size is
    // followed by this call too.
    system.Apply();
  }
  // The downcast relies on the browsers being the model's fakes. A tab whose browser was unloaded
  // gives null, which the tests use to tell loaded tabs from unloaded ones. The pointer carries no
  // reference of its own, so it must not be used after the browser has gone.
  FakeBrowser* BrowserOfTab(YzITab* tab) { return static_cast<FakeBrowser*>(tab::BrowserOf(tab).Get()); }
  // The result is a snapshot in group order. It holds references, so the entries can still be
  // compared after tabs were deleted, but it does not follow later changes; tests call it again
  // after each close.
  std::vector<ComPtr<YzITab>> Tabs(YzITabGroup* group) {
    std::vector<ComPtr<YzITab>> tabs;
    INT count = 0;
    group->GetTabCount(&count);
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzITab> tab;
      group->GetTab(i, tab.Put());
      tabs.push_back(tab);
    }
    return tabs;
  }
  ComPtr<YzITab> Activated(YzITabGroup* group) {
    ComPtr<YzITab> tab;
    group->GetActivatedTab(tab.Put());
    return tab;
  }
  // Turning reuseblank off matters: with a blank tab in the group, the address could otherwise go
  // into that tab, and tests that count tabs would come out one short.
  ComPtr<YzITab> OpenIn(INT group, const std::u16string& uri, bool activate = true) {
    return model.Open(uri, {{u"new", u"true"}, {u"activate", activate ? u"true" : u"false"}, {u"reuseblank", u"false"}},
                      model.Group(group).Get());
  }
  // Lets the delayed loader and posted tasks run their course.
  void RunTasks(int millis = 2000) {
    // The clock moves in steps of 100 ms with the messages pumped after each, so a timer that is
    // set again while handling a message still gets its turns within the same call. The division
    // drops remainders: 4900 makes 49 steps, 250 would make 2.
    for (int i = 0; i < millis / 100; ++i) {
      clock.Advance(100);
      tw::testing::PumpMessages();
    }
  }
  // Keeps the order of the list itself, so that tests can check which entry is the newest and not
  // just which entries exist.
  std::vector<std::u16string> RecentlyClosedIds() {
    std::vector<std::u16string> ids;
    for (auto& entry : model.manager->Recent().RecentlyClosed()) {
      UnknownPtr id;
      entry->GetValue(u"tab-id", id.Put());
      ids.push_back(tab::ValueText(id.Get()));
    }
    return ids;
  }

  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  tw::testing::ScopedSystemSettings system;
  TabModel model;
  fs::path profile;
};

// --- saved tab records ---

ComPtr<YzIArray> Records(std::vector<std::vector<std::pair<LPCWSTR, std::u16string>>> records) {
  // Each inner list of pairs becomes one dictionary and the dictionaries keep their order in the
  // array, which decides which record a blank tab takes.
  auto array = YziArray::Create();
  for (auto& pairs : records) {
    auto record = YziDictionary::Create();
    for (auto& [key, value] : pairs) record->SetValue(key, StringPtr::Adopt(YziString::FromStdString(value)).Get());
    array->Add(record.Get());
  }
  return ComPtr<YzIArray>(std::move(array));
}

TEST_F(TabLifecycleTest, ASavedRecordReusesTheBlankTabSwitchesItsEngineAndAppliesItsSiteSettings) {
  auto group = model.Group(3);
  // The blank tab starts with Trident while the first record asks for webkit, so taking over the
  // record forces a change of engine. The assertion below secures that starting point.
  auto blank = OpenIn(3, u"about:blank");
  ASSERT_EQ(BrowserOfTab(blank.Get())->Engine(), kTrident);
  Events switched;
  model.Record(u"YzTabController.OnEngineChanged", &switched);
  // The refresh value 99999999999 is above 4294967295, the largest unsigned 32-bit number, and
  // ends up as 0. The 30 of the second record fits and is kept.
  auto records = Records({{{u"tab-id", u"{r0}"}, {u"uri", u"http://r0.example/"},
                           {u"individual", u"renderingengine:webkit,tabprotect:on,javascript:on,autorefresh:99999999999"}},
                          {{u"tab-id", u"{r1}"}, {u"uri", u"http://r1.example/"}, {u"individual", u"autorefresh:30"}}});
  ASSERT_EQ(model.controller->OpenTabs(group.Get(), records.Get(), 0, TRUE), S_OK);
  auto tabs = Tabs(group.Get());
  ASSERT_EQ(tabs.size(), 2u) << "the blank tab took the first record, no other tab came";
  EXPECT_EQ(tabs[0].Get(), blank.Get());
  EXPECT_EQ(tab::IdOf(blank.Get()), u"{r0}");
  // The tab object survives the switch but its browser does not. The wanted engine is merely noted
  // on the tab, to be used when a browser is made for it.
  EXPECT_FALSE(BrowserOfTab(blank.Get())) << "the Trident browser went for the other engine";
  EXPECT_EQ(TabText(blank.Get(), u"init-browser-guid"), kChromium);
  EXPECT_EQ(TabText(blank.Get(), u"auto-switch-engine"), u"false");
  EXPECT_EQ(TabText(blank.Get(), u"status-navi-lock"), u"lock");
  EXPECT_EQ(TabText(blank.Get(), u"auto-refresh"), u"0") << "beyond 32 bits";
  EXPECT_EQ(TabText(tabs[1].Get(), u"auto-refresh"), u"30");
  // Page data is filed under the id from the record, not under the id the blank tab had before, so
  // the id has to be taken over first.
  EXPECT_EQ(model.pageData.pages[u"{r0}"][u"client.Security"], u"1");
  // The notice does not have to be there when OpenTabs returns, so messages are pumped until it
  // has arrived.
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return switched.size() == 1; }));

  // Delayed browsers: only as many are queued as eco mode keeps.
  model.properties.values[u"client.TabGroup-EcoModeMaxTabCount"] = u"4";
  // Ten records ask for delayed loading while the setting allows 4, so 4 load entries with a delay
  // of 1500 ms are expected; the other six tabs get no such entry.
  std::vector<std::vector<std::pair<LPCWSTR, std::u16string>>> delayed;
  for (int i = 0; i < 10; ++i)
    delayed.push_back({{u"uri", u"http://delayed.example/" + tw::Utf8ToUtf16(std::to_string(i))}, {u"delay-loader", u"true"}});
  ASSERT_EQ(model.controller->OpenTabs(model.Group(4).Get(), Records(delayed).Get(), -1, TRUE), S_OK);
  auto entries = model.manager->Loader().QueuedEntries();
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](auto& e) { return e.load && e.delayMs == 1500; }), 4);
}

// --- recently closed tabs ---

TEST_F(TabLifecycleTest, DeletedTabsAreRememberedNewestFirstAndTheFileKeepsTheLimit) {
  // The limit applies to the file. The list in memory may be longer: further down it holds six
  // entries while the file holds three.
  model.properties.values[u"client.RecentlyHistoryManagerSetting-ItemMax"] = u"3";
  auto early = OpenIn(1, u"http://early.example/");
  model.manager->DeleteTab(early.Get());
  EXPECT_TRUE(model.manager->Recent().RecentlyClosed().empty()) << "nothing is recorded before the list is loaded";
  model.manager->Recent().LoadRecentlyClosed();
  std::vector<std::u16string> closed;
  // The ids are collected in closing order, 0 to 4, and reversed later to give the expected order.
  // The second tab opened in each round takes the activation, so the deleted tab is in the
  // background by then.
  for (int i = 0; i < 5; ++i) {
    auto tab = OpenIn(1, u"http://closed" + std::u16string(1, char16_t(u'0' + i)) + u".example/");
    OpenIn(1, u"http://stays.example/");
    closed.push_back(tab::IdOf(tab.Get()));
    ASSERT_EQ(model.manager->DeleteTab(tab.Get()), S_OK);
  }
  // Not recorded: a blank tab, a tab of a private group; a tab titled "about:blank" elsewhere is.
  auto blank = OpenIn(1, u"about:blank");
  // This tab and the titled one below carry the same title, but just this one has the blank
  // address. Together they show that the address decides what counts as blank.
  tab::SetTabText(blank.Get(), u"title", u"about:blank");
  model.manager->DeleteTab(blank.Get());
  auto secret = OpenIn(4, u"http://secret.example/");
  // The group turns private after its tab was opened, so the flag has to be looked up at the time
  // of the deletion.
  model.Group(4)->SetProperty(u"private", u"true");
  model.manager->DeleteTab(secret.Get());
  auto titled = OpenIn(1, u"http://titled.example/");
  tab::SetTabText(titled.Get(), u"title", u"about:blank");
  model.manager->DeleteTab(titled.Get());
  closed.push_back(tab::IdOf(titled.Get()));

  std::vector<std::u16string> newestFirst(closed.rbegin(), closed.rend());
  EXPECT_EQ(RecentlyClosedIds(), newestFirst);
  std::string file = ReadFileText(profile / "recently-tab.json");
  // The positions show the order in the file. A text that is not found gives npos, the largest
  // value, so a missing first or second name already breaks the chain of comparisons; the third
  // needs its own test.
  std::size_t titledAt = file.find("titled.example"), fourAt = file.find("closed4"), threeAt = file.find("closed3");
  EXPECT_TRUE(titledAt < fourAt && fourAt < threeAt && threeAt != std::string::npos) << file;
  EXPECT_EQ(file.find("closed2"), std::string::npos);

  // A fresh start loads the file, without the tabs that are open again.
  model.RemakeManager();
  // The newest entry is opened again under its old id before the list is loaded. The file holds
  // three entries, titled, closed4 and closed3, so loading leaves the last two. Loading first
  // would bring back an entry for a tab that is already open.
  auto reopened = YziDictionary::Create();
  reopened->SetValue(u"tab-id", StringPtr::Adopt(YziString::FromStdString(newestFirst[0])).Get());
  ComPtr<YzITab> restored;
  model.manager->CreateTabFromRecord(model.Group(1).Get(), nullptr, reopened.Get(), false, restored.Put());
  model.manager->Recent().LoadRecentlyClosed();
  EXPECT_EQ(RecentlyClosedIds(), std::vector<std::u16string>(newestFirst.begin() + 1, newestFirst.begin() + 3));
}

TEST_F(TabLifecycleTest, ReopeningTakesTheNewestOrTheNamedEntryAndReusesABlankActiveTab) {
  model.manager->Recent().LoadRecentlyClosed();
  auto a = OpenIn(1, u"http://a.example/");
  auto b = OpenIn(1, u"http://b.example/");
  std::u16string aId = tab::IdOf(a.Get()), bId = tab::IdOf(b.Get());
  model.manager->DeleteTab(a.Get());
  model.manager->DeleteTab(b.Get());
  // An id that is not in the list changes nothing: the call after this one still finds b as the
  // newest entry.
  EXPECT_EQ(model.manager->Recent().LoadRecentlyTab(u"{not there}"), S_FALSE);
  auto blank = OpenIn(1, u"about:blank");
  std::u16string blankId = tab::IdOf(blank.Get());
  Events announced;
  model.Record(u"TabManager.Changed", &announced);
  // An empty id stands for the newest entry, here b, which was deleted after a.
  ASSERT_EQ(model.manager->Recent().LoadRecentlyTab(u""), S_OK);
  EXPECT_EQ(TabText(blank.Get(), u"uri"), u"http://b.example/") << "the blank active tab took the newest entry";
  EXPECT_NE(tab::IdOf(blank.Get()), blankId);
  EXPECT_NE(tab::IdOf(blank.Get()), bId) << "a reopened tab gets a new id";
  EXPECT_EQ(RecentlyClosedIds(), std::vector<std::u16string>{aId});
  // The active tab now shows b and is no longer blank, so this reopening has to make a tab of its
  // own.
  ASSERT_EQ(model.manager->Recent().LoadRecentlyTab(aId), S_OK);
  EXPECT_TRUE(model.manager->Recent().RecentlyClosed().empty());
  auto reopened = Tabs(model.Group(1).Get());
  EXPECT_TRUE(std::any_of(reopened.begin(), reopened.end(), [](auto& t) { return TabText(t.Get(), u"uri") == u"http://a.example/"; }));
  // Two tabs were reopened since the recording began, but the first filled the existing blank tab.
  // That leaves one "after" notice, for the tab made for a.
  auto afters = std::count_if(announced.begin(), announced.end(),
                              [](auto& e) { return e[u"event"] == u"LoadRecentlyTab" && e[u"timing"] == u"after"; });
  EXPECT_EQ(afters, 1) << "only the new tab is announced after";
}

TEST_F(TabLifecycleTest, AShutDownRecordsEveryTabWithOneWriteOfTheFile) {
  model.properties.values[u"client.TabManager-RestoreLastSession"] = u"none";
  model.properties.values[u"app.status.inittypen"] = u"1";
  model.manager->Recent().LoadRecentlyClosed();
  // The remainder spreads 300 tabs over six groups, 50 in each. Tab 299 falls into group 5, so it
  // is both the last one opened and the last of the last group.
  for (int i = 0; i < 300; ++i) OpenIn(i % 6, u"http://many.example/" + tw::Utf8ToUtf16(std::to_string(i)));
  // Without IN_NONBLOCK the read loop below would hang once the queue is empty; with it, read
  // returns -1 and the loop ends.
  int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  // The watch has to be in place before the shutdown starts. IN_MOVED_TO notices a file that is
  // written under another name and renamed, IN_CLOSE_WRITE one that is written in place, so either
  // way of saving is counted.
  ASSERT_GE(inotify_add_watch(watch, profile.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  model.manager->Shutdown();
  int writes = 0;
  // The buffer is read through inotify_event pointers and therefore needs that type's alignment.
  // One read may deliver many events.
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
    for (char* at = buffer; at < buffer + n;) {
      // Events vary in length: a fixed header followed by len bytes of name, padded with zeros.
      // Building a std::string stops at the first zero, and the step to the next event must add
      // the whole len.
      auto* event = reinterpret_cast<inotify_event*>(at);
      if (event->len && std::string(event->name) == "recently-tab.json") ++writes;
      at += sizeof(inotify_event) + event->len;
    }
  close(watch);
  EXPECT_EQ(writes, 1);
  std::string file = ReadFileText(profile / "recently-tab.json");
  std::size_t entries = 0;
  // Each saved entry has one "tab-id" key, so counting the key counts the entries. Searching on
  // from at + 1 keeps the loop from finding the same place again.
  for (std::size_t at = file.find("\"tab-id\""); at != std::string::npos; at = file.find("\"tab-id\"", at + 1)) ++entries;
  EXPECT_EQ(entries, 50u) << "the newest 50 entries";
  EXPECT_NE(file.find("299\""), std::string::npos) << "the last tab pushed is the newest";
  EXPECT_EQ(model.manager->Recent().RecentlyClosed().size(), 300u) << "all of them, within the limit plus the open tabs";
}

TEST_F(TabLifecycleTest, AShutDownLeavesEachTabsPictureForTheNextRunButNoneOfAPrivateTab) {
  auto shown = OpenIn(1, u"http://shown.example/");
  auto bare = OpenIn(1, u"http://bare.example/");
  // The group is made private before its tab opens, and the tab gets a picture below. If its file
  // is missing afterwards, privacy is the reason and not the lack of a picture.
  model.Group(2)->SetProperty(u"private", u"true");
  auto hidden = OpenIn(2, u"http://private.example/");
  // Snapshots as GDI draws them, with an alpha byte of 0; the canvases keep the bitmaps.
  std::vector<std::unique_ptr<tw::testing::DibCanvas>> canvases;
  // A bitmap can be selected into one device context at a time, so the canvas first gets its
  // previous bitmap back. The canvases sit behind unique_ptr, so a growing vector moves the
  // pointers and leaves the objects where they are.
  auto snapshot = [&](YzITab* tab, std::uint32_t rgb) {
    auto& canvas = *canvases.emplace_back(std::make_unique<tw::testing::DibCanvas>(40, 30, true, rgb));
    SelectObject(canvas.dc, canvas.previous);
    auto handle = ComPtr<YzIHandle>::Adopt(YziHandle::CreateBitmap(canvas.bitmap, false));
    auto value = YziVariant::Create(YziVariant::Value(static_cast<IUnknown*>(handle.Get())));
    tab->SetProperty(u"snapshot-image", value.Get());
  };
  snapshot(shown.Get(), 0x336699);
  snapshot(hidden.Get(), 0x996633);
  // The ids are copied while the tabs still belong to a running manager; after the shutdown they
  // are the link to the picture files and to the restored tab.
  const std::u16string shownId = tab::IdOf(shown.Get()), bareId = tab::IdOf(bare.Get());
  const std::u16string hiddenId = tab::IdOf(hidden.Get());
  auto picture = [&](const std::u16string& id) { return profile / "thumbnail" / ("large-" + tw::Utf16ToUtf8(id) + ".png"); };

  model.manager->Shutdown();
  EXPECT_TRUE(fs::exists(picture(shownId)));
  EXPECT_FALSE(fs::exists(picture(bareId))) << "a tab without a picture leaves none";
  EXPECT_FALSE(fs::exists(picture(hiddenId))) << "a private page leaves nothing on disk";
  for (const auto& entry : fs::directory_iterator(profile / "thumbnail"))
    EXPECT_EQ(entry.path().extension(), ".png") << "no temporary file is left behind";

  // The next run's tab of that id shows the stored picture, opaque.
  model.RemakeManager();
  // The picture is stored by tab id and the session brings the tab back with the same id, so
  // loading the session is enough to join the two again.
  ASSERT_EQ(model.manager->LoadSession(), S_OK);
  ComPtr<YzITab> restored;
  ASSERT_EQ(model.manager->FindTab(shownId.c_str(), restored.Put()), S_OK);
  ComPtr<YzIVariant> value;
  UnknownPtr held;
  ASSERT_EQ(restored->GetProperty(u"snapshot-image", value.Put()), S_OK);
  ASSERT_EQ(value->GetInterface(held.Put()), S_OK);
  std::shared_ptr<DibImage> shownAgain = tab::CopySnapshotPicture(held.As<YzIHandle>().Get());
  ASSERT_TRUE(shownAgain);
  EXPECT_EQ(shownAgain->width, 40);
  EXPECT_EQ(shownAgain->height, 30);
  // This picks row 5, column 7 at four bytes per pixel; with a stride of 160 bytes that is offset
  // 828. The bytes lie in the order blue, green, red, alpha, so 0x336699 reads as 99 66 33, and
  // the alpha byte that GDI left at 0 has become FF.
  const BYTE* pixel = shownAgain->bits + 5 * shownAgain->stride + 7 * 4;
  EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::vector<int>{0x99, 0x66, 0x33, 0xFF}));
}

// --- closing tabs and groups ---

TEST_F(TabLifecycleTest, TheNextActiveTabIsTheMostRecentlyActiveOne) {
  auto a = OpenIn(1, u"http://a.example/");
  auto b = OpenIn(1, u"http://b.example/");
  auto c = OpenIn(1, u"http://c.example/");
  model.Group(1)->SetActiveTab(b.Get());
  // The stamps are written after the last activation so that these numbers stand. With b gone, c
  // with 7 beats a with 5.
  tab::SetTabText(a.Get(), u"z-order", u"5");
  tab::SetTabText(b.Get(), u"z-order", u"9");
  tab::SetTabText(c.Get(), u"z-order", u"7");
  // The arguments are b's index, b itself and the number of tabs. The winner c is at index 2 now,
  // but the answer is 1 because everything behind b moves up by one.
  EXPECT_EQ(model.controller->ChooseNextActiveTab(1, b.Get(), 3), 1) << "c, counted after b is gone";
  ASSERT_EQ(model.manager->DeleteTab(b.Get()), S_OK);
  EXPECT_EQ(Activated(model.Group(1).Get()).Get(), c.Get());
  auto alone = OpenIn(3, u"http://alone.example/");
  // When the tab to be closed is the only one, there is no successor and the answer is -1.
  EXPECT_EQ(model.controller->ChooseNextActiveTab(0, alone.Get(), 1), -1);
}

TEST_F(TabLifecycleTest, BulkClosesMarkTabsAndDeleteThemOnceTheirBrowsersAreReleased) {
  auto group = model.Group(1);
  auto a = OpenIn(1, u"http://a.example/");
  auto locked = OpenIn(1, u"http://locked.example/");
  auto forced = OpenIn(1, u"http://forced.example/");
  // Opened last and activated, this tab serves as the target of the first bulk close without being
  // named as such.
  auto target = OpenIn(1, u"http://target.example/");
  model.controller->SetNavigationLock(locked.Get(), 2);
  model.controller->SetNavigationLock(forced.Get(), 2);
  // The flag overrules the lock: of the two locked tabs, this one is closed and the other stays.
  tab::SetTabBool(forced.Get(), u"status-allow-close-anyway", true);
  Events status;
  model.Record(u"TabController.Notify.StatusChanged", &status);
  ASSERT_EQ(model.controller->CloseAllTabExceptTarget(), S_OK);
  EXPECT_EQ(TabText(a.Get(), u"status-delay-closing"), u"closing");
  EXPECT_EQ(TabText(locked.Get(), u"status-delay-closing"), u"");
  EXPECT_EQ(Tabs(group.Get()).size(), 4u) << "marked tabs wait for their browsers to go";
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0][u"event"], u"CloseAllTabExceptTarget");
  // Deletion takes two stages. The call above marks the tabs, and the delayed work run here
  // releases their browsers and then removes them; checking for two tabs any earlier would fail.
  RunTasks();
  auto left = Tabs(group.Get());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].Get(), locked.Get());
  EXPECT_EQ(left[1].Get(), target.Get());
  EXPECT_FALSE(model.manager->FindTabObject(a.Get())) << "gone from the manager too";

  // Nothing left of the first tab: the notice still comes.
  group->SetTargetTab(locked.Get());
  ASSERT_EQ(model.controller->CloseLeftwardTabs(), S_OK);
  EXPECT_EQ(status.back()[u"event"], u"CloseLeftwardTabs");
  EXPECT_EQ(Tabs(group.Get()).size(), 2u);
  // Closing the whole group keeps its locked tab and answers E_ABORT.
  EXPECT_EQ(model.controller->CloseAllTab(), E_ABORT);
  left = Tabs(group.Get());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Get(), locked.Get());
  // The mark must be cleared even though the close ended with E_ABORT; one that stayed set would
  // outlive the operation.
  EXPECT_EQ(tab::GroupText(group.Get(), u"_close_lock"), u"false");
}

TEST_F(TabLifecycleTest, ClosingAllGroupsRemovesThemAndEmptiesTheDefaultGroupOfUnprotectedTabs) {
  OpenIn(0, u"http://zero.example/");
  // The lock on this tab keeps its whole group alive. The default group stays in any case but
  // loses its unlocked tab, which makes two groups in the end.
  auto kept = OpenIn(2, u"http://kept.example/");
  model.controller->SetNavigationLock(kept.Get(), 2);
  OpenIn(1, u"http://default.example/");
  auto lockedDefault = OpenIn(1, u"http://locked-default.example/");
  model.controller->SetNavigationLock(lockedDefault.Get(), 2);
  ASSERT_EQ(model.controller->CloseAllGroup(), S_OK);
  RunTasks();
  INT groups = 0;
  model.manager->GetGroupCount(&groups);
  EXPECT_EQ(groups, 2) << "the default group and the group with a protected tab";
  auto defaults = Tabs(model.Group(0).Get()).size() == 1 ? model.Group(0) : model.Group(1);
  // Removing groups shifts the indexes, so the default group is asked from the manager instead of
  // being taken by its old number.
  ComPtr<YzITabGroup> defaultGroup;
  model.manager->GetDefaultGroup(defaultGroup.Put());
  auto inDefault = Tabs(defaultGroup.Get());
  ASSERT_EQ(inDefault.size(), 1u);
  EXPECT_EQ(inDefault[0].Get(), lockedDefault.Get());
  (void)defaults;
}

TEST_F(TabLifecycleTest, TheCloseGroupQuestionCancelsOrStopsAskingAndListenersMayVeto) {
  auto group = model.Group(3);
  OpenIn(3, u"http://a.example/");
  // CloseGroup takes no argument and works on the target group, so this has to be set first.
  model.manager->SetTargetGroup(group.Get());
  tw::testing::ScriptedBoxes boxes;
  boxes.Press(IDCANCEL);
  EXPECT_EQ(model.controller->CloseGroup(), E_ABORT);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(Tabs(group.Get()).size(), 1u);
  // Yes with the box ticked: closed, and never asked again.
  boxes.Do([](const tw::ModalBoxInfo& info) {
    CheckDlgButton(info.box, InputBox::kCheckBoxId, BST_CHECKED);
    PostMessageW(info.box, WM_COMMAND, IDOK, 0);
  });
  // E_ABORT comes back for a cancelled close as well as for one that emptied the group but kept
  // it. The return value cannot tell them apart, so the tests also look at the tabs, the setting
  // and the boxes.
  EXPECT_EQ(model.controller->CloseGroup(), E_ABORT) << "the group itself stays";
  EXPECT_EQ(model.properties.values[u"client.TabGroup-ConfirmOnCloseGroup"], u"false");
  OpenIn(3, u"http://b.example/");
  std::size_t before = Tabs(group.Get()).size();
  Events changed;
  // The last argument makes the recorder answer "cancel", which turns it from an observer into a
  // listener that vetoes the close.
  model.Record(u"TabController.Changed", &changed, u"cancel");
  EXPECT_EQ(model.controller->CloseGroup(), E_ABORT);
  // The count is still two, one cancelled and one confirmed box: the stored setting suppresses the
  // question for this third close.
  EXPECT_EQ(boxes.shown().size(), 2u);
  ASSERT_EQ(changed.size(), 1u) << "a veto stops before the after notice";
  EXPECT_EQ(changed[0][u"timing"], u"before");
  EXPECT_EQ(Tabs(group.Get()).size(), before);
}

TEST_F(TabLifecycleTest, AGroupOfBlankTabsClosesWithoutAQuestion) {
  auto group = model.Group(3);
  OpenIn(3, u"about:blank");
  model.manager->SetTargetGroup(group.Get());
  // No answer is scripted because no box is expected. The E_ABORT below again means that the group
  // stays.
  tw::testing::ScriptedBoxes boxes;
  EXPECT_EQ(model.controller->CloseGroup(), E_ABORT);
  EXPECT_TRUE(boxes.shown().empty());
}

// --- event reactions ---

TEST_F(TabLifecycleTest, TheControllerReactsToEnginePageAndBarEvents) {
  // The event is delivered before the call returns, so its effects can be checked on the next
  // line. The first answer is returned as text; results may stay null, hence the check before
  // reading from it.
  auto fire = [&](LPCWSTR name, std::initializer_list<std::pair<LPCWSTR, std::u16string>> pairs) {
    auto parameters = tab::MakeParameters(pairs);
    ComPtr<YzIStringArray> results;
    model.events->FireEventNow(name, parameters.Get(), results.Put());
    StringPtr first;
    if (results) results->GetAt(0, first.Put());
    return tab::TextOf(first.Get());
  };
  // With Chromium as the default, a and b count as Blink, while the third tab asks for Trident by
  // itself. That gives the counts 2 and 1 below.
  model.properties.values[u"client.ClientSetting-DefaultBrowserGuid"] = kChromium;
  auto a = OpenIn(1, u"http://a.example/");
  auto b = OpenIn(1, u"http://b.example/");
  auto trident = model.Open(u"http://t.example/", {{u"new", u"true"}, {u"browser-guid", kTrident}}, model.Group(1).Get());
  EXPECT_EQ(fire(u"TabManager.Property.GetBrowserCount", {}), u"Trident:1, Blink:2, ");

  // A page's search form is kept on its tab; a result that is no JSON changes nothing.
  std::u16string browserId = tab::IdOf(tab::BrowserOf(a.Get()).Get());
  fire(u"Browser.ExecuteJavascript", {{u"script-id", u"__search_forms"}, {u"event", u"Result"}, {u"browser-id", browserId},
                                      {u"result", u"{\"url\": \"http://a.example/s\", \"accept-charset\": \"UTF-8\"}"}});
  EXPECT_EQ(TabText(a.Get(), u"search_form_url"), u"http://a.example/s");
  EXPECT_EQ(TabText(a.Get(), u"search_form_charset"), u"UTF-8");
  fire(u"Browser.ExecuteJavascript", {{u"script-id", u"__search_forms"}, {u"event", u"Result"}, {u"browser-id", browserId},
                                      {u"result", u"{not json"}});
  EXPECT_EQ(TabText(a.Get(), u"search_form_url"), u"http://a.example/s");

  // The tab to come back to when the active tab goes.
  model.Group(1)->SetActiveTab(b.Get());
  // Remembered before the event because b's stamp changes with it: a takes over this value and b
  // gets a higher one. So b remains the most recent tab and a comes next when b closes.
  std::u16string activeStamp = TabText(b.Get(), u"z-order");
  fire(u"TabController.ChangeTabOrder.ActiveBack", {{u"tab-id", tab::IdOf(a.Get())}});
  EXPECT_EQ(TabText(a.Get(), u"z-order"), activeStamp);
  // The stamps are stored as text and have to be compared as numbers; as text, "10" would sort
  // before "9".
  EXPECT_GT(tab::ParseDecimal(TabText(b.Get(), u"z-order")), tab::ParseDecimal(activeStamp));

  // A browser that the engine ended takes its tab with it.
  std::u16string gone = tab::IdOf(tab::BrowserOf(b.Get()).Get());
  ASSERT_FALSE(gone.empty());
  fire(u"Browser.Destroy", {{u"browser-id", gone}});
  EXPECT_FALSE(model.manager->FindTabObject(b.Get()));

  // The private switch, twice: back to not private, the live browsers discarded so that the
  // engine process of the new state makes them again.
  model.manager->SetCurrentGroup(model.Group(1).Get());
  fire(u"TabGroupBar.TogglePrivate", {});
  EXPECT_EQ(tab::GroupText(model.Group(1).Get(), u"private"), u"true");
  EXPECT_FALSE(tab::BrowserOf(a.Get()) || tab::BrowserOf(trident.Get()));
  fire(u"TabGroupBar.TogglePrivate", {});
  // Toggling back leaves an empty text and not "false", so code that reads this property should
  // test for "true".
  EXPECT_EQ(tab::GroupText(model.Group(1).Get(), u"private"), u"");

  // A locked tab may not leave its group.
  model.controller->SetNavigationLock(trident.Get(), 2);
  EXPECT_NE(model.Group(1)->RemoveTab(trident.Get()), S_OK);
  EXPECT_TRUE(model.manager->FindGroupObject(model.Group(1).Get())->Holds(trident.Get()));

  // After the client closed, deleted tabs are no longer recorded.
  model.manager->Recent().LoadRecentlyClosed();
  fire(u"Client.Closing", {{u"timing", u"after"}});
  EXPECT_TRUE(model.manager->IsClosed());
  EXPECT_TRUE(fs::exists(profile / "tab.json")) << "the last save";
  model.manager->DeleteTab(a.Get());
  EXPECT_TRUE(model.manager->Recent().RecentlyClosed().empty());
}

TEST_F(TabLifecycleTest, InternetOptionsOpenOnceTheTridentPageIsIdleAndTheWatchGivesUpOnABusyOne) {
  auto source = FakeBrowserSource::Make(model.browsers.Get());
  model.manager->SetBrowserSource(static_cast<YzIBrowserSource*>(source.Get()));
  auto empty = YziStringDictionary::Create();
  // Looks up the browser made last each time it is called, or gives null while there is none, so
  // it has to be called again after each event.
  auto newest = [&] { return model.trident->created.empty() ? nullptr : model.trident->created.back(); };
  auto commands = [](FakeBrowser* browser) {
    return std::count(browser->log.begin(), browser->log.end(), u"internetoption");
  };
  model.events->FireEventNow(u"InternetOptin.Trident", empty.Get(), nullptr);
  FakeBrowser* idle = newest();
  ASSERT_TRUE(idle);
  // The command is not issued by the event itself but by the watch that follows it, so some time
  // has to pass before the log is checked.
  RunTasks(300);
  EXPECT_EQ(commands(idle), 1);
  model.events->FireEventNow(u"InternetOptin.Trident", empty.Get(), nullptr);
  FakeBrowser* busy = newest();
  ASSERT_NE(busy, idle);
  // Set before the clock moves again, so that the first tick of the watch already finds the page
  // busy.
  busy->properties[u"__busy"] = u"true";
  // These 1500 ms cover all eleven ticks. The page becomes idle after that, and the further 500 ms
  // show that nobody is waiting for it any more.
  RunTasks(1500);
  busy->properties[u"__busy"] = u"false";
  RunTasks(500);
  EXPECT_EQ(commands(busy), 0) << "the watch stopped after eleven busy ticks";
}

TEST_F(TabLifecycleTest, TheSessionIsSavedEveryFiveSecondsInIntervalModeAndOptionsRenewTheReservedTab) {
  model.properties.values[u"client.TabManager-SaveSnapshot"] = u"Interval";
  auto empty = YziStringDictionary::Create();
  model.events->FireEventNow(u"Client.Initialize", empty.Get(), nullptr);
  model.events->FireEventNow(u"Client.Initialized", empty.Get(), nullptr);
  OpenIn(1, u"http://snap.example/");
  // Stops 100 ms short of the first save, and the 200 ms below step over it. At 5100 ms the second
  // tab opens, and 5000 ms later the clock stands at 10100, just past the second save.
  RunTasks(4900);
  EXPECT_FALSE(fs::exists(profile / "tab.json"));
  RunTasks(200);
  EXPECT_NE(ReadFileText(profile / "tab.json").find("snap.example"), std::string::npos);
  OpenIn(1, u"http://again.example/");
  RunTasks(5000);
  EXPECT_NE(ReadFileText(profile / "tab.json").find("again.example"), std::string::npos) << "and again";
  model.properties.values[u"client.TabManager-SaveSnapshot"] = u"none";
  // The mode is looked up on each run, so a periodic save that is already going ends itself with
  // E_ABORT after the setting has changed.
  EXPECT_EQ(model.controller->SaveSnapshotTask(), E_ABORT);

  // A new default engine, seen when the options close, makes a reserved tab for it.
  auto source = FakeBrowserSource::Make(model.browsers.Get());
  model.manager->SetBrowserSource(static_cast<YzIBrowserSource*>(source.Get()));
  // Clears the stock of reserved tabs so that the counts below start from zero.
  model.manager->Reserve().ReleaseReservedTabs();
  // Trident is in force when the options open and is what a later change is measured against.
  // Option.Changed finds the same engine and reserves nothing; Option.Closed finds Chromium and
  // leads to one reserved tab.
  model.properties.values[u"client.ClientSetting-DefaultBrowserGuid"] = kTrident;
  model.events->FireEventNow(u"Option.Open", empty.Get(), nullptr);
  model.events->FireEventNow(u"Option.Changed", empty.Get(), nullptr);
  RunTasks(1500);
  EXPECT_EQ(model.manager->Reserve().ReadyReservedCount(), 0u) << "the same engine as before";
  model.properties.values[u"client.ClientSetting-DefaultBrowserGuid"] = kChromium;
  model.events->FireEventNow(u"Option.Closed", empty.Get(), nullptr);
  RunTasks(1500);
  EXPECT_EQ(model.manager->Reserve().ReadyReservedCount(), 1u);
}

// A tab closed in the background changes no activation; the session must still lose it at the
// next save, or a crash brings it back.
TEST_F(TabLifecycleTest, ATabClosedInTheBackgroundLeavesTheSavedSessionAtTheNextSave) {
  model.properties.values[u"client.TabManager-SaveSnapshot"] = u"Interval";
  auto empty = YziStringDictionary::Create();
  model.events->FireEventNow(u"Client.Initialize", empty.Get(), nullptr);
  model.events->FireEventNow(u"Client.Initialized", empty.Get(), nullptr);
  // This tab stays active throughout. The other two open without activation, and the sibling
  // shares its host, so deleting them leaves the active tab as it was.
  auto front = OpenIn(1, u"http://front.example/");
  auto background = OpenIn(1, u"http://background.example/", false);
  auto sibling = OpenIn(1, u"http://front.example/sibling", false);
  // Each wait of 5100 ms crosses one save: the clock stands at 5100, 10200 and 15300 while saves
  // fall due at 5000, 10000 and 15000.
  RunTasks(5100);
  ASSERT_NE(ReadFileText(profile / "tab.json").find("background.example"), std::string::npos);
  ASSERT_EQ(model.manager->DeleteTab(background.Get()), S_OK);
  RunTasks(5100);
  EXPECT_EQ(ReadFileText(profile / "tab.json").find("background.example"), std::string::npos) << "still saved";
  // One of a section's several tabs leaves the section in place.
  ASSERT_EQ(model.manager->DeleteTab(sibling.Get()), S_OK);
  RunTasks(5100);
  EXPECT_EQ(ReadFileText(profile / "tab.json").find("sibling"), std::string::npos) << "still saved";
  EXPECT_NE(ReadFileText(profile / "tab.json").find("front.example"), std::string::npos);
}

// Every part of the controller leaves delayed work behind (the step after a close, the
// Internet option watch, multi-open's watch, the periodic save, the memory check): none of it
// may run into a controller whose manager has gone.
TEST_F(TabLifecycleTest, DelayedWorkOfTheControllerStopsWhenItsManagerGoes) {
  auto source = FakeBrowserSource::Make(model.browsers.Get());
  model.manager->SetBrowserSource(static_cast<YzIBrowserSource*>(source.Get()));
  model.properties.values[u"client.TabManager-SaveSnapshot"] = u"Interval";
  model.properties.values[u"client.TabGroup-MemoryEcoMode"] = u"true";
  auto empty = YziStringDictionary::Create();
  model.events->FireEventNow(u"Client.Initialize", empty.Get(), nullptr);
  model.events->FireEventNow(u"Client.Initialized", empty.Get(), nullptr);
  model.events->FireEventNow(u"Option.Changed", empty.Get(), nullptr);
  OpenIn(1, u"http://a.example/");
  OpenIn(1, u"http://b.example/");
  // From here on delayed work piles up on purpose. Nothing pumps the messages or moves the clock
  // before the manager is replaced, so all of it is still pending at that moment.
  ASSERT_EQ(model.controller->CloseAllTabExceptTarget(), S_OK);
  model.events->FireEventNow(u"InternetOptin.Trident", empty.Get(), nullptr);
  // Multi-open mode needs Alt to be down when it is switched on. The key is released at once, so
  // the watch that would notice the release is left pending as well.
  tw::InjectKey(VK_MENU, true);
  model.events->FireEventNow(u"TabController.SetMultiOpenMode", empty.Get(), nullptr);
  tw::InjectKey(VK_MENU, false);
  model.RemakeManager();
  // The manager's shut-down saved the session; nothing may write it after that.
  fs::remove(profile / "tab.json");
  // Long enough for a five-second save to fall due. The new manager has seen no Client.Initialize
  // event, so a file that appears now could come only from the old controller.
  RunTasks(6000);
  EXPECT_FALSE(fs::exists(profile / "tab.json")) << "no save from the controller that went";
}

// --- eco mode ---

TEST_F(TabLifecycleTest, EcoModeKeepsTheMostRecentlyUsedTabsLoaded) {
  std::vector<ComPtr<YzITab>> tabs;
  for (int i = 0; i < 25; ++i) tabs.push_back(OpenIn(1, u"http://eco.example/" + tw::Utf8ToUtf16(std::to_string(i))));
  auto loaded = [&] { return std::count_if(tabs.begin(), tabs.end(), [&](auto& t) { return BrowserOfTab(t.Get()) != nullptr; }); };
  ASSERT_EQ(loaded(), 25);
  // A maximum of 0 or 1 unloads nothing. A maximum of 20 keeps 21, twenty tabs and the active one.
  // With 2048 MB the maximum is halved to 10, which keeps 11. The rows build on each other: loaded
  // tabs go from 25 to 21 to 11, so the estimates mark 4 and then 10.
  struct Case {
    DWORDLONG memoryMb;
    const char16_t* maximum;
    long kept;
  } cases[] = {{8192, u"0", 25}, {8192, u"1", 25}, {8192, u"20", 21}, {2048, u"20", 11}};
  for (const auto& c : cases) {
    // Shifting by 20 turns megabytes into bytes.
    system->totalPhysicalMemory = c.memoryMb << 20;
    system.Apply();
    model.properties.values[u"client.TabGroup-EcoModeMaxTabCount"] = c.maximum;
    // An estimate marks what would go and unloads nothing.
    model.controller->Eco().EnterEcoMode(false, true);
    // A tab counts as marked only while it has a browser, so marks on tabs unloaded in an earlier
    // row do not add to the number.
    long marked = std::count_if(tabs.begin(), tabs.end(), [&](auto& t) {
      return BrowserOfTab(t.Get()) && tab::TabBool(t.Get(), u"ecomode-close", false);
    });
    EXPECT_EQ(marked, loaded() - c.kept) << c.memoryMb << " " << tw::Utf16ToUtf8(c.maximum);
    // This is the same choice carried out for real. After the last row 25 - 11 = 14, so the tabs
    // from index 14 upwards are the ones still loaded.
    model.controller->Eco().EnterEcoMode(false, false);
    EXPECT_EQ(loaded(), c.kept) << c.memoryMb << " " << tw::Utf16ToUtf8(c.maximum);
  }
  // The ones kept are the active tab and the most recently activated.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(BrowserOfTab(tabs[i].Get()) != nullptr, i >= 14) << i;
}

TEST_F(TabLifecycleTest, EcoTabCountKeepsTheMemorySizeWhileHeldAndReadsItAfreshAfter) {
  model.properties.values[u"client.TabGroup-EcoModeMaxTabCount"] = u"20";
  tab::TabEcoMode& eco = model.controller->Eco();
  {
    // While a hold exists the memory size is not read again, which keeps the limit steady during a
    // longer operation. The machine has 8192 MB at this point, so the setting of 20 applies in
    // full.
    const tab::TabEcoMode::MemorySizeHold hold(model.controller);
    {
      // Holds may nest. The size drops to 2048 MB inside this block, and the end of the inner hold
      // must not release the value that the outer one still needs.
      const tab::TabEcoMode::MemorySizeHold nested(model.controller);
      EXPECT_EQ(eco.GetEcoModeMaxTabCount(), 20u);
      system->totalPhysicalMemory = DWORDLONG(2048) << 20;
      system.Apply();
    }
    EXPECT_EQ(eco.GetEcoModeMaxTabCount(), 20u) << "the outer hold still keeps the size";
    model.properties.values[u"client.TabGroup-EcoModeMaxTabCount"] = u"8";
    EXPECT_EQ(eco.GetEcoModeMaxTabCount(), 8u) << "the setting is read each time";
  }
  // With both holds gone the 2048 MB are seen, and the maximum of 20 is halved to 10.
  model.properties.values[u"client.TabGroup-EcoModeMaxTabCount"] = u"20";
  EXPECT_EQ(eco.GetEcoModeMaxTabCount(), 10u);
  // A hold without a controller is allowed and has no effect, so callers need not check for null
  // first.
  const tab::TabEcoMode::MemorySizeHold none(nullptr);
  EXPECT_EQ(eco.GetEcoModeMaxTabCount(), 10u);
}

TEST_F(TabLifecycleTest, MemoryEcoModeReleasesOneBrowserPerRunAboveTheWarningSize) {
  // Static storage lets the reader below use the value without a capture. It stands for 700 MB, to
  // be compared with the warning size.
  static SIZE_T workingSet = SIZE_T(700) << 20;
  tab::TabEcoMode::SetWorkingSetReaderForTesting([] { return workingSet; });
  std::vector<ComPtr<YzITab>> tabs;
  for (int i = 0; i < 5; ++i) tabs.push_back(OpenIn(1, u"http://mem.example/" + tw::Utf8ToUtf16(std::to_string(i))));
  EXPECT_EQ(model.controller->Eco().EnterMemoryEcoMode(), S_FALSE) << "five loaded tabs are left alone";
  // Not a candidate to go first: this tab is in another group and has an https address. With it
  // and the next one, seven tabs are loaded, which is above the five that are left alone.
  tabs.push_back(OpenIn(3, u"https://secure.example/", false));
  tabs.push_back(OpenIn(1, u"http://mem.example/last"));
  // The 32-bit and 64-bit settings get the same value, so the test does not depend on the pointer
  // size of the build. 5000 is above the 700 MB in use, and the 0 further down is below it.
  model.properties.values[u"client.TabGroup-MemoryEcoModeWarningSize64"] = u"5000";
  model.properties.values[u"client.TabGroup-MemoryEcoModeWarningSize32"] = u"5000";
  EXPECT_EQ(model.controller->Eco().EnterMemoryEcoMode(), S_FALSE) << "below the warning size";
  model.properties.values[u"client.TabGroup-MemoryEcoModeWarningSize64"] = u"0";
  model.properties.values[u"client.TabGroup-MemoryEcoModeWarningSize32"] = u"0";
  ASSERT_EQ(model.controller->Eco().EnterMemoryEcoMode(), S_OK);
  // One run queues one entry although several tabs would qualify. The entry has load set to false,
  // meaning an unload, and takes effect after its delay of 1000 ms, not within the call.
  auto entries = model.manager->Loader().QueuedEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entries[0].load);
  EXPECT_EQ(entries[0].delayMs, 1000u);
  EXPECT_EQ(entries[0].tabId, tab::IdOf(tabs[0].Get())) << "the oldest plain tab of the current group";
  // The reader is a static setting that would carry over into later tests, so it is taken out
  // again.
  tab::TabEcoMode::SetWorkingSetReaderForTesting(nullptr);
  // The interval is held between one second and one day: 10 is raised to 1000 ms and 999999999 is
  // cut to 86400000 ms.
  model.properties.values[u"client.TabGroup-MemoryEcoModeInterval"] = u"10";
  EXPECT_EQ(tab::TabEcoMode::MemoryEcoModeInterval(), 1000u);
  model.properties.values[u"client.TabGroup-MemoryEcoModeInterval"] = u"999999999";
  EXPECT_EQ(tab::TabEcoMode::MemoryEcoModeInterval(), 86400000u);
}

// --- keyboard focus ---

TEST_F(TabLifecycleTest, TheActiveTabTakesTheFocusOnTheRetryTimer) {
  auto* focus = model.controller->FocusManager();
  ASSERT_TRUE(focus);
  Events announced;
  model.Record(u"TabFocusManager.Notify.SetFocusedTab", &announced);
  auto tab = OpenIn(1, u"http://focus.example/");
  auto* browser = BrowserOfTab(tab.Get());
  ASSERT_TRUE(browser);
  // Drops whatever opening the tab has logged, so that the comparison below sees the focus request
  // alone.
  browser->log.clear();
  focus->RequestFocus(tab.Get());
  // RequestFocus just starts the timer. The clock has to move and the messages have to be pumped
  // before the browser receives the focus, and the timer stops once that has worked.
  clock.Advance(20);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !focus->TimerRunning(); }));
  EXPECT_EQ(browser->log, std::vector<std::u16string>{u"focus"});
  ASSERT_FALSE(announced.empty());
  EXPECT_EQ(announced.back()[u"tab-id"], tab::IdOf(tab.Get()));
  // The focused tab again: it lets go and takes the focus anew.
  browser->log.clear();
  focus->RequestFocus(tab.Get());
  clock.Advance(20);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !focus->TimerRunning(); }));
  EXPECT_EQ(browser->log, (std::vector<std::u16string>{u"killfocus", u"focus"}));
  // A tab that is no longer active counts retries up to the limit.
  auto other = OpenIn(1, u"http://other.example/", false);
  focus->RequestFocus(other.Get());
  // Tick is called directly, without the clock. A hundred failing tries are allowed, and the next
  // one gives up and stops the timer.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(focus->Tick(), E_FAIL);
  EXPECT_EQ(focus->Tick(), E_ABORT);
  EXPECT_FALSE(focus->TimerRunning());
  // Another controller option leaves the focus alone.
  model.controller->SetControllerOption(0);
  focus->RequestFocus(tab.Get());
  EXPECT_FALSE(focus->TimerRunning());
}

// --- second starts and multi-open ---

TEST_F(TabLifecycleTest, AddressesOfASecondStartOpenAndScriptsAndUnreadableShortcutsAreSkipped) {
  // The file is never created, which makes it a shortcut that cannot be read.
  std::u16string unreadable = tw::Utf8ToUtf16((profile / "missing.website").string());
  // Addresses are separated by tabs, and the doubled one leaves an empty piece that is passed
  // over. The script address has mixed case, so its scheme must be recognised whatever the case.
  // Of the pieces, two become tabs, in the order given.
  auto parameters = tab::MakeParameters(
      {{u"uris", u"http://one.example/\t\thttp://two.example/\tJavaScript:alert(1)\t" + unreadable}});
  std::vector<std::u16string> reused;
  Events opened;
  model.Record(u"TabController.Notify.EnsureBrowserExists", &opened);
  model.events->FireEventNow(u"Client.CopyData.OpenUris", parameters.Get(), nullptr);
  auto tabs = Tabs(model.Group(1).Get());
  std::vector<std::u16string> uris;
  for (auto& t : tabs) uris.push_back(TabText(t.Get(), u"uri"));
  EXPECT_EQ(uris, (std::vector<std::u16string>{u"http://one.example/", u"http://two.example/"}));
  EXPECT_EQ(Activated(model.Group(1).Get()).Get(), tabs.back().Get()) << "the last one comes forward";
}

TEST_F(TabLifecycleTest, MultiOpenModeLastsWhileAltIsDown) {
  // Asks for the mode through the event, as other parts of the program can, and reads the first
  // answer as text.
  auto isOn = [&] {
    ComPtr<YzIStringArray> results;
    auto empty = YziStringDictionary::Create();
    model.events->FireEventNow(u"TabController.IsMultiOpenMode", empty.Get(), results.Put());
    StringPtr first;
    if (results) results->GetAt(0, first.Put());
    return tab::TextOf(first.Get());
  };
  // The key has to be down before the event is fired, since the mode ends as soon as its watch
  // finds Alt released.
  tw::InjectKey(VK_MENU, true);
  auto empty = YziStringDictionary::Create();
  model.events->FireEventNow(u"TabController.SetMultiOpenMode", empty.Get(), nullptr);
  EXPECT_EQ(isOn(), u"true");
  ComPtr<YzIStringArray> again;
  model.events->FireEventNow(u"TabController.SetMultiOpenMode", empty.Get(), again.Put());
  UINT answers = 0;
  if (again) again->GetCount(&answers);
  EXPECT_EQ(answers, 1u) << "the second call answers the gathered group's id";
  // With Alt still held the watch may run without ending the mode. After the release, 100 ms are
  // enough for it to notice.
  clock.Advance(300);
  tw::testing::PumpMessages();
  EXPECT_EQ(isOn(), u"true");
  tw::InjectKey(VK_MENU, false);
  clock.Advance(100);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return isOn() == u"false"; }));
}

}  // namespace
