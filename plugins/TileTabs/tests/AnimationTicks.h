// The module's animation driver run over the virtual clock in the strip's tests: a counter of
// its ticks, so that a test knows one has passed, and the run of so many milliseconds of
// virtual time, 10 ms a tick. Test thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "framework/AnimationDriver.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

struct TickCounter : TAnimation {
  explicit TickCounter(std::uint64_t* ticks) : ticks_(ticks) { Running = true; }
  void ProcessTick(double, double) override { ++*ticks_; }
  std::uint64_t* ticks_;
};

inline void RunAnimationTicks(tw::testing::VirtualClock& clock, const std::uint64_t& ticks, int millis) {
  for (int t = 0; t < millis; t += 10) {
    if (!AnimationDriver()->Enabled()) return;
    ASSERT_TRUE(clock.WaitForSleepers(1));
    const std::uint64_t before = ticks;
    clock.Advance(10);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return ticks > before || !AnimationDriver()->Enabled(); }));
  }
}
