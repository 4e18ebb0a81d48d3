// EventService delivery: 1 000 000 fires of one name to 100 listeners, against a plain list of
// std::function called in turn, in the same run and printed as a ratio.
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
std::map<std::string, double> g_seconds;

void BM_EventServiceFireEventNow(benchmark::State& state) {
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
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFires; ++i) events->FireEventNow(u"Bench.Fired", parameters.Get(), nullptr);
    g_seconds["EventService"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  benchmark::DoNotOptimize(heard);
  state.counters["calls/s"] = double(kFires) * kListeners / g_seconds["EventService"];
  for (auto& listener : listeners) events->RemoveEventListener(u"Bench.Fired", listener.Get());
  events.Reset();
}
BENCHMARK(BM_EventServiceFireEventNow)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainFunctionList(benchmark::State& state) {
  long long heard = 0;
  std::vector<std::function<void(const std::u16string&)>> listeners;
  for (int i = 0; i < kListeners; ++i) listeners.emplace_back([&heard](const std::u16string&) { ++heard; });
  const std::u16string name = u"Bench.Fired";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFires; ++i)
      for (auto& listener : listeners) listener(name);
    g_seconds["plain list"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  benchmark::DoNotOptimize(heard);
  state.counters["calls/s"] = double(kFires) * kListeners / g_seconds["plain list"];
}
BENCHMARK(BM_PlainFunctionList)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Prints the ratio from the seconds the two benchmarks keep, as the reporter's times are of one iteration.
const tw::bench::BenchProgramRegistration kProgram({
    .report =
        [](const tw::bench::RatioReporter&) {
          if (!g_seconds.count("EventService") || !g_seconds.count("plain list")) return;
          const double ours = g_seconds["EventService"], base = g_seconds["plain list"];
          std::printf(
              "EventService: %d fires to %d listeners in %.2f s, %.2fx a plain list of std::function (%.2f s)\n",
              kFires, kListeners, ours, ours / base, base);
        },
});

}  // namespace
