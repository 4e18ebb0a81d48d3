/*
 * Checks the timer service, the timer component, the shared animation driver and the float
 * animation that runs on it, all on a virtual clock. Ticks arrive as messages, so each test waits
 * for the sleeping timer, advances the clock and pumps until the effect shows. The driver is
 * shared by the module and lives as long as the resource releaser has a use. The driver tests
 * therefore take a use first, and release it only when no animation is running any more. The
 * easing curves are checked as plain calculations, without a clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/AnimationDriver.h"
#include "framework/FloatAnimation.h"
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
  // A zero interval or a missing handler is refused with id 0, so 0 can never name a running
  // timer.
  EXPECT_EQ(service.CreateTimer(0, [&] { ++ticks; }), 0u);
  EXPECT_EQ(service.CreateTimer(10, nullptr), 0u);
  const UINT_PTR first = service.CreateTimer(10, [&] { ++ticks; });
  const UINT_PTR second = service.CreateTimer(1000, [] {});
  // The test pins the ids themselves: the first accepted timer gets 144 and the next one 16 more.
  EXPECT_EQ(first, 144u);
  EXPECT_EQ(second, 160u);
  // Both timers must be waiting before the clock moves. The 1000 ms timer stays silent in this
  // test, as only 100 ms pass in all.
  ASSERT_TRUE(clock.WaitForSleepers(2));
  clock.Advance(50);
  // Five periods at once are five ticks, not one.
  ASSERT_TRUE(PumpUntil([&] { return ticks == 5; }));
  EXPECT_TRUE(service.DestroyTimer(first));
  // An id is good for one destroy; a second try, like an unknown id, reports false.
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
  // Ten more periods pass while the timer is off, and none of them may be counted.
  clock.Advance(100);
  tw::testing::PumpMessages();
  EXPECT_EQ(ticks, 2);
}

// Stands in for a real animation: it counts the steps the driver gives it and keeps the last time
// difference, in seconds.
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
  // The style name alone puts this animation on the slower rhythm; the other settings are the same
  // as those of the first one.
  caret.StyleName = u"Caret";
  driver.AddAnimation(&move);
  driver.AddAnimation(&caret);
  // Adding an animation twice has no effect, so the count stays 2 and it is not stepped twice in a
  // tick.
  driver.AddAnimation(&move);
  EXPECT_EQ(driver.Count(), 2u);
  EXPECT_TRUE(driver.Enabled());
  // One tick at a time: each round waits for its own step before the clock moves again, so every
  // step sees a difference of 10 ms.
  for (int i = 0; i < 24; ++i) {
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(10);
    ASSERT_TRUE(PumpUntil([&] { return move.steps == i + 1; }));
  }
  // 24 ticks at one step for every twelve make 2.
  EXPECT_EQ(caret.steps, 2);
  EXPECT_NEAR(move.lastDelta, 0.01, 1e-9);
  driver.RemoveAnimation(&move);
  driver.RemoveAnimation(&caret);
  // Removing the last animation switches the driver off, so nothing ticks while there is nothing
  // to move.
  EXPECT_FALSE(driver.Enabled());
  // After an idle minute the first step does not count the pause.
  clock.Advance(60000);
  driver.AddAnimation(&move);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(10);
  ASSERT_TRUE(PumpUntil([&] { return move.steps == 25; }));
  // If the pause were counted, the difference would be about 60.01 seconds and the animation would
  // jump.
  EXPECT_NEAR(move.lastDelta, 0.01, 1e-9);
  // The animations are local objects, so the driver has to let go of them before they are
  // destroyed.
  driver.RemoveAnimation(&move);
  releaser->ReleaseUse();
  EXPECT_EQ(AnimationDriver(), nullptr);
}

}  // namespace

namespace {

TEST(FloatAnimationEasing, InOutAndBothWaysMeetAtTheEnds) {
  struct Case {
    TAnimationType type;
    TInterpolationType interpolation;
    double quarter;
  };
  // Values at a quarter of the time. Quadratic In gives 0.25 * 0.25 = 0.0625, Out is its mirror 1
  // - 0.75 * 0.75 = 0.4375, and InOut runs In at double speed over the first half: 0.5 * 0.5 / 2 =
  // 0.125.
  const Case cases[] = {
      {TAnimationType::In, TInterpolationType::Linear, 0.25},
      {TAnimationType::In, TInterpolationType::Quadratic, 0.0625},
      {TAnimationType::Out, TInterpolationType::Quadratic, 0.4375},
      {TAnimationType::InOut, TInterpolationType::Quadratic, 0.125},
      {TAnimationType::Out, TInterpolationType::Cubic, 1 - 0.75 * 0.75 * 0.75},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TFloatAnimation::Ease(0, c.type, c.interpolation), 0);
    EXPECT_DOUBLE_EQ(TFloatAnimation::Ease(1, c.type, c.interpolation), 1);
    EXPECT_DOUBLE_EQ(TFloatAnimation::Ease(0.25, c.type, c.interpolation), c.quarter);
  }
}

TEST_F(TimerServiceTest, AFloatAnimationMovesItsValueOnTheDriverAndEndsAtTheStopValue) {
  auto releaser = GetResourceReleaser();
  releaser->AddUse();
  InstallAnimationDriver();
  double value = 10;
  int finished = 0;
  TFloatAnimation animation;
  animation.GetValue = [&] { return value; };
  animation.SetValue = [&](double v) { value = v; };
  animation.OnFinish = [&] { ++finished; };
  animation.Duration = 0.1;
  // The start value is read through GetValue when the animation starts, here 10, so the way to 20
  // is 10 units long.
  animation.StartFromCurrent = true;
  animation.StopValue = 20;
  animation.Start();
  EXPECT_TRUE(animation.Running);
  for (int tick = 1; tick <= 5; ++tick) {
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(10);
    // 0.1 s are ten ticks of 10 ms, so each tick adds 1 to the value. The small allowance absorbs
    // rounding in the sums.
    ASSERT_TRUE(PumpUntil([&] { return value >= 10 + tick - 1e-9; }));
  }
  EXPECT_NEAR(value, 15, 1e-6);  // halfway, linear
  // Stopping here leaves the value where it is and does not report a finish, unlike Stop below.
  animation.StopAtCurrent();
  EXPECT_NEAR(value, 15, 1e-6);
  EXPECT_EQ(finished, 0);
  animation.Start();
  animation.Stop();  // jumps to the end
  EXPECT_EQ(value, 20);
  EXPECT_EQ(finished, 1);
  // Stopping the only animation also leaves the driver idle.
  EXPECT_FALSE(AnimationDriver()->Enabled());
  releaser->ReleaseUse();
}

}  // namespace
