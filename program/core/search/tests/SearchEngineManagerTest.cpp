// The SearchEngineManager plug-in: an engine of the stored list chosen by Guid, its template
// filled from the keyword, opened in a new tab.
#include <gtest/gtest.h>

#include "SearchEngineManager.h"
#include "SearchTestSupport.h"

namespace {

using search::ExpandEngineTemplate;
using search::SearchEngineManager;

TEST(SearchEngineTemplateTest, TheWordsAndTheWholeKeywordFillTheirPlaceholders) {
  // Here a run of spaces separates two words once, so {2} of "x  y" is y, where the legacy
  // template would find an empty word. Placeholders without a word and unknown names in braces
  // vanish, a request without placeholders gets nothing appended, and a space becomes %20.
  const struct {
    const char16_t* request;
    const char16_t* keyword;
    const char16_t* address;
  } cases[] = {
      {u"{1}|{2}", u"x  y", u"x|y"},
      {u"{1}{2}", u"x y", u"xy"},
      {u"{all}?q", u"a b", u"a%20b?q"},
      {u"{searchTerms}", u"a b", u"a%20b"},
      {u"{3}{other}.", u"x y", u"."},
      {u"{9}", u"1 2 3 4 5 6 7 8 9 10", u"9"},
      {u"plain", u"a b", u"plain"},
      // A '?' or '#' in the words is escaped like the rest: it cannot end the query or add to it.
      {u"q={all}", u"a?b c", u"q=a%3fb%20c"},
      {u"q={all}", u"a&x=y#f", u"q=a%26x%3dy%23f"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandEngineTemplate(c.request, c.keyword), c.address) << tw::Utf16ToUtf8(c.request);
}

class SearchEngineManagerTest : public ::testing::Test {
 protected:
  // Writes the engines as items numbered from 0 and then their count. The texts go into the JSON
  // unescaped, so they must not contain quotes or backslashes.
  void Store(std::initializer_list<std::pair<const char16_t*, const char16_t*>> engines) {
    auto& values = fields.model.properties.values;
    int index = 0;
    for (const auto& [guid, request] : engines)
      values[search::ItemKey(std::size_t(index++))] =
          u"{\"Guid\":\"" + std::u16string(guid) + u"\",\"Request\":\"" + std::u16string(request) + u"\"}";
    values[u"client.SearchBarSetting-Count"] = tw::WideFormat(u"%d", index);
  }
  HRESULT Run(SearchEngineManager* manager, const char16_t* guid, const char16_t* keyword) {
    return manager->RunSearch(tab::MakeParameters({{u"searchid", guid}, {u"keyword", keyword}}).Get());
  }
  // Reads the last tab, so it is meant for use after a search has opened one.
  std::u16string NewestTabUri() {
    INT count = 0;
    fields.model.manager->GetTabCount(&count);
    ComPtr<YzITab> tab;
    fields.model.manager->GetTabAt(count - 1, tab.Put());
    return fields.UriOf(tab.Get());
  }
  search_testing::SearchModel fields;
};

TEST_F(SearchEngineManagerTest, EnginesSharingARequestStayFindableByEachGuid) {
  // Two engines with the same request: a lookup keyed by the request would lose one of them.
  Store({{u"{A}", u"https://one.test/?q={all}"}, {u"{B}", u"https://one.test/?q={all}"}});
  auto manager = SearchEngineManager::Make();
  EXPECT_EQ(Run(manager.Get(), u"{A}", u"a b"), S_OK);
  EXPECT_EQ(NewestTabUri(), u"https://one.test/?q=a%20b");
  EXPECT_EQ(Run(manager.Get(), u"{B}", u"c"), S_OK);
  // The Guid must match in case as well; an unknown one gives S_FALSE, a null parameter set
  // E_INVALIDARG.
  EXPECT_EQ(Run(manager.Get(), u"{a}", u"c"), S_FALSE);
  EXPECT_EQ(manager->RunSearch(nullptr), E_INVALIDARG);
}

TEST_F(SearchEngineManagerTest, TheListIsReadAgainWhenTheOptionDialogCloses) {
  auto manager = SearchEngineManager::Make();
  // The manager exists before the settings hold an engine, so this first search finds nothing. The
  // later success therefore has to come from reading the list again at the event.
  EXPECT_EQ(Run(manager.Get(), u"{A}", u"x"), S_FALSE);
  Store({{u"{A}", u"https://later.test/?q={all}"}});
  tab::FireNow(u"Option.Closed", tab::MakeParameters({}).Get());
  EXPECT_EQ(Run(manager.Get(), u"{A}", u"x"), S_OK);
}

TEST_F(SearchEngineManagerTest, ResultsGoToOneSearchResultGroupThatBecomesCurrent) {
  // Without this setting no search-result group is asked for, so it must stand before the first
  // search.
  fields.model.properties.values[u"client.TabGroup-SearchResultGroup"] = u"true";
  fields.OpenTabsInNewTabs();
  Store({{u"{A}", u"https://one.test/?q={all}"}});
  auto manager = SearchEngineManager::Make();
  Run(manager.Get(), u"{A}", u"x");
  Run(manager.Get(), u"{A}", u"y");
  ComPtr<YzITabGroup> current;
  fields.model.manager->GetCurrentGroupOrFirst(current.Put());
  EXPECT_EQ(tab::GroupText(current.Get(), u"name"), u"SearchResultGroup");
  INT tabs = 0;
  // Both searches must have ended up in the same group: a group made anew for the second one would
  // hold a single tab.
  current->GetTabCount(&tabs);
  EXPECT_EQ(tabs, 2);
}

}  // namespace
