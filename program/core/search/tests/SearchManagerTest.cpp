// SearchManager's searches: the engine's template and encoding make the address, which loads
// into the active tab (or a new one), with the notifications around it; and its copy of the
// engine list with the built-in default engine.
#include <gtest/gtest.h>

#include "SearchManager.h"
#include "SearchTestSupport.h"
#include "platform/testing/ScopedAnsiCodePage.h"
#include "platform/testing/Wait.h"

namespace {

using search::SearchManager;
using search_testing::SearchModel;

// Drives SearchManager against a fake browser and a scripted engine answer, then checks the
// address, the notices and the stored engine list. Answer sets the request, method and encoding
// that the listener in SearchModel returns when a search asks for its engine; the listener also
// notes the action name in asked. The resulting address is read from the tab's fake browser, and
// posts from its log. The engine list tests work through the settings map instead, and fire a
// client event when the manager has to read it again.
class SearchManagerTest : public ::testing::Test {
 protected:
  SearchManagerTest() { tab = fields.OpenActiveTab(); }
  // The address the active tab was sent to by a search of the words with the engine.
  std::u16string SearchedAddress(const std::u16string& request, const std::u16string& words,
                                 const std::u16string& encoding = u"utf8", const std::u16string& method = u"get") {
    fields.Answer(request, method, encoding);
    // The id is the Guid that the built-in default engine has in the list tests below. An EXPECT
    // is used because GoogleTest allows ASSERT only in functions that return void.
    EXPECT_EQ(manager->Search(u"{49C21CFA-639D-47DE-9642-E6EA065A4E2B}", words.c_str(), nullptr), S_OK);
    return fields.UriOf(tab.Get());
  }

  SearchModel fields;
  ComPtr<YzITab> tab;
  // Made before the constructor's body opens the tab, and destroyed before the model it works on.
  ComPtr<SearchManager> manager = SearchManager::Make();
};

TEST_F(SearchManagerTest, TheTemplateTakesTheEncodedWordsAndTheOpenSearchNames) {
  // A request without a placeholder gets the encoded words at its end. {all} and {searchTerms}
  // give the whole text, {1}, {2} and {3} its single words. A space, a tab or U+3000 parts the
  // words, and two in a row leave an empty word between them: "a  b" gives a, nothing, b. {all}
  // keeps the separators and encodes them, so U+3000 becomes %e3%80%80. A name that is not closed,
  // as in "q={all", still takes the words.
  const struct {
    const char16_t* request;
    const char16_t* words;
    const char16_t* address;
  } cases[] = {
      {u"s?q={searchTerms}&p={startPage}&n={count?}&x={source}", u"a b", u"s?q=a%20b&p=1&n=&x="},
      {u"s?q=", u"a b", u"s?q=a%20b"},
      {u"{all}", u"a b", u"a%20b"},
      {u"{1}{2}", u"x y", u"xy"},
      {u"a{}b", u"x", u"ab"},
      {u"{1}|{2}|{all}", u"a\u3000b", u"a|b|a%e3%80%80b"},
      {u"{1}|{2}|{3}", u"a  b", u"a||b"},
      {u"{1}|{2}", u" a", u"|a"},
      {u"{1}|{2}|{3}", u"a b ", u"a|b|"},
      {u"{1}|{2}", u"a\tb", u"a|b"},
      {u"{all}", u"a?b#c", u"a%3fb%23c"},
      {u"{all}", u"100%", u"100%25"},
      {u"{startIndex}{language}{language?}{0}", u"w", u"1*w"},
      {u"q={all", u"w", u"q=w"},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchedAddress(c.request, c.words), c.address) << tw::Utf16ToUtf8(c.request);
}

TEST_F(SearchManagerTest, TheEncodingAnswerChoosesTheBytesOfTheWords) {
  // The urlencode case depends on the ANSI code page, so it is fixed to 932 (Shift-JIS) here;
  // otherwise the result would change with the machine's setting.
  tw::testing::ScopedAnsiCodePage shiftJis(932);
  // "n/a" puts the words in unescaped. In Shift-JIS U+30A2 is the bytes 83 41, and 41 is the
  // letter A, which needs no escape: %83A. In EUC the same character is a5 a2, and the half-width
  // U+FF71 takes the prefix byte 8e. The name sjis does not select Shift-JIS: its result is the
  // UTF-8 bytes e3 82 a2.
  const struct {
    const char16_t* encoding;
    const char16_t* words;
    const char16_t* address;
  } cases[] = {
      {u"n/a", u"a&b c", u"a&b c"},
      {u"utf8", u"a&b", u"a%26b"},
      {u"URLENCODE", u"a&b", u"a%26b"},
      {u"urlencode", u"\u30A2", u"%83A"},
      {u"EUC", u"\u30A2", u"%a5%a2"},
      {u"euc", u"\uFF71", u"%8e%b1"},
      {u"euc", u"\u2460", u"%ad%a1"},
      {u"sjis", u"\u30A2", u"%e3%82%a2"},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchedAddress(u"{all}", c.words, c.encoding), c.address) << tw::Utf16ToUtf8(c.encoding);
}

TEST_F(SearchManagerTest, APostEngineSendsTheTextAfterTheMarkerAsItsBody) {
  // With the method get the marker has no meaning and stays in the address as plain text.
  EXPECT_EQ(SearchedAddress(u"https://s.test/@post:q={all}", u"x", u"utf8", u"get"), u"https://s.test/@post:q=x");
  // The method is matched without case. The address ends before "@post:", and what follows it,
  // with the words filled in, becomes the body q=x.
  fields.Answer(u"https://s.test/@post:q={all}", u"POST", u"utf8");
  ASSERT_EQ(manager->Search(nullptr, u"x", nullptr), S_OK);
  const auto& log = fields.BrowserOf(tab.Get())->log;
  EXPECT_NE(std::find(log.begin(), log.end(), u"post post=q=x uri=https://s.test/"), log.end());
}

TEST_F(SearchManagerTest, OnlyAGetAddressIsCutTo2048Characters) {
  // The full address has 16 + 3000 + 4 = 3020 characters. As a get it is cut to 2048, which loses
  // the words at its end.
  const std::u16string longRequest = u"https://s.test/?" + std::u16string(3000, u'x') + u"&q={all}";
  EXPECT_EQ(SearchedAddress(longRequest, u"w").size(), 2048u);
  // The post keeps all 3020 characters, and its body is empty because the request has no marker.
  fields.Answer(longRequest, u"post", u"utf8");
  ASSERT_EQ(manager->Search(nullptr, u"w", nullptr), S_OK);
  const auto& log = fields.BrowserOf(tab.Get())->log;
  const std::u16string address = u"https://s.test/?" + std::u16string(3000, u'x') + u"&q=w";
  EXPECT_NE(std::find(log.begin(), log.end(), u"post post= uri=" + address), log.end());
}

TEST_F(SearchManagerTest, ASearchIsAnnouncedBeforeAndAfterAndKeptInTheTypedHistory) {
  std::vector<std::map<std::u16string, std::u16string>> notices;
  fields.model.Record(u"SearchManager.Notify", &notices);
  fields.Answer(u"http://127.0.0.1:9/s?q={searchTerms}", u"get", u"utf8");
  ASSERT_EQ(manager->Search(nullptr, u"a b", nullptr), S_OK);
  // Without an engine id the search asks for the action TarnwickSearch.
  EXPECT_EQ(fields.asked, std::vector<std::u16string>{u"TarnwickSearch"});
  EXPECT_EQ(fields.UriOf(tab.Get()), u"http://127.0.0.1:9/s?q=a%20b");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0][u"timing"], u"before");
  EXPECT_EQ(notices[0][u"keywords"], u"a b");
  // The notice before the search names no tab; the one after it names the tab that took the
  // address.
  EXPECT_EQ(notices[0].count(u"tab-id"), 0u);
  EXPECT_EQ(notices[1][u"timing"], u"after");
  EXPECT_EQ(notices[1][u"tab-id"], tab::IdOf(tab.Get()));
  EXPECT_EQ(fields.history->added, std::vector<std::u16string>{u"http://127.0.0.1:9/s?q=a%20b"});

  // Parameters without "add-uri-history" keep the address out of the history.
  auto parameters = tab::MakeParameters({{u"action", u"Other"}});
  // The action parameter replaces the default action name in the question to the engine listener.
  ASSERT_EQ(manager->Search(nullptr, u"c", parameters.Get()), S_OK);
  EXPECT_EQ(fields.asked.back(), u"Other");
  EXPECT_EQ(fields.history->added.size(), 1u);
}

TEST_F(SearchManagerTest, AnEngineAnswerOfTwoResultsFailsTheSearchUnannounced) {
  std::vector<std::map<std::u16string, std::u16string>> notices;
  fields.model.Record(u"SearchManager.Notify", &notices);
  // Set directly because Answer gives three results. With the encoding missing the search stops
  // before its first notice, and the tab keeps its start address.
  fields.engineAnswer = {u"https://s.test/?q=", u"get"};
  EXPECT_EQ(manager->Search(nullptr, u"a", nullptr), E_FAIL);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(fields.UriOf(tab.Get()), u"https://start.test/");
}

TEST_F(SearchManagerTest, TheFindIdsInAnyCaseRelayTheWordsAndOpenNothing) {
  std::vector<std::map<std::u16string, std::u16string>> found;
  fields.model.Record(u"SearchManager.FindThisPage", &found);
  ASSERT_EQ(manager->Search(u"{33f8b0cc-182a-4043-b6f9-5ec6345960ba}", u"needle", nullptr), S_OK);
  // The notice need not have arrived when Search returns, so messages are pumped until it is
  // there.
  tw::testing::PumpUntil([&] { return !found.empty(); });
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0][u"keywords"], u"needle");
  EXPECT_TRUE(fields.asked.empty());
}

TEST_F(SearchManagerTest, ANewTabSearchGoesToTheNamedTabOrElseTheActiveOne) {
  fields.model.properties.values[u"client.SearchBarSetting-CreateNewWindow"] = u"true";
  // Opened without being activated, so that the fixture's tab stays the active one for the second
  // search.
  auto other = fields.model.Open(u"https://other.test/", {{u"new", u"true"}, {u"activate", u"false"}});
  fields.Answer(u"https://s.test/?q={all}", u"get", u"utf8");
  auto target = tab::MakeParameters({{u"target-tab-id", tab::IdOf(other.Get())}});
  ASSERT_EQ(manager->Search(nullptr, u"one", target.Get()), S_OK);
  EXPECT_EQ(fields.UriOf(other.Get()), u"https://s.test/?q=one");
  // An id that matches no tab falls back to the active tab. The third search has no parameters at
  // all, and there the setting does open a new tab.
  auto unknown = tab::MakeParameters({{u"target-tab-id", u"{no such tab}"}});
  ASSERT_EQ(manager->Search(nullptr, u"two", unknown.Get()), S_OK);
  EXPECT_EQ(fields.UriOf(tab.Get()), u"https://s.test/?q=two");
  INT before = 0, after = 0;
  fields.model.manager->GetTabCount(&before);
  ASSERT_EQ(manager->Search(nullptr, u"three", nullptr), S_OK);
  fields.model.manager->GetTabCount(&after);
  EXPECT_EQ(after, before + 1);
}

TEST_F(SearchManagerTest, TheDefaultEngineSearchTakesTheEngineOfTheSettingAndMarksItsTab) {
  // This id starts with 5 where the built-in engine's starts with 4, and it makes the search take
  // its action from this setting.
  fields.model.properties.values[u"client.SearchBarSetting-DefaultEngineAction"] = u"Picked";
  fields.Answer(u"https://search.ombrix.example/search?channel=tw_typed&q={all}", u"get", u"utf8");
  // Search writes from-tab-guid into the caller's dictionary, so the test keeps it to read
  // afterwards.
  auto parameters = YziStringDictionary::Create();
  ASSERT_EQ(manager->Search(u"{59C21CFA-639D-47DE-9642-E6EA065A4E2B}", u"w", parameters.Get()), S_OK);
  EXPECT_EQ(fields.asked, std::vector<std::u16string>{u"Picked"});
  // The channel in the address changes from tw_typed to tw_smart for this kind of search.
  EXPECT_EQ(fields.UriOf(tab.Get()), u"https://search.ombrix.example/search?channel=tw_smart&q=w");
  EXPECT_EQ(search::DictionaryText(parameters.Get(), u"from-tab-guid"), tab::IdOf(tab.Get()));
}

// --- the engine list ---

ComPtr<YzIStringDictionary> EngineOf(SearchManager* manager, const char16_t* guid) {
  ComPtr<YzIStringDictionary> engine;
  // The result is dropped on purpose: callers tell an unknown Guid by the empty pointer.
  manager->GetEngine(guid, engine.Put());
  return engine;
}

std::u16string ItemGuid(SearchModel& fields, int index) {
  // Reads what was stored, not the manager's own list. Indexing the map adds an empty entry for a
  // key that is absent, which would upset a later count of that key.
  auto item = search::ParseEngineItem(fields.model.properties.values[search::ItemKey(std::size_t(index))]);
  return search::DictionaryText(item.Get(), u"Guid");
}

TEST_F(SearchManagerTest, TheLoadedListSkipsMissingItemsAndPutsTheBuiltInEngineFirstOutsideJapanese) {
  auto& values = fields.model.properties.values;
  // A count of 3 covers items 0 to 2. Item1 is absent, Item2 repeats the Guid of Item0 in other
  // case and is dropped, and Item3 lies beyond the count, so {AAAA} alone is taken from the
  // settings.
  values[u"client.SearchBarSetting-Count"] = u"3";
  values[u"client.SearchBarSetting-Item0"] = u"{\"Guid\":\"{aaaa}\",\"ActionName\":\"A\"}";
  values[u"client.SearchBarSetting-Item2"] = u"{\"Guid\":\"{AAAA}\",\"ActionName\":\"Twice\"}";
  values[u"client.SearchBarSetting-Item3"] = u"{\"Guid\":\"{CCCC}\",\"ActionName\":\"BeyondTheCount\"}";
  // The manager was made before these settings were filled in; this event makes it read them.
  ASSERT_EQ(tab::FireNow(u"Client.Initialize", tab::MakeParameters({}).Get()), S_OK);
  auto added = tab::MakeParameters({{u"Guid", u"{dddd}"}, {u"ActionName", u"D"}});
  std::vector<std::map<std::u16string, std::u16string>> notices;
  fields.model.Record(u"SearchManager.Notify", &notices);
  ASSERT_EQ(manager->AddEngine(added.Get()), S_OK);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0][u"event"], u"AddEngine");
  EXPECT_EQ(notices[0][u"guid"], u"{DDDD}");
  // The same number as before but another list: the built-in engine, {AAAA} and {DDDD}.
  EXPECT_EQ(values[u"client.SearchBarSetting-Count"], u"3");
  EXPECT_EQ(ItemGuid(fields, 0), u"{49C21CFA-639D-47DE-9642-E6EA065A4E2B}");
  EXPECT_EQ(ItemGuid(fields, 1), u"{AAAA}");
  EXPECT_EQ(ItemGuid(fields, 2), u"{DDDD}");
  EXPECT_EQ(search::DictionaryText(EngineOf(manager.Get(), u"{aaaa}").Get(), u"ActionName"), u"A");
  // A longer earlier list leaves nothing behind.
  values[u"client.SearchBarSetting-Count"] = u"5";
  values[u"client.SearchBarSetting-Item4"] = u"{}";
  // The same Guid again keeps the engine it has, stores the list and is still announced.
  ASSERT_EQ(manager->AddEngine(added.Get()), S_OK);
  EXPECT_EQ(notices.size(), 2u);
  EXPECT_EQ(values[u"client.SearchBarSetting-Count"], u"3");
  EXPECT_EQ(values.count(u"client.SearchBarSetting-Item3"), 0u);
  EXPECT_EQ(values.count(u"client.SearchBarSetting-Item4"), 0u);
  EXPECT_EQ(search::DictionaryText(search::ParseEngineItem(values[u"client.SearchBarSetting-Item2"]).Get(), u"Order"),
            u"3");
}

TEST(SearchManagerLanguageTest, AJapaneseListIsUsedAsItIs) {
  // A model of its own, because the language is given when it is built; 1041 is the Windows
  // language id for Japanese.
  SearchModel fields(u"1041");
  auto manager = SearchManager::Make();
  auto& values = fields.model.properties.values;
  values[u"client.SearchBarSetting-Count"] = u"1";
  values[u"client.SearchBarSetting-Item0"] = u"{\"Guid\":\"{AAAA}\",\"ActionName\":\"A\"}";
  // A changed option makes the manager read the list again, just as the start of the client does.
  tab::FireNow(u"Option.Changed", tab::MakeParameters({}).Get());
  EXPECT_FALSE(EngineOf(manager.Get(), u"{49c21cfa-639d-47de-9642-e6ea065a4e2b}"));
  ComPtr<YzIStringArray> guids;
  ASSERT_EQ(manager->GetEngines(u"ActionName", u"A", guids.Put()), S_OK);
  UINT count = 0;
  guids->GetCount(&count);
  EXPECT_EQ(count, 1u);
}

TEST_F(SearchManagerTest, CentralIniOverridesTheBuiltInEngine) {
  auto& values = fields.model.properties.values;
  values[u"central.ini.ServerChanged-TarnwickSearchName"] = u"Server search";
  values[u"central.ini.ServerChanged-TarnwickSearchRequest"] = u"https://server.test/?q={all}";
  values[u"central.ini.ServerChanged-TarnwickSearchMethod"] = u"POST";
  values[u"central.ini.ServerChanged-TarnwickSearchEncode"] = u"EUC";
  // Reads the settings directly, without a manager. The record is a value, so later changes to the
  // settings show only in a new call.
  search::SearchEngineRecord engine = search::BuiltInDefaultEngine(&fields.model.properties);
  EXPECT_EQ(engine.name, u"Server search");
  EXPECT_EQ(engine.request, u"https://server.test/?q={all}");
  EXPECT_EQ(engine.method, 1u);
  EXPECT_EQ(engine.encode, 16u);
  values[u"central.ini.ServerChanged-TarnwickSearchEncode"] = u"sjis";
  values[u"central.ini.ServerChanged-TarnwickSearchName"] = u"";
  engine = search::BuiltInDefaultEngine(&fields.model.properties);
  EXPECT_EQ(engine.encode, 256u);
  EXPECT_EQ(engine.name, u"ウェブ検索");
}

TEST_F(SearchManagerTest, EnginesAreFoundByTheirShownNameAndByAGuidInAnyCase) {
  ComPtr<YzIStringArray> guids;
  ASSERT_EQ(manager->GetEngines(u"DisplayName", u"ウェブ検索", guids.Put()), S_OK);
  UINT count = 0;
  guids->GetCount(&count);
  EXPECT_EQ(count, 1u);
  // The shown text is found under DisplayName but not under Name; a search without a match still
  // succeeds and gives an empty array.
  ASSERT_EQ(manager->GetEngines(u"Name", u"ウェブ検索", guids.Put()), S_OK);
  guids->GetCount(&count);
  EXPECT_EQ(count, 0u);
  // No event was fired in this test, so the built-in engine is there even before the settings are
  // read on one.
  EXPECT_EQ(search::DictionaryText(EngineOf(manager.Get(), u"{49c21cfa-639d-47de-9642-e6ea065a4e2b}").Get(), u"Embed"),
            u"true");
  EXPECT_EQ(manager->GetEngine(nullptr, nullptr), E_INVALIDARG);
}

}  // namespace
