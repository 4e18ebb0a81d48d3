// How often an idle browser wakes: the real tarnwick of the build on an Xvfb of its own, with
// the engine stand-in and chromium, showing one local page and then left alone. Each thread's
// wake-ups are its context switches (voluntary and not, from /proc), counted over windows of a
// few seconds once the page is shown; every window's figures are printed, the program's total,
// its main thread and its busiest threads, and the engine stand-in's total beside them. The
// goal: at most 10 wake-ups a second of the program when nothing changes. TARNWICK_IDLE_PROGRAM
// names another build's tarnwick to measure instead (an earlier build, for a figure before).
// Beside it, the same program's other rows against chromium alone: the start to the page given
// on the command line, on the screen, against chromium's own headless start to a screenshot of
// the same page; the memory of ten local pages in ten tabs against chromium's ten tabs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "DevToolsPipe.h"
#include "ScreenPixel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWindows = 3;
constexpr std::chrono::seconds kWindowLength{5};
// Chromium's start and the first picture take a while; after the renderer is there, the page
// is left this long to finish before counting.
constexpr std::chrono::seconds kSettle{6};
constexpr std::chrono::seconds kStartBound{90};
constexpr double kGoalPerSecond = 10;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Spawned {
  pid_t pid = -1;
  int output = -1;  // the read end of its standard output, when asked for
};

Spawned Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
              bool readOutput, bool newSession) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  for (const std::string& extra : extraEnvironment) {
    const std::string key = extra.substr(0, extra.find('=') + 1);
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [&](const std::string& e) { return e.rfind(key, 0) == 0; }),
                      environment.end());
    environment.push_back(extra);
  }
  std::vector<char*> argv, envp;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeEnds[2] = {-1, -1};
  if (readOutput && ::pipe(pipeEnds) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (newSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  Spawned spawned;
  if (posix_spawn(&spawned.pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) spawned.pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
  spawned.output = pipeEnds[0];
  return spawned;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The fields of /proc/PID/stat after the name: state, parent, group, session.
struct ProcessStat {
  pid_t parent = 0;
  pid_t session = 0;
  char state = '?';
};
std::optional<ProcessStat> StatOf(const std::string& pid) {
  const std::string stat = ReadText("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  ProcessStat result;
  long parent = 0, group = 0, session = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", &result.state, &parent, &group, &session) != 4)
    return std::nullopt;
  result.parent = pid_t(parent);
  result.session = pid_t(session);
  return result;
}

std::vector<std::string> SessionMembers(pid_t session) {
  std::vector<std::string> members;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    if (auto stat = StatOf(name); stat && stat->session == session && stat->state != 'Z') members.push_back(name);
  }
  return members;
}

// The process and every live process below it.
std::vector<std::string> TreeMembers(pid_t root) {
  std::map<pid_t, pid_t> parents;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    if (auto stat = StatOf(name); stat && stat->state != 'Z') parents[pid_t(std::atol(name.c_str()))] = stat->parent;
  }
  std::vector<std::string> members;
  for (const auto& [pid, parent] : parents) {
    pid_t at = pid;
    for (int depth = 0; depth < 64 && at > 1 && at != root; ++depth) {
      const auto up = parents.find(at);
      at = up == parents.end() ? 0 : up->second;
    }
    if (at == root) members.push_back(std::to_string(pid));
  }
  return members;
}

std::string CommandLine(const std::string& pid) {
  std::string command = ReadText("/proc/" + pid + "/cmdline");
  std::replace(command.begin(), command.end(), '\0', ' ');
  return command;
}

// The runtime folder (in memory) of the process's root, from its mapping of a named object;
// empty when it maps none.
std::string RuntimeFolderOf(const std::string& pid) {
  std::istringstream maps(ReadText("/proc/" + pid + "/maps"));
  for (std::string line; std::getline(maps, line);) {
    const std::size_t at = line.find("/objects/n-"), path = line.find('/');
    if (at != std::string::npos && path < at) return line.substr(path, at - path);
  }
  return {};
}

// Each thread's context switches so far, by thread id, with its name.
struct ThreadCount {
  std::string name;
  long long switches = 0;
};
std::map<std::string, ThreadCount> ThreadSwitches(const std::string& pid) {
  std::map<std::string, ThreadCount> threads;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + pid + "/task", error)) {
    const std::string status = ReadText(entry.path() / "status");
    ThreadCount count;
    count.name = ReadText(entry.path() / "comm");
    if (!count.name.empty() && count.name.back() == '\n') count.name.pop_back();
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        count.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
    }
    threads[entry.path().filename().string()] = count;
  }
  return threads;
}

long long TotalSwitches(const std::string& pid) {
  long long total = 0;
  for (const auto& [tid, count] : ThreadSwitches(pid)) total += count.switches;
  return total;
}

std::string Program() {
  const char* other = std::getenv("TARNWICK_IDLE_PROGRAM");
  return other && *other ? other : TARNWICK_PROGRAM;
}

// Sets KEY="VALUE" at the top of its section of the profile's user settings, as the program
// reads them (the first value of a key counts); false when there are none.
bool SetUserSetting(const std::string& profile, const std::string& section, const std::string& key,
                    const std::string& value) {
  std::error_code error;
  fs::path user;
  for (fs::recursive_directory_iterator it(profile, error), end; !error && it != end; it.increment(error))
    if (it->path().filename() == "user.ini") user = it->path();
  if (user.empty()) return false;
  std::stringstream read;
  read << std::ifstream(user, std::ios::binary).rdbuf();
  std::string text = read.str();
  const std::string line = key + "=\"" + value + "\"\r\n";
  std::size_t at = text.find("[" + section + "]");
  if (at == std::string::npos) {
    text += "\r\n[" + section + "]\r\n" + line;
  } else {
    at = text.find('\n', at);
    text.insert(at == std::string::npos ? text.size() : at + 1, line);
  }
  std::ofstream file(user, std::ios::binary | std::ios::trunc);
  file << text;
  return bool(file);
}

// One Xvfb, one installed profile and one running tarnwick showing one page; ended with it.
class IdleBrowser {
 public:
  IdleBrowser() {
    char folder[] = "/tmp/tarnwick-idle-bench-XXXXXX";
    if (!::mkdtemp(folder)) return;
    folder_ = folder;
  }
  ~IdleBrowser() {
    // Its processes, ended at once, leave their runtime folder behind (the pixel blocks of its
    // pages among its objects: some 30 MB of memory a run).
    const std::string runtime = program_ > 0 ? RuntimeFolderOf(std::to_string(program_)) : std::string();
    for (pid_t pid : {program_, xvfb_}) {
      if (pid <= 0) continue;
      // The program's session holds the stand-in and chromium too.
      if (pid == program_) ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      WaitForExit(pid);
    }
    if (program_ > 0)
      for (int i = 0; i < 100 && !SessionMembers(program_).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
    if (!runtime.empty()) fs::remove_all(runtime, ignored);
  }

  // Empty when the page is shown, else what failed.
  std::string Start() {
    if (std::string failed = StartDisplay(); !failed.empty()) return failed;
    if (std::string failed = Install(); !failed.empty()) return failed;
    if (std::string failed = Launch(); !failed.empty()) return failed;
    const auto end = Clock::now() + kStartBound;
    while (Clock::now() < end) {
      for (const std::string& member : SessionMembers(program_))
        if (CommandLine(member).find("--type=renderer") != std::string::npos) {
          std::this_thread::sleep_for(kSettle);
          return "";
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "no page renderer within the bound";
  }

  // An Xvfb of its own, ended with this; empty when it runs, else what failed.
  std::string StartDisplay() {
    Spawned xvfb = Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {}, true,
                         false);
    xvfb_ = xvfb.pid;
    if (xvfb_ <= 0) return "Xvfb did not start";
    std::string number;
    for (char c; ::read(xvfb.output, &c, 1) == 1 && c != '\n';) number += c;
    ::close(xvfb.output);
    if (number.empty()) return "Xvfb named no display";
    display_ = ":" + number;
    return "";
  }
  // Or the display of another, which outlives this.
  void UseDisplay(const std::string& display) { display_ = display; }

  // A fresh profile installed by the program, and the page it is to show; empty when done.
  std::string Install() {
    if (folder_.empty()) return "no folder";
    const Spawned install = Spawn({Program(), "--profile", Profile(), "install"}, Environment(), false, false);
    if (install.pid <= 0 || WaitForExit(install.pid) != 0) return "the profile was not installed";
    // A start as on a later day: the first start's import wizard would stand before the main
    // window, and a start of a new version opens its page as well.
    const unsigned long long version =
        static_cast<unsigned long long>(TARNWICK_VERSION_MAJOR * 10000 + TARNWICK_VERSION_MINOR * 100 + TARNWICK_VERSION_PATCH)
        << 32;
    if (!SetUserSetting(Profile(), "ClientSetting", "FirstBooted", "true") ||
        !SetUserSetting(Profile(), "General", "ClientVersion64", std::to_string(version)))
      return "the user settings cannot be written";
    std::ofstream(Page()) << "<html><head><title>Idle</title></head><body style='background:#2e8b57'>"
                             "<p>Nothing moves on this page.</p></body></html>";
    return "";
  }

  // The program started on the profile with the page's address (or those given), in a session
  // of its own.
  std::string Launch(const std::vector<std::string>& addresses = {}) {
    std::vector<std::string> arguments{Program(), "--profile", Profile()};
    if (addresses.empty()) arguments.push_back("file://" + Page());
    arguments.insert(arguments.end(), addresses.begin(), addresses.end());
    program_ = Spawn(arguments, Environment(), false, true).pid;
    return program_ > 0 ? "" : "the program did not start";
  }
  pid_t pid() const { return program_; }

  std::string Page() const { return folder_ + "/page.html"; }
  std::string Folder() const { return folder_; }
  const std::string& DisplayName() const { return display_; }

  std::string program() const { return std::to_string(program_); }
  // The engine stand-in's process, empty when there is none.
  std::string standIn() const {
    for (const std::string& member : SessionMembers(program_))
      if (CommandLine(member).find("chrome.exe") != std::string::npos) return member;
    return "";
  }

 private:
  std::string Profile() const { return folder_ + "/profile"; }
  std::vector<std::string> Environment() const {
    return {"DISPLAY=" + display_, "TARNWICK_HEADLESS=0", "TARNWICK_PLATFORM_ROOT=" + folder_ + "/root"};
  }
  std::string folder_, display_;
  pid_t xvfb_ = -1, program_ = -1;
};

double g_worstPerSecond = 0;

void IdleWakeups(benchmark::State& state) {
  IdleBrowser browser;
  if (std::string failed = browser.Start(); !failed.empty()) return state.SkipWithError(failed.c_str());
  const std::string program = browser.program(), standIn = browser.standIn();
  std::printf("idle wake-ups of tarnwick (pid %s), %d windows of %lld s:\n", program.c_str(), kWindows,
              static_cast<long long>(kWindowLength.count()));
  tw::bench::PrintThreadsOnCores("this program: one thread counting, beside the browser's own processes", 1);
  for (auto _ : state) {
    for (int window = 0; window < kWindows; ++window) {
      const auto before = ThreadSwitches(program);
      const long long standInBefore = standIn.empty() ? 0 : TotalSwitches(standIn);
      const auto began = Clock::now();
      std::this_thread::sleep_for(kWindowLength);
      const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
      const auto after = ThreadSwitches(program);
      std::vector<std::pair<double, std::string>> rates;
      double total = 0;
      for (const auto& [tid, count] : after) {
        auto found = before.find(tid);
        const long long delta = count.switches - (found == before.end() ? 0 : found->second.switches);
        const double rate = double(delta) / seconds;
        total += rate;
        rates.emplace_back(rate, count.name + (tid == program ? " (main)" : "") + " " + tid);
      }
      std::sort(rates.rbegin(), rates.rend());
      const double mainRate = [&] {
        for (const auto& [rate, name] : rates)
          if (name.find("(main)") != std::string::npos) return rate;
        return 0.0;
      }();
      const double standInRate = standIn.empty() ? 0 : double(TotalSwitches(standIn) - standInBefore) / seconds;
      std::printf("window %d: tarnwick %.1f/s (main thread %.1f/s, %zu threads), engine stand-in %.1f/s; busiest:", window + 1,
                  total, mainRate, rates.size(), standInRate);
      for (std::size_t i = 0; i < rates.size() && i < 4 && rates[i].first >= 0.5; ++i)
        std::printf(" %s %.1f/s;", rates[i].second.c_str(), rates[i].first);
      std::printf("\n");
      g_worstPerSecond = std::max(g_worstPerSecond, total);
    }
    state.SetIterationTime(double(kWindows) * double(kWindowLength.count()));
  }
  state.counters["worst_wakeups_per_s"] = g_worstPerSecond;
}
BENCHMARK(IdleWakeups)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Start to the page on the screen: from the program's launch on a fresh installed profile with
// a local page's address to that page's colour in the middle of the screen, five times, beside
// chromium's own headless start to the screenshot of the same page (its process's end, the
// picture written) in the same run.
constexpr std::uint32_t kPageColour = 0x2E8B57;
constexpr int kStarts = 5;
constexpr auto kLookPause = std::chrono::milliseconds(20);
constexpr const char* kChromium = "/usr/lib/chromium/chromium";

bool ShowsPage(tw::bench::ScreenPixel& screen) {
  const std::optional<std::uint32_t> pixel = screen.Middle();
  if (!pixel) return false;
  for (int shift : {0, 8, 16})
    if (std::abs(int((*pixel >> shift) & 0xFF) - int((kPageColour >> shift) & 0xFF)) > 8) return false;
  return true;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void StartToPage(benchmark::State& state) {
  IdleBrowser display;  // the Xvfb of every start
  if (std::string failed = display.StartDisplay(); !failed.empty()) return state.SkipWithError(failed.c_str());
  tw::bench::ScreenPixel server(display.DisplayName());
  if (!server.ok()) return state.SkipWithError("the display cannot be read");
  std::vector<double> times;
  for (auto _ : state) {
    IdleBrowser browser;
    browser.UseDisplay(display.DisplayName());
    if (std::string failed = browser.Install(); !failed.empty()) return state.SkipWithError(failed.c_str());
    // The last start's windows are gone from the screen first.
    for (const auto end = Clock::now() + kStartBound; ShowsPage(server) && Clock::now() < end;)
      std::this_thread::sleep_for(kLookPause);
    const auto start = Clock::now();
    if (std::string failed = browser.Launch(); !failed.empty()) return state.SkipWithError(failed.c_str());
    bool shown = false;
    while (!shown && Clock::now() - start < kStartBound) {
      shown = ShowsPage(server);
      if (!shown) std::this_thread::sleep_for(kLookPause);
    }
    if (!shown) return state.SkipWithError("the page was not shown within the bound");
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    state.SetIterationTime(times.back());
  }
  state.counters["median_ms"] = Median(times) * 1000;
}
BENCHMARK(StartToPage)->Iterations(kStarts)->UseManualTime()->Unit(benchmark::kMillisecond);

void ChromiumScreenshotStart(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  std::vector<double> times;
  for (auto _ : state) {
    IdleBrowser folder;  // the page and chromium's profile, removed with it
    std::ofstream(folder.Page()) << "<html><head><title>Idle</title></head><body style='background:#2e8b57'>"
                                    "<p>Nothing moves on this page.</p></body></html>";
    std::vector<std::string> arguments{kChromium, "--headless", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
                                       "--user-data-dir=" + folder.Folder() + "/chromium", "--window-size=1280,800",
                                       "--screenshot=" + folder.Folder() + "/shot.png"};
    if (geteuid() == 0) arguments.push_back("--no-sandbox");
    arguments.push_back("file://" + folder.Page());
    const auto start = Clock::now();
    const Spawned chromium = Spawn(arguments, {}, false, true);
    if (chromium.pid <= 0 || WaitForExit(chromium.pid) != 0 || !fs::exists(folder.Folder() + "/shot.png"))
      return state.SkipWithError("chromium took no screenshot");
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    state.SetIterationTime(times.back());
    // Its crash handler stays behind in the session for a moment.
    for (int i = 0; i < 100 && !SessionMembers(chromium.pid).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  state.counters["median_ms"] = Median(times) * 1000;
}
BENCHMARK(ChromiumScreenshotStart)->Iterations(kStarts)->UseManualTime()->Unit(benchmark::kMillisecond);

// Memory of ten local pages, each shown once in a tab of its own: the summed proportional set
// size of every process of the program's session (the program, the engine stand-in and its
// chromium), against chromium alone with the same ten pages as tabs of its headless start, in
// the same run. Tabs not yet shown load nothing, so the program is shown each tab in turn with
// Ctrl+Tab, as a user would, each waited for until its page has a renderer. Each is measured
// once, with the parts of the program's sum printed.
constexpr int kMemoryTabs = 10;
constexpr auto kMemorySettle = std::chrono::seconds(5);
double g_oursMegabytes = 0, g_chromiumMegabytes = 0;

double PssMegabytes(const std::vector<std::string>& members) {
  long long kilobytes = 0;
  for (const std::string& member : members) {
    std::istringstream lines(ReadText("/proc/" + member + "/smaps_rollup"));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Pss:", 0) == 0) kilobytes += std::atoll(line.c_str() + 4);
  }
  return double(kilobytes) / 1024;
}

// The named objects (the pixel blocks of thumbnails and snapshots among them) live in files of
// the runtime folder in memory: a file held open that no process maps is in no process's
// proportional set size. The folder is the one the stand-in maps its objects from; the first
// figure is all its files, the second what the members map of them (counted in the sum).
std::pair<double, double> NamedObjectMegabytes(const std::string& standIn, const std::vector<std::string>& members) {
  const std::string runtime = RuntimeFolderOf(standIn);
  if (runtime.empty()) return {0, 0};
  const std::string folder = runtime + "/objects";
  std::error_code error;
  double held = 0;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file(error)) held += double(entry.file_size(error));
  long long mappedKilobytes = 0;
  for (const std::string& member : members) {
    std::istringstream lines(ReadText("/proc/" + member + "/smaps"));
    bool inFolder = false;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' '))
        inFolder = line.find(folder + "/") != std::string::npos;
      else if (inFolder && line.rfind("Pss:", 0) == 0)
        mappedKilobytes += std::atoll(line.c_str() + 4);
    }
  }
  return {held / (1024 * 1024), double(mappedKilobytes) / 1024};
}

int Renderers(const std::vector<std::string>& members) {
  int count = 0;
  for (const std::string& member : members)
    if (CommandLine(member).find("--type=renderer") != std::string::npos) ++count;
  return count;
}

template <class Members>
bool WaitForRenderers(Members members, int count) {
  for (const auto end = Clock::now() + kStartBound; Clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(100)))
    if (Renderers(members()) >= count) return true;
  return false;
}

// The ten pages, in the folder, by address.
std::vector<std::string> TenPages(const std::string& folder) {
  std::vector<std::string> addresses;
  for (int i = 0; i < kMemoryTabs; ++i) {
    const std::string page = folder + "/tab" + std::to_string(i) + ".html";
    std::ofstream(page) << "<html><head><title>Tab " << i << "</title></head><body><h1>Tab " << i
                        << "</h1><p>A local page of a few words, shown once.</p></body></html>";
    addresses.push_back("file://" + page);
  }
  return addresses;
}

void MemoryOfTenTabs(benchmark::State& state) {
  for (auto _ : state) {
    IdleBrowser browser;
    if (std::string failed = browser.StartDisplay(); !failed.empty()) return state.SkipWithError(failed.c_str());
    if (std::string failed = browser.Install(); !failed.empty()) return state.SkipWithError(failed.c_str());
    if (std::string failed = browser.Launch(TenPages(browser.Folder())); !failed.empty())
      return state.SkipWithError(failed.c_str());
    const auto members = [&] { return SessionMembers(browser.pid()); };
    if (!WaitForRenderers(members, 1)) return state.SkipWithError("no page renderer within the bound");
    // The last address is shown first; each Ctrl+Tab shows the next tab, the first one after the last.
    for (int shown = 1; shown < kMemoryTabs; ++shown) {
      const Spawned key = Spawn({"/usr/bin/xdotool", "key", "ctrl+Tab"}, {"DISPLAY=" + browser.DisplayName()}, false, false);
      if (key.pid <= 0 || WaitForExit(key.pid) != 0) return state.SkipWithError("xdotool did not run");
      if (!WaitForRenderers(members, shown + 1)) return state.SkipWithError("a tab shown got no renderer");
    }
    std::this_thread::sleep_for(kMemorySettle);
    const std::vector<std::string> all = members();
    g_oursMegabytes = PssMegabytes(all);
    std::vector<std::string> program{std::to_string(browser.pid())}, standIn, chromium;
    for (const std::string& member : all) {
      if (member == program.front()) continue;
      (CommandLine(member).find("chrome.exe") != std::string::npos ? standIn : chromium).push_back(member);
    }
    std::printf("ten tabs: the program %.0f MB, the engine stand-in %.0f MB, its chromium %.0f MB (%d renderers)\n",
                PssMegabytes(program), PssMegabytes(standIn), PssMegabytes(chromium), Renderers(chromium));
    if (!standIn.empty()) {
      const auto [held, mapped] = NamedObjectMegabytes(standIn.front(), all);
      std::printf("  named objects in memory (pixel blocks among them): %.0f MB, %.0f MB of them mapped and counted\n",
                  held, mapped);
    }
    state.SetIterationTime(1);
  }
  state.counters["pss_mb"] = g_oursMegabytes;
}
BENCHMARK(MemoryOfTenTabs)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void ChromiumMemoryOfTenTabs(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  for (auto _ : state) {
    IdleBrowser folder;  // the pages and chromium's profile, removed with it
    // Headless chromium opens one address of its command line: the tabs come over its pipe.
    engine_standin::DevToolsPipe pipe;
    std::vector<std::string> switches{"--headless", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
                                      "--user-data-dir=" + folder.Folder() + "/chromium"};
    if (geteuid() == 0) switches.push_back("--no-sandbox");
    switches.push_back("about:blank");
    std::string error;
    if (!pipe.Start(kChromium, switches, folder.Folder() + "/chromium.log", error)) return state.SkipWithError("no chromium");
    for (const std::string& address : TenPages(folder.Folder())) {
      Json::Value create;
      create["url"] = address;
      if (!pipe.Call("Target.createTarget", create)) return state.SkipWithError("chromium opened no tab");
    }
    const auto members = [&] { return TreeMembers(pipe.pid()); };
    const bool loaded = WaitForRenderers(members, kMemoryTabs);
    if (loaded) {
      std::this_thread::sleep_for(kMemorySettle);
      g_chromiumMegabytes = PssMegabytes(members());
      std::printf("ten tabs of chromium alone: %.0f MB (%d renderers)\n", g_chromiumMegabytes, Renderers(members()));
    }
    pipe.Close();
    if (!loaded) return state.SkipWithError("chromium did not load the ten pages");
    state.SetIterationTime(1);
  }
  state.counters["pss_mb"] = g_chromiumMegabytes;
}
BENCHMARK(ChromiumMemoryOfTenTabs)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

tw::bench::BenchProgramRegistration registration(tw::bench::BenchProgram{
    .threadsNote = "this program, one thread looking, beside the browser's or chromium's own processes",
    .threads = 1,
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nidle browser with one page (goal: at most %.0f wake-ups a second): worst window %.1f/s\n",
                      kGoalPerSecond, g_worstPerSecond);
          std::printf("start to the page given on the command line, on the screen, beside chromium --headless "
                      "--screenshot of the same page (goal: within x1.2):\n");
          tw::bench::PrintTimeRatio(times, "start to page", "StartToPage/iterations:5/manual_time",
                                    "ChromiumScreenshotStart/iterations:5/manual_time");
          if (times.Time("StartToPage/iterations:5/manual_time") > 0 && times.Time("ChromiumScreenshotStart/iterations:5/manual_time") > 0)
            std::printf("%-28s %.0f ms, chromium %.0f ms\n", "", times.Time("StartToPage/iterations:5/manual_time"),
                        times.Time("ChromiumScreenshotStart/iterations:5/manual_time"));
          if (g_oursMegabytes > 0 && g_chromiumMegabytes > 0)
            std::printf("memory of %d local pages, each shown in a tab (summed PSS): %.0f MB, chromium alone %.0f MB, x%.2f "
                        "(goal: within x1.3)\n",
                        kMemoryTabs, g_oursMegabytes, g_chromiumMegabytes, g_oursMegabytes / g_chromiumMegabytes);
        },
});

}  // namespace
