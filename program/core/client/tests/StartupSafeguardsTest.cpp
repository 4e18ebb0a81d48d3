// The start-up's safeguards that stand on their own: the preload of the plug-in folder's
// modules and the terms' version.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ClientSettings.h"
#include "StartupSafeguards.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

bool IsLoaded(const fs::path& path) {
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module) ::dlclose(module);
  return module != nullptr;
}

TEST(StartupSafeguards, OnlyModulesThatOthersCannotWriteArePreloaded) {
  tw::testing::ScopedTempDir temp;
  const fs::path folder = fs::path(temp.path()) / "plugins";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  const struct {
    const char* name;
    mode_t mode;
    bool loaded;
  } cases[] = {
      {"trusted.yx", 0644, true},
      {"shared.yx", 0666, false},          // writable by others: their code could run here
      {"group.dll", 0664, false},          // writable by the group
      {"-disabled.yx", 0644, false},       // a disabled copy
      {"rtl160.bpl", 0644, true},          // a run-time package, loaded first
  };
  for (const auto& c : cases) {
    fs::copy_file(PRELOAD_PROBE_PATH, folder / c.name);
    ::chmod((folder / c.name).c_str(), c.mode);
  }
  client::PreloadPluginRuntime(tw::Utf8ToUtf16(folder.string() + "/"));
  for (const auto& c : cases) EXPECT_EQ(IsLoaded(folder / c.name), c.loaded) << c.name;
}

TEST(StartupSafeguards, TheTermsOfABuildWithARevisionAreItsOwn) {
  EXPECT_EQ(client::RequiredAgreementVersion(PackVersion(6, 5, 0, 0, 0)), PackVersion(6, 4, 17, 4, 0));
  EXPECT_EQ(client::RequiredAgreementVersion(PackVersion(6, 5, 0, 0, 3)), PackVersion(6, 4, 17, 4, 4));
}

}  // namespace
