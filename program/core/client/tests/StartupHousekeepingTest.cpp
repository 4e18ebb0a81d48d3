// The start-up's housekeeping of what an earlier run left: engine processes still running from
// this profile, a bookmark backup chosen for restoring, and the launcher's start-up shortcut
// after a major update.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ClientShortcuts.h"
#include "ClientTestSupport.h"
#include "StartupSafeguards.h"
#include "core_library/BackupNames.h"
#include "core_library/ShellHelpers.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/shell/shelllink.h"
#include "platform/testing/FileFaults.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

using namespace client_testing;

// A program that waits until it is ended, started under the given name, by another user when
// `uid` is not ours.
pid_t StartWaiting(const fs::path& image, uid_t uid) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (uid != ::geteuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(2);
    ::execl(image.c_str(), image.filename().c_str(), "600", static_cast<char*>(nullptr));
    ::_exit(3);
  }
  return child;
}

// True once the process runs the image (after its exec) as the user.
bool Runs(pid_t pid, const fs::path& image, uid_t uid) {
  return tw::testing::WaitUntil([&] {
    std::error_code error;
    struct stat owner {};
    const std::string proc = "/proc/" + std::to_string(pid);
    return fs::read_symlink(proc + "/exe", error) == fs::weakly_canonical(image) && ::stat(proc.c_str(), &owner) == 0 &&
           owner.st_uid == uid;
  });
}

class StartupHousekeepingTest : public ClientStartTest {};

TEST_F(StartupHousekeepingTest, OnlyOurOwnEnginesRunningFromThisProfilesTemporaryFolderAreEnded) {
  const fs::path temp = profile_ / "temp", elsewhere = fs::path(temp_.path()) / "elsewhere";
  fs::create_directories(temp);
  fs::create_directories(elsewhere);
  const fs::path program = "/bin/sleep";
  for (const fs::path& copy : {temp / "chrome.exe", temp / "tarnwick_engine_cv.exe", temp / "helper.exe",
                               elsewhere / "chrome.exe"})
    fs::copy_file(program, copy);
  struct Case {
    const char* what;
    fs::path image;
    bool otherUser;
    bool ended;
    pid_t pid = 0;
  } cases[] = {
      {"our engine", temp / "chrome.exe", false, true},
      {"our engine under its other name", temp / "tarnwick_engine_cv.exe", false, true},
      {"another program in the folder", temp / "helper.exe", false, false},
      {"an engine of another installation", elsewhere / "chrome.exe", false, false},
      {"another user's engine from this folder", temp / "chrome.exe", true, false},
  };
  const bool root = ::geteuid() == 0;
  if (root) {
    // Another user may run what lies in the folder only when the folders let it.
    for (fs::path folder = temp; folder != fs::path(temp_.path()).parent_path(); folder = folder.parent_path())
      ::chmod(folder.c_str(), 0755);
  }
  for (Case& c : cases) {
    if (c.otherUser && !root) continue;  // starting a process of another user needs root
    const uid_t uid = c.otherUser ? 65534 : ::geteuid();
    c.pid = StartWaiting(c.image, uid);
    ASSERT_GT(c.pid, 0) << c.what;
    ASSERT_TRUE(Runs(c.pid, c.image, uid)) << c.what;
  }

  // The start waits for the ended processes themselves, never for a set time: a wait on the
  // clock would never end here.
  tw::testing::VirtualClock clock;
  EXPECT_EQ(client::KillStrayEngineProcesses(), S_OK);

  for (Case& c : cases) {
    if (!c.pid) continue;
    int status = 0;
    if (c.ended) {
      ASSERT_EQ(::waitpid(c.pid, &status, 0), c.pid) << c.what;
      EXPECT_TRUE(WIFSIGNALED(status) || WIFEXITED(status)) << c.what;
    } else {
      EXPECT_EQ(::waitpid(c.pid, &status, WNOHANG), 0) << c.what << " was ended";
      ::kill(c.pid, SIGKILL);
      ::waitpid(c.pid, &status, 0);
    }
  }
}

std::string FileContentsOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A program that waits until it is ended, with the arguments given after its name, run by
// another user when `uid` is not ours.
pid_t StartWaitingWith(const std::vector<std::string>& arguments, uid_t uid) {
  int hold[2];
  if (::pipe(hold) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    if (uid != ::geteuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(2);
    // Reads a pipe whose writing end it holds itself: it waits for good, with no child of its own.
    ::dup2(hold[0], 0);
    std::vector<const char*> argv{"sh", "-c", "read line"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    ::execv("/bin/sh", const_cast<char* const*>(argv.data()));
    ::_exit(3);
  }
  ::close(hold[0]);
  ::close(hold[1]);
  return child;
}

TEST_F(StartupHousekeepingTest, EnginesAndChromiumsLeftOnThisProfilesEngineDataAreEndedWhereverTheyRunFrom) {
  const fs::path viewer = setting_ / "modules" / "ChromiumViewer";
  const fs::path otherProfile = fs::path(temp_.path()) / "other" / "setting" / "modules" / "ChromiumViewer";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    bool ended;
    bool otherUser = false;
    pid_t pid = 0;
  } cases[] = {
      {"the engine a killed browser left", {"--user-data-dir=" + viewer.string(), "--ipc-token=x"}, true},
      {"its chromium", {"--remote-debugging-pipe", "--user-data-dir=" + viewer.string() + "/"}, true},
      {"another profile's engine", {"--user-data-dir=" + otherProfile.string()}, false},
      {"a folder below the engine data", {"--user-data-dir=" + (viewer / "Default").string()}, false},
      {"the folder named in another switch", {"--disk-cache-dir=" + viewer.string()}, false},
      {"another user's process on the folder", {"--user-data-dir=" + viewer.string()}, false, true},
  };
  const bool root = ::geteuid() == 0;
  for (Case& c : cases) {
    if (c.otherUser && !root) continue;  // starting a process of another user needs root
    c.pid = StartWaitingWith(c.arguments, c.otherUser ? 65534 : ::geteuid());
    ASSERT_GT(c.pid, 0) << c.what;
    ASSERT_TRUE(tw::testing::WaitUntil([&] {
      return FileContentsOf("/proc/" + std::to_string(c.pid) + "/cmdline").find(c.arguments[0]) != std::string::npos;
    })) << c.what;
  }
  tw::testing::VirtualClock clock;
  EXPECT_EQ(client::KillStrayEngineProcesses(), S_OK);
  for (Case& c : cases) {
    if (!c.pid) continue;
    int status = 0;
    if (c.ended) {
      // Gone by the time the start goes on, not merely told to go.
      EXPECT_EQ(::waitpid(c.pid, &status, WNOHANG), c.pid) << c.what << " still runs";
    } else {
      EXPECT_EQ(::waitpid(c.pid, &status, WNOHANG), 0) << c.what << " was ended";
    }
    ::kill(c.pid, SIGKILL);
    ::waitpid(c.pid, &status, 0);
  }
}

TEST_F(StartupHousekeepingTest, WithoutAnEngineToEndThereIsNoWait) {
  fs::create_directories(profile_ / "temp");
  tw::testing::VirtualClock clock;  // a wait on it would never end
  EXPECT_EQ(client::KillStrayEngineProcesses(), S_OK);
  EXPECT_EQ(clock.Sleepers(), 0u);
}

TEST_F(StartupHousekeepingTest, OnlyABackupOfTheBackupFoldersOwnNamingIsRestored) {
  const fs::path client = setting_ / "client", backups = client / "backup";
  fs::create_directories(backups / "sub");
  const fs::path bookmarks = client / "favorite3.json";
  std::ofstream(backups / "favorite3_20240102.json") << "backup";
  std::ofstream(backups / "sub" / "favorite3_20240102.json") << "nested";
  std::ofstream(client / "favorite3_20240102.json") << "outside";
  std::ofstream(backups / "favorite3_2024010x.json") << "odd";
  struct Case {
    const char16_t* name;
    const char* contents;
  } cases[] = {
      {u"../favorite3_20240102.json", "current"},  // climbs out of the backup folder
      {u"sub/favorite3_20240102.json", "current"},
      {u"favorite3_2024010x.json", "current"},
      {u"favorite3_20240102.json.old", "current"},
      {u"", "current"},
      {u"favorite3_20240102.json", "backup"},
  };
  for (const Case& c : cases) {
    std::ofstream(bookmarks, std::ios::trunc) << "current";
    EXPECT_EQ(client::RestoreBookmarkBackup(c.name), S_OK) << Narrow(c.name);
    EXPECT_EQ(Contents(bookmarks), c.contents) << Narrow(c.name);
  }
}

TEST_F(StartupHousekeepingTest, ABackupThatCannotBeReadOrPutInPlaceLeavesTheBookmarksAsTheyWere) {
  const fs::path client = setting_ / "client", backups = client / "backup";
  fs::create_directories(backups / "favorite3_20240103.json");  // a folder: it does not read
  std::ofstream(backups / "favorite3_20240102.json") << "backup";
  const fs::path bookmarks = client / "favorite3.json";
  std::ofstream(bookmarks) << "current";
  EXPECT_EQ(client::RestoreBookmarkBackup(u"favorite3_20240103.json"), S_OK);
  EXPECT_EQ(Contents(bookmarks), "current");
  EXPECT_EQ(client::RestoreBookmarkBackup(u"favorite3_20240109.json"), S_OK) << "a missing backup";
  EXPECT_EQ(Contents(bookmarks), "current");
  for (tw::FileFaultKind fault : {tw::FileFaultKind::Write, tw::FileFaultKind::Rename}) {
    tw::testing::ScopedFileFault failing(fault, 100, ERROR_DISK_FULL);
    EXPECT_EQ(client::RestoreBookmarkBackup(u"favorite3_20240102.json"), S_OK);
    EXPECT_EQ(Contents(bookmarks), "current");
  }
  EXPECT_EQ(client::RestoreBookmarkBackup(u"favorite3_20240102.json"), S_OK);
  EXPECT_EQ(Contents(bookmarks), "backup");
}

// A restore chosen over bookmarks that still read must not lose them: they become today's
// backup when the day has none yet. A damaged store is no backup, and a backup of today is kept.
TEST_F(StartupHousekeepingTest, ARestoreKeepsTheBookmarksItReplacesAsTodaysBackupWhenTheyReadAndTheNameIsFree) {
  const fs::path client = setting_ / "client", backups = client / "backup";
  fs::create_directories(backups);
  const fs::path bookmarks = client / "favorite3.json";
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const fs::path today = backups / Narrow(backup_names::BookmarkBackupName(now.wYear, now.wMonth, now.wDay));
  std::ofstream(backups / "favorite3_20240102.json") << "{\"chosen\":1}";
  struct Case {
    const char* what;
    const char* live;
    const char* todayBefore;  // null: no backup of today
    const char* todayAfter;   // null: still none
  } cases[] = {
      {"live store that reads", "{\"live\":1}", nullptr, "{\"live\":1}"},
      {"damaged live store", "{\"live\":", nullptr, nullptr},
      {"today's backup there", "{\"live\":1}", "{\"earlier\":1}", "{\"earlier\":1}"},
  };
  for (const Case& c : cases) {
    client::ForgetKeptBookmarkBackupsForTesting();
    fs::remove(today);
    if (c.todayBefore) std::ofstream(today) << c.todayBefore;
    std::ofstream(bookmarks, std::ios::trunc) << c.live;
    EXPECT_EQ(client::RestoreBookmarkBackup(u"favorite3_20240102.json"), S_OK) << c.what;
    EXPECT_EQ(Contents(bookmarks), "{\"chosen\":1}") << c.what;
    EXPECT_EQ(fs::exists(today), c.todayAfter != nullptr) << c.what;
    if (c.todayAfter) {
      EXPECT_EQ(Contents(today), c.todayAfter) << c.what;
    }
    EXPECT_EQ(client::IsBookmarkBackupKeptThisRun(today.filename().u16string()), c.todayAfter != nullptr) << c.what;
    EXPECT_TRUE(client::IsBookmarkBackupKeptThisRun(u"favorite3_20240102.json")) << c.what;
  }
  client::ForgetKeptBookmarkBackupsForTesting();
  EXPECT_FALSE(client::IsBookmarkBackupKeptThisRun(u"favorite3_20240102.json"));
}

class LauncherShortcutTest : public StartupHousekeepingTest {
 protected:
  void SetUp() override {
    StartupHousekeepingTest::SetUp();
    WCHAR program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    launcher_ = fs::path(Narrow(program)).parent_path() / "TarnwickSpeedLaunch.exe";
    startup_ = fs::path(Narrow(CStringToStdString(GetSpecialFolderPath(CSIDL_STARTUP))));
    fs::create_directories(startup_);
  }
  fs::path Link(int major) const { return startup_ / ("[Tarnwick " + std::to_string(major) + "] SpeedLauncher.lnk"); }
  void MakeLink(int major, const fs::path& target) {
    ComPtr<IShellLinkW> link;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(link.Put())),
              S_OK);
    link->SetPath(Wide(target.string()).c_str());
    ASSERT_EQ(link.As<IPersistFile>()->Save(Wide(Link(major).string()).c_str(), TRUE), S_OK);
  }
  fs::path launcher_, startup_;
};

TEST_F(LauncherShortcutTest, TheLaunchersShortcutTakesTheNewMajorVersionsName) {
  MakeLink(5, launcher_);
  client::MigrateLauncherShortcut(7);
  EXPECT_FALSE(fs::exists(Link(5)));
  EXPECT_TRUE(fs::exists(Link(7)));
}

TEST_F(LauncherShortcutTest, AShortcutToAnotherProgramIsLeftAlone) {
  MakeLink(5, fs::path(temp_.path()) / "Other.exe");
  client::MigrateLauncherShortcut(6);
  EXPECT_TRUE(fs::exists(Link(5)));
  EXPECT_FALSE(fs::exists(Link(6)));
}

TEST_F(LauncherShortcutTest, TheNewestOldShortcutIsTheOneMoved) {
  MakeLink(5, launcher_);
  MakeLink(6, launcher_);
  client::MigrateLauncherShortcut(7);
  EXPECT_TRUE(fs::exists(Link(5))) << "the search stops at the first one found";
  EXPECT_FALSE(fs::exists(Link(6)));
  EXPECT_TRUE(fs::exists(Link(7)));
}

}  // namespace
