#include "platform/kernel/time.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/utf16.h"

namespace {

constexpr std::int64_t kEpochDifferenceSeconds = 11644473600LL;  // 1601-01-01 to 1970-01-01
constexpr std::int64_t kTicksPerSecond = 10000000LL;
constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr std::int64_t kTicksPerDay = 86400 * kTicksPerSecond;
// FILETIME values whose top bit is set are invalid, so SYSTEMTIME years end at 30827.
constexpr std::int64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFLL;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* year, unsigned* month, unsigned* day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<std::int64_t>(yoe) + era * 400 + (*month <= 2);
}

bool IsLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// 100-ns units since 1601 of a SYSTEMTIME; false for an invalid field.
bool SystemTimeToTicks(const SYSTEMTIME& st, std::int64_t* ticks) {
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return false;
  const std::int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kEpochDifferenceSeconds / 86400;
  *ticks = days * kTicksPerDay + ((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * kTicksPerSecond +
           st.wMilliseconds * 10000LL;
  return true;
}

SYSTEMTIME TicksToSystemTime(std::int64_t ticks) {
  const std::int64_t days = ticks / kTicksPerDay;
  std::int64_t rest = ticks % kTicksPerDay;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days - kEpochDifferenceSeconds / 86400, &year, &month, &day);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  rest %= 3600 * kTicksPerSecond;
  st.wMinute = static_cast<WORD>(rest / kTicksPerMinute);
  rest %= kTicksPerMinute;
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond);
  st.wMilliseconds = static_cast<WORD>((rest % kTicksPerSecond) / 10000);
  return st;
}

// The C library's zone functions read TZ through tzset; serialise them with our own callers.
std::mutex& ZoneLock() {
  static std::mutex lock;
  return lock;
}

struct LocalInfo {
  int offsetMinutes;  // local minus UTC
  bool daylight;
  std::string abbreviation;
};

// Brings the C library's zone up to date; called with the zone lock held. Without TZ, tzset
// looks at /etc/localtime every time (a quarter of reading a feed of many dates went there), so
// the zone is looked at again only when TZ changes or a second has passed since the last look:
// a change of the system's zone file shows within that second. The second is the machine's own,
// not the replaceable clock's, as the zone file changes in the machine's time.
void RefreshZone() {
  static std::string lastZone;
  static bool looked = false, hadZone = false;
  static std::int64_t lastLookNanos = 0;
  constexpr std::int64_t kLookAgainNanos = 1000000000LL;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  const std::int64_t nanos = std::int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec;
  const char* zone = std::getenv("TZ");
  const bool sameZone = looked && hadZone == (zone != nullptr) && (!zone || lastZone == zone);
  if (sameZone && nanos - lastLookNanos < kLookAgainNanos) return;
  ::tzset();
  looked = true;
  hadZone = zone != nullptr;
  lastZone = zone ? zone : "";
  lastLookNanos = nanos;
}

LocalInfo LocalInfoAtUnix(std::time_t when) {
  std::lock_guard<std::mutex> guard(ZoneLock());
  RefreshZone();
  std::tm tm{};
  ::localtime_r(&when, &tm);
  return LocalInfo{static_cast<int>(tm.tm_gmtoff / 60), tm.tm_isdst > 0, tm.tm_zone ? tm.tm_zone : ""};
}

std::time_t TicksToUnix(std::int64_t ticks) {
  return static_cast<std::time_t>(ticks / kTicksPerSecond - kEpochDifferenceSeconds);
}

// The first moment after `from` (Unix seconds, exclusive) up to `to` where daylight saving
// starts or ends, found by stepping a day at a time and halving; -1 when there is none.
std::time_t NextTransition(std::time_t from, std::time_t to) {
  const bool startState = LocalInfoAtUnix(from).daylight;
  for (std::time_t day = from; day < to; day += 86400) {
    const std::time_t next = day + 86400 < to ? day + 86400 : to;
    if (LocalInfoAtUnix(next).daylight != startState) {
      std::time_t lo = day, hi = next;  // state at lo is startState, at hi it is not
      while (hi - lo > 1) {
        const std::time_t mid = lo + (hi - lo) / 2;
        (LocalInfoAtUnix(mid).daylight == startState ? lo : hi) = mid;
      }
      return hi;
    }
  }
  return -1;
}

// A transition moment expressed as a yearly rule in the local time in force just before it.
SYSTEMTIME RuleFromTransition(std::time_t moment) {
  const LocalInfo before = LocalInfoAtUnix(moment - 1);
  const std::int64_t localTicks =
      (static_cast<std::int64_t>(moment) + kEpochDifferenceSeconds) * kTicksPerSecond + before.offsetMinutes * kTicksPerMinute;
  SYSTEMTIME local = TicksToSystemTime(localTicks);
  SYSTEMTIME rule{};
  rule.wMonth = local.wMonth;
  rule.wDayOfWeek = local.wDayOfWeek;
  rule.wDay = static_cast<WORD>(local.wDay + 7u > DaysInMonth(local.wYear, local.wMonth) ? 5 : (local.wDay - 1) / 7 + 1);
  rule.wHour = local.wHour;
  rule.wMinute = local.wMinute;
  return rule;
}

void CopyName(const std::string& name, WCHAR (&target)[32]) {
  const std::u16string wide = tw::Utf8ToUtf16(name);
  std::size_t n = wide.size() < 31 ? wide.size() : 31;
  for (std::size_t i = 0; i < n; ++i) target[i] = wide[i];
  target[n] = 0;
}

// The local moment (100-ns since 1601, local clock) of a yearly rule in the given year.
std::int64_t RuleMomentInYear(const SYSTEMTIME& rule, unsigned year) {
  if (rule.wYear != 0) {
    SYSTEMTIME fixed = rule;
    fixed.wYear = static_cast<WORD>(year);
    std::int64_t ticks = 0;
    SystemTimeToTicks(fixed, &ticks);
    return ticks;
  }
  const std::int64_t firstDay = DaysFromCivil(year, rule.wMonth, 1);
  const int firstWeekday = static_cast<int>(((firstDay % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  int day = 1 + (rule.wDayOfWeek - firstWeekday + 7) % 7 + (rule.wDay - 1) * 7;
  while (day > static_cast<int>(DaysInMonth(year, rule.wMonth))) day -= 7;
  SYSTEMTIME at{};
  at.wYear = static_cast<WORD>(year);
  at.wMonth = rule.wMonth;
  at.wDay = static_cast<WORD>(day);
  at.wHour = rule.wHour;
  at.wMinute = rule.wMinute;
  at.wSecond = rule.wSecond;
  std::int64_t ticks = 0;
  SystemTimeToTicks(at, &ticks);
  return ticks;
}

bool HasDaylightRules(const TIME_ZONE_INFORMATION& zone) {
  return zone.DaylightDate.wMonth != 0 && zone.StandardDate.wMonth != 0;
}

bool WithinYearly(std::int64_t at, std::int64_t start, std::int64_t end) {
  if (start < end) return at >= start && at < end;
  return at >= start || at < end;  // the southern hemisphere's summer spans the new year
}

// Whether daylight time is in force at a UTC moment under a zone's rules. The start rule is
// read on the standard-time clock and the end rule on the daylight clock, as Windows reads them.
bool ZoneDaylightAtUniversal(const TIME_ZONE_INFORMATION& zone, std::int64_t universal) {
  if (!HasDaylightRules(zone)) return false;
  const std::int64_t standardShift = (zone.Bias + zone.StandardBias) * kTicksPerMinute;
  const std::int64_t daylightShift = (zone.Bias + zone.DaylightBias) * kTicksPerMinute;
  const unsigned year = TicksToSystemTime(universal - standardShift).wYear;
  const std::int64_t start = RuleMomentInYear(zone.DaylightDate, year) + standardShift;
  const std::int64_t end = RuleMomentInYear(zone.StandardDate, year) + daylightShift;
  return WithinYearly(universal, start, end);
}

// The same for a local wall-clock time; in the repeated hour the standard time is chosen.
bool ZoneDaylightAtLocal(const TIME_ZONE_INFORMATION& zone, std::int64_t local, unsigned year) {
  if (!HasDaylightRules(zone)) return false;
  const std::int64_t start = RuleMomentInYear(zone.DaylightDate, year);
  const std::int64_t end = RuleMomentInYear(zone.StandardDate, year) + zone.DaylightBias * kTicksPerMinute;
  return WithinYearly(local, start, end);
}

// Checks and converts the argument pair shared by the time functions.
template <typename In, typename Out>
bool CheckPair(const In* in, Out* out) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

namespace tw {

std::int64_t UnixToFileTime100ns(std::int64_t seconds, long nanoseconds) {
  return (seconds + kEpochDifferenceSeconds) * kTicksPerSecond + nanoseconds / 100;
}

void FileTime100nsToUnix(std::int64_t value, std::int64_t* seconds, long* nanoseconds) {
  std::int64_t s = value / kTicksPerSecond;
  std::int64_t rest = value % kTicksPerSecond;
  if (rest < 0) {
    rest += kTicksPerSecond;
    --s;
  }
  *seconds = s - kEpochDifferenceSeconds;
  *nanoseconds = static_cast<long>(rest * 100);
}

int LocalOffsetMinutesAt(std::int64_t universal100ns) { return LocalInfoAtUnix(TicksToUnix(universal100ns)).offsetMinutes; }

}  // namespace tw

DWORD GetTickCount() { return static_cast<DWORD>(tw::ClockMonotonicMillis() & 0xFFFFFFFFu); }
ULONGLONG GetTickCount64() { return tw::ClockMonotonicMillis(); }
DWORD timeGetTime() { return GetTickCount(); }

namespace {
bool ValidTimerPeriod(UINT period) { return period >= 1 && period <= 1000; }
}  // namespace

MMRESULT timeBeginPeriod(UINT period) { return ValidTimerPeriod(period) ? TIMERR_NOERROR : TIMERR_NOCANDO; }
MMRESULT timeEndPeriod(UINT period) { return ValidTimerPeriod(period) ? TIMERR_NOERROR : TIMERR_NOCANDO; }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  count->QuadPart = static_cast<LONGLONG>(tw::ClockMonotonicNanos() / 100);
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = kTicksPerSecond;
  return TRUE;
}

void GetSystemTime(LPSYSTEMTIME time) {
  if (time) *time = TicksToSystemTime(tw::ClockSystemTime100ns());
}

void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  const std::int64_t now = tw::ClockSystemTime100ns();
  *time = TicksToSystemTime(now + tw::LocalOffsetMinutesAt(now) * kTicksPerMinute);
}

void GetSystemTimeAsFileTime(LPFILETIME time) {
  if (time) *time = tw::Int64ToFileTime(tw::ClockSystemTime100ns());
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  if (!CheckPair(fileTime, systemTime)) return FALSE;
  const std::int64_t ticks = tw::FileTimeToInt64(*fileTime);
  if (ticks < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *systemTime = TicksToSystemTime(ticks);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
  if (!CheckPair(systemTime, fileTime)) return FALSE;
  std::int64_t ticks = 0;
  if (!SystemTimeToTicks(*systemTime, &ticks)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fileTime = tw::Int64ToFileTime(ticks);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  if (!CheckPair(fileTime, localFileTime)) return FALSE;
  const std::int64_t bias = tw::LocalOffsetMinutesAt(tw::ClockSystemTime100ns()) * kTicksPerMinute;
  const std::int64_t value = tw::FileTimeToInt64(*fileTime);
  if (value < 0 || (bias > 0 && value > kMaxFileTime - bias) || value + bias < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *localFileTime = tw::Int64ToFileTime(value + bias);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  if (!CheckPair(localFileTime, fileTime)) return FALSE;
  const std::int64_t bias = tw::LocalOffsetMinutesAt(tw::ClockSystemTime100ns()) * kTicksPerMinute;
  const std::int64_t value = tw::FileTimeToInt64(*localFileTime);
  if (value < 0 || (bias < 0 && value > kMaxFileTime + bias) || value - bias < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fileTime = tw::Int64ToFileTime(value - bias);
  return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  if (!a || !b) return 0;
  const std::uint64_t x = (std::uint64_t(a->dwHighDateTime) << 32) | a->dwLowDateTime;
  const std::uint64_t y = (std::uint64_t(b->dwHighDateTime) << 32) | b->dwLowDateTime;
  return x < y ? -1 : (x > y ? 1 : 0);
}

BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* dosDate, WORD* dosTime) {
  SYSTEMTIME st{};
  if (!fileTime || !dosDate || !dosTime || !FileTimeToSystemTime(fileTime, &st) || st.wYear < 1980 || st.wYear > 2107) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *dosDate = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
  *dosTime = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
  return TRUE;
}

BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, LPFILETIME fileTime) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(1980 + (dosDate >> 9));
  st.wMonth = static_cast<WORD>((dosDate >> 5) & 0x0F);
  st.wDay = static_cast<WORD>(dosDate & 0x1F);
  st.wHour = static_cast<WORD>(dosTime >> 11);
  st.wMinute = static_cast<WORD>((dosTime >> 5) & 0x3F);
  st.wSecond = static_cast<WORD>((dosTime & 0x1F) * 2);
  return SystemTimeToFileTime(&st, fileTime);
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  *info = TIME_ZONE_INFORMATION{};
  const std::int64_t now100ns = tw::ClockSystemTime100ns();
  const std::time_t now = TicksToUnix(now100ns);
  SYSTEMTIME today = TicksToSystemTime(now100ns);
  const std::time_t yearStart =
      static_cast<std::time_t>(DaysFromCivil(today.wYear, 1, 1) * 86400) - 86400;  // a day early for zones ahead of UTC
  const std::time_t yearEnd = static_cast<std::time_t>(DaysFromCivil(today.wYear + 1, 1, 1) * 86400) + 86400;

  const std::time_t first = NextTransition(yearStart, yearEnd);
  const std::time_t second = first < 0 ? -1 : NextTransition(first, yearEnd);
  const LocalInfo current = LocalInfoAtUnix(now);
  if (first < 0 || second < 0) {
    info->Bias = -current.offsetMinutes;
    CopyName(current.abbreviation, info->StandardName);
    CopyName(current.abbreviation, info->DaylightName);
    return TIME_ZONE_ID_UNKNOWN;
  }
  const LocalInfo atFirst = LocalInfoAtUnix(first);
  const LocalInfo atSecond = LocalInfoAtUnix(second);
  const LocalInfo& standard = atFirst.daylight ? atSecond : atFirst;
  const LocalInfo& daylight = atFirst.daylight ? atFirst : atSecond;
  info->Bias = -standard.offsetMinutes;
  info->StandardBias = 0;
  info->DaylightBias = -(daylight.offsetMinutes - standard.offsetMinutes);
  CopyName(standard.abbreviation, info->StandardName);
  CopyName(daylight.abbreviation, info->DaylightName);
  info->DaylightDate = RuleFromTransition(atFirst.daylight ? first : second);
  info->StandardDate = RuleFromTransition(atFirst.daylight ? second : first);
  return current.daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universal, LPSYSTEMTIME local) {
  std::int64_t ticks = 0;
  if (!CheckPair(universal, local) || !SystemTimeToTicks(*universal, &ticks)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int64_t offset = 0;  // minutes local is ahead of UTC
  if (!zone) {
    offset = tw::LocalOffsetMinutesAt(ticks);
  } else {
    const bool daylight = ZoneDaylightAtUniversal(*zone, ticks);
    offset = -(zone->Bias + (daylight ? zone->DaylightBias : zone->StandardBias));
  }
  *local = TicksToSystemTime(ticks + offset * kTicksPerMinute);
  return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local, LPSYSTEMTIME universal) {
  std::int64_t ticks = 0;
  if (!CheckPair(local, universal) || !SystemTimeToTicks(*local, &ticks)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int64_t offset = 0;
  if (!zone) {
    // The offset at the guessed moment, then once more at the corrected one, settles every
    // time except those inside a skipped or repeated hour.
    offset = tw::LocalOffsetMinutesAt(ticks);
    offset = tw::LocalOffsetMinutesAt(ticks - offset * kTicksPerMinute);
  } else {
    const bool daylight = ZoneDaylightAtLocal(*zone, ticks, local->wYear);
    offset = -(zone->Bias + (daylight ? zone->DaylightBias : zone->StandardBias));
  }
  *universal = TicksToSystemTime(ticks - offset * kTicksPerMinute);
  return TRUE;
}
