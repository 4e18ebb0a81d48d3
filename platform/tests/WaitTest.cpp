/*
 * Exercises waiting on events through the Windows calls: what a wait does to an event's state, how
 * a wait on several reports its result, and which error a bad handle or count leaves behind.
 * States are read by waiting with a zero timeout, which answers at once. The timeout test moves a
 * virtual clock by hand while a second thread waits, so it needs no real delay.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/object.h"
#include "platform/testing/VirtualClock.h"

namespace {

TEST(Wait, AutoResetEventReleasesOneWaitAndResets) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  std::thread setter([&] { SetEvent(event); });
  // Either thread may come first: a set made before the wait leaves the event signalled until a
  // wait takes it. Taking it resets the event, so the check after the join times out.
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Wait, ManualResetEventStaysSignalledUntilReset) {
  HANDLE events[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, TRUE, nullptr)};
  // The second event starts signalled, so waiting for either reports its index, 1, while waiting
  // for both times out.
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(events[0]);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0);
  ResetEvent(events[0]);
  EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_TIMEOUT);
  for (HANDLE h : events) CloseHandle(h);
}

TEST(Wait, BadHandlesFailWithTheWindowsError) {
  HANDLE bogus = reinterpret_cast<HANDLE>(0x7777);
  EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetEvent(nullptr));
}

TEST(Wait, TimeoutsRunOnTheVirtualClock) {
  tw::testing::VirtualClock clock;
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // A start value that no wait returns, which lets the check at 2999 ms tell a pending wait from a
  // finished one.
  std::atomic<DWORD> result{0xDEAD};
  std::thread waiter([&] { result = WaitForSingleObject(event, 3000); });
  EXPECT_TRUE(clock.WaitForSleepers(1));  // the waiter has read its start time
  clock.Advance(2999);
  EXPECT_TRUE(clock.WaitForSleepers(1));  // and has seen the move
  EXPECT_EQ(result.load(), 0xDEADu);  // still waiting: virtual time has not reached the deadline
  clock.Advance(1);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Wait, ThreadIdsAreKernelIdsThatFit32Bits) {
  DWORD main = GetCurrentThreadId();
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(main, other);
  EXPECT_EQ(main, GetCurrentProcessId());  // the test's main thread is the process's first thread
}

}  // namespace
