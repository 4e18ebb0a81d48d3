// The legacy engine manager over a legacy client: its XML lists and their renewal, its copy in
// the user settings, its own template language and new-tab searches, and the bridge through
// which SearchManager and the server-changed settings reach it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "SearchManager.h"
#include "SearchTestSupport.h"
#include "client/ClientEventHandlers.h"
#include "client/LegacyClient.h"
#include "modules/searchenginemanager/LegacySearchRun.h"
#include "modules/searchenginemanager/SearchEngineManagerModule.h"
#include "ombrixlib/YyxInit.h"
#include "platform/testing/ScopedAnsiCodePage.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using search_engine_list::EngineText;

// PluginService of the test: the engine manager module by its file name, the rest from the tab
// model's plug-ins.
class ModulePluginService final : public tw::UncountedComObject<YzIPluginService, YzIService> {
 public:
  // The pointer is borrowed, not counted, so the service passed in must outlive this object.
  explicit ModulePluginService(YzIPluginService* others) : others_(others) {}
  STDMETHODIMP GetPlugin(LPCSTR contract, YzIServiceCore* core, IUnknown** out) override {
    // The name is compared exactly; a request under another name goes on with its arguments
    // unchanged.
    if (std::string(contract) != "searchenginemanager.yx") return others_->GetPlugin(contract, core, out);
    // The module is made on the first request and kept, so later requests get the same object and
    // a test shares one engine list with the code that comes through PluginService. The caller
    // gets a reference of its own: the copy adds one and Detach hands it over, while the member
    // keeps its own.
    if (!module) module = UnknownPtr::Adopt(CreateSearchEngineManagerModule());
    *out = UnknownPtr(module).Detach();
    return S_OK;
  }
  // Releasing does nothing here: the module stays until the fixture finalizes it and resets the
  // member.
  STDMETHODIMP ReleasePlugin(LPCSTR) override { return S_OK; }
  STDMETHODIMP ReleaseAllPlugins() override { return S_OK; }
  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }
  UnknownPtr module;

 private:
  YzIPluginService* others_;
};

// Builds one engine element of the XML list, with the action text as both its Name and its
// ActionName, the GET method and UTF8 as its encoding. The texts go in as they are, so a request
// with an ampersand must be passed already escaped as &amp;.
std::string Engine(const std::string& guid, const std::string& action, const std::string& request,
                   const std::string& more = "") {
  return " <Engine>\r\n  <Name>" + action + "</Name>\r\n  <ActionName>" + action + "</ActionName>\r\n  <Request>" +
         request + "</Request>\r\n  <Method>GET</Method>\r\n  <Encode>UTF8</Encode>\r\n" + more + "  <Guid>" + guid +
         "</Guid>\r\n </Engine>\r\n";
}

// Sets up one folder for shipped lists and one for the user's, a legacy client with the runtime
// started on it, and the bridge listeners. The engine manager itself is not made here but on the
// first call for it, so that a test can first write the files and settings it should find.
class LegacyEngineManagerTest : public ::testing::Test {
 protected:
  LegacyEngineManagerTest() {
    shipped_ = fs::path(fields.root.path()) / "langs";
    user_ = fs::path(fields.root.path()) / "override";
    fs::create_directories(shipped_);
    fs::create_directories(user_);
    // Paths under which the lists are looked up; they name the same two folders that Shipped() and
    // UserList() write to and check.
    auto& paths = fields.model.directories.paths;
    paths[u"rc.langs"] = tw::Utf8ToUtf16(shipped_.string() + "/");
    paths[u"user.setting.override"] = tw::Utf8ToUtf16(user_.string() + "/");
    paths[u"rc.skins.default"] = u"/skins/default/";
    // Takes the place of the model's own plug-in service under the same name. The destructor has
    // to undo this.
    fields.model.core.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    client_ = LegacyClient::Make(nullptr).Detach();
    // The runtime needs the client, so it starts after the client is made and before a test can
    // ask for the module.
    YyxInit(client_->AsClient(), client_->AsMemory());
    // One listener is made for each bridge event. It passes the event's name on to
    // OnSearchBridgeEvent, which therefore can tell the three requests apart.
    for (LPCWSTR name : {u"SearchManagerHelper.QueryEngineInfo", u"SearchManagerHelper.GetSearchEngineList",
                         u"SearchManagerHelper.GetSearchEngineInfo"}) {
      auto bridge = ComPtr<YzIEventListener>::Adopt(
          MakeEventListener([](LPCWSTR id, YzIEvent* event) { return OnSearchBridgeEvent(id, event); }));
      fields.model.events->AddEventListener(name, bridge.Get(), true);
      // The model's list holds its own reference, as the local pointer ends with the loop body.
      fields.model.listeners.emplace_back(name, bridge);
    }
  }
  ~LegacyEngineManagerTest() override {
    // The module is finalized first, while the client and the runtime it was made under still
    // stand. In a test that did not ask for the module the pointer is null and the step is
    // skipped.
    if (auto module = plugins_.module.As<YIPlugin>()) module->FinalizePlugin();
    plugins_.module.Reset();
    YyxTerminate();
    // Gives back the reference that Detach left in the raw pointer.
    client_->Release();
    // plugins_ is declared after fields and so is destroyed before it. Without this line the core
    // would be left with the address of a destroyed service, since an uncounted object is not kept
    // alive by references.
    fields.model.core.Add("PluginService", static_cast<YzIPluginService*>(&fields.model.plugins));
  }

  // Makes the module on the first call and keeps the interface. Lists and settings meant for its
  // first reading must be written before that; a list written later needs Load(false).
  YISearchEngineManager* Manager() {
    if (!manager_) {
      UnknownPtr module;
      plugins_.GetPlugin("searchenginemanager.yx", nullptr, module.Put());
      manager_ = module.As<YISearchEngineManager>();
    }
    return manager_.Get();
  }
  // Writes a whole list file, replacing an earlier one. The root attributes follow the element
  // name directly, so a non-empty text must begin with a space. Binary mode keeps the line ends as
  // written, and the temporary stream closes the file before the function returns.
  static void WriteList(const fs::path& path, const std::string& rootAttributes, const std::string& engines) {
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\"?>\r\n<SearchEngine" << rootAttributes << ">\r\n"
                                          << engines << "</SearchEngine>\r\n";
  }
  // The number in the file name is that of the program's language; a test for another language
  // writes its own file, as the one for 1041 does.
  fs::path Shipped() const { return shipped_ / "1033_SearchEngineList.xml"; }
  fs::path UserList() const { return user_ / "1033_SearchEngineList.xml"; }
  // Collects one text from each engine in list order through the getter it is given. Comparing the
  // result with a vector therefore checks the number and order of the engines as well as the text.
  std::vector<std::u16string> Field(void (STDMETHODCALLTYPE YISearchEngine::*getter)(WCHAR**)) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < Manager()->GetCount(); ++i) {
      auto engine = ComPtr<YISearchEngine>::Adopt(Manager()->GetEngine(i));
      texts.push_back(EngineText(engine.Get(), getter));
    }
    return texts;
  }
  // The event is fired synchronously, so the expectations after it can look at the result straight
  // away.
  void CloseOptions() { tab::FireNow(u"Option.Closed", tab::MakeParameters({}).Get()); }
  // The address the active tab got from a search of the module.
  std::u16string RunInActiveTab(const std::u16string& request, LONG encode, const std::u16string& keyword,
                                const WCHAR* choice = nullptr) {
    // The tab is opened first, so that the search has an active tab to load into. The last two
    // arguments ask for neither a new tab nor its activation.
    auto tab = fields.OpenActiveTab();
    auto window = ComPtr<YIWindow>::Adopt(Manager()->RunRequest(request.c_str(), encode, 0, keyword.c_str(), choice,
                                                                false, false));
    return fields.UriOf(tab.Get());
  }

  // Must stay ahead of plugins_, whose initializer takes the address of a member of it.
  search_testing::SearchModel fields;
  ModulePluginService plugins_{&fields.model.plugins};
  // Holds one counted reference, released by hand in the destructor.
  LegacyClient* client_ = nullptr;
  ComPtr<YISearchEngineManager> manager_;
  fs::path shipped_, user_;
};

// This list has both a version and the oem mark, and no user file appears when it is read. In the
// next test the root has the same mark without a version, and there the file is written.
TEST_F(LegacyEngineManagerTest, AFreshProfileUsesTheShippedListAndAnOemListIsCopiedAtOnce) {
  WriteList(Shipped(), " version=\"3\" oem=\"true\"", Engine("{A}", "A", "https://a.test/?q={all}"));
  EXPECT_EQ(Field(&YISearchEngine::GetGuid), std::vector<std::u16string>{u"{A}"});
  EXPECT_FALSE(fs::exists(UserList()));
}

TEST_F(LegacyEngineManagerTest, AnOemListIsWrittenAsTheUsersOwnWithAnEmptyVersion) {
  WriteList(Shipped(), " oem=\"true\"", Engine("{A}", "A", "https://a.test/?q={all}"));
  // Asking for the count is enough to have the list read and the user file written; no save is
  // called.
  EXPECT_EQ(Manager()->GetCount(), 1);
  ASSERT_TRUE(fs::exists(UserList()));
  std::stringstream text;
  text << std::ifstream(UserList()).rdbuf();
  EXPECT_NE(text.str().find("<SearchEngine version=\"\">"), std::string::npos) << text.str();
}

TEST_F(LegacyEngineManagerTest, AnUpdateBringsTheShippedEnginesIntoTheUsersList) {
  // Has to be set before the first Manager() call, because the merge takes place when the lists
  // are first read.
  fields.model.properties.values[u"app.status.updated"] = u"true";
  WriteList(Shipped(), " version=\"2\"",
            Engine("{A}", "A", "https://a.test/new?q={all}") + Engine("{B}", "B", "https://b.test/?q={all}"));
  // The shipped version 2 is above the user's version 1, so the shipped request replaces the
  // user's for {A}, and {B} is added behind it. The merged list is also saved under the new
  // version, which the file check below shows.
  WriteList(UserList(), " version=\"1\"", Engine("{A}", "A", "https://a.test/old?q={all}"));
  EXPECT_EQ(Field(&YISearchEngine::GetRequest),
            (std::vector<std::u16string>{u"https://a.test/new?q={all}", u"https://b.test/?q={all}"}));
  std::stringstream text;
  text << std::ifstream(UserList()).rdbuf();
  EXPECT_NE(text.str().find("version=\"2\""), std::string::npos);
}

TEST_F(LegacyEngineManagerTest, AfterAnUpdateOfTheSameVersionADeletedShippedEngineComesBack) {
  fields.model.properties.values[u"app.status.updated"] = u"true";
  WriteList(Shipped(), " version=\"1\"",
            Engine("{A}", "A", "https://a.test/?q={all}") + Engine("{B}", "B", "https://b.test/?q={all}"));
  // Both versions are 1, so the user's own request for {A} stays, unlike after a higher version.
  // {B}, which the user's list lacks, is still added.
  WriteList(UserList(), " version=\"1\"", Engine("{A}", "A", "https://a.test/mine?q={all}"));
  EXPECT_EQ(Field(&YISearchEngine::GetGuid), (std::vector<std::u16string>{u"{A}", u"{B}"}));
  EXPECT_EQ(Field(&YISearchEngine::GetRequest)[0], u"https://a.test/mine?q={all}");
}

TEST_F(LegacyEngineManagerTest, TheOptionDialogsListIsFollowedAndTheUserFileGoesWhenItIsTheShippedOne) {
  WriteList(Shipped(), " version=\"1\"", Engine("{A}", "A", "https://a.test/?q={all}"));
  EXPECT_EQ(Manager()->GetCount(), 1);
  auto* module = static_cast<SearchEngineManagerModule*>(Manager());
  // Puts the module's list into the settings, so that the changes below start from a complete copy
  // of it, as the option dialog would.
  module->SaveToPropertyService(false);
  auto& values = fields.model.properties.values;
  // Only a new name: nothing to follow.
  values[u"client.SearchBarSetting-Item0"] = u"{\"Guid\":\"{A}\",\"Name\":\"Renamed\",\"Request\":\"https://a.test/?q={all}\","
                                             u"\"Encode\":\"256\",\"Method\":\"0\",\"Shortcut\":\"\",\"SmartSearch\":\"true\"}";
  CloseOptions();
  EXPECT_EQ(Field(&YISearchEngine::GetName), std::vector<std::u16string>{u"A"});
  EXPECT_FALSE(fs::exists(UserList()));
  // The second engine counts as a change, so the module takes the list over and writes the user's
  // file.
  values[u"client.SearchBarSetting-Count"] = u"2";
  values[u"client.SearchBarSetting-Item1"] = u"{\"Guid\":\"{B}\",\"ActionName\":\"B\",\"Request\":\"https://b.test/\"}";
  CloseOptions();
  EXPECT_EQ(Field(&YISearchEngine::GetGuid), (std::vector<std::u16string>{u"{A}", u"{B}"}));
  EXPECT_TRUE(fs::exists(UserList()));
  // Item1 is still in the settings, but the count of 1 leaves it out. The list is then the shipped
  // one again, and the user's file is removed.
  values[u"client.SearchBarSetting-Count"] = u"1";
  CloseOptions();
  EXPECT_FALSE(fs::exists(UserList()));
}

TEST_F(LegacyEngineManagerTest, ChoicesWithQuotesBackslashesAndBracketsSurviveBothStores) {
  WriteList(Shipped(), " version=\"1\"", Engine("{A}", "A", "https://a.test/?q={all}"));
  ASSERT_EQ(Manager()->GetCount(), 1);
  auto engine = ComPtr<YISearchEngine>::Adopt(Manager()->CreateEngine());
  engine->SetGuid(u"{L}");
  engine->SetRequest(u"https://l.test/?q={all}&c={ex}");
  auto list = ComPtr<YISearchItemList>::Adopt(Manager()->CreateItemList());
  // Quotes and backslashes have a meaning in JSON, angle brackets and ampersands in XML, so each
  // store meets characters it must escape. The texts are not in alphabetical order, so a store
  // that sorted them would fail the comparison too.
  const std::vector<std::pair<std::u16string, std::u16string>> choices = {
      {u"say \"hi\"", u"v\"1"}, {u"back\\slash", u"v\\2"}, {u"<tag>", u"v<3>"}, {u"a & b", u"v&4"}, {u"first", u"z"}};
  for (const auto& [text, value] : choices) list->AddItem(text.c_str(), value.c_str());
  engine->SetItem(list.Get());
  // The list holds one engine, so position 5 is past its end; the new engine lands behind the
  // first, at index 1, where it is read back below.
  Manager()->InsertEngine(5, engine.Get());
  ASSERT_TRUE(Manager()->SaveXml());
  // Reads an engine's choices as pairs of text and value. If there is no engine, or its item is
  // not a list, the result is empty, so the comparison fails instead of the test crashing.
  auto readChoices = [&](int index) {
    auto read = ComPtr<YISearchEngine>::Adopt(Manager()->GetEngine(index));
    if (!read) return std::vector<std::pair<std::u16string, std::u16string>>{};
    auto item = ComPtr<YISearchItem>::Adopt(read->GetItem());
    auto readList = item.As<YISearchItemList>();
    std::vector<std::pair<std::u16string, std::u16string>> seen;
    for (UINT i = 0; readList && i < readList->GetItemCount(); ++i) {
      WCHAR *text = nullptr, *value = nullptr;
      // The strings belong to the caller: they are copied into the pair first and then freed with
      // YyxFree.
      readList->GetItem(i, &text);
      readList->GetItemValue(i, &value);
      seen.emplace_back(text, value);
      YyxFree(text);
      YyxFree(value);
    }
    return seen;
  };
  // Reads the list back from the file just saved, so the check covers what was written and not
  // what was still in memory.
  ASSERT_TRUE(Manager()->Load(false));
  EXPECT_EQ(readChoices(1), choices);
  // Through the user settings, as the option dialog hands the list back.
  auto* module = static_cast<SearchEngineManagerModule*>(Manager());
  module->SaveToPropertyService(false);
  auto& values = fields.model.properties.values;
  // A changed Guid makes the settings differ from the module's list by more than a name. A mere
  // rename is not followed, and the check below would then see the old list in memory and say
  // nothing about the settings.
  values[u"client.SearchBarSetting-Item0"] = u"{\"Guid\":\"{A2}\"}";
  CloseOptions();
  EXPECT_EQ(readChoices(1), choices);
  // A list engine without a choice given searches with its first one.
  EXPECT_EQ(RunInActiveTab(u"https://l.test/?q={all}&c={ex}", 256, u"w"), u"https://l.test/?q=w&c=v\"1");
}

TEST_F(LegacyEngineManagerTest, TheLegacyTemplateTakesFormEncodedWords) {
  // Encode 4096 in the cases below depends on the system's ANSI code page. Under 932, U+30A2
  // becomes the bytes 83 41, and as 41 is a plain letter the address shows %83A.
  tw::testing::ScopedAnsiCodePage shiftJis(932);
  // Words are split at single spaces: "a  b" gives a, an empty word and b, so {2} is empty and {3}
  // is b. Encode 256 is form encoding with + for a space, 16 gives EUC-JP bytes, 0 leaves the
  // words as typed and 17 yields nothing. {0}, {10} and {All} are no placeholders and stay, a
  // request without a placeholder gets the keyword appended, and {all} standing alone yields it
  // twice.
  const struct {
    const char16_t* request;
    LONG encode;
    const char16_t* keyword;
    const char16_t* address;
  } cases[] = {
      {u"https://s.test/?q=", 256, u"a b", u"https://s.test/?q=a+b"},
      {u"{all}|{1}|{2}|{3}", 256, u"a  b", u"a++b|a||b"},
      {u"{1}|{2}", 256, u" a ", u"|a"},
      {u"{all}", 0, u"a b&c", u"a b&ca b&c"},
      {u"{all}", 256, u"a~b*c!", u"a%7Eb*c%21a%7Eb*c%21"},
      {u"{all}.", 16, u"\u30A2\uFF71", u"%A5%A2%8E%B1."},
      {u"{all}.", 4096, u"\u30A2", u"%83A."},
      {u"{all}.", 17, u"a", u"."},
      {u"{0}{10}{All}{searchTerms}", 256, u"x", u"{0}{10}{All}x"},
      {u"", 256, u"a", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(legacy_search::BuildLegacyAddress(c.request, c.keyword, u"", c.encode, false), c.address) << tw::Utf16ToUtf8(c.request);
  // The keyword is cut to 255 characters. {all} alone yields it twice, so 300 characters give 2 *
  // 255 = 510.
  EXPECT_EQ(legacy_search::BuildLegacyAddress(u"{all}", std::u16string(300, u'x'), u"", 0, false).size(), 510u);
}

TEST_F(LegacyEngineManagerTest, AMetaEngineRunsTheNamedEnginesInOrderInNewTabs) {
  // The names after "meta:" are action names separated by bars. The empty one between A and B is
  // skipped, while the second A is run again, which makes three searches.
  WriteList(Shipped(), " version=\"1\"",
            Engine("{M}", "Meta", "meta:A||B|A") + Engine("{A}", "A", "https://a.test/?q={all}") +
                Engine("{B}", "B", "https://b.test/?q={all}"));
  ASSERT_EQ(Manager()->GetCount(), 3);
  fields.OpenTabsInNewTabs();
  INT before = 0;
  fields.model.manager->GetTabCount(&before);
  auto window = ComPtr<YIWindow>::Adopt(Manager()->SearchByAction(u"Meta", u"w", false, false));
  INT after = 0;
  fields.model.manager->GetTabCount(&after);
  ASSERT_EQ(after, before + 3);
  std::vector<std::u16string> opened;
  // New tabs are added at the end, so those from index "before" on are the ones opened here, in
  // the order of the searches.
  for (INT i = before; i < after; ++i) {
    ComPtr<YzITab> tab;
    fields.model.manager->GetTabAt(i, tab.Put());
    opened.push_back(tab::TabText(tab.Get(), u"uri"));
  }
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"https://a.test/?q=w", u"https://b.test/?q=w", u"https://a.test/?q=w"}));
}

// Traced on the virtual clock: the search at 0 ms opens a tab and the one at 300 is held back. The
// one at 700 is held back too, because the time runs from the last attempt, not from the last tab
// opened. At 1200 a full 500 ms have passed, which is enough, and the second tab opens.
TEST_F(LegacyEngineManagerTest, ARepeatedNewTabSearchWithinHalfASecondOpensNothing) {
  auto& clock = fields.clock;
  fields.OpenTabsInNewTabs();
  auto count = [&] {
    INT tabs = 0;
    fields.model.manager->GetTabCount(&tabs);
    return tabs;
  };
  const INT before = count();
  auto search = [&] {
    auto window = ComPtr<YIWindow>::Adopt(Manager()->RunRequest(u"https://r.test/?q={all}", 256, 0, u"w", true, false));
  };
  search();
  clock.Advance(300);
  search();
  clock.Advance(400);  // 400 ms after the suppressed one
  search();
  EXPECT_EQ(count(), before + 1);
  clock.Advance(500);
  search();
  EXPECT_EQ(count(), before + 2);
}

// A new-tab search goes to the search-result group when the user keeps one: the current group
// renamed after the keyword, cut as the words are, or one group kept for every search.
TEST_F(LegacyEngineManagerTest, NewTabSearchesGoToTheSearchResultGroupTitledWithTheCutKeyword) {
  // 256 characters, one more than are kept: the final z is lost from both the group's title and
  // the address.
  const std::u16string keyword = std::u16string(254, u'x') + u"yz";
  const struct {
    const char* what;
    const char16_t* divided;
    std::u16string title;
    bool current;
  } cases[] = {
      {"one group for each search", u"true", std::u16string(254, u'x') + u"y - 検索結果", true},
      {"one group for every search", u"false", u"検索結果", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fields.OpenTabsInNewTabs();
    fields.model.properties.values[u"client.TabGroup-SearchResultGroup"] = u"true";
    fields.model.properties.values[u"client.TabGroup-SearchResultGroupDivided"] = c.divided;
    // Taken before the search, to tell whether the search reused the current group or went to
    // another.
    ComPtr<YzITabGroup> before;
    fields.model.manager->GetCurrentGroupOrFirst(before.Put());
    fields.clock.Advance(1000);  // no repeat of the last case's search
    auto window = ComPtr<YIWindow>::Adopt(
        Manager()->RunRequest(u"https://r.test/?q={all}", 256, 0, keyword.c_str(), nullptr, true, true));
    ComPtr<YzITabGroup> group, current;
    // This call creates the group if there is none, so its success proves little. The title and
    // the active tab's address checked below show that the search really used the group.
    ASSERT_EQ(fields.model.controller->FindOrCreateGroupByName(u"SearchResultGroup", group.Put()), S_OK);
    EXPECT_EQ(group.Get() == before.Get(), c.current);
    EXPECT_EQ(tab::GroupText(group.Get(), u"title"), c.title);
    fields.model.manager->GetCurrentGroupOrFirst(current.Put());
    EXPECT_EQ(current.Get(), group.Get()) << "an activated search shows its group";
    ComPtr<YzITab> active;
    group->GetActiveTab(active.Put());
    EXPECT_EQ(fields.UriOf(active.Get()), u"https://r.test/?q=" + std::u16string(254, u'x') + u"y");
  }
}

TEST_F(LegacyEngineManagerTest, SearchManagerRunsTheManagersDefaultEngineThroughTheBridge) {
  WriteList(Shipped(), " version=\"1\"",
            Engine("{49C21CFA-639D-47de-9642-E6EA065A4E2B}", "TarnwickSearch", "http://127.0.0.1:8080/s?q={searchTerms}"));
  // Called for its effect: the module is made and has read its list before SearchManager asks for
  // an engine through the bridge.
  Manager()->GetCount();
  auto tab = fields.OpenActiveTab();
  auto manager = search::SearchManager::Make();
  std::vector<std::map<std::u16string, std::u16string>> notices;
  fields.model.Record(u"SearchManager.Notify", &notices);
  // No engine is named, so the default one is used. SearchManager fills in the address itself and
  // escapes the space as %20, where the legacy template would write a plus sign.
  ASSERT_EQ(manager->Search(nullptr, u"a b", nullptr), S_OK);
  EXPECT_EQ(fields.UriOf(tab.Get()), u"http://127.0.0.1:8080/s?q=a%20b");
  // One search sends exactly two notices, and their order matters to listeners.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0][u"timing"], u"before");
  EXPECT_EQ(notices[1][u"timing"], u"after");

  // The engine list as the option dialog leaves it in the user settings.
  auto& values = fields.model.properties.values;
  values[u"client.SearchBarSetting-Count"] = u"1";
  values[u"client.SearchBarSetting-Item0"] =
      u"{\"Guid\":\"{49C21CFA-639D-47de-9642-E6EA065A4E2B}\",\"ActionName\":\"TarnwickSearch\","
      u"\"Request\":\"http://127.0.0.1:9090/s?q={searchTerms}\",\"Encode\":\"256\",\"Method\":\"0\"}";
  CloseOptions();
  // The same SearchManager object now uses the new port, so the engine must be fetched again after
  // the change and not kept from the first search.
  ASSERT_EQ(manager->Search(nullptr, u"c", nullptr), S_OK);
  EXPECT_EQ(fields.UriOf(tab.Get()), u"http://127.0.0.1:9090/s?q=c");
  ComPtr<YzIStringArray> list;
  ASSERT_EQ(manager->GetSearchEngineList(list.Put()), S_OK);
  UINT count = 0;
  list->GetCount(&count);
  EXPECT_EQ(count, 1u);
}

TEST_F(LegacyEngineManagerTest, TheBridgeDescribesAnEngineInTheOptionPagesForm) {
  WriteList(Shipped(), " version=\"1\"", Engine("{A}", "A", "https://a.test/"));
  ComPtr<YzIStringArray> results;
  // The description is a form of its own and not JSON: a value has an opening quote but no closing
  // one, numbers end in l, and no brace closes the text. Engine() wrote GET and UTF8, which come
  // out as 0l and 256l.
  ASSERT_EQ(fields.model.events->FireEventNow(u"SearchManagerHelper.GetSearchEngineInfo",
                                              tab::MakeParameters({{u"guid", u"{A}"}}).Get(), results.Put()),
            S_OK);
  StringPtr text;
  results->GetAt(0, text.Put());
  EXPECT_EQ(tab::TextOf(text.Get()),
            u"{'ActionName':'A,'Name':'A,'Request':'https://a.test/,'Icon':',"
            u"'Shortcut':','Method':'0l,'Encode':'256l,'Embed':'false;");
  // Guids are compared with regard to case. An unknown one is no error: the event still returns
  // S_OK, and the empty result array is the answer.
  ASSERT_EQ(fields.model.events->FireEventNow(u"SearchManagerHelper.GetSearchEngineInfo",
                                              tab::MakeParameters({{u"guid", u"{a}"}}).Get(), results.Put()),
            S_OK);
  // Starts at 9 so that the expected 0 can come only from GetCount.
  UINT count = 9;
  results->GetCount(&count);
  EXPECT_EQ(count, 0u);
}

TEST_F(LegacyEngineManagerTest, TheServerAddsAndChangesEngines) {
  WriteList(Shipped(), " version=\"1\"", Engine("{A}", "A", "https://a.test/"));
  // The seventh argument allows adding. Without it an unknown Guid changes nothing and gives
  // S_FALSE.
  EXPECT_EQ(UpsertSearchEngine(u"{N}", u"New", u"", u"https://n.test/", u"UTF8", u"", false, u"Added"), S_FALSE);
  // The added engine goes to the front of the list, as the order checked below shows.
  EXPECT_EQ(UpsertSearchEngine(u"{N}", u"New", u"", u"https://n.test/", u"UTF8", u"", true, u"Added"), S_OK);
  // Empty texts and the null action name leave the old values alone, so {A} keeps its name,
  // request and action name. Lower-case "utf8" is not recognised and sets the encoding to 0.
  EXPECT_EQ(UpsertSearchEngine(u"{A}", u"", u"a.ico", u"", u"utf8", u"POST", false, nullptr), S_OK);
  EXPECT_EQ(Field(&YISearchEngine::GetGuid), (std::vector<std::u16string>{u"{N}", u"{A}"}));
  EXPECT_EQ(Field(&YISearchEngine::GetActionName), (std::vector<std::u16string>{u"Added", u"A"}));
  auto changed = ComPtr<YISearchEngine>::Adopt(Manager()->GetEngine(1));
  EXPECT_EQ(EngineText(changed.Get(), &YISearchEngine::GetName), u"A");
  EXPECT_EQ(EngineText(changed.Get(), &YISearchEngine::GetIcon), u"a.ico");
  EXPECT_EQ(changed->GetEncode(), 0);  // the words are exact
  EXPECT_EQ(changed->GetMethod(), 1u);
  EXPECT_TRUE(fs::exists(UserList()));
  EXPECT_EQ(UpsertSearchEngine(nullptr, u"", u"", u"", u"", u"", true, nullptr), E_INVALIDARG);
}

TEST_F(LegacyEngineManagerTest, TheMakersSearchHostIsAskedOverHttpsOnly) {
  WriteList(Shipped(), " version=\"1\"",
            Engine("{A}", "A", "http://search.ombrix.example/s?q={all}&amp;r=http://search.ombrix.example/") +
                Engine("{B}", "B", "http://other.test/?q={all}") +
                Engine("{C}", "C", "http://search.ombrix.example.other.test/?q={all}"));
  EXPECT_EQ(Field(&YISearchEngine::GetRequest),
            (std::vector<std::u16string>{u"https://search.ombrix.example/s?q={all}&r=https://search.ombrix.example/",
                                         u"http://other.test/?q={all}",
                                         u"http://search.ombrix.example.other.test/?q={all}"}));
}

TEST_F(LegacyEngineManagerTest, InJapaneseTheDefaultEngineFollowsSearchManagers) {
  // Must be set before the first Manager() call, since the language decides which list file is
  // read.
  fields.translator->language = u"1041";
  auto search = search::SearchManager::Make();
  // Goes into the model's own service, which the fixture's service asks for names it does not
  // serve itself.
  fields.model.plugins.Add("SearchManager", static_cast<YzISearchManager*>(search.Get()));
  WriteList(shipped_ / "1041_SearchEngineList.xml", " version=\"1\"", Engine("{A}", "A", "https://a.test/"));
  EXPECT_EQ(Field(&YISearchEngine::GetGuid),
            (std::vector<std::u16string>{u"{49C21CFA-639D-47DE-9642-E6EA065A4E2B}", u"{A}"}));
  // This list already has an engine with the default's action name, under another Guid. No second
  // one is put in front of it; {T} stays and takes over SearchManager's request in place of its
  // own.
  WriteList(user_ / "1041_SearchEngineList.xml", " version=\"1\"", Engine("{T}", "TarnwickSearch", "https://mine.test/"));
  ASSERT_TRUE(Manager()->Load(false));
  EXPECT_EQ(Field(&YISearchEngine::GetGuid), std::vector<std::u16string>{u"{T}"});
  EXPECT_EQ(Field(&YISearchEngine::GetRequest)[0].rfind(u"https://search.ombrix.example/search?", 0), 0u);
  // The object belongs to this test's local pointer, while the model lives on into the fixture's
  // destructor.
  fields.model.plugins.Remove("SearchManager");
}

TEST_F(LegacyEngineManagerTest, StartUpCopiesBothListsIntoTheSettingsHalfASecondLater) {
  WriteList(Shipped(), " version=\"1\"",
            Engine("{49C21CFA-639D-47de-9642-E6EA065A4E2B}", "TarnwickSearch", "https://t.test/?q={all}"));
  WriteList(UserList(), " version=\"1\"",
            Engine("{U}", "TarnwickSearch", "https://u.test/?q={all}") + Engine("{V}", "V", "https://v.test/"));
  EXPECT_EQ(Manager()->GetCount(), 2);
  tab::FireNow(u"Client.Initialized", tab::MakeParameters({}).Get());
  auto& properties = fields.model.properties;
  // The default address bar request is set at once, while the event is handled. It comes from the
  // user's list and carries the encoding as a suffix.
  EXPECT_EQ(properties.defaults[u"client.AddressBarSetting-AddressBarSearchRequest"], u"https://u.test/?q={all}@enc:UTF8");
  // Asks with count() because operator[] would create the entry it looks for.
  EXPECT_EQ(properties.values.count(u"client.SearchBarSetting-Count"), 0u);
  // Six steps of 100 ms pass the half second, and pumping the messages after each lets a timer
  // that has fallen due be delivered.
  for (int step = 0; step < 6; ++step) {
    fields.clock.Advance(100);
    tw::testing::PumpMessages();
  }
  // The user's two engines become the current values and the single shipped one the defaults.
  EXPECT_EQ(properties.values[u"client.SearchBarSetting-Count"], u"2");
  EXPECT_EQ(properties.defaults[u"client.SearchBarSetting-Count"], u"1");
  EXPECT_EQ(properties.values[u"option.SearchEngineResPath"], u"/skins/default/widget/");
}

TEST_F(LegacyEngineManagerTest, ADirectSearchEventRunsTheGivenRequest) {
  // The module has to exist before the event is fired, or nobody would be listening for it.
  Manager();
  auto tab = fields.OpenActiveTab();
  // Event parameters are texts, the encoding number included. Without a "new" parameter the search
  // loads into the active tab.
  tab::FireNow(u"SearchEngineManager.SearchDirect",
               tab::MakeParameters({{u"request", u"https://d.test/?q={all}"}, {u"encode", u"256"}, {u"keyword", u"a b"}})
                   .Get());
  EXPECT_EQ(fields.UriOf(tab.Get()), u"https://d.test/?q=a+b");
}

// A direct search asking for a new tab gets one whatever the user's setting for opened pages,
// and the page the user is on stays.
TEST_F(LegacyEngineManagerTest, ADirectSearchForANewTabLeavesTheActiveTabsPage) {
  Manager();
  auto tab = fields.OpenActiveTab();
  // Kept for comparison after the search, which must not have touched this tab.
  const std::u16string before = fields.UriOf(tab.Get());
  INT tabs = 0;
  fields.model.manager->GetTabCount(&tabs);
  tab::FireNow(u"SearchEngineManager.SearchDirect",
               tab::MakeParameters({{u"request", u"https://d.test/?q={all}"}, {u"encode", u"256"}, {u"keyword", u"w"},
                                    {u"new", u"true"}, {u"activate", u"true"}})
                   .Get());
  INT after = 0;
  fields.model.manager->GetTabCount(&after);
  ASSERT_EQ(after, tabs + 1);
  EXPECT_EQ(fields.UriOf(tab.Get()), before);
  ComPtr<YzITab> opened;
  // The new tab stands last, so its index is the new count less one.
  fields.model.manager->GetTabAt(after - 1, opened.Put());
  EXPECT_EQ(tab::TabText(opened.Get(), u"uri"), u"https://d.test/?q=w");
}

}  // namespace
