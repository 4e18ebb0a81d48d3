#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "platform/root.h"
#include "platform/user.h"

extern char** environ;

namespace {

std::string PeerProgram() {
  char self[PATH_MAX] = {};
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir(self, n > 0 ? static_cast<std::size_t>(n) : 0);
  return dir.substr(0, dir.rfind('/')) + "/UserPeer";
}

// Starts the peer; with `out`, its standard output comes back through a pipe; with `in`, its
// standard input is the read end of a pipe whose write end comes back.
pid_t Spawn(std::vector<std::string> args, FILE** out, int* in = nullptr) {
  int fds[2] = {-1, -1};
  int ins[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out) {
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
  }
  if (in) {
    if (::pipe(ins) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, ins[0], 0);
    posix_spawn_file_actions_addclose(&actions, ins[1]);
  }
  std::string program = PeerProgram();
  std::vector<char*> argv{program.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (out) {
    ::close(fds[1]);
    *out = ::fdopen(fds[0], "r");
  }
  if (in) {
    ::close(ins[0]);
    *in = ins[1];
  }
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

HWND MakeOwnWindow() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Plain;
  wc.lpszClassName = u"CrossTestWindow";
  RegisterClassExW(&wc);
  return CreateWindowExW(0, u"CrossTestWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

TEST(UserCrossProcess, CopyDataReachesAWindowOfAnotherProcessAndItsResultComesBack) {
  HWND mine = MakeOwnWindow();
  FILE* out = nullptr;
  pid_t peer = Spawn({"serve"}, &out);
  ASSERT_GT(peer, 0);
  unsigned long printed = 0;
  ASSERT_EQ(std::fscanf(out, "%lu", &printed), 1);
  std::fclose(out);

  HWND found = FindWindowExW(HWND_MESSAGE, nullptr, u"UserPeerWindow", nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(found), printed);
  EXPECT_NE(found, mine);
  EXPECT_EQ(FindWindowW(u"UserPeerWindow", nullptr), nullptr);  // message-only: not top-level
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(found, &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(peer));

  const char data[] = {1, 2, 3, 4};
  COPYDATASTRUCT cds{7, sizeof data, const_cast<char*>(data)};
  EXPECT_EQ(SendMessageW(found, WM_COPYDATA, reinterpret_cast<WPARAM>(mine), reinterpret_cast<LPARAM>(&cds)),
            1000000 + 7000 + 10);
  DWORD_PTR result = 0;
  COPYDATASTRUCT empty{5, 0, nullptr};
  EXPECT_TRUE(SendMessageTimeoutW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty), SMTO_BLOCK, 3000, &result));
  EXPECT_EQ(result, 5000u);
  COPYDATASTRUCT bye{0, 0, nullptr};
  SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&bye));
  EXPECT_EQ(WaitExit(peer), 0);
  // Once it has gone the window cannot be reached.
  SetLastError(0);
  EXPECT_EQ(SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(UserCrossProcess, ATimedCopyDataToAPeerWhoseWindowIsBusyTimesOut) {
  MakeOwnWindow();
  FILE* out = nullptr;
  int in = -1;
  pid_t peer = Spawn({"serve"}, &out, &in);
  ASSERT_GT(peer, 0);
  unsigned long printed = 0;
  ASSERT_EQ(std::fscanf(out, "%lu", &printed), 1);
  std::fclose(out);
  HWND found = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(printed));

  COPYDATASTRUCT stall{9, 0, nullptr};
  DWORD_PTR result = 0;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&stall), SMTO_BLOCK, 200, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  ::close(in);  // the peer's procedure returns
  COPYDATASTRUCT bye{0, 0, nullptr};
  SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&bye));
  EXPECT_EQ(WaitExit(peer), 0);
}

TEST(UserCrossProcess, ALookUpPassesOverAPeerThatNeverAnswers) {
  MakeOwnWindow();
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

TEST(UserCrossProcess, TheSocketFolderIsOwnerOnlyAndAnotherUserIsRefused) {
  MakeOwnWindow();  // starts this process's window server
  struct stat st{};
  ASSERT_EQ(::stat(tw::PlatformRuntimeFolder("user-sockets").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  pid_t probe = Spawn({"probe", std::to_string(::getpid())}, nullptr);
  ASSERT_GT(probe, 0);
  EXPECT_EQ(WaitExit(probe), 10) << "11: a peer of another user was answered; 12: it could not connect";
}

}  // namespace
