/*
 * Builds a jump list module over fake services, has it commit a list, and compares that list with
 * fixed expectations. A test sets up history, closed tabs, settings and slots, then calls Start,
 * which makes the module and fetches it through the client. UpdateLater or Fire moves the virtual
 * clock on and asks for a build, and Shown reads back what was committed for kAppId. The fakes are
 * members shared by the module and the test, so changing one between two builds shows which parts
 * were filled again. Teardown runs from the module outwards to the services it uses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LegacyBrowserTestSupport.h"
#include "LegacyModuleFixture.h"
#include "core_library/testing/NullPlugins.h"
#include "extension/jump_list_extension/JumpListManager.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "platform/com.h"
#include "platform/kernel/process.h"
#include "platform/shell/destinationlist.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/testing/VirtualClock.h"

namespace legacy_testing {
namespace {

constexpr char16_t kAppId[] = u"Ombrix.Tarnwick";
constexpr char16_t kProgram[] = u"/opt/tarnwick/tarnwick.exe";

// The history as the manager gives it: addresses in order, each with its title; an address
// without a title has no entry to read.
class FakeHistoryManager final : public tw::UncountedComObject<core_library::testing::NullHistoryManager> {
 public:
  // The pages are searched in order and an entry is made on the spot. A null title is treated like
  // an unknown address: S_FALSE, with the out pointer left alone.
  STDMETHODIMP Get(LPCWSTR address, YzIStringDictionary** entry) override {
    for (const auto& [uri, name] : pages)
      if (uri == address && name) {
        *entry = ComPtr<YzIStringDictionary>(Dictionary({{u"name", name}}).Get()).Detach();
        return S_OK;
      }
    return S_FALSE;
  }
  // Lists each address, those with a null title too, so the module meets addresses for which Get
  // then has nothing.
  STDMETHODIMP GetAll(YzIStringArray** addresses) override {
    auto array = YziStringArray::Create();
    for (const auto& page : pages) array->Add(page.first.c_str());
    *addresses = ComPtr<YzIStringArray>(array.Get()).Detach();
    return S_OK;
  }

  // The titles are bare pointers and not owned here; string literals live long enough.
  std::vector<std::pair<std::u16string, const char16_t*>> pages;
};

// Held as the fixture's first own member, so the apartment is entered before the fixture's other
// members are built and left after they are gone.
struct ComApartment {
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() { CoUninitialize(); }
};

std::vector<std::u16string> Arguments(const tw::JumpListCategory& category) {
  std::vector<std::u16string> arguments;
  for (const auto& link : category.links) arguments.push_back(link.arguments);
  return arguments;
}

class JumpListTest : public LegacyServicesTest {
 protected:
  // The services and plug-ins are in their tables before the client is made and YyxInit runs.
  // Several of them are plain members of this fixture, so the tables' entries must be gone before
  // the members are; the destructor sees to that.
  JumpListTest() {
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    core_.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources_));
    directories_.paths[u"client.exec.path"] = kProgram;
    properties_.values[u"app.product.appusermodelid"] = kAppId;
    plugins_.plugins["iniprofile.yx"] = UnknownPtr::Adopt(CreateIniProfileModule());
    plugins_.plugins["readclientsetting.yx"] = UnknownPtr::Adopt(CreateReadClientSettingModule());
    plugins_.plugins[MakeContract("HistoryManager")] = UnknownPtr(static_cast<YzIHistoryManager*>(&history_));
    plugins_.plugins[MakeContract("TabManager")] = UnknownPtr(static_cast<YzITabManager*>(&tabs_));
    // Detach leaves one reference in the raw pointer, which the destructor gives back with
    // Release.
    client_ = LegacyClient::Make(nullptr).Detach();
    YyxInit(client_->AsClient(), client_->AsMemory());
  }
  // The module is finalised and let go while the client and the services still stand. Only then is
  // the client shut down and released, and the tables emptied last. A test that never got a module
  // skips the finalising.
  ~JumpListTest() override {
    if (module_) module_->FinalizePlugin();
    module_.Reset();
    YyxTerminate();
    client_->Release();
    plugins_.plugins.clear();
    for (const char* name : {"EventService", "PluginService", "GraphicResourceService"}) core_.Remove(name);
  }

  // The module as the table makes it, started.
  void Start() {
    // The profile is opened ahead of the module's own start.
    if (auto profile = plugins_.plugins["iniprofile.yx"].As<YIProfileSetting>()) profile->Open();
    // Old code reaches the module through the client by its interface id.
    plugins_.plugins["jumplistextension.yx"] = UnknownPtr::Adopt(CreateJumpListExtensionModule());
    void* found = nullptr;
    ASSERT_TRUE(client_->GetModuleInterface(__uuidof(YIJumpListManager), &found));
    // The lookup hands over a counted reference, so it is adopted and not counted again.
    module_ = ComPtr<YIJumpListManager>::Adopt(static_cast<YIJumpListManager*>(found));
    // The entry was needed for the lookup alone. Without it the table no longer keeps the module
    // alive after module_ is reset.
    plugins_.plugins.erase("jumplistextension.yx");
    ASSERT_TRUE(module_);
    ASSERT_TRUE(module_->InitializePlugin());
  }
  // Past the throttle of the previous build.
  HRESULT UpdateLater(UINT flags) {
    // Exactly 1000 ms is enough: in the events test two rebuilds lie that far apart and both take
    // effect.
    clock_.Advance(1000);
    return module_->Update(flags);
  }
  // Replaces the whole list of closed tabs, in the order given. The module sees it at the next
  // fill of that category.
  void Closed(std::vector<std::pair<const char16_t*, const char16_t*>> entries) {
    auto array = YziArray::Create();
    for (const auto& [title, uri] : entries) array->Add(Dictionary({{u"title", title}, {u"uri", uri}}).Get());
    tabs_.controller.recentlyClosed = ComPtr<YzIArray>(array.Get());
  }
  void Fire(const std::u16string& name, const Texts& parameters) {
    // With the throttle out of the way, an event after which nothing changes was ignored for its
    // own sake and not for coming too soon.
    clock_.Advance(1000);
    events_.Fire(name, parameters);
  }
  // Empty when no list is committed for the id, which is also how a dropped list shows.
  static std::optional<tw::JumpList> Shown() { return tw::CommittedJumpList(kAppId); }

  ComApartment com_;
  tw::testing::VirtualClock clock_;
  FakeEventService events_;
  BrowserTestPluginService plugins_;
  FakeGraphicResourceService resources_;
  FakeHistoryManager history_;
  FakeTabManager tabs_;
  LegacyClient* client_ = nullptr;
  ComPtr<YIJumpListManager> module_;
};

// Five history addresses go in and three links come out: the empty address and the one without an
// entry are left out. "/fullscreen" is there because, unquoted, it would read as the program's
// switch.
TEST_F(JumpListTest, AddressesBecomeOneQuotedArgumentOfTheProgramEach) {
  history_.pages = {{u"https://a.example/", u"A"},
                    {u"", u"empty"},
                    {u"/fullscreen", u"Slash"},
                    {u"https://q.example/?q=\"x\" /new", u"Quote"},
                    {u"https://no-entry.example/", nullptr}};
  Closed({{u"One", u"https://one.example/"},
          {u"Blank", u"about:blank"},
          {u"Two", u"https://two.example/\\"},
          {u"Blank", u"about:blank"},
          {u"Three", u"https://three.example/"}});
  Start();
  // Flag 1 alone asks for the history's category, as later tests do; 3 asks for both.
  ASSERT_EQ(UpdateLater(3), S_OK);

  auto shown = Shown();
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->categories.size(), 2u);
  const auto& visited = shown->categories[0];
  EXPECT_EQ(visited.title, u"よくアクセスするサイト");
  // A quote inside an address would end the argument early, so it is written as %22. The space may
  // stay, as the outer quotes hold it.
  EXPECT_EQ(Arguments(visited), (std::vector<std::u16string>{u"\"https://a.example/\"", u"\"/fullscreen\"",
                                                              u"\"https://q.example/?q=%22x%22 /new\""}));
  // The program's command line reads each address back as one argument, never a switch.
  const char16_t* const read[] = {u"https://a.example/", u"/fullscreen", u"https://q.example/?q=%22x%22 /new"};
  for (std::size_t i = 0; i < visited.links.size(); ++i) {
    EXPECT_EQ(visited.links[i].path, kProgram);
    // A link's arguments carry no program name, so one is put in front. Two parts then mean the
    // address came through as a single argument.
    const auto parsed = tw::SplitCommandLine(u"tarnwick.exe " + visited.links[i].arguments);
    ASSERT_EQ(parsed.size(), 2u) << tw::Utf16ToUtf8(visited.links[i].arguments);
    EXPECT_EQ(parsed[1], read[i]);
  }
  EXPECT_EQ(visited.links[1].title, u"Slash");
  // Only the argument is escaped; the description shows the address as the history has it.
  EXPECT_EQ(visited.links[2].description, u"https://q.example/?q=\"x\" /new");

  // The first three closed tabs are looked at; the blank one among them is passed over.
  const auto& closed = shown->categories[1];
  EXPECT_EQ(closed.title, u"最近閉じたタブ");
  EXPECT_EQ(Arguments(closed),
            (std::vector<std::u16string>{u"\"https://one.example/\"", u"\"https://two.example/\\\\\""}));
  EXPECT_EQ(closed.links[1].title, u"Two");

  ASSERT_EQ(shown->tasks.size(), 2u);
  EXPECT_EQ(shown->tasks[0].arguments, u"about:blank");
  EXPECT_EQ(shown->tasks[0].title, u"新しいタブを開く");
  // Bare here, since the task means the switch itself; the page of the same name above is quoted.
  EXPECT_EQ(shown->tasks[1].arguments, u"/fullscreen");
  EXPECT_EQ(shown->tasks[1].title, u"フルスクリーン表示");
}

TEST_F(JumpListTest, AnIconFileThatIsNotThereGivesWayToThePageIcon) {
  namespace fs = std::filesystem;
  const fs::path skin = fs::path(root_.path()) / "skin";
  fs::create_directories(skin / "icons");
  // The stream is a temporary and closes at the end of the statement, so the file is there before
  // the module looks for it.
  std::ofstream(skin / "page.ico") << "icon";
  std::ofstream(skin / "icons" / "a.ico") << "icon";
  const std::u16string pageIcon = tw::Utf8ToUtf16((skin / "page.ico").string());
  const std::u16string here = tw::Utf8ToUtf16((skin / "icons" / "a.ico").string());
  directories_.paths[u"rc.skins.default"] = tw::Utf8ToUtf16(skin.string() + "/");
  // Three cases: a's icon file exists, b's address leads to a path with no file behind it, and c
  // has no entry at all. Just b falls back to page.ico.
  resources_.files = {{u"favicon://https://a.example/", here},
                      {u"favicon://https://b.example/", tw::Utf8ToUtf16((skin / "icons" / "gone.ico").string())},
                      {u"skin://widget/module/FullScreen/FullScreen.ico", here}};
  history_.pages = {{u"https://a.example/", u"A"}, {u"https://b.example/", u"B"}, {u"https://c.example/", u"C"}};
  Start();
  ASSERT_EQ(UpdateLater(1), S_OK);
  auto shown = Shown();
  ASSERT_TRUE(shown);
  const auto& links = shown->categories[0].links;
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].iconPath, here);
  EXPECT_EQ(links[1].iconPath, pageIcon);
  EXPECT_EQ(links[2].iconPath, u"");  // no favicon known: no icon
  ASSERT_EQ(shown->tasks.size(), 2u);
  EXPECT_EQ(shown->tasks[0].iconPath, pageIcon);
  EXPECT_EQ(shown->tasks[1].iconPath, here);
}

// Ten slots with both categories on are split 7 and 3. Three slots give each category one link, so
// the split need not use up all slots. A category that stands alone gets all three.
TEST_F(JumpListTest, TheSlotsAreSharedBetweenTheTwoCategories) {
  struct Case {
    UINT slots;
    bool mostVisited, recentlyClosed;
    std::size_t visitedLinks, closedLinks;
  };
  for (const Case& c : {Case{10, true, true, 7, 3}, Case{3, true, true, 1, 1}, Case{3, true, false, 3, 0},
                        Case{3, false, true, 0, 3}}) {
    SCOPED_TRACE(testing::Message() << c.slots << " slots, " << c.mostVisited << c.recentlyClosed);
    tw::SetJumpListSlotCount(c.slots);
    properties_.values[u"client.JumpListExtension-EnableMostVisited"] = c.mostVisited ? u"true" : u"false";
    properties_.values[u"client.JumpListExtension-EnableRecentlyClosed"] = c.recentlyClosed ? u"true" : u"false";
    history_.pages.clear();
    std::vector<std::pair<const char16_t*, const char16_t*>> closed;
    // Ten addresses are more than any category is expected to show, so the slots set the limit and
    // not the supply.
    static const char16_t* const kAddresses[] = {u"https://1.example/", u"https://2.example/", u"https://3.example/",
                                                 u"https://4.example/", u"https://5.example/", u"https://6.example/",
                                                 u"https://7.example/", u"https://8.example/", u"https://9.example/",
                                                 u"https://10.example/"};
    for (const char16_t* address : kAddresses) {
      history_.pages.push_back({address, u"page"});
      closed.push_back({u"tab", address});
    }
    Closed(closed);
    // Each case gets a new module, started after its slots and switches are set. On the first pass
    // there is nothing to reset.
    module_.Reset();
    Start();
    ASSERT_EQ(UpdateLater(3), S_OK);
    auto shown = Shown();
    ASSERT_TRUE(shown);
    // A category that is switched off is missing from the list, not present and empty. With one
    // category on, front and back are the same one.
    ASSERT_EQ(shown->categories.size(), std::size_t(c.mostVisited) + std::size_t(c.recentlyClosed));
    if (c.mostVisited) {
      EXPECT_EQ(shown->categories.front().links.size(), c.visitedLinks);
    }
    if (c.recentlyClosed) {
      EXPECT_EQ(shown->categories.back().links.size(), c.closedLinks);
    }
  }
}

TEST_F(JumpListTest, AnAddressTheUserRemovedStaysOutAndStillTakesItsPlace) {
  tw::SetJumpListSlotCount(2);
  properties_.values[u"client.JumpListExtension-EnableRecentlyClosed"] = u"false";
  history_.pages = {{u"https://gone.example/", u"Gone"}, {u"https://b.example/", u"B"}, {u"https://c.example/", u"C"}};
  // The user removed the link as the list had it, quoted, in another case.
  tw::SetRemovedJumpListDestinations(kAppId, {{kProgram, u"\"HTTPS://GONE.example/\""}});
  Start();
  ASSERT_EQ(UpdateLater(1), S_OK);
  auto shown = Shown();
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->categories.size(), 1u);
  // The removed address uses up the first of the two slots and b takes the second. If removed
  // addresses were filtered before counting, c would appear too.
  EXPECT_EQ(Arguments(shown->categories[0]), std::vector<std::u16string>{u"\"https://b.example/\""});
}

TEST_F(JumpListTest, BuildsComingWithinASecondOfTheLastAreSkipped) {
  history_.pages = {{u"https://first.example/", u"First"}};
  Start();
  ASSERT_EQ(UpdateLater(1), S_OK);
  history_.pages = {{u"https://second.example/", u"Second"}};
  clock_.Advance(300);
  // A skipped build also answers S_OK, so the list itself has to be compared. Counted from the
  // start of the test, the calls come at 1000, 1300, 2500 and 2500 ms: built, skipped, built,
  // built.
  ASSERT_EQ(module_->Update(1), S_OK);
  EXPECT_EQ(Arguments(Shown()->categories[0]), std::vector<std::u16string>{u"\"https://first.example/\""});

  // 1200 ms after the skipped call: built, and the mark is gone, so the next call builds too.
  clock_.Advance(1200);
  ASSERT_EQ(module_->Update(1), S_OK);
  EXPECT_EQ(Arguments(Shown()->categories[0]), std::vector<std::u16string>{u"\"https://second.example/\""});
  history_.pages = {{u"https://third.example/", u"Third"}};
  ASSERT_EQ(module_->Update(1), S_OK);
  EXPECT_EQ(Arguments(Shown()->categories[0]), std::vector<std::u16string>{u"\"https://third.example/\""});
}

TEST_F(JumpListTest, EventsRebuildTheirCategoriesAndTheSwitchDropsOrRebuildsTheList) {
  history_.pages = {{u"https://a.example/", u"A"}};
  Closed({{u"One", u"https://one.example/"}});
  Start();

  Fire(u"TabManager.Changed", {{u"timing", u"before"}, {u"event", u"DeleteTab"}});
  EXPECT_FALSE(Shown());
  Fire(u"TabManager.Changed", {{u"timing", u"after"}, {u"event", u"DeleteTab"}});
  ASSERT_TRUE(Shown());
  // The closed tabs stand at index 1, so this first build has a category in front of them although
  // the event was about a tab.
  EXPECT_EQ(Arguments(Shown()->categories[1]), std::vector<std::u16string>{u"\"https://one.example/\""});

  // Only the history's category is refilled by a history change; the other comes from its cache.
  history_.pages = {{u"https://b.example/", u"B"}};
  // The closed tabs change as well, so that a refill of the wrong category would show as "two".
  Closed({{u"Two", u"https://two.example/"}});
  Fire(u"HistoryManager.Update", {{u"timing", u"after"}});
  EXPECT_EQ(Arguments(Shown()->categories[0]), std::vector<std::u16string>{u"\"https://b.example/\""});
  EXPECT_EQ(Arguments(Shown()->categories[1]), std::vector<std::u16string>{u"\"https://one.example/\""});

  auto actions = module_.As<YIActionProvider>();
  ASSERT_TRUE(actions);
  ASSERT_EQ(actions->GetActionCount(), 1);
  // One action object serves both ways: each Execute turns the switch over. The reference from
  // CreateAction is given back below.
  auto* action = actions->CreateAction(0);
  ASSERT_TRUE(action);
  YCmdUI state;
  clock_.Advance(1000);
  EXPECT_TRUE(action->Execute());  // off: the list goes at once
  EXPECT_FALSE(Shown());
  action->OnUpdateUI(&state);
  EXPECT_EQ(state.GetCheck(), 0);
  clock_.Advance(1000);
  EXPECT_TRUE(action->Execute());  // on: both categories anew
  ASSERT_TRUE(Shown());
  // Switching on reads the closed tabs anew, so "two" appears at last where the cache still gave
  // "one".
  EXPECT_EQ(Arguments(Shown()->categories[1]), std::vector<std::u16string>{u"\"https://two.example/\""});
  action->Release();

  properties_.values[u"client.JumpListExtension-EnableJumpList"] = u"false";
  // The changed property takes effect through this event, which needs no parameters.
  Fire(u"Option.Changed", {});
  EXPECT_FALSE(Shown());
  Fire(u"HistoryManager.Update", {{u"timing", u"after"}});
  EXPECT_FALSE(Shown());  // switched off, nothing is built
}

TEST_F(JumpListTest, WithoutJumpListsOrWithoutAnApplicationIdNothingIsShown) {
  history_.pages = {{u"https://a.example/", u"A"}};
  {
    // Windows 6.0 has no jump lists; they came with 6.1. Update still answers S_OK there and
    // commits nothing.
    tw::testing::ScopedSystemSettings vista;
    vista->majorVersion = 6;
    vista->minorVersion = 0;
    vista.Apply();
    Start();
    EXPECT_EQ(UpdateLater(3), S_OK);
    EXPECT_FALSE(Shown());
    auto sink = module_.As<YIEventSink>();
    ASSERT_TRUE(sink);
    EXPECT_FALSE(sink->IsEventEnabled(__uuidof(YIJumpListRefreshSink)));
  }
  auto sink = module_.As<YIEventSink>();
  // The module started under 6.0 now says yes, so the system is asked at each call and not
  // remembered from the start.
  EXPECT_TRUE(sink->IsEventEnabled(__uuidof(YIJumpListRefreshSink)));
  EXPECT_FALSE(sink->IsEventEnabled(__uuidof(YIEventSink)));

  // Started without an application id, SetAppID's refusal is the answer.
  properties_.values.erase(u"app.product.appusermodelid");
  module_.Reset();
  Start();
  EXPECT_EQ(UpdateLater(3), E_INVALIDARG);
  EXPECT_FALSE(tw::CommittedJumpList(u""));
}

}  // namespace
}  // namespace legacy_testing
