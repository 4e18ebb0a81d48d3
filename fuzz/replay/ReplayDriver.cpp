// The main of a fuzz target outside libFuzzer: every file named on the command line, and every
// file under every folder named, goes once through LLVMFuzzerTestOneInput, as libFuzzer's
// -runs=0 does with its seed folders (an empty input first, then each file, cut to 1 MiB
// unless -max_len says otherwise). A finding ends the run as it ends libFuzzer's: the
// sanitizers' report, the target's own abort, "ALARM" and exit code 70 past -timeout seconds,
// "out-of-memory" for one allocation over -malloc_limit_mb or a peak over -rss_limit_mb.
// "Running: <path>" comes before each input and "Executed <path>" after it, so that the last
// input without its "Executed" line is the one to reproduce.
// Inputs run one at a time on the main thread; the memory watch has a thread of its own.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_print_stack_trace();
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

// libFuzzer's defaults and its exit code for a time-out.
constexpr long kDefaultTimeoutSeconds = 1200;
constexpr long kDefaultRssLimitMb = 2048;
constexpr std::size_t kFolderInputLimit = std::size_t(1) << 20;
constexpr int kTimeoutExitCode = 70;
constexpr int kErrorExitCode = 77;

long g_timeout_seconds = kDefaultTimeoutSeconds;
std::size_t g_malloc_limit_bytes = 0;
// Set while the target runs, so that the limit covers its allocations and none of the driver's.
std::atomic<bool> g_inside_input{false};

void PrintStack() {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_print_stack_trace();
#endif
}

// Only async-signal-safe calls here: it runs from SIGALRM and from inside malloc.
void Say(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= std::size_t(written);
  }
}

void OnAlarm(int) {
  char line[160];
  std::snprintf(line, sizeof line, "ALARM: working on the last input for %ld seconds\n", g_timeout_seconds);
  Say(line);
  std::snprintf(line, sizeof line, "==%d== ERROR: replay: timeout after %ld seconds\n", int(::getpid()),
                g_timeout_seconds);
  Say(line);
  PrintStack();
  Say("SUMMARY: replay: timeout\n");
  ::_exit(kTimeoutExitCode);
}

#if defined(__SANITIZE_ADDRESS__)
void OnMalloc(const volatile void*, std::size_t size) {
  // The sanitizer's own allocations before and between inputs are not the target's.
  if (!g_inside_input || g_malloc_limit_bytes == 0 || size <= g_malloc_limit_bytes) return;
  g_inside_input = false;
  char line[160];
  std::snprintf(line, sizeof line, "==%d== ERROR: replay: out-of-memory (malloc(%zu))\n", int(::getpid()), size);
  Say(line);
  PrintStack();
  Say("SUMMARY: replay: out-of-memory\n");
  ::_exit(kErrorExitCode);
}
void OnFree(const volatile void*) {}
#endif

// The peak resident size, checked each second as libFuzzer does.
void WatchMemory(long limit_mb) {
  std::thread([limit_mb] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      rusage usage{};
      if (::getrusage(RUSAGE_SELF, &usage) != 0) continue;
      const long used_mb = usage.ru_maxrss / 1024;
      if (used_mb <= limit_mb) continue;
      std::fprintf(stderr, "==%d== ERROR: replay: out-of-memory (used: %ldMb; exceeds: %ldMb)\n", int(::getpid()),
                   used_mb, limit_mb);
      PrintStack();
      std::fprintf(stderr, "SUMMARY: replay: out-of-memory\n");
      std::fflush(stderr);
      ::_exit(kErrorExitCode);
    }
  }).detach();
}

struct Input {
  std::string path;  // empty for the empty input
  std::size_t limit;
};

bool ReadInput(const Input& input, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (input.path.empty()) return true;
  std::ifstream in(input.path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  if (bytes.size() > input.limit) bytes.resize(input.limit);
  return true;
}

// -name=value as libFuzzer writes its flags; false when the text is not that flag.
bool FlagValue(std::string_view argument, std::string_view name, long& value) {
  if (argument.size() < name.size() + 2 || argument[0] != '-' || argument.substr(1, name.size()) != name ||
      argument[name.size() + 1] != '=')
    return false;
  value = std::strtol(std::string(argument.substr(name.size() + 2)).c_str(), nullptr, 10);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

  long max_len = 0, rss_limit_mb = kDefaultRssLimitMb, malloc_limit_mb = -1;
  std::vector<std::string> named;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    long value = 0;
    if (FlagValue(argument, "timeout", value)) {
      g_timeout_seconds = value;
    } else if (FlagValue(argument, "max_len", value)) {
      max_len = value;
    } else if (FlagValue(argument, "rss_limit_mb", value)) {
      rss_limit_mb = value;
    } else if (FlagValue(argument, "malloc_limit_mb", value)) {
      malloc_limit_mb = value;
    } else if (!argument.empty() && argument[0] == '-') {
      // Flags that steer libFuzzer's exploration (-dict, -runs, -only_ascii...) mean nothing to a replay.
      std::fprintf(stderr, "replay: ignoring flag '%s'\n", argv[i]);
    } else {
      named.emplace_back(argument);
    }
  }
  if (malloc_limit_mb < 0) malloc_limit_mb = rss_limit_mb;

  std::vector<Input> inputs;
  std::vector<Input> found;
  bool any_folder = false;
  for (const std::string& path : named) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      any_folder = true;
      const std::size_t limit = max_len > 0 ? std::size_t(max_len) : kFolderInputLimit;
      for (std::filesystem::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) found.push_back({it->path().string(), limit});
      if (error) {
        std::fprintf(stderr, "replay: cannot list %s: %s\n", path.c_str(), error.message().c_str());
        return 1;
      }
    } else if (std::filesystem::is_regular_file(path, error)) {
      found.push_back({path, max_len > 0 ? std::size_t(max_len) : SIZE_MAX});
    } else {
      std::fprintf(stderr, "replay: no input %s\n", path.c_str());
      return 1;
    }
  }
  if (any_folder) inputs.push_back({std::string(), 0});
  std::sort(found.begin(), found.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
  inputs.insert(inputs.end(), found.begin(), found.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s [-timeout=S] [-max_len=N] [-rss_limit_mb=M] [-malloc_limit_mb=M] FILE-OR-FOLDER...\n",
                 argv[0]);
    return 1;
  }

  struct sigaction alarm_action{};
  alarm_action.sa_handler = OnAlarm;
  ::sigaction(SIGALRM, &alarm_action, nullptr);
  if (rss_limit_mb > 0) WatchMemory(rss_limit_mb);
#if defined(__SANITIZE_ADDRESS__)
  g_malloc_limit_bytes = std::size_t(malloc_limit_mb) << 20;
  if (g_malloc_limit_bytes > 0) __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#endif

  std::vector<std::uint8_t> bytes;
  std::size_t executed = 0;
  for (const Input& input : inputs) {
    const char* shown = input.path.empty() ? "(empty input)" : input.path.c_str();
    if (!ReadInput(input, bytes)) {
      std::fprintf(stderr, "replay: cannot read %s\n", shown);
      return 1;
    }
    std::fprintf(stderr, "Running: %s\n", shown);
    std::fflush(stderr);
    // A copy of exactly the input's size, so that a read past its end is the sanitizer's to see.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    if (g_timeout_seconds > 0) ::alarm(unsigned(g_timeout_seconds));
    g_inside_input = true;
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
    g_inside_input = false;
    ::alarm(0);
    std::fprintf(stderr, "Executed %s\n", shown);
    ++executed;
  }
  std::fprintf(stderr, "stat::number_of_executed_units: %zu\n", executed);
  return 0;
}
