// The real tarnwick killed outright (a crash, the OOM killer) and started again at once by its
// user: the new start shows the restored page every time, however soon it follows the kill, and
// nothing of the killed browsers (their engine stand-ins, chromium and its helpers) stays behind;
// what the user did a few seconds before the kill (a tab closed, a page visited) is not undone.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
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
  const std::string text = host_testing::ReadProcessFile(pid, "stat");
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

// The engine stand-ins of a run's session: the processes whose program is "chrome.exe".
std::vector<pid_t> EnginesOf(pid_t session) {
  std::vector<pid_t> engines;
  for (pid_t member : LiveMembers(session)) {
    const std::string command = host_testing::ReadProcessFile(member, "cmdline");
    const std::string program = command.substr(0, command.find('\0'));
    if (program.ends_with("chrome.exe")) engines.push_back(member);
  }
  return engines;
}

// Killed as a crash ends it, the program alone, at once. With `engineHangs`, its engine stand-in
// is held first, as one that hung was seen still running long after: it never gets to end by
// itself, nor its chromium.
void Crash(pid_t program, bool engineHangs) {
  if (engineHangs)
    for (pid_t engine : EnginesOf(program)) ::kill(engine, SIGSTOP);
  ::kill(program, SIGKILL);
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

// The first shown window that `wanted` takes, looked for through the server's list of shown
// windows, which passes over a window that goes while it is read: the killed browsers' windows
// go at any moment here, and a walk that stopped on one would end the test.
std::optional<tw::testing::XvfbServer::ShownWindow> WaitForShown(
    tw::testing::XvfbServer& server, const std::function<bool(const tw::testing::XvfbServer::ShownWindow&)>& wanted) {
  std::optional<tw::testing::XvfbServer::ShownWindow> found;
  host_testing::WaitUntilSeen([&] {
    for (const auto& shown : server.ShownWindows())
      if (wanted(shown)) found = shown;
    return found.has_value();
  });
  return found;
}

std::string TitleOf(tw::testing::XvfbServer& server, unsigned long window) {
  if (auto title = server.TextProperty(window, "_NET_WM_NAME")) return *title;
  return server.TextProperty(window, "WM_NAME").value_or("");
}

RECT PageAreaOf(const RECT& window) {
  return RECT{window.left + 8, window.top + host_testing::kCaptionLineHeight + 50, window.right - 8, window.bottom - 30};
}

TEST(CrashRestartOnXvfb, ABrowserStartedAgainAtOnceAfterAKillShowsItsPageAndNothingOfTheKilledOneIsLeft) {
  // Every other kill leaves an engine that hung behind; the others leave one that must end with
  // its browser.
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
  unsigned long killedWindow = browser.window();
  Crash(killed, true);
  // The server drops a killed program's windows the moment its connection goes; their names
  // may come again for the next program's, so the next start looks only after that.
  auto windowGone = [&] { return host_testing::WaitUntilSeen([&] { return !server.TopLevelPresent(killedWindow); }); };
  ASSERT_TRUE(windowGone());
  std::vector<std::unique_ptr<ProgramStart>> runs;
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("start " + std::to_string(round) + " after a kill");
    runs.push_back(std::make_unique<ProgramStart>(server, browser.profile()));
    ProgramStart& run = *runs.back();
    ASSERT_GT(run.pid(), 0);
    // From the second unclean end in a row on, the start asks first; the user takes the default,
    // restoring the tabs.
    if (round >= 2) {
      const auto box = WaitForShown(server, [](const auto& shown) { return shown.name == RestoreBoxCaption(); });
      ASSERT_TRUE(box) << run.errors();
      // Enter once the box shows: the box has the keyboard from its first look on.
      ASSERT_TRUE(server.Xdotool({"key", "Return"}));
      ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !server.TopLevelPresent(box->window); }))
          << "the restore box stayed";
    }
    // The new main window where the settings place it.
    const auto shownMain = WaitForShown(server, [&](const auto& shown) {
      return std::abs(shown.rect.left - host_testing::kSavedPlacement.left) <= 2 &&
             std::abs(shown.rect.top - host_testing::kSavedPlacement.top) <= 2 && shown.name.starts_with("Tarnwick");
    });
    ASSERT_TRUE(shownMain) << run.errors();
    const std::optional<unsigned long> window = shownMain->window;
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

    // Nothing of the killed browser runs on: what hung was ended by this start, the rest ended
    // by itself.
    std::vector<pid_t> left;
    EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return (left = LiveMembers(killed)).empty(); }, kLeftoversBound))
        << left.size() << " processes of the killed browser are still running";
    // Only now is the killed run reaped: its output stays open as long as an engine it left
    // hanging holds it, and that engine is this start's to end.
    if (runs.size() >= 2) runs[runs.size() - 2]->Reap();

    killed = run.pid();
    killedWindow = *window;
    Crash(killed, round % 2 == 0);
    ASSERT_TRUE(windowGone());
  }
}

// Whether a file of the profile names the address, written plain or with its slashes escaped.
bool Names(const std::string& text, const std::string& address) {
  return text.find(address) != std::string::npos || text.find(host_testing::AsInSession(address)) != std::string::npos;
}

// Where a page's thumbnail stands in the caption line: the bounds of the pixels of its colour,
// shown whole or dimmed (a tab in the background), when there are enough of them for a thumbnail.
std::optional<RECT> ThumbnailOf(const tw::testing::ScreenPixels& shot, const RECT& window, std::uint32_t rgb) {
  auto dim = [](std::uint32_t c) {
    auto channel = [&](int shift) { return std::uint32_t(((c >> shift) & 0xFF) * 0.88) << shift; };
    return channel(16) | channel(8) | channel(0);
  };
  RECT box{window.right, window.bottom, window.left, window.top};
  long found = 0;
  const int bottom = std::min<int>(window.top + host_testing::kCaptionLineHeight, shot.height);
  for (int y = std::max<int>(window.top, 0); y < bottom; ++y)
    for (int x = std::max<int>(window.left, 0); x < std::min<int>(window.right, shot.width); ++x) {
      const std::uint32_t pixel = shot.At(x, y);
      if (!host_testing::NearColour(pixel, rgb, 30) && !host_testing::NearColour(pixel, dim(rgb), 30)) continue;
      ++found;
      box.left = std::min<LONG>(box.left, x);
      box.right = std::max<LONG>(box.right, x + 1);
      box.top = std::min<LONG>(box.top, y);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  if (found < 8 * 38) return std::nullopt;
  return box;
}

TEST(CrashRestartOnXvfb, ATabClosedWithAMiddleClickAndAPageVisitedStayThatWayAfterAKill) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  constexpr std::uint32_t kGoneColour = 0xC0392B, kVisitedColour = 0xD4AC0D;
  browser.pages().AddPage("/gone", host_testing::ColouredPage("Gone", kGoneColour));
  browser.pages().AddPage("/kept", host_testing::ColouredPage("Kept", kPageColour));
  browser.pages().AddPage("/visited", host_testing::ColouredPage("Visited", kVisitedColour));
  const std::string gone = browser.pages().Url("/gone"), kept = browser.pages().Url("/kept"),
                    visited = browser.pages().Url("/visited");
  ASSERT_EQ(browser.InstallAndStart("", {gone, kept}), "");
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("[Kept]") != std::string::npos; }));
  ASSERT_TRUE(host_testing::WaitUntilSeen(
      [&] { return browser.Session().find(host_testing::AsInSession(gone)) != std::string::npos; }))
      << browser.Session();
  // A tab of the start gets its page when first shown: the user looks at it once and comes back.
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+shift+Tab"}));
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("[Gone]") != std::string::npos; }));
  ASSERT_TRUE(browser.Keys({"ctrl+Tab"}));
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("[Kept]") != std::string::npos; }));

  // The tab in the background closed with the middle button on its thumbnail.
  std::optional<RECT> thumbnail;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto window = browser.WindowRectangle();
    const auto shot = browser.Capture();
    return window && shot && (thumbnail = ThumbnailOf(*shot, *window, kGoneColour));
  })) << "the background tab's thumbnail never showed";
  ASSERT_TRUE(browser.Click(POINT{(thumbnail->left + thumbnail->right) / 2, (thumbnail->top + thumbnail->bottom) / 2}, 2));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto window = browser.WindowRectangle();
    const auto shot = browser.Capture();
    return window && shot && !ThumbnailOf(*shot, *window, kGoneColour);
  })) << "the thumbnail stayed";

  // A page visited, opened by a second start as a link from another program opens.
  tw::testing::ChildProcess second(TARNWICK_PROGRAM_PATH, {"--profile", browser.profile().string(), visited},
                                   {.environment = browser.server().ChildEnvironment(), .readErrors = true});
  EXPECT_EQ(second.Finish(host_testing::kSeenBound), std::optional<int>(0)) << second.errors();
  ASSERT_TRUE(
      browser.WaitForTitle([](const std::string& title) { return title.find("[Visited]") != std::string::npos; }));

  // Both are on disk within seconds, as the session's other changes are.
  auto history = [&] { return host_testing::FileContents(host_testing::FindFile(browser.profile(), "lastvisited.json")); };
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    return browser.Session().find(host_testing::AsInSession(gone)) == std::string::npos &&
           browser.Session().find(host_testing::AsInSession(visited)) != std::string::npos;
  })) << browser.Session();
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    return Names(history(), visited);
  })) << history();

  // Killed, and started again: the closed tab stays closed and the visit is in the history.
  browser.Stop();
  ASSERT_EQ(browser.Start(), "");
  EXPECT_TRUE(
      browser.WaitForTitle([](const std::string& title) { return title.find("[Visited]") != std::string::npos; }));
  EXPECT_EQ(browser.Session().find(host_testing::AsInSession(gone)), std::string::npos) << browser.Session();
  EXPECT_TRUE(Names(history(), visited)) << history();
}

}  // namespace
