// The thumbnail strip's layout with 500 tabs in three sections at 96 DPI on a 1280-pixel bar:
// one layout pass, and a pointer sweep across the strip (one hover step and one pass per move,
// as the strip does on every mouse move). Both should stay well under a millisecond.
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "layout/ModuleDpi.h"
#include "layout/TabGroupViewLayout.h"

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

}  // namespace
