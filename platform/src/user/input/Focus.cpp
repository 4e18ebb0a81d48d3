// Focus, activation, the foreground window and the mouse capture, per input queue (threads
// joined by AttachThreadInput share one).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/root.h"
#include "user/display/Display.h"
#include "user/remote/ForeignWindows.h"
#include "user/remote/Remote.h"
#include "user/windows/UserState.h"

using namespace tw;
using namespace tw::user;

namespace {

std::shared_ptr<Queue> InputQueueLocked() {
  auto q = QueueOfLocked(GetCurrentThreadId());
  if (q && q->attachedTo) {
    if (auto other = QueueOfLocked(q->attachedTo)) return other;
  }
  return q;
}

// The foreground lock is an flock on one file of the runtime folder, so that it is shared by
// the processes of one root and ends with the process that holds it. Its own lock, never held
// with UserLock().
struct ForegroundLock {
  std::mutex lock;
  int fd = -1;  // open and locked while this process holds the foreground lock
};

void ReleaseForegroundLockLocked(ForegroundLock& f) {
  if (f.fd < 0) return;
  ::flock(f.fd, LOCK_UN);
  ::close(f.fd);
  f.fd = -1;
}

void ResetForegroundLock();

ForegroundLock& TheForegroundLock() {
  static ForegroundLock* f = [] {
    RegisterPlatformResetHandler(&ResetForegroundLock);
    return new ForegroundLock;
  }();
  return *f;
}

void ResetForegroundLock() {
  ForegroundLock& f = TheForegroundLock();
  std::lock_guard<std::mutex> guard(f.lock);
  ReleaseForegroundLockLocked(f);
}

// Takes the lock file for this process; false when another process holds it. Without a
// runtime folder there are no other processes to keep out, and the lock is ours.
bool TakeForegroundLockLocked(ForegroundLock& f, bool keep) {
  const std::string path = WindowHandleFile("foreground-lock");
  if (path.empty()) return true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  int r;
  while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (r != 0) {
    ::close(fd);
    return false;
  }
  if (keep) {
    f.fd = fd;
  } else {
    ::flock(fd, LOCK_UN);
    ::close(fd);
  }
  return true;
}

bool ForegroundLockedByAnotherProcess() {
  ForegroundLock& f = TheForegroundLock();
  std::lock_guard<std::mutex> guard(f.lock);
  return f.fd < 0 && !TakeForegroundLockLocked(f, false);
}

}  // namespace

BOOL LockSetForegroundWindow(UINT code) {
  if (code != LSFW_LOCK && code != LSFW_UNLOCK) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ForegroundLock& f = TheForegroundLock();
  std::lock_guard<std::mutex> guard(f.lock);
  if (f.fd >= 0) {
    if (code == LSFW_UNLOCK) ReleaseForegroundLockLocked(f);
    return TRUE;
  }
  if (!TakeForegroundLockLocked(f, code == LSFW_LOCK)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

HWND GetFocus() {
  CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = InputQueueLocked();
  return q ? q->focus : nullptr;
}

HWND GetActiveWindow() {
  CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = InputQueueLocked();
  return q ? q->active : nullptr;
}

HWND GetCapture() {
  CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = InputQueueLocked();
  return q ? q->capture : nullptr;
}

HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w) return ForeignSetFocus(hwnd);
    if (w->thread != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->focus;
  }
  if (old == hwnd) {
    // The process that holds it may have moved its keyboard elsewhere since.
    if (hwnd) TellForeignHolderOfFocus(hwnd);
    return old;
  }
  // A disabled window, or one inside a disabled window, takes no focus: a window disabled under
  // a modal box would otherwise take the activation, and the keyboard, from the box.
  for (HWND w = hwnd; w; w = (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetAncestor(w, GA_PARENT) : nullptr) {
    if (GetWindowLongPtrW(w, GWL_STYLE) & WS_DISABLED) return nullptr;
  }
  if (CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(old), nullptr))
    return nullptr;
  if (hwnd) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root && root != GetActiveWindow() && !(GetWindowLongPtrW(root, GWL_STYLE) & WS_CHILD)) SetActiveWindow(root);
  }
  {
    std::lock_guard<std::mutex> guard(UserLock());
    q->focus = hwnd;
  }
  // A window that another process's window holds gets its keys from that process.
  if (hwnd) TellForeignHolderOfFocus(hwnd);
  SendKillFocus(old, hwnd);
  if (hwnd && IsWindow(hwnd)) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

// The window the user activated last, among the processes of one root: one shared word in the
// runtime folder, so that a process whose own windows are all inactive can answer another
// process's window as the foreground one. Its own lock, never held with UserLock().
struct SharedForeground {
  std::mutex lock;
  std::string path;
  void* map = nullptr;
};

void ResetSharedForeground();

SharedForeground& TheSharedForeground() {
  static SharedForeground* s = [] {
    RegisterPlatformResetHandler(&ResetSharedForeground);
    return new SharedForeground;
  }();
  return *s;
}

void ResetSharedForeground() {
  SharedForeground& s = TheSharedForeground();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.map) ::munmap(s.map, sizeof(std::uint64_t));
  s.map = nullptr;
  s.path.clear();
}

// The shared word of this root; null without a runtime folder.
std::atomic<std::uint64_t>* SharedForegroundWord() {
  SharedForeground& s = TheSharedForeground();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::string path = WindowHandleFile("foreground-window");
  if (path.empty()) return nullptr;
  if (!s.map || s.path != path) {
    if (s.map) ::munmap(s.map, sizeof(std::uint64_t));
    s.map = nullptr;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size < off_t(sizeof(std::uint64_t))) {
      if (::ftruncate(fd, sizeof(std::uint64_t)) != 0) {
        ::close(fd);
        return nullptr;
      }
    }
    void* map = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return nullptr;
    s.map = map;
    s.path = path;
  }
  return static_cast<std::atomic<std::uint64_t>*>(s.map);
}

void NoteSharedForeground(HWND hwnd) {
  if (auto* word = SharedForegroundWord()) word->store(reinterpret_cast<std::uintptr_t>(hwnd));
}

HWND SetActiveWindow(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd && !LookupWindow(hwnd)) return ForeignSetActiveWindow(hwnd);
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->active;
  }
  if (old == hwnd) return old;
  if (hwnd) {
    CBTACTIVATESTRUCT cbt{FALSE, old};
    if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt), nullptr))
      return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(UserLock());
    q->active = hwnd;
    if (hwnd) S().foreground = hwnd;
  }
  if (hwnd) NoteSharedForeground(hwnd);
  display::Activated(hwnd);
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd && IsWindow(hwnd)) {
    SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    HWND focus = GetFocus();
    if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) SetFocus(hwnd);
  }
  return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  // Another process's lock holds for the user's windows in every process alike.
  if (ForegroundLockedByAnotherProcess()) return FALSE;
  if (!w) return ForeignSetForegroundWindow(hwnd);
  if (w->thread == GetCurrentThreadId()) {
    SetActiveWindow(hwnd);
  } else {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto q = QueueOfLocked(w->thread)) q->active = hwnd;
  }
  {
    std::lock_guard<std::mutex> guard(UserLock());
    S().foreground = hwnd;
  }
  NoteSharedForeground(hwnd);
  return TRUE;
}

// This process's foreground window while it is active on its thread; otherwise the top-level
// window of the window another process of the root activated last, while it lives.
HWND GetForegroundWindow() {
  const DWORD lastError = GetLastError();
  HWND local;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    local = S().foreground;
  }
  bool active = false;
  if (auto w = local ? LookupWindow(local) : nullptr) {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto q = QueueOfLocked(w->thread)) active = q->active != nullptr;
  }
  HWND answer = local;
  if (!active) {
    if (auto* word = SharedForegroundWord()) {
      HWND shared = reinterpret_cast<HWND>(std::uintptr_t(word->load()));
      if (shared && shared != local && RemoteProcessOf(shared) != 0 && ForeignIsWindow(shared)) {
        // A window another process activated inside one of ours (a page's frame in the main
        // window) is part of that top-level window, which is the one in front.
        HWND root = GetAncestor(shared, GA_ROOT);
        answer = root ? root : shared;
      }
    }
  }
  SetLastError(lastError);
  return answer;
}

HWND SetCapture(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd && !LookupWindow(hwnd)) return nullptr;
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->capture;
    q->capture = hwnd;
  }
  if (old != hwnd) display::CaptureChanged(hwnd);
  if (old && old != hwnd && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  auto q = CurrentQueue();
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->capture;
    q->capture = nullptr;
  }
  if (old) display::CaptureChanged(nullptr);
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach) {
  if (attach == attachTo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (attach == GetCurrentThreadId()) CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = QueueOfLocked(attach);
  if (!q || !QueueOfLocked(attachTo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The attached thread reads the focus, activation and capture of the one it joined.
  q->attachedTo = doAttach ? attachTo : 0;
  return TRUE;
}

namespace {

// The process of a thread of any process: thread ids are the system's.
DWORD ProcessOfThread(DWORD thread) {
  FILE* status = std::fopen(("/proc/" + std::to_string(thread) + "/status").c_str(), "re");
  if (!status) return 0;
  char line[256];
  DWORD pid = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "Tgid:", 5) == 0) pid = static_cast<DWORD>(std::strtoul(line + 5, nullptr, 10));
  std::fclose(status);
  return pid;
}

}  // namespace

bool tw::user::LocalGuiThreadInfo(DWORD thread, GUITHREADINFO* info) {
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = QueueOfLocked(thread);
  if (q && q->attachedTo)
    if (auto joined = QueueOfLocked(q->attachedTo)) q = joined;
  if (!q) return false;
  info->hwndActive = q->active;
  info->hwndFocus = q->focus;
  info->hwndCapture = q->capture;
  return true;
}

BOOL GetGUIThreadInfo(DWORD thread, GUITHREADINFO* info) {
  if (!info || info->cbSize != sizeof(GUITHREADINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = info->cbSize;
  *info = GUITHREADINFO{};
  info->cbSize = size;
  DWORD process = 0;
  if (thread == 0) {
    HWND front = GetForegroundWindow();
    if (!front) return TRUE;
    thread = GetWindowThreadProcessId(front, &process);
  }
  if (LocalGuiThreadInfo(thread, info)) return TRUE;
  if (!process) process = ProcessOfThread(thread);
  if (process && process != GetCurrentProcessId() && RemoteGuiThreadInfo(process, thread, info)) return TRUE;
  *info = GUITHREADINFO{};
  info->cbSize = size;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
