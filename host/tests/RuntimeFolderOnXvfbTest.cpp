// The runtime folder in memory (named objects, sections, window sockets, input markers) after
// the real tarnwick with a page: a browser closed as a user closes it leaves nothing there, and
// what a killed run left goes with the next start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "XvfbBrowser.h"
#include "platform/root.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

namespace fs = std::filesystem;

using host_testing::kCaptionMiddle;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x2E8B57;
constexpr double kMostOfTheArea = 0.6;

// The browser's runs get a platform root of their own, and with it a runtime folder that no
// process of this test uses: what is in it is the runs'.
class BrowserRuntimeFolder {
 public:
  BrowserRuntimeFolder() : folder_(tw::PlatformRuntimeFolder("")) { tw::ResetPlatformState(); }
  const std::string& path() const { return folder_; }

  // Every file in it (not the folders), by path and inode, so that a file made again under
  // the same name is told from the one left behind.
  std::set<std::pair<std::string, ino_t>> Files() const {
    std::set<std::pair<std::string, ino_t>> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        files.emplace(it->path().lexically_relative(folder_).string(), st.st_ino);
    }
    return files;
  }
  std::string Listing() const {
    std::string text;
    for (const auto& [name, inode] : Files()) text += "\n  " + name;
    return text;
  }

 private:
  tw::testing::ScopedPlatformRoot root_;
  std::string folder_;
};

bool WaitForThePagesTitle(const XvfbBrowser& browser) {
  return browser.WaitForTitle([](const std::string& title) { return title.find("[Green]") != std::string::npos; });
}

std::string StartWithPage(XvfbBrowser& browser, const std::string& address) {
  if (std::string failed = browser.InstallAndStart("", {address}); !failed.empty()) return failed;
  if (!WaitForThePagesTitle(browser)) return "the page's title never came";
  const std::optional<RECT> page = browser.PageArea();
  if (!page) return "no page area";
  const std::optional<double> shown = browser.WaitForColour(*page, kPageColour, kMostOfTheArea);
  return shown && *shown >= kMostOfTheArea ? "" : "the page was not shown";
}

// The close button at the caption's right end, as a user closes the browser.
bool ClickTheCloseButton(XvfbBrowser& browser) {
  const std::optional<RECT> window = browser.WindowRectangle();
  return window && browser.Click(POINT{window->right - 1 - 23, window->top + kCaptionMiddle});
}

TEST(RuntimeFolderOnXvfb, ABrowserClosedWithItsCloseButtonLeavesNothingInTheRuntimeFolder) {
  BrowserRuntimeFolder runtime;
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/green", host_testing::ColouredPage("Green", kPageColour));
  ASSERT_EQ(StartWithPage(browser, browser.pages().Url("/green")), "");
  const std::string socket = runtime.path() + "/user-sockets/" + std::to_string(browser.pid()) + ".sock";
  EXPECT_TRUE(fs::exists(socket)) << "the run does not use this folder:" << runtime.Listing();
  browser.SaveScreenshot(browser.folder() / "runtime-folder.png");

  ASSERT_TRUE(ClickTheCloseButton(browser));
  ASSERT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  // The program's engine processes end just after it.
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !fs::exists(runtime.path()); }))
      << "left in " << runtime.path() << ":" << runtime.Listing();
}

TEST(RuntimeFolderOnXvfb, WhatAKilledRunLeftInTheRuntimeFolderGoesWithTheNextStart) {
  BrowserRuntimeFolder runtime;
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  const std::string address = browser.pages().Url("/green");
  browser.pages().AddPage("/green", host_testing::ColouredPage("Green", kPageColour));
  ASSERT_EQ(StartWithPage(browser, address), "");
  const std::string killedSocket = runtime.path() + "/user-sockets/" + std::to_string(browser.pid()) + ".sock";

  browser.Stop();  // the program and every process it started, killed at once
  const auto left = runtime.Files();
  ASSERT_TRUE(fs::exists(killedSocket)) << "the kill left nothing to clear:" << runtime.Listing();

  ASSERT_EQ(browser.Start({address}), "");
  ASSERT_TRUE(WaitForThePagesTitle(browser));
  EXPECT_FALSE(fs::exists(killedSocket));
  // The folder's own presence file and the objects' guard serve the new run as they served the
  // old; every other file of the killed run is gone.
  for (const auto& file : runtime.Files()) {
    if (file.first == ".presence" || file.first == "objects/.guard") continue;
    EXPECT_EQ(left.count(file), 0u) << file.first << " is still the killed run's";
  }

  ASSERT_TRUE(ClickTheCloseButton(browser));
  ASSERT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !fs::exists(runtime.path()); }))
      << "left in " << runtime.path() << ":" << runtime.Listing();
}

}  // namespace
