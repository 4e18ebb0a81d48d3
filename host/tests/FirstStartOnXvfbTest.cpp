// The real tarnwick's first start on a fresh profile, as every new user meets it: where the
// build's own site is on a name nobody can reach, no page of it is opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "XvfbBrowser.h"
#include "core_library/Contract.h"

namespace {

using host_testing::XvfbBrowser;

// The tabs the saved session names.
int TabsIn(const std::string& session) {
  int count = 0;
  for (std::size_t at = session.find("\"uri\""); at != std::string::npos; at = session.find("\"uri\"", at + 1)) ++count;
  return count;
}

TEST(FirstStartOnXvfb, AFreshProfileOpensNoPageOfTheBuildsUnreachableSite) {
  const std::string domain = kContractDomain;
  const bool reserved = domain.ends_with(".example") || domain.ends_with(".invalid") || domain.ends_with(".test") ||
                        domain.ends_with(".localhost");
  if (!reserved) GTEST_SKIP() << "the build's own site can be reached";
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_EQ(browser.InstallAndStart(), "");
  // One tab, blank: no page of the build's site (the first-run pages, a home page on it) is
  // opened, so none names itself in the title.
  std::string title;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !(title = browser.Title()).empty(); }));
  EXPECT_EQ(title.find(kContractDomain), std::string::npos) << title;
  // Painted: the window no longer shows the screen's black.
  const auto window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, *window, 0x000000, 8) < 0.5;
  }));
  if (const char* folder = std::getenv("TARNWICK_TEST_SCREENSHOTS"))
    browser.SaveScreenshot(std::string(folder) + "/first-start.png");
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const std::string session = browser.Session();
  EXPECT_EQ(session.find(kContractDomain), std::string::npos) << session;
  EXPECT_LE(TabsIn(session), 1) << session;
}

}  // namespace
