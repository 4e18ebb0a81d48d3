// Where the per-user runtime folder of named objects and sockets lies, and which folders it
// refuses to use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

// Points XDG_RUNTIME_DIR elsewhere for the scope, with the platform state re-read both ways.
class ScopedRuntimeDir {
 public:
  explicit ScopedRuntimeDir(const std::string& path) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) previous_ = old;
    ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    tw::ResetPlatformState();
  }
  ~ScopedRuntimeDir() {
    if (previous_)
      ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    tw::ResetPlatformState();
  }
  ScopedRuntimeDir(const ScopedRuntimeDir&) = delete;
  ScopedRuntimeDir& operator=(const ScopedRuntimeDir&) = delete;

 private:
  std::optional<std::string> previous_;
};

std::string RefusalOf(std::string_view relative) {
  try {
    tw::PlatformRuntimeFolder(relative);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return {};
}

TEST(RuntimeFolder, LiesInTheUsersRuntimeDirWhenTheUserOwnsItElseUnderDevShm) {
  tw::testing::ScopedTempDir xdg;
  {
    ScopedRuntimeDir scoped(xdg.path());
    const std::string folder = tw::PlatformRuntimeFolder("objects");
    EXPECT_EQ(folder.rfind(xdg.path() + "/tarnwick/", 0), 0u) << folder;
    struct stat st {};
    ASSERT_EQ(::stat((xdg.path() + "/tarnwick").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  const std::string underShm = "/dev/shm/tarnwick-" + std::to_string(::geteuid()) + "/";
  {
    ScopedRuntimeDir scoped("relative/runtime");
    EXPECT_EQ(tw::PlatformRuntimeFolder("objects").rfind(underShm, 0), 0u);
  }
  if (::geteuid() != 0) return;  // handing the folder to another user needs root
  ASSERT_EQ(::chown(xdg.path().c_str(), 65534, 65534), 0);
  ScopedRuntimeDir scoped(xdg.path());
  EXPECT_EQ(tw::PlatformRuntimeFolder("objects").rfind(underShm, 0), 0u);
}

TEST(RuntimeFolder, IsNamedFromTheRootSoThatAnotherRootHasItsOwnAndGoesWithTheRoot) {
  const std::string mine = tw::PlatformRuntimeFolder("");
  std::string other;
  {
    tw::testing::ScopedPlatformRoot root;
    other = tw::PlatformRuntimeFolder("");
    EXPECT_NE(other, mine);
    EXPECT_NE(other.find(std::filesystem::path(root.path()).filename().string()), std::string::npos) << other;
    EXPECT_TRUE(std::filesystem::is_directory(other));
  }
  EXPECT_FALSE(std::filesystem::exists(other));
}

// Uses the root's runtime folder (prints it, leaves a file of its own there) until its input ends.
TW_CHILD_MODE(use_runtime_folder) {
  const std::string folder = tw::PlatformRuntimeFolder("");
  std::ofstream(tw::PlatformRuntimeFolder("user-windows") + "/window-handles") << "run";
  std::printf("%s\n", folder.c_str());
  std::fflush(stdout);
  char line[16];
  while (std::fgets(line, sizeof line, stdin)) {
  }
  return 0;
}

TEST(RuntimeFolder, TheFirstProcessOfARootClearsWhatAKilledRunLeftAndTheLastTakesTheFolderAlong) {
  using tw::testing::ChildProcess;
  const std::string folder = tw::PlatformRuntimeFolder("");
  const std::string leftover = tw::PlatformRuntimeFolder("user-sockets") + "/4000000000.sock";
  std::ofstream(leftover) << "";
  tw::ResetPlatformState();  // this process lets go of the folder: what is in it is a dead run's

  ChildProcess first = ChildProcess::InMode("use_runtime_folder", {}, {.readOutput = true, .writeInput = true});
  ASSERT_EQ(first.ReadLine(), folder);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(folder + "/user-windows/window-handles"));

  ChildProcess second = ChildProcess::InMode("use_runtime_folder", {}, {.readOutput = true, .writeInput = true});
  ASSERT_EQ(second.ReadLine(), folder);
  first.CloseInput();
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_TRUE(std::filesystem::exists(folder + "/user-windows/window-handles")) << "the second still uses it";

  second.CloseInput();
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder));

  // A killed process leaves its files; the next start of the root takes them away.
  ChildProcess killed = ChildProcess::InMode("use_runtime_folder", {}, {.readOutput = true, .writeInput = true});
  ASSERT_EQ(killed.ReadLine(), folder);
  killed.Kill();
  EXPECT_TRUE(std::filesystem::exists(folder + "/user-windows/window-handles"));
  EXPECT_EQ(tw::PlatformRuntimeFolder(""), folder);
  EXPECT_FALSE(std::filesystem::exists(folder + "/user-windows/window-handles"));
}

// Each case spoils the user's folder (or the root's folder inside it) before first use; a
// named object then cannot be made and the reason names the fault.
TEST(RuntimeFolder, AFolderThatIsALinkNotAFolderAnotherUsersOrOpenToOthersIsRefused) {
  struct Case {
    const char* what;
    const char* reason;
    bool needsRoot;
    std::function<void(const std::string& path)> spoil;
  };
  const Case cases[] = {
      {"link", "is a link", false,
       [](const std::string& path) {
         std::filesystem::create_directory(path + ".real");
         std::filesystem::create_directory_symlink(path + ".real", path);
       }},
      {"file", "is not a folder", false, [](const std::string& path) { std::ofstream(path) << "x"; }},
      {"open", "is open to other users (mode 0755)", false,
       [](const std::string& path) {
         ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
       }},
      {"group", "is open to other users (mode 0710)", false,
       [](const std::string& path) {
         ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(path.c_str(), 0710), 0);
       }},
      {"another user's", "belongs to user 65534", true,
       [](const std::string& path) {
         ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
         ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
       }},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && ::geteuid() != 0) continue;
    for (bool rootsFolder : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (rootsFolder ? " (the root's folder)" : " (the user's folder)"));
      tw::testing::ScopedTempDir xdg;
      ScopedRuntimeDir scoped(xdg.path());
      std::string spoilt = xdg.path() + "/tarnwick";
      if (rootsFolder) {
        // The root's folder is the one a sound user's folder would hold for this root.
        const std::string folder = tw::PlatformRuntimeFolder("");
        std::filesystem::remove_all(folder);  // with the presence file a sound folder holds
        tw::ResetPlatformState();
        spoilt = folder;
      }
      c.spoil(spoilt);
      EXPECT_EQ(RefusalOf("objects"), "refusing the runtime folder " + spoilt + ": it " + c.reason);
      EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "refused"), nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      EXPECT_FALSE(std::filesystem::exists(spoilt + "/objects"));
    }
  }
}

}  // namespace
