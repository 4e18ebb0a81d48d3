// The restart program: what it takes from its command line, its wait for the browser's end, and
// the start it makes then, which runs in the environment it was given (the profile with it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "RestartProgram.h"
#include "platform/testing/ChildProcess.h"

namespace {

using host_restart::ParseRestartArguments;
using host_restart::WaitForProcessesToEnd;
using namespace std::chrono_literals;

// The restart program is looked for in the folder of the browser program, so both have to be built
// into the same one. The first two tests call its functions directly; the last two run it as a
// child process, where /bin/cat can stand for the browser because it lives until its input is
// closed.
const std::string kRestartProgram = (std::filesystem::path(TARNWICK_PROGRAM_PATH).parent_path() / "Restart.exe").string();

TEST(RestartProgram, TakesOneListOfProcessIdsAndOneAbsoluteExecutableProgram) {
  // A list with one bad entry is refused whole: "/pid=12,,3" does not become 12 and 3. An empty
  // list is accepted, while a missing /pid= is not. The twenty nines exceed even 64 bits, so they
  // must not wrap round to some other process. /usr/bin is there to tell a folder from a program,
  // since folders carry execute permission too.
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::vector<pid_t>> pids;  // nullopt: refused
  } cases[] = {
      {{"/pid=1200,3400", "/bin/true"}, std::vector<pid_t>{1200, 3400}},
      {{"/bin/true", "/pid=77"}, std::vector<pid_t>{77}},
      {{"/pid=", "/bin/true"}, std::vector<pid_t>{}},
      {{"/bin/true"}, std::nullopt},
      {{"/pid=1200"}, std::nullopt},
      {{"/pid=1200", "/pid=3400", "/bin/true"}, std::nullopt},
      {{"/pid=1200", "/bin/true", "/bin/false"}, std::nullopt},
      {{"/pid=12,,3", "/bin/true"}, std::nullopt},
      {{"/pid=12,", "/bin/true"}, std::nullopt},
      {{"/pid=abc", "/bin/true"}, std::nullopt},
      {{"/pid=-5", "/bin/true"}, std::nullopt},
      {{"/pid=0", "/bin/true"}, std::nullopt},
      {{"/pid=99999999999999999999", "/bin/true"}, std::nullopt},
      {{"/pid=1", "bin/tarnwick"}, std::nullopt},
      {{"/pid=1", "/etc/passwd"}, std::nullopt},
      {{"/pid=1", "/no/such/program"}, std::nullopt},
      {{"/pid=1", "/usr/bin"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseRestartArguments(c.arguments);
    std::string shown;
    for (const auto& argument : c.arguments) shown += argument + " ";
    // This has to stop the test on a mismatch, as the lines below read the request without
    // checking it again.
    ASSERT_EQ(parsed.request.has_value(), c.pids.has_value()) << shown << parsed.error;
    if (c.pids) {
      EXPECT_EQ(parsed.request->waitFor, *c.pids) << shown;
      // Each accepted row names /bin/true; a new one with another program needs its own expected
      // value.
      EXPECT_EQ(parsed.request->program, "/bin/true") << shown;
    } else {
      EXPECT_FALSE(parsed.error.empty()) << shown;
    }
  }
}

TEST(RestartProgram, TheWaitEndsWhenTheProcessEndsAndPassesOverProcessesThatAreNotThere) {
  tw::testing::ChildProcess browser("/bin/cat", {}, tw::testing::ChildOptions{.writeInput = true});
  ASSERT_TRUE(browser.started());
  const pid_t pid = pid_t(browser.id());
  // With a bound of zero this is a single look at a process that is certainly alive, as its input
  // is still open.
  EXPECT_FALSE(WaitForProcessesToEnd({pid}, 0ms)) << "a running process counted as ended";
  // The async policy matters: a deferred call would run only at get(), after the input is closed,
  // and could never wait on a live process.
  auto waited = std::async(std::launch::async, [&] { return WaitForProcessesToEnd({pid}, host_restart::kEndBound); });
  browser.CloseInput();
  EXPECT_TRUE(waited.get());
  EXPECT_EQ(browser.Wait(), 0);
  // Ended and reaped now: there is no such process, which is no reason to wait.
  EXPECT_TRUE(WaitForProcessesToEnd({pid}, 0ms));
  // The same empty list that "/pid=" gives: nothing to wait for counts as success.
  EXPECT_TRUE(WaitForProcessesToEnd({}, 0ms));
}

TEST(RestartProgram, StartsTheProgramInItsOwnEnvironmentOnceTheBrowserHasEnded) {
  tw::testing::ChildProcess browser("/bin/cat", {}, tw::testing::ChildOptions{.writeInput = true});
  ASSERT_TRUE(browser.started());
  // /usr/bin/env prints the environment it is started in, so the output shows both that the start
  // was made and what was handed on.
  tw::testing::ChildProcess restart(
      kRestartProgram, {"/pid=" + std::to_string(browser.id()), "/usr/bin/env"},
      tw::testing::ChildOptions{.environment = {{"TARNWICK_PROFILE", "/home/u/the-profile"}}, .readOutput = true, .readErrors = true});
  ASSERT_TRUE(restart.started());
  // Without this the restart program would still be waiting for cat when Finish waits for the
  // restart program.
  browser.CloseInput();
  ASSERT_EQ(restart.Finish(), 0) << restart.errors();
  // The line breaks on both sides make this match the whole variable; the leading one also needs
  // another variable printed before it.
  EXPECT_NE(restart.output().find("\nTARNWICK_PROFILE=/home/u/the-profile\n"), std::string::npos) << restart.output();
  EXPECT_EQ(browser.Wait(), 0);
}

TEST(RestartProgram, ACommandLineItCannotUseStartsNothing) {
  // The first vector is spelled out because the bare braces after it take their type from it.
  // Process 1 does not end while the system runs, so a refusal must come from the arguments and
  // not after a wait.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"/pid=1"}, {"/pid=x", "/usr/bin/env"}, {"/pid=1", "env"}}) {
    tw::testing::ChildProcess restart(kRestartProgram, arguments,
                                      tw::testing::ChildOptions{.readOutput = true, .readErrors = true});
    ASSERT_TRUE(restart.started());
    EXPECT_EQ(restart.Finish(), 2);
    // Had /usr/bin/env been started in spite of the bad process id, its listing would appear here.
    EXPECT_EQ(restart.output(), "") << "the program was started";
    EXPECT_NE(restart.errors().find("nothing was restarted"), std::string::npos) << restart.errors();
  }
}

}  // namespace
