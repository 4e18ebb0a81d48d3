// The hand-over of one event from a worker thread to the UI thread through a plug-in module's
// delay task list. The list runs one task per timer tick by design; the benchmark runs on the
// virtual clock, which makes the tick itself instantaneous, so what it measures is everything
// beyond the tick: the worker's post, the list's message to its window, the timer thread's wake
// and its WM_TIMER, and the task's run. Against it, the plain cross-thread message of the same
// event (PostThreadMessage from the worker, received by GetMessage), measured in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <semaphore>
#include <thread>

#include "BenchMain.h"
#include "framework/Application.h"
#include "framework/DelayTask.h"
#include "platform/kernel.h"
#include "platform/clock.h"
#include "platform/user.h"

namespace {

constexpr UINT kPlainMessage = WM_APP + 17;
constexpr auto kBound = std::chrono::seconds(10);

// A clock that moves only when told, so that the tick costs no time of its own.
class StillClock final : public tw::ClockSource {
 public:
  StillClock() {
    tw::SetClockSource(this);
    installed_ = tw::ClockGeneration();
  }
  ~StillClock() override { tw::SetClockSource(nullptr); }
  std::uint64_t MonotonicNanos() override { return nanos_.load(); }
  std::int64_t SystemTime100ns() override { return 133000000000000000LL + std::int64_t(nanos_.load() / 100); }
  void Advance(std::uint64_t millis) {
    nanos_.fetch_add(millis * 1000000ull);
    tw::NotifyClockAdvanced();
    lastMove_ = tw::ClockGeneration();
  }
  // Spins (no sleep: a sleep would dwarf what is measured) until a waiter has parked.
  bool WaitForSleeper() const {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (tw::CountClockSleepers(installed_, lastMove_) < 1)
      if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
  }

 private:
  std::atomic<std::uint64_t> nanos_{1000000ull * 1000000ull};
  std::uint64_t installed_ = 0;
  std::uint64_t lastMove_ = 0;
};

// Handles this thread's messages until the condition holds, without sleeping.
template <class Condition>
bool PumpUntil(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  MSG message;
  while (!condition()) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
}

// A worker that runs one given step each time it is released.
class Worker {
 public:
  template <class Step>
  explicit Worker(Step step)
      : thread_([this, step] {
          for (;;) {
            go_.acquire();
            if (stop_) return;
            step();
          }
        }) {}
  ~Worker() {
    stop_ = true;
    go_.release();
    thread_.join();
  }
  void Release() { go_.release(); }

 private:
  std::binary_semaphore go_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_DelayTaskHandOver(benchmark::State& state) {
  NoteModuleMainThread();
  StillClock clock;
  TDelayTaskList list;
  list.SetInterval(1);
  std::atomic<int> ran{0};
  Worker worker([&] { list.AddAnonTask(u"event", [&] { ran.fetch_add(1, std::memory_order_relaxed); }); });
  int expected = 0;
  for (auto _ : state) {
    ++expected;
    worker.Release();
    // The task reaches the list, the timer thread parks for its tick, the tick passes at once.
    if (!PumpUntil([&] { return list.TaskExists(u"event"); }) || !clock.WaitForSleeper()) {
      state.SkipWithError("the task did not reach the list");
      return;
    }
    clock.Advance(1);
    if (!PumpUntil([&] { return ran.load(std::memory_order_relaxed) == expected; })) {
      state.SkipWithError("the task did not run");
      return;
    }
  }
}
BENCHMARK(BM_DelayTaskHandOver)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainThreadMessage(benchmark::State& state) {
  const DWORD uiThread = GetCurrentThreadId();
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // this thread has its queue
  Worker worker([&] { PostThreadMessageW(uiThread, kPlainMessage, 0, 0); });
  for (auto _ : state) {
    worker.Release();
    while (GetMessageW(&message, nullptr, 0, 0) > 0 && message.message != kPlainMessage) DispatchMessageW(&message);
  }
}
BENCHMARK(BM_PlainThreadMessage)->Unit(benchmark::kMicrosecond)->UseRealTime();

tw::bench::BenchProgramRegistration registration{{
    .threadsNote = "the benchmark thread and the task thread it posts to",
    .threads = 2,
    .report =
        [](const tw::bench::RatioReporter& times) {
          tw::bench::PrintTimeRatio(times, "worker event to the UI thread beyond the tick", "BM_DelayTaskHandOver",
                                    "BM_PlainThreadMessage");
        },
}};

}  // namespace
