#include "user/messages/InputIdle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/held_file.h"
#include "platform/kernel/process.h"
#include "platform/root.h"
#include "user/windows/UserState.h"

namespace tw::user {
namespace {

struct IdleMarker {
  std::mutex lock;
  std::string path;
  int fd = -1;
  pid_t opener = 0;  // a child forked without exec shares the hold but is not the idle process
};

IdleMarker& Marker() {
  static auto* marker = new IdleMarker;
  return *marker;
}

// Throws as PlatformRuntimeFolder does when the runtime folder is refused.
std::string MarkerPath(DWORD processId) {
  return PlatformRuntimeFolder("input-idle") + "/" + std::to_string(processId);
}

// A marker is its process's while the process holds it.
bool MarkerHeld(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Removes the markers that nobody holds. A process that is making its own under the same name
// meanwhile sees its file gone once it holds it, and makes it again.
void SweepGoneMarkers(const std::string& folder, const std::string& own) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == own) continue;
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

void ForgetMarkerLocked(IdleMarker& m) {
  if (m.fd >= 0) {
    if (m.opener == ::getpid() && StillNamed(m.fd, m.path)) ::unlink(m.path.c_str());
    ::close(m.fd);
  }
  m.fd = -1;
  m.path.clear();
}

void ForgetMarker() {
  IdleMarker& m = Marker();
  std::lock_guard<std::mutex> guard(m.lock);
  ForgetMarkerLocked(m);
}

void ForgetMarkerAtExit() {
  IdleMarker& m = Marker();
  // A thread that holds the lock at exit keeps the marker: the next process to note removes it.
  std::unique_lock<std::mutex> guard(m.lock, std::try_to_lock);
  if (guard.owns_lock()) ForgetMarkerLocked(m);
}

}  // namespace

void NoteInputIdle() {
  IdleMarker& m = Marker();
  std::lock_guard<std::mutex> guard(m.lock);
  if (m.fd >= 0) return;
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterPlatformResetHandler(&ForgetMarker);
    std::atexit(&ForgetMarkerAtExit);
  });
  std::string path;
  try {
    path = MarkerPath(GetCurrentProcessId());
  } catch (...) {
    return;  // no runtime folder: WaitForInputIdle then never sees this process idle
  }
  const std::size_t slash = path.rfind('/');
  SweepGoneMarkers(path.substr(0, slash), path.substr(slash + 1));
  const int fd = HoldFile(path);
  if (fd < 0) return;
  m.fd = fd;
  m.path = path;
  m.opener = ::getpid();
}

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds) {
  const DWORD processId = process ? GetProcessId(process) : 0;
  if (!processId) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::string marker;
  try {
    marker = MarkerPath(processId);
  } catch (...) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  const std::uint64_t start = NowMillis();
  for (;;) {
    if (MarkerHeld(marker)) return 0;
    const std::uint64_t waited = NowMillis() - start;
    if (milliseconds != INFINITE && waited >= milliseconds) return WAIT_TIMEOUT;
    const DWORD slice = milliseconds == INFINITE ? 10 : DWORD(std::min<std::uint64_t>(10, milliseconds - waited));
    // A process that has ended will never be idle.
    if (WaitForSingleObject(process, slice) == WAIT_OBJECT_0) {
      if (MarkerHeld(marker)) return 0;
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
}
