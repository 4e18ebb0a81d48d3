// Message round trips of the user area against the cost of a bare condition-variable
// ping-pong between two threads, measured in the same run and printed as ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "BenchMain.h"
#include "platform/user.h"

namespace {

// Each benchmark times its whole loop with a steady clock and hands the total to Record, which
// stores nanoseconds per iteration in this map under a label. After the runs, the report at the
// end divides the two message figures by the ping-pong figure. The map has no lock because only
// code on the benchmark thread touches it; the helper threads never do. The labels tie the parts
// together, so they must match in Record's callers and in the report.
std::map<std::string, double> g_nanosPerOp;

// Google Benchmark may call a benchmark several times with growing iteration counts; each call
// overwrites the entry, so the last one is reported. 2 ms over 1 000 iterations is stored as 2
// 000. With no iterations nothing is stored, which avoids a division by zero.
void Record(benchmark::State& state, const char* name, std::chrono::steady_clock::duration elapsed) {
  if (state.iterations() > 0)
    g_nanosPerOp[name] =
        std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(state.iterations());
}

LRESULT EchoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) return static_cast<LRESULT>(wParam) + 1;
  // Window creation sends messages too, and they need the default answers for CreateWindowExW to
  // succeed.
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterEcho() {
  // The static initialiser registers the class once, however often the benchmarks are called.
  static bool done = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &EchoProc;
    wc.lpszClassName = u"BenchEcho";
    RegisterClassExW(&wc);
    return true;
  }();
  (void)done;
}

void BM_PostAndGet(benchmark::State& state) {
  RegisterEcho();
  HWND w = CreateWindowExW(0, u"BenchEcho", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  MSG m;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    PostMessageW(w, WM_APP, 1, 0);
    GetMessageW(&m, nullptr, 0, 0);
    benchmark::DoNotOptimize(DispatchMessageW(&m));
  }
  Record(state, "post+get", std::chrono::steady_clock::now() - start);
  DestroyWindow(w);
}
BENCHMARK(BM_PostAndGet);

void BM_CrossThreadSend(benchmark::State& state) {
  RegisterEcho();
  HWND w = nullptr;
  DWORD tid = 0;
  std::mutex lock;
  std::condition_variable ready;
  // A window's messages are handled on the thread that created it, so this thread must create the
  // window for the send to cross threads.
  std::thread owner([&] {
    HWND mine = CreateWindowExW(0, u"BenchEcho", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    {
      std::lock_guard<std::mutex> g(lock);
      w = mine;
      tid = GetCurrentThreadId();
    }
    ready.notify_all();
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  });
  {
    std::unique_lock<std::mutex> g(lock);
    // The predicate covers a notification sent before this wait begins; tid is written under the
    // same lock, so it is set too.
    ready.wait(g, [&] { return w != nullptr; });
  }
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(w, WM_APP, 1, 0));
  Record(state, "cross-thread send", std::chrono::steady_clock::now() - start);
  // WM_QUIT makes GetMessageW return 0, which ends the owner's loop and lets join return.
  PostThreadMessageW(tid, WM_QUIT, 0, 0);
  owner.join();
}
BENCHMARK(BM_CrossThreadSend)->UseRealTime();

void BM_ConditionVariablePingPong(benchmark::State& state) {
  std::mutex lock;
  std::condition_variable cv;
  int turn = 0;  // 1: the other thread answers; 2: answered
  bool stop = false;
  std::thread other([&] {
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
      cv.wait(g, [&] { return turn == 1 || stop; });
      if (stop) return;
      turn = 2;
      cv.notify_all();
    }
  });
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::unique_lock<std::mutex> g(lock);
    turn = 1;
    cv.notify_all();
    cv.wait(g, [&] { return turn == 2; });
  }
  Record(state, "cv ping-pong", std::chrono::steady_clock::now() - start);
  {
    // Setting stop under the lock keeps the other thread from missing it between testing its
    // predicate and going to sleep.
    std::lock_guard<std::mutex> g(lock);
    stop = true;
  }
  cv.notify_all();
  other.join();
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime();

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread and the thread it sends to",
    .threads = 2,
    .report =
        [](const tw::bench::RatioReporter&) {
          // A missing label reads as 0 here, so without a ping-pong time nothing is printed.
          const double base = g_nanosPerOp["cv ping-pong"];
          if (base <= 0) return;
          for (const char* name : {"post+get", "cross-thread send"}) {
            if (g_nanosPerOp.count(name))
              std::printf("%s: %.0f ns, %.2fx a condition-variable ping-pong (%.0f ns)\n", name, g_nanosPerOp[name],
                          g_nanosPerOp[name] / base, base);
          }
        },
});

}  // namespace
