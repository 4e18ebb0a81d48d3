// The recovery's bookmark document on a backup of 20 000 bookmarks in 200 folders with labels:
// built from the JSON and written back, against parsing and writing the same JSON alone, so that
// the model's own cost shows as the difference; and a name sort of the folder view.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchMain.h"
#include "model/BookmarkDataUnit.h"
#include "model/BookmarkSort.h"
#include "model/SalvageHelpers.h"
#include "platform/utf16.h"

namespace {

// Makes one large backup text in memory and times three jobs on it: building the bookmark document
// and writing it back, parsing and writing the bare JSON, and sorting a document's tree by name.
// The text is generated on first use and then shared, so the jobs start from identical input. Its
// ids come from a kind letter and a number, which lets the item table and the tree structures name
// the same entry without a lookup.
std::string Id(char kind, int n) {
  std::string digits = std::to_string(n);
  // Id('A', 37) ends in "000000000037". The number may have at most 12 digits, or the unsigned
  // subtraction would wrap round.
  return "{" + std::string(1, kind) + "0000000-0000-0000-0000-" + std::string(12 - digits.size(), '0') + digits + "}";
}

const std::u16string& BackupText() {
  static const std::u16string text = [] {
    constexpr int kFolders = 200, kBookmarks = 20000, kLabels = 20;
    // The root entry opens the table without a comma, so the entries appended below can each start
    // with one.
    std::string items = "\"{00000000-0000-0000-1000-000000000001}\":{\"type\":\"folder\",\"name\":\"root\",\"permanent\":1}";
    std::string tree;
    for (int l = 0; l < kLabels; ++l)
      items += ",\"" + Id('C', l) + "\":{\"type\":\"label\",\"name\":\"label " + std::to_string(l) + "\",\"color\":" +
               std::to_string(l % 20) + "}";
    for (int f = 0; f < kFolders; ++f) {
      // 37 and 200 share no factor, so each number from 0 to 199 is used once but out of order:
      // folder 1 is "folder 37" and folder 6 is "folder 22". The sort therefore has work to do.
      items += ",\"" + Id('A', f) + "\":{\"type\":\"folder\",\"name\":\"folder " + std::to_string((f * 37) % kFolders) + "\"}";
      tree += std::string(f ? "," : "") + "{\"" + Id('A', f) + "\":[";
      // Stepping by the folder count puts each bookmark in exactly one folder, 100 to a folder:
      // folder 3 holds 3, 203 and so on up to 19803.
      for (int b = f; b < kBookmarks; b += kFolders) {
        // The names are shuffled in the same way: bookmark 3 is "page é 3757". The largest
        // product, 19999 * 7919, still fits in an int. The é is written as a JSON escape, so the
        // parser has to decode it.
        items += ",\"" + Id('B', b) + "\":{\"type\":\"item\",\"name\":\"page \\u00e9 " + std::to_string((b * 7919) % kBookmarks) +
                 "\",\"uri\":\"https://site" + std::to_string(b) + ".example/path\",\"addtime\":1700000000,"
                 "\"lastupdatetime\":1700000001,\"label\":[\"" + Id('C', b % kLabels) + "\"]}";
        tree += std::string(b == f ? "" : ",") + "\"" + Id('B', b) + "\"";
      }
      tree += "]}";
    }
    std::string labels;
    for (int l = 0; l < kLabels; ++l) labels += std::string(l ? "," : "") + "\"" + Id('C', l) + "\"";
    return tw::Utf8ToUtf16("{\"Items\":{" + items + "},\"TreeStructures\":{\"{00000000-0000-0000-1000-000000000001}\":[" +
                           tree + "],\"{00000000-0000-0000-2000-000000000001}\":[" + labels + "]}}");
  }();
  return text;
}

void BM_SalvageDocumentReadAndWrite(benchmark::State& state) {
  for (auto _ : state) {
    ComPtr<IBookmarkData> data = CreateBookmarkDataFromText(BackupText(), nullptr);
    std::u16string written = data->GetJSONText();
    benchmark::DoNotOptimize(written.data());
  }
}
BENCHMARK(BM_SalvageDocumentReadAndWrite)->Unit(benchmark::kMillisecond);

void BM_SalvageJsonAloneReadAndWrite(benchmark::State& state) {
  for (auto _ : state) {
    ComPtr<IJSONObject> object = TJSONParser::ParseJSONText(BackupText())->QueryObject();
    std::u16string written = JSONToText(object.Get(), u"\n", true);
    benchmark::DoNotOptimize(written.data());
  }
}
BENCHMARK(BM_SalvageJsonAloneReadAndWrite)->Unit(benchmark::kMillisecond);

void BM_SalvageFolderViewNameSort(benchmark::State& state) {
  const TBookmarkItemCompare byName = CreateBookmarkComparer(bstName, true, nullptr, false);
  for (auto _ : state) {
    // Sorting changes the document, so each pass gets a fresh one in the shuffled order, built
    // while the clock is stopped.
    state.PauseTiming();
    ComPtr<IBookmarkData> data = CreateBookmarkDataFromText(BackupText(), nullptr);
    state.ResumeTiming();
    SortTree(data->GetRootItems().Get(), byName);
    state.PauseTiming();
    // Releases the document while the clock is stopped; left to the end of the scope, its
    // destruction would be timed.
    data = nullptr;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SalvageFolderViewNameSort)->Unit(benchmark::kMillisecond);

}  // namespace
