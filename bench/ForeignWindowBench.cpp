// A window of another process as the child of one of ours: the round trip of SetWindowPos on
// it (against SetWindowPos on a child of our own), and a 1280 x 800 repaint in its process
// composed into our parent's picture by PrintWindow (updates per second, against a memcpy of
// the same bytes in the same run). The peer is this program started again with --foreign-window-peer; it owns
// the child and repaints it in the colour each WM_APP + 1 names.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "platform/gdi.h"
#include "platform/root.h"
#include "platform/user.h"

extern char** environ;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr UINT kRepaint = WM_APP + 1;
constexpr UINT kQuit = WM_APP + 3;
constexpr const char16_t* kPeerClass = u"ForeignBenchPeer";

// --- the peer ---

COLORREF g_colour = RGB(255, 0, 0);

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT all{0, 0, kWidth, kHeight};
      HBRUSH brush = CreateSolidBrush(g_colour);
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case kRepaint:
      g_colour = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case kQuit: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

int RunPeer() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &PeerProc;
  wc.lpszClassName = kPeerClass;
  RegisterClassExW(&wc);
  if (!CreateWindowExW(0, kPeerClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr,
                       nullptr))
    return 3;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

// --- this side ---

struct Shared {
  HWND host = nullptr;
  HWND localChild = nullptr;
  HWND child = nullptr;  // the peer's
  HDC canvas = nullptr;  // the host's picture, composed
  std::uint32_t* pixels = nullptr;
  pid_t peer = 0;
};
Shared g;

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

// The change counter of the picture the peer publishes for its window (the head of its file in
// the runtime folder: magic, width, height, a spare word, then the counter); 0 for none.
std::uint64_t PublishedCounter() {
  static const std::string path =
      tw::PlatformRuntimeFolder("user-surfaces") + "/" + std::to_string(reinterpret_cast<std::uintptr_t>(g.child));
  std::uint64_t counter = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  if (::pread(fd, &counter, sizeof counter, 16) != static_cast<ssize_t>(sizeof counter)) counter = 0;
  ::close(fd);
  return counter;
}

// Repaints the peer's window in `colour`, waits for its new picture and composes our host's
// picture with it, as every push of the host to the screen does.
bool UpdateOnce(COLORREF colour) {
  const std::uint64_t before = PublishedCounter();
  PostMessageW(g.child, kRepaint, colour, 0);
  const std::uint32_t want = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  for (int looks = 0; looks < 1000000; ++looks) {
    const std::uint64_t now = PublishedCounter();
    if (now == before || (now & 1)) {
      sched_yield();
      continue;
    }
    PrintWindow(g.host, g.canvas, PW_RENDERFULLCONTENT);
    if ((g.pixels[kHeight / 2 * kWidth + kWidth / 2] & 0xFFFFFF) == want) return true;
  }
  return false;
}

void ForeignSetWindowPos(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    if (!SetWindowPos(g.child, nullptr, x ^= 1, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE)) {
      state.SkipWithError("SetWindowPos on the peer's window failed");
      break;
    }
  }
}
BENCHMARK(ForeignSetWindowPos)->UseRealTime()->Unit(benchmark::kMicrosecond);

void LocalSetWindowPos(benchmark::State& state) {
  int x = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(SetWindowPos(g.localChild, nullptr, x ^= 1, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE));
}
BENCHMARK(LocalSetWindowPos)->UseRealTime()->Unit(benchmark::kMicrosecond);

void ForeignSurfaceUpdate(benchmark::State& state) {
  std::uint32_t n = 0;
  for (auto _ : state) {
    ++n;
    if (!UpdateOnce(RGB(n & 0xFF, (n >> 8) & 0xFF, 0x80))) {
      state.SkipWithError("the peer's picture never reached the host");
      break;
    }
  }
  state.counters["updates/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ForeignSurfaceUpdate)->UseRealTime()->Unit(benchmark::kMillisecond);

void MemcpySurface(benchmark::State& state) {
  std::vector<std::uint32_t> from(static_cast<std::size_t>(kWidth) * kHeight, 0x123456), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    from[0] ^= 1;
  }
  state.counters["updates/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(MemcpySurface)->UseRealTime()->Unit(benchmark::kMillisecond);

bool SetUp() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &HostProc;
  wc.lpszClassName = u"ForeignBenchHost";
  RegisterClassExW(&wc);
  g.host = CreateWindowExW(0, u"ForeignBenchHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                           nullptr, nullptr);
  g.localChild = CreateWindowExW(0, u"ForeignBenchHost", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, g.host, nullptr,
                                 nullptr, nullptr);
  if (!g.host || !g.localChild) return false;

  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return false;
  self[length] = '\0';
  std::string flag = "--foreign-window-peer";
  std::vector<char*> peerArgs{self, flag.data(), nullptr};
  if (posix_spawn(&g.peer, self, nullptr, nullptr, peerArgs.data(), environ) != 0) return false;
  // The peer's window, once its process serves it (real time: the peer starts outside us).
  for (int tries = 0; tries < 3000 && !g.child; ++tries) {
    g.child = FindWindowW(kPeerClass, nullptr);
    if (!g.child) usleep(10000);
  }
  if (!g.child) return false;
  SetWindowLongW(g.child, GWL_STYLE, 0x46000000);
  if (!SetParent(g.child, g.host)) return false;
  SetWindowPos(g.child, nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);

  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, kWidth, -kHeight, 1, 32, BI_RGB};
  g.canvas = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  SelectObject(g.canvas, CreateDIBSection(g.canvas, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  g.pixels = static_cast<std::uint32_t*>(bits);
  // The first picture of the size makes the peer's file: not what an update costs.
  return g.pixels && UpdateOnce(RGB(1, 2, 3));
}

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "this process and the peer process that shows the surface",
    .threads = 2,
    .peer = [](int argc, char** argv) -> std::optional<int> {
      if (argc == 2 && std::strcmp(argv[1], "--foreign-window-peer") == 0) ::_exit(RunPeer());
      return std::nullopt;
    },
    .setUp = &SetUp,
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\n");
          tw::bench::PrintTimeRatio(times, "SetWindowPos foreign/local", "ForeignSetWindowPos", "LocalSetWindowPos");
          const double update = times.Time("ForeignSurfaceUpdate"), copy = times.Time("MemcpySurface");
          // Times are in milliseconds per update.
          if (update > 0 && copy > 0)
            std::printf("1280x800 update composed: %.1f/s, memcpy of its bytes: %.1f/s (x%.1f the memcpy's time)\n",
                        1e3 / update, 1e3 / copy, update / copy);
        },
    .tearDown =
        [] {
          if (g.child) PostMessageW(g.child, kQuit, 0, 0);
          if (g.peer) waitpid(g.peer, nullptr, 0);
        },
});

}  // namespace
