#include <gtest/gtest.h>

#include <vector>

#include "framework/AnimationDriver.h"
#include "framework/ResourceReleaser.h"
#include "framework/TimerService.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

using tw::testing::PumpUntil;

class TimerServiceTest : public ::testing::Test {
 protected:
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
};

TEST_F(TimerServiceTest, TicksArriveAsPostedMessagesOneForEveryPeriod) {
  TMMTimerService service;
  int ticks = 0;
  EXPECT_EQ(service.CreateTimer(0, [&] { ++ticks; }), 0u);
  EXPECT_EQ(service.CreateTimer(10, nullptr), 0u);
  const UINT_PTR first = service.CreateTimer(10, [&] { ++ticks; });
  const UINT_PTR second = service.CreateTimer(1000, [] {});
  EXPECT_EQ(first, 144u);
  EXPECT_EQ(second, 160u);
  ASSERT_TRUE(clock.WaitForSleepers(2));
  clock.Advance(50);
  // Five periods at once are five ticks, not one.
  ASSERT_TRUE(PumpUntil([&] { return ticks == 5; }));
  EXPECT_TRUE(service.DestroyTimer(first));
  EXPECT_FALSE(service.DestroyTimer(first));
  EXPECT_FALSE(service.DestroyTimer(999));
  clock.Advance(50);
  tw::testing::PumpMessages();
  EXPECT_EQ(ticks, 5);
}

TEST_F(TimerServiceTest, ATimerComponentTicksWhileEnabled) {
  TMMTimer timer;
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  timer.SetInterval(10);
  timer.SetEnabled(true);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(20);
  ASSERT_TRUE(PumpUntil([&] { return ticks == 2; }));
  timer.SetEnabled(false);
  clock.Advance(100);
  tw::testing::PumpMessages();
  EXPECT_EQ(ticks, 2);
}

struct CountingAnimation : TAnimation {
  void ProcessTick(double, double delta) override {
    ++steps;
    lastDelta = delta;
  }
  int steps = 0;
  double lastDelta = 0;
};

TEST_F(TimerServiceTest, TheDriverRunsWhileItHasAnimationsAndACaretStepsEveryTwelfthTick) {
  auto releaser = GetResourceReleaser();
  releaser->AddUse();  // a window of the module, so that the driver is released at its end
  TAniThread& driver = InstallAnimationDriver();
  EXPECT_EQ(&InstallAnimationDriver(), &driver);
  CountingAnimation move, caret;
  move.Running = caret.Running = true;
  caret.StyleName = u"Caret";
  driver.AddAnimation(&move);
  driver.AddAnimation(&caret);
  driver.AddAnimation(&move);
  EXPECT_EQ(driver.Count(), 2u);
  EXPECT_TRUE(driver.Enabled());
  for (int i = 0; i < 24; ++i) {
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(10);
    ASSERT_TRUE(PumpUntil([&] { return move.steps == i + 1; }));
  }
  EXPECT_EQ(caret.steps, 2);
  EXPECT_NEAR(move.lastDelta, 0.01, 1e-9);
  driver.RemoveAnimation(&move);
  driver.RemoveAnimation(&caret);
  EXPECT_FALSE(driver.Enabled());
  // After an idle minute the first step does not count the pause.
  clock.Advance(60000);
  driver.AddAnimation(&move);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(10);
  ASSERT_TRUE(PumpUntil([&] { return move.steps == 25; }));
  EXPECT_NEAR(move.lastDelta, 0.01, 1e-9);
  driver.RemoveAnimation(&move);
  releaser->ReleaseUse();
  EXPECT_EQ(AnimationDriver(), nullptr);
}

}  // namespace
