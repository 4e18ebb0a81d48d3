// The history of 100 000 entries: one Query("ab") over all of them and one recorded visit (which
// looks the address up linearly), the save as the exit writes it and the load as the first use
// reads it; and 1 000 resolves of "mono-favicon://" addresses, each encoding a grey variant.
// The fakes are header-only: the tab tests' services and the core's test service core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "BenchMain.h"
#include "FaviconManagerV3.h"
#include "HistoryStore.h"
#include "TabTestSupport.h"
#include "core_library/TextFiles.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 100000;

// Read from a file's text, as the first use reads it: recording each visit would look every
// address up again.
history::HistoryStore MakeHistory() {
  std::u16string text = u"[";
  for (int i = 0; i < kEntries; ++i) {
    const std::u16string n = tw::Utf8ToUtf16(std::to_string(i));
    text += (i ? u"," : u"") + std::u16string(u"{\"uri\":\"https://site") + n + u".example/page\",\"name\":\"Page number " + n +
            u"\",\"lastvisit\":" + tw::Utf8ToUtf16(std::to_string(1700000000 + i)) + u",\"count\":1}";
  }
  text += u"]";
  history::HistoryStore store;
  store.ParseInto(text);
  store.MarkLoaded();
  return store;
}

history::HistoryStore& History() {
  static history::HistoryStore store = MakeHistory();
  return store;
}

void Query(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(History().Query(u"ab").size());
}
BENCHMARK(Query)->Unit(benchmark::kMillisecond);

void AddVisit(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    history::HistoryEntry entry;
    entry.uri = u"https://site" + tw::Utf8ToUtf16(std::to_string(i++ % kEntries)) + u".example/page";
    entry.lastvisit = 1800000000 + i;
    History().AddVisit(std::move(entry));
  }
}
BENCHMARK(AddVisit)->Unit(benchmark::kMillisecond);

void SaveAndLoad(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / ("history-bench-" + std::to_string(getpid()) + ".json");
  const std::u16string path = tw::Utf8ToUtf16(file.string());
  for (auto _ : state) {
    WriteUtf8TextFile(path.c_str(), History().Serialize().c_str());
    history::HistoryStore loaded;
    benchmark::DoNotOptimize(loaded.Load(path));
  }
  fs::remove(file);
}
BENCHMARK(SaveAndLoad)->Unit(benchmark::kMillisecond);

// A 16 x 16 icon of one colour, the store's default icon.
std::string IconBytes() {
  std::string bytes;
  auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
  };
  put(0, 2), put(1, 2), put(1, 2);
  put(16, 1), put(16, 1), put(0, 1), put(0, 1), put(1, 2), put(32, 2), put(40 + 1024 + 64, 4), put(22, 4);
  put(40, 4), put(16, 4), put(32, 4), put(1, 2), put(32, 2), put(0, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
  for (int i = 0; i < 256; ++i) put(0xFF3366CC, 4);
  for (int i = 0; i < 16; ++i) put(0, 4);
  return bytes;
}

void MonoFaviconResolves(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("favicon-bench-" + std::to_string(getpid()));
  fs::create_directories(folder / "chrome" / "favicon");
  std::ofstream(folder / "chrome" / "favicon" / "default.ico", std::ios::binary) << IconBytes();
  {
    tab_testing::TabModel model;
    model.directories.paths[u"user.setting.client"] = tw::Utf8ToUtf16(folder.string());
    model.directories.paths[u"client.chrome"] = tw::Utf8ToUtf16((folder / "chrome").string());
    auto store = history::FaviconManagerV3::Make();
    for (auto _ : state) {
      for (int i = 0; i < 1000; ++i) {
        StringPtr path;
        store->Resolve((u"mono-favicon://https://site" + tw::Utf8ToUtf16(std::to_string(i)) + u".example/").c_str(),
                       path.Put(), 0);
        benchmark::DoNotOptimize(path.Get());
      }
    }
  }
  fs::remove_all(folder);
}
BENCHMARK(MonoFaviconResolves)->Unit(benchmark::kMillisecond);

}  // namespace
