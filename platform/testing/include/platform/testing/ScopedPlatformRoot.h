// Gives the current scope a platform root of its own: a fresh temporary folder holding the
// registry and special folders, with the process-wide platform state reset on entry and on
// exit. Its runtime folder (named objects, sockets) lies in memory, named from the root's path,
// and is removed with it. Child processes inherit it through TARNWICK_PLATFORM_ROOT.
#pragma once

#include <optional>
#include <string>

namespace tw::testing {

class ScopedPlatformRoot {
 public:
  ScopedPlatformRoot();
  ~ScopedPlatformRoot();
  ScopedPlatformRoot(const ScopedPlatformRoot&) = delete;
  ScopedPlatformRoot& operator=(const ScopedPlatformRoot&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::optional<std::string> previous_;
};

// A temporary folder removed with its contents at the end of the scope.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The root of the test that is running (each test gets one from the shared test main).
const std::string& CurrentTestRoot();

}  // namespace tw::testing
