// The replaceable clock behind every time the platform reports or waits on: tick counts, the
// performance counter, system and file times, timed waits and timers. By default it is the
// system's monotonic and real-time clocks; tests install a virtual clock (platform/testing)
// that moves only when told. Every function here may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/base.h"

namespace tw {

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // Monotonic time in nanoseconds since an arbitrary start; never goes back.
  virtual std::uint64_t MonotonicNanos() = 0;
  // Wall-clock time in 100-ns units since 1601-01-01 UTC (the FILETIME scale).
  virtual std::int64_t SystemTime100ns() = 0;
};

// Installs a clock (null restores the system clock). The caller keeps ownership and must keep
// it alive until it is replaced. Waiters blocked in ClockWaitUntil notice the change.
TW_PLATFORM_API void SetClockSource(ClockSource* source);
TW_PLATFORM_API bool IsVirtualClockInstalled();

TW_PLATFORM_API std::uint64_t ClockMonotonicNanos();
TW_PLATFORM_API std::uint64_t ClockMonotonicMillis();
TW_PLATFORM_API std::int64_t ClockSystemTime100ns();

// A virtual clock calls this after it moves, so that timed waits re-check their deadlines.
TW_PLATFORM_API void NotifyClockAdvanced();

// Counts every install and move of the clock; a waiter reads it before it reads the time.
TW_PLATFORM_API std::uint64_t ClockGeneration();

// A wait with a deadline, parked on the clock. The waiting thread holds one on its stack while
// it sleeps and marks each look at the clock, so that a test can wait until a waiter has read
// the time and parked instead of sleeping for it. Registration takes a process-wide lock; the
// marks are atomic.
class TW_PLATFORM_API ClockSleeper {
 public:
  ClockSleeper();
  ~ClockSleeper();
  ClockSleeper(const ClockSleeper&) = delete;
  ClockSleeper& operator=(const ClockSleeper&) = delete;

  // The waiter found its deadline ahead by a look at the clock made after it read `generation`.
  void Parked(std::uint64_t generation) { seen_.store(generation); }

 private:
  friend std::size_t CountClockSleepers(std::uint64_t, std::uint64_t, std::uint32_t);
  const std::uint64_t started_;
  const std::uint32_t thread_;  // the waiting thread's id
  std::atomic<std::uint64_t> seen_{0};
  ClockSleeper* previous_ = nullptr;
  ClockSleeper* next_ = nullptr;
};

// The waits that began at or after generation `startedSince` and are parked after a look at the
// clock made at or after generation `seenSince`; those of one thread when `thread` is not 0.
TW_PLATFORM_API std::size_t CountClockSleepers(std::uint64_t startedSince, std::uint64_t seenSince,
                                               std::uint32_t thread = 0);

// Waits on `cv` (with `lock` held by the caller) until `done()` is true or the monotonic clock
// reaches `deadlineMillis` (UINT64_MAX: no deadline). Answers done()'s last value.
// Under a virtual clock the deadline is virtual time; the wait wakes when the clock is moved.
TW_PLATFORM_API bool ClockWaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                    std::uint64_t deadlineMillis, const std::function<bool()>& done);

}  // namespace tw
