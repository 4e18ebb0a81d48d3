#include "BenchMain.h"

#include <sched.h>
#include <stdlib.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/root.h"

namespace tw::bench {
namespace {

BenchProgram& Program() {
  static BenchProgram* program = new BenchProgram;
  return *program;
}

// A platform root made for the run and removed with it, so that a run leaves the user's
// folders alone; a root the caller names is used and kept. Peers inherit it.
class BenchRoot {
 public:
  BenchRoot() {
    if (std::getenv("TARNWICK_PLATFORM_ROOT")) return;
    char path[] = "/tmp/tarnwick-bench-XXXXXX";
    if (!::mkdtemp(path)) return;
    made_ = path;
    ::setenv("TARNWICK_PLATFORM_ROOT", path, 1);
  }
  ~BenchRoot() {
    if (made_.empty()) return;
    std::error_code ignored;
    // The root's named objects lie in its runtime folder, in memory and apart from the root.
    try {
      std::filesystem::remove_all(tw::PlatformRuntimeFolder(""), ignored);
    } catch (const std::exception&) {
      // A refused runtime folder holds nothing of this run.
    }
    std::filesystem::remove_all(made_, ignored);
  }
  BenchRoot(const BenchRoot&) = delete;
  BenchRoot& operator=(const BenchRoot&) = delete;

 private:
  std::string made_;
};

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs)
    if (run.run_type == Run::RT_Iteration && !run.error_occurred)
      times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::Time(const std::string& name) const {
  for (const std::string& key : {name, name + "/real_time"}) {
    auto found = times_.find(key);
    if (found != times_.end()) return found->second;
  }
  return 0;
}

int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

void PrintThreadsOnCores(const char* what, int threads) {
  std::printf("%s: %d threads on %d cores\n", what, threads, AvailableCores());
}

void PrintTimeRatio(const RatioReporter& times, const char* label, const std::string& ours, const std::string& theirs) {
  const double a = times.Time(ours), b = times.Time(theirs);
  if (a > 0 && b > 0) std::printf("%-28s time x%.2f\n", label, a / b);
}

BenchProgramRegistration::BenchProgramRegistration(BenchProgram program) { Program() = std::move(program); }

}  // namespace tw::bench

int main(int argc, char** argv) {
  using namespace tw::bench;
  const BenchProgram& program = Program();
  if (program.peer)
    if (std::optional<int> status = program.peer(argc, argv)) return *status;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchRoot root;
  if (program.setUp && !program.setUp()) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (program.report) program.report(reporter);
  if (program.tearDown) program.tearDown();
  benchmark::Shutdown();
  return 0;
}
