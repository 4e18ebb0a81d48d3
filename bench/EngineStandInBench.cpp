// The engine stand-in in chromium mode, driven over its channel the way the core drives it,
// beside the same steps taken on chromium alone over the DevTools pipe in the same run:
//   start: from the launch to ChromiumInfo / to chromium's first DevTools answer;
//   load: from OpenURL leaving the channel to the page's thumbnail block (its first pixels at
//   the core) / from Page.navigate to the first screencast frame of the new page.
// Each is timed by hand (seconds per step), five times. Skipped when chromium is missing.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "DevToolsPipe.h"
#include "engine_protocol/EngineCommands.h"
#include "engine_protocol/EngineReplies.h"
#include "ipc/ipc_endpoint.h"
#include "ipc/ipc_interface.h"
#include "platform/kernel.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kChromium = "/usr/lib/chromium/chromium";

std::string Folder() {
  static const std::string folder = [] {
    std::string path = "/tmp/tarnwick-engine-bench-XXXXXX";
    return mkdtemp(path.data()) ? path : std::string("/tmp");
  }();
  return folder;
}

std::string PageFile() {
  const std::string path = Folder() + "/page.html";
  std::ofstream(path) << "<html><head><title>Bench</title></head><body style='height:5000px;background:#08f'></body></html>";
  return "file://" + path;
}

// The core's end of one stand-in's channel: counts the messages it is waiting for.
struct CoreEnd {
  std::unique_ptr<ipc_interface> channel{tw::ipc::CreateEndpoint()};
  std::mutex lock;
  std::condition_variable arrived;
  int infos = 0;
  int thumbnails = 0;
  explicit CoreEnd(const std::string& token) {
    for (const char* name : {"ChromiumInfo", "ThumbnailCreated", "NewTabAck", "Notify", "URLChanged", "NavigationEntryCommited",
                             "NavigationEntryChanged", "DidNavigate", "TitleChanged", "FaviconChanged",
                             "LoadCompletedMainFrame", "GetTabInfoAck", "ScrollOffsetChanged"}) {
      channel->add_listener(name, [this](ipc_interface*, const char* received, ipc_data_interface* data) {
        const std::string reply = engine_protocol::PackBoolReply(true);
        data->set(reply.data(), static_cast<int>(reply.size()));
        std::lock_guard guard(lock);
        if (std::string(received) == "ChromiumInfo") ++infos;
        if (std::string(received) == "ThumbnailCreated") ++thumbnails;
        arrived.notify_all();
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

pid_t Launch(const std::string& token, int run) {
  std::vector<std::string> argv{TARNWICK_ENGINE_STANDIN, "--ipc-token=" + token,
                                "--user-data-dir=" + Folder() + "/profile" + std::to_string(run)};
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
  for (auto _ : state) {
    const std::string token = "bench-" + std::to_string(getpid()) + "-1-" + std::to_string(++run);
    CoreEnd core(token);
    const auto start = Clock::now();
    const pid_t pid = Launch(token, run);
    if (!core.WaitFor(core.infos, 1)) return state.SkipWithError("no ChromiumInfo");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    Finish(core, pid);
  }
}
BENCHMARK(StandInStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void StandInFirstPixels(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  const std::string token = "bench-" + std::to_string(getpid()) + "-1-load";
  CoreEnd core(token);
  const pid_t pid = Launch(token, 100);
  if (!core.WaitFor(core.infos, 1)) return state.SkipWithError("no ChromiumInfo");
  engine_protocol::NewTabCommand tab;
  tab.request_id = 1;
  tab.ipc_token = token;
  core.Send("NewTab", tab);
  const std::string page = PageFile();
  int loads = 0;
  for (auto _ : state) {
    engine_protocol::TabTextCommand open;
    open.tab_id = 1;
    open.text = page + "?" + std::to_string(++loads);
    const auto start = Clock::now();
    core.Send("OpenURL", open);
    if (!core.WaitFor(core.thumbnails, loads)) return state.SkipWithError("no ThumbnailCreated");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  Finish(core, pid);
}
BENCHMARK(StandInFirstPixels)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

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

void ChromiumAloneFirstFrame(benchmark::State& state) {
  if (access(kChromium, X_OK) != 0) return state.SkipWithError("chromium is not installed");
  engine_standin::DevToolsPipe pipe;
  std::mutex lock;
  std::condition_variable arrived;
  int frames = 0;
  std::string session;
  pipe.OnEvent([&](const std::string& method, const Json::Value& params, const std::string& from) {
    if (method != "Page.screencastFrame") return;
    Json::Value ack;
    ack["sessionId"] = params["sessionId"];
    pipe.Post("Page.screencastFrameAck", ack, from);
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
  const std::string page = PageFile();
  int loads = 0;
  for (auto _ : state) {
    int seen;
    {
      std::lock_guard guard(lock);
      seen = frames;
    }
    Json::Value navigate;
    navigate["url"] = page + "?" + std::to_string(++loads);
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
BENCHMARK(ChromiumAloneFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

tw::bench::BenchProgramRegistration registration(tw::bench::BenchProgram{
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nthe stand-in in chromium mode beside chromium alone (bounds: start under 3 s, first pixels "
                      "under 500 ms):\n");
          tw::bench::PrintTimeRatio(times, "start", "StandInStart/iterations:5/manual_time",
                                    "ChromiumAloneStart/iterations:5/manual_time");
          tw::bench::PrintTimeRatio(times, "first pixels of a file page", "StandInFirstPixels/iterations:5/manual_time",
                                    "ChromiumAloneFirstFrame/iterations:5/manual_time");
        },
});

}  // namespace
