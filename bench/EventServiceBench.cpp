// EventService delivery: 1 000 000 fires of one name to 100 listeners, against a plain list of
// std::function called in turn, timed alternately in the same run and printed as a ratio of the
// best times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "EventService.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ValueObjects.h"

namespace {

constexpr int kListeners = 100;
constexpr int kFires = 1000000;
// The two are timed in turn, several times, and each keeps its best time: on a busy machine a
// single pass of either can lose a third of its time to other work.
constexpr int kRounds = 5;
std::map<std::string, double> g_seconds;

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void KeepBest(const std::string& name, double seconds) {
  auto it = g_seconds.find(name);
  if (it == g_seconds.end() || seconds < it->second) g_seconds[name] = seconds;
}

void BM_EventServiceAgainstPlainList(benchmark::State& state) {
  ComPtr<EventService> events = EventService::Create();
  long long heard = 0;
  std::vector<ComPtr<YzIEventListener>> listeners;
  for (int i = 0; i < kListeners; ++i) {
    listeners.push_back(ComPtr<YzIEventListener>::Adopt(MakeEventListener([&heard](LPCWSTR, YzIEvent*) {
      ++heard;
      return S_OK;
    })));
    events->AddEventListener(u"Bench.Fired", listeners.back().Get(), false);
  }
  ComPtr<YzIStringDictionary> parameters = YziStringDictionary::Create();
  parameters->SetValue(u"event", u"SetTitle");

  std::vector<std::function<void(const std::u16string&)>> plain;
  for (int i = 0; i < kListeners; ++i) plain.emplace_back([&heard](const std::u16string&) { ++heard; });
  const std::u16string name = u"Bench.Fired";

  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      KeepBest("EventService", Seconds([&] {
                 for (int i = 0; i < kFires; ++i) events->FireEventNow(u"Bench.Fired", parameters.Get(), nullptr);
               }));
      KeepBest("plain list", Seconds([&] {
                 for (int i = 0; i < kFires; ++i)
                   for (auto& listener : plain) listener(name);
               }));
    }
  }
  benchmark::DoNotOptimize(heard);
  state.counters["EventService calls/s"] = double(kFires) * kListeners / g_seconds["EventService"];
  state.counters["plain calls/s"] = double(kFires) * kListeners / g_seconds["plain list"];
  for (auto& listener : listeners) events->RemoveEventListener(u"Bench.Fired", listener.Get());
  events.Reset();
}
BENCHMARK(BM_EventServiceAgainstPlainList)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Prints the ratio from the best seconds kept, as the reporter's times are of all rounds together.
const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter&) {
          if (!g_seconds.count("EventService") || !g_seconds.count("plain list")) return;
          const double ours = g_seconds["EventService"], base = g_seconds["plain list"];
          std::printf(
              "EventService: %d fires to %d listeners in %.2f s, %.2fx a plain list of std::function (%.2f s); "
              "best of %d rounds each, in turn\n",
              kFires, kListeners, ours, ours / base, base, kRounds);
        },
});

}  // namespace
