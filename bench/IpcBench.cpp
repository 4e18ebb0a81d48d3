// ipc round trips (request and reply through ipc.yx's endpoint) against a raw shared-memory
// and futex ping-pong between the same two processes, at 100 B, 64 KB and 4 MB; prints round
// trips per second of each and the ratios, of each repetition. The peer is this program started
// again with --ipc-bench-peer: it answers "echo" as the ipc client and runs the raw echo loop.
// Each size's ipc and raw runs follow each other, so that a machine whose load changes during
// the run weighs on both alike. One step of a round trip is also timed alone: a named-event
// hand-over, of which a round trip makes two.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "ipc/ipc_endpoint.h"
#include "ipc/ipc_interface.h"
#include "platform/kernel.h"

extern char** environ;

namespace {

constexpr std::size_t kMaxPayload = 4 * 1024 * 1024;
constexpr std::uint32_t kIdle = 0, kAsked = 1, kAnswered = 2, kQuit = 3;

struct RawChannel {
  std::atomic<std::uint32_t> turn;
  std::uint32_t size;
  alignas(64) char data[kMaxPayload];
};

void FutexWait(std::atomic<std::uint32_t>* word, std::uint32_t seen) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAIT, seen, nullptr, nullptr, 0);
}
void FutexWake(std::atomic<std::uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

RawChannel* MapRaw(const std::string& name, bool create) {
  const int fd = shm_open(name.c_str(), create ? O_CREAT | O_RDWR | O_EXCL : O_RDWR, 0600);
  if (fd < 0) return nullptr;
  if (create && ftruncate(fd, sizeof(RawChannel)) != 0) return nullptr;
  void* view = mmap(nullptr, sizeof(RawChannel), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  return view == MAP_FAILED ? nullptr : static_cast<RawChannel*>(view);
}

int RunPeer(const std::string& channel, const std::string& rawName) {
  RawChannel* raw = MapRaw(rawName, false);
  std::unique_ptr<ipc_interface> endpoint(tw::ipc::CreateEndpoint());
  if (!raw || !endpoint) return 1;
  endpoint->add_listener("echo", [](ipc_interface*, const char*, ipc_data_interface* data) {
    data->set(data->data(), data->size());
  });
  if (!endpoint->open(false, channel.c_str())) return 1;
  // The raw echo copies out and back in, as a receiver that keeps the message would.
  std::vector<char> copy(kMaxPayload);
  for (;;) {
    const std::uint32_t turn = raw->turn.load();
    if (turn == kQuit) break;
    if (turn != kAsked) {
      FutexWait(&raw->turn, turn);
      continue;
    }
    std::memcpy(copy.data(), raw->data, raw->size);
    std::memcpy(raw->data, copy.data(), raw->size);
    raw->turn.store(kAnswered);
    FutexWake(&raw->turn);
  }
  endpoint->close();
  return 0;
}

struct Shared {
  std::unique_ptr<ipc_interface> server;
  RawChannel* raw = nullptr;
  std::string payload;
  std::vector<char> received;
};

Shared& State() {
  static Shared shared;
  return shared;
}

void IpcRoundTrip(benchmark::State& state) {
  Shared& s = State();
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ipc_future_interface* future = s.server->send("echo", s.payload.data(), size);
    const void* data = nullptr;
    int replySize = 0;
    if (!future || !future->wait(&data, &replySize) || replySize < size) {
      state.SkipWithError("no reply");
      if (future) future->release();
      break;
    }
    std::memcpy(s.received.data(), data, static_cast<std::size_t>(size));
    future->release();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void RawRoundTrip(benchmark::State& state) {
  Shared& s = State();
  const auto size = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    std::memcpy(s.raw->data, s.payload.data(), size);
    s.raw->size = size;
    s.raw->turn.store(kAsked);
    FutexWake(&s.raw->turn);
    for (std::uint32_t turn; (turn = s.raw->turn.load()) != kAnswered;) FutexWait(&s.raw->turn, turn);
    std::memcpy(s.received.data(), s.raw->data, size);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

// One hand-over through a named event to another thread and back, as each of a round trip's two
// event steps is.
void NamedEventHandOver(benchmark::State& state) {
  HANDLE ping = CreateEventA(nullptr, TRUE, FALSE, "bench-ping");
  HANDLE pong = CreateEventA(nullptr, TRUE, FALSE, "bench-pong");
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (WaitForSingleObject(ping, 1000) == WAIT_OBJECT_0 && !done) {
      ResetEvent(ping);
      SetEvent(pong);
    }
  });
  for (auto _ : state) {
    SetEvent(ping);
    WaitForSingleObject(pong, 1000);
    ResetEvent(pong);
  }
  done = true;
  SetEvent(ping);
  other.join();
  CloseHandle(ping);
  CloseHandle(pong);
}

BENCHMARK(IpcRoundTrip)->Arg(100)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RawRoundTrip)->Arg(100)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(IpcRoundTrip)->Arg(64 * 1024)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RawRoundTrip)->Arg(64 * 1024)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(IpcRoundTrip)->Arg(4 * 1024 * 1024)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RawRoundTrip)->Arg(4 * 1024 * 1024)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(NamedEventHandOver)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The peer is this program again, told the channel and the raw mapping; named objects live under
// the run's platform root, which the peer inherits.
pid_t g_peer = 0;
std::string g_rawName;

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "this process's caller and listener threads, the peer process's listener and raw loop",
    .threads = 4,
    .peer = [](int argc, char** argv) -> std::optional<int> {
      if (argc == 4 && std::strcmp(argv[1], "--ipc-bench-peer") == 0) return RunPeer(argv[2], argv[3]);
      return std::nullopt;
    },
    .setUp =
        [] {
          const std::string channel = "bench-" + std::to_string(getpid());
          g_rawName = "/tw-ipcbench-" + std::to_string(getpid());
          Shared& s = State();
          s.raw = MapRaw(g_rawName, true);
          s.server.reset(tw::ipc::CreateEndpoint());
          if (!s.raw || !s.server || !s.server->open(true, channel.c_str())) return false;
          s.payload.resize(kMaxPayload);
          for (std::size_t i = 0; i < s.payload.size(); ++i) s.payload[i] = static_cast<char>(i * 31 + 7);
          s.received.resize(kMaxPayload);

          char self[4096];
          const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
          if (length <= 0) return false;
          self[length] = '\0';
          std::string flag = "--ipc-bench-peer";
          std::vector<char*> peerArgs{self, flag.data(), const_cast<char*>(channel.c_str()),
                                      const_cast<char*>(g_rawName.c_str()), nullptr};
          if (posix_spawn(&g_peer, self, nullptr, nullptr, peerArgs.data(), environ) != 0) return false;
          // The peer's start and the first mapping of each size are not what a round trip costs:
          // one round trip of each size first, so that the timed runs do not stop at a slow one.
          for (int size : {100, 64 * 1024, 4 * 1024 * 1024}) {
            ipc_future_interface* future = s.server->send("echo", s.payload.data(), size);
            if (!future || !future->wait(nullptr, nullptr)) return false;
            future->release();
          }
          return true;
        },
    .report =
        [](const tw::bench::RatioReporter& reporter) {
          std::printf("\nround trips per second (ipc / raw shared memory and futex; below 1 is slower), medians:\n");
          const char* goals[] = {"5", "4", "2"};
          int row = 0;
          for (const char* size : {"100", "65536", "4194304"}) {
            const std::string ipcName = std::string("IpcRoundTrip/") + size, rawName = std::string("RawRoundTrip/") + size;
            const double ipc = reporter.Time(ipcName);
            const double raw = reporter.Time(rawName);
            const char* goal = goals[row++];
            if (ipc <= 0 || raw <= 0) continue;
            // Times are in microseconds per round trip.
            std::printf("%8s B: ipc %10.1f/s   raw %12.1f/s   ratio x%.4f (%.1f times the raw round trip; goal %s)\n", size,
                        1e6 / ipc, 1e6 / raw, raw / ipc, ipc / raw, goal);
            std::printf("%8s   times the raw round trip, each repetition:%s\n", "",
                        tw::bench::EachRatio(reporter, ipcName, rawName).c_str());
          }
        },
    .tearDown =
        [] {
          Shared& s = State();
          s.raw->turn.store(kQuit);
          FutexWake(&s.raw->turn);
          s.server->close();
          s.server.reset();
          waitpid(g_peer, nullptr, 0);
          shm_unlink(g_rawName.c_str());
        },
});

}  // namespace
