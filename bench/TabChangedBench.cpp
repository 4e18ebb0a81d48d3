// "Tab.Changed" with many Chromium tabs: 1 000 property changes of one tab while 300 Chromium
// browsers listen, against the same events with no browser listening, in the same run. Every
// browser hears every tab's changes, so the cost per event is the cost of 300 listeners that
// each test the parameters and step aside.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "ChromiumBrowser.h"
#include "EventService.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/TestServiceCore.h"

namespace {

constexpr int kTabs = 300;
constexpr int kEvents = 1000;
std::map<std::string, double> g_seconds;

void FireTabChanges(benchmark::State& state, bool withBrowsers, const char* label) {
  ComPtr<EventService> events = EventService::Create();
  TestServiceCore core;
  core.Add("EventService", ComPtr<YzIEventService>(events.Get()).Detach());
  SetStoredServiceCore(&core);
  std::vector<ComPtr<ChromiumBrowser>> browsers;
  // The browsers need no engine to hear the events; they send nothing here.
  if (withBrowsers) {
    for (int i = 0; i < kTabs; ++i) browsers.push_back(ComPtr<ChromiumBrowser>(ChromiumBrowser::Make(nullptr)));
  }
  auto parameters = YziStringDictionary::Create();
  parameters->SetValue(u"event", u"SetProperty");
  parameters->SetValue(u"timing", u"after");
  parameters->SetValue(u"tab-id", u"{00000000-0000-0000-0000-000000000001}");
  parameters->SetValue(u"key", u"title");
  parameters->SetValue(u"value", u"A page title");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEvents; ++i) events->FireEventNow(u"Tab.Changed", parameters.Get(), nullptr);
    g_seconds[label] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us/event"] = g_seconds[label] * 1e6 / kEvents;
  browsers.clear();
  SetStoredServiceCore(nullptr);
}

void BM_TabChangedWithChromiumBrowsers(benchmark::State& state) { FireTabChanges(state, true, "browsers"); }
BENCHMARK(BM_TabChangedWithChromiumBrowsers)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TabChangedWithoutListeners(benchmark::State& state) { FireTabChanges(state, false, "none"); }
BENCHMARK(BM_TabChangedWithoutListeners)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter&) {
          if (!g_seconds.count("browsers") || !g_seconds.count("none")) return;
          std::printf("Tab.Changed: %.2f us per event with %d Chromium browsers listening, %.2f us with none\n",
                      g_seconds["browsers"] * 1e6 / kEvents, kTabs, g_seconds["none"] * 1e6 / kEvents);
        },
});

}  // namespace
