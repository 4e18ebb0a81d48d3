// The sharing balloon's pointer handling against its painting, in the same run: a mouse move
// over the action panel that changes neither the hot nor the pressed button (which must not
// paint) against one full paint of the panel with its error page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchMain.h"
#include "account/OmbrixPassImageRes.h"
#include "account/OmbrixPassPlugin.h"
#include "forms/BalloonForm.h"

namespace {

struct BalloonHost {
  BalloonHost() : images(nullptr), balloon(nullptr, icons, nullptr, images) {
    auto error = std::make_shared<TVaultLinkErrorInfo>();
    error->ErrorMsg = u"The service did not answer";
    error->ErrorType = vleOtherError;
    error->DetailedServiceType = sdstPageShare;
    error->ServiceList = {u"x"};
    errors.push_back(error);
    TBalloonShowArgs args;
    args.Mode = bfmShare;
    args.ClientBox = RECT{0, 0, 1024, 768};
    args.ArrowPoint = POINT{500, 40};
    args.PassGetStatusSuccess = true;
    args.MobileStatus = mnsEnabled;
    args.ErrorDataList = &errors;
    balloon.ShowForm(args);
  }
  TServiceIconMgr icons;
  TOmbrixPassImageRes images;
  std::vector<IVaultLinkErrorInfo> errors;
  TBalloonForm balloon;
};

BalloonHost& Host() {
  static BalloonHost host;
  return host;
}

void BM_BalloonMouseMoveThatChangesNothing(benchmark::State& state) {
  BalloonHost& host = Host();
  const int before = host.balloon.Paints();
  bool odd = false;
  for (auto _ : state) {
    // Two points over the panel's title, away from every button.
    host.balloon.MouseMove(POINT{odd ? 20 : 21, 26});
    odd = !odd;
  }
  if (host.balloon.Paints() != before) state.SkipWithError("a move that changed nothing painted");
}
BENCHMARK(BM_BalloonMouseMoveThatChangesNothing);

void BM_BalloonFullPaint(benchmark::State& state) {
  BalloonHost& host = Host();
  for (auto _ : state) host.balloon.PassStatusChanged(true, mnsEnabled);
}
BENCHMARK(BM_BalloonFullPaint);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          // The move is thousands of times cheaper; this way round the figure keeps its digits.
          std::printf("\none full paint of the balloon against a mouse move over it that changes nothing (time):\n");
          tw::bench::PrintTimeRatio(times, "BalloonFullPaint", "BM_BalloonFullPaint", "BM_BalloonMouseMoveThatChangesNothing");
        },
});

}  // namespace
