/*
 * Checks the store of per-page values that stand over the global settings: lookup with fallback,
 * removal, JSON export and import, time stamps and null arguments. The fixture opens one tab in a
 * model of tabs and browsers and keeps the ids of the tab and its browser. Values are written
 * under such an id through the store, settings are written straight into the model's properties,
 * and PageValue reads the one that takes effect. GetValue reads just the stored record, and the
 * tests use the difference between the two.
 */
#include <gtest/gtest.h>

#include "FakeBookmarkStore.h"
#include "PageDataManager.h"
#include "TabModelSupport.h"
#include "TabTestSupport.h"

namespace {

using tab_testing::TabModel;

// The model is declared first and so destroyed last, after the tab and the store that is
// registered in its plug-in list.
class PageDataManagerTest : public ::testing::Test {
 protected:
  PageDataManagerTest() {
    model.plugins.Add("PageDataManager", static_cast<YzIPageDataManager*>(store.Get()));
    tab = model.Open(u"https://example.test/", {{u"new", u"true"}});
    tabId = tab::IdOf(tab.Get());
    // A tab and its browser are separate objects with separate ids, and values can be kept under
    // either of them.
    ComPtr<YzIBrowser> browser;
    tab->GetBrowser(browser.Put());
    browserId = tab::IdOf(browser.Get());
  }

  // The effective value, or "E_FAIL" when there is none.
  std::u16string PageValue(const std::u16string& pageId, LPCWSTR key) {
    StringPtr value;
    // Every failure code becomes the text E_FAIL, so tests compare one string for both outcomes. A
    // success with no string object gives empty text instead.
    if (FAILED(store->GetPageValue(pageId.c_str(), key, value.Put()))) return u"E_FAIL";
    return GetStdStringFromInterface(value.Get(), u"");
  }

  TabModel model;
  ComPtr<history::PageDataManager> store = history::PageDataManager::Make();
  ComPtr<YzITab> tab;
  std::u16string tabId, browserId;
};

TEST_F(PageDataManagerTest, APageChoiceOverridesTheSettingUntilItIsRemoved) {
  ASSERT_FALSE(tabId.empty());
  model.properties.values[u"client.Security"] = u"1";
  EXPECT_EQ(PageValue(tabId, u"client.Security"), u"1");
  EXPECT_EQ(store->SetValue(tabId.c_str(), u"client.Security", u"2"), S_OK);
  EXPECT_EQ(PageValue(tabId, u"client.Security"), u"2");
  EXPECT_EQ(store->RemoveValue(tabId.c_str(), u"client.Security"), S_OK);
  // S_FALSE says there was nothing left to remove. It is still a success code, so a SUCCEEDED
  // check would not tell the two removals apart.
  EXPECT_EQ(store->RemoveValue(tabId.c_str(), u"client.Security"), S_FALSE);
  EXPECT_EQ(PageValue(tabId, u"client.Security"), u"1");
  model.properties.values[u"client.Security"] = u"";
  EXPECT_EQ(PageValue(tabId, u"client.Security"), u"E_FAIL");
}

TEST_F(PageDataManagerTest, TabsAndBrowsersKeepTheirOwnRecordsAndUnknownIdsHaveNone) {
  ASSERT_FALSE(browserId.empty());
  model.properties.values[u"client.ZoomRatio"] = u"100";
  store->SetValue(tabId.c_str(), u"client.Security", u"tab");
  store->SetValue(browserId.c_str(), u"client.ZoomRatio", u"150");
  // Writing needs no known id: the value is stored under any text, though it never takes effect
  // below.
  store->SetValue(u"elsewhere", u"client.ZoomRatio", u"200");
  EXPECT_EQ(PageValue(browserId, u"client.ZoomRatio"), u"150");
  EXPECT_EQ(PageValue(tabId, u"client.ZoomRatio"), u"100");  // the browser's value is not the tab's
  // The security value was written for the tab alone and there is no setting of that name, so the
  // browser finds neither.
  EXPECT_EQ(PageValue(browserId, u"client.Security"), u"E_FAIL");
  // An id that is no tab or browser has no effective value, not even the setting.
  EXPECT_EQ(PageValue(u"elsewhere", u"client.ZoomRatio"), u"E_FAIL");
  StringPtr own;
  // Reading the record directly succeeds where the effective value was refused just above, since
  // only the latter asks whether the id is known.
  EXPECT_EQ(store->GetValue(u"elsewhere", u"client.ZoomRatio", own.Put()), S_OK);

  ComPtr<YzIStringDictionary> values;
  EXPECT_EQ(store->GetPageValues(u"elsewhere", values.Put()), S_OK);
  // Starts at a count no dictionary can have, so a call that writes nothing is not mistaken for an
  // empty result.
  INT count = -1;
  values->GetCount(&count);
  EXPECT_EQ(count, 0);
  // GetValues fails for an id without a record, whereas GetPageValues above succeeds with an empty
  // dictionary for an id it does not know.
  EXPECT_EQ(store->GetValues(u"nothing here", values.Put()), E_FAIL);
}

TEST_F(PageDataManagerTest, ABookmarkItemHasItsOwnRecordAndFallsBackToTheSetting) {
  history_testing::FakeBookmarkStore bookmarks;
  // The id counts as known because the bookmark store has an address for it. The id without an
  // address, further down, gets no value, not even the setting.
  bookmarks.uris[u"{bookmark}"] = u"https://example.test/";
  model.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&bookmarks));
  model.properties.values[u"client.Security"] = u"1";
  EXPECT_EQ(PageValue(u"{bookmark}", u"client.Security"), u"1");
  store->SetValue(u"{bookmark}", u"client.Security", u"3");
  EXPECT_EQ(PageValue(u"{bookmark}", u"client.Security"), u"3");
  EXPECT_EQ(PageValue(u"{no such item}", u"client.Security"), u"E_FAIL");
  // The bookmark store is a local and goes before the model does, so it must leave the plug-in
  // list first.
  model.plugins.Remove("BookmarkManagerV3");
}

TEST_F(PageDataManagerTest, WithoutTheTabModelNoIdIsKnown) {
  // The value is really stored, which shows that the failure below comes from the id no longer
  // being recognised and not from a missing record.
  store->SetValue(tabId.c_str(), u"client.Security", u"2");
  model.plugins.Remove("TabManager");
  model.plugins.Remove("BrowserManager");
  EXPECT_EQ(PageValue(tabId, u"client.Security"), u"E_FAIL");
}

TEST_F(PageDataManagerTest, ExportThenImportGivesBackEveryPageKeyValueAndStamp) {
  store->SetValue(tabId.c_str(), u"client.Security", u"2");
  // The id contains a dot and the value has quotes, a space and characters beyond ASCII, so both
  // splitting and escaping are put to the test.
  store->SetValue(u"{a.b}", u"client.ZoomRatio", u"日本 \"q\"");
  StringPtr json;
  ASSERT_EQ(store->ExportJson(u"", json.Put()), S_OK);
  const std::u16string text = GetStdStringFromInterface(json.Get(), u"");

  auto copy = history::PageDataManager::Make();
  ASSERT_EQ(copy->ImportJson(u"", text.c_str()), S_OK);
  StringPtr again;
  ASSERT_EQ(copy->ExportJson(u"", again.Put()), S_OK);
  // The same entries; only the order of an unordered store may differ.
  for (const auto& [page, key] : {std::pair{tabId, u"client.Security"}, std::pair{std::u16string(u"{a.b}"), u"client.ZoomRatio"}}) {
    StringPtr before, after;
    store->GetValue(page.c_str(), key, before.Put());
    copy->GetValue(page.c_str(), key, after.Put());
    // The two fallback texts differ on purpose for the comparison: if both reads found nothing, x
    // and y would not match and the test would fail.
    EXPECT_EQ(GetStdStringFromInterface(after.Get(), u"x"), GetStdStringFromInterface(before.Get(), u"y"));
  }
  // Equal length is compared rather than equal text, because the entries may come out in another
  // order.
  EXPECT_EQ(GetStdStringFromInterface(again.Get(), u"").size(), text.size());
  EXPECT_NE(text.find(u"\"lastupdate\""), std::u16string::npos);
}

TEST_F(PageDataManagerTest, ADamagedImportIsRefusedAndChangesNothing) {
  // The import cases are, in turn, text that is not JSON, an entry without its stamp, a value that
  // is an object, and a page that is no object. This stored value has the same page and key as two
  // of them, so a partial import would overwrite it.
  store->SetValue(u"page", u"key", u"kept");
  for (const char16_t* damaged : {u"{ not json", u"{\"page\": {\"key\": {\"value\": \"new\"}}}",
                                  u"{\"page\": {\"key\": {\"value\": {\"deep\": \"x\"}, \"lastupdate\": \"s\"}}}",
                                  u"{\"page\": \"flat\"}"}) {
    EXPECT_EQ(store->ImportJson(u"", damaged), E_FAIL) << std::string(damaged, damaged + 10);
    StringPtr value;
    store->GetValue(u"page", u"key", value.Put());
    EXPECT_EQ(GetStdStringFromInterface(value.Get(), u""), u"kept");
  }
}

TEST_F(PageDataManagerTest, ImportedStampsDecideWhichWriteIsNewest) {
  // An imported value older than the oldest stamp the store accepts never wins over the
  // setting; a fresh write always does.
  model.properties.values[u"client.Security"] = u"setting";
  // The import itself succeeds, since the entry is well formed; its stamp of 1980 merely makes it
  // lose to the setting.
  ASSERT_EQ(store->ImportJson(u"", (u"{\"" + tabId + u"\": {\"client.Security\": {\"value\": \"old\", \"lastupdate\": \"19800101T000000\"}}}").c_str()), S_OK);
  EXPECT_EQ(PageValue(tabId, u"client.Security"), u"setting");
  store->SetValue(tabId.c_str(), u"client.Security", u"new");
  EXPECT_EQ(PageValue(tabId, u"client.Security"), u"new");
  const std::u16string stamp = history::PageDataStampNow();
  // A stamp starts with eight date digits, so the letter T has index 8. With six digits of time
  // the short form is 8 + 1 + 6 = 15 characters.
  EXPECT_EQ(stamp[8], u'T');
  EXPECT_TRUE(stamp.size() == 15 || stamp.size() == 25) << std::string(stamp.begin(), stamp.end());
}

// A null input gives E_INVALIDARG and a null place for the result gives E_POINTER. SetValues only
// reads its dictionary, so there a null counts as input.
TEST_F(PageDataManagerTest, NullArgumentsAreRefused) {
  StringPtr value;
  ComPtr<YzIStringDictionary> values;
  EXPECT_EQ(store->GetValue(nullptr, u"k", value.Put()), E_INVALIDARG);
  EXPECT_EQ(store->GetValue(u"p", u"k", nullptr), E_POINTER);
  EXPECT_EQ(store->SetValue(u"p", u"k", nullptr), E_INVALIDARG);
  EXPECT_EQ(store->RemoveValue(u"p", nullptr), E_INVALIDARG);
  EXPECT_EQ(store->GetValues(u"p", nullptr), E_POINTER);
  EXPECT_EQ(store->SetValues(u"p", nullptr), E_INVALIDARG);
  EXPECT_EQ(store->GetPageValue(u"p", nullptr, value.Put()), E_INVALIDARG);
  EXPECT_EQ(store->GetPageValues(nullptr, values.Put()), E_INVALIDARG);
  EXPECT_EQ(store->ExportJson(nullptr, value.Put()), E_INVALIDARG);
  EXPECT_EQ(store->ImportJson(u"", nullptr), E_INVALIDARG);
}

}  // namespace
