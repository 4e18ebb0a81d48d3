// The real tarnwick on an X server: a Ctrl+Shift chord typed as quickly as a hand types it,
// Shift and Ctrl up right after the key, acts as that chord and not as the Ctrl chord of the
// same key: Ctrl+Shift+T reopens the tab just closed instead of opening a new one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::TitledPage;
using host_testing::XvfbBrowser;

constexpr TitledPage kPages[] = {{"/alder", "Alder page", 0x2E8B57}, {"/birch", "Birch page", 0x4682B4}};

int ShownPage(const XvfbBrowser& browser) { return host_testing::ShownPageOf(browser, kPages); }

bool WaitForPage(const XvfbBrowser& browser, int page) {
  return browser.WaitForTitle([&](const std::string& t) { return t.find(kPages[page].title) != std::string::npos; });
}

TEST(ChordsOnXvfb, CtrlShiftTTypedQuicklyReopensTheTabJustClosed) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  browser.pages().AddPage(kPages[0].path, host_testing::ColouredPage(kPages[0].title, kPages[0].colour));
  browser.pages().AddPage(kPages[1].path, host_testing::ColouredPage(kPages[1].title, kPages[1].colour));
  const std::string first = browser.pages().Url(kPages[0].path), second = browser.pages().Url(kPages[1].path);
  ASSERT_EQ(browser.InstallAndStart("", {first, second}), "");
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    return browser.Session().find(host_testing::AsInSession(second)) != std::string::npos && ShownPage(browser) >= 0;
  })) << browser.Title();
  ASSERT_TRUE(browser.FocusMainWindow());
  const int closed = ShownPage(browser);
  ASSERT_TRUE(browser.Keys({"ctrl+w"}));
  ASSERT_TRUE(WaitForPage(browser, 1 - closed)) << "Ctrl+W did not close " << kPages[closed].title;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    return browser.Session().find(host_testing::AsInSession(closed == 0 ? first : second)) == std::string::npos;
  })) << browser.Session();
  ASSERT_TRUE(browser.Keys({"ctrl+shift+t"}));
  std::string last;
  EXPECT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find(kPages[closed].title) != std::string::npos; }, &last))
      << "Ctrl+Shift+T showed " << last;
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  EXPECT_NE(browser.Session().find(host_testing::AsInSession(closed == 0 ? first : second)), std::string::npos)
      << browser.Session();
}

}  // namespace
