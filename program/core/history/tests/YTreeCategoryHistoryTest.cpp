#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventService.h"
#include "FakeHistoryStore.h"
#include "ScopedTimeZone.h"
#include "TabModelSupport.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "legacy/YTreeCategoryHistory.h"
#include "ombrixlib/YTreeCtrl.h"
#include "platform/testing/TestWindow.h"

namespace {

using history::LocalDate;
using history::YTreeCategoryHistory;
using history_testing::FakeHistory;
using history_testing::ScopedTimeZone;

// Wednesday 10 June 2026 in Los Angeles, a zone west of UTC with daylight saving in force.
constexpr LocalDate kWednesday{2026, 6, 10};
// Local noon of the date, and 20:00 (03:00 UTC on the next day).
long long NoonOf(const LocalDate& date) { return history::RangeOfDay(date).from + 12 * 3600; }
long long EveningOf(const LocalDate& date) { return history::RangeOfDay(date).from + 20 * 3600; }

class YTreeCategoryHistoryTest : public ::testing::Test {
 protected:
  YTreeCategoryHistoryTest() {
    core.Add("EventService", ComPtr<YzIEventService>(events.Get()).Detach());
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    plugins.Add("HistoryManager", static_cast<YzIHistoryManager*>(&store));
    RECT rect{0, 0, 200, 300};
    tree.Create(WS_CHILD | WS_VISIBLE, &rect, parent, 1);
  }
  void Make() {
    category = std::make_unique<YTreeCategoryHistory>(tree);
    category->SetToday(kWednesday);
    category->SetRoot(tree.InsertItem(u"インターネットの履歴", 2, 2, TVI_ROOT, TVI_LAST));
    category->Build();
  }
  void Visit(const char16_t* id, const std::u16string& name, long long when) {
    store.entries.push_back({id, u"https://" + std::u16string(id) + u".example/", name, when});
  }
  std::vector<std::u16string> Children(HTREEITEM row) {
    std::vector<std::u16string> texts;
    for (HTREEITEM child = tree.GetChildItem(row); child; child = tree.GetNextSiblingItem(child))
      texts.emplace_back(tree.GetItemText(child).c_str());
    return texts;
  }
  HTREEITEM Root() { return category->GetRoot(); }

  ScopedTimeZone zone{"America/Los_Angeles"};
  ComPtr<EventService> events = EventService::Create();
  FakeHistory store;
  core_library::testing::TestPluginService plugins;
  TestServiceCore core;
  tw::testing::TestWindow parent;
  YTreeCtrl tree;
  std::unique_ptr<YTreeCategoryHistory> category;
};

TEST_F(YTreeCategoryHistoryTest, FoldersStandOldestFirstWithEveningVisitsInTheirLocalDay) {
  Visit(u"today", u"Today's page", EveningOf(kWednesday));
  Visit(u"monday", u"Monday's page", NoonOf(history::AddDays(kWednesday, -2)));
  Visit(u"ninedays", u"Older page", NoonOf(history::AddDays(kWednesday, -9)));
  Visit(u"ancient", u"Too old", NoonOf(history::AddDays(kWednesday, -60)));
  Make();
  EXPECT_EQ(Children(Root()), (std::vector<std::u16string>{u"先週", u"月曜日", u"今日"}));
  category->ItemExpanding(category->Folder(0), TVE_EXPAND);
  EXPECT_EQ(Children(category->Folder(0)), (std::vector<std::u16string>{u"Today's page"}));
  category->ItemExpanding(category->Folder(8), TVE_EXPAND);
  EXPECT_EQ(Children(category->Folder(8)), (std::vector<std::u16string>{u"Older page"}));
}

TEST_F(YTreeCategoryHistoryTest, TodayRefillsAtEachExpansionAndOlderFoldersFillOnce) {
  Visit(u"a", u"A", NoonOf(kWednesday));
  Visit(u"b", u"", NoonOf(history::AddDays(kWednesday, -9)));
  Make();
  category->ItemExpanding(category->Folder(0), TVE_EXPAND);
  Visit(u"c", u"C", EveningOf(kWednesday));
  category->ItemExpanding(category->Folder(0), TVE_EXPAND);
  EXPECT_EQ(Children(category->Folder(0)), (std::vector<std::u16string>{u"A", u"C"}));
  category->ItemExpanding(category->Folder(8), TVE_EXPAND);
  Visit(u"d", u"D", NoonOf(history::AddDays(kWednesday, -9)));
  category->ItemExpanding(category->Folder(8), TVE_EXPAND);
  EXPECT_EQ(Children(category->Folder(8)), (std::vector<std::u16string>{u""}));  // an entry without a name
}

TEST_F(YTreeCategoryHistoryTest, WithoutVisitsTodayAnEmptyTodayStandsFirst) {
  Visit(u"monday", u"M", NoonOf(history::AddDays(kWednesday, -2)));
  Make();
  EXPECT_EQ(Children(Root()), (std::vector<std::u16string>{u"今日", u"月曜日"}));
}

TEST_F(YTreeCategoryHistoryTest, DeletingTodayEmptiesItAndDeletingAnOlderFolderRemovesIt) {
  Visit(u"a", u"A", NoonOf(kWednesday));
  Visit(u"b", u"B", NoonOf(history::AddDays(kWednesday, -9)));
  Visit(u"c", u"C", NoonOf(history::AddDays(kWednesday, -2)));
  Make();
  category->DeleteRow(category->Folder(0));
  EXPECT_EQ(Children(category->Folder(0)), std::vector<std::u16string>{});
  EXPECT_EQ(Children(Root()), (std::vector<std::u16string>{u"先週", u"月曜日", u"今日"}));
  category->DeleteRow(category->Folder(8));
  EXPECT_EQ(Children(Root()), (std::vector<std::u16string>{u"月曜日", u"今日"}));
  ASSERT_EQ(store.entries.size(), 1u);
  EXPECT_EQ(store.entries[0].id, u"c");
}

TEST_F(YTreeCategoryHistoryTest, RemoveHistoryEventEmptiesTheStoreAndLeavesOneEmptyToday) {
  Visit(u"a", u"A", NoonOf(kWednesday));
  Visit(u"b", u"B", NoonOf(history::AddDays(kWednesday, -9)));
  Make();
  tab::FireNow(u"HistoryManager.RemoveHistory", tab::MakeParameters({}).Get());
  EXPECT_TRUE(store.cleared);
  EXPECT_EQ(Children(Root()), (std::vector<std::u16string>{u"今日"}));
}

TEST_F(YTreeCategoryHistoryTest, InfoTipShowsTitleAndAddressOnceWhenTheyAreEqual) {
  Visit(u"same", u"https://same.example/", NoonOf(kWednesday));
  Visit(u"other", u"Other", EveningOf(kWednesday));
  Make();
  category->ItemExpanding(category->Folder(0), TVE_EXPAND);
  HTREEITEM same = tree.GetChildItem(category->Folder(0));
  HTREEITEM other = tree.GetNextSiblingItem(same);
  std::u16string tip;
  category->GetInfoTip(&tip, same, true, true);
  EXPECT_EQ(tip, u"https://same.example/");
  category->GetInfoTip(&tip, other, true, true);
  EXPECT_EQ(tip, u"Other\nhttps://other.example/");
  category->GetInfoTip(&tip, category->Folder(0), true, true);
  EXPECT_EQ(tip, u"");
}

}  // namespace
