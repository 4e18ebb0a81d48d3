#include "HistoryDays.h"

#include "platform/kernel.h"

namespace history {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (civil-date arithmetic).
long long DaysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

LocalDate CivilFromDays(long long days) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  LocalDate date;
  date.day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  date.month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  date.year = int(yearOfEra + era * 400 + (date.month <= 2));
  return date;
}

// The local midnight that starts the date, as UTC seconds since 1970.
long long LocalMidnightUtc(const LocalDate& date) {
  SYSTEMTIME local{};
  local.wYear = WORD(date.year);
  local.wMonth = WORD(date.month);
  local.wDay = WORD(date.day);
  SYSTEMTIME universal{};
  FILETIME file{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) || !SystemTimeToFileTime(&universal, &file))
    return DaysFromCivil(date.year, date.month, date.day) * 86400;
  constexpr long long kUnixEpochIn100ns = 116444736000000000LL;
  return (tw::FileTimeToInt64(file) - kUnixEpochIn100ns) / 10000000;
}

}  // namespace

LocalDate LocalToday() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalDate{now.wYear, now.wMonth, now.wDay};
}

LocalDate AddDays(const LocalDate& date, int days) {
  return CivilFromDays(DaysFromCivil(date.year, date.month, date.day) + days);
}

int DaysBetween(const LocalDate& from, const LocalDate& to) {
  return int(DaysFromCivil(to.year, to.month, to.day) - DaysFromCivil(from.year, from.month, from.day));
}

int DayOfWeek(const LocalDate& date) {
  // 1970-01-01 was a Thursday (4).
  const long long days = DaysFromCivil(date.year, date.month, date.day);
  return int(((days % 7 + 7) % 7 + 3) % 7) + 1;
}

DayRange RangeOfDay(const LocalDate& date) { return DayRange{LocalMidnightUtc(date), LocalMidnightUtc(AddDays(date, 1))}; }

std::optional<int> AgeFolderOf(const LocalDate& date, const LocalDate& today) {
  const int n = DaysBetween(date, today);
  if (n < 0) return std::nullopt;
  if (n == 0) return 0;
  const int weekday = DayOfWeek(today);
  if (n < weekday) return DayOfWeek(date);
  const int m = n - weekday;
  if (m >= 35) return std::nullopt;
  return 8 + m / 7;
}

}  // namespace history
