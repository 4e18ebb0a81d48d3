#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/root.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

using tw::testing::ChildProcess;

std::string PeerProgram() { return tw::testing::TestProgramFolder() + "/UserPeer"; }

// This process's own window, a message-only one: the first window starts the window server.
const tw::testing::TestWindowOptions kMessageOnly{.style = 0, .width = 0, .height = 0, .parent = HWND_MESSAGE};

// The peer's window, as it prints it once it can be reached.
HWND PeerWindow(ChildProcess& peer) {
  const std::optional<std::string> line = peer.ReadLine();
  return line ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoul(*line))) : nullptr;
}

TEST(UserCrossProcess, TheSharedOutHandleBlocksLieInTheRuntimeFolderInMemory) {
  tw::testing::TestWindow mine(kMessageOnly);
  ASSERT_NE(mine.hwnd(), nullptr);
  const std::string folder = tw::PlatformRuntimeFolder("user-windows");
  for (const char* name : {"window-handles", "window-blocks"}) {
    const std::string path = folder + "/" + name;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    struct statfs fs {};
    ASSERT_EQ(::statfs(path.c_str(), &fs), 0) << path;
    EXPECT_TRUE(fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC) << path;
    EXPECT_NE(::access((tw::PlatformFolder("runtime") + "/" + name).c_str(), F_OK), 0) << name;
  }
}

TEST(UserCrossProcess, ForegroundLockOfAnotherProcessRefusesSetForegroundWindowUntilItEnds) {
  tw::testing::TestWindow mine;
  ASSERT_NE(mine.hwnd(), nullptr);
  ChildProcess peer(PeerProgram(), {"foreground"}, {.readOutput = true, .writeInput = true});
  ASSERT_TRUE(peer.started());
  auto ask = [&](const char* command) {
    peer.Write(std::string(command) + "\n");
    return peer.ReadLine().value_or("none");
  };
  ASSERT_EQ(ask("lock"), "1");
  SetLastError(0);
  EXPECT_FALSE(SetForegroundWindow(mine));
  EXPECT_FALSE(LockSetForegroundWindow(LSFW_LOCK));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(LockSetForegroundWindow(LSFW_UNLOCK));  // not ours to lift

  EXPECT_EQ(ask("unlock"), "1");
  EXPECT_TRUE(SetForegroundWindow(mine));
  EXPECT_EQ(GetForegroundWindow(), mine.hwnd());

  // Our own lock keeps the peer out and lets us through.
  ASSERT_TRUE(LockSetForegroundWindow(LSFW_LOCK));
  EXPECT_TRUE(LockSetForegroundWindow(LSFW_LOCK));
  EXPECT_EQ(ask("lock"), "0");
  EXPECT_TRUE(SetForegroundWindow(mine));
  EXPECT_TRUE(LockSetForegroundWindow(LSFW_UNLOCK));

  // A lock ends with the process that held it.
  ASSERT_EQ(ask("lock"), "1");
  EXPECT_FALSE(SetForegroundWindow(mine));
  peer.CloseInput();
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_TRUE(SetForegroundWindow(mine));
}

TEST(UserCrossProcess, CopyDataReachesAWindowOfAnotherProcessAndItsResultComesBack) {
  tw::testing::TestWindow mine(kMessageOnly);
  ChildProcess peer(PeerProgram(), {"serve"}, {.readOutput = true});
  ASSERT_TRUE(peer.started());
  const HWND printed = PeerWindow(peer);

  HWND found = FindWindowExW(HWND_MESSAGE, nullptr, u"UserPeerWindow", nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, printed);
  EXPECT_NE(found, mine.hwnd());
  EXPECT_EQ(FindWindowW(u"UserPeerWindow", nullptr), nullptr);  // message-only: not top-level
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(found, &pid), 0u);
  EXPECT_EQ(pid, peer.id());

  const char data[] = {1, 2, 3, 4};
  COPYDATASTRUCT cds{7, sizeof data, const_cast<char*>(data)};
  EXPECT_EQ(SendMessageW(found, WM_COPYDATA, reinterpret_cast<WPARAM>(mine.hwnd()), reinterpret_cast<LPARAM>(&cds)),
            1000000 + 7000 + 10);
  DWORD_PTR result = 0;
  COPYDATASTRUCT empty{5, 0, nullptr};
  EXPECT_TRUE(SendMessageTimeoutW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty), SMTO_BLOCK, 3000, &result));
  EXPECT_EQ(result, 5000u);
  COPYDATASTRUCT bye{0, 0, nullptr};
  SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&bye));
  EXPECT_EQ(peer.Wait(), 0);
  // Once it has gone the window cannot be reached.
  SetLastError(0);
  EXPECT_EQ(SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(UserCrossProcess, ATimedCopyDataToAPeerWhoseWindowIsBusyTimesOut) {
  tw::testing::TestWindow mine(kMessageOnly);
  ChildProcess peer(PeerProgram(), {"serve"}, {.readOutput = true, .writeInput = true});
  ASSERT_TRUE(peer.started());
  const HWND found = PeerWindow(peer);
  ASSERT_NE(found, nullptr);

  COPYDATASTRUCT stall{9, 0, nullptr};
  DWORD_PTR result = 0;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&stall), SMTO_BLOCK, 200, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  peer.CloseInput();  // the peer's procedure returns
  COPYDATASTRUCT bye{0, 0, nullptr};
  SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&bye));
  EXPECT_EQ(peer.Wait(), 0);
}

TEST(UserCrossProcess, ALookUpPassesOverAPeerThatNeverAnswers) {
  tw::testing::TestWindow mine(kMessageOnly);
  // A window server that is there but stopped: it never accepts, so nothing is ever answered.
  const std::string path = tw::PlatformRuntimeFolder("user-sockets") + "/3999999999.sock";
  int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(silent, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(silent, 4), 0);

  auto lookUp = std::async(std::launch::async, [] { return FindWindowW(u"NoSuchWindowClass", nullptr); });
  const auto status = lookUp.wait_for(std::chrono::seconds(60));
  ::close(silent);  // releases a look-up still waiting, so that the test can end
  ::unlink(path.c_str());
  EXPECT_EQ(status, std::future_status::ready);
  EXPECT_EQ(lookUp.get(), nullptr);
}

// Serves this process's windows until its input ends, then ends as a program does.
TW_CHILD_MODE(serve_until_input_ends) {
  tw::testing::TestWindow window(kMessageOnly);
  std::printf("%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
  std::fflush(stdout);
  char line[16];
  while (std::fgets(line, sizeof line, stdin)) {
  }
  return 0;
}

// A socket file bound at `path` by a process that is gone: nobody listens on it.
void LeaveDeadSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

TEST(UserCrossProcess, AServerRemovesItsSocketAtItsEndAndTheNextRemovesThoseNobodyListensOn) {
  const std::string folder = tw::PlatformRuntimeFolder("user-sockets");
  // Left by a killed process, once under an id now free and once under the id of a live
  // process (this one's parent) that serves no windows.
  const std::string gone = folder + "/3999999998.sock";
  const std::string reused = folder + "/" + std::to_string(::getppid()) + ".sock";
  LeaveDeadSocket(gone);
  LeaveDeadSocket(reused);
  // A server that is there but never accepts is alive all the same.
  const std::string silent = folder + "/3999999999.sock";
  int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, silent.c_str(), silent.size() + 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listening, 4), 0);

  ChildProcess peer = ChildProcess::InMode("serve_until_input_ends", {}, {.readOutput = true, .writeInput = true});
  const std::optional<std::string> pid = peer.ReadLine();
  ASSERT_TRUE(pid);
  const std::string own = folder + "/" + *pid + ".sock";
  EXPECT_TRUE(std::filesystem::exists(own));
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_FALSE(std::filesystem::exists(reused));
  EXPECT_TRUE(std::filesystem::exists(silent));
  peer.CloseInput();
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(own));
  ::close(listening);
  ::unlink(silent.c_str());
}

TEST(UserCrossProcess, TheSocketFolderIsOwnerOnlyAndAnotherUserIsRefused) {
  tw::testing::TestWindow mine(kMessageOnly);  // starts the window server
  struct stat st{};
  ASSERT_EQ(::stat(tw::PlatformRuntimeFolder("user-sockets").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  ChildProcess probe(PeerProgram(), {"probe", std::to_string(::getpid())});
  ASSERT_TRUE(probe.started());
  EXPECT_EQ(probe.Wait(), 10) << "11: a peer of another user was answered; 12: it could not connect";
}

}  // namespace
