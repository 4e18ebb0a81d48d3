// The supplement's FreeType renderer behind ExtTextOutW. Time: an 80-character run whose glyphs
// are all cached, drawn into a 32-bit DIB section through the hook, against the platform's own
// ExtTextOutW drawing the same run. Memory: what the process holds after glyphs of 17 sizes of
// one face, 4096 distinct ones each (every size trims itself at that count), against the same
// for one size: the caches' bounds at work.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchMain.h"
#include "RenderSettings.h"
#include "TextRenderer.h"
#include "platform/gdi.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

constexpr int kWidth = 1024, kHeight = 64;

// A memory DC over a white 32-bit DIB section with a font of the given height.
class Canvas {
 public:
  explicit Canvas(LONG height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, kWidth, -kHeight, 1, 32, BI_RGB};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::memset(bits, 0xFF, static_cast<std::size_t>(kWidth) * kHeight * 4);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    LOGFONTW lf{};
    lf.lfHeight = height;
    std::memcpy(lf.lfFaceName, u"DejaVu Sans", 24);
    font_ = CreateFontIndirectW(&lf);
    oldFont_ = SelectObject(dc_, font_);
    SetBkMode(dc_, TRANSPARENT);
  }
  ~Canvas() {
    SelectObject(dc_, oldFont_);
    SelectObject(dc_, oldBitmap_);
    DeleteObject(font_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr, oldFont_ = nullptr;
};

const std::u16string& Run() {
  static const std::u16string run =
      u"The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!";
  return run;
}

void Draw(const Canvas& canvas) {
  ExtTextOutW(canvas.dc(), 4, 8, 0, nullptr, Run().c_str(), static_cast<UINT>(Run().size()), nullptr);
}

void BM_RunThroughRenderer(benchmark::State& state) {
  Canvas canvas(-16);
  supplement::HookRender();
  Draw(canvas);  // the glyphs are cached from here on
  for (auto _ : state) Draw(canvas);
  supplement::UnHookRender();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Run().size()));
}

void BM_RunThroughPlatform(benchmark::State& state) {
  Canvas canvas(-16);
  Draw(canvas);
  for (auto _ : state) Draw(canvas);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Run().size()));
}
BENCHMARK(BM_RunThroughRenderer)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunThroughPlatform)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The process's resident bytes.
double ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * 4096.0;
}

// Glyphs 1 to 4096 at each of `sizes` sizes; the growth of the resident set and of the heap in
// use while the renderer holds them.
void Fill(benchmark::State& state, int sizes) {
  double resident = 0, heap = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const double residentBefore = ResidentBytes();
    const double heapBefore = static_cast<double>(mallinfo2().uordblks);
    supplement::HookRender();
    for (int size = 0; size < sizes; ++size) {
      Canvas canvas(-(8 + size));
      std::u16string run;
      for (char16_t index = 1; index <= 4096; ++index) {
        run.push_back(index);
        if (run.size() == 64) {
          ExtTextOutW(canvas.dc(), 0, 0, ETO_GLYPH_INDEX, nullptr, run.c_str(), 64, nullptr);
          run.clear();
        }
      }
    }
    resident = ResidentBytes() - residentBefore;
    heap = static_cast<double>(mallinfo2().uordblks) - heapBefore;
    const supplement::TextRenderer::CacheCounts counts = supplement::TextRenderer::Instance().Counts();
    state.counters["glyphs"] = static_cast<double>(counts.glyphs);
    state.counters["sizes"] = static_cast<double>(counts.activeSizes);
    supplement::UnHookRender();
  }
  state.counters["resident MiB"] = resident / (1024.0 * 1024.0);
  state.counters["heap MiB"] = heap / (1024.0 * 1024.0);
}

void BM_SeventeenSizes(benchmark::State& state) { Fill(state, 17); }
void BM_OneSize(benchmark::State& state) { Fill(state, 1); }
BENCHMARK(BM_OneSize)->Iterations(1)->Repetitions(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeventeenSizes)->Iterations(1)->Repetitions(1)->UseRealTime()->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp =
        [] {
          // A user without settings files: the renderer on with its default tuning.
          const std::filesystem::path folder = std::filesystem::path(tw::PlatformRoot()) / "renderer-bench-user";
          std::filesystem::create_directories(folder);
          supplement::TextSettings::Instance().ResetForFolder(tw::Utf8ToUtf16(folder.string()) + u"/");
          return true;
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          tw::bench::PrintTimeRatio(times, "renderer / platform ExtTextOutW", "BM_RunThroughRenderer", "BM_RunThroughPlatform");
        },
});

}  // namespace
