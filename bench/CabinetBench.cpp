// The cabinet's work that grows with what the user reads and keeps open: the visit scores of a
// 20 000-record reading history (whole, and one recording at a time), the page's four lists of
// 300 tabs in 20 groups after a page loaded, the page pictures trimmed at shut-down, and a tab's
// page picture decoded and written. Each against the least the same data asks for: copying the
// records, copying the tab model's view, deleting the files directly, writing the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "CabinetPageData.h"
#include "CabinetSiteLists.h"
#include "CabinetStore.h"
#include "CabinetThumbnails.h"
#include "CabinetTopSites.h"
#include "core_library/DibImage.h"
#include "platform/kernel/file.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using namespace cabinet;

constexpr int kRecords = 20000;
constexpr int kRecordings = 100;
constexpr int kTabs = 300;
constexpr int kGroups = 20;
constexpr int kPictures = 10000;
constexpr double kDay = 46387.0;  // a day of the automation calendar

std::u16string Text(const std::string& text) { return tw::Utf8ToUtf16(text); }

// Pages of 200 hosts, read over 60 days, a record every few minutes.
CabinetCollections ReadingHistory(int records) {
  CabinetCollections store;
  for (int i = 0; i < records; ++i) {
    const std::string host = "host" + std::to_string(i % 200) + ".example";
    const std::u16string url = Text("http://" + host + "/page" + std::to_string(i % 7));
    store.AddReadingRecord(true, ReadingRecord{u"Page", url, CabinetTime{kDay - 60.0 + i * (60.0 / records), true}});
  }
  return store;
}

TabModelView OpenTabs(const CabinetCollections& store) {
  TabModelView view;
  for (int g = 0; g < kGroups; ++g) view.groups.push_back(GroupView{Text("{G" + std::to_string(g) + "}"), false, {}, {}});
  for (int t = 0; t < kTabs; ++t) {
    const ReadingRecord& record = store.readingHistory[std::size_t(t * 37) % store.readingHistory.size()];
    view.groups[std::size_t(t % kGroups)].tabs.push_back(TabView{Text("{T" + std::to_string(t) + "}"), record.url, record.title});
  }
  view.current = 0;
  return view;
}

struct Data {
  CabinetCollections store = ReadingHistory(kRecords);
  HostVisitsMap visits = BuildHostVisits(store);
  TabModelView tabs = OpenTabs(store);
  fs::path folder = fs::path(tw::PlatformRoot()) / "cabinet-bench";
  std::vector<BYTE> png;
};
std::unique_ptr<Data> data;

void BuildHostVisits20000Records(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BuildHostVisits(data->store));
}
BENCHMARK(BuildHostVisits20000Records)->Unit(benchmark::kMillisecond);

void CopyRecordsFloor(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<ReadingRecord> copy(data->store.readingHistory.begin(), data->store.readingHistory.end());
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(CopyRecordsFloor)->Unit(benchmark::kMillisecond);

// Each recording files one record and scores the map again, with the top sites before and after
// as the reading compares them.
void Record100Pages(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    HostVisitsMap visits = data->visits;
    state.ResumeTiming();
    for (int i = 0; i < kRecordings; ++i) {
      const auto before = BuildTopSites(visits, data->store);
      AddRecordToHostVisits(visits, ReadingRecord{u"Page", Text("http://host" + std::to_string(i) + ".example/page0"),
                                                  CabinetTime{kDay + i / 1440.0, true}});
      ScoreHostVisits(visits);
      benchmark::DoNotOptimize(BuildTopSites(visits, data->store).size() == before.size());
    }
  }
}
BENCHMARK(Record100Pages)->Unit(benchmark::kMillisecond);

// The four lists a page's load refreshes: open top sites, other open sites, closed top sites and
// sections, each built and written as the page's JSON.
void PageListsAfterALoad300Tabs(benchmark::State& state) {
  PageDataSources sources;
  sources.thumbnail = [](const std::u16string& url, bool) { return url; };
  for (auto _ : state) {
    CabinetCollections store = data->store;
    const auto top = BuildTopSites(data->visits, store);
    const auto check = [](const std::u16string& url) { return url.empty(); };
    benchmark::DoNotOptimize(BuildSiteListJson(BuildOpenedTopSites(top, data->tabs, store, check), sources));
    benchmark::DoNotOptimize(BuildSiteListJson(BuildOpenedSites(top, data->tabs, store, check), sources));
    benchmark::DoNotOptimize(BuildArchiveListJson(BuildArchivedSites(top, data->tabs, store, check), store, sources));
    benchmark::DoNotOptimize(BuildSectionsJson(data->tabs, sources));
  }
}
BENCHMARK(PageListsAfterALoad300Tabs)->Unit(benchmark::kMillisecond);

// What the same event costs with no cabinet listening is the store and the view of the tabs
// at hand: their copy.
void CopyTabsAndStoreFloor(benchmark::State& state) {
  for (auto _ : state) {
    CabinetCollections store = data->store;
    TabModelView tabs = data->tabs;
    benchmark::DoNotOptimize(store);
    benchmark::DoNotOptimize(tabs);
  }
}
BENCHMARK(CopyTabsAndStoreFloor)->Unit(benchmark::kMillisecond);

// 10 000 pictures whose records all went: pruning finds and deletes each.
void MakePictures(const fs::path& client, std::vector<fs::path>* made) {
  fs::create_directories(client / "url_image");
  for (int i = 0; i < kPictures; ++i) {
    const fs::path path = client / "url_image" / (std::to_string(i) + ".png");
    std::ofstream(path, std::ios::binary) << "x";
    if (made) made->push_back(path);
  }
}

void Prune10000Pictures(benchmark::State& state) {
  const fs::path client = data->folder / "prune";
  for (auto _ : state) {
    state.PauseTiming();
    MakePictures(client, nullptr);
    CabinetCollections store;
    state.ResumeTiming();
    PruneReadingHistoryAndThumbnails(store, Text(client.string()), CabinetTime{kDay, true});
  }
}
BENCHMARK(Prune10000Pictures)->Unit(benchmark::kMillisecond)->Iterations(3);

void Delete10000PicturesFloor(benchmark::State& state) {
  const fs::path client = data->folder / "delete";
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<fs::path> made;
    MakePictures(client, &made);
    state.ResumeTiming();
    for (const fs::path& path : made) DeleteFileW(Text(path.string()).c_str());
  }
}
BENCHMARK(Delete10000PicturesFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

// A tab's page picture as the engine hands it (312 x 234 at 144 DPI): decoded and written.
void ThumbnailDecodeAndWrite(benchmark::State& state) {
  const std::u16string path = Text((data->folder / "thumbnail.png").string());
  for (auto _ : state) {
    DibImage picture;
    picture.LoadMemory(data->png.data(), data->png.size());
    picture.SaveFile(path.c_str(), u"image/png", 0, 0);
  }
}
BENCHMARK(ThumbnailDecodeAndWrite)->Unit(benchmark::kMillisecond);

void ThumbnailWriteBytesFloor(benchmark::State& state) {
  const std::u16string path = Text((data->folder / "bytes.png").string());
  for (auto _ : state)
    tw::ReplaceFileContents(path.c_str(), std::string_view(reinterpret_cast<const char*>(data->png.data()), data->png.size()));
}
BENCHMARK(ThumbnailWriteBytesFloor)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp =
        [] {
          data = std::make_unique<Data>();
          fs::create_directories(data->folder);
          DibImage page;
          page.Create(312, 234);
          DibImage::FillRect(&page, 0, 0, 312, 234, 0xFF3A5EB0);
          DibImage::FillRect(&page, 20, 20, 200, 40, 0xFFFFFFFF);
          return SUCCEEDED(page.SaveStream(&data->png, u"image/png", 0, 0, false, 0)) && !data->png.empty() &&
                 data->store.readingHistory.size() == std::size_t(kRecords);
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nCabinet visit scores of %d records, to copying the records:\n", kRecords);
          tw::bench::PrintTimeRatio(times, "BuildHostVisits", "BuildHostVisits20000Records", "CopyRecordsFloor");
          std::printf("%d recordings into that history, to copying the records:\n", kRecordings);
          tw::bench::PrintTimeRatio(times, "Recording", "Record100Pages", "CopyRecordsFloor");
          std::printf("The page's four lists after a load, %d tabs in %d groups, to copying what they read:\n", kTabs, kGroups);
          tw::bench::PrintTimeRatio(times, "List updates", "PageListsAfterALoad300Tabs", "CopyTabsAndStoreFloor");
          std::printf("Pruning %d page pictures at shut-down, to deleting them directly:\n", kPictures);
          tw::bench::PrintTimeRatio(times, "Pruning", "Prune10000Pictures", "Delete10000PicturesFloor");
          std::printf("A 312 x 234 page picture decoded and written, to writing its bytes:\n");
          tw::bench::PrintTimeRatio(times, "Thumbnail", "ThumbnailDecodeAndWrite", "ThumbnailWriteBytesFloor");
        },
    .tearDown =
        [] {
          std::error_code ignored;
          if (data) fs::remove_all(data->folder, ignored);
          data.reset();
        },
});

}  // namespace
