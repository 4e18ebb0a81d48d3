// UTF-8 to UTF-16 conversion: the platform's converters against glibc's iconv on 10 MB of
// mixed Japanese and ASCII text. Prints how many times faster ours is than iconv.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace {

// Three benchmarks convert the same text, built once on first use and shared by reference: two
// through the platform's converters and one through iconv. Each allocates its output anew in every
// iteration, so allocation is part of all three times. The report then divides iconv's time by
// each of the others, so a figure above 1 means the platform's converter is faster.
const std::string& SampleText() {
  static const std::string text = [] {
    // Lines like those of pages and feeds: markup and addresses around Japanese prose.
    const std::string pieces[] = {
        "<li><a href=\"https://example.jp/news/2026/12/16/article-12345.html\">",
        "吾輩は猫である。名前はまだ無い。",
        "</a></li>\n",
        "どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた。",
        " title=\"Tarnwick ブラウザ 1.0 リリースノート\" class=\"entry\"",
        "ｶﾀｶﾅ ABC 123 ①②③ 😀\n",
    };
    std::string out;
    out.reserve(10 * 1024 * 1024 + 256);
    // The size is tested only between pieces, so no character is cut in half; the last piece may
    // run past 10 MB, which the extra 256 reserved bytes allow for.
    for (std::size_t i = 0; out.size() < 10 * 1024 * 1024; ++i) out += pieces[i % 6];
    return out;
  }();
  return text;
}

void BM_Utf8ToUtf16(benchmark::State& state) {
  const std::string& text = SampleText();
  for (auto _ : state) {
    std::u16string wide = tw::Utf8ToUtf16(text);
    benchmark::DoNotOptimize(wide.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// The way Windows callers use it: ask for the size, then convert into a buffer of that size.
void BM_MultiByteToWideChar(benchmark::State& state) {
  const std::string& text = SampleText();
  for (auto _ : state) {
    // The explicit length means no terminating null is counted or written.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::u16string wide(std::size_t(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    benchmark::DoNotOptimize(wide.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_Iconv(benchmark::State& state) {
  const std::string& text = SampleText();
  // Naming the byte order keeps iconv from putting a byte order mark in front of the output.
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  if (cd == iconv_t(-1)) {
    state.SkipWithError("iconv cannot convert UTF-8");
    return;
  }
  for (auto _ : state) {
    // One UTF-16 unit per UTF-8 byte is always enough: one to three bytes give one unit, four
    // bytes give two.
    std::u16string wide(text.size(), u'\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = reinterpret_cast<char*>(wide.data());
    std::size_t outLeft = wide.size() * 2;
    // The descriptor is reused, so this call with null buffers returns it to its initial state
    // before each conversion.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &in, &inLeft, &out, &outLeft);
    // outLeft counts bytes, two per unit. A single three-byte kana starts with 3 units and 6
    // bytes, leaves 4 bytes, and is cut to 3 - 2 = 1 unit.
    wide.resize(wide.size() - outLeft / 2);
    benchmark::DoNotOptimize(wide.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

BENCHMARK(BM_Utf8ToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiByteToWideChar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iconv)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          const double iconvTime = times.Time("BM_Iconv");
          for (const char* ours : {"BM_Utf8ToUtf16", "BM_MultiByteToWideChar"}) {
            const double t = times.Time(ours);
            // Adding 3 skips the "BM_" prefix. With iconv at 20 ms and ours at 5 ms this prints
            // 4.00.
            if (t > 0 && iconvTime > 0) std::printf("ratio iconv/ours (%s): %.2f\n", ours + 3, iconvTime / t);
          }
        },
});

}  // namespace
