// The real tarnwick on an X server: the restart action, bound to a chord as a user binds it in the
// keyboard options, ends the browser and starts it again on the same profile, which shows the
// tabs it had with the same tab in front.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::TitledPage;
using host_testing::XvfbBrowser;

constexpr TitledPage kPages[] = {{"/alder", "Alder page", 0x2E8B57}, {"/birch", "Birch page", 0x4682B4}};

int ShownPage(const XvfbBrowser& browser) { return host_testing::ShownPageOf(browser, kPages); }

TEST(RestartOnXvfb, TheRestartActionEndsTheBrowserAndStartsItAgainOnItsProfileWithItsTabs) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  for (const TitledPage& page : kPages) browser.pages().AddPage(page.path, host_testing::ColouredPage(page.title, page.colour));
  const std::string first = browser.pages().Url(kPages[0].path), second = browser.pages().Url(kPages[1].path);
  ASSERT_EQ(browser.InstallAndStart("[ShortcutAction1]\r\nCtrl + Shift + Y=Restart\r\n", {first, second}), "");
  const auto bothSaved = [&] {
    const std::string session = browser.Session();
    return session.find(host_testing::AsInSession(first)) != std::string::npos &&
           session.find(host_testing::AsInSession(second)) != std::string::npos;
  };
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return bothSaved() && ShownPage(browser) >= 0; })) << browser.Title();
  const int shown = ShownPage(browser);
  const pid_t before = browser.pid();

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+shift+y"}));
  ASSERT_EQ(browser.FollowRestart(), "");
  EXPECT_NE(browser.pid(), before);
  std::string last;
  EXPECT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find(kPages[shown].title) != std::string::npos; }, &last))
      << "the browser started again shows " << last;
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto seen = browser.WaitForColour(*area, kPages[shown].colour, 0.5);
  EXPECT_TRUE(seen && *seen >= 0.5) << "the page in front is not drawn in the page area";
  EXPECT_TRUE(bothSaved()) << browser.Session();

  EXPECT_EQ(browser.Close(), XvfbBrowser::kEndedWithoutStatus) << browser.errors();
  EXPECT_FALSE(browser.running());
  EXPECT_TRUE(bothSaved()) << browser.Session();
}

}  // namespace
