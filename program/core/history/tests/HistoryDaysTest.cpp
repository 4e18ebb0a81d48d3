#include <gtest/gtest.h>

#include <optional>

#include "ScopedTimeZone.h"
#include "legacy/HistoryDays.h"

namespace {

using history::AgeFolderOf;
using history::LocalDate;
using history::RangeOfDay;
using history_testing::ScopedTimeZone;

TEST(HistoryDays, DayRunsFromLocalMidnightToTheNextInUtcAcrossDaylightSaving) {
  struct Case {
    const char* zone;
    LocalDate date;
    long long from, to;  // UTC seconds
  } cases[] = {
      // Spring forward: a 23-hour day, starting at 23:00 UTC the day before.
      {"Europe/Berlin", {2026, 3, 29}, 1774738800, 1774821600},
      // Fall back: a 25-hour day.
      {"Europe/Berlin", {2026, 10, 25}, 1792879200, 1792969200},
      // West of UTC: the local day ends seven hours into the next UTC day.
      {"America/Los_Angeles", {2026, 6, 10}, 1781074800, 1781161200},
      {"UTC", {2026, 6, 10}, 1781049600, 1781136000},
  };
  for (const Case& c : cases) {
    ScopedTimeZone zone(c.zone);
    const history::DayRange range = RangeOfDay(c.date);
    EXPECT_EQ(range.from, c.from) << c.zone;
    EXPECT_EQ(range.to, c.to) << c.zone;
    // The next day starts where this one ends: no visit falls between two days or in both.
    EXPECT_EQ(RangeOfDay(history::AddDays(c.date, 1)).from, range.to) << c.zone;
    EXPECT_EQ(RangeOfDay(history::AddDays(c.date, -1)).to, range.from) << c.zone;
  }
  // An evening visit west of UTC (20:00 on 10 June in Los Angeles, 03:00 UTC on the 11th) is
  // the local day's.
  ScopedTimeZone zone("America/Los_Angeles");
  const history::DayRange june10 = RangeOfDay({2026, 6, 10});
  EXPECT_TRUE(1781146800 >= june10.from && 1781146800 < june10.to);
}

TEST(HistoryDays, AgeFoldersGroupThisWeeksDaysThenWholeWeeksBackToFive) {
  const LocalDate wednesday{2026, 6, 10}, sunday{2026, 6, 14}, monday{2026, 6, 15};
  struct Case {
    LocalDate today;
    int daysBack;
    std::optional<int> folder;
  } cases[] = {
      {wednesday, 0, 0}, {wednesday, 2, 1},         {wednesday, 3, 8},  // Monday, then last Sunday
      {wednesday, 9, 8}, {wednesday, 10, 9},        {sunday, 6, 1},     // Sunday: Monday to Saturday
      {sunday, 1, 6},    {sunday, 7, 8},            {monday, 35, 12},   // five weeks back
      {monday, 36, std::nullopt}, {monday, -1, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AgeFolderOf(history::AddDays(c.today, -c.daysBack), c.today), c.folder)
        << c.today.day << " less " << c.daysBack;
  EXPECT_EQ(history::DayOfWeek(sunday), 7);
  EXPECT_EQ(history::AddDays({2026, 3, 1}, -1), (LocalDate{2026, 2, 28}));
  EXPECT_EQ(history::AddDays({2024, 3, 1}, -1), (LocalDate{2024, 2, 29}));
}

}  // namespace
