// The real tarnwick ended by a signal, as a user's kill or the end of the desktop session ends
// it: what it had not yet written (the addresses typed into the field, kept in the user
// settings) is written, and it exits normally.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>

#include "LoopbackHttpServer.h"
#include "XvfbBrowser.h"

namespace {

using host_testing::XvfbBrowser;

constexpr std::uint32_t kStartColour = 0x6A5ACD;
constexpr double kMostOfTheArea = 0.6;

class SessionEndOnXvfb : public ::testing::TestWithParam<int> {};

TEST_P(SessionEndOnXvfb, ASignalledBrowserWritesItsSettingsAndExitsNormally) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/start", host_testing::ColouredPage("Start", kStartColour));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/start")}), "");
  const std::optional<RECT> page = browser.PageArea();
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(page && window);
  const auto start = browser.WaitForColour(*page, kStartColour, kMostOfTheArea);
  ASSERT_TRUE(start && *start >= kMostOfTheArea) << (start ? *start : -1.0);

  // A typed address lives in the running browser until it writes its user settings.
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(host_testing::OpenAddressField(browser, *window, [&] { return browser.Keys({"ctrl+l"}); }))
      << "the field did not open";
  const std::string typed = browser.pages().Url("/page/typed");
  ASSERT_TRUE(browser.Type(typed));
  ASSERT_TRUE(browser.Keys({"Return"}));
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("typed") != std::string::npos; }));
  ASSERT_EQ(host_testing::FileContents(browser.UserSettings()).find("SD0=\"" + typed + "\""), std::string::npos)
      << "written before the end: the test shows nothing";

  ASSERT_EQ(::kill(browser.pid(), GetParam()), 0);
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  const std::string settings = host_testing::FileContents(browser.UserSettings());
  EXPECT_NE(settings.find("SD0=\"" + typed + "\""), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(BySigtermAndBySigint, SessionEndOnXvfb, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Sigterm" : "Sigint"; });

}  // namespace
