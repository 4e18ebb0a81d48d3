/*
 * Runs the tarnwick program as a child process and judges it by its exit status, its error output
 * and what it leaves in the profile. Most tests use a copy in a temporary folder, so that Core.yx
 * or the skin archive can be absent or replaced; the full start uses the built program where it
 * stands. Expected messages are compared literally, so rewording one in the program means changing
 * it here as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "ProgramRuns.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

namespace fs = std::filesystem;

using host_testing::ProgramRun;
using host_testing::RunProgram;

// A copy of the program and the library it links, in a folder of its own, with the given
// file (or nothing) as its Core.yx.
fs::path CopyProgram(const tw::testing::ScopedTempDir& folder, const fs::path& core) {
  fs::path dir = fs::path(folder.path()) / "program";
  fs::create_directories(dir);
  fs::copy_file(TARNWICK_PROGRAM_PATH, dir / "tarnwick");
  fs::copy_file(PLATFORM_LIBRARY_PATH, dir / fs::path(PLATFORM_LIBRARY_PATH).filename());
  // Whatever its own name, the given module becomes Core.yx, the name used in the expected
  // messages. An empty path leaves the copy without a core.
  if (!core.empty()) fs::copy_file(core, dir / "Core.yx");
  return dir / "tarnwick";
}

TEST(HostStartup, AMissingCoreIsReportedWithItsLoadError) {
  tw::testing::ScopedTempDir folder;
  ProgramRun run = RunProgram(CopyProgram(folder, {}), {"--profile", folder.path() + "/profile"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.errors.find("WARNING: 'Core.yx' is not exists in the same folder!\n"), std::string::npos) << run.errors;
  // ERROR_MOD_NOT_FOUND from the platform's LoadLibrary.
  EXPECT_NE(run.errors.find("ERROR: Failed LoadLibrary 'Core.yx'! (ErrorCode=126)\n"), std::string::npos) << run.errors;
  // The warning about the missing file has to come before the load error that follows from it.
  EXPECT_LT(run.errors.find("WARNING"), run.errors.find("ERROR"));
}

TEST(HostStartup, ABrokenCoreIsReportedByWhatItLacks) {
  const struct {
    const char* module;
    const char* message;
  } cases[] = {
      {"BrokenCoreNoGetFunction.yx", "ERROR: 'Core.yx' is broken! There hasn't GetFunction()!\n"},
      {"BrokenCoreNoServiceCore.yx", "ERROR: 'Core.yx' is broken! Error in GetFunction()!\n"},
      {"BrokenCoreFailingServiceCore.yx", "ERROR: 'Core.yx' isn't return ServiceCore...\n"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, since copy_file fails when its target already exists.
    tw::testing::ScopedTempDir folder;
    ProgramRun run = RunProgram(CopyProgram(folder, fs::path(BROKEN_CORE_DIR) / c.module), {"--profile", folder.path() + "/profile"});
    EXPECT_NE(run.status, 0) << c.module;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    // The file is there this time, so the warning about a missing one must not appear.
    EXPECT_EQ(run.errors.find("WARNING"), std::string::npos) << run.errors;
  }
}

TEST(HostStartup, TheBuiltCoreStartsTheClientAndTimesItsCheckpoints) {
  tw::testing::ScopedTempDir folder;
  fs::path profile = fs::path(folder.path()) / "profile";
  // Installed first: a fresh profile would stop at the terms page, which nobody answers here.
  ASSERT_EQ(RunProgram(TARNWICK_PROGRAM_PATH, {"--profile", profile.string(), "install"}).status, 0);
  // With the switch, a checkpoint line begins with a number right-aligned in eight columns, for
  // example "      12: M00-01". The pattern below accepts it only at the start of the output or
  // after a line break.
  ProgramRun run = host_testing::RunProgramUntilClosed(TARNWICK_PROGRAM_PATH, {"--profile", profile.string(), "/StartTimeCheck"});
  EXPECT_TRUE(run.closedByAnotherProcess) << run.errors;
  EXPECT_EQ(run.status, 0) << run.errors;
  // The start got to its end: no mark of an unfinished start stays in the profile.
  EXPECT_TRUE(fs::exists(profile));
  EXPECT_FALSE(fs::exists(profile / "startup.failed-lasttime"));
  EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("WARNING"), std::string::npos) << run.errors;
  // The switch at the end of the line asks for the milliseconds before each checkpoint's id.
  for (const char* id : {"M00-01", "M00-30", "M00-99"})
    EXPECT_TRUE(std::regex_search(run.errors, std::regex(std::string("(^|\n)[ 0-9]{7}[0-9]: ") + id + "\n"))) << id << "\n"
                                                                                                         << run.errors;
}

TEST(HostStartup, RegistrationSwitchesAreAnsweredWithoutLoadingTheCore) {
  // A copy without Core.yx: loading it would be reported.
  tw::testing::ScopedTempDir folder;
  const fs::path program = CopyProgram(folder, {});
  for (const char* registration :
       {"/SetAsDefaultBrowser", "/RevertDefaultBrowser", "/RegisterProgID", "/UnRegisterProgID", "/PinToTaskbar"}) {
    ProgramRun run = RunProgram(program, {registration});
    EXPECT_EQ(run.status, 0) << registration;
    // The whole error output is compared, so a single extra line, such as a load error for the
    // absent Core.yx, fails the test.
    EXPECT_EQ(run.errors, std::string("tarnwick: ") + registration +
                              ": there is no Windows shell to register with here; nothing to do.\n");
  }
}

TEST(HostStartup, AnInstallWithoutTheSkinArchiveFailsAndLeavesTheProfileAsItWas) {
  tw::testing::ScopedTempDir folder;
  const fs::path program = CopyProgram(folder, {});
  // The modules folder exists but is empty, so the install stops at the missing archive and not at
  // a missing folder.
  fs::create_directories(program.parent_path() / "modules");
  // This folder is deliberately not created: the check after the runs expects that a failed
  // install leaves no profile folder behind.
  const fs::path fresh = fs::path(folder.path()) / "fresh";
  const fs::path existing = fs::path(folder.path()) / "existing";
  fs::create_directories(existing);
  // Written and read back in binary mode, so the comparison at the end covers the exact bytes,
  // line endings included.
  const std::string kSettings = "[client]\r\nGeneral-AgreeVersion64=1\r\n";
  std::ofstream(existing / "user.ini", std::ios::binary) << kSettings;
  // Both profiles must give the same status and messages, whether or not the folder existed
  // before.
  for (const fs::path& profile : {fresh, existing}) {
    ProgramRun run = RunProgram(program, {"--profile", profile.string(), "install"});
    EXPECT_EQ(run.status, 5) << run.errors;
    const std::string archive = (program.parent_path() / "modules" / "base.yz").string();
    EXPECT_NE(run.errors.find("the skin archive " + archive + " is missing"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("nothing was installed"), std::string::npos) << run.errors;
  }
  EXPECT_FALSE(fs::exists(fresh));
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(existing)) left.push_back(entry.path().filename());
  // Comparing the full listing also catches a stray file beside user.ini, which checking that file
  // alone would miss.
  EXPECT_EQ(left, std::vector<fs::path>{"user.ini"});
  std::ifstream kept(existing / "user.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), kSettings);
}

TEST(HostStartup, AnUnknownOptionIsSaidWithTheUsageAndExitsWithTwo) {
  tw::testing::ScopedTempDir folder;
  // The valid address in front does not rescue the line. The copy has no Core.yx, and the exact
  // comparison below leaves no room for a load error, so the option is refused before the core is
  // tried.
  ProgramRun run = RunProgram(CopyProgram(folder, {}), {"https://example.org/", "--frobnicate"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors,
            "tarnwick: unknown option --frobnicate\n"
            "usage: tarnwick [--profile FOLDER] [install] [/Switch ...] [ADDRESS-OR-FILE ...]\n");
}

}  // namespace
