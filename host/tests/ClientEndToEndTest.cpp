// The real tarnwick of the build starting the client on a profile in a temporary folder, as a
// user starts it: what it leaves in the profile and what it says on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRuns.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

namespace fs = std::filesystem;

using TarnwickRun = host_testing::ProgramRun;

TarnwickRun Tarnwick(const std::vector<std::string>& arguments) { return host_testing::RunProgram(TARNWICK_PROGRAM_PATH, arguments); }

TarnwickRun TarnwickUntilClosed(const std::vector<std::string>& arguments) {
  return host_testing::RunProgramUntilClosed(TARNWICK_PROGRAM_PATH, arguments);
}

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// 6.5.0 packed: major, minor and patch in the high half.
const std::string kRunningVersion = std::to_string(60500ull << 32);

class ClientEndToEnd : public ::testing::Test {
 protected:
  fs::path Find(const std::string& name) {
    for (const auto& entry : fs::recursive_directory_iterator(profile_))
      if (entry.path().filename() == name) return entry.path();
    return {};
  }

  tw::testing::ScopedTempDir folder_;
  fs::path profile_ = fs::path(folder_.path()) / "profile";
};

TEST_F(ClientEndToEnd, InstallExpandsAFreshProfileAndASecondStartRebuildsNothing) {
  TarnwickRun install = Tarnwick({"--profile", profile_.string(), "install"});
  ASSERT_EQ(install.status, 0) << install.errors;
  const fs::path prefs = Find("prefs.ini"), user = Find("user.ini");
  ASSERT_FALSE(prefs.empty());
  ASSERT_FALSE(user.empty());
  EXPECT_NE(Contents(user).find("AgreeVersion64=\"" + kRunningVersion + "\""), std::string::npos) << Contents(user);
  EXPECT_NE(Contents(prefs).find("Version=" + kRunningVersion), std::string::npos) << Contents(prefs);

  // The profile's marker changes only with a rebuild.
  const std::string marker = Contents(prefs);
  const auto written = fs::last_write_time(prefs);
  TarnwickRun start = TarnwickUntilClosed({"--profile", profile_.string()});
  EXPECT_EQ(start.status, 0) << start.errors;
  EXPECT_EQ(Contents(prefs), marker);
  EXPECT_EQ(fs::last_write_time(prefs), written);
}

TEST_F(ClientEndToEnd, OnlyTheStartTimeSwitchAtTheEndOfTheLineTimesTheCheckpoints) {
  const TarnwickRun install = Tarnwick({"--profile", profile_.string(), "install"});
  ASSERT_EQ(install.status, 0) << install.errors;
  TarnwickRun timed = TarnwickUntilClosed({"--profile", profile_.string(), "/StartTimeCheck"});
  EXPECT_EQ(timed.status, 0) << timed.errors;
  EXPECT_TRUE(std::regex_search(timed.errors, std::regex("(^|\n)[ 0-9]{7}[0-9]: M00-16\n"))) << timed.errors;

  TarnwickRun bare = TarnwickUntilClosed({"--profile", profile_.string(), "/StartTimeCheck", "https://example.org/"});
  EXPECT_EQ(bare.status, 0) << bare.errors;
  EXPECT_TRUE(std::regex_search(bare.errors, std::regex("(^|\n)M00-16\n"))) << bare.errors;
  EXPECT_FALSE(std::regex_search(bare.errors, std::regex("[0-9]: M00-"))) << bare.errors;
}

TEST_F(ClientEndToEnd, AStartRunsUntilItsMainWindowIsClosedAndThenSavesTheSettings) {
  ASSERT_EQ(Tarnwick({"--profile", profile_.string(), "install"}).status, 0);
  const fs::path user = Find("user.ini");
  ASSERT_FALSE(user.empty());
  const std::string installed = Contents(user);
  TarnwickRun start = TarnwickUntilClosed({"--profile", profile_.string()});
  EXPECT_TRUE(start.closedByAnotherProcess) << start.errors;
  EXPECT_EQ(start.status, 0) << start.errors;
  // The start's own settings, written back when it ended, with the file before it kept.
  const std::string saved = Contents(user);
  EXPECT_NE(saved.find("ClientVersion64=\"" + kRunningVersion + "\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("AgreeVersion64=\"" + kRunningVersion + "\""), std::string::npos) << saved;
  EXPECT_TRUE(fs::exists(user.string() + ".old"));
  EXPECT_NE(saved, installed);
}

TEST_F(ClientEndToEnd, AStartWhoseTermsNobodyAcceptsExitsWithOne) {
  // Headless, nobody answers the terms page of a fresh profile: it ends as declined.
  TarnwickRun start = Tarnwick({"--profile", profile_.string()});
  EXPECT_EQ(start.status, 1) << start.errors;
  const fs::path user = Find("user.ini");
  if (!user.empty()) {
    EXPECT_EQ(Contents(user).find("AgreeVersion64"), std::string::npos) << Contents(user);
  }
}

}  // namespace
