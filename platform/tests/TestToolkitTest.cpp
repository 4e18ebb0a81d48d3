// The shared test toolkit: the test window, the child-process harness and the clock's sleepers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/kernel.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

using tw::testing::ChildOptions;
using tw::testing::ChildProcess;
using tw::testing::TestWindow;

// A private message number, so a nonzero answer can only come from the test's own handler.
constexpr UINT kAsk = WM_USER + 40;

TEST(TestWindow, RoutesMessagesToItsHandlerAndRecordsThemInOrder) {
  int handled = 0;
  TestWindow window([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // The answer depends on both the parameter and the number of calls so far: the first call with
    // 10 gives 10 * 2 + 1 = 21.
    if (message == kAsk) return static_cast<LRESULT>(wParam * 2 + ++handled);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  });
  ASSERT_TRUE(IsWindow(window));
  const auto created = window.messages();
  ASSERT_FALSE(created.empty());
  // The messages of creation reach the handler too, before CreateWindowExW answers.
  EXPECT_EQ(1u, window.Count(WM_NCCREATE));
  EXPECT_EQ(1u, window.Count(WM_CREATE));

  window.ClearMessages();
  EXPECT_EQ(21, SendMessageW(window, kAsk, 10, 0));
  // A posted message waits in the queue until PumpMessages dispatches it, so it is recorded after
  // the sent one.
  PostMessageW(window, kAsk, 20, 7);
  tw::testing::PumpMessages();
  const auto asked = window.messages(kAsk);
  ASSERT_EQ(2u, asked.size());
  EXPECT_EQ(10u, asked[0].wParam);
  EXPECT_EQ(20u, asked[1].wParam);
  EXPECT_EQ(7, asked[1].lParam);
  EXPECT_EQ(window.hwnd(), asked[1].window);
  EXPECT_EQ(2, handled);
}

TEST(TestWindow, WindowsKeepTheirOwnHandlersAndGoWithTheirObjects) {
  HWND first = nullptr;
  {
    TestWindow a([](HWND h, UINT message, WPARAM w,
                    LPARAM l) -> LRESULT { return message == kAsk ? 1 : DefWindowProcW(h, message, w, l); },
                 {.style = WS_POPUP, .parent = HWND_MESSAGE});
    TestWindow b([](HWND h, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      return message == kAsk ? 2 : DefWindowProcW(h, message, w, l);
    });
    // Keeps the bare handle, because the object is gone when the handle is checked after the
    // block.
    first = a;
    EXPECT_EQ(1, SendMessageW(a, kAsk, 0, 0));
    EXPECT_EQ(2, SendMessageW(b, kAsk, 0, 0));
    EXPECT_EQ(0u, b.Count(WM_NCDESTROY));
    // The object's records outlive its window, so WM_NCDESTROY can still be counted afterwards.
    DestroyWindow(b);
    EXPECT_EQ(1u, b.Count(WM_NCDESTROY));  // destroyed by the test: the object lets it be
  }
  EXPECT_FALSE(IsWindow(first));
}

// Arguments go to stdout and the environment value to stderr, so the parent can tell the two
// streams apart. The exit code is the number of arguments.
TW_CHILD_MODE(echo) {
  for (const std::string& argument : arguments) std::printf("%s\n", argument.c_str());
  const char* value = std::getenv("TOOLKIT_TEST_VALUE");
  std::fprintf(stderr, "value=%s\n", value ? value : "<unset>");
  return static_cast<int>(arguments.size());
}

// Each line is flushed because stdout into a pipe is buffered, and the parent would otherwise wait
// for a line that is still held here. fgets returns null once the input is closed, which ends the
// loop and gives exit code 0.
TW_CHILD_MODE(lines) {
  std::printf("ready\n");
  std::fflush(stdout);
  char line[256];
  while (std::fgets(line, sizeof line, stdin)) {
    std::printf("got %s", line);
    std::fflush(stdout);
  }
  return 0;
}

// The line tells the parent that the child is up. pause returns after a handled signal, hence the
// loop, so only a signal that ends the process gets the child out of here.
TW_CHILD_MODE(hang) {
  std::printf("hanging\n");
  std::fflush(stdout);
  for (;;) ::pause();
}

TEST(ChildProcess, ThisBinaryInAModeGetsArgumentsAndEnvironmentAndItsOutputIsRead) {
  ChildProcess child =
      ChildProcess::InMode("echo", {"one", "two words", ""},
                           {.environment = {{"TOOLKIT_TEST_VALUE", "42"}}, .readOutput = true, .readErrors = true});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.ReadLine(), "one");
  EXPECT_EQ(3, child.Finish());
  // ReadLine has already taken "one" out of the output. The second newline is the line of the
  // empty argument.
  EXPECT_EQ("two words\n\n", child.output());
  EXPECT_EQ("value=42\n", child.errors());
  EXPECT_EQ(std::nullopt, child.ReadLine());  // the output has ended
}

TEST(ChildProcess, InputIsWrittenLineByLineAndItsEndEndsTheChild) {
  ChildProcess child = ChildProcess::InMode("lines", {}, {.readOutput = true, .writeInput = true});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.ReadLine(), "ready");
  ASSERT_TRUE(child.Write("a\n"));
  EXPECT_EQ(child.ReadLine(), "got a");
  // End of input is the child's only signal to finish, so the wait must come after it.
  child.CloseInput();
  EXPECT_EQ(0, child.Wait());
}

TEST(ChildProcess, AChildThatNeverEndsIsStillRunningAfterTheBoundAndIsKilled) {
  for (bool throughPlatform : {false, true}) {
    std::optional<ChildProcess> child;
    if (throughPlatform) {
      child.emplace(ChildProcess::ThroughPlatform(u"/bin/sleep 600"));
    } else {
      child.emplace(ChildProcess::InMode("hang", {}, {.readOutput = true}));
      EXPECT_EQ(child->ReadLine(), "hanging");
    }
    ASSERT_TRUE(child->started()) << throughPlatform;
    // A child that never ends: any bound shows it, so a short one keeps the test quick.
    EXPECT_EQ(std::nullopt, child->Wait(std::chrono::milliseconds(50))) << throughPlatform;
    child->Kill();
    // The two ways of starting report a kill differently: the platform's gives the bare signal
    // number 9, the direct one 128 + 9 = 137.
    EXPECT_EQ(throughPlatform ? 9 : 128 + SIGKILL, child->Wait()) << throughPlatform;
  }
}

TEST(ChildProcess, AProgramThatIsNotThereDoesNotStart) {
  ChildProcess missing(tw::testing::TestProgramFolder() + "/no-such-program", {});
  EXPECT_FALSE(missing.started());
  EXPECT_FALSE(ChildProcess::ThroughPlatform(u"/no/such/program").started());
}

TEST(VirtualClockSleepers, CountWaitsWithADeadlineThatHaveSeenTheLatestMove) {
  tw::testing::VirtualClock clock;
  // A manual-reset event that starts unsignalled: the timed wait can end only by its deadline, the
  // endless one only by SetEvent below.
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> waiterThread{0};
  // A marker that no wait returns here, so it shows that the timed wait has not ended yet.
  std::atomic<DWORD> result{0xDEAD};
  std::thread timed([&] {
    waiterThread = GetCurrentThreadId();
    result = WaitForSingleObject(never, 5000);
  });
  std::thread endless([&] { WaitForSingleObject(never, INFINITE); });  // no deadline: not parked on the clock
  // The count of one also shows that the endless wait is left out. Moving the clock before the
  // timed wait had begun would shift its deadline.
  EXPECT_TRUE(clock.WaitForSleepers(1));
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return waiterThread != 0; }));
  EXPECT_EQ(1u, clock.Sleepers(waiterThread));
  EXPECT_EQ(0u, clock.Sleepers(GetCurrentThreadId()));
  // Uses up 1000 of the 5000 milliseconds, so the wait must go on. The later move by 4000 reaches
  // the deadline exactly.
  clock.Advance(1000);
  EXPECT_TRUE(clock.WaitForSleepers(1));  // it has seen the second pass and waits on
  EXPECT_EQ(0xDEADu, result.load());
  clock.Advance(4000);
  timed.join();
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), result.load());
  EXPECT_EQ(0u, clock.Sleepers());
  SetEvent(never);
  // The endless waiter must be out of its wait before the handle is closed.
  endless.join();
  CloseHandle(never);
}

}  // namespace
