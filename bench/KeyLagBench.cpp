// The lag of a key from where the display's input enters (SendInput, the display thread's path
// into the queues) to its WM_KEYDOWN in the page's process: a window of another process held
// as a child of ours, with the keyboard focus, as the engine's page window is. Against the
// same key to a window of our own process (on its own UI thread, as the core's windows are) in
// the same run; both again beside four busy loops on the bench's cores. Median and p99 of each
// are printed with their ratios. The peer is this program started again with --key-lag-peer;
// it stamps each key's arrival (CLOCK_MONOTONIC) into memory shared with us.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "platform/user.h"
#include "platform/user/synthetic_input.h"

extern char** environ;

namespace {

constexpr const char16_t* kPeerClass = u"KeyLagBenchPeer";
constexpr const char16_t* kHostClass = u"KeyLagBenchHost";
constexpr UINT kFocus = WM_APP + 1;
constexpr UINT kQuit = WM_APP + 3;
constexpr WORD kKey = 'K';
constexpr int kBusyLoops = 4;

// Where a window that takes the key stamps it: the number of keys seen and the last arrival.
struct Arrivals {
  std::atomic<std::uint64_t> count{0};
  std::atomic<std::int64_t> lastNanos{0};
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

std::int64_t NowNanos() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Stamp(Arrivals* arrivals) {
  arrivals->lastNanos.store(NowNanos(), std::memory_order_relaxed);
  arrivals->count.fetch_add(1, std::memory_order_release);
}

Arrivals* MapArrivals(const std::string& name, bool create) {
  const int fd = shm_open(name.c_str(), create ? O_CREAT | O_RDWR | O_EXCL : O_RDWR, 0600);
  if (fd < 0) return nullptr;
  if (create && ftruncate(fd, sizeof(Arrivals)) != 0) {
    ::close(fd);
    return nullptr;
  }
  void* at = mmap(nullptr, sizeof(Arrivals), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  return at == MAP_FAILED ? nullptr : new (at) Arrivals;
}

// --- the peer ---

Arrivals* g_peerArrivals = nullptr;

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && wParam == kKey) {
    Stamp(g_peerArrivals);
    return 0;
  }
  if (msg == kQuit) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int RunPeer(const char* shared) {
  // The host made the memory; the peer only opens it (new would zero it again).
  const int fd = shm_open(shared, O_RDWR, 0600);
  if (fd < 0) return 2;
  void* at = mmap(nullptr, sizeof(Arrivals), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (at == MAP_FAILED) return 2;
  g_peerArrivals = static_cast<Arrivals*>(at);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &PeerProc;
  wc.lpszClassName = kPeerClass;
  RegisterClassExW(&wc);
  if (!CreateWindowExW(0, kPeerClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr))
    return 3;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

// --- this side ---

struct Shared {
  std::string sharedName;
  Arrivals* peerArrivals = nullptr;
  Arrivals localArrivals;
  HWND host = nullptr;
  HWND local = nullptr;
  HWND child = nullptr;  // the peer's
  DWORD uiThread = 0;
  std::thread ui;
  pid_t peer = 0;
  std::map<std::string, std::vector<double>> lagsMicros;  // by benchmark
};
Shared g;

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && wParam == kKey) {
    Stamp(&g.localArrivals);
    return 0;
  }
  if (msg == kFocus) {
    SetFocus(reinterpret_cast<HWND>(wParam));
    return 0;
  }
  if (msg == kQuit) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The core's UI thread: the main window with a child of ours and, once the peer serves it, the
// peer's window as a child.
void RunUi(std::atomic<int>* ready) {
  g.uiThread = GetCurrentThreadId();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &HostProc;
  wc.lpszClassName = kHostClass;
  RegisterClassExW(&wc);
  g.host = CreateWindowExW(0, kHostClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  g.local = CreateWindowExW(0, kHostClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, g.host, nullptr, nullptr, nullptr);
  SetActiveWindow(g.host);
  ready->store(g.host && g.local ? 1 : -1);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  DestroyWindow(g.host);
}

bool FocusOn(HWND window) {
  PostMessageW(g.host, kFocus, reinterpret_cast<WPARAM>(window), 0);
  for (int looks = 0; looks < 2000000 && GetFocus() != window; ++looks) sched_yield();
  return GetFocus() == window;
}

// Waits until `arrivals` has counted `count` keys, for at most five seconds. The wait sleeps
// between looks so as not to take the cores from the threads that carry the key: the lag is
// the receiver's own stamp, not when this thread sees it.
bool WaitForCount(Arrivals* arrivals, std::uint64_t count) {
  const std::int64_t end = NowNanos() + 5000000000LL;
  while (arrivals->count.load(std::memory_order_acquire) < count) {
    if (NowNanos() > end) return false;
    timespec pause{0, 50000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

// Presses and releases the key where the focus is; the press's lag until `arrivals` has it.
std::optional<double> OneKey(Arrivals* arrivals) {
  const std::uint64_t before = arrivals->count.load(std::memory_order_acquire);
  const std::int64_t start = NowNanos();
  keybd_event(static_cast<BYTE>(kKey), 0, 0, 0);
  if (!WaitForCount(arrivals, before + 1)) return std::nullopt;
  const double lag = double(arrivals->lastNanos.load(std::memory_order_relaxed) - start) / 1e3;
  keybd_event(static_cast<BYTE>(kKey), 0, KEYEVENTF_KEYUP, 0);
  if (!WaitForCount(arrivals, before + 2)) return std::nullopt;
  return lag;
}

// Four loops on the cores the bench may use (they inherit its affinity), ended by their ids.
struct BusyLoops {
  std::vector<pid_t> pids;
  BusyLoops() {
    for (int i = 0; i < kBusyLoops; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
      }
      if (pid > 0) pids.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  }
};

void KeyLag(benchmark::State& state, const char* name, bool foreign, bool busy) {
  if (!FocusOn(foreign ? g.child : g.local)) {
    state.SkipWithError("the focus did not move");
    return;
  }
  std::optional<BusyLoops> loops;
  if (busy) loops.emplace();
  std::vector<double>& lags = g.lagsMicros[name];
  for (auto _ : state) {
    const std::optional<double> lag = OneKey(foreign ? g.peerArrivals : &g.localArrivals);
    if (!lag) {
      state.SkipWithError("the key never arrived");
      break;
    }
    lags.push_back(*lag);
  }
}

void KeyLagToPageProcess(benchmark::State& state) { KeyLag(state, "KeyLagToPageProcess", true, false); }
void KeyLagToOwnWindow(benchmark::State& state) { KeyLag(state, "KeyLagToOwnWindow", false, false); }
void KeyLagToPageProcessBusy(benchmark::State& state) { KeyLag(state, "KeyLagToPageProcessBusy", true, true); }
void KeyLagToOwnWindowBusy(benchmark::State& state) { KeyLag(state, "KeyLagToOwnWindowBusy", false, true); }
BENCHMARK(KeyLagToPageProcess)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(KeyLagToOwnWindow)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(KeyLagToPageProcessBusy)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(KeyLagToOwnWindowBusy)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(share * double(values.size())));
  return values[at];
}

void PrintLags(const char* label, const std::string& ours, const std::string& theirs) {
  const auto a = g.lagsMicros.find(ours), b = g.lagsMicros.find(theirs);
  if (a == g.lagsMicros.end() || b == g.lagsMicros.end() || a->second.empty() || b->second.empty()) return;
  const double medianA = Percentile(a->second, 0.5), medianB = Percentile(b->second, 0.5);
  const double p99A = Percentile(a->second, 0.99), p99B = Percentile(b->second, 0.99);
  std::printf("%s: page process median %.1f us p99 %.1f us, own window median %.1f us p99 %.1f us "
              "(median x%.2f, p99 x%.2f; target within x2)\n",
              label, medianA, p99A, medianB, p99B, medianB > 0 ? medianA / medianB : 0, p99B > 0 ? p99A / p99B : 0);
}

bool SetUp() {
  g.sharedName = "/tarnwick-key-lag-" + std::to_string(getpid());
  g.peerArrivals = MapArrivals(g.sharedName, true);
  if (!g.peerArrivals) return false;
  std::atomic<int> ready{0};
  g.ui = std::thread(RunUi, &ready);
  while (ready.load() == 0) sched_yield();
  if (ready.load() < 0) return false;
  // The bench thread stands for the display's: its input goes where the UI thread's focus is.
  if (!AttachThreadInput(GetCurrentThreadId(), g.uiThread, TRUE)) return false;

  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return false;
  self[length] = '\0';
  std::string flag = "--key-lag-peer";
  std::vector<char*> peerArgs{self, flag.data(), g.sharedName.data(), nullptr};
  if (posix_spawn(&g.peer, self, nullptr, nullptr, peerArgs.data(), environ) != 0) return false;
  // The peer's window, once its process serves it (real time: the peer starts outside us).
  for (int tries = 0; tries < 3000 && !g.child; ++tries) {
    g.child = FindWindowW(kPeerClass, nullptr);
    if (!g.child) usleep(10000);
  }
  if (!g.child) return false;
  SetWindowLongW(g.child, GWL_STYLE, 0x56000000);  // WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS
  if (!SetParent(g.child, g.host)) return false;
  SetWindowPos(g.child, nullptr, 100, 0, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // One key each way first: the first key's connection set-up is not what a key costs.
  return FocusOn(g.child) && OneKey(g.peerArrivals) && FocusOn(g.local) && OneKey(&g.localArrivals);
}

const tw::bench::BenchProgramRegistration kProgram({
    .peer = [](int argc, char** argv) -> std::optional<int> {
      if (argc == 3 && std::strcmp(argv[1], "--key-lag-peer") == 0) ::_exit(RunPeer(argv[2]));
      return std::nullopt;
    },
    .setUp = &SetUp,
    .report =
        [](const tw::bench::RatioReporter&) {
          std::printf("\n");
          PrintLags("key lag", "KeyLagToPageProcess", "KeyLagToOwnWindow");
          PrintLags("key lag, 4 busy loops", "KeyLagToPageProcessBusy", "KeyLagToOwnWindowBusy");
        },
    .tearDown =
        [] {
          if (g.child) PostMessageW(g.child, kQuit, 0, 0);
          if (g.peer) waitpid(g.peer, nullptr, 0);
          if (g.host) PostMessageW(g.host, kQuit, 0, 0);
          if (g.ui.joinable()) g.ui.join();
          if (g.peerArrivals) shm_unlink(g.sharedName.c_str());
        },
});

}  // namespace
