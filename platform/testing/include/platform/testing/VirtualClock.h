// A clock that moves only when the test moves it. While one is alive it replaces the
// platform clock for tick counts, system times, timed waits and timers. A test waits for a
// waiter to park on it (Sleepers, WaitForSleepers) instead of sleeping for it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace tw::testing {

class VirtualClock final : public ClockSource {
 public:
  // Starts at the given tick (milliseconds) and system time (100-ns units since 1601).
  explicit VirtualClock(std::uint64_t startMillis = 1000000, std::int64_t systemTime100ns = 133000000000000000LL);
  ~VirtualClock() override;
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  void Advance(std::uint64_t millis);
  void AdvanceNanos(std::uint64_t nanos);
  void SetMillis(std::uint64_t millis);  // only forwards

  // The waits with a deadline, begun while this clock is installed, that have looked at the
  // time since its latest move and parked: each has seen the move and is still waiting. Those
  // of one thread (its GetCurrentThreadId) when `thread` is not 0.
  std::size_t Sleepers(DWORD thread = 0) const;
  // Waits (real time, a bound generous for a loaded machine) until at least `count` waits are
  // parked as Sleepers(thread) counts them; false when the bound passes first.
  bool WaitForSleepers(std::size_t count, DWORD thread = 0) const;

  std::uint64_t MonotonicNanos() override { return nanos_.load(); }
  std::int64_t SystemTime100ns() override { return system100ns_.load(); }

 private:
  std::atomic<std::uint64_t> nanos_;
  std::atomic<std::int64_t> system100ns_;
  std::uint64_t installed_ = 0;             // the clock generation of the install
  std::atomic<std::uint64_t> lastMove_{0};  // the clock generation of the latest move
};

}  // namespace tw::testing
