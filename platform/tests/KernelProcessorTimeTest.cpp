// The machine's processor time as Windows reports it, and the thread's priority boost switch.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/kernel/system.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/time.h"
#include "platform/net/winhttp.h"

namespace {

TEST(ProcessorTime, SystemTimesCountIdleInsideKernelTimeAndOnlyGrow) {
  FILETIME idle{}, kernel{}, user{}, idle2{}, kernel2{}, user2{};
  ASSERT_TRUE(GetSystemTimes(&idle, &kernel, &user));
  // Kernel time includes idle time, so it can never be the smaller one. Busy time is therefore
  // kernel plus user minus idle.
  EXPECT_GE(tw::FileTimeToInt64(kernel), tw::FileTimeToInt64(idle));
  ASSERT_TRUE(GetSystemTimes(&idle2, &kernel2, &user2));
  EXPECT_GE(tw::FileTimeToInt64(kernel2) + tw::FileTimeToInt64(user2), tw::FileTimeToInt64(kernel) + tw::FileTimeToInt64(user));
  EXPECT_GE(tw::FileTimeToInt64(idle2), tw::FileTimeToInt64(idle));
}

TEST(ProcessorTime, SystemInformationAnswersItsThreeClassesAtTheirSizes) {
  struct Case {
    int informationClass;
    ULONG size;
  } cases[] = {{SystemBasicInformation, 44}, {SystemPerformanceInformation, 312}, {SystemTimeOfDayInformation, 32}};
  for (const Case& c : cases) {
    // Eight bytes more than needed, so the same buffer serves both calls: one byte too few must
    // fail yet still report the needed size, and too much room must succeed.
    std::vector<unsigned char> buffer(c.size + 8, 0);
    ULONG length = 0;
    EXPECT_EQ(NtQuerySystemInformation(c.informationClass, buffer.data(), c.size - 1, &length), STATUS_INFO_LENGTH_MISMATCH);
    EXPECT_EQ(length, c.size);
    ASSERT_EQ(NtQuerySystemInformation(c.informationClass, buffer.data(), ULONG(buffer.size()), &length), STATUS_SUCCESS);
    if (c.informationClass == SystemBasicInformation) {
      SYSTEM_INFO info{};
      GetSystemInfo(&info);
      EXPECT_EQ(buffer[40], std::min<DWORD>(info.dwNumberOfProcessors, 255));
    }
    if (c.informationClass == SystemTimeOfDayInformation) {
      std::int64_t boot = 0, now = 0;
      // The first two 64-bit values are the boot time and the current time. They are copied out
      // because a byte buffer promises no alignment.
      std::memcpy(&boot, buffer.data(), 8);
      std::memcpy(&now, buffer.data() + 8, 8);
      EXPECT_LT(boot, now);
    }
  }
  ULONG length = 7;
  // The class is refused as such, even though the buffer is null and its size zero.
  EXPECT_EQ(NtQuerySystemInformation(5, nullptr, 0, &length), STATUS_INVALID_INFO_CLASS);
}

TEST(ThreadPriorityBoost, TheSwitchIsKeptPerThread) {
  // Starts as TRUE, so that the FALSE expected below must have been written by the call. TRUE
  // means the boost is off.
  BOOL disabled = TRUE;
  ASSERT_TRUE(GetThreadPriorityBoost(GetCurrentThread(), &disabled));
  EXPECT_FALSE(disabled);
  ASSERT_TRUE(SetThreadPriorityBoost(GetCurrentThread(), TRUE));
  std::thread([] {
    BOOL other = TRUE;
    EXPECT_TRUE(GetThreadPriorityBoost(GetCurrentThread(), &other));
    EXPECT_FALSE(other);
  }).join();
  ASSERT_TRUE(GetThreadPriorityBoost(GetCurrentThread(), &disabled));
  EXPECT_TRUE(disabled);
  // Put back, since the first check of this test expects the boost to be on for the thread that
  // runs it.
  SetThreadPriorityBoost(GetCurrentThread(), FALSE);
}

TEST(WinHttpTime, ReadsTheHttpDateForms) {
  SYSTEMTIME time{};
  ASSERT_TRUE(WinHttpTimeToSystemTime(u"Sun, 06 Nov 1994 08:49:37 GMT", &time));
  EXPECT_EQ(time.wYear, 1994);
  EXPECT_EQ(time.wHour, 8);
  // The older form has no comma or zone, puts the year last and pads a one-digit day with a second
  // blank.
  ASSERT_TRUE(WinHttpTimeToSystemTime(u"Sun Nov  6 08:49:37 1994", &time));
  EXPECT_EQ(time.wDay, 6);
  EXPECT_FALSE(WinHttpTimeToSystemTime(u"not a date", &time));
}

}  // namespace
