// The thumbnail strip's layout with 500 tabs in three sections at 96 DPI on a 1280-pixel bar:
// one layout pass, and a pointer sweep across the strip (one hover step and one pass per move,
// as the strip does on every mouse move). Both should stay well under a millisecond. Beside
// them, the cabinet bar's icons laid out over those 500 tabs, which follows every layout pass
// of the strip, against the pass itself; and the smart search's site list looked up for a page
// with 1 000 entries that do not serve it, against a plain substring scan of the same sites.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "cabinet/CabinetIconLayout.h"
#include "layout/ModuleDpi.h"
#include "layout/TabGroupViewLayout.h"
#include "platform/utf16.h"
#include "smartsearch/SiteSearchList.h"

namespace {

struct Strip {
  Strip() : sections({200, 150, 150}, 250) {
    SetModuleDpi(96);
    layout.Sections = &sections;
    layout.OnGetTargetViewSize = [] { return TSizeD(1280, 53); };
    layout.moveActiveCenter();
    layout.layoutAttributes();
  }
  TTabLayoutSectionCounts sections;
  TTabGroupViewLayout layout;
};

void TileTabsLayoutPass(benchmark::State& state) {
  Strip strip;
  for (auto _ : state) {
    TTabViewLayoutAttributeList list = strip.layout.layoutAttributes();
    benchmark::DoNotOptimize(list[0].frame.Left);
  }
}
BENCHMARK(TileTabsLayoutPass)->Unit(benchmark::kMicrosecond);

void TileTabsMouseMoveSweep(benchmark::State& state) {
  Strip strip;
  const TRectD view = strip.layout.drawViewFrame();
  strip.layout.mouseEntered(TPointD(view.Left + view.Width() / 2, 20));
  double x = view.Left + view.Width() / 2, step = 7;
  for (auto _ : state) {
    x += step;
    if (x < view.Left || x > view.Right) step = -step;
    benchmark::DoNotOptimize(strip.layout.mouseMoved(TPointD(x, 20)));
    TTabViewLayoutAttributeList list = strip.layout.layoutAttributes();
    benchmark::DoNotOptimize(list[0].frame.Left);
  }
}
BENCHMARK(TileTabsMouseMoveSweep)->Unit(benchmark::kMicrosecond);

// The strip's 500 tabs, five of a site in a row, over the places the layout pass gave them.
std::vector<TCabinetIconInput> IconInputs(const TTabViewLayoutAttributeList& list) {
  std::vector<TCabinetIconInput> tabs;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    TCabinetIconInput tab;
    tab.TabId = tw::Utf8ToUtf16("{tab-" + std::to_string(i) + "}");
    tab.Key = tw::Utf8ToUtf16("site" + std::to_string(i / 5) + ".example");
    tab.Title = tab.Key;
    tab.Area = TRectD(list[i].frame.Left, 0, list[i].frame.Right, 30);
    tab.Z = list[i].zPosition;
    tabs.push_back(tab);
  }
  return tabs;
}

void CabinetIconLayout500Tabs(benchmark::State& state) {
  Strip strip;
  const std::vector<TCabinetIconInput> tabs = IconInputs(strip.layout.layoutAttributes());
  TCabinetIconMetrics metrics;
  metrics.TextWidth = [](const std::u16string& title) { return 7.0 * double(title.size()); };
  TCabinetIconLayout icons(metrics);
  for (auto _ : state) {
    icons.Layout(tabs, 0);
    benchmark::DoNotOptimize(icons.Icons().front()->Left);
  }
}
BENCHMARK(CabinetIconLayout500Tabs)->Unit(benchmark::kMicrosecond);

constexpr int kSiteEntries = 1000;
const std::u16string kUnservedAddress = u"https://www.unlisted.example/articles/2027/01/a-long-page-name.html?ref=front";

std::vector<std::u16string>& Hosts() {
  static std::vector<std::u16string> hosts;
  return hosts;
}
TSiteSearchList& SiteList() {
  static TSiteSearchList list;
  return list;
}

bool ReadSiteList() {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "tiletabs-bench-site-list.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[";
    for (int i = 0; i < kSiteEntries; ++i) {
      const std::string host = "site" + std::to_string(i) + ".example";
      Hosts().push_back(tw::Utf8ToUtf16(host + "/"));
      out << (i ? "," : "") << R"({"name":"Site )" << i << R"(","query":"https://)" << host
          << R"(/search?q={searchTerms}","encode":"UTF-8","site_list":["^https?://)" << "site" << i << R"(\.example/"]})";
    }
    out << "]";
  }
  const bool read = SiteList().ReadFile(tw::Utf8ToUtf16(file.string())) == TSiteSearchList::TReadResult::Read;
  std::filesystem::remove(file);
  return read && SiteList().Count() == std::size_t(kSiteEntries);
}

void SiteListFindItem1000Entries(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SiteList().FindItem(kUnservedAddress));
}
BENCHMARK(SiteListFindItem1000Entries)->Unit(benchmark::kMicrosecond);

void SiteListSubstringScanFloor(benchmark::State& state) {
  for (auto _ : state) {
    const std::u16string* found = nullptr;
    for (auto host = Hosts().rbegin(); host != Hosts().rend() && !found; ++host)
      if (kUnservedAddress.find(*host) != std::u16string::npos) found = &*host;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(SiteListSubstringScanFloor)->Unit(benchmark::kMicrosecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp = [] { return ReadSiteList(); },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nThe cabinet bar's icons over 500 tabs, to the strip's layout pass they follow:\n");
          tw::bench::PrintTimeRatio(times, "Icon layout", "CabinetIconLayout500Tabs", "TileTabsLayoutPass");
          std::printf("The site list looked up over %d entries that do not serve the page, to a substring scan:\n",
                      kSiteEntries);
          tw::bench::PrintTimeRatio(times, "FindItem", "SiteListFindItem1000Entries", "SiteListSubstringScanFloor");
        },
});

}  // namespace
