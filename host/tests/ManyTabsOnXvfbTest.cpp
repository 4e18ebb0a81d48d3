// Many addresses at once, with the real tarnwick, the engine stand-in and chromium on an X
// server: given on the command line or handed over by a second start, they open as tabs, the
// last in front with its page, and every other tab gets its page only when the user first shows
// it, so that hundreds of addresses do not start hundreds of pages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/testing/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

constexpr int kAddressCount = 200;
// A page that is one coloured field covers the page area but for its edges.
constexpr double kCovered = 0.95;
// The pages a user was shown, and chromium's own few (a spare renderer, its own pages) besides:
// far below one for each tab.
constexpr std::size_t kFewRenderers = 8;
constexpr int kFewRequests = 12;

// The command lines of chromium's renderer processes among the processes of the run (the
// program's session).
std::vector<std::string> RenderersOf(pid_t session) {
  std::vector<std::string> renderers;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    const pid_t pid = pid_t(std::stol(name));
    const std::string stat = host_testing::ReadProcessFile(pid, "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = '?';
    long parent = 0, group = 0, member = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", &state, &parent, &group, &member) != 4) continue;
    if (member != session || state == 'Z') continue;
    std::string command = host_testing::ReadProcessFile(pid, "cmdline");
    std::replace(command.begin(), command.end(), '\0', ' ');
    if (command.find("--type=renderer") != std::string::npos) renderers.push_back(command);
  }
  return renderers;
}

std::string Listed(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line.substr(0, 300) + "\n";
  return text;
}

struct Pages {
  std::vector<std::string> addresses;
};

// Neighbouring tabs differ in colour, none of them the frame's.
constexpr std::uint32_t kColours[] = {0xC0392B, 0x2471A3, 0xD4AC0D, 0x7D3C98, 0x17A589, 0xCA6F1E};
std::uint32_t ColourOf(int index) { return kColours[std::size_t(index) % std::size(kColours)]; }

// Pages "/tabN" titled "Tab N", for N from `first` on.
Pages AddPages(XvfbBrowser& browser, int first, int count) {
  Pages pages;
  for (int i = first; i < first + count; ++i) {
    const std::string path = "/tab" + std::to_string(i);
    browser.pages().AddPage(path, host_testing::ColouredPage("Tab " + std::to_string(i), ColourOf(i)));
    pages.addresses.push_back(browser.pages().Url(path));
  }
  return pages;
}

bool ShowsTab(XvfbBrowser& browser, const RECT& area, int index) {
  const std::string wanted = "[Tab " + std::to_string(index) + "]";
  std::string title;
  if (!browser.WaitForTitle([&](const std::string& t) { return t.find(wanted) != std::string::npos; }, &title)) {
    ADD_FAILURE() << "the title never named tab " << index << ": " << title;
    return false;
  }
  const auto shown = browser.WaitForColour(area, ColourOf(index), kCovered);
  if (shown && *shown >= kCovered) return true;
  ADD_FAILURE() << "the page of tab " << index << " is not in the page area";
  return false;
}

// The session file names every page: every address became a tab.
bool SessionNamesAll(const XvfbBrowser& browser, const Pages& pages) {
  return host_testing::WaitUntilSeen([&] {
    const std::string session = browser.Session();
    return std::all_of(pages.addresses.begin(), pages.addresses.end(), [&](const std::string& address) {
      return session.find(host_testing::AsInSession(address) + "\"") != std::string::npos;
    });
  });
}

TEST(ManyTabsOnXvfb, HundredsOfAddressesOpenAsTabsWhosePagesLoadOnlyWhenShown) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  const Pages started = AddPages(browser, 0, kAddressCount);
  ASSERT_EQ(browser.InstallAndStart("", started.addresses), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  ASSERT_TRUE(ShowsTab(browser, *area, kAddressCount - 1)) << "the last address given comes to the front";
  ASSERT_TRUE(SessionNamesAll(browser, started)) << browser.Session();
  const auto renderers = RenderersOf(browser.pid());
  EXPECT_LE(renderers.size(), kFewRenderers) << Listed(renderers);
  EXPECT_LE(browser.pages().requests(), kFewRequests) << "pages of tabs never shown were fetched";

  // The tab before the last is shown for the first time: its page loads now.
  ASSERT_TRUE(browser.Keys({"ctrl+shift+Tab"}));
  EXPECT_TRUE(ShowsTab(browser, *area, kAddressCount - 2));

  // A second start hands over as many again; the running browser treats them alike.
  const Pages handed = AddPages(browser, kAddressCount, kAddressCount);
  std::vector<std::string> arguments{"--profile", browser.profile().string()};
  arguments.insert(arguments.end(), handed.addresses.begin(), handed.addresses.end());
  tw::testing::ChildProcess second(TARNWICK_PROGRAM_PATH, arguments,
                                   {.environment = browser.server().ChildEnvironment(), .readErrors = true});
  EXPECT_EQ(second.Finish(host_testing::kSeenBound), 0) << second.errors();
  EXPECT_TRUE(ShowsTab(browser, *area, 2 * kAddressCount - 1));
  EXPECT_TRUE(SessionNamesAll(browser, handed)) << browser.Session();
  const auto more = RenderersOf(browser.pid());
  EXPECT_LE(more.size(), kFewRenderers) << Listed(more);
  EXPECT_LE(browser.pages().requests(), 2 * kFewRequests) << "pages of handed-over tabs never shown were fetched";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
