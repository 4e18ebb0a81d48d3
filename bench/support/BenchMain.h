// The main every benchmark program shares: a platform root of the run's own (unless
// TARNWICK_PLATFORM_ROOT names one), the benchmarks run with a reporter that keeps their times,
// then the program's own comparisons printed from those times. A program adds its steps with
// one BenchProgramRegistration at file scope; a program without one just runs its benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw::bench {

// Keeps each benchmark's real time per iteration (in the benchmark's unit) of every repetition
// for the ratios. A run repeats each benchmark three times unless --benchmark_repetitions says
// otherwise, so that each comparison shows how far its figure moves within one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // The median time of the benchmark by its name with its arguments ("IpcRoundTrip/100"); 0
  // when it did not run.
  double Time(const std::string& name) const;
  // Each repetition's time, in the order they ran; empty when it did not run.
  std::vector<double> Times(const std::string& name) const;

 private:
  std::map<std::string, std::vector<double>> times_;
};

// The ratio ours / theirs of each repetition, pairing the n-th of one with the n-th of the
// other, as " x1.23 x1.31 x1.27"; empty when either did not run.
std::string EachRatio(const RatioReporter& times, const std::string& ours, const std::string& theirs);

// The cores this run may use: its CPU affinity (as taskset sets it).
int AvailableCores();
// Says how many threads a measurement runs against the cores the run has:
// "<what>: <threads> threads on <cores> cores".
void PrintThreadsOnCores(const char* what, int threads);

// Prints "<label> time x<ours / theirs>" of the medians when both ran, then each repetition's.
void PrintTimeRatio(const RatioReporter& times, const char* label, const std::string& ours, const std::string& theirs);

struct BenchProgram {
  // What the benchmarks run on, said before they start: the threads they keep busy (the
  // benchmark's own, workers, peers), against the cores the run may use. 0: the program says
  // it itself, measurement by measurement. A program without a registration runs on its one
  // benchmark thread.
  const char* threadsNote = "";
  int threads = 0;
  // First, with the whole command line: a status ends the program at once (a peer's mode).
  std::function<std::optional<int>(int argc, char** argv)> peer;
  // Once the platform root is there, before the benchmarks; false ends the run with status 1.
  std::function<bool()> setUp;
  // After the benchmarks: prints the comparisons.
  std::function<void(const RatioReporter& times)> report;
  // Last, before the root is removed.
  std::function<void()> tearDown;
};

struct BenchProgramRegistration {
  explicit BenchProgramRegistration(BenchProgram program);
};

}  // namespace tw::bench
