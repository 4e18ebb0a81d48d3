// The search words: newest first, at most 50, matched case-blind for suggestions, written to
// the user settings at shut-down only.
#include <gtest/gtest.h>

#include "SearchEngineRecord.h"
#include "SearchHistoryManager.h"
#include "SearchTestSupport.h"
#include "core_library/testing/FakeSkinResources.h"

namespace {

using search::SearchHistoryManager;

// Runs a SearchHistoryManager on the fake tab model and checks its list through its own calls and
// through the settings map. Stored words are put into fields.model.properties.values before Make,
// new ones go in through AddWord, and Words reads the list back newest first. ShutDown fires the
// event on which the manager writes its list to the same map. GoogleTest builds the fixture anew
// for each test, so no words pass between tests.
class SearchHistoryManagerTest : public ::testing::Test {
 protected:
  SearchHistoryManagerTest() {
    fields.model.core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources));
  }
  std::vector<std::u16string> Words(SearchHistoryManager* history) {
    ComPtr<YzIStringArray> words;
    EXPECT_EQ(history->GetWords(words.Put()), S_OK);
    std::vector<std::u16string> list;
    UINT count = 0;
    words->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      StringPtr word;
      words->GetAt(i, word.Put());
      list.push_back(tab::TextOf(word.Get()));
    }
    return list;
  }
  void ShutDown() { tab::FireNow(u"Client.Finalize", tab::MakeParameters({{u"timing", u"before"}}).Get()); }

  // Declared before fields because the model is handed a plain pointer to it: members are
  // destroyed in reverse order, so the model goes first.
  core_library::testing::FakeSkinResources resources;
  search_testing::SearchModel fields;
};

TEST_F(SearchHistoryManagerTest, AWordAddedAgainMovesToTheFrontAndTheOldestGoesAfterFifty) {
  auto history = SearchHistoryManager::Make();
  for (const char16_t* word : {u"b", u"a", u"b"}) history->AddWord(word);
  EXPECT_EQ(Words(history.Get()), (std::vector<std::u16string>{u"b", u"a"}));
  // With b and a this makes 52 different words, so those two fall out and w0 is the last of the
  // fifty left.
  for (int i = 0; i < 50; ++i) history->AddWord(tw::WideFormat(u"w%d", i).c_str());
  const auto words = Words(history.Get());
  ASSERT_EQ(words.size(), 50u);
  EXPECT_EQ(words.front(), u"w49");
  EXPECT_EQ(words.back(), u"w0");
  EXPECT_EQ(history->AddWord(nullptr), E_INVALIDARG);
}

TEST_F(SearchHistoryManagerTest, AStoredDuplicateLosesOnlyItsNewerCopy) {
  auto& values = fields.model.properties.values;
  values[u"client.SearchBarHistory-SearchCount"] = u"3";
  values[u"client.SearchBarHistory-SD0"] = u"x";
  values[u"client.SearchBarHistory-SD1"] = u"y";
  values[u"client.SearchBarHistory-SD2"] = u"x";
  auto history = SearchHistoryManager::Make();
  // The stored list is x, y, x. Adding x takes out the copy at position 0 and puts the new one in
  // front, which gives x, y, x again; removing both copies would give x, y.
  history->AddWord(u"x");
  EXPECT_EQ(Words(history.Get()), (std::vector<std::u16string>{u"x", u"y", u"x"}));
}

TEST_F(SearchHistoryManagerTest, RemoveAtTakesOnlyAPositionInsideTheList) {
  auto history = SearchHistoryManager::Make();
  for (const char16_t* word : {u"c", u"b", u"a"}) history->AddWord(word);
  // A text that is no number removes nothing, rather than the newest word.
  EXPECT_EQ(history->RemoveAt(u"x"), E_INVALIDARG);
  // A number outside the list, below 0 or one past the last position, gives a different error from
  // a text that cannot be read as a number. 99999999999 does not fit 32 bits and is answered like
  // the text x.
  EXPECT_EQ(history->RemoveAt(u"-1"), E_OUTOFMEMORY);
  EXPECT_EQ(history->RemoveAt(u"3"), E_OUTOFMEMORY);
  EXPECT_EQ(history->RemoveAt(u"99999999999"), E_INVALIDARG);
  EXPECT_EQ(Words(history.Get()), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(history->RemoveAt(u"1"), S_OK);
  EXPECT_EQ(Words(history.Get()), (std::vector<std::u16string>{u"a", u"c"}));
}

TEST_F(SearchHistoryManagerTest, SuggestionsMatchWithoutCaseAndCountEveryWordBefore) {
  auto history = SearchHistoryManager::Make();
  // Newest first the list is tarnwick, other, Tarnwick Maps. TARN matches positions 0 and 2, and
  // the second row's id is 2 rather than 1 because the unmatched word between them is counted too.
  for (const char16_t* word : {u"Tarnwick Maps", u"other", u"tarnwick"}) history->AddWord(word);
  ComPtr<YzIArray> suggestions;
  ASSERT_EQ(history->GetSuggestions(u"TARN", suggestions.Put()), S_OK);
  UINT count = 0;
  suggestions->GetCount(&count);
  ASSERT_EQ(count, 2u);
  UnknownPtr second;
  suggestions->GetAt(1, second.Put());
  auto row = second.As<YzIStringDictionary>();
  EXPECT_EQ(search::DictionaryText(row.Get(), u"id"), u"2");
  EXPECT_EQ(search::DictionaryText(row.Get(), u"uri"), u"Tarnwick Maps");
  ASSERT_EQ(history->GetSuggestions(u"", suggestions.Put()), S_OK);
  suggestions->GetCount(&count);
  EXPECT_EQ(count, 3u);
}

TEST_F(SearchHistoryManagerTest, ShutDownWritesTheWordsAndDropsStaleOnes) {
  auto& values = fields.model.properties.values;
  values[u"client.SearchBarHistory-SearchCount"] = u"5";
  for (int i = 0; i < 5; ++i) values[tw::WideFormat(u"client.SearchBarHistory-SD%d", i)] = tw::WideFormat(u"old%d", i);
  auto history = SearchHistoryManager::Make();
  // Removed from the back, so that position 3 still means old3 after the first call. The new word
  // then leads old0, old1 and old2: four words, and the key SD4 has to go.
  history->RemoveAt(u"4");
  history->RemoveAt(u"3");
  history->AddWord(u"new");
  EXPECT_EQ(values[u"client.SearchBarHistory-SD0"], u"old0");  // nothing is written before shut-down
  ShutDown();
  EXPECT_EQ(values[u"client.SearchBarHistory-SearchCount"], u"4");
  EXPECT_EQ(values[u"client.SearchBarHistory-SD0"], u"new");
  EXPECT_EQ(values.count(u"client.SearchBarHistory-SD4"), 0u);

  // With this setting on, the next shut-down stores an empty list, although no word was removed
  // from the manager.
  values[u"client.PersonalInfoSetting-SearchBar"] = u"true";
  ShutDown();
  EXPECT_EQ(values[u"client.SearchBarHistory-SearchCount"], u"0");
  EXPECT_EQ(values.count(u"client.SearchBarHistory-SD0"), 0u);
}

}  // namespace
