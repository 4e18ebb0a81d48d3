// Waiting for another process of ours to become ready for input, and the extended file search
// over the plain one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using tw::testing::ChildProcess;

// Busy with its input first, then waits for messages with nothing queued; ends as a program
// does when its input ends.
TW_CHILD_MODE(idle_until_input_ends) {
  // The first read blocks until the test writes a line, so the test decides when the wait for
  // messages begins. If the input closes first, the child returns 1 and never reaches GetMessageW.
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) return 1;
  // The wait has to end by itself, since nothing posts to this thread: the timer brings a WM_TIMER
  // after about 10 ms, and GetMessageW returns with it.
  SetTimer(nullptr, 0, 10, nullptr);
  MSG message{};
  GetMessageW(&message, nullptr, 0, 0);
  // Keeps the process alive after its wait, so that a test can look at it or kill it; closing the
  // input ends the loop and gives exit code 0.
  while (std::fgets(line, sizeof line, stdin)) {
  }
  return 0;
}

TEST(UserInputIdle, AProcessIsReadyForInputOnceItWaitsForMessages) {
  ChildProcess child = ChildProcess::InMode("idle_until_input_ends", {}, {.writeInput = true});
  ASSERT_TRUE(child.started());
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, child.id());
  ASSERT_TRUE(process);
  // The child still sits in its first read, so the full 100 ms pass without it becoming ready.
  EXPECT_EQ(WaitForInputIdle(process, 100), WAIT_TIMEOUT);
  ASSERT_TRUE(child.Write("go\n"));
  // The 20 seconds are only an upper limit for a slow machine; the call returns 0 as soon as the
  // child waits.
  EXPECT_EQ(WaitForInputIdle(process, 20000), 0u);
  child.Kill();
  CloseHandle(process);
}

TEST(UserInputIdle, AProcessThatEndsFirstOrAHandleThatIsNoProcessFails) {
  ChildProcess child = ChildProcess::InMode("idle_until_input_ends", {}, {.writeInput = true});
  ASSERT_TRUE(child.started());
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, child.id());
  ASSERT_TRUE(process);
  child.CloseInput();  // it ends without waiting for messages
  EXPECT_EQ(WaitForInputIdle(process, 20000), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(process);

  // An event is a valid handle that can be waited on, yet it fails with the same error as the
  // ended process.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForInputIdle(event, 10), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(event);
}

// The path of the file that marks a process as ready: its name is the process id in decimal, so id
// 4321 has the marker "4321" in the input-idle folder.
std::string MarkerOf(const ChildProcess& child) {
  return tw::PlatformRuntimeFolder("input-idle") + "/" + std::to_string(child.id());
}

// Lets the child go on and waits for it to be ready for input.
DWORD GoAndWaitUntilIdle(ChildProcess& child) {
  // Returns 0 when the child became ready and WAIT_FAILED when it could not be opened or written
  // to. It uses up the child's first read, so it works once per child.
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, child.id());
  if (!process || !child.Write("go\n")) return WAIT_FAILED;
  const DWORD idle = WaitForInputIdle(process, 20000);
  CloseHandle(process);
  return idle;
}

TEST(UserInputIdle, AMarkerLeftUnderTheIdOfAProcessIsNotItsAndTheMarkersOfEndedProcessesGo) {
  ChildProcess child = ChildProcess::InMode("idle_until_input_ends", {}, {.writeInput = true});
  ASSERT_TRUE(child.started());
  // What a killed process that had the same id left.
  std::ofstream(MarkerOf(child)) << "";
  // The file written above carries this child's id, but the child has not read its line yet. If
  // the file's existence alone counted, this wait would return 0 at once.
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, child.id());
  EXPECT_EQ(WaitForInputIdle(process, 100), WAIT_TIMEOUT);
  CloseHandle(process);
  EXPECT_EQ(GoAndWaitUntilIdle(child), 0u);
  // A child that ends normally takes its own marker with it, so the file is gone once Wait has
  // returned.
  child.CloseInput();
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(MarkerOf(child)));

  ChildProcess killed = ChildProcess::InMode("idle_until_input_ends", {}, {.writeInput = true});
  EXPECT_EQ(GoAndWaitUntilIdle(killed), 0u);
  // A killed process gets no chance to remove its marker, so the file stays until another process
  // becomes ready, which clears it away.
  killed.Kill();
  ASSERT_TRUE(std::filesystem::exists(MarkerOf(killed)));
  ChildProcess next = ChildProcess::InMode("idle_until_input_ends", {}, {.writeInput = true});
  EXPECT_EQ(GoAndWaitUntilIdle(next), 0u);
  EXPECT_FALSE(std::filesystem::exists(MarkerOf(killed)));
}

TEST(KernelFindEx, TheStandardLevelWithNameMatchingIsThePlainSearch) {
  tw::testing::ScopedTempDir folder;
  std::ofstream(folder.path() + "/tab_1.json") << "{}";
  // The question mark stands for one character, so the pattern finds tab_1.json and, as the
  // folder's only file, nothing after it.
  const std::u16string pattern = tw::Utf8ToUtf16(folder.path() + "/tab_?.json");
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"tab_1.json");
  EXPECT_FALSE(FindNextFileW(find, &data));
  FindClose(find);
  // Any other level or search operation is refused, even though the pattern has a match.
  EXPECT_EQ(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchLimitToDirectories, nullptr, 0),
            INVALID_HANDLE_VALUE);
}

}  // namespace
