/*
 * Gives a test temporary folders that vanish with their objects, and points the platform at one of
 * them through TARNWICK_PLATFORM_ROOT. The variable and the platform's cached state change
 * together, on the way in and out.
 */
#include "platform/testing/ScopedPlatformRoot.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/root.h"

namespace tw::testing {
namespace {

std::string MakeTempFolder(const char* prefix) {
  std::string base = std::filesystem::temp_directory_path().string() + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X characters in place, so base then holds the real name.
  if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed for " + base);
  return base;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(path, ignored);
}

std::string g_currentRoot;

}  // namespace

ScopedPlatformRoot::ScopedPlatformRoot() : path_(MakeTempFolder("tarnwick-root-")) {
  if (const char* old = std::getenv("TARNWICK_PLATFORM_ROOT")) previous_ = old;
  ::setenv("TARNWICK_PLATFORM_ROOT", path_.c_str(), 1);
  ResetPlatformState();
  g_currentRoot = path_;
}

ScopedPlatformRoot::~ScopedPlatformRoot() {
  // The runtime folder lies outside the root, in memory: it goes with the root all the same.
  std::string runtime;
  try {
    // Asked before the reset and while the variable still names this root, as the answer belongs
    // to it.
    runtime = PlatformRuntimeFolder("");
  } catch (const std::exception&) {
    // Refused or never made: nothing of ours to remove.
  }
  ResetPlatformState();
  if (previous_)
    ::setenv("TARNWICK_PLATFORM_ROOT", previous_->c_str(), 1);
  else
    ::unsetenv("TARNWICK_PLATFORM_ROOT");
  RemoveTree(path_);
  if (!runtime.empty()) RemoveTree(runtime);
  g_currentRoot.clear();
}

ScopedTempDir::ScopedTempDir() : path_(MakeTempFolder("tarnwick-tmp-")) {}
ScopedTempDir::~ScopedTempDir() { RemoveTree(path_); }

const std::string& CurrentTestRoot() { return g_currentRoot; }

}  // namespace tw::testing
