// Words the user chose to search for inside a page: the engine's "KeywordSearch" runs the
// default engine's search through SearchManager, for a tab the core knows only; a search provider a
// page offers reaches SearchManager whatever tab it came from.
#include <gtest/gtest.h>

#include "BrowserSupport.h"
#include "EngineTabModelFakes.h"
#include "EngineTestSupport.h"
#include "core_library/YzISearchManager.h"

namespace engine_testing {
namespace {

using namespace engine_protocol;

class RecordingSearchManager final : public tw::ComObject<RecordingSearchManager, YzISearchManager> {
 public:
  STDMETHODIMP Search(LPCWSTR id, LPCWSTR words, YzIStringDictionary* parameters) override {
    searches.push_back(std::u16string(id ? id : u"") + u" " + (words ? words : u"") + (parameters ? u" +" : u""));
    return S_OK;
  }
  STDMETHODIMP AddSearchProvider(LPCWSTR uri) override {
    providers.push_back(uri ? uri : u"<null>");
    return S_OK;
  }
  STDMETHODIMP AddEngine(YzIStringDictionary*) override { return E_NOTIMPL; }
  STDMETHODIMP GetSearchEngineList(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngines(LPCWSTR, LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngine(LPCWSTR, YzIStringDictionary**) override { return E_NOTIMPL; }
  std::vector<std::u16string> searches;
  std::vector<std::u16string> providers;
};

class KeywordSearchTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    plugins_.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    plugins_.Add("SearchManager", static_cast<YzISearchManager*>(search_.Get()));
    MakeEngine();
    tabs_.controller.engine = engine_.Get();
    ASSERT_TRUE(peer_.Connect(Token(1, false)));
  }
  void TearDown() override {
    for (auto& tab : tabs_.tabs) tab->SetBrowser(nullptr);
    tabs_.tabs.clear();
    tabs_.active.Reset();
    EngineTest::TearDown();
    plugins_.Remove("TabManager");
    plugins_.Remove("SearchManager");
  }

  FakeTabManager tabs_;
  ComPtr<RecordingSearchManager> search_ = RecordingSearchManager::Make();
};

TEST_F(KeywordSearchTest, WordsSearchedFromAKnownTabRunTheDefaultEngine) {
  ComPtr<FakeTab> tab = tabs_.Add();
  ComPtr<ChromiumBrowser> browser = NewBrowser();
  BindAndLoad(browser.Get(), 7);
  tab->SetBrowser(browser.Get());
  KeywordSearchPayload unknown;
  unknown.tab_id = 8;
  unknown.keyword = u"lost";
  DeliverPayload("KeywordSearch", unknown);
  KeywordSearchPayload searched;
  searched.tab_id = 7;
  searched.keyword = u"a b";
  DeliverPayload("KeywordSearch", searched);
  EXPECT_EQ(search_->searches, std::vector<std::u16string>{u"{59C21CFA-639D-47DE-9642-E6EA065A4E2B} a b"});
}

TEST_F(KeywordSearchTest, ASearchProviderThePageOffersGoesToSearchManagerWithoutABrowser) {
  AddSearchProviderPayload empty;
  empty.tab_id = 9;
  DeliverPayload("AddSearchProvider", empty);
  AddSearchProviderPayload offered;
  offered.tab_id = 9;
  offered.uri = u"http://127.0.0.1:8/os.xml";
  DeliverPayload("AddSearchProvider", offered);
  EXPECT_EQ(search_->providers, std::vector<std::u16string>{u"http://127.0.0.1:8/os.xml"});
}

}  // namespace
}  // namespace engine_testing
