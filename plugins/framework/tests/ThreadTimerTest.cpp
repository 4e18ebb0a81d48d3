/*
 * Checks the thread timer and the stopwatch on a virtual clock, so that elapsed times are exact. A
 * tick is produced on the timer thread, queued as a WM_TIMER message and handed to the handler
 * when the test thread pumps. The tests therefore wait until the timer thread sleeps, advance the
 * clock, and then pump, in this order. Between these steps they delete or switch the timer, to pin
 * what happens to ticks already under way.
 */
#include <gtest/gtest.h>

#include "framework/ProcCounter.h"
#include "framework/ThreadTimer.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

// The members are built in the order written and destroyed in reverse, so the clock exists only
// while the platform root does.
class ThreadTimerTest : public ::testing::Test {
 protected:
  tw::testing::ScopedPlatformRoot root_;
  tw::testing::VirtualClock clock_;
};

bool TimerMessageQueued() {
  MSG msg;
  // Looks without removing, so the tick is still in the queue for the later pump.
  return PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE;
}

TEST_F(ThreadTimerTest, ALateTickOfAGoneTimerCallsNoHandler) {
  TThreadTimer keeper;  // keeps the timer thread alive past the timer under test
  int fired = 0;
  auto* timer = new TThreadTimer;
  timer->SetInterval(200);
  timer->SetOnTimer([&](TThreadTimer&) { ++fired; });
  timer->SetEnabled(true);
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  clock_.Advance(200);
  // Waits without pumping: the tick must be queued but not delivered when the timer is deleted, or
  // the handler would run first and the test would prove nothing.
  ASSERT_TRUE(tw::testing::WaitUntil(TimerMessageQueued));
  delete timer;
  tw::testing::PumpMessages();
  EXPECT_EQ(fired, 0);
}

TEST_F(ThreadTimerTest, SwitchingOffAndOnRestartsTheCount) {
  int fired = 0;
  TThreadTimer timer;
  timer.SetInterval(200);
  timer.SetOnTimer([&](TThreadTimer&) { ++fired; });
  timer.SetEnabled(true);
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  clock_.Advance(150);
  // The 150 ms already counted are thrown away here. Had they been kept, the next 150 would pass
  // the 200 ms interval and fire.
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  clock_.Advance(150);  // 300 since the first start, 150 since the restart
  // The timer thread must be asleep again, with 50 ms left, before the check that nothing fired
  // and before the last advance.
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  tw::testing::PumpMessages();
  EXPECT_EQ(fired, 0);
  clock_.Advance(50);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return fired == 1; }));
}

TEST_F(ThreadTimerTest, TheLastTimerFreedInItsOwnHandlerReturnsAndEndsTheThread) {
  bool fired = false;
  auto* timer = new TThreadTimer;
  timer->SetInterval(1);
  timer->SetOnTimer([&](TThreadTimer& self) {
    // Set before the delete: the timer holds this handler, so nothing captured by it should be
    // used once the timer is gone.
    fired = true;
    delete &self;
  });
  timer->SetEnabled(true);
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  clock_.Advance(1);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return fired; }));
  EXPECT_FALSE(TimerThreadRunning());
}

// The stopwatch reads the performance counter, which runs on the replaceable clock.
TEST_F(ThreadTimerTest, TheStopwatchTruncatesRoundsHalvesToEvenAndKeepsTheFraction) {
  // Halves go to the even neighbour: 2.5 ms rounds to 2 and 3.5 ms to 4. Truncation gives 2 and 3,
  // and the real value keeps the fraction.
  struct Case {
    std::uint64_t nanos;
    LONGLONG truncated, rounded;
    double real;
  } cases[] = {{2'500'000, 2, 2, 2.5}, {3'500'000, 3, 4, 3.5}, {3'600'000, 3, 4, 3.6}, {0, 0, 0, 0.0}};
  for (const Case& c : cases) {
    TProcCounter counter;
    counter.Start();
    clock_.AdvanceNanos(c.nanos);
    counter.Stop();
    EXPECT_EQ(counter.GetTime(), c.truncated) << c.nanos;
    EXPECT_EQ(counter.GetRoundedTime(), c.rounded) << c.nanos;
    EXPECT_DOUBLE_EQ(counter.GetTimeReal(), c.real) << c.nanos;
  }
  // A frequency of its own measures the counter's ticks by it: 10 ms of 100-ns ticks at 1 MHz.
  TProcCounter slow(1'000'000);
  EXPECT_EQ(slow.GetFreq(), 1'000'000);
  slow.Start();
  clock_.Advance(10);
  slow.Stop();
  // 10 ms are 100,000 counter ticks; divided by 1,000,000 per second they read as 0.1 s, that is
  // 100 ms.
  EXPECT_EQ(slow.GetTime(), 100);
}

}  // namespace
