#include "platform/root.h"

#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "base/held_file.h"

namespace tw {
namespace {

struct RootState {
  std::mutex lock;
  std::string root;  // empty until first use after a reset
  // Runtime folders already made and checked since the last reset, by relative path; named
  // objects ask on every open, so the checks run once.
  std::map<std::string, std::string, std::less<>> runtime;
  std::vector<PlatformResetHandler> handlers;
  // This process's hold on the root's runtime folder (its presence file, locked shared), from
  // its first use of the folder to its end or the next reset.
  std::string presenceFolder;
  int presenceFd = -1;
  pid_t presenceOpener = 0;  // a child forked without exec shares the lock and must leave it be
};

RootState& State() {
  static RootState* state = new RootState;  // outlives every static destructor that may use it
  return *state;
}

void MakeFolders(const std::string& path) {
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string part = path.substr(0, pos);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create the platform folder " + part);
    }
  }
}

// HOME, else the user's home in the password database: a shared folder such as /tmp would let
// another user create the root first and plant a registry or a protection key in it.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir == '/')
    return found->pw_dir;
  return {};
}

std::string DefaultRoot() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/tarnwick-platform";
  const std::string home = HomeFolder();
  if (home.empty()) throw std::runtime_error("no home folder for the platform root: set HOME or TARNWICK_PLATFORM_ROOT");
  return home + "/.local/share/tarnwick-platform";
}

std::string RootLocked(RootState& s) {
  if (s.root.empty()) {
    const char* env = std::getenv("TARNWICK_PLATFORM_ROOT");
    std::string root = env && *env ? env : DefaultRoot();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    MakeFolders(root);
    s.root = root;
  }
  return s.root;
}

// The per-user folder that holds every root's runtime folder: XDG_RUNTIME_DIR is the user's
// own only when it is a folder the user owns; /dev/shm is shared by every user, so the folder
// there carries the user id and is checked like any other runtime folder.
std::string UserRuntimeBase() {
  const uid_t user = ::geteuid();
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
    struct stat st {};
    if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user) return std::string(xdg) + "/tarnwick";
  }
  return "/dev/shm/tarnwick-" + std::to_string(user);
}

// Empty when `path` is a folder of this user that nobody else may enter, else what is wrong
// with it. lstat, so that a link planted in its place is seen as a link.
std::string RuntimeFolderFault(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "cannot be read";
  if (S_ISLNK(st.st_mode)) return "is a link";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != ::geteuid()) return "belongs to user " + std::to_string(st.st_uid);
  if (st.st_mode & 077) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("is open to other users (mode ") + mode + ")";
  }
  return {};
}

// Creates `path` (mode 0700) unless it exists, and refuses it unless it is sound: another user
// who made it first could otherwise read or replace every object and socket in it.
// The C-style callers (named objects, the window server) can only fail with an error code, so
// the reason is also written to standard error, once per reason.
[[noreturn]] void RefuseRuntimeFolder(const std::string& reason) {
  static std::mutex lock;
  static std::string last;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (reason != last) {
      std::fprintf(stderr, "tarnwick_platform: %s\n", reason.c_str());
      last = reason;
    }
  }
  throw std::runtime_error(reason);
}

void MakeRuntimeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    RefuseRuntimeFolder("cannot create the runtime folder " + path + ": " + std::strerror(errno));
  if (const std::string fault = RuntimeFolderFault(path); !fault.empty())
    RefuseRuntimeFolder("refusing the runtime folder " + path + ": it " + fault);
}

// A root's runtime folder is named from the root's path, so that every process of one root
// (children inherit TARNWICK_PLATFORM_ROOT) meets in the same folder and different roots never
// share an object. The readable part is short enough for socket paths.
std::string RuntimeNameOf(const std::string& root) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : root) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  const std::size_t slash = root.rfind('/');
  std::string name = root.substr(slash == std::string::npos ? 0 : slash + 1, 24);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
  return name + suffix;
}

// Every process of a root holds a shared flock on the runtime folder's presence file while it
// uses the folder, and the kernel drops the hold of one that dies. So a process that can lock it
// alone knows that nothing in the folder is in use: at its start it clears what the processes
// before it left (a run that was killed), and at its end it removes the folder, so that a run
// leaves nothing behind in memory. The folder of named objects is cleared by the objects' own
// guard, which knows which of them this very process still holds across a platform reset.
constexpr char kPresenceFile[] = ".presence";
constexpr char kObjectsFolder[] = "objects";

// Removes what the folder holds but its presence file and, unless `everything`, the objects.
void ClearRuntimeFolder(const std::string& folder, bool everything) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name == kPresenceFile || (!everything && name == kObjectsFolder)) continue;
    std::error_code ignored;
    std::filesystem::remove_all(it->path(), ignored);
  }
}

void LeaveRuntimeFolderAtExit() {
  RootState& s = State();
  // A thread that holds the lock at exit keeps the folder: the next start clears it instead.
  std::unique_lock<std::mutex> hold(s.lock, std::try_to_lock);
  if (!hold.owns_lock() || s.presenceFd < 0 || s.presenceOpener != ::getpid()) return;
  const std::string presence = s.presenceFolder + "/" + kPresenceFile;
  if (::flock(s.presenceFd, LOCK_EX | LOCK_NB) == 0 && StillNamed(s.presenceFd, presence)) {
    ClearRuntimeFolder(s.presenceFolder, true);
    ::unlink(presence.c_str());
    ::rmdir(s.presenceFolder.c_str());  // fails, rightly, once a new start has made its own file there
  }
  ::close(s.presenceFd);
  s.presenceFd = -1;
}

void ReleaseRuntimeFolderLocked(RootState& s) {
  if (s.presenceFd >= 0) ::close(s.presenceFd);  // never LOCK_UN: a forked child would drop its parent's hold
  s.presenceFd = -1;
  s.presenceFolder.clear();
}

// Makes the root's runtime folder and takes this process's hold on it.
void JoinRuntimeFolderLocked(RootState& s, const std::string& folder) {
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(&LeaveRuntimeFolderAtExit); });
  ReleaseRuntimeFolderLocked(s);
  const std::string presence = folder + "/" + kPresenceFile;
  for (int attempt = 0; attempt < 64; ++attempt) {
    MakeRuntimeFolder(folder);
    const int fd = HoldFile(presence, [&] { ClearRuntimeFolder(folder, false); });
    if (fd >= 0) {
      s.presenceFd = fd;
      s.presenceFolder = folder;
      s.presenceOpener = ::getpid();
      return;
    }
    // ENOENT: the last process of the root removed the folder just now.
    if (errno != ENOENT) RefuseRuntimeFolder("cannot hold " + presence + ": " + std::strerror(errno));
  }
  RefuseRuntimeFolder("cannot hold the runtime folder " + folder + ": it keeps being removed");
}

}  // namespace

std::string PlatformRoot() {
  RootState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return RootLocked(s);
}

std::string PlatformRuntimeFolder(std::string_view relative) {
  RootState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (auto found = s.runtime.find(relative); found != s.runtime.end()) return found->second;
  const std::string base = UserRuntimeBase();
  std::string path = base + "/" + RuntimeNameOf(RootLocked(s));
  MakeRuntimeFolder(base);
  if (s.presenceFolder != path || s.presenceFd < 0) JoinRuntimeFolderLocked(s, path);
  for (std::size_t pos = 0; pos < relative.size();) {
    std::size_t end = relative.find('/', pos);
    if (end == std::string_view::npos) end = relative.size();
    if (end > pos) {
      path += "/" + std::string(relative.substr(pos, end - pos));
      MakeRuntimeFolder(path);
    }
    pos = end + 1;
  }
  s.runtime.emplace(std::string(relative), path);
  return path;
}

std::string PlatformFolder(std::string_view relative) {
  std::string path = PlatformRoot() + "/" + std::string(relative);
  MakeFolders(path);
  return path;
}

void RegisterPlatformResetHandler(PlatformResetHandler handler) {
  RootState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.handlers.push_back(handler);
}

void ResetPlatformState() {
  RootState& s = State();
  std::vector<PlatformResetHandler> handlers;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.root.clear();
    s.runtime.clear();
    ReleaseRuntimeFolderLocked(s);
    handlers = s.handlers;
  }
  for (PlatformResetHandler handler : handlers) handler();
}

}  // namespace tw
