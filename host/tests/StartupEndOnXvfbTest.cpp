// The real tarnwick told to end (SIGTERM, as the end of a desktop session or a user's kill tells
// it) while its start-up waits in a box or a dialog that nobody answers, before the main window
// runs: it ends at once with 0, and the profile is as the start found it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/kernel/system.h"
#include "platform/testing/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

// The file a start leaves in the profile while it is under way, with the number of starts in a
// row that did not finish.
constexpr char kFailedStartMarker[] = "startup.failed-lasttime";

std::string RestoreBoxCaption() {
  return tw::UiLanguageOfLocale(tw::MessagesLocaleName()) == 0x0411 ? "タブの復元" : "Restore tabs";
}

TEST(StartupEndOnXvfb, ASessionEndDuringTheRestoreBoxEndsTheStartAndLeavesTheProfileAsItWas) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/kept", host_testing::ColouredPage("Kept", 0x17A589));
  const std::string address = browser.pages().Url("/kept");
  ASSERT_EQ(browser.InstallAndStart("", {address}), "");
  ASSERT_TRUE(host_testing::WaitUntilSeen(
      [&] { return browser.Session().find(host_testing::AsInSession(address)) != std::string::npos; }));
  ASSERT_EQ(browser.Close(), 0) << browser.errors();

  // Two starts in a row did not finish: this one asks whether to restore the tabs.
  const fs::path marker = browser.profile() / kFailedStartMarker;
  std::ofstream(marker) << "1";
  const std::string session = browser.Session();
  ASSERT_EQ(browser.Start(), "");
  ASSERT_TRUE(browser.server().WaitForWindow(browser.pid(), RestoreBoxCaption())) << browser.errors();

  ASSERT_EQ(::kill(browser.pid(), SIGTERM), 0);
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  EXPECT_EQ(host_testing::FileContents(marker), "1") << "the next start asks again, as this one did";
  EXPECT_EQ(browser.Session(), session);
}

TEST(StartupEndOnXvfb, ASessionEndDuringTheFirstStartsTermsEndsTheStartWithNothingAccepted) {
  tw::testing::XvfbServer& server = host_testing::SharedXvfbServer();
  if (!server.ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  tw::testing::ScopedTempDir folder;
  const fs::path profile = fs::path(folder.path()) / "profile";
  // A fresh profile: its first start shows the terms before there is a main window.
  tw::testing::ChildProcess program(
      "/usr/bin/setsid", std::vector<std::string>{TARNWICK_PROGRAM_PATH, "--profile", profile.string()},
      tw::testing::ChildOptions{.environment = server.ChildEnvironment(), .readOutput = true, .readErrors = true});
  ASSERT_TRUE(program.started());
  const pid_t pid = pid_t(program.id());
  ASSERT_TRUE(server.WaitForWindow(pid, "Tarnwick")) << "no terms page";

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(program.Finish(host_testing::kSeenBound), std::optional<int>(0)) << program.errors();
  EXPECT_FALSE(fs::exists(profile / kFailedStartMarker));
  const fs::path user = host_testing::FindFile(profile, "user.ini");
  if (!user.empty()) {
    EXPECT_EQ(host_testing::FileContents(user).find("AgreeVersion64"), std::string::npos);
  }
}

}  // namespace
