// The clipboard watcher's address scan over 1 MB and 10 MB of copied text full of addresses,
// repeated addresses and near misses; the ratio of the two times shows the scan stays linear
// (about 10 for ten times the text).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchMain.h"
#include "ClipboardViewer.h"
#include "platform/utf16.h"

namespace {

// Text of about `megabytes` million characters: distinct and repeated addresses, every pattern
// and pieces of patterns that never complete.
std::u16string CopiedText(std::size_t megabytes) {
  std::u16string text;
  text.reserve(megabytes * 1000000 + 100);
  for (std::size_t i = 0; text.size() < megabytes * 1000000; ++i) {
    text += u"see http://host" + tw::WideFormat(u"%d", int(i % 5000)) + u".example/page ";
    text += u"www.w" + tw::WideFormat(u"%d", int(i % 7000)) + u".example, \"ftp://f.example\"\r\n";
    text += u"ht tp: / / tp:/ ww. :/ plain words between the addresses ";
  }
  return text;
}

void ScanCopiedText(benchmark::State& state) {
  const std::u16string text = CopiedText(std::size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(client::ExtractAddresses(text).size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
}

BENCHMARK(ScanCopiedText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\n10 MB against 1 MB (about 10 when linear):\n");
          tw::bench::PrintTimeRatio(times, "ScanCopiedText", "ScanCopiedText/10", "ScanCopiedText/1");
        },
});

}  // namespace
