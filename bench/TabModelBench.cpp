// 1 000 tabs opened with TabController::OpenUri into the six groups (a fake page engine gives
// each its browser), then the two look-ups the model makes by id: TabManager::FindTab by tab id
// and TabController::FindTabByBrowserId by browser id, time per call, each against a plain hash
// lookup of the same ids in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchMain.h"
#include "TabTestSupport.h"

namespace {

constexpr int kTabs = 1000;

struct OpenedTabs {
  OpenedTabs() {
    for (int i = 0; i < kTabs; ++i) {
      std::u16string uri = u"http://host" + std::u16string(1, char16_t(u'a' + i % 26)) + u".example/";
      auto group = model.Group(i % 6);
      auto tab = model.Open(uri, {{u"new", u"true"}, {u"reuseblank", u"false"}}, group.Get());
      if (!tab) continue;
      tabIds.push_back(tab::IdOf(tab.Get()));
      browserIds.push_back(tab::IdOf(tab::BrowserOf(tab.Get()).Get()));
      byTabId[tabIds.back()] = tab.Get();
      byBrowserId[browserIds.back()] = tab.Get();
    }
  }
  tab_testing::TabModel model;
  std::vector<std::u16string> tabIds, browserIds;
  std::unordered_map<std::u16string, YzITab*> byTabId, byBrowserId;
};

std::unique_ptr<OpenedTabs> opened;

void FindTab(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    ComPtr<YzITab> tab;
    opened->model.manager->FindTab(opened->tabIds[i++ % opened->tabIds.size()].c_str(), tab.Put());
    benchmark::DoNotOptimize(tab.Get());
  }
}
BENCHMARK(FindTab);

void FindTabByBrowserId(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    ComPtr<YzITab> tab;
    opened->model.controller->FindTabByBrowserId(opened->browserIds[i++ % opened->browserIds.size()].c_str(), tab.Put());
    benchmark::DoNotOptimize(tab.Get());
  }
}
BENCHMARK(FindTabByBrowserId);

void HashLookupOfTabIds(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(opened->byTabId.find(opened->tabIds[i++ % opened->tabIds.size()]));
}
BENCHMARK(HashLookupOfTabIds);

void HashLookupOfBrowserIds(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(opened->byBrowserId.find(opened->browserIds[i++ % opened->browserIds.size()]));
}
BENCHMARK(HashLookupOfBrowserIds);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp =
        [] {
          opened = std::make_unique<OpenedTabs>();
          return opened->tabIds.size() == std::size_t(kTabs);
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nratios to a hash lookup over %d tabs (below 1 is faster):\n", kTabs);
          tw::bench::PrintTimeRatio(times, "FindTab", "FindTab", "HashLookupOfTabIds");
          tw::bench::PrintTimeRatio(times, "FindTabByBrowserId", "FindTabByBrowserId", "HashLookupOfBrowserIds");
        },
    .tearDown = [] { opened.reset(); },
});

}  // namespace
