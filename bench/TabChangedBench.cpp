// "Tab.Changed" with many Chromium tabs: 1 000 property changes of one tab while 300 Chromium
// browsers listen, against the same events with no browser listening, in the same run. Every
// browser hears every tab's changes, so the cost per event is the cost of 300 listeners that
// each test the parameters and step aside. The bars' rows: 1 000 "Tab.Changed" with the extension
// bar listening and 1 000 "Browser.Changed" with the status bar's security item listening, each
// against the same events with none listening.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "ChromiumBrowser.h"
#include "ChromiumExtensionBar.h"
#include "EventService.h"
#include "SecurityStatusItem.h"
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

enum class BarListener { None, ExtensionBar, SecurityItem };

// 1 000 events of the name, a page's title change, with the bar's object listening or none.
void FireBarEvents(benchmark::State& state, const char16_t* name, BarListener listener, const char* label) {
  ComPtr<EventService> events = EventService::Create();
  TestServiceCore core;
  core.Add("EventService", ComPtr<YzIEventService>(events.Get()).Detach());
  SetStoredServiceCore(&core);
  ComPtr<IUnknown> bar;
  if (listener == BarListener::ExtensionBar)
    bar = ComPtr<IUnknown>(static_cast<YzIWidget*>(toolbar::ChromiumExtensionBarWidget::Create().Get()));
  if (listener == BarListener::SecurityItem)
    bar = ComPtr<IUnknown>(
        static_cast<YzIWidget*>(toolbar::SecurityStatusItemWidget::Create(u"SecurityStatusItemWidget", true).Get()));
  auto parameters = YziStringDictionary::Create();
  parameters->SetValue(u"event", u"SetProperty");
  parameters->SetValue(u"timing", u"after");
  parameters->SetValue(u"tab-id", u"{00000000-0000-0000-0000-000000000001}");
  parameters->SetValue(u"browser-id", u"{00000000-0000-0000-0000-000000000002}");
  parameters->SetValue(u"key", u"title");
  parameters->SetValue(u"value", u"A page title");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEvents; ++i) events->FireEventNow(name, parameters.Get(), nullptr);
    g_seconds[label] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us/event"] = g_seconds[label] * 1e6 / kEvents;
  bar.Reset();
  SetStoredServiceCore(nullptr);
}

void BM_TabChangedWithTheExtensionBar(benchmark::State& state) {
  FireBarEvents(state, u"Tab.Changed", BarListener::ExtensionBar, "extension bar");
}
BENCHMARK(BM_TabChangedWithTheExtensionBar)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TabChangedWithoutTheExtensionBar(benchmark::State& state) {
  FireBarEvents(state, u"Tab.Changed", BarListener::None, "no extension bar");
}
BENCHMARK(BM_TabChangedWithoutTheExtensionBar)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BrowserChangedWithTheSecurityItem(benchmark::State& state) {
  FireBarEvents(state, u"Browser.Changed", BarListener::SecurityItem, "security item");
}
BENCHMARK(BM_BrowserChangedWithTheSecurityItem)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BrowserChangedWithoutTheSecurityItem(benchmark::State& state) {
  FireBarEvents(state, u"Browser.Changed", BarListener::None, "no security item");
}
BENCHMARK(BM_BrowserChangedWithoutTheSecurityItem)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void ReportBars() {
  const auto per = [](const char* label) { return g_seconds.count(label) ? g_seconds[label] * 1e6 / kEvents : -1.0; };
  std::printf("Tab.Changed: %.2f us per event with the extension bar listening, %.2f us with none\n", per("extension bar"),
              per("no extension bar"));
  std::printf("Browser.Changed: %.2f us per event with the security item listening, %.2f us with none\n",
              per("security item"), per("no security item"));
}

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter&) {
          ReportBars();
          if (!g_seconds.count("browsers") || !g_seconds.count("none")) return;
          std::printf("Tab.Changed: %.2f us per event with %d Chromium browsers listening, %.2f us with none\n",
                      g_seconds["browsers"] * 1e6 / kEvents, kTabs, g_seconds["none"] * 1e6 / kEvents);
        },
});

}  // namespace
