// Time: tick counts, the performance counter, system and local times, file times and the time
// zone. Every value comes from the replaceable clock (platform/clock.h), so a test's virtual
// clock moves them all; the time zone is the C library's (the TZ environment variable).
// Every function here may be called from any thread.
#pragma once

#include "platform/base.h"

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;  // 0 is Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using PSYSTEMTIME = SYSTEMTIME*;
using LPSYSTEMTIME = SYSTEMTIME*;

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

// Bias members are minutes to add to local time to get UTC. A transition date with wYear 0
// is a yearly rule: wDay is the week (1-4, or 5 for the last) of wDayOfWeek in wMonth, at
// wHour:wMinute local time.
struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu

// The 32-bit tick wraps every 49.7 days; GetTickCount64 does not.
TW_PLATFORM_API DWORD GetTickCount();
TW_PLATFORM_API ULONGLONG GetTickCount64();
// The multimedia timer's millisecond count: the same clock and wrap as GetTickCount.
TW_PLATFORM_API DWORD timeGetTime();
// The multimedia timer's resolution requests. The clock here already counts whole
// milliseconds, so a request only has to be accepted (1 to 1000 ms) and paired.
#define TIMERR_NOERROR 0u
#define TIMERR_NOCANDO 97u
using MMRESULT = UINT;
TW_PLATFORM_API MMRESULT timeBeginPeriod(UINT period);
TW_PLATFORM_API MMRESULT timeEndPeriod(UINT period);
// Multimedia timers: the callback runs on a timer thread of the platform (one per timer) every
// `delay` ms of the replaceable clock, or once with TIME_ONESHOT. Periodic ticks keep their
// schedule: when the thread falls behind (or a virtual clock jumps) each missed tick is still
// delivered, one after another. The resolution is accepted and ignored, since the clock counts
// whole milliseconds. timeSetEvent answers the timer's id, 0 for a delay of 0 or no callback;
// timeKillEvent stops the timer and, called from another thread, waits for a running callback
// to return. Any thread.
#define TIME_ONESHOT 0x0000u
#define TIME_PERIODIC 0x0001u
#define TIME_CALLBACK_FUNCTION 0x0000u
#define MMSYSERR_INVALPARAM 11u
using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);
TW_PLATFORM_API MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user,
                                      UINT flags);
TW_PLATFORM_API MMRESULT timeKillEvent(UINT timerId);
// The counter runs at 10 MHz (100-ns units of the monotonic clock).
TW_PLATFORM_API BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
TW_PLATFORM_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

TW_PLATFORM_API void GetSystemTime(LPSYSTEMTIME time);
TW_PLATFORM_API void GetLocalTime(LPSYSTEMTIME time);
TW_PLATFORM_API void GetSystemTimeAsFileTime(LPFILETIME time);

TW_PLATFORM_API BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// Ignores wDayOfWeek; fails with ERROR_INVALID_PARAMETER for a field out of range.
TW_PLATFORM_API BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// These two apply the bias in force now (daylight saving included), as Windows does; for the
// offset at a given date use SystemTimeToTzSpecificLocalTime.
TW_PLATFORM_API BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
TW_PLATFORM_API BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
// -1, 0 or 1.
TW_PLATFORM_API LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
// MS-DOS date and time words; years before 1980 or after 2107 fail.
TW_PLATFORM_API BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* dosDate, WORD* dosTime);
TW_PLATFORM_API BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, LPFILETIME fileTime);

TW_PLATFORM_API DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);
// With a null zone the C library's zone decides the offset in force at that date; with a
// zone its bias and transition rules do.
TW_PLATFORM_API BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universal,
                                                     LPSYSTEMTIME local);
TW_PLATFORM_API BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local,
                                                     LPSYSTEMTIME universal);

namespace tw {

// FILETIME as a signed 64-bit count of 100-ns units since 1601-01-01, and back.
inline std::int64_t FileTimeToInt64(const FILETIME& time) {
  return static_cast<std::int64_t>((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}
inline FILETIME Int64ToFileTime(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  return FILETIME{static_cast<DWORD>(bits & 0xFFFFFFFFu), static_cast<DWORD>(bits >> 32)};
}
// Between Unix seconds (with nanoseconds) and the FILETIME scale.
TW_PLATFORM_API std::int64_t UnixToFileTime100ns(std::int64_t seconds, long nanoseconds);
TW_PLATFORM_API void FileTime100nsToUnix(std::int64_t value, std::int64_t* seconds, long* nanoseconds);
// Minutes that local time is ahead of UTC at the given moment (100-ns units since 1601), by
// the C library's zone, daylight saving included.
TW_PLATFORM_API int LocalOffsetMinutesAt(std::int64_t universal100ns);

}  // namespace tw
