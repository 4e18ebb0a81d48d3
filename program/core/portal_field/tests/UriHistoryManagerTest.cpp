/*
 * Checks the list of typed addresses: how it loads from the settings, its order and size,
 * searching and removal by position, and what is written back at exit. Settings are prepared with
 * Store before Make, because the manager is expected to hold them once it is made. Tests then
 * change the list through the manager's methods or fire events at it, and read it with All. The
 * settings change only when Finalize fires Client.Finalize, so a test that checks them has to call
 * it.
 */
#include <gtest/gtest.h>

#include "TabModelSupport.h"
#include "TabTestSupport.h"
#include "UriHistoryManager.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

using portal_field::UriHistoryManager;

class UriHistoryManagerTest : public ::testing::Test {
 protected:
  ~UriHistoryManagerTest() override { Retire(); }

  // The former instance is retired first, so only the new one answers the events fired afterwards.
  // `made_` also keeps the instance alive when a test drops the returned pointer.
  ComPtr<UriHistoryManager> Make() {
    Retire();
    made_ = UriHistoryManager::Make();
    return made_;
  }
  // EventService holds a subscribed store: it leaves before the next one loads.
  void Retire() {
    if (!made_) return;
    for (LPCWSTR name : {u"Client.Finalize", u"AddressBar.ClearHistory"})
      model.events->RemoveEventListener(name, static_cast<YzIEventListener*>(made_.Get()));
    made_.Reset();
  }
  // Writes the count and one numbered value per entry, SD0 being the front of the list. Values
  // beyond a shorter new list are not removed here.
  void Store(std::vector<std::u16string> entries) {
    model.properties.values[u"client.AddresBarHistory-URLCount"] = tw::WideFormat(u"%d", int(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
      model.properties.values[tw::WideFormat(u"client.AddresBarHistory-SD%d", int(i))] = entries[i];
  }
  void Finalize() {
    auto parameters = tab::MakeParameters({{u"timing", u"before"}});
    tab::FireNow(u"Client.Finalize", parameters.Get());
  }
  // Copies the whole list, front first, through the same string array that other callers get.
  static std::vector<std::u16string> All(UriHistoryManager* history) {
    ComPtr<YzIStringArray> array;
    EXPECT_EQ(history->GetAll(array.Put()), S_OK);
    std::vector<std::u16string> entries;
    UINT count = 0;
    array->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      StringPtr text;
      array->GetAt(i, text.Put());
      entries.push_back(tab::TextOf(text.Get()));
    }
    return entries;
  }

  tw::testing::ScopedPlatformRoot root;
  tab_testing::TabModel model;
  ComPtr<UriHistoryManager> made_;
};

// The pages a load adds when they are missing, in sorted order.
const std::vector<std::u16string> kInternalPages = {u"chrome://components", u"chrome://media-internals",
                                                    u"chrome://settings", u"chrome://version"};

TEST_F(UriHistoryManagerTest, LoadingKeepsTheStoredOrderAndAddsTheMissingInternalPagesSorted) {
  Store({u"http://a.test/", u"chrome://settings"});
  auto history = Make();
  EXPECT_EQ(All(history.Get()), (std::vector<std::u16string>{u"http://a.test/", u"chrome://settings",
                                                              u"chrome://components", u"chrome://media-internals",
                                                              u"chrome://version"}));
}

TEST_F(UriHistoryManagerTest, AddMovesAnAddressToTheFrontAndKeepsFiftyEntries) {
  Store({});
  auto history = Make();
  history->Add(u"http://b.test/");
  history->Add(u"http://a.test/");
  history->Add(u"http://b.test/");
  auto entries = All(history.Get());
  // The second b.test moves the first one instead of adding a row: two addresses and the four
  // internal pages make six.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0], u"http://b.test/");
  EXPECT_EQ(entries[1], u"http://a.test/");

  // Sixty new addresses overflow the fifty places. 59 stands in front and 10 at the back; 0 to 9,
  // the two earlier addresses and the internal pages have dropped off the end.
  for (int i = 0; i < 60; ++i) history->Add(tw::WideFormat(u"http://%d.test/", i).c_str());
  entries = All(history.Get());
  ASSERT_EQ(entries.size(), UriHistoryManager::kMaxEntries);
  EXPECT_EQ(entries.front(), u"http://59.test/");
  EXPECT_EQ(entries.back(), u"http://10.test/");
  EXPECT_EQ(history->Add(nullptr), E_INVALIDARG);
}

TEST_F(UriHistoryManagerTest, RemoveAtTakesOnlyAPositionInsideTheList) {
  Store({u"http://a.test/", u"http://b.test/"});
  auto history = Make();  // two entries and the four internal pages
  // Six entries allow the positions 0 to 5. Text that is not wholly a number, or a number too
  // large to hold, gives E_INVALIDARG; a readable number outside the list, such as -1 or 6, gives
  // E_OUTOFMEMORY. None of them removes an entry.
  const struct {
    const char16_t* index;
    HRESULT result;
  } cases[] = {{u"x", E_INVALIDARG},          {u"", E_INVALIDARG},      {u"99999999999999999999", E_INVALIDARG},
               {u"1x", E_INVALIDARG},         {u"-1", E_OUTOFMEMORY},   {u"6", E_OUTOFMEMORY},
               {nullptr, E_INVALIDARG}};
  for (const auto& c : cases) EXPECT_EQ(history->RemoveAt(c.index), c.result) << (c.index ? tw::Utf16ToUtf8(c.index) : "null");
  EXPECT_EQ(All(history.Get()).size(), 6u);
  EXPECT_EQ(history->RemoveAt(u"0"), S_OK);
  EXPECT_EQ(All(history.Get()).front(), u"http://b.test/");
}

TEST_F(UriHistoryManagerTest, FindMatchesWithoutRegardToCaseAndGivesPositionsInTheWholeList) {
  Store({u"http://Example.test/a", u"http://other.test/", u"http://example.test/b"});
  auto history = Make();
  ComPtr<YzIArray> found;
  ASSERT_EQ(history->Find(u"EXAMPLE", found.Put()), S_OK);
  UINT count = 0;
  found->GetCount(&count);
  ASSERT_EQ(count, 2u);
  std::vector<std::u16string> rows;
  for (UINT i = 0; i < count; ++i) {
    UnknownPtr item;
    found->GetAt(i, item.Put());
    auto row = item.As<YzIStringDictionary>();
    StringPtr id, uri;
    row->GetValue(u"id", id.Put());
    row->GetValue(u"uri", uri.Put());
    rows.push_back(tab::TextOf(id.Get()) + u" " + tab::TextOf(uri.Get()));
  }
  // The second match has id 2, not 1, because other.test at position 1 is counted though it does
  // not match. The id can therefore go straight to RemoveAt. The addresses keep their own case.
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"0 http://Example.test/a", u"2 http://example.test/b"}));
  // An empty text matches the whole list: three stored entries and four internal pages.
  ASSERT_EQ(history->Find(u"", found.Put()), S_OK);
  found->GetCount(&count);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(history->Find(nullptr, found.Put()), E_INVALIDARG);
  EXPECT_EQ(history->Find(u"", nullptr), E_POINTER);
}

TEST_F(UriHistoryManagerTest, FinalizeWritesTheListAndRemovesTheKeysItNoLongerUses) {
  Store({u"1", u"2", u"3", u"4", u"5"});
  auto history = Make();
  // Clear also drops the internal pages, so only the three added entries are left to write, newest
  // first: a, b, c.
  history->Clear();
  history->Add(u"c");
  history->Add(u"b");
  history->Add(u"a");
  Finalize();
  auto& values = model.properties.values;
  EXPECT_EQ(values[u"client.AddresBarHistory-URLCount"], u"3");
  EXPECT_EQ(values[u"client.AddresBarHistory-SD0"], u"a");
  EXPECT_EQ(values[u"client.AddresBarHistory-SD2"], u"c");
  // Five values were stored and three are written, so SD3 and SD4 must go. count is used because
  // operator[] would create them.
  EXPECT_EQ(values.count(u"client.AddresBarHistory-SD3"), 0u);
  EXPECT_EQ(values.count(u"client.AddresBarHistory-SD4"), 0u);
}

TEST_F(UriHistoryManagerTest, ClearingAtExitLeavesOnlyTheInternalPagesForTheNextStart) {
  Store({u"http://a.test/"});
  model.properties.values[u"client.PersonalInfoSetting-AddressBar"] = u"true";
  // The returned pointer is dropped on purpose: `made_` keeps the manager subscribed, so it
  // answers the Finalize that follows.
  Make();
  Finalize();
  EXPECT_EQ(model.properties.values[u"client.AddresBarHistory-URLCount"], u"0");
  // The second manager loads a count of 0, so what it lists can only be the pages added by
  // loading.
  model.properties.values.erase(u"client.PersonalInfoSetting-AddressBar");
  EXPECT_EQ(All(Make().Get()), kInternalPages);
}

TEST_F(UriHistoryManagerTest, ClearHistoryEventEmptiesTheListButNotTheSettings) {
  Store({u"http://a.test/"});
  auto history = Make();
  tab::FireNow(u"AddressBar.ClearHistory", tab::MakeParameters({}).Get());
  EXPECT_TRUE(All(history.Get()).empty());
  // The stored value outlives the event because no Finalize has been fired since.
  EXPECT_EQ(model.properties.values[u"client.AddresBarHistory-SD0"], u"http://a.test/");
}

}  // namespace
