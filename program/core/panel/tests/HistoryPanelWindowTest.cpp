/*
 * Checks how the history's days are cut in local time, and the panel that shows them as folders.
 * The first tests call the day functions directly. The others fix the time zone and the current
 * moment, fill a fake history with visits, make the window and drive it by click events, menu
 * commands or the search box, then read the tree's rows. Folders get their pages when they are
 * opened, so a visit added later shows only after the next opening or rebuild.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PanelTreeTestSupport.h"
#include "ScopedTimeZone.h"
#include "platform/testing/VirtualClock.h"
#include "trees/HistoryPanelWindow.h"

namespace {

using panel::DayCategory;
using panel::HistoryPanelWindow;
using history_testing::ScopedTimeZone;

// The day of the week stays 0, since the conversion to a file time ignores it.
SYSTEMTIME Date(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0) {
  return SYSTEMTIME{year, month, 0, day, hour, minute, 0, 0};
}

// Seconds since 1970 of a UTC wall-clock time.
long long UtcSeconds(const SYSTEMTIME& time) {
  // A file time counts steps of 100 nanoseconds from 1601. The subtracted number is the distance
  // from there to 1970, and ten million steps make a second.
  FILETIME file{};
  SystemTimeToFileTime(&time, &file);
  return (tw::FileTimeToInt64(file) - 116444736000000000LL) / 10000000;
}

// The history store over a list of visits; a walk and a range answer by "lastvisit".
class FakeHistory final : public tw::UncountedComObject<core_library::testing::NullHistoryManager> {
 public:
  struct Visit {
    std::u16string id, uri, name;
    long long lastVisit;
  };
  // Copies the matching visits, so removing entries during a walk does not disturb it. The range
  // takes in its start but not its end, so a visit at midnight belongs to one day only. The walk
  // follows the order of the list, not the time.
  STDMETHODIMP FindFirst(LONGLONG from, LONGLONG to) override {
    walk_.clear();
    for (const Visit& v : visits)
      if (v.lastVisit >= from && v.lastVisit < to) walk_.push_back(v);
    return walk_.empty() ? S_FALSE : S_OK;
  }
  // Each call uses up one entry. S_FALSE ends the walk and leaves the caller's pointer as it was.
  STDMETHODIMP FindNext(YzIStringDictionary** entry) override {
    if (walk_.empty()) return S_FALSE;
    *entry = Entry(walk_.front());
    walk_.erase(walk_.begin());
    return S_OK;
  }
  // Oldest first, as the store answers.
  STDMETHODIMP GetUrisInRange(LONGLONG from, LONGLONG to, YzIStringArray** uris) override {
    std::vector<Visit> inRange;
    for (const Visit& v : visits)
      if (v.lastVisit >= from && v.lastVisit < to) inRange.push_back(v);
    // Visits at the same second keep the order in which the test added them.
    std::stable_sort(inRange.begin(), inRange.end(), [](const Visit& a, const Visit& b) { return a.lastVisit < b.lastVisit; });
    auto list = YziStringArray::Create();
    for (const Visit& v : inRange) list->Add(v.uri.c_str());
    *uris = ComPtr<YzIStringArray>(std::move(list)).Detach();
    return S_OK;
  }
  STDMETHODIMP Get(LPCWSTR uri, YzIStringDictionary** entry) override {
    for (const Visit& v : visits)
      if (v.uri == uri) return *entry = Entry(v), S_OK;
    return S_FALSE;
  }
  // An unknown id also answers S_OK and leaves the pointer untouched, so a caller has to look at
  // the entry and not only at the result. The menu test with "gone" depends on this.
  STDMETHODIMP GetById(LPCWSTR id, YzIStringDictionary** entry) override {
    for (const Visit& v : visits)
      if (v.id == id) *entry = Entry(v);
    return S_OK;
  }
  // Notes the ids in the order of the calls, so a test can check which pages were deleted and in
  // which order.
  STDMETHODIMP RemoveEntry(LPCWSTR id) override {
    std::erase_if(visits, [&](const Visit& v) { return v.id == id; });
    removed.push_back(id);
    return S_OK;
  }

  std::vector<Visit> visits;
  std::vector<std::u16string> removed;

 private:
  static YzIStringDictionary* Entry(const Visit& v) {
    // A new dictionary for each call, whose reference passes to the caller; changing it does not
    // touch the visit.
    auto entry = YziStringDictionary::Create();
    entry->SetValue(u"id", v.id.c_str());
    entry->SetValue(u"uri", v.uri.c_str());
    entry->SetValue(u"name", v.name.c_str());
    return ComPtr<YzIStringDictionary>(std::move(entry)).Detach();
  }
  std::vector<Visit> walk_;
};

// The tab's folders take their visit times from the history's local days.
TEST(HistoryDaysTest, DaysRunFromLocalMidnightToTheNextInUtcAcrossDaylightSaving) {
  // Only year, month and day go in; the range comes back in UTC seconds, with the end outside the
  // day.
  const auto rangeOf = [](const SYSTEMTIME& date) { return history::RangeOfDay({date.wYear, date.wMonth, date.wDay}); };
  ScopedTimeZone berlin("Europe/Berlin");
  const auto spring = rangeOf(Date(2026, 3, 29));  // clocks go forward: 23 hours
  // Midnight in Berlin is still UTC+1 on that date, so the day starts at 23:00 UTC the evening
  // before. It ends at UTC+2, at 22:00 UTC, which makes 23 hours.
  EXPECT_EQ(spring.from, UtcSeconds(Date(2026, 3, 28, 23)));
  EXPECT_EQ(spring.to - spring.from, 23 * 3600);
  const auto autumn = rangeOf(Date(2026, 10, 25));  // back: 25 hours
  // Starts at 22:00 UTC the day before and ends at 23:00 UTC, since the offset falls from two
  // hours to one in between.
  EXPECT_EQ(autumn.to - autumn.from, 25 * 3600);
  EXPECT_EQ(rangeOf(Date(2026, 10, 24)).to, autumn.from);  // no gap, no overlap
  EXPECT_EQ(autumn.to, rangeOf(Date(2026, 10, 26)).from);

  // Set while the Berlin zone is still in scope; the two are undone in reverse order at the end of
  // the test.
  ScopedTimeZone losAngeles("America/Los_Angeles");
  const auto winter = rangeOf(Date(2026, 12, 16));
  EXPECT_EQ(winter.from, UtcSeconds(Date(2026, 12, 16, 8)));
  EXPECT_EQ(winter.to, UtcSeconds(Date(2026, 12, 17, 8)));
}

TEST(HistoryDaysTest, DaysFallIntoTodayThisWeeksDaysAndTheFiveWeeksBefore) {
  // Today counts from 1 for Monday to 7 for Sunday. A day is in this week while daysBefore is less
  // than today, and its category is then weekday + 1: Saturday, 6, gives 7. Earlier days fit 9 +
  // (daysBefore - today) / 7, rounded down: 8 on a Monday gives 9 + 7/7 = 10, and 36 on a Tuesday
  // gives 9 + 34/7 = 13. Past 13 the answer is -1. For those earlier days the weekday plays no
  // part.
  struct Case {
    int daysBefore, today, weekday, category;
  } cases[] = {
      {0, 3, 3, 1},                  // today, whatever the day
      {1, 7, 6, 7}, {6, 7, 1, 2},    // on a Sunday, Saturday back to Monday
      {1, 1, 0, 9},                  // on a Monday, yesterday is last week
      {7, 1, 1, 9}, {8, 1, 0, 10},   // ...and a week before it the week before that
      {35, 1, 1, 13}, {36, 1, 0, -1},  // 36 days ago: gone on a Monday
      {36, 2, 0, 13},                // but shown on a Tuesday
      {41, 7, 0, 13}, {42, 7, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DayCategory(c.daysBefore, c.today, c.weekday), c.category) << c.daysBefore << " " << c.today;
}

// The panel over the fake history, in a zone and at a moment of the test's.
class HistoryPanelFixture : public ::testing::Test {
 protected:
  // The zone is set before the clock and both before the window exists, because the window works
  // out "today" from them.
  HistoryPanelFixture(const char* zoneName, const SYSTEMTIME& nowUtc, int offsetHours)
      : zone(zoneName), clock(1000000, FileTimeOf(nowUtc)), utcOffsetHours(offsetHours) {
    services.plugins.Add("HistoryManager", static_cast<YzIHistoryManager*>(&history));
    services.Set(u"client.HistoryPanelSetting-UseSearchBox", u"true");
    services.WriteSkinPictures({"widget/common/FolderGray.png", "widget/common/ExpandedFolderGray.png"});
  }
  // The window is a member declared last, so it is destroyed after this body but before the
  // history and the services. One test has already removed the manager itself, so this may find
  // nothing to remove.
  ~HistoryPanelFixture() override { services.plugins.Remove("HistoryManager"); }

  static std::int64_t FileTimeOf(const SYSTEMTIME& utc) {
    FILETIME file{};
    SystemTimeToFileTime(&utc, &file);
    return tw::FileTimeToInt64(file);
  }
  // A visit at a local wall-clock time of the test's month, whose offset from UTC the test gives.
  void Visit(const char16_t* id, const char16_t* name, int day, int hour, int minute = 0) {
    // Takes the local time as if it were UTC and then subtracts the offset: 23:30 on the 16th at
    // -8 becomes 07:30 UTC on the 17th. The offset is one fixed number, so a visit from before a
    // clock change has to be added with its UTC time directly.
    const long long local = UtcSeconds(Date(month, WORD(day), WORD(hour), WORD(minute)));
    history.visits.push_back({id, std::u16string(u"http://") + id + u".example/", name, local - utcOffsetHours * 3600});
  }
  std::vector<std::u16string> Titles(int parent) {
    std::vector<std::u16string> titles;
    for (const auto& item : window->Tree().Items())
      if (item.parentIndex == parent) titles.push_back(item.title);
    return titles;
  }
  // Finds the first row with the title, so a test that uses it needs titles that differ.
  int Row(const std::u16string& title) {
    const auto& items = window->Tree().Items();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].title == title) return int(i);
    return -1;
  }
  // Sends the opposite of the row's present state, so calling it twice opens and closes again. The
  // folder is named by its row index alone, without an id.
  void Toggle(const std::u16string& title) {
    const int row = Row(title);
    ASSERT_GE(row, 0) << tw::Utf16ToUtf8(title);
    const bool open = !window->Tree().IsExpanded(row);
    auto parameters = YziStringDictionary::Create();
    parameters->SetValue(u"type", u"1");
    parameters->SetValue(u"treeItemIndex", tw::Utf8ToUtf16(std::to_string(row)).c_str());
    parameters->SetValue(u"state", open ? u"expanded" : u"collapsed");
    services.events->FireEventNow(u"HistoryPanelWindow.ItemSelected", static_cast<YzIStringDictionary*>(parameters.Get()),
                                  nullptr);
    tw::testing::PumpMessages();
  }
  void Make() {
    window = std::make_unique<HistoryPanelWindow>();
    window->Create();
  }

  // Hides the global function of the same name within the fixture, with the year fixed at 2026.
  // Where the tests need a full date they write ::Date.
  static SYSTEMTIME Date(WORD month, WORD day, WORD hour, WORD minute) { return ::Date(2026, month, day, hour, minute); }

  // The order counts: zone and clock are made first and destroyed last, the window the other way
  // round.
  ScopedTimeZone zone;
  tw::testing::VirtualClock clock;
  int utcOffsetHours;
  WORD month = 12;
  panel_testing::PanelServices services;
  FakeHistory history;
  std::unique_ptr<HistoryPanelWindow> window;
};

// A Wednesday evening west of UTC, where the latest visits already have tomorrow's UTC date:
// 2026-12-16, 23:45 in Los Angeles (UTC-8).
class HistoryPanelWindowTest : public HistoryPanelFixture {
 protected:
  HistoryPanelWindowTest() : HistoryPanelFixture("America/Los_Angeles", ::Date(2026, 12, 17, 7, 45), -8) {}
};

// The Monday after the clocks went back in Berlin: 2026-10-26, 09:00 (UTC+1; the Sunday before
// had 25 hours, its first two of UTC+2).
class HistoryAcrossDaylightSavingTest : public HistoryPanelFixture {
 protected:
  HistoryAcrossDaylightSavingTest() : HistoryPanelFixture("Europe/Berlin", ::Date(2026, 10, 26, 8, 0), 1) {
    // Visit builds its dates from this month, which is December unless changed.
    month = 10;
  }
};

TEST_F(HistoryAcrossDaylightSavingTest, VisitsAroundMidnightFallOnTheirLocalDays) {
  // The UTC date is Sunday's, so grouping by UTC would put this visit into last week.
  Visit(u"early", u"Just after midnight", 26, 0, 30);  // Sunday 23:30 in UTC
  Visit(u"late", u"Sunday night", 25, 23, 30);
  // 22:30 UTC is 00:30 on Sunday, still at UTC+2. Visit would subtract one hour only and land at
  // 01:30, so the time is given in UTC.
  history.visits.push_back({u"first", u"http://first.example/", u"Sunday's first hour", UtcSeconds(::Date(2026, 10, 24, 22, 30))});
  // Saturday 23:59 was still summer time (UTC+2).
  history.visits.push_back({u"saturday", u"http://saturday.example/", u"Saturday night", UtcSeconds(::Date(2026, 10, 24, 21, 59))});
  Make();
  // On a Monday yesterday is last week.
  EXPECT_EQ(Titles(0), (std::vector<std::u16string>{u"今日", u"先週"}));
  Toggle(u"今日");
  EXPECT_EQ(Titles(Row(u"今日")), (std::vector<std::u16string>{u"Just after midnight"}));
  Toggle(u"先週");
  // Sunday's 25 hours and Saturday, oldest first within each day, the newest day first.
  EXPECT_EQ(Titles(Row(u"先週")), (std::vector<std::u16string>{u"Sunday's first hour", u"Sunday night", u"Saturday night"}));
}

// Covers the grouping, the order within a day, and that only one day folder is open at a time.
TEST_F(HistoryPanelWindowTest, VisitsAreGroupedByLocalDayWithTodayAlwaysThere) {
  Visit(u"late", u"Late tonight", 16, 23, 30);  // already Thursday in UTC
  Visit(u"morning", u"This morning", 16, 0, 10);
  Visit(u"tuesday", u"Tuesday night", 15, 23, 50);
  Visit(u"monday", u"Monday", 14, 9);
  // Six days before a Wednesday, which is 3: 9 + (6 - 3) / 7 gives 9, last week.
  Visit(u"lastweek", u"Last week", 10, 12);
  // Fifteen days before: 9 + (15 - 3) / 7 gives 10, the folder for two weeks ago.
  Visit(u"old", u"Long ago", 1 , 12);  // December 1st: two weeks ago
  Make();
  const std::u16string today = u"今日", tuesday = u"火曜日", monday = u"月曜日";
  EXPECT_EQ(Titles(-1), (std::vector<std::u16string>{u"インターネットの履歴"}));
  EXPECT_EQ(Titles(0), (std::vector<std::u16string>{today, tuesday, monday, u"先週", u"2週間前"}));

  Toggle(today);
  EXPECT_EQ(Titles(Row(today)), (std::vector<std::u16string>{u"This morning", u"Late tonight"}));  // oldest first
  Toggle(tuesday);  // opening one closes the others
  EXPECT_EQ(Titles(Row(tuesday)), (std::vector<std::u16string>{u"Tuesday night"}));
  EXPECT_FALSE(window->Tree().IsExpanded(Row(today)));

  // After a rebuild Tuesday is open again with its pages.
  window->Refresh();
  EXPECT_TRUE(window->Tree().IsExpanded(Row(tuesday)));
  EXPECT_EQ(Titles(Row(tuesday)), (std::vector<std::u16string>{u"Tuesday night"}));
}

// Today has a folder even without visits, and what it shows must not be kept from an earlier
// opening.
TEST_F(HistoryPanelWindowTest, AnEmptyTodayIsShownAndRefilledOnEveryOpening) {
  Visit(u"monday", u"Monday", 14, 9);
  Make();
  ASSERT_EQ(Titles(0), (std::vector<std::u16string>{u"今日", u"月曜日"}));
  Toggle(u"今日");
  EXPECT_TRUE(Titles(Row(u"今日")).empty());
  // Closes the folder. The visit is added while it is closed, so only the next opening can bring
  // it in.
  Toggle(u"今日");
  Visit(u"now", u"Just now", 16, 23, 40);
  Toggle(u"今日");
  EXPECT_EQ(Titles(Row(u"今日")), (std::vector<std::u16string>{u"Just now"}));
}

TEST_F(HistoryPanelWindowTest, LongTitlesAreCutAndTheTipAddsTheAddress) {
  const std::u16string longTitle(101, u'x');
  // 01:00 and 02:00 UTC on the 17th are still the afternoon of the 16th in Los Angeles, so both
  // pages are under today.
  history.visits.push_back({u"long", u"http://long.example/", longTitle, UtcSeconds(::Date(2026, 12, 17, 1))});
  history.visits.push_back({u"exact", u"http://exact.example/", std::u16string(100, u'y'), UtcSeconds(::Date(2026, 12, 17, 2))});
  Make();
  Toggle(u"今日");
  const auto& items = window->Tree().Items();
  // 101 characters become 97 and three dots, while 100 stay as they are. The tip repeats the cut
  // title and not the full one.
  const auto& cut = items[std::size_t(Row(std::u16string(97, u'x') + u"..."))];
  EXPECT_EQ(cut.tip, std::u16string(97, u'x') + u"...\nhttp://long.example/");
  EXPECT_GE(Row(std::u16string(100, u'y')), 0);
}

TEST_F(HistoryPanelWindowTest, ASearchListsMatchingPagesFlatByTitleOrAddress) {
  Visit(u"news", u"Morning News", 16, 8);
  Visit(u"weather", u"Forecast", 15, 8);  // its address holds "weather"
  Visit(u"other", u"Other", 14, 8);
  Make();
  // Capitals on purpose: the address holds the word in small letters, and case must not matter.
  SetWindowTextW(window->EditWindow(), u"WEATHER");
  // Return starts the search without the wait that typing alone would need.
  SendMessageW(window->EditWindow(), WM_KEYDOWN, VK_RETURN, 0);
  tw::testing::PumpMessages();
  EXPECT_EQ(Titles(-1), (std::vector<std::u16string>{u"Forecast"}));
  SetWindowTextW(window->EditWindow(), u"example");  // in every address, listed newest day first
  SendMessageW(window->EditWindow(), WM_KEYDOWN, VK_RETURN, 0);
  tw::testing::PumpMessages();
  EXPECT_EQ(Titles(-1), (std::vector<std::u16string>{u"Morning News", u"Forecast", u"Other"}));
  SetWindowTextW(window->EditWindow(), u"");  // the full tree at once
  // No messages are pumped here, so the tree has to be back when setting the empty text returns.
  EXPECT_EQ(Titles(-1), (std::vector<std::u16string>{u"インターネットの履歴"}));
}

// A folder is deleted by its row with an empty id, a page by its id with a row of -1.
TEST_F(HistoryPanelWindowTest, DeletingACategoryRemovesItsPagesAndItsFolder) {
  Visit(u"a", u"A", 15, 8);
  Visit(u"b", u"B", 15, 9);
  Visit(u"c", u"C", 14, 9);
  Make();
  window->RunMenuCommand(u"delete", u"", Row(u"火曜日"));
  // The folder's pages are removed one by one, in the order of their visit times.
  EXPECT_EQ(history.removed, (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(Titles(0), (std::vector<std::u16string>{u"今日", u"月曜日"}));
  window->RunMenuCommand(u"delete", u"c", -1);
  // Monday's last page has gone and its folder with it; today stays although it is empty.
  EXPECT_EQ(Titles(0), (std::vector<std::u16string>{u"今日"}));
}

TEST_F(HistoryPanelWindowTest, ContextMenusComeFromTheSkinsFilesWhileThePopupPlugInIsThere) {
  Visit(u"a", u"A", 15, 8);
  Make();
  const int folder = static_cast<int>(panel::PanelTreeItemKind::Folder), page = static_cast<int>(panel::PanelTreeItemKind::Item);
  EXPECT_TRUE(window->MenuEntries(u"", folder).empty());  // no popup plug-in
  // Only its presence under the name counts here. Any object will do, and the test removes it
  // before it goes out of scope.
  panel_testing::FakeStore anything;
  services.plugins.Add("XmlWidgetPopup", static_cast<YzIBookmarkManagerV3*>(&anything));
  const std::u16string menus = tw::Utf8ToUtf16(PANEL_MENU_FOLDER);
  // Maps the skin's menu addresses to the menu files on disk, so the expected entries below must
  // agree with those files.
  services.skin.files[u"menu://Panel/HistoryFolder.xml"] = menus + u"/HistoryFolder.xml";
  services.skin.files[u"menu://Panel/HistoryItem.xml"] = menus + u"/HistoryItem.xml";
  auto events = [&](const std::u16string& id, int kind) {
    std::vector<std::u16string> names;
    // Separators have the name "-" and are kept as such, so their places are checked too.
    for (const auto& [name, event] : window->MenuEntries(id, kind)) names.push_back(name == u"-" ? u"-" : event);
    return names;
  };
  EXPECT_EQ(events(u"", folder), (std::vector<std::u16string>{u"open-all-to-group", u"-", u"delete"}));
  EXPECT_EQ(events(u"a", page), (std::vector<std::u16string>{u"open-tab", u"open-group", u"-", u"delete"}));
  // The root is a folder by its kind as well, so it can only be told apart by its id.
  EXPECT_TRUE(events(u"INTERNET_HISTORY", folder).empty());  // the root has none
  EXPECT_TRUE(events(u"", static_cast<int>(panel::PanelTreeItemKind::TextItem)).empty());
  services.plugins.Remove("XmlWidgetPopup");
}

TEST_F(HistoryPanelWindowTest, PagesOpenAsTheSettingsSayButAMiddleClickAlwaysInANewTab) {
  panel_testing::RecordingTabs tabs;
  services.plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs));
  services.Set(u"client.HistoryPanelSetting-ActivateNewWindow", u"true");
  Visit(u"a", u"A", 16, 8);
  Make();
  Toggle(u"今日");
  auto open = [&](const char16_t* eventName) {
    auto parameters = YziStringDictionary::Create();
    // The click carries the page's address itself, so nothing is looked up in the history.
    parameters->SetValue(u"type", u"0");
    parameters->SetValue(u"url", u"http://a.example/");
    services.events->FireEventNow(eventName, static_cast<YzIStringDictionary*>(parameters.Get()), nullptr);
    tw::testing::PumpMessages();
  };
  open(u"HistoryPanelWindow.ItemSelected");
  open(u"HistoryPanelWindow.ItemMiddleSelected");
  const auto& opened = tabs.controller().opened;
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].first, u"http://a.example/");
  // "new" is "false" although its setting was not set, and "activate" follows the setting made
  // above.
  EXPECT_EQ(opened[0].second, (panel_testing::Parameters{{u"new", u"false"}, {u"activate", u"true"}}));
  // The middle click changes "new" and leaves "activate" to the setting.
  EXPECT_EQ(opened[1].second, (panel_testing::Parameters{{u"new", u"true"}, {u"activate", u"true"}}));
  services.plugins.Remove("TabManager");
}

TEST_F(HistoryPanelWindowTest, MenuCommandsOpenAFolderAsTabsOrAPageByItsId) {
  panel_testing::RecordingTabs tabs;
  services.plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs));
  services.Set(u"client.PersonalBar-OpenInNewWindow", u"true");
  // The later visit is added first, so the list below shows that the pages are opened by time and
  // not by the order of adding.
  Visit(u"b", u"Second", 15, 9);
  Visit(u"a", u"First", 15, 8);
  Make();
  window->RunMenuCommand(u"open-all-to-group", u"", Row(u"火曜日"));
  // The folder's pages go to the tabs as one list with titles, not as separate openings.
  ASSERT_EQ(tabs.controller().lists.size(), 1u);
  EXPECT_EQ(tabs.controller().lists[0], (std::vector<std::pair<std::u16string, std::u16string>>{
                                            {u"First", u"http://a.example/"}, {u"Second", u"http://b.example/"}}));
  window->RunMenuCommand(u"open-tab", u"b", -1);
  window->RunMenuCommand(u"open-tab", u"gone", -1);  // no such entry: nothing opens
  const auto& opened = tabs.controller().opened;
  // One for two commands: the unknown id opened nothing.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, u"http://b.example/");
  EXPECT_EQ(opened[0].second, (panel_testing::Parameters{{u"new", u"true"}, {u"activate", u"false"}}));
  services.plugins.Remove("TabManager");
}

// A missing manager must leave a usable window, without today's folder, which otherwise appears
// even when empty.
TEST_F(HistoryPanelWindowTest, WithoutTheHistoryOnlyTheRootIsShown) {
  services.plugins.Remove("HistoryManager");
  Make();
  EXPECT_EQ(window->Tree().Items().size(), 1u);
  EXPECT_TRUE(window->ComputeCategories().empty());
  EXPECT_FALSE(window->Tree().dragEnabled);
}

}  // namespace
