/*
 * Tests the rows, tips and menus of the history tree on a real tree control, with a fixed date and
 * time zone. A test stores visits first and then calls Make, which inserts the root and builds the
 * day folders; pages appear in a folder when it is expanded. The expected lists give the children
 * of a row from top to bottom. The menu fixture adds menu files and a recording tab model, so that
 * a command's effect can be read as a list of opened addresses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "EventService.h"
#include "FakeHistoryStore.h"
#include "PropertyService.h"
#include "ScopedTimeZone.h"
#include "TabModelSupport.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIHistoryManager.h"
#include "XmlService.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "legacy/YTreeCategoryHistory.h"
#include "ombrixlib/YTreeCtrl.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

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

// The zone is the first member, so it is in force before the others are made and is put back last.
// The category refers to the tree and comes after it, so it is destroyed before it.
class YTreeCategoryHistoryTest : public ::testing::Test {
 protected:
  YTreeCategoryHistoryTest() {
    core.Add("EventService", ComPtr<YzIEventService>(events.Get()).Detach());
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    plugins.Add("HistoryManager", static_cast<YzIHistoryManager*>(&store));
    RECT rect{0, 0, 200, 300};
    tree.Create(WS_CHILD | WS_VISIBLE, &rect, parent, 1);
  }
  // Visits meant for the first build must be stored before this call. Later ones show only when a
  // folder is filled.
  void Make() {
    category = std::make_unique<YTreeCategoryHistory>(tree);
    // Fixing today must come before Build, which sorts the visits into folders by their distance
    // from it. Otherwise the expected weekday names would change with the day of the run.
    category->SetToday(kWednesday);
    category->SetRoot(tree.InsertItem(u"インターネットの履歴", 2, 2, TVI_ROOT, TVI_LAST));
    category->Build();
  }
  void Visit(const char16_t* id, const std::u16string& name, long long when) {
    store.entries.push_back({id, u"https://" + std::u16string(id) + u".example/", name, when});
  }
  // Lists the direct children only, in the order they stand, and gives an empty list for a row
  // that has none.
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
  // Two days before Wednesday 10 June is Monday the 8th, and nine days before is 1 June, in the
  // week before. The visit of sixty days ago has no folder at all. Today's visit is at 20:00 local
  // time, already Thursday in UTC, and must still stand under today.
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
  // Both late visits are stored after their folder was first expanded. The second expansion shows
  // the new one under today but not the one under the older folder.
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
  // An empty folder of today stands above the others, unlike one with visits, which stands last.
  EXPECT_EQ(Children(Root()), (std::vector<std::u16string>{u"今日", u"月曜日"}));
}

TEST_F(YTreeCategoryHistoryTest, DeletingTodayEmptiesItAndDeletingAnOlderFolderRemovesIt) {
  Visit(u"a", u"A", NoonOf(kWednesday));
  Visit(u"b", u"B", NoonOf(history::AddDays(kWednesday, -9)));
  Visit(u"c", u"C", NoonOf(history::AddDays(kWednesday, -2)));
  Make();
  // Index 0 is today and index 8 the folder of last week. The first keeps its row and loses its
  // pages, while the second goes altogether.
  category->DeleteRow(category->Folder(0));
  EXPECT_EQ(Children(category->Folder(0)), std::vector<std::u16string>{});
  EXPECT_EQ(Children(Root()), (std::vector<std::u16string>{u"先週", u"月曜日", u"今日"}));
  category->DeleteRow(category->Folder(8));
  EXPECT_EQ(Children(Root()), (std::vector<std::u16string>{u"月曜日", u"今日"}));
  // The deletions must reach the store too: of the three entries just the one of Monday is left.
  ASSERT_EQ(store.entries.size(), 1u);
  EXPECT_EQ(store.entries[0].id, u"c");
}

TEST_F(YTreeCategoryHistoryTest, RemoveHistoryEventEmptiesTheStoreAndLeavesOneEmptyToday) {
  Visit(u"a", u"A", NoonOf(kWednesday));
  Visit(u"b", u"B", NoonOf(history::AddDays(kWednesday, -9)));
  Make();
  // The event is fired through the event service and not called on the category, so this also
  // shows that the category listens to it.
  tab::FireNow(u"HistoryManager.RemoveHistory", tab::MakeParameters({}).Get());
  EXPECT_TRUE(store.cleared);
  EXPECT_EQ(Children(Root()), (std::vector<std::u16string>{u"今日"}));
}

TEST_F(YTreeCategoryHistoryTest, InfoTipShowsTitleAndAddressOnceWhenTheyAreEqual) {
  Visit(u"same", u"https://same.example/", NoonOf(kWednesday));
  Visit(u"other", u"Other", EveningOf(kWednesday));
  Make();
  category->ItemExpanding(category->Folder(0), TVE_EXPAND);
  // Pages stand by time here: the noon visit is the first child and the evening one its next
  // sibling.
  HTREEITEM same = tree.GetChildItem(category->Folder(0));
  HTREEITEM other = tree.GetNextSiblingItem(same);
  std::u16string tip;
  category->GetInfoTip(&tip, same, true, true);
  EXPECT_EQ(tip, u"https://same.example/");
  category->GetInfoTip(&tip, other, true, true);
  EXPECT_EQ(tip, u"Other\nhttps://other.example/");
  // The tip still holds the text of the previous row, so an empty result shows that it was cleared
  // and not just left alone.
  category->GetInfoTip(&tip, category->Folder(0), true, true);
  EXPECT_EQ(tip, u"");
}

// The tab model as far as the history's menus open pages: what was opened, in which group.
class RecordingGroup final : public tw::UncountedComObject<core_library::testing::NullTabGroup> {
 public:
  STDMETHODIMP GetTabCount(INT* count) override { return *count = tabs, S_OK; }
  // A new batch of pages is expected at this index, directly behind the group's existing tabs.
  int tabs = 3;
};

// One object serves as tab manager and as its controller, so GetTabController can hand out itself.
// Instead of opening tabs it keeps a line of text for each address.
class RecordingTabs final : public tw::UncountedComObject<core_library::testing::NullTabManager,
                                                          core_library::testing::NullTabController> {
 public:
  STDMETHODIMP GetTabController(YzITabController** controller) override {
    *controller = this;
    return S_OK;
  }
  STDMETHODIMP GetCurrentGroup(YzITabGroup** out) override { return *out = &group, S_OK; }
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup** out) override { return *out = &group, S_OK; }
  // Accepts only the group this object handed out and counts how often it is made current.
  STDMETHODIMP SetCurrentGroup(YzITabGroup* made) override { return made == &group ? (++currentSet, S_OK) : E_FAIL; }
  STDMETHODIMP OpenUri(LPCWSTR uri, YzITabGroup* in, YzIStringDictionary* options, YzITab**) override {
    opened.push_back(std::u16string(uri) + (in ? u" in group" : u"") + u" new=" + history::EntryText(options, u"new"));
    return S_OK;
  }
  STDMETHODIMP OpenTabsAnnounced(YzITabGroup* in, YzIArray* tabs, INT index) override {
    UINT count = 0;
    tabs->GetCount(&count);
    // Each element is a dictionary with its address under uri. One of another kind, or without an
    // address, is recorded as a question mark, so it shows in the comparison instead of being
    // passed over.
    for (UINT i = 0; i < count; ++i) {
      UnknownPtr item;
      tabs->GetAt(i, item.Put());
      ComPtr<YzIDictionary> tab = item.As<YzIDictionary>();
      UnknownPtr uri;
      if (tab) tab->GetValue(u"uri", uri.Put());
      ComPtr<YzIString> text = uri.As<YzIString>();
      opened.push_back(GetStdStringFromInterface(text.Get(), u"?") + u" at " + tw::Utf8ToUtf16(std::to_string(index)));
    }
    return in == &group ? S_OK : E_FAIL;
  }
  RecordingGroup group;
  std::vector<std::u16string> opened;
  int currentSet = 0;
};

class HistoryMenuTest : public YTreeCategoryHistoryTest {
 protected:
  // The base constructor has already made the tree and the core. The services and menu files must
  // be in place before the tests ask for menus, and Make comes last, after the three visits.
  HistoryMenuTest() {
    core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&skin));
    core.Add("XmlService", ComPtr<YzIXmlService>(xml.Get()).Detach());
    core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs));
    // The folder is a path set at build time, so the tests read menu files from disk through the
    // skin's address table.
    const std::u16string menus = tw::Utf8ToUtf16(PANEL_MENU_FOLDER);
    skin.files[u"menu://Panel/HistoryFolder.xml"] = menus + u"/HistoryFolder.xml";
    skin.files[u"menu://Panel/HistoryItem.xml"] = menus + u"/HistoryItem.xml";
    Visit(u"a", u"A", NoonOf(kWednesday));
    Visit(u"b", u"B", EveningOf(kWednesday));
    Visit(u"old", u"Old", NoonOf(history::AddDays(kWednesday, -9)));
    Make();
  }
  ~HistoryMenuTest() override {
    // The fakes below go before the base's plug-in list and service core do.
    category.reset();
    plugins.Remove("TabManager");
    // This runs for tests that never added the popup plug-in as well, so Remove must accept a name
    // that is not in the list.
    plugins.Remove("XmlWidgetPopup");
    core.Remove("GraphicResourceService");
  }
  // Reduces a menu to its event names, with a dash for each separator, so that the order of the
  // entries can be compared without their labels.
  std::vector<std::u16string> Events(HTREEITEM row) {
    std::vector<std::u16string> events;
    for (const auto& [name, event] : category->MenuEntries(row)) events.push_back(name == u"-" ? u"-" : event);
    return events;
  }

  core_library::testing::FakeSkinResources skin;
  ComPtr<XmlService> xml = XmlService::Create();
  ComPtr<PropertyService> properties = PropertyService::Create();
  RecordingTabs tabs;
  UnknownPtr popup = UnknownPtr(static_cast<YzITabManager*>(&tabs));  // any object stands for the popup plug-in
};

TEST_F(HistoryMenuTest, FoldersAndPagesReadTheirOwnMenuFilesWhileThePopupPlugInIsThere) {
  category->ItemExpanding(category->Folder(0), TVE_EXPAND);
  HTREEITEM page = tree.GetChildItem(category->Folder(0));
  EXPECT_TRUE(category->MenuEntries(page).empty());  // no popup plug-in: no menu
  EXPECT_FALSE(category->ShowContextMenu(page, 1));
  plugins.Add("XmlWidgetPopup", popup.Get());
  EXPECT_EQ(Events(category->Folder(0)), (std::vector<std::u16string>{u"open-all-to-group", u"-", u"delete"}));
  EXPECT_EQ(Events(page), (std::vector<std::u16string>{u"open-tab", u"open-group", u"-", u"delete"}));
  EXPECT_TRUE(category->MenuEntries(Root()).empty());  // the root has no record
  EXPECT_TRUE(category->ShowContextMenu(Root(), 16));
  EXPECT_TRUE(category->ShowContextMenu(page, 7));  // neither keyboard nor mouse: nothing shown
  // The address is pointed at a path with no file. The next request comes back empty, so entries
  // from the earlier reading are not reused.
  skin.files[u"menu://Panel/HistoryItem.xml"] = u"/nonexistent/HistoryItem.xml";
  EXPECT_TRUE(category->MenuEntries(page).empty());
}

// A row's menu is a window of its own over everything, not a part of the panel: opened at the
// pointer near the panel's right edge it reaches past the panel and its window, stays on the
// screen's work area, and shows each of its labels whole.
TEST_F(HistoryMenuTest, ARowsMenuIsATopLevelWindowAtThePointerThatReachesPastThePanel) {
  plugins.Add("XmlWidgetPopup", popup.Get());
  RECT panel{};
  GetWindowRect(parent, &panel);
  // The pointer stands 10 pixels inside the panel's right edge, so a menu wider than that has to
  // reach past it.
  SetCursorPos(int(panel.right) - 10, int(panel.top) + 30);
  struct Shown {
    // Set to true so that the check for a top-level window passes only if the script has really
    // looked at the window.
    bool child = true;
    RECT rect{};
    std::vector<std::pair<LONG, LONG>> inkAndItemRight;
  };
  std::optional<Shown> shown;
  // The script runs while the menu is open, when ShowContextMenu has not yet returned. It
  // therefore measures everything on the spot and leaves the result in a variable outside.
  tw::SetMenuScript([&](const tw::PopupMenuInfo& info) {
    Shown s;
    s.child = (GetWindowLongPtrW(info.window, GWL_STYLE) & WS_CHILD) != 0;
    GetWindowRect(info.window, &s.rect);
    HDC dc = GetDC(info.window);
    for (const tw::PopupMenuItemInfo& item : info.items) {
      if (item.type & MFT_SEPARATOR) continue;
      // The item's rectangle is in screen coordinates and the device context starts at the
      // window's corner, so the window's position is subtracted.
      RECT r = item.screenRect;
      OffsetRect(&r, -s.rect.left, -s.rect.top);
      // Becomes the rightmost column with a pixel that is not menu background; -1 stands for an
      // item with nothing drawn in it.
      LONG ink = -1;
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
          if (GetPixel(dc, int(x), int(y)) != GetSysColor(COLOR_MENU)) ink = std::max(ink, x);
      s.inkAndItemRight.emplace_back(ink, r.right);
    }
    ReleaseDC(info.window, dc);
    shown = s;
    // The menu waits for input, so the script sends the Escape key down and up to close it and let
    // the call return.
    tw::InjectKey(VK_ESCAPE, true);
    tw::InjectKey(VK_ESCAPE, false);
  });
  EXPECT_TRUE(category->ShowContextMenu(category->Folder(0), 1));
  // The script refers to local variables of this test and must not stay installed after it.
  tw::SetMenuScript(nullptr);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->child);
  // The menu's upper left corner must be exactly at the pointer, with the same offsets as in the
  // cursor call above.
  EXPECT_EQ(shown->rect.left, panel.right - 10);
  EXPECT_EQ(shown->rect.top, panel.top + 30);
  EXPECT_GT(shown->rect.right, panel.right) << "the menu ends at its panel";
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(shown->rect.left >= work.left && shown->rect.top >= work.top && shown->rect.right <= work.right &&
              shown->rect.bottom <= work.bottom);
  ASSERT_EQ(shown->inkAndItemRight.size(), 2u);  // the folder's two entries, past the separator
  // With an item ending at 200, the label's room ends at 184 and its last column is 183. The ink
  // must stop at 182 or before, since ink in the very last column would mean a label that was cut
  // off.
  for (const auto& [ink, itemRight] : shown->inkAndItemRight) {
    EXPECT_GT(ink, 0);
    // The label's room ends 16 pixels inside its item.
    EXPECT_LT(ink, itemRight - 17) << "a label is cut at its item's end";
  }
}

TEST_F(HistoryMenuTest, MenuCommandsOpenPagesInTabsOrGroupsAndAFoldersPagesAfterTheGroupsTabs) {
  // This setting is what gives the later commands on a single page their new=true.
  properties->SetValue(u"client.PersonalBar-OpenInNewWindow", u"true");
  HTREEITEM older = category->Folder(8);
  // A folder not yet filled is filled first; its pages open after the group's three tabs.
  EXPECT_TRUE(category->RunMenuEvent(older, u"open-all-to-group"));
  EXPECT_EQ(tabs.opened, (std::vector<std::u16string>{u"https://old.example/ at 3"}));
  // Opening into a group also makes that group the current one, once per command.
  EXPECT_EQ(tabs.currentSet, 1);
  tabs.opened.clear();
  category->ItemExpanding(category->Folder(0), TVE_EXPAND);
  HTREEITEM page = tree.GetChildItem(category->Folder(0));
  // The answer false means that the event does not fit the row, and nothing is opened: the record
  // below holds just the two commands that follow.
  EXPECT_FALSE(category->RunMenuEvent(page, u"open-all-to-group"));  // a page is no folder
  EXPECT_TRUE(category->RunMenuEvent(page, u"open-tab"));
  EXPECT_TRUE(category->RunMenuEvent(page, u"open-group"));
  EXPECT_EQ(tabs.opened, (std::vector<std::u16string>{u"https://a.example/ new=true", u"https://a.example/ in group new=true"}));
  // The count went from 1 to 2 over the two page commands, so just one of them set the current
  // group.
  EXPECT_EQ(tabs.currentSet, 2);
  EXPECT_TRUE(category->RunMenuEvent(page, u"delete"));
  EXPECT_EQ(Children(category->Folder(0)), (std::vector<std::u16string>{u"B"}));
  EXPECT_TRUE(category->RunMenuEvent(page, u"unknown"));
}

}  // namespace
