#include "platform/testing/VirtualClock.h"

#include "platform/testing/Wait.h"

namespace tw::testing {

VirtualClock::VirtualClock(std::uint64_t startMillis, std::int64_t systemTime100ns)
    : nanos_(startMillis * 1000000ull), system100ns_(systemTime100ns) {
  SetClockSource(this);
  installed_ = ClockGeneration();
  lastMove_ = installed_;
}

VirtualClock::~VirtualClock() { SetClockSource(nullptr); }

void VirtualClock::AdvanceNanos(std::uint64_t nanos) {
  nanos_.fetch_add(nanos);
  system100ns_.fetch_add(static_cast<std::int64_t>(nanos / 100));
  NotifyClockAdvanced();
  lastMove_ = ClockGeneration();
}

void VirtualClock::Advance(std::uint64_t millis) { AdvanceNanos(millis * 1000000ull); }

void VirtualClock::SetMillis(std::uint64_t millis) {
  const std::uint64_t now = nanos_.load() / 1000000ull;
  if (millis > now) Advance(millis - now);
}

std::size_t VirtualClock::Sleepers(DWORD thread) const {
  return CountClockSleepers(installed_, lastMove_.load(), thread);
}

bool VirtualClock::WaitForSleepers(std::size_t count, DWORD thread) const {
  return WaitUntil([&] { return Sleepers(thread) >= count; });
}

}  // namespace tw::testing
