// Windows of the user's other processes: every process with windows serves a Unix socket in
// the per-user socket folder (owner-only), answering window look-ups and delivering WM_COPYDATA
// to its windows with SendMessage semantics. A peer of another user is refused.
// The server runs on a thread of its own; requests come from any thread.
#include "user/remote/Remote.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <dirent.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/root.h"
#include "platform/utf16.h"
#include "kernel/NamedObject.h"
#include "platform/kernel/mapping.h"
#include "user/input/LowLevelHooks.h"
#include "user/remote/ForeignWindows.h"
#include "user/remote/InputInbox.h"
#include "user/windows/UserState.h"

namespace tw::user {
namespace {

using namespace wire;

// kCopyData waits as SendMessage does; kCopyDataTimed carries SendMessageTimeout's flags and
// time-out, which the receiving process applies to its window's thread. kForeignCall and
// kForeignPost carry the operations on another process's windows, the post without an answer;
// kWatch is never answered, so that the asker learns of the server's end by its connection
// closing. kInputChannel, answered with whether it was taken, makes the connection an input
// channel of one of our threads (InputInbox.h): no server thread reads it from then on.
// kSendMessage and kSendMessageTimed carry a message whose parameters are values, as the two
// copy-data requests do.
enum RequestType : std::uint32_t {
  kFind = 1,
  kThreadOf = 2,
  kCopyData = 3,
  kCopyDataTimed = 4,
  kForeignCall = 5,
  kForeignPost = kForeignPostFrame,
  kWatch = 7,
  kInputChannel = 8,
  kLowLevelHook = 9,
  kTopLevels = 10,
  kWindowAt = 11,
  kGuiThread = 12,
  kSendMessage = 13,
  kSendMessageTimed = 14,
};

// A look-up answers from the peer's tables without waiting on its windows; a peer that has not
// answered in this long is stopped or stuck and is passed over.
constexpr std::uint64_t kLookupMillis = 5000;
// How much longer than its time-out a timed send waits for the peer's answer to travel back.
constexpr std::uint64_t kAnswerMarginMillis = 5000;
constexpr std::uint64_t kNoDeadline = std::numeric_limits<std::uint64_t>::max();

// Real time, not the platform's replaceable clock: these waits are on another process.
std::uint64_t SteadyMillis() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// A deadline in real time, or on the platform's replaceable clock for the waits a caller of
// the window functions makes, which tests run on a virtual clock.
struct Deadline {
  std::uint64_t at = kNoDeadline;
  bool platformClock = false;
  Deadline(std::uint64_t millis = kNoDeadline) : at(millis) {}  // NOLINT: real time converts
};

std::uint64_t DeadlineAfter(std::uint64_t millis) { return SteadyMillis() + millis; }

// A virtual clock moves only when the test moves it: the socket is looked at in slices this
// long, each after a look at the clock.
constexpr int kVirtualClockSliceMillis = 5;

// How often a thread waiting for a peer's answer looks at the messages sent to it meanwhile.
constexpr int kIncomingSendsSliceMillis = 5;

// Waits until the socket is ready for `events` or the deadline passes; false also sets
// *timedOut when the deadline was the reason. `between`, when given, runs at least every
// kIncomingSendsSliceMillis while the socket is not ready.
bool WaitReady(int fd, short events, Deadline deadline, bool* timedOut,
               const std::function<void()>& between = nullptr) {
  std::optional<ClockSleeper> sleeper;
  if (deadline.platformClock) sleeper.emplace();
  for (bool first = true;; first = false) {
    if (between && !first) between();
    int wait = between ? kIncomingSendsSliceMillis : -1;
    if (deadline.at != kNoDeadline) {
      const std::uint64_t generation = ClockGeneration();
      const std::uint64_t now = deadline.platformClock ? ClockMonotonicMillis() : SteadyMillis();
      if (now >= deadline.at) {
        if (timedOut) *timedOut = true;
        return false;
      }
      wait = static_cast<int>(std::min<std::uint64_t>(deadline.at - now, between ? wait : 1u << 30));
      if (deadline.platformClock && IsVirtualClockInstalled()) {
        sleeper->Parked(generation);
        wait = kVirtualClockSliceMillis;
      }
    }
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, wait);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

std::mutex g_serverLock;
int g_listenFd = -1;
std::string g_socketPath;
pid_t g_serverProcess = 0;  // a child forked without exec shares the socket but is not its server
bool g_resetRegistered = false;

bool WriteAll(int fd, const void* data, std::size_t n, Deadline deadline, bool* timedOut) {
  const char* p = static_cast<const char*>(data);
  while (n) {
    if (!WaitReady(fd, POLLOUT, deadline, timedOut)) return false;
    ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t n, Deadline deadline, bool* timedOut) {
  char* p = static_cast<char*>(data);
  while (n) {
    if (!WaitReady(fd, POLLIN, deadline, timedOut)) return false;
    ssize_t k = ::recv(fd, p, n, MSG_DONTWAIT);
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// A frame: type, payload length, payload. Payloads are small; copy data is capped.
constexpr std::uint32_t kMaxPayload = 64u << 20;

bool SendFrame(int fd, std::uint32_t type, const std::string& payload, Deadline deadline = {},
               bool* timedOut = nullptr) {
  if (payload.size() > kMaxPayload) return false;  // the peer would refuse it
  std::uint32_t head[2] = {type, static_cast<std::uint32_t>(payload.size())};
  return WriteAll(fd, head, sizeof head, deadline, timedOut) &&
         WriteAll(fd, payload.data(), payload.size(), deadline, timedOut);
}

bool ReadFrame(int fd, std::uint32_t* type, std::string* payload, Deadline deadline = {},
               bool* timedOut = nullptr) {
  std::uint32_t head[2];
  if (!ReadAll(fd, head, sizeof head, deadline, timedOut) || head[1] > kMaxPayload) return false;
  *type = head[0];
  payload->resize(head[1]);
  return head[1] == 0 || ReadAll(fd, payload->data(), head[1], deadline, timedOut);
}

// Empty when the runtime folder is refused (the reason has gone to standard error): no socket
// is served or reached then, and handles are shared out within this process only.
std::string RuntimeFolderOrEmpty(std::string_view relative) {
  try {
    return PlatformRuntimeFolder(relative);
  } catch (const std::exception&) {
    return {};
  }
}
std::string SocketFolder() { return RuntimeFolderOrEmpty("user-sockets"); }
// Empty without a runtime folder.
std::string SocketPathOf(DWORD pid) {
  const std::string folder = SocketFolder();
  return folder.empty() ? folder : folder + "/" + std::to_string(pid) + ".sock";
}

thread_local bool t_serving = false;

// The look-ups of the window functions that reach every process, and the hook offers, answered
// on the serving thread: false for a request that does not read.
bool ServeLookup(std::uint32_t type, const std::string& payload, std::string* reply) {
  Reader r{payload};
  if (type == kThreadOf) {
    const auto h = r.Get<std::uint32_t>();
    if (!r.ok) return false;
    std::shared_ptr<Window> w;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      w = FindWindowLocked(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)));
    }
    Put(*reply, static_cast<std::uint32_t>(w ? w->thread : 0));
  } else if (type == kLowLevelHook) {
    const auto kind = r.Get<std::int32_t>();
    const auto message = r.Get<std::uint64_t>();
    const auto size = r.Get<std::uint32_t>();
    if (!r.ok || size > 64 || r.at + size + 256 > payload.size()) return false;
    alignas(8) char data[64] = {};
    std::memcpy(data, payload.data() + r.at, size);
    BYTE keys[256];
    std::memcpy(keys, payload.data() + r.at + size, sizeof keys);
    Put(*reply, static_cast<std::int64_t>(RunLocalLowLevelHooks(kind, static_cast<WPARAM>(message), data, keys)));
  } else if (type == kTopLevels) {
    std::vector<HWND> tops;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      tops = S().topLevel;
    }
    Put(*reply, static_cast<std::uint32_t>(tops.size()));
    for (HWND h : tops) Put(*reply, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)));
  } else if (type == kWindowAt) {
    const POINT at{r.Get<std::int32_t>(), r.Get<std::int32_t>()};
    if (!r.ok) return false;
    Put(*reply, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(LocalWindowFromPoint(at))));
  } else if (type == kGuiThread) {
    const auto thread = r.Get<std::uint32_t>();
    if (!r.ok) return false;
    GUITHREADINFO info{};
    const bool known = LocalGuiThreadInfo(thread, &info);
    Put(*reply, static_cast<std::uint32_t>(known ? 1 : 0));
    Put(*reply, static_cast<std::uint32_t>(info.flags));
    for (HWND h : {info.hwndActive, info.hwndFocus, info.hwndCapture, info.hwndMenuOwner, info.hwndMoveSize,
                   info.hwndCaret})
      Put(*reply, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)));
    Put(*reply, info.rcCaret);
  }
  return true;
}

// A message of another process for one of our windows, sent to its thread as the sender asked
// (SendMessage, or SendMessageTimeout with its flags and time-out).
bool ServeSentMessage(bool timed, Reader& r, std::string* reply) {
  const auto h = r.Get<std::uint32_t>();
  const auto message = r.Get<std::uint32_t>();
  const auto wParam = r.Get<std::uint64_t>();
  const auto lParam = r.Get<std::int64_t>();
  const auto flags = timed ? r.Get<std::uint32_t>() : 0;
  const auto timeout = timed ? r.Get<std::uint32_t>() : 0;
  if (!r.ok || !IsRemotelySendable(message)) return false;
  HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h));
  SetLastError(ERROR_SUCCESS);
  DWORD_PTR result = 0;
  bool sent = true;
  if (timed) {
    sent = SendMessageTimeoutW(hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam), flags, timeout,
                               &result) != 0;
  } else {
    result = static_cast<DWORD_PTR>(SendMessageW(hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
  }
  const DWORD error = IsWindow(hwnd) ? GetLastError() : ERROR_INVALID_WINDOW_HANDLE;
  Put(*reply, static_cast<std::uint32_t>(sent ? 1 : 0));
  Put(*reply, static_cast<std::int64_t>(result));
  Put(*reply, static_cast<std::uint32_t>(error));
  return true;
}

void Serve(int client) {
  // Look-ups made for a peer answer from this process only, so two processes never ask each
  // other in a circle.
  t_serving = true;
  // Only the same user may reach our windows.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
    ::close(client);
    return;
  }
  std::uint32_t type;
  std::string payload;
  while (ReadFrame(client, &type, &payload)) {
    Reader r{payload};
    std::string reply;
    if (type == kFind) {
      const auto where = r.Get<std::uint32_t>();
      std::u16string cls, name;
      bool hasCls = false, hasName = false;
      r.GetText(&cls, &hasCls);
      r.GetText(&name, &hasName);
      if (!r.ok) break;
      HWND found = FindWindowExW(where ? HWND_MESSAGE : nullptr, nullptr, hasCls ? cls.c_str() : nullptr,
                                 hasName ? name.c_str() : nullptr);
      Put(reply, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(found)));
    } else if (type == kCopyData) {
      const auto h = r.Get<std::uint32_t>();
      const auto sender = r.Get<std::uint64_t>();
      const auto dwData = r.Get<std::uint64_t>();
      const auto size = r.Get<std::uint32_t>();
      if (!r.ok || r.at + size > payload.size()) break;
      std::string data = payload.substr(r.at, size);
      COPYDATASTRUCT cds{static_cast<ULONG_PTR>(dwData), size, size ? data.data() : nullptr};
      HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h));
      SetLastError(ERROR_SUCCESS);
      LRESULT result = SendMessageW(hwnd, WM_COPYDATA, static_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds));
      Put(reply, static_cast<std::int64_t>(result));
      Put(reply, static_cast<std::uint32_t>(GetLastError()));
    } else if (type == kCopyDataTimed) {
      const auto h = r.Get<std::uint32_t>();
      const auto sender = r.Get<std::uint64_t>();
      const auto dwData = r.Get<std::uint64_t>();
      const auto flags = r.Get<std::uint32_t>();
      const auto timeout = r.Get<std::uint32_t>();
      const auto size = r.Get<std::uint32_t>();
      if (!r.ok || r.at + size > payload.size()) break;
      // The data outlives a time-out: the window may still be reading it after we answered.
      struct CopyBlock {
        std::string data;
        COPYDATASTRUCT cds;
      };
      auto block = std::make_shared<CopyBlock>();
      block->data = payload.substr(r.at, size);
      block->cds = COPYDATASTRUCT{static_cast<ULONG_PTR>(dwData), size, size ? block->data.data() : nullptr};
      HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h));
      DWORD_PTR result = 0;
      SetLastError(ERROR_SUCCESS);
      const LPARAM lParam = reinterpret_cast<LPARAM>(&block->cds);
      const bool sent = SendMessageTimeoutHolding(hwnd, WM_COPYDATA, static_cast<WPARAM>(sender), lParam, flags,
                                                  timeout, &result, std::move(block)) != 0;
      Put(reply, static_cast<std::uint32_t>(sent ? 1 : 0));
      Put(reply, static_cast<std::int64_t>(result));
      Put(reply, static_cast<std::uint32_t>(GetLastError()));
    } else if (type == kSendMessage || type == kSendMessageTimed) {
      if (!ServeSentMessage(type == kSendMessageTimed, r, &reply)) break;
    } else if (type == kForeignCall) {
      reply = ServeForeignCall(static_cast<DWORD>(cred.pid), payload);
    } else if (type == kForeignPost) {
      ServeForeignPost(static_cast<DWORD>(cred.pid), payload);
      continue;
    } else if ((type == kThreadOf || (type >= kLowLevelHook && type <= kGuiThread)) &&
               ServeLookup(type, payload, &reply)) {
    } else if (type == kWatch) {
      continue;  // held open until the watcher or this process goes
    } else if (type == kInputChannel) {
      const auto thread = r.Get<std::uint32_t>();
      const auto answerThread = r.Get<std::uint32_t>();
      const auto slot = r.Get<std::int32_t>();
      if (!r.ok) break;
      // The answer goes before the hand-over: the connection is its thread's alone after it.
      const bool ready = PrepareInputInbox(thread);
      Put(reply, static_cast<std::uint32_t>(ready ? 1 : 0));
      if (!SendFrame(client, type, reply)) break;
      if (!ready) continue;
      AdoptInputChannel(thread, client, static_cast<DWORD>(cred.pid), answerThread, slot);
      return;
    } else {
      break;
    }
    if (!SendFrame(client, type, reply)) break;
  }
  ::close(client);
}

void ServerLoop(int listenFd) {
  for (;;) {
    int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR) continue;
      break;  // closed by a reset or at exit
    }
    std::thread(Serve, client).detach();
  }
}

// The socket goes with the process: a peer that looks for windows then does not knock at it.
void RemoveSocketAtExit() {
  std::unique_lock<std::mutex> guard(g_serverLock, std::try_to_lock);
  if (guard.owns_lock() && g_listenFd >= 0 && g_serverProcess == ::getpid()) ::unlink(g_socketPath.c_str());
}

// Bumped when the platform root is replaced: connections kept for the old root's peers are
// not used for the new one's.
std::atomic<std::uint32_t> g_rootGeneration{0};

void StopServer() {
  ++g_rootGeneration;
  std::lock_guard<std::mutex> guard(g_serverLock);
  if (g_listenFd >= 0) {
    ::shutdown(g_listenFd, SHUT_RDWR);
    ::unlink(g_socketPath.c_str());
    // The descriptor stays open until the accepting thread has left, so it is never reused
    // under it; one per replaced root is a small price in tests.
    g_listenFd = -1;
  }
}

// Non-blocking, so that a peer whose backlog is full (it stopped accepting) refuses at once.
int Connect(DWORD pid) {
  const std::string path = SocketPathOf(pid);
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One request and its answer, given up at the deadline (then *timedOut is set).
// A thread that waits for another process's answer still takes what other threads send it, as
// a sender waiting on a thread of its own process does: the peer may be waiting on this thread in
// its turn (its window, a child of ours, asking after its parent), and both would otherwise stand
// until the time-out. A serving thread has no windows and answers from this process only.
bool ReadAnswer(int fd, std::uint32_t* type, std::string* payload, Deadline deadline, bool* timedOut) {
  const std::shared_ptr<Queue> queue = t_serving ? nullptr : ThisThreadQueue();
  if (queue && !WaitReady(fd, POLLIN, deadline, timedOut, [&queue] { HandleIncomingSends(queue); })) return false;
  return ReadFrame(fd, type, payload, deadline, timedOut);
}

bool Request(DWORD pid, std::uint32_t type, const std::string& payload, std::string* reply,
             std::uint64_t deadline, bool* timedOut = nullptr) {
  int fd = Connect(pid);
  if (fd < 0) return false;
  std::uint32_t replyType = 0;
  bool ok = SendFrame(fd, type, payload, deadline, timedOut) && ReadAnswer(fd, &replyType, reply, deadline, timedOut) &&
            replyType == type;
  ::close(fd);
  return ok;
}

// Refuses a server that runs as another user before anything is sent to it.
bool SameUserPeer(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

// A thread's connections to the peers it carries foreign-window requests to, kept open so that
// a round trip pays for neither a connect nor a server thread. One is closed after any failure,
// so that a late answer never meets the next request. Keyed by the socket's path, since a
// replaced root names other peers.
struct PeerConnections {
  std::unordered_map<std::string, int> fds;
  PeerConnections() = default;
  PeerConnections(const PeerConnections&) = delete;
  PeerConnections& operator=(const PeerConnections&) = delete;
  ~PeerConnections() {
    for (auto& entry : fds) ::close(entry.second);
  }
};
thread_local PeerConnections t_peers;

// The calling thread's connection to pid's server, made when it has none (*reused false);
// -1 with *error set when the server cannot be reached or is another user's.
int PeerConnection(DWORD pid, DWORD* error, bool* reused) {
  const std::string path = SocketPathOf(pid);
  auto it = t_peers.fds.find(path);
  *reused = it != t_peers.fds.end();
  if (*reused) return it->second;
  int fd = Connect(pid);
  if (fd < 0) {
    *error = ERROR_INVALID_WINDOW_HANDLE;
    return -1;
  }
  if (!SameUserPeer(fd)) {
    ::close(fd);
    *error = ERROR_ACCESS_DENIED;
    return -1;
  }
  t_peers.fds[path] = fd;
  return fd;
}

void DropPeerConnection(DWORD pid) {
  auto it = t_peers.fds.find(SocketPathOf(pid));
  if (it == t_peers.fds.end()) return;
  ::close(it->second);
  t_peers.fds.erase(it);
}

// How long the rest of a post that the socket took only in part may take to go: the stream
// is unusable once a frame is cut.
constexpr std::uint64_t kPostTailMillis = 1000;

// The socket folder locked against the other processes of the root for a scope, so that a sweep
// never takes the socket that a process of a reused id has just bound. Nothing is locked when
// the folder cannot be opened.
class SocketFolderLock {
 public:
  explicit SocketFolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~SocketFolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  SocketFolderLock(const SocketFolderLock&) = delete;
  SocketFolderLock& operator=(const SocketFolderLock&) = delete;

 private:
  int fd_;
};

// Under the folder's lock: removes the sockets that no server listens on any more. Whether the
// process of that id still runs says nothing (the id may have been given to another since);
// a socket without its listener refuses a connection at once, while a live server's takes it
// even when the server is stopped or busy.
void SweepGoneServers(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  const std::string own = std::to_string(GetCurrentProcessId()) + ".sock";
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".sock") != 0 || name == own) continue;
    const std::string path = folder + "/" + name;
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) continue;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) break;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED)
      ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(d);
}

std::vector<DWORD> PeerProcesses() {
  std::vector<DWORD> pids;
  const std::string folder = SocketFolder();
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".sock") == 0) {
        DWORD pid = static_cast<DWORD>(std::strtoul(n.c_str(), nullptr, 10));
        if (pid && pid != GetCurrentProcessId()) pids.push_back(pid);
      }
    }
    ::closedir(d);
  }
  return pids;
}

}  // namespace

void EnsureWindowServer() {
  std::lock_guard<std::mutex> guard(g_serverLock);
  if (!g_resetRegistered) {
    g_resetRegistered = true;
    RegisterPlatformResetHandler(&StopServer);
    std::atexit(&RemoveSocketAtExit);
  }
  if (g_listenFd >= 0) return;
  const std::string path = SocketPathOf(GetCurrentProcessId());
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof addr.sun_path) return;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // The sockets of processes that ended without removing theirs (killed, crashed) go at the
  // start of the next; the lock keeps a sweep from meeting this socket bound but not listening.
  const std::string folder = path.substr(0, path.rfind('/'));
  SocketFolderLock lock(folder);
  SweepGoneServers(folder);
  ::unlink(path.c_str());  // left by an earlier process of the same id
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
      ::listen(fd, 16) != 0) {
    ::close(fd);
    return;
  }
  g_listenFd = fd;
  g_socketPath = path;
  g_serverProcess = ::getpid();
  std::thread(ServerLoop, fd).detach();
}

std::string WindowServerPath(DWORD pid) { return SocketPathOf(pid); }

std::string WindowHandleFile(const char* name) {
  const std::string folder = RuntimeFolderOrEmpty("user-windows");
  return folder.empty() ? folder : folder + "/" + name;
}

DWORD RemoteProcessOf(HWND hwnd) {
  const auto h = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd));
  const std::string path = WindowHandleFile(kWindowBlocksFile);
  if (path.empty()) return 0;
  // Every call on a handle that is not ours asks this: the records only grow (a replaced root
  // starts another file), so only what was added since the last look is read.
  struct BlockRecords {
    std::string path;
    ino_t inode = 0;
    off_t readTo = 0;
    std::vector<std::array<std::uint32_t, 2>> records;  // first handle, process
  };
  static std::mutex lock;
  static BlockRecords* cache = new BlockRecords;
  std::lock_guard<std::mutex> guard(lock);
  auto owner = [&]() -> DWORD {
    for (auto it = cache->records.rbegin(); it != cache->records.rend(); ++it)  // the latest record wins
      if (h >= (*it)[0] && h < (*it)[0] + kHandleBlockSpan) return (*it)[1];
    return 0;
  };
  DWORD found = cache->path == path ? owner() : 0;
  if (!found) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
      if (cache->path != path || cache->inode != st.st_ino || st.st_size < cache->readTo) {
        *cache = BlockRecords{};
        cache->path = path;
        cache->inode = st.st_ino;
      }
      std::array<std::uint32_t, 2> rec;
      while (::pread(fd, rec.data(), sizeof rec, cache->readTo) == static_cast<ssize_t>(sizeof rec)) {
        cache->records.push_back(rec);
        cache->readTo += static_cast<off_t>(sizeof rec);
      }
    }
    ::close(fd);
    found = owner();
  }
  return found == GetCurrentProcessId() ? 0 : found;
}

HWND RemoteFindWindow(bool messageOnly, LPCWSTR className, LPCWSTR windowName) {
  if (t_serving) return nullptr;
  std::string payload;
  Put(payload, static_cast<std::uint32_t>(messageOnly ? 1 : 0));
  PutText(payload, className);
  PutText(payload, windowName);
  for (DWORD pid : PeerProcesses()) {
    std::string reply;
    if (!Request(pid, kFind, payload, &reply, DeadlineAfter(kLookupMillis))) continue;
    Reader r{reply};
    auto h = r.Get<std::uint32_t>();
    if (r.ok && h) return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h));
  }
  return nullptr;
}

bool RemoteLowLevelHook(DWORD pid, int kind, WPARAM message, const void* data, std::size_t size, const BYTE* keys,
                        UINT timeout, LRESULT* result) {
  std::string payload, reply;
  Put(payload, static_cast<std::int32_t>(kind));
  Put(payload, static_cast<std::uint64_t>(message));
  Put(payload, static_cast<std::uint32_t>(size));
  payload.append(static_cast<const char*>(data), size);
  payload.append(reinterpret_cast<const char*>(keys), 256);
  // The peer runs each of its hooking threads' hooks with the time-out; the answer travels back.
  if (!Request(pid, kLowLevelHook, payload, &reply, DeadlineAfter(2 * std::uint64_t{timeout} + kAnswerMarginMillis)))
    return false;
  Reader r{reply};
  const auto answer = r.Get<std::int64_t>();
  if (!r.ok) return false;
  *result = static_cast<LRESULT>(answer);
  return true;
}

std::vector<HWND> RemoteTopLevelWindows() {
  std::vector<HWND> all;
  if (t_serving) return all;
  for (DWORD pid : PeerProcesses()) {
    std::string reply;
    if (!Request(pid, kTopLevels, {}, &reply, DeadlineAfter(kLookupMillis))) continue;
    Reader r{reply};
    const auto count = r.Get<std::uint32_t>();
    for (std::uint32_t i = 0; r.ok && i < count; ++i) {
      const auto h = r.Get<std::uint32_t>();
      if (r.ok) all.push_back(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)));
    }
  }
  return all;
}

HWND RemoteWindowFromPoint(POINT at) {
  if (t_serving) return nullptr;
  std::string payload;
  Put(payload, static_cast<std::int32_t>(at.x));
  Put(payload, static_cast<std::int32_t>(at.y));
  // The process of the foreground window is the one on top where windows overlap.
  std::vector<DWORD> peers = PeerProcesses();
  if (const DWORD front = RemoteProcessOf(GetForegroundWindow())) {
    auto it = std::find(peers.begin(), peers.end(), front);
    if (it != peers.end()) std::rotate(peers.begin(), it, it + 1);
  }
  for (DWORD pid : peers) {
    std::string reply;
    if (!Request(pid, kWindowAt, payload, &reply, DeadlineAfter(kLookupMillis))) continue;
    Reader r{reply};
    const auto h = r.Get<std::uint32_t>();
    if (r.ok && h) return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h));
  }
  return nullptr;
}

bool RemoteGuiThreadInfo(DWORD pid, DWORD thread, GUITHREADINFO* info) {
  std::string payload, reply;
  Put(payload, static_cast<std::uint32_t>(thread));
  if (!Request(pid, kGuiThread, payload, &reply, DeadlineAfter(kLookupMillis))) return false;
  Reader r{reply};
  const bool known = r.Get<std::uint32_t>() != 0;
  info->flags = r.Get<std::uint32_t>();
  for (HWND* h : {&info->hwndActive, &info->hwndFocus, &info->hwndCapture, &info->hwndMenuOwner, &info->hwndMoveSize,
                  &info->hwndCaret})
    *h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(r.Get<std::uint32_t>()));
  info->rcCaret = r.Get<RECT>();
  return r.ok && known;
}

DWORD RemoteThreadOf(HWND hwnd, DWORD* pid) {
  DWORD owner = RemoteProcessOf(hwnd);
  if (!owner) return 0;
  std::string payload, reply;
  Put(payload, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd)));
  if (!Request(owner, kThreadOf, payload, &reply, DeadlineAfter(kLookupMillis))) return 0;
  Reader r{reply};
  DWORD tid = r.Get<std::uint32_t>();
  if (!r.ok || !tid) return 0;
  if (pid) *pid = owner;
  return tid;
}

bool RemoteCopyData(HWND hwnd, WPARAM sender, const COPYDATASTRUCT* cds, LRESULT* result, const UINT* flags,
                    UINT timeout, DWORD* error) {
  *error = ERROR_INVALID_WINDOW_HANDLE;
  DWORD owner = RemoteProcessOf(hwnd);
  if (!owner || !cds || (cds->cbData && !cds->lpData)) return false;
  std::string payload, reply;
  Put(payload, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd)));
  Put(payload, static_cast<std::uint64_t>(sender));
  Put(payload, static_cast<std::uint64_t>(cds->dwData));
  if (flags) {
    Put(payload, static_cast<std::uint32_t>(*flags));
    Put(payload, static_cast<std::uint32_t>(timeout));
  }
  Put(payload, static_cast<std::uint32_t>(cds->cbData));
  payload.append(static_cast<const char*>(cds->lpData), cds->cbData);
  // The peer keeps the time-out; we wait a little longer for its answer, unless it may wait on
  // for a receiver that is not hung.
  std::uint64_t deadline = kNoDeadline;
  if (flags && !(*flags & SMTO_NOTIMEOUTIFNOTHUNG) && timeout != INFINITE)
    deadline = DeadlineAfter(std::uint64_t{timeout} + kAnswerMarginMillis);
  bool timedOut = false;
  if (!Request(owner, flags ? kCopyDataTimed : kCopyData, payload, &reply, deadline, &timedOut)) {
    if (timedOut) *error = ERROR_TIMEOUT;
    return false;
  }
  Reader r{reply};
  const bool sent = flags ? r.Get<std::uint32_t>() != 0 : true;
  auto value = r.Get<std::int64_t>();
  auto peerError = r.Get<std::uint32_t>();
  if (!r.ok) return false;
  if (!sent) {
    *error = peerError == ERROR_TIMEOUT ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE;
    return false;
  }
  if (peerError == ERROR_INVALID_WINDOW_HANDLE) return false;
  *result = static_cast<LRESULT>(value);
  return true;
}

bool RemoteSendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, const UINT* flags,
                       UINT timeout, DWORD* error) {
  *error = ERROR_INVALID_WINDOW_HANDLE;
  DWORD owner = RemoteProcessOf(hwnd);
  if (!owner || !IsRemotelySendable(message)) return false;
  std::string payload, reply;
  Put(payload, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd)));
  Put(payload, static_cast<std::uint32_t>(message));
  Put(payload, static_cast<std::uint64_t>(wParam));
  Put(payload, static_cast<std::int64_t>(lParam));
  if (flags) {
    Put(payload, static_cast<std::uint32_t>(*flags));
    Put(payload, static_cast<std::uint32_t>(timeout));
  }
  std::uint64_t deadline = kNoDeadline;
  if (flags && !(*flags & SMTO_NOTIMEOUTIFNOTHUNG) && timeout != INFINITE)
    deadline = DeadlineAfter(std::uint64_t{timeout} + kAnswerMarginMillis);
  bool timedOut = false;
  if (!Request(owner, flags ? kSendMessageTimed : kSendMessage, payload, &reply, deadline, &timedOut)) {
    if (timedOut) *error = ERROR_TIMEOUT;
    return false;
  }
  Reader r{reply};
  const bool sent = r.Get<std::uint32_t>() != 0;
  const auto value = r.Get<std::int64_t>();
  const auto peerError = r.Get<std::uint32_t>();
  if (!r.ok) return false;
  if (!sent) {
    *error = peerError == ERROR_TIMEOUT ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE;
    return false;
  }
  if (peerError == ERROR_INVALID_WINDOW_HANDLE) return false;
  *result = static_cast<LRESULT>(value);
  return true;
}

bool RemoteForeignCall(DWORD pid, const std::string& payload, std::string* reply, std::uint64_t timeoutMillis,
                       DWORD* error) {
  Deadline deadline(ClockMonotonicMillis() + timeoutMillis);
  deadline.platformClock = true;
  for (;;) {
    bool reused = false;
    const int fd = PeerConnection(pid, error, &reused);
    if (fd < 0) return false;
    bool timedOut = false;
    if (!SendFrame(fd, kForeignCall, payload, deadline, &timedOut)) {
      DropPeerConnection(pid);
      if (reused && !timedOut) continue;  // the kept connection had broken: one fresh try
      *error = timedOut ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE;
      return false;
    }
    std::uint32_t type = 0;
    if (!ReadAnswer(fd, &type, reply, deadline, &timedOut) || type != kForeignCall) {
      DropPeerConnection(pid);
      *error = timedOut ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE;
      return false;
    }
    return true;
  }
}

namespace {

// The peers this thread posted to since it last answered their input: an answer then goes
// behind those posts (InputInbox.h).
thread_local std::unordered_map<DWORD, bool> t_postedSinceAnswer;

bool PostFrame(DWORD pid, const std::string& payload, DWORD* error);

}  // namespace

bool RemoteForeignPost(DWORD pid, const std::string& payload, DWORD* error) {
  t_postedSinceAnswer[pid] = true;
  return PostFrame(pid, payload, error);
}

bool RemoteForeignPostOutOfOrder(DWORD pid, const std::string& payload, DWORD* error) {
  return PostFrame(pid, payload, error);
}

bool TakePostedSinceAnswer(DWORD pid) {
  auto it = t_postedSinceAnswer.find(pid);
  if (it == t_postedSinceAnswer.end()) return false;
  const bool posted = it->second;
  it->second = false;
  return posted;
}

namespace {

bool PostFrame(DWORD pid, const std::string& payload, DWORD* error) {
  if (payload.size() > kMaxPayload) {
    *error = ERROR_INVALID_PARAMETER;
    return false;
  }
  std::string frame;
  Put(frame, static_cast<std::uint32_t>(kForeignPost));
  Put(frame, static_cast<std::uint32_t>(payload.size()));
  frame += payload;
  for (;;) {
    bool reused = false;
    const int fd = PeerConnection(pid, error, &reused);
    if (fd < 0) return false;
    const ssize_t k = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k == static_cast<ssize_t>(frame.size())) return true;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      *error = ERROR_NOT_ENOUGH_QUOTA;  // the peer has stopped reading: its queue is full
      return false;
    }
    if (k > 0 && WriteAll(fd, frame.data() + k, frame.size() - static_cast<std::size_t>(k),
                          DeadlineAfter(kPostTailMillis), nullptr))
      return true;
    DropPeerConnection(pid);
    if (k < 0 && reused) continue;
    *error = ERROR_INVALID_WINDOW_HANDLE;
    return false;
  }
}

}  // namespace

namespace {

// A thread's input channels to threads of its peers, each with the wake word of that thread's
// inbox; a channel the peer's thread cannot take (it has no queue) is kept as fd -1, so that its
// posts go the server's way without asking again. Keyed by the root's generation, the peer and
// its thread.
struct InputChannel {
  int fd = -1;
  kernel::ChangeWords* words = nullptr;
  DWORD pid = 0;
  DWORD thread = 0;     // the peer's
  int answerSlot = -1;  // of this thread's inbox section, where the peer answers the input
};
struct InputChannelKey {
  std::uint32_t generation;
  DWORD pid;
  DWORD thread;
  bool operator==(const InputChannelKey&) const = default;
};
struct InputChannelKeyHash {
  std::size_t operator()(const InputChannelKey& k) const {
    return std::hash<std::uint64_t>()((std::uint64_t{k.generation} << 48) ^ (std::uint64_t{k.pid} << 24) ^ k.thread);
  }
};
struct InputChannels {
  std::unordered_map<InputChannelKey, InputChannel, InputChannelKeyHash> byThread;
  InputChannels() = default;
  InputChannels(const InputChannels&) = delete;
  InputChannels& operator=(const InputChannels&) = delete;
  ~InputChannels() {
    for (auto& [key, channel] : byThread) Close(channel);
  }
  static void Close(InputChannel& channel) {
    if (channel.fd >= 0) ::close(channel.fd);
    if (channel.words) UnmapViewOfFile(channel.words);
    // The slot stays: answers to what was sent on the channel may still come there.
    channel.fd = -1;
    channel.words = nullptr;
  }
};
thread_local InputChannels t_inputChannels;

// Room for the moves of a peer's thread that is busy for a while: the queue of a Unix socket
// counts each small frame at far more than its size.
constexpr int kInputChannelBuffer = 4 << 20;

InputChannel OpenInputChannel(DWORD pid, DWORD thread) {
  const int fd = Connect(pid);
  if (fd < 0) return {};
  InputChannel channel{fd, nullptr, pid, thread, ReserveInputAnswerSlot()};
  std::string payload, reply;
  Put(payload, static_cast<std::uint32_t>(thread));
  Put(payload, static_cast<std::uint32_t>(channel.answerSlot >= 0 ? GetCurrentThreadId() : 0));
  Put(payload, static_cast<std::int32_t>(channel.answerSlot));
  const Deadline deadline(DeadlineAfter(kLookupMillis));
  std::uint32_t type = 0;
  bool taken = SameUserPeer(fd) && SendFrame(fd, kInputChannel, payload, deadline) &&
               ReadAnswer(fd, &type, &reply, deadline, nullptr) && type == kInputChannel;
  Reader r{reply};
  taken = taken && r.Get<std::uint32_t>() == 1 && r.ok;
  if (taken) {
    HANDLE section = OpenFileMappingW(FILE_MAP_WRITE, FALSE, InputInboxName(pid, thread).c_str());
    void* view = section ? MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (section) CloseHandle(section);
    channel.words = static_cast<kernel::ChangeWords*>(view);
  }
  if (!channel.words) {
    InputChannels::Close(channel);
    return {};  // the slot goes unused: nothing is sent that the peer could answer there
  }
  const int buffer = kInputChannelBuffer;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);  // the system's cap applies
  return channel;
}

// Sends a whole frame on a channel; a frame that finds it full waits, as long as a thread may
// stop reading before it counts as hung, taking what is sent to this thread meanwhile.
bool SendOnChannel(const InputChannel& channel, const std::string& frame, bool move, DWORD* error) {
  std::size_t sent = 0;
  const std::shared_ptr<Queue> queue = t_serving ? nullptr : ThisThreadQueue();
  const Deadline deadline(DeadlineAfter(kForeignCallMillis));
  while (sent < frame.size()) {
    const ssize_t k = ::send(channel.fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k > 0) {
      sent += static_cast<std::size_t>(k);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      *error = ERROR_INVALID_WINDOW_HANDLE;
      return false;
    }
    if (move && sent == 0) return true;  // folded into the messages after it
    bool timedOut = false;
    const auto between = [&queue] {
      if (queue) HandleIncomingSends(queue);
    };
    if (!WaitReady(channel.fd, POLLOUT, deadline, &timedOut, between)) {
      *error = timedOut ? ERROR_NOT_ENOUGH_QUOTA : ERROR_INVALID_WINDOW_HANDLE;
      return false;
    }
  }
  return true;
}

}  // namespace

void ForEachInputAnswerSlot(const std::function<void(DWORD pid, DWORD thread, InputAnswerSlot& slot)>& visit) {
  InputInboxSection* own = nullptr;
  const std::uint32_t generation = g_rootGeneration.load();
  for (auto& [key, channel] : t_inputChannels.byThread) {
    if (channel.answerSlot < 0 || key.generation != generation) continue;
    if (!own) own = ThisThreadInboxSection();
    if (!own) return;
    visit(channel.pid, channel.thread, own->answers[channel.answerSlot]);
  }
}

bool RemoteInputPost(DWORD pid, DWORD thread, const std::string& payload, bool move, DWORD* error) {
  t_postedSinceAnswer[pid] = true;
  if (!thread || payload.size() > kMaxPayload) return PostFrame(pid, payload, error);
  const InputChannelKey key{g_rootGeneration.load(), pid, thread};
  auto it = t_inputChannels.byThread.find(key);
  if (it == t_inputChannels.byThread.end())
    it = t_inputChannels.byThread.emplace(key, OpenInputChannel(pid, thread)).first;
  if (it->second.fd < 0) return PostFrame(pid, payload, error);
  std::string frame;
  Put(frame, static_cast<std::uint32_t>(kForeignPost));
  Put(frame, static_cast<std::uint32_t>(payload.size()));
  frame += payload;
  if (SendOnChannel(it->second, frame, move, error)) {
    kernel::PublishChange(it->second.words);
    return true;
  }
  // The thread's inbox or its process has gone, or a frame was cut: the stream is done. What
  // follows goes the server's way, which knows whether the process is still there.
  InputChannels::Close(it->second);
  if (*error == ERROR_NOT_ENOUGH_QUOTA) return false;
  return PostFrame(pid, payload, error);
}

void WatchPeerProcess(DWORD pid, std::function<void()> gone) {
  int fd = Connect(pid);
  if (fd >= 0 && (!SameUserPeer(fd) || !SendFrame(fd, kWatch, std::string(), DeadlineAfter(kLookupMillis)))) {
    ::close(fd);
    fd = -1;
  }
  std::thread([fd, gone = std::move(gone)] {
    if (fd >= 0) {
      // The server never writes here: anything but a wait is its end.
      char byte;
      for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        break;
      }
      ::close(fd);
    }
    gone();
  }).detach();
}

}  // namespace tw::user
