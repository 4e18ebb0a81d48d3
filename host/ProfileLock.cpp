#include "ProfileLock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

std::string Describe(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

ProfileLock::ProfileLock(const std::u16string& profileFolder)
    : path_(tw::Utf16ToUtf8(profileFolder) + "/" + tw::Utf16ToUtf8(kProfileLockFile)),
      folder_(tw::Utf16ToUtf8(profileFolder)) {}

ProfileLock::~ProfileLock() {
  // The record goes with the lock, so that nobody hands addresses to a window that is gone;
  // the file stays, as a killed holder leaves it too.
  if (fd_ < 0) return;
  if (::ftruncate(fd_, 0) != 0) {
    // Nothing more to do: the lock ends with the descriptor all the same.
  }
  ::close(fd_);
}

bool ProfileLock::TryAcquire() {
  if (fd_ >= 0) return true;
  error_.clear();
  heldElsewhere_ = false;
  SHCreateDirectoryExW(nullptr, tw::Utf8ToUtf16(folder_).c_str(), nullptr);
  // Never followed through a link, never inherited by the programs the browser starts: an engine
  // that outlives a killed browser must not keep its profile locked.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = Describe(path_.c_str(), errno);
    return false;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    error_ = path_ + ": not a file of this user";
    ::close(fd);
    return false;
  }
  int locked;
  while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    error_ = heldElsewhere_ ? path_ + ": held by another process" : Describe(path_.c_str(), errno);
    ::close(fd);
    return false;
  }
  // A file left with a wider mode by an older copy is made owner-only before it names us.
  if ((status.st_mode & 0777) != 0600 && ::fchmod(fd, 0600) != 0) {
    error_ = Describe(path_.c_str(), errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  if (!WriteRecord(nullptr)) {
    error_ = Describe(path_.c_str(), errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool ProfileLock::PublishMainWindow(HWND window) { return fd_ >= 0 && WriteRecord(window); }

// One line, "<process id> <main window>", written in one call at the file's start so that a
// reader finds the whole line, an older one, or nothing.
bool ProfileLock::WriteRecord(HWND window) {
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%lu %lu\n", static_cast<unsigned long>(::getpid()),
                                   static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window)));
  if (length <= 0 || ::ftruncate(fd_, 0) != 0) return false;
  return ::pwrite(fd_, line, std::size_t(length), 0) == length;
}

std::optional<ProfileHolder> ProfileLock::ReadHolder() const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  char line[64] = {};
  ssize_t read = -1;
  // The record of another user's file is no holder of ours to talk to.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
    read = ::pread(fd, line, sizeof line - 1, 0);
  ::close(fd);
  if (read <= 0) return std::nullopt;
  const std::string_view text(line, std::size_t(read));
  if (text.back() != '\n') return std::nullopt;
  char* end = nullptr;
  const unsigned long process = std::strtoul(line, &end, 10);
  if (end == line || *end != ' ' || process == 0 || process > 0x7FFFFFFFul) return std::nullopt;
  char* afterWindow = nullptr;
  const unsigned long window = std::strtoul(end + 1, &afterWindow, 10);
  if (afterWindow == end + 1 || *afterWindow != '\n' || window > 0xFFFFFFFFul) return std::nullopt;
  ProfileHolder holder;
  holder.processId = static_cast<DWORD>(process);
  holder.mainWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
  return holder;
}
