// One browser per profile: the lock in the profile folder, and the hand-over of a second start's
// items to the main window that the holder names.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HandOver.h"
#include "ProfileLock.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

std::u16string Wide(const std::string& text) { return tw::Utf8ToUtf16(text); }

TEST(ProfileLock, IsTakenOwnerOnlyAndRefusedWhileHeld) {
  tw::testing::ScopedTempDir folder;
  // Neither `new` nor `profile` exists yet, so taking the lock also has to create the folders on
  // the way to its file.
  const std::string profile = folder.path() + "/new/profile";
  ProfileLock first(Wide(profile));
  ASSERT_TRUE(first.TryAcquire()) << first.Error();
  struct stat status {};
  ASSERT_EQ(::stat(first.Path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const std::optional<ProfileHolder> holder = first.ReadHolder();
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->processId, DWORD(::getpid()));
  EXPECT_EQ(holder->mainWindow, nullptr) << "no window yet";

  // Both objects live in this one process, so the refusal has to come from a lock tied to the open
  // file. A lock owned by the process, as `fcntl` record locks are, would let the second attempt
  // through.
  ProfileLock second(Wide(profile));
  EXPECT_FALSE(second.TryAcquire());
  EXPECT_TRUE(second.HeldElsewhere());
  EXPECT_FALSE(second.Held());
  // The handle is a made-up number that no window has. It only has to come back unchanged through
  // `second`, which reads the holder's record without holding the lock.
  ASSERT_TRUE(first.PublishMainWindow(reinterpret_cast<HWND>(std::uintptr_t{0x10203})));
  EXPECT_EQ(second.ReadHolder()->mainWindow, reinterpret_cast<HWND>(std::uintptr_t{0x10203}));
}

TEST(ProfileLock, IsFreeOnceItsHolderEndsHoweverItEnds) {
  tw::testing::ScopedTempDir folder;
  const std::u16string profile = Wide(folder.path());
  {
    // The inner scope ends the first holder through its destructor, before the next lock on the
    // same folder is tried.
    ProfileLock ended(profile);
    ASSERT_TRUE(ended.TryAcquire());
  }
  ProfileLock afterClose(profile);
  EXPECT_TRUE(afterClose.TryAcquire()) << afterClose.Error();
  EXPECT_FALSE(afterClose.ReadHolder()->mainWindow);
}

TEST(ProfileLock, ATakenOverLockOfAKilledHolderNamesTheNewHolder) {
  tw::testing::ScopedTempDir folder;
  const std::string path = folder.path() + "/" + tw::Utf16ToUtf8(kProfileLockFile);
  // A holder that dies without letting go, as one killed would: only system calls after fork.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through `_exit`, which runs no destructors, so its copy of `folder` doesn't
  // delete the directory the parent still uses.
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    // The record left behind has a process id and a window that are not this test's, so stale
    // values would show in the checks below. `sizeof record - 1` writes its 5 characters without
    // the NUL.
    const char record[] = "1 77\n";
    ::_exit(::write(fd, record, sizeof record - 1) == sizeof record - 1 ? 0 : 1);
  }
  int status = 0;
  // The kernel drops the child's `flock` when its last descriptor closes at exit. Without this
  // wait the parent could try the lock while the child still holds it.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ProfileLock lock(Wide(folder.path()));
  ASSERT_TRUE(lock.TryAcquire()) << lock.Error();
  const std::optional<ProfileHolder> holder = lock.ReadHolder();
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->processId, DWORD(::getpid()));
  EXPECT_EQ(holder->mainWindow, nullptr) << "the dead holder's window is forgotten";
  struct stat mode {};
  ASSERT_EQ(::stat(path.c_str(), &mode), 0);
  EXPECT_EQ(mode.st_mode & 0777, 0600u) << "a wider file is made owner-only";
}

TEST(ProfileLock, ALinkInPlaceOfTheFileIsRefused) {
  tw::testing::ScopedTempDir folder;
  const std::string target = folder.path() + "/elsewhere";
  fs::create_directories(folder.path() + "/profile");
  // The link dangles, as `target` is never created. An open that followed it with `O_CREAT` would
  // make the target, which the last check would notice.
  fs::create_symlink(target, folder.path() + "/profile/" + tw::Utf16ToUtf8(kProfileLockFile));
  ProfileLock lock(Wide(folder.path() + "/profile"));
  EXPECT_FALSE(lock.TryAcquire());
  // A refused file is an error with a text, kept apart from a profile that another browser holds.
  EXPECT_FALSE(lock.HeldElsewhere());
  EXPECT_FALSE(lock.Error().empty());
  EXPECT_FALSE(fs::exists(target));
}

TEST(HandOver, TheCommandCarriesTheItemsSeparatedByTabs) {
  // No items still give the bare `open:`, and tabs stand only between items: three items have two
  // tabs and none at the end.
  const struct {
    std::vector<std::u16string> items;
    std::u16string command;
  } cases[] = {
      {{}, u"open:"},
      {{u"http://one.example/"}, u"open:http://one.example/"},
      {{u"http://a.example/", u"/home/u/page.url", u"b.example"}, u"open:http://a.example/\t/home/u/page.url\tb.example"},
  };
  for (const auto& c : cases) EXPECT_EQ(HandOverCommand(c.items), c.command);
}

class HandOverTest : public ::testing::Test {
 protected:
  tw::testing::ScopedPlatformRoot root;
  tw::testing::ScopedTempDir folder;
  // Optional so that a test can end the holder early with `reset()`. The locks are declared after
  // `folder` and so are destroyed before it.
  std::optional<ProfileLock> holder{std::in_place, Wide(folder.path())};
  ProfileLock second{Wide(folder.path())};
  // The order matters: `second` has to try and fail while `holder` has the lock, which is the
  // state a second start is in when it hands over.
  void SetUp() override {
    ASSERT_TRUE(holder->TryAcquire());
    ASSERT_FALSE(second.TryAcquire());
  }
};

TEST_F(HandOverTest, TheHoldersMainWindowGetsTheCommandAndItsAnswerEndsTheWait) {
  std::u16string received;
  tw::testing::TestWindow window([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message != WM_COPYDATA) return DefWindowProcW(hwnd, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The text is copied here because the sender's data is only valid while the message is
    // handled. `cbData` counts bytes: `open:a\tb` with its NUL is 9 units, 18 bytes, and 18 / 2
    // gives 9.
    received.assign(static_cast<const char16_t*>(data->lpData), data->cbData / 2);
    return 2;
  });
  ASSERT_TRUE(holder->PublishMainWindow(window));
  std::string error;
  EXPECT_EQ(HandOverToRunningBrowser(second, u"open:a\tb", error), HandOverResult::Delivered) << error;
  EXPECT_EQ(received, std::u16string(u"open:a\tb") + u'\0') << "the text ends with its NUL";
  EXPECT_FALSE(second.Held());
}

TEST_F(HandOverTest, AHolderWithoutAWindowOrAnAnswerIsReported) {
  std::string error;
  // Short bounds, as both hand-overs below are meant to run out of time or be turned down. Both
  // end in `NoAnswer`, so only the error text tells the two cases apart.
  const HandOverBounds quick{std::chrono::milliseconds(200), std::chrono::milliseconds(200)};
  EXPECT_EQ(HandOverToRunningBrowser(second, u"open:", error, quick), HandOverResult::NoAnswer);
  EXPECT_NE(error.find("did not appear"), std::string::npos) << error;

  // A window that does not take the command (the default processing answers 0).
  tw::testing::TestWindow deaf;
  ASSERT_TRUE(holder->PublishMainWindow(deaf));
  error.clear();
  EXPECT_EQ(HandOverToRunningBrowser(second, u"open:", error, quick), HandOverResult::NoAnswer);
  EXPECT_NE(error.find("did not take the addresses"), std::string::npos) << error;
  EXPECT_FALSE(second.Held()) << "the profile stays the holder's";
}

TEST_F(HandOverTest, AHolderThatEndsMeanwhileLeavesTheProfileToTheSecondStart) {
  // Destroying the holder's lock stands for the first browser ending after the second start was
  // refused. The hand-over then takes the lock itself, so `second` holds the profile on return.
  holder.reset();
  std::string error;
  EXPECT_EQ(HandOverToRunningBrowser(second, u"open:", error), HandOverResult::ProfileFree);
  EXPECT_TRUE(second.Held());
}

}  // namespace
