#include "platform/root.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace tw {
namespace {

struct RootState {
  std::mutex lock;
  std::string root;  // empty until first use after a reset
  std::vector<PlatformResetHandler> handlers;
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

}  // namespace

std::string PlatformRoot() {
  RootState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.root.empty()) {
    const char* env = std::getenv("TARNWICK_PLATFORM_ROOT");
    std::string root = env && *env ? env : DefaultRoot();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    MakeFolders(root);
    s.root = root;
  }
  return s.root;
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
    handlers = s.handlers;
  }
  for (PlatformResetHandler handler : handlers) handler();
}

}  // namespace tw
