// The real tarnwick on an X server with its input helper: the helper runs with the browser's
// process and channel and ends with it, and a chord typed into the view of another program
// inside the main window runs its action only when the user lets shortcuts reach such views.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "XvfbBrowser.h"
#include "platform/testing/ChildProcess.h"
#include "platform/user.h"

namespace {

namespace fs = std::filesystem;
using host_testing::XvfbBrowser;

// The input helper the browser of process `browser` started: the process whose program is
// "tarnwick_tp.exe" with that process and its channel as its arguments; 0 while there is none.
pid_t HelperOf(pid_t browser) {
  std::error_code error;
  const std::string expected = std::to_string(browser) + '\0' + "TarnwickTP_MainProc" + std::to_string(browser);
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = pid_t(std::stol(name));
    const std::string command = host_testing::ReadProcessFile(pid, "cmdline");
    const std::size_t end = command.find('\0');
    if (end == std::string::npos || !command.substr(0, end).ends_with("/tarnwick_tp.exe")) continue;
    if (command.compare(end + 1, expected.size(), expected) == 0) return pid;
  }
  return 0;
}

bool Gone(pid_t pid) {
  const std::string stat = host_testing::ReadProcessFile(pid, "stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0;
}

TEST(InputHelperOnXvfb, TheHelperRunsWithTheBrowsersProcessAndEndsWithIt) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok());
  ASSERT_EQ(browser.InstallAndStart(), "");
  pid_t helper = 0;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (helper = HelperOf(browser.pid())) != 0; }))
      << "no tarnwick_tp.exe with the browser's process";
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  // The close button, the last of the caption's buttons at the top right.
  ASSERT_TRUE(browser.Click(POINT{window->right - 23, window->top + 18}));
  EXPECT_EQ(browser.WaitForEnd(), 0) << browser.errors();
  // It looks for the browser's end every few milliseconds.
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Gone(helper); }, std::chrono::seconds(2)));
}

TEST(InputHelperOnXvfb, F5TypedIntoAnotherProgramsViewReloadsThePageOnlyWithGlobalShortcuts) {
  for (const bool global : {true, false}) {
    SCOPED_TRACE(global ? "GlobalShortcut on" : "GlobalShortcut off");
    XvfbBrowser browser;
    ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
    std::atomic<int> loads{0};
    browser.pages().SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
      if (request.target != "/count") return std::nullopt;
      return tw::standins::LoopbackHttpServer::MakeResponse(
          200, host_testing::ColouredPage("Load " + std::to_string(++loads), 0x6B8E23), "", "text/html; charset=utf-8");
    });
    const std::string settings = global ? "[ClientSetting]\r\nGlobalShortcut=\"true\"\r\n" : "";
    ASSERT_EQ(browser.InstallAndStart(settings, {browser.pages().Url("/count")}), "");
    ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Load 1") != std::string::npos; }));
    const std::optional<RECT> window = browser.WindowRectangle();
    const std::optional<RECT> page = browser.PageArea();
    ASSERT_TRUE(window && page);
    // The other program's view over the page, as a plug-in shows its own window there.
    const POINT at{page->left - window->left + 60, page->top - window->top + 60};
    tw::testing::ChildProcess view(
        tw::testing::TestProgramFolder() + "/ViewProgram",
        {"AVL_AVView", "into", "MainWindow", std::to_string(at.x), std::to_string(at.y), "200", "150"},
        {.readOutput = true, .writeInput = true});
    const std::optional<std::string> handle = view.ReadLine();
    ASSERT_TRUE(handle) << "the view did not start";
    const HWND viewWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoul(*handle)));
    const POINT middle{window->left + at.x + 100, window->top + at.y + 75};
    const auto seen = [&](const std::string& wanted) {
      while (std::optional<std::string> line = view.ReadLine())
        if (line->rfind(wanted, 0) == 0) return true;
      return false;
    };
    ASSERT_TRUE(browser.Click(middle));
    ASSERT_TRUE(seen("WM_LBUTTONUP")) << "the click did not reach the view";
    // The view took the keyboard in its process; the browser learns it on its own time, and a key
    // typed sooner would still be the browser's.
    const DWORD mainThread = GetWindowThreadProcessId(FindWindowW(u"MainWindow", nullptr), nullptr);
    ASSERT_NE(mainThread, 0u) << "no main window among the user's windows";
    GUITHREADINFO info{sizeof info};
    ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
      info = GUITHREADINFO{sizeof info};
      return GetGUIThreadInfo(mainThread, &info) && info.hwndFocus == viewWindow;
    })) << "the browser does not see the keyboard in the view, but in "
        << reinterpret_cast<std::uintptr_t>(info.hwndFocus);
    ASSERT_TRUE(browser.Xdotool({"key", "F5"}));
    if (global) {
      EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Load 2") != std::string::npos; }))
          << "F5 did not reload the page";
      // The view's next message is the click after it: the key never reached it.
      ASSERT_TRUE(browser.Xdotool({"click", "1"}));
      std::optional<std::string> next = view.ReadLine();
      EXPECT_TRUE(next && next->rfind("WM_LBUTTONDOWN", 0) == 0) << (next ? *next : "nothing");
    } else {
      EXPECT_TRUE(seen("WM_KEYDOWN 116")) << "F5 did not reach the view";
      EXPECT_EQ(loads.load(), 1);
      EXPECT_NE(browser.Title().find("Load 1"), std::string::npos) << browser.Title();
    }
    view.CloseInput();
    EXPECT_EQ(view.Wait(), 0);
    EXPECT_EQ(browser.Close(), 0) << browser.errors();
  }
}

}  // namespace
