// A synchronisation of 5 000 bookmarks with Japanese names, each with one of ten labels, towards
// the file organiser's stand-in: the first run (every item file written, staged and imported)
// and a second run with nothing changed (no item file written), against writing the 5 000 item
// files alone, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchMain.h"
#include "OmbrixFsStandIn.h"
#include "OmbrixFsSync.h"
#include "QuorwynBookmarkTree.h"
#include "SjsnFiles.h"
#include "mirror/OmbrixFSLink.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

using namespace bookmark;

// The same tree of bookmarks is built anew for each benchmark, outside the timed loop, and then
// either synchronised or written out as item files. What separates a first run from an unchanged
// one is the profile: a new one with a new name in each pass, or a single one kept after a run
// that is not timed. Both are reported against the plain writing of the files.
constexpr int kBookmarks = 5000;

// The kind keeps labels (3) and bookmarks (1) with equal numbers apart: Id(3, 7) is
// {00000003-0000-4000-8000-000000000007}.
std::u16string Id(int kind, int number) { return tw::WideFormat(u"{%08X-0000-4000-8000-%012d}", unsigned(kind), number); }

std::unique_ptr<QuorwynBookmarkTree> MakeTree() {
  auto tree = std::make_unique<QuorwynBookmarkTree>();
  tree->ParseSyncPayload(u"{}", u"{BENCH}", false);
  tree->BeginTransaction();
  for (int label = 0; label < 10; ++label) {
    tree->CreateItem(Id(3, label), kLabelRootId, kLabelItem);
    tree->ModifyItem(Id(3, label), u"name", tw::WideFormat(u"ラベル%d", label));
  }
  // The labels are made first, so each id given to AddLabel is already in the tree. Bookmarks 4
  // and 14 both get label 4, which makes 500 to a label.
  for (int number = 0; number < kBookmarks; ++number) {
    const std::u16string id = Id(1, number);
    tree->CreateItem(id, kBookmarkBarId, kBookmarkItem);
    tree->ModifyItem(id, u"name", tw::WideFormat(u"日本語のページ題名 %d", number));
    tree->ModifyItem(id, u"uri", tw::WideFormat(u"https://host%d.example/path?q=%d", number % 97, number));
    tree->AddLabel(id, Id(3, number % 10));
  }
  tree->Commit();
  return tree;
}

// Counts on across calls of the benchmark, so that no profile name comes twice in one process.
int profileRound = 0;

HRESULT SyncTowards(OmbrixFsProfile& connection, QuorwynBookmarkTree& tree) {
  HRESULT result = E_FAIL;
  // The lambda writes to a local by reference, so the call must not return before the run has
  // ended. A run that never starts leaves E_FAIL.
  RunOnCallThread([&] { result = ombrixfs::SyncBookmarksWithOmbrixFsTask::Run(connection, tree, true); });
  return result;
}

void BM_FirstSyncOf5000(benchmark::State& state) {
  standins::OmbrixFsStandIn standIn;
  auto tree = MakeTree();
  for (auto _ : state) {
    OmbrixFsProfile connection;
    connection.name = tw::WideFormat(u"first %d", ++profileRound);
    if (FAILED(SyncTowards(connection, *tree))) state.SkipWithError("the run failed");
  }
}
BENCHMARK(BM_FirstSyncOf5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UnchangedSyncOf5000(benchmark::State& state) {
  standins::OmbrixFsStandIn standIn;
  auto tree = MakeTree();
  OmbrixFsProfile connection;
  connection.name = u"unchanged";
  // This run does the first-time work before the clock starts. If it fails, the loop below makes
  // no passes.
  if (FAILED(SyncTowards(connection, *tree))) state.SkipWithError("the first run failed");
  for (auto _ : state)
    if (FAILED(SyncTowards(connection, *tree))) state.SkipWithError("the run failed");
}
BENCHMARK(BM_UnchangedSyncOf5000)->Unit(benchmark::kMillisecond);

void BM_WriteThe5000ItemFilesAlone(benchmark::State& state) {
  auto tree = MakeTree();
  char16_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::u16string folder = std::u16string(temp) + u"ombrixfs-items/";
  // The result is not needed: a folder left by an earlier run serves as well.
  CreateDirectoryW(folder.c_str(), nullptr);
  // Find is dereferenced directly, so these ids must stay the ones MakeTree gives its bookmarks.
  // The look-ups are part of the measured time.
  for (auto _ : state)
    for (int number = 0; number < kBookmarks; ++number) ombrixfs::WriteSjsnItemFile(folder, *tree->Find(Id(1, number)));
}
BENCHMARK(BM_WriteThe5000ItemFilesAlone)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread and a run's thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nratios to writing the %d item files alone:\n", kBookmarks);
          tw::bench::PrintTimeRatio(times, "first synchronisation", "BM_FirstSyncOf5000", "BM_WriteThe5000ItemFilesAlone");
          tw::bench::PrintTimeRatio(times, "unchanged synchronisation", "BM_UnchangedSyncOf5000",
                                    "BM_WriteThe5000ItemFilesAlone");
        },
});

}  // namespace
