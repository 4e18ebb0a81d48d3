// The search items of a Trident page's menu: which row a name and a selection pick, the search
// address in the row's encoding within the longest address, and where the rows' addresses come
// from.
#include <gtest/gtest.h>

#include "LegacyBrowserTestSupport.h"
#include "TridentSearchItems.h"
#include "core_library/Contract.h"
#include "core_library/YzISearchManager.h"
#include "platform/utf16.h"

namespace {

class DefaultEngineManager final : public tw::ComObject<DefaultEngineManager, YzISearchManager> {
 public:
  STDMETHODIMP Search(LPCWSTR id, LPCWSTR words, YzIStringDictionary*) override {
    searches.push_back(std::u16string(id) + u" " + words);
    return S_OK;
  }
  STDMETHODIMP AddSearchProvider(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP AddEngine(YzIStringDictionary*) override { return E_NOTIMPL; }
  STDMETHODIMP GetSearchEngineList(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngines(LPCWSTR, LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngine(LPCWSTR guid, YzIStringDictionary** engine) override {
    if (std::u16string(guid) != u"{59C21CFA-639D-47DE-9642-E6EA065A4E2B}") return E_INVALIDARG;
    auto made = YziStringDictionary::Create();
    made->SetValue(u"Request", request.c_str());
    *engine = made.Detach();
    return S_OK;
  }
  std::u16string request;
  std::vector<std::u16string> searches;
};

using TridentSearchItemsTest = legacy_testing::LegacyBrowserTest;

TEST_F(TridentSearchItemsTest, NamesPickTheDictionaryForAWordAndTheTranslationForMore) {
  struct Case {
    const char16_t* name;
    const char16_t* text;
    int row;
    const char16_t* made;
  };
  const Case cases[] = {
      {u"_Web", u"x", 0, u"_Web"},
      {u"_EtoJ", u"word", 5, u"_EtoJ_Word"},
      {u"_EtoJ", u"two words", 6, u"_EtoJ"},
      {u"_EtoJ", u"it's", 6, u"_EtoJ"},
      {u"_EtoJ", u"", 6, u"_EtoJ"},
      {u"_JtoE", u"日本語の単語だ", 8, u"_JtoE_Word"},   // seven characters
      {u"_JtoE", u"日本語の単語です", 9, u"_JtoE"},     // eight
      {u"_JtoE", u"日本、語", 9, u"_JtoE"},
      {u"_JtoE_Translate", u"語", 9, u"_JtoE_Translate"},
      {u"_EtoJ_Word", u"two words", 5, u"_EtoJ_Word"},
      {u"_IT", u"", 12, u"_IT"},
      {u"_web", u"x", -1, u"_web"},
      {u"Open", u"x", -1, u"Open"},
      {u"", u"x", -1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(c.name) + " / " + tw::Utf16ToUtf8(c.text));
    EXPECT_EQ(c.row, GetSearchItemIndex(c.name, c.text));
    EXPECT_EQ(c.made, MakeSearchItemName(c.name, c.text));
  }
}

TEST_F(TridentSearchItemsTest, TheAddressCarriesTheTextInTheRowsEncodingShortenedUntilItFits) {
  EXPECT_EQ(u"http://s.test/?q=a+b%26%C3%A9%7E&x", BuildSearchAddress(u"http://s.test/?q=", u"&x", u"a b&é~", 256));
  EXPECT_EQ(u"http://s.test/?q=%C6%FC%CB%DC", BuildSearchAddress(u"http://s.test/?q=", u"", u"日本", 16));
  EXPECT_EQ(u"http://s.test/?q=a b", BuildSearchAddress(u"http://s.test/?q=", u"", u"a b", 0));

  const std::u16string prefix = u"http://s.test/?q=";
  const std::u16string suffix = u"&kind=ej";
  std::u16string used;
  std::u16string address = BuildSearchAddress(prefix, suffix, std::u16string(3000, u'a'), 256, &used);
  EXPECT_EQ(2084u, address.size());
  EXPECT_EQ(2084u - prefix.size() - suffix.size(), used.size());
  // Nine characters for each "あ": as many as fit whole.
  address = BuildSearchAddress(prefix, suffix, std::u16string(400, u'あ'), 256, &used);
  EXPECT_EQ((2084u - prefix.size() - suffix.size()) / 9, used.size());
  EXPECT_LE(address.size(), 2084u);
  // A character outside the basic plane is never cut in half.
  std::u16string faces;
  for (int i = 0; i < 300; ++i) faces += u"\U0001F600";
  BuildSearchAddress(prefix, suffix, faces, 256, &used);
  EXPECT_EQ(0u, used.size() % 2);
  EXPECT_EQ(u"\U0001F600", used.substr(used.size() - 2));
}

TEST_F(TridentSearchItemsTest, RowsTakeTheirAddressesFromTheSettingsAndTheWebRowFollowsTheDefaultEngine) {
  TridentSearchItem item;
  ASSERT_TRUE(GetSearchItem(11, &item));
  EXPECT_EQ(u"", item.prefix);
  EXPECT_EQ(u"Google.ico", item.icon);
  // A row with no address of its own searches nothing.
  EXPECT_FALSE(SearchWithItem(u"_Map", u"Tokyo"));
  EXPECT_FALSE(SearchWithItem(u"_Unknown", u"Tokyo"));
  EXPECT_FALSE(GetSearchItem(-1, &item));
  EXPECT_FALSE(GetSearchItem(13, &item));

  properties_.values[u"client.IEBrowser-SearchItemPrefix5"] = u"http://dict.test/search.php?mode=0&MT=";
  ASSERT_TRUE(GetSearchItem(5, &item));
  EXPECT_EQ(u"http://dict.test/search.php?mode=0&MT=", item.prefix);
  EXPECT_EQ(u"&kind=ej&IE=sjis&type=tarnwick&ej", item.suffix);
  EXPECT_EQ(256, item.encoding);

  properties_.values[u"client.IEBrowser-SearchItemPrefix0"] = u"http://fallback.test/?q=";
  ASSERT_TRUE(GetSearchItem(0, &item));
  EXPECT_EQ(u"http://fallback.test/?q=", item.prefix);
  auto manager = DefaultEngineManager::Make();
  manager->request = u"http://engine.test/s?q={all}&lang=ja";
  plugins_.plugins[MakeContract("SearchManager")] = UnknownPtr(static_cast<YzISearchManager*>(manager.Get()));
  ASSERT_TRUE(GetSearchItem(0, &item));
  EXPECT_EQ(0, item.id);
  EXPECT_EQ(u"http://engine.test/s?q=", item.prefix);
  EXPECT_EQ(u"&lang=ja", item.suffix);
  EXPECT_EQ(u"TarnwickSearch.ico", item.icon);
  EXPECT_TRUE(SearchWithItem(u"_Web", u"two words"));
  EXPECT_EQ(std::vector<std::u16string>{u"{59C21CFA-639D-47DE-9642-E6EA065A4E2B} two words"}, manager->searches);
  plugins_.plugins.erase(MakeContract("SearchManager"));
}

}  // namespace
