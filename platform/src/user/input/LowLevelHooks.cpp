/*
 * Offers keyboard and mouse input to low-level hooks, first those of this process and then those
 * of peers, stopping at the first non-zero answer, which swallows the input. Peers are found
 * through marker files named by process and hook kind, which NoteLowLevelHooksChanged rewrites
 * whenever the hooks change.
 */
#include "user/input/LowLevelHooks.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/root.h"
#include "user/remote/Remote.h"
#include "user/windows/UserState.h"

namespace tw::user {

namespace {

// The marks: an empty file "<pid>.<kind>" per process and kind of hook it holds.
std::string MarkFolder() {
  try {
    return PlatformRuntimeFolder("user-low-level-hooks");
  } catch (const std::exception&) {
    // Without a folder no mark is written and no peer is found; local hooks still run.
    return {};
  }
}

std::string MarkPath(const std::string& folder, DWORD pid, int kind) {
  return folder + "/" + std::to_string(pid) + "." + std::to_string(kind);
}

std::mutex g_markLock;
std::vector<std::string> g_marks;  // ours, under g_markLock

void RemoveOwnMarksLocked() {
  for (const std::string& path : g_marks) ::unlink(path.c_str());
  g_marks.clear();
}

void RemoveOwnMarks() {
  std::lock_guard<std::mutex> guard(g_markLock);
  RemoveOwnMarksLocked();
}

// The other processes that hold hooks of `kind`. A mark whose process has gone (killed before it
// could remove it) is removed here.
std::vector<DWORD> PeersWithHooks(int kind) {
  std::vector<DWORD> pids;
  const std::string folder = MarkFolder();
  DIR* d = folder.empty() ? nullptr : ::opendir(folder.c_str());
  if (!d) return pids;
  const std::string suffix = "." + std::to_string(kind);
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    // The name must be longer than the suffix, so that something is left for the process number.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    const DWORD pid = static_cast<DWORD>(std::strtoul(name.c_str(), nullptr, 10));
    if (!pid || pid == GetCurrentProcessId()) continue;
    // Signal 0 only tests for existence. Other errors, such as a lack of permission, still mean
    // that the process is there.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlink((folder + "/" + name).c_str());
      continue;
    }
    pids.push_back(pid);
  }
  ::closedir(d);
  return pids;
}

LRESULT Offer(int kind, WPARAM message, void* data, std::size_t size) {
  BYTE keys[256];
  // Read once, so that every hook asked about this input sees the same keys.
  CopyAsyncKeyState(keys);
  if (LRESULT local = RunLocalLowLevelHooks(kind, message, data, keys)) return local;
  for (DWORD pid : PeersWithHooks(kind)) {
    LRESULT answer = 0;
    if (RemoteLowLevelHook(pid, kind, message, data, size, keys, kLowLevelHookMillis, &answer) && answer) return answer;
  }
  return 0;
}

}  // namespace

LRESULT RunLocalLowLevelHooks(int kind, WPARAM message, void* data, const BYTE* keys) {
  for (DWORD thread : HookThreads(kind)) {
    LRESULT answer = 0;
    const bool ran = RunOnThreadLoop(
        thread,
        [&] {
          // Must come before the hooks run, since they read the key state of their own thread.
          AdoptOfferedKeyState(keys);
          return CallHooksOf(kind, thread, HC_ACTION, message, reinterpret_cast<LPARAM>(data));
        },
        kLowLevelHookMillis, &answer);
    if (ran && answer) return answer;
  }
  return 0;
}

void NoteLowLevelHooksChanged() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    RegisterPlatformResetHandler(&RemoveOwnMarks);
    std::atexit(&RemoveOwnMarks);
  });
  const std::string folder = MarkFolder();
  std::lock_guard<std::mutex> guard(g_markLock);
  // The marks are rebuilt from nothing, so removing the last hook of a kind also removes its mark.
  RemoveOwnMarksLocked();
  if (folder.empty()) return;
  for (int kind : {WH_KEYBOARD_LL, WH_MOUSE_LL}) {
    if (HookThreads(kind).empty()) continue;
    const std::string path = MarkPath(folder, GetCurrentProcessId(), kind);
    // The file stays empty, as its name says everything; one already there is simply reused.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    ::close(fd);
    g_marks.push_back(path);
  }
}

bool OfferKeyToLowLevelHooks(WPARAM message, const KBDLLHOOKSTRUCT& key) {
  // Hooks receive a writable pointer, so they get a copy and the caller's record stays as it was.
  KBDLLHOOKSTRUCT copy = key;
  return Offer(WH_KEYBOARD_LL, message, &copy, sizeof copy) != 0;
}

bool OfferButtonToLowLevelHooks(WPARAM message, const MSLLHOOKSTRUCT& button) {
  MSLLHOOKSTRUCT copy = button;
  return Offer(WH_MOUSE_LL, message, &copy, sizeof copy) != 0;
}

}  // namespace tw::user
