#include "BenchMain.h"

#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "platform/root.h"

namespace tw::bench {
namespace {

BenchProgram& Program() {
  static BenchProgram* program = [] {
    auto* made = new BenchProgram;
    made->threadsNote = "the benchmark thread";
    made->threads = 1;
    return made;
  }();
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
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
    times_[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
    // Also by the function and its arguments alone: a fixed iteration count, a minimum time
    // or a thread count adds a part to the full name that the figures do not spell out.
    std::string named = run.run_name.function_name;
    if (!run.run_name.args.empty()) named += "/" + run.run_name.args;
    if (named != run.benchmark_name()) times_[named].push_back(run.GetAdjustedRealTime());
  }
  ConsoleReporter::ReportRuns(runs);
}

std::vector<double> RatioReporter::Times(const std::string& name) const {
  for (const std::string& key : {name, name + "/real_time", name + "/manual_time"}) {
    auto found = times_.find(key);
    if (found != times_.end()) return found->second;
  }
  return {};
}

double RatioReporter::Time(const std::string& name) const {
  std::vector<double> times = Times(name);
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  const std::size_t middle = times.size() / 2;
  return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

std::string EachRatio(const RatioReporter& times, const std::string& ours, const std::string& theirs) {
  const std::vector<double> a = times.Times(ours), b = times.Times(theirs);
  std::string text;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] <= 0 || b[i] <= 0) continue;
    char figure[32];
    std::snprintf(figure, sizeof figure, " x%.2f", a[i] / b[i]);
    text += figure;
  }
  return text;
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
  if (a > 0 && b > 0)
    std::printf("%-28s time x%.2f (each repetition:%s)\n", label, a / b, EachRatio(times, ours, theirs).c_str());
}

BenchProgramRegistration::BenchProgramRegistration(BenchProgram program) { Program() = std::move(program); }

}  // namespace tw::bench

int main(int argc, char** argv) {
  using namespace tw::bench;
  const BenchProgram& program = Program();
  if (program.peer)
    if (std::optional<int> status = program.peer(argc, argv)) return *status;
  std::vector<char*> arguments(argv, argv + argc);
  static char defaultRepetitions[] = "--benchmark_repetitions=3";
  if (std::none_of(arguments.begin(), arguments.end(),
                   [](const char* argument) { return std::strncmp(argument, "--benchmark_repetitions", 23) == 0; }))
    arguments.insert(arguments.begin() + 1, defaultRepetitions);
  argc = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchRoot root;
  if (program.threads > 0) PrintThreadsOnCores(program.threadsNote, program.threads);
  if (program.setUp && !program.setUp()) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // scripts/bench gathers what follows this line of every program into the table of figures.
  std::printf("\n-- figures --\n");
  if (program.report) program.report(reporter);
  if (program.tearDown) program.tearDown();
  benchmark::Shutdown();
  return 0;
}
