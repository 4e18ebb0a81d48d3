// The local calendar days by which the history panels group visits: a day's range of visit
// times, and the age folder ("today", the earlier days of this week, then weeks back) that a day
// falls in. Visit times are seconds since 1970 in UTC; a day runs from its local midnight to the
// next one, both converted to UTC with the offset in force at that moment, so that the 23- and
// 25-hour days of daylight saving leave no gap and no overlap. No state; any thread.
#pragma once

#include <optional>

namespace history {

struct LocalDate {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  bool operator==(const LocalDate&) const = default;
};

// The first second of the day and the first of the next one, UTC.
struct DayRange {
  long long from = 0;
  long long to = 0;
};

// Today, from the local clock.
LocalDate LocalToday();
// The date `days` later (earlier when negative).
LocalDate AddDays(const LocalDate& date, int days);
// Whole days from `from` to `to`; negative when `to` comes first.
int DaysBetween(const LocalDate& from, const LocalDate& to);
// Monday 1 to Sunday 7.
int DayOfWeek(const LocalDate& date);
DayRange RangeOfDay(const LocalDate& date);

// The age folders: 0 today, 1 to 6 Monday to Saturday of this week (7, Sunday, never comes:
// a Sunday is today or belongs to an earlier week), 8 last week, then 9 to 12 for two to five
// weeks back. Nothing for an older date or one after today.
inline constexpr int kAgeFolderCount = 13;
std::optional<int> AgeFolderOf(const LocalDate& date, const LocalDate& today);

}  // namespace history
