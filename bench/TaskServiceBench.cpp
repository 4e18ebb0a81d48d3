// TaskService under load: 10 000 tasks posted from 4 threads to the UI thread while 50
// repeating tasks run, against a plain mutex-and-condition-variable queue of std::function
// drained by one thread. Both are measured in the same run; throughput and the 99th percentile
// of the post-to-run latency are printed as ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "TaskService.h"
#include "core_library/FunctionTask.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPosters = 4;
constexpr int kPostsPerPoster = 2500;
constexpr int kTotal = kPosters * kPostsPerPoster;
constexpr int kRepeating = 50;

struct Figures {
  double postsPerSecond = 0;
  double p99Micros = 0;
};
std::map<std::string, Figures> g_figures;

// Latencies of one round, one slot per post.
struct Round {
  std::vector<Clock::time_point> posted = std::vector<Clock::time_point>(kTotal);
  std::vector<double> micros = std::vector<double>(kTotal);
  std::atomic<int> done{0};
  double P99() {
    std::vector<double> sorted = micros;
    std::nth_element(sorted.begin(), sorted.begin() + kTotal * 99 / 100, sorted.end());
    return sorted[kTotal * 99 / 100];
  }
};

// Every round is printed; the figures compared are the rounds' medians.
struct Rounds {
  std::vector<double> postsPerSecond, p99Micros;
  void Add(const char* name, double seconds, double p99) {
    postsPerSecond.push_back(kTotal / seconds);
    p99Micros.push_back(p99);
    std::printf("%s round %zu: %.0f posts/s, p99 %.0f us\n", name, postsPerSecond.size(), kTotal / seconds, p99);
  }
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Report(benchmark::State& state, const char* name, const Rounds& rounds) {
  Figures& f = g_figures[name];
  f.postsPerSecond = Median(rounds.postsPerSecond);
  f.p99Micros = Median(rounds.p99Micros);
  state.counters["posts/s"] = f.postsPerSecond;
  state.counters["p99_us"] = f.p99Micros;
}

void BM_TaskService(benchmark::State& state) {
  ComPtr<TaskService> service = TaskService::Create();
  std::vector<ComPtr<YzITask>> repeating;
  for (int i = 0; i < kRepeating; ++i) {
    repeating.push_back(ComPtr<YzITask>::Adopt(MakeTask([] {})));
    service->PostDelayedTask(repeating.back().Get(), u"Bench.Repeat", 10, true);
  }
  tw::bench::PrintThreadsOnCores("TaskService: the UI thread, its 6 workers and the posters", 1 + 6 + kPosters);
  Rounds rounds;
  for (auto _ : state) {
    Round round;
    const auto start = Clock::now();
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
      posters.emplace_back([&, p] {
        for (int i = 0; i < kPostsPerPoster; ++i) {
          const int slot = p * kPostsPerPoster + i;
          ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([&round, slot] {
            round.micros[slot] = std::chrono::duration<double, std::micro>(Clock::now() - round.posted[slot]).count();
            ++round.done;
          }));
          round.posted[slot] = Clock::now();
          service->PostTask(task.Get(), u"Bench.Post", 0);
        }
      });
    }
    MSG msg;
    while (round.done < kTotal && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    for (std::thread& t : posters) t.join();
    rounds.Add("TaskService", std::chrono::duration<double>(Clock::now() - start).count(), round.P99());
  }
  Report(state, "TaskService", rounds);
  service->CancelDelayedTask(u"Bench.Repeat");
  service.Reset();
}
BENCHMARK(BM_TaskService)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainQueue(benchmark::State& state) {
  tw::bench::PrintThreadsOnCores("plain queue: its one thread and the posters", 1 + kPosters);
  Rounds rounds;
  for (auto _ : state) {
    Round round;
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::function<void()>> queue;
    const auto start = Clock::now();
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
      posters.emplace_back([&, p] {
        for (int i = 0; i < kPostsPerPoster; ++i) {
          const int slot = p * kPostsPerPoster + i;
          round.posted[slot] = Clock::now();
          {
            std::lock_guard<std::mutex> guard(lock);
            queue.emplace_back([&round, slot] {
              round.micros[slot] = std::chrono::duration<double, std::micro>(Clock::now() - round.posted[slot]).count();
              ++round.done;
            });
          }
          ready.notify_one();
        }
      });
    }
    while (round.done < kTotal) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> guard(lock);
        ready.wait(guard, [&] { return !queue.empty(); });
        job = std::move(queue.front());
        queue.pop_front();
      }
      job();
    }
    for (std::thread& t : posters) t.join();
    rounds.Add("plain queue", std::chrono::duration<double>(Clock::now() - start).count(), round.P99());
  }
  Report(state, "plain queue", rounds);
}
BENCHMARK(BM_PlainQueue)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

const tw::bench::BenchProgramRegistration kProgram({
    .report =
        [](const tw::bench::RatioReporter&) {
          if (!g_figures.count("TaskService") || !g_figures.count("plain queue")) return;
          const Figures& ours = g_figures["TaskService"];
          const Figures& base = g_figures["plain queue"];
          std::printf(
              "TaskService, medians of the rounds: %.0f posts/s (%.2fx the plain queue's %.0f), p99 latency %.0f us (%.2fx its %.0f us)\n",
              ours.postsPerSecond, ours.postsPerSecond / base.postsPerSecond, base.postsPerSecond, ours.p99Micros,
              ours.p99Micros / base.p99Micros, base.p99Micros);
        },
});

}  // namespace
