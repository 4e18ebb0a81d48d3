#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/kernel/time.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

// Pins the C library's time zone for a scope.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (previous_)
      ::setenv("TZ", previous_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

// Central Europe: UTC+1, daylight UTC+2 from the last Sunday of March 01:00 UTC to the last
// Sunday of October 01:00 UTC. A POSIX rule, so no zone database is needed.
constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

SYSTEMTIME Make(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

std::int64_t Ticks(const SYSTEMTIME& st) {
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  return tw::FileTimeToInt64(ft);
}

TEST(Time, FileTimeAndSystemTimeConvertBothWays) {
  struct Case {
    SYSTEMTIME time;
    std::int64_t ticks;
    WORD dayOfWeek;
  };
  const Case cases[] = {
      {Make(1601, 1, 1), 0, 1},                                         // the epoch, a Monday
      {Make(1970, 1, 1), 116444736000000000LL, 4},                      // the Unix epoch, a Thursday
      {Make(2000, 2, 29, 12, 30, 15, 250), 125963010152500000LL, 2},    // a leap day
      {Make(2024, 12, 31, 23, 59, 59, 999), 133801631999990000LL, 2},
      {Make(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0LL, 5},  // the last representable day
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ticks(c.time), c.ticks) << c.time.wYear;
    const FILETIME ft = tw::Int64ToFileTime(c.ticks);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wHour, c.time.wHour);
    EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.time.wYear;
  }
  const SYSTEMTIME invalid[] = {Make(1600, 12, 31), Make(2023, 2, 29), Make(2024, 13, 1), Make(2024, 1, 1, 24)};
  for (const SYSTEMTIME& st : invalid) {
    FILETIME ft{};
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  const FILETIME negative{0, 0x80000000u};
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
  EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));

  const FILETIME a = tw::Int64ToFileTime(5), b = tw::Int64ToFileTime(0x100000000LL);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);

  WORD dosDate = 0, dosTime = 0;
  const FILETIME day = tw::Int64ToFileTime(Ticks(Make(2021, 7, 4, 13, 45, 31)));
  ASSERT_TRUE(FileTimeToDosDateTime(&day, &dosDate, &dosTime));
  EXPECT_EQ(dosDate, ((2021 - 1980) << 9) | (7 << 5) | 4);
  EXPECT_EQ(dosTime, (13 << 11) | (45 << 5) | 15);
  const FILETIME early = tw::Int64ToFileTime(Ticks(Make(1979, 12, 31)));
  EXPECT_FALSE(FileTimeToDosDateTime(&early, &dosDate, &dosTime));
}

TEST(Time, TickCountWrapsAt32BitsWhileTheLongTickGoesOn) {
  tw::testing::VirtualClock clock(0xFFFFFFFFull - 5);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFAu);
  clock.Advance(10);
  EXPECT_EQ(GetTickCount(), 4u);
  EXPECT_EQ(timeGetTime(), 4u);
  EXPECT_EQ(GetTickCount64(), 0x100000004ull);
  // Elapsed time across the wrap stays right in 32-bit arithmetic, as callers compute it.
  EXPECT_EQ(static_cast<DWORD>(GetTickCount() - 0xFFFFFFFAu), 10u);

  LARGE_INTEGER frequency{}, before{}, after{};
  EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10000000);
  QueryPerformanceCounter(&before);
  clock.Advance(3);
  QueryPerformanceCounter(&after);
  EXPECT_EQ(after.QuadPart - before.QuadPart, 30000);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));

  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  EXPECT_EQ(tw::FileTimeToInt64(now), clock.SystemTime100ns());
  SYSTEMTIME st{};
  GetSystemTime(&st);
  EXPECT_EQ(Ticks(st) / 10000, clock.SystemTime100ns() / 10000);
}

TEST(Time, LocalTimesFollowThePinnedZoneWithDaylightSaving) {
  ScopedTimeZone zone(kCentralEurope);
  struct Case {
    SYSTEMTIME utc;
    WORD localHour;
    WORD localDay;
  };
  const Case cases[] = {
      {Make(2024, 1, 15, 12), 13, 15},   // winter: UTC+1
      {Make(2024, 7, 15, 12), 14, 15},   // summer: UTC+2
      {Make(2024, 3, 31, 0, 59), 1, 31}, // a minute before daylight saving starts
      {Make(2024, 3, 31, 1, 0), 3, 31},  // the hour skipped
      {Make(2024, 10, 27, 0, 59), 2, 27},
      {Make(2024, 10, 27, 1, 0), 2, 27}, // the hour repeated
      {Make(2024, 12, 31, 23, 30), 0, 1},
  };
  TIME_ZONE_INFORMATION info{};
  tw::testing::VirtualClock clock(1000, Ticks(Make(2024, 7, 1, 12)));
  EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(info.Bias, -60);
  EXPECT_EQ(info.DaylightBias, -60);
  EXPECT_EQ(info.StandardBias, 0);
  EXPECT_EQ(info.DaylightDate.wMonth, 3);
  EXPECT_EQ(info.DaylightDate.wDay, 5);  // the last
  EXPECT_EQ(info.DaylightDate.wDayOfWeek, 0);
  EXPECT_EQ(info.DaylightDate.wHour, 2);
  EXPECT_EQ(info.StandardDate.wMonth, 10);
  EXPECT_EQ(info.StandardDate.wHour, 3);
  EXPECT_EQ(std::u16string(info.StandardName), u"CET");
  EXPECT_EQ(std::u16string(info.DaylightName), u"CEST");

  for (const Case& c : cases) {
    for (const TIME_ZONE_INFORMATION* rules : {static_cast<const TIME_ZONE_INFORMATION*>(nullptr),
                                                static_cast<const TIME_ZONE_INFORMATION*>(&info)}) {
      SYSTEMTIME local{};
      ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(rules, &c.utc, &local));
      EXPECT_EQ(local.wHour, c.localHour) << c.utc.wMonth << "/" << c.utc.wDay << " " << c.utc.wHour << (rules ? " rules" : "");
      EXPECT_EQ(local.wDay, c.localDay);
    }
  }
  SYSTEMTIME local = Make(2024, 7, 15, 14), utc{};
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  EXPECT_EQ(utc.wHour, 12);
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&info, &local, &utc));
  EXPECT_EQ(utc.wHour, 12);
  local = Make(2024, 1, 15, 13);
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&info, &local, &utc));
  EXPECT_EQ(utc.wHour, 12);

  // The local file time uses the offset in force now (summer here), whatever the date.
  const FILETIME winter = tw::Int64ToFileTime(Ticks(Make(2024, 1, 15, 12)));
  FILETIME shifted{}, back{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&winter, &shifted));
  EXPECT_EQ(tw::FileTimeToInt64(shifted) - tw::FileTimeToInt64(winter), 2 * 36000000000LL);
  ASSERT_TRUE(LocalFileTimeToFileTime(&shifted, &back));
  EXPECT_EQ(CompareFileTime(&back, &winter), 0);

  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(now.wHour, 14);
  EXPECT_EQ(tw::LocalOffsetMinutesAt(Ticks(Make(2024, 1, 1))), 60);
}

TEST(Time, AZoneWithoutDaylightSavingReportsUnknown) {
  ScopedTimeZone zone("JST-9");
  TIME_ZONE_INFORMATION info{};
  EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_UNKNOWN);
  EXPECT_EQ(info.Bias, -540);
  EXPECT_EQ(info.DaylightDate.wMonth, 0);
  const SYSTEMTIME utc = Make(2024, 7, 15, 20);
  SYSTEMTIME local{};
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&info, &utc, &local));
  EXPECT_EQ(local.wDay, 16);
  EXPECT_EQ(local.wHour, 5);
  EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

// The zone is looked at again at once when TZ changes, however soon after the last conversion:
// nothing in between tells the C library of the change. Unset, TZ leaves the system's zone.
TEST(Time, AConversionRightAfterTzChangesSeesTheNewZone) {
  ScopedTimeZone zone("UTC0");
  const SYSTEMTIME utc = Make(2024, 7, 15, 20);
  const std::time_t when = 1721073600;  // the same moment
  struct Step {
    const char* zone;  // null: TZ unset
    int offsetMinutes;
  };
  const Step steps[] = {{"UTC0", 0}, {"JST-9", 540}, {"EST5EDT,M3.2.0,M11.1.0", -240}, {nullptr, 0}, {"JST-9", 540}};
  for (const Step& step : steps) {
    int expected = step.offsetMinutes;
    if (step.zone) {
      ::setenv("TZ", step.zone, 1);
    } else {
      ::unsetenv("TZ");
    }
    SYSTEMTIME local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    const int offset = tw::LocalOffsetMinutesAt(Ticks(utc));
    if (!step.zone) {
      ::tzset();
      std::tm system{};
      ::localtime_r(&when, &system);
      expected = static_cast<int>(system.tm_gmtoff / 60);
    }
    EXPECT_EQ(offset, expected) << (step.zone ? step.zone : "unset");
    EXPECT_EQ(Ticks(local) - Ticks(utc), expected * 600000000LL) << (step.zone ? step.zone : "unset");
  }
}

}  // namespace

namespace {

struct TickLog {
  std::atomic<int> ticks{0};
  std::atomic<UINT> lastId{0};
};

void CountTick(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* log = reinterpret_cast<TickLog*>(user);
  log->lastId = timerId;
  ++log->ticks;
}

}  // namespace

TEST(MultimediaTimer, PeriodicTicksFollowTheVirtualClockAndCatchUpOneByOne) {
  tw::testing::VirtualClock clock;
  TickLog log;
  const MMRESULT id = timeSetEvent(10, 0, &CountTick, reinterpret_cast<DWORD_PTR>(&log), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  EXPECT_EQ(log.ticks.load(), 0);
  clock.Advance(35);  // three periods at once: three ticks, never merged into one
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return log.ticks.load() == 3; }));
  ASSERT_TRUE(clock.WaitForSleepers(1));
  EXPECT_EQ(log.ticks.load(), 3);
  EXPECT_EQ(log.lastId.load(), id);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  clock.Advance(100);
  EXPECT_EQ(log.ticks.load(), 3);
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

// A busy machine may start the timer's thread after the clock has moved on: the period still
// runs from the call.
TEST(MultimediaTimer, TheFirstPeriodRunsFromTheCallNotFromWhenItsThreadStarts) {
  tw::testing::VirtualClock clock;
  TickLog log;
  const MMRESULT id = timeSetEvent(10, 0, &CountTick, reinterpret_cast<DWORD_PTR>(&log), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  clock.Advance(10);
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return log.ticks.load() == 1; }));
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
}

TEST(MultimediaTimer, AOneShotTimerTicksOnceAndBadRequestsStartNothing) {
  tw::testing::VirtualClock clock;
  TickLog log;
  EXPECT_EQ(timeSetEvent(0, 0, &CountTick, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_PERIODIC), 0u);
  const MMRESULT id = timeSetEvent(5, 0, &CountTick, reinterpret_cast<DWORD_PTR>(&log), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(50);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return log.ticks.load() == 1; }));
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return timeKillEvent(id) == MMSYSERR_INVALPARAM; }));
  EXPECT_EQ(log.ticks.load(), 1);
}
