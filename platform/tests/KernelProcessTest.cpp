/*
 * Checks how the platform splits and joins command lines, and how it starts, watches, names and
 * ends processes. Several tests start the peer program with a short order such as "exit 3" or
 * "hang", then look at it through its own process handle, a second handle from OpenProcess or a
 * process snapshot. A peer told to hang lives until it is killed, so checks on a running process
 * come before the kill and checks on an ended one after it. Error codes are read straight after
 * the failing call, since a later call may replace them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "KernelPeer.h"
#include "platform/kernel.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using tw::testing::ChildProcess;
using tw::testing::KernelPeerPath;
using tw::testing::StartKernelPeer;
using Args = std::vector<std::u16string>;

TEST(KernelProcess, CommandLinesSplitWithTheCRunTimeRules) {
  struct Case {
    std::u16string line;
    Args args;
  };
  // The first token follows other rules than the rest. In p\"q r the backslash stays, the quote
  // opens quoting and the blank is kept, which gives the single name p\q r. The same backslash and
  // quote in a later argument give a literal quote, as in a\"b.
  const Case cases[] = {
      {u"prog a b", {u"prog", u"a", u"b"}},
      {u"  prog   a\t b  ", {u"", u"prog", u"a", u"b"}},  // a leading blank ends an empty program name
      {u"\"C:\\Program Files\\p.exe\" x", {u"C:\\Program Files\\p.exe", u"x"}},
      {u"p\\\"q r", {u"p\\q r"}},  // the program name takes no escapes and quotes only toggle
      {u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {u"p a\\\\b", {u"p", u"a\\\\b"}},            // backslashes not before a quote are literal
      {u"p a\\\"b", {u"p", u"a\"b"}},              // 2n+1 backslashes: n and a literal quote
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},     // 2n backslashes: n, and the quote opens quoting
      {u"p \"a\\\\\" b", {u"p", u"a\\", u"b"}},    // a trailing backslash inside quotes
      {u"p \"\" \"\"", {u"p", u"", u""}},          // empty arguments
      {u"p \"a\"\"b\" c", {u"p", u"a\"b", u"c"}},  // "" inside quotes is a literal quote
      {u"p \"a\"\"\"\"b\"", {u"p", u"a\"\"b"}},
      {u"p a\"b c\"d", {u"p", u"ab cd"}},
      {u"p \"unterminated arg", {u"p", u"unterminated arg"}},
      {u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(tw::SplitCommandLine(c.line), c.args) << tw::Utf16ToUtf8(c.line);
}

TEST(KernelProcess, JoinedCommandLinesSplitBackToTheSameArguments) {
  // These arguments need care when joined: an empty one must be quoted or it would vanish, blanks
  // and tabs must be quoted or they would split, and a backslash before a closing quote must be
  // doubled or it would escape that quote. The program path comes first and holds a blank but no
  // quote, because the rules for the first token have no escape for one.
  const Args args = {u"/opt/my prog/p", u"plain", u"", u"with space", u"quote\"inside", u"trail\\",
                     u"trail space\\", u"\\\\\"", u"a\\b", u"tab\there"};
  const std::u16string line = tw::JoinCommandLine(args);
  EXPECT_EQ(tw::SplitCommandLine(line), args) << tw::Utf16ToUtf8(line);

  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(count, static_cast<int>(args.size()));
  for (int i = 0; i < count; ++i) EXPECT_EQ(std::u16string(argv[i]), args[i]);
  // The array has one entry more than the count, a null pointer that ends it like the argv of
  // main.
  EXPECT_EQ(argv[count], nullptr);
  EXPECT_EQ(LocalFree(argv), nullptr);  // the block is one of LocalAlloc's
  EXPECT_EQ(CommandLineToArgvW(u"x", nullptr), nullptr);

  // This process's own command line, rebuilt from its arguments.
  const Args own = tw::SplitCommandLine(GetCommandLineW());
  ASSERT_FALSE(own.empty());
  EXPECT_NE(own[0].find(u"tarnwick_platform_tests"), std::u16string::npos);
}

TEST(KernelProcess, ChildGetsTheParsedArgumentsAndTheEnvironment) {
  tw::testing::ScopedTempDir dir;
  const std::string out = dir.path() + "/args";
  ChildProcess echo =
      StartKernelPeer(u"echo-args \"" + tw::Utf8ToUtf16(out) + u"\" plain \"two words\" \"\" a\\\"b c\\\\");
  ASSERT_TRUE(echo.started());
  // The peer must have ended before its file is read, or the text could still be incomplete.
  ASSERT_EQ(echo.Wait(), 0);
  std::ifstream in(out, std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each argument after the output path is followed by a zero byte, the empty one being just that
  // byte: 6 + 10 + 1 + 4 + 4 = 25. The length is given because a string built from the literal
  // alone would stop at the first zero.
  EXPECT_EQ(raw, std::string("plain\0two words\0\0a\"b\0c\\\\\0", 25));

  const std::u16string root = tw::Utf8ToUtf16(std::getenv("TARNWICK_PLATFORM_ROOT"));
  ChildProcess inherits = StartKernelPeer(u"env-is TARNWICK_PLATFORM_ROOT \"" + root + u"\"");
  EXPECT_EQ(inherits.Wait(), 0);

  // The show state reaches the child as an environment variable. wShowWindow counts only when
  // dwFlags has STARTF_USESHOWWINDOW, and CREATE_NO_WINDOW must give the same 0 without any
  // startup block.
  STARTUPINFOW hidden{};
  hidden.cb = sizeof hidden;
  hidden.dwFlags = STARTF_USESHOWWINDOW;
  hidden.wShowWindow = 0;
  ChildProcess shown = StartKernelPeer(u"env-is TARNWICK_SHOW_WINDOW 0", 0, &hidden);
  EXPECT_EQ(shown.Wait(), 0);
  ChildProcess noWindow = StartKernelPeer(u"env-is TARNWICK_SHOW_WINDOW 0", CREATE_NO_WINDOW);
  EXPECT_EQ(noWindow.Wait(), 0);
}

TEST(KernelProcess, ProcessHandleIsSignalledAtExitWithTheExitCode) {
  ChildProcess peer = StartKernelPeer(u"exit 3");
  ASSERT_TRUE(peer.started());
  EXPECT_EQ(WaitForSingleObject(peer.handle(), 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  // Asked only after the wait has succeeded, because a process that is still running answers
  // STILL_ACTIVE instead of its code.
  EXPECT_TRUE(GetExitCodeProcess(peer.handle(), &code));
  EXPECT_EQ(code, 3u);
  EXPECT_EQ(GetProcessId(peer.handle()), peer.id());
  EXPECT_FALSE(TerminateProcess(peer.handle(), 1));  // already ended
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(::waitpid(static_cast<pid_t>(peer.id()), nullptr, WNOHANG), -1);  // reaped: no zombie left
}

TEST(KernelProcess, OpenProcessIsALivenessTestEndedByTermination) {
  ChildProcess peer = StartKernelPeer(u"hang");
  ASSERT_TRUE(peer.started());
  // A second handle to the same process, got from its id alone. Ending the process through this
  // one must show on both: each becomes signalled and each reports 99.
  HANDLE watch = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, TRUE, peer.id());
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(WaitForSingleObject(watch, 50), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(peer.handle(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(TerminateProcess(watch, 99));
  EXPECT_EQ(WaitForSingleObject(watch, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(peer.handle(), 20000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(peer.handle(), &code));
  EXPECT_EQ(code, 99u);
  EXPECT_TRUE(GetExitCodeProcess(watch, &code));
  EXPECT_EQ(code, 99u);
  CloseHandle(watch);

  // A process may open itself. The wait times out at once because the caller is, of course, still
  // running.
  HANDLE self = OpenProcess(SYNCHRONIZE, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);
  CloseHandle(self);
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// How a process is told apart from others: by the path of the program it runs.
TEST(KernelProcess, ImagePathOfAnOpenedProcess) {
  ChildProcess peer = StartKernelPeer(u"hang");
  ASSERT_TRUE(peer.started());
  HANDLE other = OpenProcess(PROCESS_ALL_ACCESS, FALSE, peer.id());
  ASSERT_NE(other, nullptr);
  WCHAR path[MAX_PATH];
  DWORD n = GetModuleFileNameExW(other, nullptr, path, MAX_PATH);
  // The buffer is cut to the returned length, which leaves out the terminator, so the whole path
  // is compared.
  EXPECT_EQ(std::u16string(path, n), KernelPeerPath());
  // Cut to the room, with a terminator.
  EXPECT_EQ(GetModuleFileNameExW(other, nullptr, path, 5), 4u);
  EXPECT_EQ(std::u16string(path), KernelPeerPath().substr(0, 4));
  // Module handles belong to this process.
  EXPECT_EQ(GetModuleFileNameExW(other, tw::ThisModule(), path, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  WCHAR own[MAX_PATH];
  DWORD ownLength = GetModuleFileNameW(tw::ThisModule(), own, MAX_PATH);
  n = GetModuleFileNameExW(GetCurrentProcess(), tw::ThisModule(), path, MAX_PATH);
  EXPECT_EQ(std::u16string(path, n), std::u16string(own, ownLength));

  // Once the process has ended its id may name another program: no path is answered.
  peer.Kill();
  EXPECT_EQ(GetModuleFileNameExW(other, nullptr, path, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PARTIAL_COPY));
  CloseHandle(other);
  // The handle is now closed, so the error is about the handle itself. Before the close the handle
  // was good and only the process was gone, which gave ERROR_PARTIAL_COPY.
  EXPECT_EQ(GetModuleFileNameExW(other, nullptr, path, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// Root may read any process's program, yet another user's stays that user's, as the call says.
TEST(KernelProcess, AnotherUsersImagePathIsRefusedAlsoToRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "a process of another user needs root to start";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed first, since a process that has given up root may no longer change it.
    // The child leaves through _exit so that the exit handlers copied by fork do not run a second
    // time.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  // The child is another user's once it has dropped its rights.
  const std::string status = "/proc/" + std::to_string(child);
  struct stat owner {};
  // fork returns before the child has changed its user, and a path asked for too early would be
  // that of a root process. The owner of the /proc entry shows when the change is done.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return ::stat(status.c_str(), &owner) == 0 && owner.st_uid == 65534; }));
  HANDLE other = OpenProcess(PROCESS_ALL_ACCESS, FALSE, DWORD(child));
  ASSERT_NE(other, nullptr);
  WCHAR path[MAX_PATH] = {};
  // Opening the process succeeds even with all rights asked for; the refusal comes from the call
  // that reads the path.
  EXPECT_EQ(GetModuleFileNameExW(other, nullptr, path, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(other);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(KernelProcess, ProcessSnapshotNamesImagesByFileName) {
  ChildProcess peer = StartKernelPeer(u"hang");
  ASSERT_TRUE(peer.started());
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry{};
  // The size has to be set before the first call, as Process32FirstW on Windows fails without it.
  entry.dwSize = sizeof entry;
  bool sawPeer = false, sawSelf = false;
  // The walk goes on to the end of the list rather than stopping at a match, because the peer and
  // this process are both looked for and may come in either order.
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == peer.id()) {
      sawPeer = true;
      EXPECT_EQ(std::u16string(entry.szExeFile), u"tarnwick_kernel_peer");
      EXPECT_EQ(entry.th32ParentProcessID, GetCurrentProcessId());
    }
    if (entry.th32ProcessID == GetCurrentProcessId()) {
      sawSelf = true;
      EXPECT_GE(entry.cntThreads, 1u);
    }
  }
  EXPECT_TRUE(sawPeer);
  EXPECT_TRUE(sawSelf);
  CloseHandle(snapshot);
  // A snapshot of nothing is refused. Failure is INVALID_HANDLE_VALUE here, not null.
  EXPECT_EQ(CreateToolhelp32Snapshot(0, 0), INVALID_HANDLE_VALUE);
}

TEST(KernelProcess, StartFailuresGiveWindowsErrors) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessW takes the command line as a writable buffer, so it is a string of its own and
  // not a literal.
  std::u16string missing = u"\"/nonexistent/program\" a";
  EXPECT_FALSE(CreateProcessW(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The program exists this time, so the failure can only come from the starting folder.
  std::u16string peer = u"\"" + KernelPeerPath() + u"\"";
  EXPECT_FALSE(CreateProcessW(nullptr, peer.data(), nullptr, nullptr, FALSE, 0, nullptr, u"/nonexistent/dir", &startup,
                              &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  // With neither a program name nor a command line there is nothing to start. The next call has a
  // good command line but no place for the resulting handles.
  EXPECT_FALSE(CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CreateProcessW(nullptr, peer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x4444), &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
}

}  // namespace
