// The engine stand-in in chromium mode, driven over its channel the way the core drives it,
// with its engine window placed inside a host window of this process (the core's side), beside
// the same steps taken on chromium alone over the DevTools pipe in the same run:
//   start: from the launch to ChromiumInfo / to chromium's first DevTools answer;
//   first frame: from OpenURL leaving the channel to the new page's colour in the composed host
//   window, for a file page and a loopback page / from Page.navigate to the first screencast
//   frame of the new page; the thumbnail's lag behind LoadCompletedMainFrame beside it;
//   scrolling: wheel input 60 times a second for 3 s on a 5 000-pixel page, the new pictures a
//   second in the host window / the screencast frames a second, and their ratio; the lag from
//   one wheel step, PageDown or End over a still page to its first new picture in the host window
//   / from the same input over the pipe to chromium's first frame of the page moved; End again
//   with chromium alone taking a lossless picture of each page at rest, as the stand-in does.
// Each is timed by hand, five times (median and slowest as counters). Skipped when chromium is
// missing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "DevToolsPipe.h"
#include "FrameSettling.h"
#include "LoopbackHttpServer.h"
#include "engine_protocol/EngineCommands.h"
#include "engine_protocol/EnginePayloads.h"
#include "engine_protocol/EngineReplies.h"
#include "ipc/ipc_endpoint.h"
#include "ipc/ipc_interface.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/user.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kChromium = "/usr/lib/chromium/chromium";

// The run's pages and chromium profiles, made on first use and removed at the run's end: each
// chromium profile takes tens of megabytes.
std::string& MadeFolder() {
  static std::string made;
  return made;
}

std::string Folder() {
  static const std::string folder = [] {
    std::string path = "/tmp/tarnwick-engine-bench-XXXXXX";
    if (!mkdtemp(path.data())) return std::string("/tmp");
    MadeFolder() = path;
    return path;
  }();
  return folder;
}

void RemoveFolder() {
  if (MadeFolder().empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(MadeFolder(), ignored);
  MadeFolder().clear();
}

// A page of one colour (0xRRGGBB), 5 000 pixels high.
std::string PageFile(const char* name, uint32_t rgb) {
  const std::string path = Folder() + "/" + name + ".html";
  char colour[8];
  std::snprintf(colour, sizeof colour, "%06x", rgb & 0xFFFFFF);
  std::ofstream(path) << "<html><head><title>Bench</title></head><body style='margin:0;height:5000px;background:#" << colour
                      << "'></body></html>";
  return "file://" + path;
}
constexpr uint32_t kFileColour = 0x0088FF;
constexpr uint32_t kOtherColour = 0xFF8800;

// Stripes of prime heights down 5 000 pixels: every scroll offset shows another picture.
std::string StripedPage() {
  const std::string path = Folder() + "/striped.html";
  std::ofstream(path) << "<html><body style='margin:0;height:5000px;background:repeating-linear-gradient("
                         "#123 0 7px, #fed 7px 17px, #5a5 17px 31px)'></body></html>";
  return "file://" + path;
}

tw::standins::LoopbackHttpServer& Pages() {
  static tw::standins::LoopbackHttpServer* pages = [] {
    auto* server = new tw::standins::LoopbackHttpServer;
    server->Start();
    return server;
  }();
  return *pages;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The core's end of one stand-in's channel: counts the messages it is waiting for.
struct CoreEnd {
  std::unique_ptr<ipc_interface> channel{tw::ipc::CreateEndpoint()};
  std::mutex lock;
  std::condition_variable arrived;
  int infos = 0;
  int thumbnails = 0;
  uint32_t window = 0;
  Clock::time_point loaded;
  std::vector<double> thumbnailLags;  // seconds from LoadCompletedMainFrame to its ThumbnailCreated
  // Every message the stand-in sends on a page's load is answered, as the core answers it: one
  // left without a listener holds the stand-in for the channel's bound.
  explicit CoreEnd(const std::string& token) {
    for (const char* name : {"ChromiumInfo", "TabCreated", "ThumbnailCreated", "NewTabAck", "Notify", "URLChanged",
                             "NavigationEntryCommited", "NavigationEntryChanged", "NavigationListPruned", "DidNavigate",
                             "TitleChanged", "FaviconChanged", "RSSFeedFound", "AddOpenSearch", "LoadCompletedMainFrame",
                             "GetTabInfoAck", "ScrollOffsetChanged"}) {
      channel->add_listener(name, [this](ipc_interface*, const char* received, ipc_data_interface* data) {
        std::lock_guard guard(lock);
        const std::string name = received;
        if (name == "ChromiumInfo") {
          engine_protocol::ChromiumInfoPayload info;
          if (engine_protocol::ReadEnginePayload(data->data(), static_cast<std::size_t>(data->size()), info)) window = info.hwnd;
          ++infos;
        }
        if (name == "LoadCompletedMainFrame") loaded = Clock::now();
        if (name == "ThumbnailCreated") {
          thumbnailLags.push_back(std::chrono::duration<double>(Clock::now() - loaded).count());
          ++thumbnails;
        }
        arrived.notify_all();
        const std::string reply = engine_protocol::PackBoolReply(true);
        data->set(reply.data(), static_cast<int>(reply.size()));
      });
    }
    channel->open(true, token.c_str());
  }
  ~CoreEnd() { channel->close(); }
  bool WaitFor(int& counter, int value) {
    std::unique_lock guard(lock);
    return arrived.wait_for(guard, std::chrono::seconds(20), [&] { return counter >= value; });
  }
  template <class Command>
  void Send(const char* name, const Command& command) {
    const std::string bytes = engine_protocol::Pack(command);
    if (ipc_future_interface* future = channel->send(name, bytes.data(), static_cast<int>(bytes.size()))) future->release();
  }
};

pid_t Launch(const std::string& token, int run, HWND host = nullptr) {
  std::vector<std::string> argv{TARNWICK_ENGINE_STANDIN, "--ipc-token=" + token,
                                "--user-data-dir=" + Folder() + "/profile" + std::to_string(run)};
  if (host) argv.push_back("--owner-hwnd=" + std::to_string(reinterpret_cast<UINT_PTR>(host)));
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  unsetenv("TARNWICK_ENGINE_MODE");
  posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ);
  return pid;
}

void Finish(CoreEnd& core, pid_t pid) {
  core.Send("ClientFinalize", engine_protocol::EmptyCommand{});
  waitpid(pid, nullptr, 0);
}

void StandInStart(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  int run = 0;
  std::vector<double> times;
  for (auto _ : state) {
    const std::string token = "bench-" + std::to_string(getpid()) + "-1-" + std::to_string(++run);
    CoreEnd core(token);
    const auto start = Clock::now();
    const pid_t pid = Launch(token, run);
    if (!core.WaitFor(core.infos, 1)) return state.SkipWithError("no ChromiumInfo");
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    state.SetIterationTime(times.back());
    Finish(core, pid);
  }
  state.counters["median_ms"] = Median(times) * 1000;
}
BENCHMARK(StandInStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The core's page host: a window of this process with the stand-in's engine window inside it,
// read as the core composes it.
class HostWindow {
 public:
  static constexpr int kWidth = 800, kHeight = 600;
  static constexpr int kEngineFrame = 5;
  HostWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"TarnwickBenchPageHost";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassExW(&wc);
    hwnd = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                           nullptr, nullptr);
    info_.bmiHeader = {sizeof info_.bmiHeader, kWidth, -kHeight, 1, 32, BI_RGB};
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info_, DIB_RGB_COLORS, &bits_, nullptr, 0);
    previous_ = SelectObject(dc_, bitmap_);
  }
  ~HostWindow() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    DestroyWindow(hwnd);
  }
  // Places the engine window over the whole host, as the core places the active tab's window.
  bool Place(uint32_t engineWindow) {
    engine = reinterpret_cast<HWND>(static_cast<UINT_PTR>(engineWindow));
    if (!Pump([&] { return GetParent(engine) == hwnd; }, std::chrono::seconds(10))) return false;
    // Larger than the host by the engine window's frame on each side, as the core places it.
    SetWindowPos(engine, nullptr, -kEngineFrame, -kEngineFrame, kWidth + 2 * kEngineFrame, kHeight + 2 * kEngineFrame,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(engine, SW_SHOWNA);
    return true;
  }
  // The composed picture, as a checksum of a column, and the pixel at the centre.
  void Compose() {
    PrintWindow(hwnd, dc_, PW_RENDERFULLCONTENT);
    GdiFlush();
  }
  uint32_t At(int x, int y) const { return static_cast<const uint32_t*>(bits_)[y * kWidth + x] & 0xFFFFFF; }
  uint64_t ColumnSum(int x) const {
    uint64_t sum = 0;
    for (int y = 0; y < kHeight; ++y) sum = sum * 1099511628211ull + At(x, y);
    return sum;
  }
  bool ShowsColour(uint32_t rgb) {
    Compose();
    const uint32_t pixel = At(kWidth / 2, kHeight / 2);
    for (int shift : {0, 8, 16}) {
      if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 12) return false;
    }
    return true;
  }
  template <class Condition>
  static bool Pump(Condition condition, std::chrono::milliseconds bound) {
    const auto end = Clock::now() + bound;
    while (Clock::now() < end) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
  }

  HWND hwnd = nullptr;
  HWND engine = nullptr;

 private:
  BITMAPINFO info_{};
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// A stand-in whose first tab shows in the host window.
struct ShownStandIn {
  HostWindow host;
  std::string token = "bench-" + std::to_string(getpid()) + "-1-shown" + std::to_string(++runs);
  CoreEnd core{token};
  pid_t pid = -1;
  std::string error;
  static inline int runs = 0;
  ShownStandIn() {
    pid = Launch(token, 200 + runs, host.hwnd);
    if (!core.WaitFor(core.infos, 1)) {
      error = "no ChromiumInfo";
      return;
    }
    if (!host.Place(core.window)) {
      error = "the engine window did not come into the host window";
      return;
    }
    engine_protocol::NewTabCommand tab;
    tab.request_id = 1;
    tab.ipc_token = token;
    core.Send("NewTab", tab);
  }
  ~ShownStandIn() { Finish(core, pid); }
  // Opens the striped page and waits until the host window shows more than the page before.
  void ShowStriped(const std::string& striped) {
    engine_protocol::TabTextCommand open;
    open.tab_id = 1;
    open.text = striped;
    const int before = [&] {
      std::lock_guard guard(core.lock);
      return core.thumbnails;
    }();
    core.Send("OpenURL", open);
    core.WaitFor(core.thumbnails, before + 1);
    HostWindow::Pump([&] { return !host.ShowsColour(kOtherColour); }, std::chrono::seconds(5));
  }
  // Opens the address and answers the seconds until the host window shows the colour.
  std::optional<double> Open(const std::string& address, uint32_t rgb) {
    engine_protocol::TabTextCommand open;
    open.tab_id = 1;
    open.text = address;
    const auto start = Clock::now();
    core.Send("OpenURL", open);
    if (!HostWindow::Pump([&] { return host.ShowsColour(rgb); }, std::chrono::seconds(10))) return std::nullopt;
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

// range(0): a file page; 1: a loopback page. Each timed load starts from a page of another colour.
void StandInFirstFrame(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  ShownStandIn standIn;
  if (!standIn.error.empty()) return state.SkipWithError(standIn.error.c_str());
  const std::string other = PageFile("other", kOtherColour);
  const std::string file = PageFile("file", kFileColour);
  const uint32_t colour = state.range(0) == 0 ? kFileColour : tw::standins::LoopbackHttpServer::kPageBackground;
  std::vector<double> times;
  int loads = 0;
  for (auto _ : state) {
    ++loads;
    if (!standIn.Open(other + "?" + std::to_string(loads), kOtherColour)) return state.SkipWithError("no frame");
    const std::string address =
        state.range(0) == 0 ? file + "?" + std::to_string(loads) : Pages().Url("/page/Bench" + std::to_string(loads));
    const auto seconds = standIn.Open(address, colour);
    if (!seconds) return state.SkipWithError("the new page did not reach the host window");
    times.push_back(*seconds);
    state.SetIterationTime(*seconds);
  }
  state.counters["median_ms"] = Median(times) * 1000;
  state.counters["max_ms"] = *std::max_element(times.begin(), times.end()) * 1000;
  // Every load's thumbnail, behind its LoadCompletedMainFrame.
  std::lock_guard guard(standIn.core.lock);
  if (!standIn.core.thumbnailLags.empty()) {
    state.counters["thumbnail_lag_max_ms"] =
        *std::max_element(standIn.core.thumbnailLags.begin(), standIn.core.thumbnailLags.end()) * 1000;
  }
}
BENCHMARK(StandInFirstFrame)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

constexpr auto kScrollTime = std::chrono::seconds(3);
constexpr auto kWheelStep = std::chrono::microseconds(1000000 / 60);
// The frames a second of the stand-in's scrolling and of chromium's own, for their ratio.
double g_standInFrames = 0, g_chromiumFrames = 0;
// How many single wheel steps the lag is measured over, and how still the picture is first:
// longer than the stand-in waits before it takes the lossless picture of a page at rest, with
// the picture's own time, so that every input comes to a page at rest as a user's does, never
// while that picture is still to come.
constexpr int kLagSteps = 25;
constexpr auto kStill = std::chrono::milliseconds(2 * engine_standin::FrameSettling::kQuietMs);

constexpr auto kLookPause = std::chrono::milliseconds(5);

// The pictures a second that reach the host window while the wheel turns over a striped page.
void StandInScrollFrames(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  ShownStandIn standIn;
  if (!standIn.error.empty()) return state.SkipWithError(standIn.error.c_str());
  if (!standIn.Open(PageFile("first", kOtherColour), kOtherColour)) return state.SkipWithError("no frame");
  const std::string striped = StripedPage();
  for (auto _ : state) {
    standIn.ShowStriped(striped);
    POINT at{HostWindow::kWidth / 2, HostWindow::kHeight / 2};
    ClientToScreen(standIn.host.hwnd, &at);
    int pictures = 0;
    uint64_t last = 0;
    const auto start = Clock::now();
    auto nextWheel = start;
    while (Clock::now() - start < kScrollTime) {
      if (Clock::now() >= nextWheel) {
        PostMessageW(standIn.host.engine, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-40)), MAKELPARAM(at.x, at.y));
        nextWheel += kWheelStep;
      }
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      standIn.host.Compose();
      // A picture that changed while it was read is left out of the composition, which then
      // shows the host's black: that is no new frame.
      if (standIn.host.At(HostWindow::kWidth / 2, 0) == 0) continue;
      const uint64_t sum = standIn.host.ColumnSum(HostWindow::kWidth / 2);
      if (sum != last) ++pictures;
      last = sum;
      // Looked at a few hundred times a second, many times the frame rate, without taking the
      // processor from what is measured.
      std::this_thread::sleep_for(kLookPause);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["frames/s"] = g_standInFrames = pictures / seconds;
  }
}
BENCHMARK(StandInScrollFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The count of pictures a process has published of its window (platform/src/user/remote/
// ForeignSurfaces.cpp: a head of 24 bytes whose change counter is twice the paints done), read
// from the head alone; 0 while there is none.
class PublishedPictures {
 public:
  explicit PublishedPictures(HWND window)
      : path_(tw::PlatformRuntimeFolder("user-surfaces") + "/" +
              std::to_string(static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(window)))) {}
  ~PublishedPictures() {
    if (fd_ >= 0) ::close(fd_);
  }
  uint64_t Count() {
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    char head[24] = {};
    if (fd_ < 0 || ::pread(fd_, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return 0;
    uint64_t counter = 0;
    std::memcpy(&counter, head + 16, sizeof counter);
    return counter / 2;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// The inputs whose lag from input to picture is measured: a wheel step, and the keys that move
// the view by a page and to the page's end.
enum class ScrollInput { kWheel, kPageDown, kEnd };

void PostKey(HWND engine, WPARAM key) {
  PostMessageW(engine, WM_KEYDOWN, key, 1);
  PostMessageW(engine, WM_KEYUP, key, LPARAM(0xC0000001u));
}

// From one scrolling input to the first new picture in the host window, each input over a still
// picture of the striped page. The keys start each time from the page's top (Home, not timed),
// so that every one of them has somewhere to go.
void StandInScrollLag(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  const auto input = static_cast<ScrollInput>(state.range(0));
  ShownStandIn standIn;
  if (!standIn.error.empty()) return state.SkipWithError(standIn.error.c_str());
  if (!standIn.Open(PageFile("first", kOtherColour), kOtherColour)) return state.SkipWithError("no frame");
  standIn.ShowStriped(StripedPage());
  HostWindow& host = standIn.host;
  POINT at{HostWindow::kWidth / 2, HostWindow::kHeight / 2};
  ClientToScreen(host.hwnd, &at);
  // The picture's column, 0 while a picture that changed as it was read left the host's black.
  // It is composed again only once the stand-in has published another picture of its window:
  // composing the host window hundreds of times a second would take the two cores from chromium,
  // whose lag is what is measured.
  PublishedPictures published(host.engine);
  uint64_t composed = 0, lastPicture = 0;
  bool everComposed = false;
  const auto picture = [&]() -> uint64_t {
    const uint64_t now = published.Count();
    if (everComposed && now == composed) return lastPicture;
    everComposed = true;
    composed = now;
    host.Compose();
    lastPicture = host.At(HostWindow::kWidth / 2, 0) == 0 ? 0 : host.ColumnSum(HostWindow::kWidth / 2);
    return lastPicture;
  };
  const auto stillPicture = [&] {
    uint64_t still = picture();
    auto since = Clock::now();
    HostWindow::Pump([&] {
      const uint64_t now = picture();
      if (now != still || now == 0) {
        still = now;
        since = Clock::now();
      }
      return Clock::now() - since >= kStill;
    }, std::chrono::seconds(5));
    return still;
  };
  if (input != ScrollInput::kWheel) {
    // The keys go to the page once a click gave it the keyboard, as a user's do.
    const LPARAM middle = MAKELPARAM(HostWindow::kWidth / 2, HostWindow::kHeight / 2);
    PostMessageW(host.engine, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageW(host.engine, WM_LBUTTONUP, 0, middle);
  }
  std::vector<double> lags;
  for (auto _ : state) {
    lags.clear();
    for (int step = 0; step < kLagSteps; ++step) {
      if (input != ScrollInput::kWheel) PostKey(host.engine, VK_HOME);
      const uint64_t still = stillPicture();
      const auto start = Clock::now();
      if (input == ScrollInput::kWheel)
        PostMessageW(host.engine, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(at.x, at.y));
      else
        PostKey(host.engine, input == ScrollInput::kPageDown ? VK_NEXT : VK_END);
      if (!HostWindow::Pump([&] { const uint64_t now = picture(); return now != 0 && now != still; }, std::chrono::seconds(2))) {
        return state.SkipWithError("a scrolling input brought no new picture");
      }
      lags.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetIterationTime(Median(lags));
  }
  state.counters["median_ms"] = Median(lags) * 1000;
  state.counters["max_ms"] = *std::max_element(lags.begin(), lags.end()) * 1000;
}
BENCHMARK(StandInScrollLag)->Arg(int(ScrollInput::kWheel))->Arg(int(ScrollInput::kPageDown))->Arg(int(ScrollInput::kEnd))
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

std::vector<std::string> ChromiumSwitches(int run) {
  std::vector<std::string> switches{"--headless", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
                                    "--user-data-dir=" + Folder() + "/alone" + std::to_string(run)};
  if (geteuid() == 0) switches.push_back("--no-sandbox");
  switches.push_back("about:blank");
  return switches;
}

void ChromiumAloneStart(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  int run = 0;
  for (auto _ : state) {
    engine_standin::DevToolsPipe pipe;
    std::string error;
    const auto start = Clock::now();
    if (!pipe.Start(kChromium, ChromiumSwitches(++run), Folder() + "/alone.log", error) || !pipe.Call("Browser.getVersion")) {
      return state.SkipWithError("chromium did not answer");
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    pipe.Close();
  }
}
BENCHMARK(ChromiumAloneStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A cast frame is answered at once, so that chromium casts the next.
void AckFrame(engine_standin::DevToolsPipe& pipe, const Json::Value& params, const std::string& from) {
  Json::Value ack;
  ack["sessionId"] = params["sessionId"];
  pipe.Post("Page.screencastFrameAck", ack, from);
}

void ChromiumAloneFirstFrame(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  engine_standin::DevToolsPipe pipe;
  std::mutex lock;
  std::condition_variable arrived;
  int frames = 0;
  std::string session;
  pipe.OnEvent([&](const std::string& method, const Json::Value& params, const std::string& from) {
    if (method != "Page.screencastFrame") return;
    AckFrame(pipe, params, from);
    std::lock_guard guard(lock);
    ++frames;
    arrived.notify_all();
  });
  std::string error;
  if (!pipe.Start(kChromium, ChromiumSwitches(100), Folder() + "/alone.log", error)) return state.SkipWithError("no chromium");
  Json::Value create;
  create["url"] = "about:blank";
  auto target = pipe.Call("Target.createTarget", create);
  Json::Value attach;
  attach["targetId"] = (*target)["targetId"];
  attach["flatten"] = true;
  session = (*pipe.Call("Target.attachToTarget", attach))["sessionId"].asString();
  pipe.Call("Page.enable", Json::objectValue, session);
  Json::Value cast;
  cast["format"] = "jpeg";
  pipe.Call("Page.startScreencast", cast, session);
  const std::string page = PageFile("alone", kFileColour);
  int loads = 0;
  for (auto _ : state) {
    int seen;
    {
      std::lock_guard guard(lock);
      seen = frames;
    }
    Json::Value navigate;
    ++loads;
    navigate["url"] = state.range(0) == 0 ? page + "?" + std::to_string(loads) : Pages().Url("/page/Alone" + std::to_string(loads));
    const auto start = Clock::now();
    pipe.Call("Page.navigate", navigate, session);
    std::unique_lock guard(lock);
    if (!arrived.wait_for(guard, std::chrono::seconds(20), [&] { return frames > seen; })) {
      return state.SkipWithError("no frame");
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  pipe.Close();
}
BENCHMARK(ChromiumAloneFirstFrame)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The striped page in a new target of chromium alone, at the host window's size, cast as the
// stand-in casts it: the session.
std::string CastStripedPage(engine_standin::DevToolsPipe& pipe) {
  Json::Value create;
  create["url"] = StripedPage();
  auto target = pipe.Call("Target.createTarget", create);
  Json::Value attach;
  attach["targetId"] = (*target)["targetId"];
  attach["flatten"] = true;
  const std::string session = (*pipe.Call("Target.attachToTarget", attach))["sessionId"].asString();
  Json::Value metrics;
  metrics["width"] = HostWindow::kWidth;
  metrics["height"] = HostWindow::kHeight;
  metrics["deviceScaleFactor"] = 1;
  metrics["mobile"] = false;
  pipe.Call("Page.enable", Json::objectValue, session);
  pipe.Call("Emulation.setDeviceMetricsOverride", metrics, session);
  Json::Value cast;
  cast["format"] = "jpeg";
  cast["quality"] = 80;
  pipe.Call("Page.startScreencast", cast, session);
  return session;
}

// A wheel step down by `delta` in the middle of the host window's area.
void PostWheel(engine_standin::DevToolsPipe& pipe, const std::string& session, int delta) {
  Json::Value wheel;
  wheel["type"] = "mouseWheel";
  wheel["x"] = HostWindow::kWidth / 2;
  wheel["y"] = HostWindow::kHeight / 2;
  wheel["deltaX"] = 0;
  wheel["deltaY"] = delta;
  pipe.Post("Input.dispatchMouseEvent", wheel, session);
}

// The screencast frames a second of chromium alone under the same wheel input.
void ChromiumAloneScrollFrames(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  engine_standin::DevToolsPipe pipe;
  std::atomic<int> frames{0};
  pipe.OnEvent([&](const std::string& method, const Json::Value& params, const std::string& from) {
    if (method != "Page.screencastFrame") return;
    AckFrame(pipe, params, from);
    ++frames;
  });
  std::string error;
  if (!pipe.Start(kChromium, ChromiumSwitches(101), Folder() + "/alone.log", error)) return state.SkipWithError("no chromium");
  const std::string session = CastStripedPage(pipe);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (auto _ : state) {
    const int before = frames.load();
    const auto start = Clock::now();
    auto nextWheel = start;
    while (Clock::now() - start < kScrollTime) {
      PostWheel(pipe, session, 40);
      nextWheel += kWheelStep;
      std::this_thread::sleep_until(nextWheel);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["frames/s"] = g_chromiumFrames = (frames.load() - before) / seconds;
  }
  pipe.Close();
}
BENCHMARK(ChromiumAloneScrollFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Chromium alone in the same steps as StandInScrollLag: from the scrolling input sent over the
// pipe to the first screencast frame that shows the page moved, each over a page that has cast
// nothing for a while. Keys start from the page's top (Home, not timed), after a click gave the
// page the keyboard. range(1) 1: a lossless picture of the page is taken once it rests, as the
// stand-in takes one of every page at rest: chromium casts the first frame after such a picture
// a frame later, which sets the floor of the stand-in's lag.
void ChromiumAloneScrollLag(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  const auto input = static_cast<ScrollInput>(state.range(0));
  const bool pictureAtRest = state.range(1) == 1;
  engine_standin::DevToolsPipe pipe;
  std::mutex lock;
  std::condition_variable arrived;
  double offset = 0;
  Clock::time_point lastFrame = Clock::now();
  pipe.OnEvent([&](const std::string& method, const Json::Value& params, const std::string& from) {
    if (method != "Page.screencastFrame") return;
    AckFrame(pipe, params, from);
    std::lock_guard guard(lock);
    offset = params["metadata"]["scrollOffsetY"].asDouble();
    lastFrame = Clock::now();
    arrived.notify_all();
  });
  std::string error;
  if (!pipe.Start(kChromium, ChromiumSwitches(110 + int(input)), Folder() + "/alone.log", error))
    return state.SkipWithError("no chromium");
  const std::string session = CastStripedPage(pipe);
  const auto send = [&](const char* method, Json::Value params) { pipe.Call(method, params, session); };
  const auto key = [&](int code, const char* name) {
    for (const char* type : {"rawKeyDown", "keyUp"}) {
      Json::Value event;
      event["type"] = type;
      event["windowsVirtualKeyCode"] = code;
      event["nativeVirtualKeyCode"] = code;
      event["key"] = name;
      event["code"] = name;
      send("Input.dispatchKeyEvent", event);
    }
  };
  if (input != ScrollInput::kWheel)
    for (const char* type : {"mousePressed", "mouseReleased"}) {
      Json::Value click;
      click["type"] = type;
      click["x"] = HostWindow::kWidth / 2;
      click["y"] = HostWindow::kHeight / 2;
      click["button"] = "left";
      click["clickCount"] = 1;
      send("Input.dispatchMouseEvent", click);
    }
  // The offset once no frame has come for as long as the stand-in's side waits for a still picture.
  const auto stillOffset = [&] {
    std::unique_lock guard(lock);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline && Clock::now() - lastFrame < kStill)
      arrived.wait_until(guard, std::min(deadline, lastFrame + kStill));
    return offset;
  };
  std::vector<double> lags;
  for (auto _ : state) {
    lags.clear();
    for (int step = 0; step < kLagSteps; ++step) {
      if (input != ScrollInput::kWheel) key(0x24, "Home");
      if (pictureAtRest) {
        stillOffset();
        Json::Value shot;
        shot["format"] = "png";
        send("Page.captureScreenshot", shot);
      }
      const double still = stillOffset();
      const auto start = Clock::now();
      if (input == ScrollInput::kWheel) {
        PostWheel(pipe, session, 120);
      } else {
        key(input == ScrollInput::kPageDown ? 0x22 : 0x23, input == ScrollInput::kPageDown ? "PageDown" : "End");
      }
      std::unique_lock guard(lock);
      // A move of less than a pixel shows nothing yet: the stand-in's side, too, waits for a
      // picture that changed.
      if (!arrived.wait_for(guard, std::chrono::seconds(2), [&] { return std::abs(offset - still) >= 1; }))
        return state.SkipWithError("a scrolling input brought no new frame");
      lags.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetIterationTime(Median(lags));
  }
  state.counters["median_ms"] = Median(lags) * 1000;
  state.counters["max_ms"] = *std::max_element(lags.begin(), lags.end()) * 1000;
  pipe.Close();
}
BENCHMARK(ChromiumAloneScrollLag)
    ->Args({int(ScrollInput::kWheel), 0})
    ->Args({int(ScrollInput::kPageDown), 0})
    ->Args({int(ScrollInput::kPageDown), 1})
    ->Args({int(ScrollInput::kEnd), 0})
    ->Args({int(ScrollInput::kEnd), 1})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

tw::bench::BenchProgramRegistration registration(tw::bench::BenchProgram{
    .threadsNote = "this program, the engine stand-in and the chromium it drives (chromium runs many of its own)",
    .threads = 3,
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nthe stand-in in chromium mode beside chromium alone (bounds: start under 3 s; first frame in the "
                      "host window: median under 500 ms, none above 2 s; scrolling: at least 0.8 of chromium's own "
                      "frames a second, the picture of a wheel step, PageDown or End in the host window within a median of 50 ms; "
                      "ThumbnailCreated within 1 s of LoadCompletedMainFrame; see the counters above):\n");
          // Each against chromium's own step in the same run.
          const char* const rows[][3] = {
              {"start", "StandInStart/iterations:5/manual_time", "ChromiumAloneStart/iterations:5/manual_time"},
              {"first frame of a file page", "StandInFirstFrame/0/iterations:5/manual_time",
               "ChromiumAloneFirstFrame/0/iterations:5/manual_time"},
              {"first frame of a loopback page", "StandInFirstFrame/1/iterations:5/manual_time",
               "ChromiumAloneFirstFrame/1/iterations:5/manual_time"},
              {"wheel step to picture", "StandInScrollLag/0/iterations:1/manual_time",
               "ChromiumAloneScrollLag/0/0/iterations:1/manual_time"},
              {"PageDown to picture", "StandInScrollLag/1/iterations:1/manual_time",
               "ChromiumAloneScrollLag/1/0/iterations:1/manual_time"},
              {"PageDown, both pictured at rest", "StandInScrollLag/1/iterations:1/manual_time",
               "ChromiumAloneScrollLag/1/1/iterations:1/manual_time"},
              {"End to picture", "StandInScrollLag/2/iterations:1/manual_time",
               "ChromiumAloneScrollLag/2/0/iterations:1/manual_time"},
              {"End, both pictured at rest", "StandInScrollLag/2/iterations:1/manual_time",
               "ChromiumAloneScrollLag/2/1/iterations:1/manual_time"},
          };
          for (const auto& [label, ours, theirs] : rows) {
            tw::bench::PrintTimeRatio(times, label, ours, theirs);
            if (times.Time(ours) > 0 && times.Time(theirs) > 0)
              std::printf("%-28s %.1f ms median, chromium alone %.1f ms\n", "", times.Time(ours), times.Time(theirs));
          }
          if (g_standInFrames > 0 && g_chromiumFrames > 0) {
            std::printf("%-40s %8.1f frames/s x%.2f of chromium's screencast (%.1f frames/s)\n", "frames while scrolling",
                        g_standInFrames, g_standInFrames / g_chromiumFrames, g_chromiumFrames);
          }
        },
    .tearDown = RemoveFolder,
});

}  // namespace
