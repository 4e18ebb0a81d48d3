// The session file of 1 000 tabs in six groups: TabManager::SaveSession (with its swap and
// backups) and TabManager::LoadSession into a fresh manager, each against writing or reading
// the same bytes alone with the core's text-file functions, in the same run. The steps below a
// load and a save are timed alone too, to show what sets each one's floor: the file written
// with its two backup copies, the file read into the JSON tree that the groups are restored
// from, and into the value objects that they were restored from before.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchMain.h"
#include "TabTestSupport.h"
#include "core_library/JsonFileTree.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueConversions.h"
#include "core_library/WideJsonValue.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

constexpr int kTabs = 1000;

struct SavedSession {
  SavedSession() {
    char16_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder = std::u16string(temp) + u"tab-session-bench";
    CreateDirectoryW(folder.c_str(), nullptr);
    session = folder + u"/tab.json";
    plain = folder + u"/plain.json";
    model.directories.paths[u"file.tab.json"] = session;
    Remake();
    for (int i = 0; i < kTabs; ++i) {
      auto record = YziDictionary::Create();
      std::u16string number = tw::Utf8ToUtf16(std::to_string(i));
      auto text = [](const std::u16string& value) { return StringPtr::Adopt(YziString::FromStdString(value)); };
      record->SetValue(u"uri", text(u"http://host" + number + u".example/path?q=" + number).Get());
      record->SetValue(u"title", text(u"A page title of tab " + number).Get());
      record->SetValue(u"init-browser-guid", text(tab_testing::kChromium).Get());
      ComPtr<YzITab> made;
      model.manager->CreateTabFromRecord(model.Group(i % 6).Get(), nullptr, record.Get(), false, made.Put());
    }
    model.manager->MarkSessionChanged();
    saved = model.manager->SaveSession() == S_OK;
    bytes = ReadUtf8TextFile(session.c_str());
  }
  // A manager that saves nothing on its way out, as an install start.
  void Remake() {
    model.properties.values[u"app.status.inittypen"] = u"1";
    model.RemakeManager();
    model.properties.values.erase(u"app.status.inittypen");
  }
  tab_testing::TabModel model;
  std::u16string folder, session, plain, bytes;
  bool saved = false;
};

std::unique_ptr<SavedSession> fixture;

void SaveSession(benchmark::State& state) {
  for (auto _ : state) {
    fixture->model.manager->MarkSessionChanged();
    benchmark::DoNotOptimize(fixture->model.manager->SaveSession());
  }
}
BENCHMARK(SaveSession)->Unit(benchmark::kMillisecond);

void WriteSameBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(WriteUtf8TextFile(fixture->plain.c_str(), fixture->bytes.c_str()));
}
BENCHMARK(WriteSameBytes)->Unit(benchmark::kMillisecond);

// The session file and its two backups, each written as a save writes it.
void WriteSameBytesThrice(benchmark::State& state) {
  const std::u16string copies[] = {fixture->plain, fixture->plain + u".bak", fixture->plain + u".timed"};
  for (auto _ : state)
    for (const auto& path : copies) benchmark::DoNotOptimize(WriteUtf8TextFile(path.c_str(), fixture->bytes.c_str()));
}
BENCHMARK(WriteSameBytesThrice)->Unit(benchmark::kMillisecond);

// The manager torn down by Remake leaves its many small blocks in the allocator's fast lists,
// and the first large block asked for after that merges them all: a cost of the teardown,
// settled here before the timing resumes rather than charged to the first read of the load.
void SettleFreedBlocks() {
  void* block = std::malloc(64 * 1024);
  benchmark::DoNotOptimize(block);
  std::free(block);
}

void LoadSession(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fixture->Remake();
    SettleFreedBlocks();
    state.ResumeTiming();
    benchmark::DoNotOptimize(fixture->model.manager->LoadSession());
  }
}
BENCHMARK(LoadSession)->Unit(benchmark::kMillisecond);

void ReadSameBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadUtf8TextFile(fixture->session.c_str()));
}
BENCHMARK(ReadSameBytes)->Unit(benchmark::kMillisecond);

// As the load reads it: straight from the file's UTF-8 bytes.
void ReadIntoJsonTree(benchmark::State& state) {
  for (auto _ : state) {
    std::string bytes;
    std::string_view text;
    ReadUtf8TextFileBytes(fixture->session.c_str(), bytes, text);
    WideJsonValue tree;
    benchmark::DoNotOptimize(ParseUtf8JsonToObjectTree(text, tree));
  }
}
BENCHMARK(ReadIntoJsonTree)->Unit(benchmark::kMillisecond);

void ReadIntoValueObjects(benchmark::State& state) {
  for (auto _ : state) {
    auto root = ComPtr<YzIDictionary>::FromHolder(ParseJsonToDictionary(ReadUtf8TextFile(fixture->session.c_str())));
    benchmark::DoNotOptimize(root.Get());
  }
}
BENCHMARK(ReadIntoValueObjects)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp =
        [] {
          fixture = std::make_unique<SavedSession>();
          return fixture->saved && !fixture->bytes.empty();
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nratios to the same bytes alone, %d tabs (1 is the file functions' own cost; goals: save 5, "
                      "load 20):\n",
                      kTabs);
          tw::bench::PrintTimeRatio(times, "SaveSession", "SaveSession", "WriteSameBytes");
          tw::bench::PrintTimeRatio(times, "LoadSession", "LoadSession", "ReadSameBytes");
          std::printf("the steps that set the floors, to the same bytes alone:\n");
          tw::bench::PrintTimeRatio(times, "WriteSameBytesThrice", "WriteSameBytesThrice", "WriteSameBytes");
          tw::bench::PrintTimeRatio(times, "ReadIntoJsonTree", "ReadIntoJsonTree", "ReadSameBytes");
          tw::bench::PrintTimeRatio(times, "ReadIntoValueObjects", "ReadIntoValueObjects", "ReadSameBytes");
        },
    .tearDown = [] { fixture.reset(); },
});

}  // namespace
