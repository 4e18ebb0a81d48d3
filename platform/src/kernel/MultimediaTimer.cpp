// Multimedia timers on the replaceable clock: one thread per timer that sleeps until its next
// deadline with ClockWaitUntil, so that a test's virtual clock drives the ticks.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/kernel/time.h"
#include "platform/root.h"

namespace {

struct MultimediaTimer {
  std::mutex lock;
  std::condition_variable wake;
  bool stopped = false;
  std::thread thread;
};

struct TimerTable {
  std::mutex lock;
  std::map<UINT, std::shared_ptr<MultimediaTimer>> timers;
  UINT lastId = 0;
};

TimerTable& Table() {
  static TimerTable* table = new TimerTable;  // outlives every timer thread at exit
  return *table;
}

// `set`: when the timer was set; its first period runs from then, not from when its thread came to
// run, which on a busy machine (or a clock moved meanwhile) is later.
void RunTimer(std::shared_ptr<MultimediaTimer> timer, UINT id, UINT delay, bool periodic, LPTIMECALLBACK callback,
              DWORD_PTR user, std::uint64_t set) {
  std::uint64_t deadline = set + delay;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(timer->lock);
      if (tw::ClockWaitUntil(timer->wake, guard, deadline, [&] { return timer->stopped; })) return;
    }
    callback(id, 0, user, 0, 0);
    if (!periodic) break;
    deadline += delay;
  }
  std::lock_guard<std::mutex> guard(Table().lock);
  auto found = Table().timers.find(id);
  if (found != Table().timers.end() && found->second == timer) {
    timer->thread.detach();
    Table().timers.erase(found);
  }
}

std::shared_ptr<MultimediaTimer> TakeTimer(UINT id) {
  std::lock_guard<std::mutex> guard(Table().lock);
  auto found = Table().timers.find(id);
  if (found == Table().timers.end()) return nullptr;
  std::shared_ptr<MultimediaTimer> timer = found->second;
  Table().timers.erase(found);
  return timer;
}

void StopTimer(const std::shared_ptr<MultimediaTimer>& timer) {
  {
    std::lock_guard<std::mutex> guard(timer->lock);
    timer->stopped = true;
  }
  timer->wake.notify_all();
  if (!timer->thread.joinable()) return;
  // A callback that kills its own timer cannot wait for itself.
  if (timer->thread.get_id() == std::this_thread::get_id()) timer->thread.detach();
  else timer->thread.join();
}

void KillAllTimers() {
  std::map<UINT, std::shared_ptr<MultimediaTimer>> timers;
  {
    std::lock_guard<std::mutex> guard(Table().lock);
    timers.swap(Table().timers);
  }
  for (auto& [id, timer] : timers) StopTimer(timer);
}

void RegisterTimerReset() {
  static std::once_flag once;
  std::call_once(once, [] { tw::RegisterPlatformResetHandler(&KillAllTimers); });
}

}  // namespace

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (delay == 0 || !callback) return 0;
  RegisterTimerReset();
  auto timer = std::make_shared<MultimediaTimer>();
  std::lock_guard<std::mutex> guard(Table().lock);
  UINT id = ++Table().lastId;
  if (id == 0) id = ++Table().lastId;
  const bool periodic = (flags & TIME_PERIODIC) != 0;
  timer->thread = std::thread(&RunTimer, timer, id, delay, periodic, callback, user, tw::ClockMonotonicMillis());
  Table().timers.emplace(id, timer);
  return id;
}

MMRESULT timeKillEvent(UINT timerId) {
  std::shared_ptr<MultimediaTimer> timer = TakeTimer(timerId);
  if (!timer) return MMSYSERR_INVALPARAM;
  StopTimer(timer);
  return TIMERR_NOERROR;
}
