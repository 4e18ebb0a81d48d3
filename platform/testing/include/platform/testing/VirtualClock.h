// A clock that moves only when the test moves it. While one is alive it replaces the
// platform clock for tick counts, system times, timed waits and timers.
#pragma once

#include <atomic>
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

  std::uint64_t MonotonicNanos() override { return nanos_.load(); }
  std::int64_t SystemTime100ns() override { return system100ns_.load(); }

 private:
  std::atomic<std::uint64_t> nanos_;
  std::atomic<std::int64_t> system100ns_;
};

}  // namespace tw::testing
