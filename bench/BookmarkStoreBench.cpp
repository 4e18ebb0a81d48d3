// The bookmark store of 50 000 bookmarks with Japanese names in 500 folders: reading the
// document into the tree, a change set that renames every bookmark, writing the document, a
// whole save of the files (verified temporary, swap, backups), and the three-way merge of three
// such documents, each against reading or writing the same bytes alone, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchMain.h"
#include "BookmarkFileStorage.h"
#include "QuorwynBookmarkTree.h"
#include "core_library/TextFiles.h"
#include "platform/kernel.h"
#include "platform/utf16.h"
#include "sync/ThreeWayMerge.h"

namespace {

using namespace bookmark;

constexpr int kFolders = 500;
constexpr int kPerFolder = 100;

std::u16string Id(int kind, int number) {
  return tw::WideFormat(u"{%08X-0000-4000-8000-%012d}", unsigned(kind), number);
}

// A store document: each folder in the bookmark bar with its bookmarks, each bookmark carrying
// one of ten labels. The side's mark and the time change what the merge has to do.
std::u16string MakeDocument(const char16_t* mark, int time) {
  auto tree = std::make_unique<QuorwynBookmarkTree>();
  tree->ParseSyncPayload(u"{}", u"{BENCH}", false);
  tree->BeginTransaction();
  for (int label = 0; label < 10; ++label) {
    tree->CreateItem(Id(3, label), kLabelRootId, kLabelItem);
    tree->ModifyItem(Id(3, label), u"name", tw::WideFormat(u"ラベル%d", label));
  }
  for (int folder = 0; folder < kFolders; ++folder) {
    tree->CreateItem(Id(2, folder), kBookmarkBarId, kFolderItem);
    tree->ModifyItem(Id(2, folder), u"name", tw::WideFormat(u"フォルダ %d", folder));
    for (int i = 0; i < kPerFolder; ++i) {
      const int number = folder * kPerFolder + i;
      const std::u16string id = Id(1, number);
      tree->CreateItem(id, Id(2, folder), kBookmarkItem);
      tree->ModifyItem(id, u"name", tw::WideFormat(u"日本語のページ題名 %d %s", number, mark));
      tree->ModifyItem(id, u"uri", tw::WideFormat(u"https://host%d.example/path?q=%d", number % 97, number));
      tree->AddLabel(id, Id(3, number % 10));
    }
  }
  tree->Commit();
  std::u16string text;
  tree->SerializeSyncPayload(text);
  // Every item at the side's time, so that one side's changes win; copied in one pass.
  const std::u16string from = u"\"lastupdatetime\":";
  const std::u16string stamp = tw::Utf8ToUtf16(std::to_string(time));
  std::u16string stamped;
  stamped.reserve(text.size());
  std::size_t done = 0;
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, done)) {
    stamped.append(text, done, at + from.size() - done);
    stamped += stamp;
    done = text.find_first_of(u",\n}", at + from.size());
  }
  stamped.append(text, done, std::u16string::npos);
  return stamped;
}

const std::u16string& Document() {
  static const std::u16string document = MakeDocument(u"", 100);
  return document;
}

std::u16string TempFolder() {
  char16_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::u16string folder = std::u16string(temp) + u"bookmark-store-bench/";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

void BM_ReadStore(benchmark::State& state) {
  for (auto _ : state) {
    QuorwynBookmarkTree tree;
    benchmark::DoNotOptimize(tree.ParseSyncPayload(Document(), u"{BENCH}", false));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Document().size() * 2));
}
BENCHMARK(BM_ReadStore)->Unit(benchmark::kMillisecond);

void BM_WriteStore(benchmark::State& state) {
  QuorwynBookmarkTree tree;
  tree.ParseSyncPayload(Document(), u"{BENCH}", false);
  for (auto _ : state) {
    std::u16string text;
    tree.SerializeSyncPayload(text);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_WriteStore)->Unit(benchmark::kMillisecond);

void BM_CommitRenamingEveryBookmark(benchmark::State& state) {
  QuorwynBookmarkTree tree;
  tree.ParseSyncPayload(Document(), u"{BENCH}", false);
  int round = 0;
  for (auto _ : state) {
    tree.BeginTransaction();
    for (int number = 0; number < kFolders * kPerFolder; ++number)
      tree.ModifyItem(Id(1, number), u"name", tw::WideFormat(u"新しい題名 %d %d", number, round));
    tree.Commit();
    ++round;
  }
}
BENCHMARK(BM_CommitRenamingEveryBookmark)->Unit(benchmark::kMillisecond);

void BM_SaveStoreFiles(benchmark::State& state) {
  const std::u16string folder = TempFolder();
  BookmarkFileStorage storage(BookmarkFilePaths{folder + u"favorite3.json", {}, {}, folder + u"favorite3_base.json", {}, folder});
  QuorwynBookmarkTree tree;
  tree.ParseSyncPayload(Document(), u"{BENCH}", false);
  for (auto _ : state) {
    std::u16string text;
    tree.SerializeSyncPayload(text);
    benchmark::DoNotOptimize(storage.Save(text, u"{}", nullptr).mainSaved);
  }
}
BENCHMARK(BM_SaveStoreFiles)->Unit(benchmark::kMillisecond);

void BM_ThreeWayMergeOf3x50000(benchmark::State& state) {
  const std::u16string local = MakeDocument(u"local", 200);
  const std::u16string server = MakeDocument(u"server", 300);
  for (auto _ : state) benchmark::DoNotOptimize(ThreeWayMerge(Document(), local, server).size());
}
BENCHMARK(BM_ThreeWayMergeOf3x50000)->Unit(benchmark::kMillisecond);

// 4 000 folders each inside the one before, against 4 000 side by side: a save is linear in the
// folders whatever their depth.
constexpr int kShapedFolders = 4000;

void WriteShapedStore(benchmark::State& state, bool deep) {
  QuorwynBookmarkTree tree;
  tree.ParseSyncPayload(u"{}", u"{BENCH}", false);
  tree.BeginTransaction();
  std::u16string parent = kBookmarkBarId;
  for (int folder = 0; folder < kShapedFolders; ++folder) {
    const std::u16string id = Id(4, folder);
    tree.CreateItem(id, parent, kFolderItem);
    tree.ModifyItem(id, u"name", tw::WideFormat(u"フォルダ %d", folder));
    if (deep) parent = id;
  }
  tree.Commit();
  for (auto _ : state) {
    std::u16string text;
    tree.SerializeSyncPayload(text);
    benchmark::DoNotOptimize(text.data());
  }
}
void BM_WriteDeepFolders(benchmark::State& state) { WriteShapedStore(state, true); }
void BM_WriteWideFolders(benchmark::State& state) { WriteShapedStore(state, false); }
BENCHMARK(BM_WriteDeepFolders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWideFolders)->Unit(benchmark::kMillisecond);

// The bytes alone, for comparison.
void BM_ReadTheBytesAlone(benchmark::State& state) {
  const std::u16string path = TempFolder() + u"plain.json";
  WriteUtf8TextFile(path.c_str(), Document().c_str());
  for (auto _ : state) benchmark::DoNotOptimize(ReadUtf8TextFile(path.c_str()).size());
}
BENCHMARK(BM_ReadTheBytesAlone)->Unit(benchmark::kMillisecond);

void BM_WriteTheBytesAlone(benchmark::State& state) {
  const std::u16string path = TempFolder() + u"plain.json";
  const std::string bytes = tw::Utf16ToUtf8(Document());
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceFileBytes(path.c_str(), bytes));
}
BENCHMARK(BM_WriteTheBytesAlone)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    // The document is made before the first benchmark times anything.
    .setUp = [] { return !Document().empty(); },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nratios to the same bytes alone, %d bookmarks (1 is the file functions' own cost):\n",
                      kFolders * kPerFolder);
          tw::bench::PrintTimeRatio(times, "read into the tree", "BM_ReadStore", "BM_ReadTheBytesAlone");
          tw::bench::PrintTimeRatio(times, "save of the files", "BM_SaveStoreFiles", "BM_WriteTheBytesAlone");
          tw::bench::PrintTimeRatio(times, "merge of three", "BM_ThreeWayMergeOf3x50000", "BM_ReadTheBytesAlone");
          tw::bench::PrintTimeRatio(times, "write of 4 000 nested folders to 4 000 side by side", "BM_WriteDeepFolders",
                                    "BM_WriteWideFolders");
        },
});

}  // namespace
