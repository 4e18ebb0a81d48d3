// Key chords as a user types them on an X server into the page, whose window belongs to the
// engine's process: Alt+Left goes back instead of reaching the page and F5 loads it again, each
// seen on the screen, in the caption and in the session file.
#include <gtest/gtest.h>

#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::AsInSession;
using host_testing::ShareNear;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kColourA = 0x2E8B57;
constexpr std::uint32_t kColourB = 0x8B2E57;
constexpr double kCovered = 0.9;

// Page A counts its loads in its title ("A 1", "A 2"); the whole page is a link to B.
constexpr char kPageA[] =
    "<!DOCTYPE html><html><head><title>A</title><style>html,body{margin:0;height:100%;background:#2E8B57}"
    "a{position:fixed;left:0;top:0;right:0;bottom:0}</style></head><body><a href=\"/b\"></a><script>"
    "var n=(+localStorage.getItem('loads')||0)+1;localStorage.setItem('loads',n);document.title='A '+n;"
    "</script></body></html>";

bool Shows(const XvfbBrowser& browser, RECT area, std::uint32_t colour) {
  const auto shot = browser.Capture();
  return shot && ShareNear(*shot, area, colour) >= kCovered;
}

TEST(InputOnXvfb, ShortcutsTypedInThePageRunTheirActionsInsteadOfReachingIt) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  browser.pages().AddPage("/a", kPageA);
  browser.pages().AddPage("/b", host_testing::ColouredPage("B", kColourB));
  const std::string a = browser.pages().Url("/a");
  ASSERT_EQ(browser.InstallAndStart("", {a}), "");
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("A 1") != std::string::npos; }, &title)) << title;
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const POINT middle{(area->left + area->right) / 2, (area->top + area->bottom) / 2};
  ASSERT_TRUE(browser.Click(middle));
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("B") != std::string::npos; }, &title)) << title;

  // Ctrl+T shows a new tab, whose blank page covers B; Ctrl+W closes it and B is back.
  ASSERT_TRUE(browser.Click(middle));
  ASSERT_TRUE(browser.Keys({"ctrl+t"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, 0xFFFFFF); })) << "no new tab shown";
  ASSERT_TRUE(browser.Keys({"ctrl+w"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourB); })) << "B is not back";

  // In the page, which has the keyboard after a click: the chord goes back instead of reaching it.
  ASSERT_TRUE(browser.Click(middle));
  ASSERT_TRUE(browser.Keys({"alt+Left"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourA); })) << "A not shown";
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("A ") != std::string::npos; }, &title)) << title;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return browser.Session().find(AsInSession(a)) != std::string::npos; }))
      << browser.Session();
  const std::string before = title.substr(title.find("A "), 3);
  ASSERT_TRUE(browser.Keys({"F5"}));
  EXPECT_TRUE(browser.WaitForTitle(
      [&](const std::string& t) { return t.find("A ") != std::string::npos && t.substr(t.find("A "), 3) != before; },
      &title))
      << title;
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
