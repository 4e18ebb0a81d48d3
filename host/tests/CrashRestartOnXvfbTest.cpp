// The real tarnwick killed outright (a crash, the OOM killer) and started again at once by its
// user: the new start shows the restored page every time, however soon it follows the kill, and
// nothing of the killed browsers (their engine stand-ins, chromium and its helpers) stays behind.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <memory>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/kernel/system.h"
#include "platform/testing/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x2471A3;
constexpr double kMostOfTheArea = 0.6;
// The engine processes of a browser that died end within a second; a start that follows ends
// what is left of them first. Generous for a busy machine under the sanitizers.
constexpr std::chrono::milliseconds kLeftoversBound{10000};

std::string RestoreBoxCaption() {
  return tw::UiLanguageOfLocale(tw::MessagesLocaleName()) == 0x0411 ? "タブの復元" : "Restore tabs";
}

// The session of a process, from the kernel's record; nullopt once it has gone or is a zombie.
std::optional<pid_t> LiveSessionOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  char state = 0;
  pid_t parent = 0, group = 0, session = 0;
  if (!(fields >> state >> parent >> group >> session) || state == 'Z') return std::nullopt;
  return session;
}

// The live processes of a run's session: the program and whatever it started.
std::vector<pid_t> LiveMembers(pid_t session) {
  std::vector<pid_t> members;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = pid_t(std::stol(name));
    if (LiveSessionOf(pid) == session) members.push_back(pid);
  }
  return members;
}

// One start of the program on the profile, in a session of its own as XvfbBrowser starts it, so
// that what it leaves can be found whoever its parent is by then.
class ProgramStart {
 public:
  ProgramStart(tw::testing::XvfbServer& server, const fs::path& profile) {
    program_.emplace("/usr/bin/setsid", std::vector<std::string>{TARNWICK_PROGRAM_PATH, "--profile", profile.string()},
                     tw::testing::ChildOptions{.environment = server.ChildEnvironment(), .readOutput = true, .readErrors = true});
  }
  pid_t pid() const { return program_ && program_->started() ? pid_t(program_->id()) : 0; }
  // Killed as a crash ends it: the program alone, at once.
  void Crash() {
    ::kill(pid(), SIGKILL);
  }
  void Reap() {
    if (program_) program_->Finish(kLeftoversBound);
  }
  const std::string& errors() const { return program_->errors(); }
  // Ends whatever of the run is still there.
  ~ProgramStart() {
    const pid_t session = pid();
    if (!session) return;
    host_testing::WaitUntilSeen([&] {
      const std::vector<pid_t> members = LiveMembers(session);
      for (pid_t member : members) ::kill(member, SIGKILL);
      return members.empty();
    });
    Reap();
  }

 private:
  std::optional<tw::testing::ChildProcess> program_;
};

std::string TitleOf(tw::testing::XvfbServer& server, unsigned long window) {
  if (auto title = server.TextProperty(window, "_NET_WM_NAME")) return *title;
  return server.TextProperty(window, "WM_NAME").value_or("");
}

RECT PageAreaOf(const RECT& window) {
  return RECT{window.left + 8, window.top + host_testing::kCaptionLineHeight + 50, window.right - 8, window.bottom - 30};
}

TEST(CrashRestartOnXvfb, ABrowserStartedAgainAtOnceAfterAKillShowsItsPageAndNothingOfTheKilledOneIsLeft) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/kept", host_testing::ColouredPage("Kept", kPageColour));
  const std::string address = browser.pages().Url("/kept");
  ASSERT_EQ(browser.InstallAndStart("", {address}), "");
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("[Kept]") != std::string::npos; }));
  ASSERT_TRUE(host_testing::WaitUntilSeen(
      [&] { return browser.Session().find(host_testing::AsInSession(address)) != std::string::npos; }))
      << browser.Session();

  tw::testing::XvfbServer& server = browser.server();
  // The first run is the harness's; each later one is this test's, killed in its turn.
  pid_t killed = browser.pid();
  ::kill(killed, SIGKILL);
  std::vector<std::unique_ptr<ProgramStart>> runs;
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("start " + std::to_string(round) + " after a kill");
    runs.push_back(std::make_unique<ProgramStart>(server, browser.profile()));
    ProgramStart& run = *runs.back();
    ASSERT_GT(run.pid(), 0);
    // From the second unclean end in a row on, the start asks first; the user takes the default,
    // restoring the tabs.
    if (round >= 2) {
      const std::optional<unsigned long> box = server.WaitForWindow(run.pid(), RestoreBoxCaption());
      ASSERT_TRUE(box) << run.errors();
      // A key that came before the box had the focus is pressed again, as a user would.
      bool answered = false;
      for (int attempt = 0; attempt < 5 && !answered; ++attempt) {
        server.Xdotool({"key", "Return"});
        answered = host_testing::WaitUntilSeen([&] { return !server.TopLevelPresent(*box); }, std::chrono::milliseconds(3000));
      }
      ASSERT_TRUE(answered) << "the restore box stayed";
    }
    const std::optional<unsigned long> window =
        server.WaitForWindowAt(run.pid(), {host_testing::kSavedPlacement.left, host_testing::kSavedPlacement.top});
    ASSERT_TRUE(window) << run.errors();
    std::string title;
    EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
      title = TitleOf(server, *window);
      return title.find("[Kept]") != std::string::npos;
    })) << "the page's title never came: " << title;
    const std::optional<RECT> rect = server.WindowRectangle(*window);
    ASSERT_TRUE(rect);
    double shown = 0;
    EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
      if (const auto shot = server.Capture()) shown = host_testing::ShareNear(*shot, PageAreaOf(*rect), kPageColour);
      return shown >= kMostOfTheArea;
    })) << "the page was not shown: " << shown;
    if (const char* folder = std::getenv("TARNWICK_TEST_SCREENSHOTS"))
      server.SavePng((fs::path(folder) / ("crash-restart-" + std::to_string(round) + ".png")).string());

    // Nothing of the killed browser runs on.
    std::vector<pid_t> left;
    EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return (left = LiveMembers(killed)).empty(); }, kLeftoversBound))
        << left.size() << " processes of the killed browser are still running";

    killed = run.pid();
    run.Crash();
    run.Reap();
  }
}

}  // namespace
