// The tab list menu ("tablist-menu") of a group of 500 tabs, built as widget XML the way the
// strip builds it before each showing: time per build, with a build of an empty group beside it
// for the fixed cost of the document.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchMain.h"
#include "TabBarTestSupport.h"
#include "platform/root.h"

namespace {

constexpr int kTabs = 500;

struct TabStrip {
  TabStrip() : model(std::filesystem::path(tw::PlatformRoot())) {
    model.manager->GetActiveGroup(active.Put());
    INT index = 0;
    model.manager->GetGroupIndex(active.Get(), &index);
    for (int i = 0; i < kTabs; ++i) {
      std::u16string uri = u"http://host" + std::u16string(1, char16_t(u'a' + i % 26)) + u".example/page";
      model.OpenIn(index, uri, false);
    }
    INT count = 0;
    active->GetTabCount(&count);
    tabs = count;
  }
  tab_testing::TabBarModel model;
  ComPtr<YzITabGroup> active;
  int tabs = 0;
};

std::unique_ptr<TabStrip> strip;

void TabListMenu500Tabs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tab::BuildTabListMenu());
  state.counters["items"] = double(strip->tabs);
}
BENCHMARK(TabListMenu500Tabs)->Unit(benchmark::kMillisecond);

void RecentlyClosedMenuEmpty(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tab::BuildRecentlyClosedMenu());
}
BENCHMARK(RecentlyClosedMenuEmpty)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp =
        [] {
          strip = std::make_unique<TabStrip>();
          return strip->tabs >= kTabs;
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\n\"tablist-menu\" over %d tabs, per build, to the empty closed-tab menu's fixed cost:\n", kTabs);
          tw::bench::PrintTimeRatio(times, "TabListMenu500Tabs", "TabListMenu500Tabs", "RecentlyClosedMenuEmpty");
        },
    .tearDown = [] { strip.reset(); },
});

}  // namespace
