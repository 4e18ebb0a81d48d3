#include "platform/clock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <limits>
#include <optional>

#include "platform/kernel/object.h"

namespace tw {
namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifferenceSeconds = 11644473600LL;

class SystemClock final : public ClockSource {
 public:
  std::uint64_t MonotonicNanos() override {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000000ull + std::uint64_t(ts.tv_nsec);
  }
  std::int64_t SystemTime100ns() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return (std::int64_t(ts.tv_sec) + kEpochDifferenceSeconds) * 10000000LL + ts.tv_nsec / 100;
  }
};

// Never destroyed: the display thread and the remote-message server still post messages, and
// read the clock, while the process runs its static destructors at exit.
union SystemClockStorage {
  SystemClockStorage() : clock() {}
  ~SystemClockStorage() {}
  SystemClock clock;
};
SystemClockStorage g_systemClockStorage;
SystemClock& g_systemClock = g_systemClockStorage.clock;
std::atomic<ClockSource*> g_source{&g_systemClockStorage.clock};
// Bumped whenever the clock moves or is replaced; virtual-clock waiters poll it. Starts at 1 so
// that 0 means "never parked".
std::atomic<std::uint64_t> g_generation{1};

// The parked waits, newest first. Its lock is the innermost of the platform: it is taken under
// the wait locks and nothing is taken under it. Leaked: waits may run while the process ends.
struct Sleepers {
  std::mutex lock;
  ClockSleeper* first = nullptr;
};
Sleepers& SleeperList() {
  static Sleepers* list = new Sleepers;
  return *list;
}

}  // namespace

void SetClockSource(ClockSource* source) {
  g_source.store(source ? source : &g_systemClock);
  NotifyClockAdvanced();
  // Waits on the real clock sleep without slices: they look at the new clock now.
  WakeWaiters();
}

bool IsVirtualClockInstalled() { return g_source.load() != &g_systemClock; }

std::uint64_t ClockMonotonicNanos() { return g_source.load()->MonotonicNanos(); }
std::uint64_t ClockMonotonicMillis() { return ClockMonotonicNanos() / 1000000ull; }
std::int64_t ClockSystemTime100ns() { return g_source.load()->SystemTime100ns(); }

void NotifyClockAdvanced() { g_generation.fetch_add(1); }

std::uint64_t ClockGeneration() { return g_generation.load(); }

ClockSleeper::ClockSleeper()
    : started_(g_generation.load()), thread_(static_cast<std::uint32_t>(::syscall(SYS_gettid))) {
  Sleepers& list = SleeperList();
  std::lock_guard<std::mutex> guard(list.lock);
  next_ = list.first;
  if (next_) next_->previous_ = this;
  list.first = this;
}

ClockSleeper::~ClockSleeper() {
  Sleepers& list = SleeperList();
  std::lock_guard<std::mutex> guard(list.lock);
  if (previous_)
    previous_->next_ = next_;
  else
    list.first = next_;
  if (next_) next_->previous_ = previous_;
}

std::size_t CountClockSleepers(std::uint64_t startedSince, std::uint64_t seenSince, std::uint32_t thread) {
  Sleepers& list = SleeperList();
  std::lock_guard<std::mutex> guard(list.lock);
  std::size_t count = 0;
  for (const ClockSleeper* s = list.first; s; s = s->next_)
    if (s->started_ >= startedSince && s->seen_.load() >= seenSince && (thread == 0 || s->thread_ == thread)) ++count;
  return count;
}

bool ClockWaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint64_t deadlineMillis,
                    const std::function<bool()>& done) {
  constexpr std::uint64_t kForever = std::numeric_limits<std::uint64_t>::max();
  std::optional<ClockSleeper> sleeper;  // a wait with a deadline, once it first sleeps
  for (;;) {
    if (done()) return true;
    const bool isVirtual = IsVirtualClockInstalled();
    const std::uint64_t generation = ClockGeneration();
    const std::uint64_t now = ClockMonotonicMillis();
    if (deadlineMillis != kForever && now >= deadlineMillis) return done();
    if (deadlineMillis != kForever) {
      if (!sleeper) sleeper.emplace();
      sleeper->Parked(generation);
    }
    if (isVirtual) {
      // Virtual time moves only when a test moves it: wake in short real slices to notice.
      cv.wait_for(lock, std::chrono::milliseconds(1));
    } else if (deadlineMillis == kForever) {
      // A slice, not an unbounded wait, so that a virtual clock installed meanwhile is seen.
      cv.wait_for(lock, std::chrono::milliseconds(50));
    } else {
      std::uint64_t remaining = deadlineMillis - now;
      cv.wait_for(lock, std::chrono::milliseconds(remaining < 50 ? remaining : 50));
    }
  }
}

}  // namespace tw
