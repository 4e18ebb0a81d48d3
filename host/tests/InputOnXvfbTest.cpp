// Key chords as a user types them on an X server into the page, whose window belongs to the
// engine's process: Alt+Left goes back instead of reaching the page and F5 loads it again; and
// mouse gestures drawn with the right button over the page: each seen on the screen, in the
// caption and in the session file.
#include <gtest/gtest.h>

#include <string>

#include "LoopbackHttpServer.h"
#include "XvfbBrowser.h"

namespace {

using host_testing::AsInSession;
using host_testing::ShareNear;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kColourA = 0x2E8B57;
constexpr std::uint32_t kColourB = 0x8B2E57;
constexpr std::uint32_t kColourC = 0x2E578B;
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

// Serves pages A, B and C and starts the program on A, with new tabs opening C (a blank one is
// not kept in the session); empty when A came up, else what went wrong.
std::string StartOnPageA(XvfbBrowser& browser) {
  browser.pages().AddPage("/a", kPageA);
  browser.pages().AddPage("/b", host_testing::ColouredPage("B", kColourB));
  browser.pages().AddPage("/c", host_testing::ColouredPage("C", kColourC));
  const std::string settings =
      "[ClientSetting]\r\nNewTab=\"newtab_homepage\"\r\nHomePage=\"" + browser.pages().Url("/c") + "\"\r\n";
  if (std::string failed = browser.InstallAndStart(settings, {browser.pages().Url("/a")}); !failed.empty()) return failed;
  std::string title;
  if (!browser.WaitForTitle([](const std::string& t) { return t.find("A 1") != std::string::npos; }, &title))
    return "page A not shown: " + title;
  // The user clicks into the page once it shows: before that the page area has no page to click.
  const auto area = browser.PageArea();
  if (!area || !host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourA); }))
    return "page A's colour not on the screen";
  return "";
}

// The tabs of every group in the session file (each listed once by its id).
std::size_t SessionTabs(const XvfbBrowser& browser) {
  const std::string session = browser.Session();
  std::size_t count = 0;
  for (std::size_t at = session.find("\"tab-id\""); at != std::string::npos; at = session.find("\"tab-id\"", at + 1)) ++count;
  return count;
}

// The session file holds this many tabs, once it was saved (every 5 s while something changed).
bool SessionHoldsTabs(const XvfbBrowser& browser, std::size_t tabs) {
  return host_testing::WaitUntilSeen([&] { return SessionTabs(browser) == tabs; });
}

// Draws a gesture with the right button from `from` through each step (screen pixels apart).
bool DrawGesture(XvfbBrowser& browser, POINT from, std::initializer_list<POINT> steps) {
  std::vector<std::string> arguments{"mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown", "3"};
  POINT at = from;
  for (const POINT& step : steps) {
    // In a few moves, as a hand draws it.
    for (int part = 1; part <= 4; ++part)
      for (const std::string& word : {std::string("sleep"), std::string("0.02"), std::string("mousemove"),
                                      std::to_string(at.x + step.x * part / 4), std::to_string(at.y + step.y * part / 4)})
        arguments.push_back(word);
    at = POINT{at.x + step.x, at.y + step.y};
  }
  arguments.insert(arguments.end(), {"sleep", "0.05", "mouseup", "3"});
  return browser.Xdotool(arguments);
}

TEST(InputOnXvfb, ShortcutsTypedInThePageRunTheirActionsInsteadOfReachingIt) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(StartOnPageA(browser), "");
  const std::string a = browser.pages().Url("/a");
  const std::string c = browser.pages().Url("/c");
  std::string title;
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const POINT middle{(area->left + area->right) / 2, (area->top + area->bottom) / 2};
  ASSERT_TRUE(browser.Click(middle));
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("B") != std::string::npos; }, &title)) << title;

  // Ctrl+T shows a new tab, whose page C covers B, and the saved session has it; Ctrl+W closes
  // it and B is back.
  const std::string b = browser.pages().Url("/b");
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return browser.Session().find(AsInSession(b)) != std::string::npos; }));
  const std::size_t tabs = SessionTabs(browser);
  ASSERT_TRUE(browser.Click(middle));
  ASSERT_TRUE(browser.Keys({"ctrl+t"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourC); })) << "no new tab shown";
  EXPECT_TRUE(SessionHoldsTabs(browser, tabs + 1)) << browser.Session();
  EXPECT_NE(browser.Session().find(AsInSession(c)), std::string::npos) << browser.Session();
  ASSERT_TRUE(browser.Keys({"ctrl+w"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourB); })) << "B is not back";
  EXPECT_TRUE(SessionHoldsTabs(browser, tabs)) << browser.Session();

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

// With the keyboard in the page, Ctrl+T and an address typed at once after it: the new blank tab
// gives the address field the keyboard before the next key, so every character goes into the
// field, and Enter there opens the address in the new tab, beside the page it was typed from.
TEST(InputOnXvfb, AnAddressTypedAtOnceAfterCtrlTGoesWholeIntoTheNewTabsField) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_TRUE(browser.pagesOk());
  // Of another colour than the typed address's page.
  browser.pages().AddPage("/a", host_testing::ColouredPage("A", kColourB));
  const std::string a = browser.pages().Url("/a");
  ASSERT_EQ(browser.InstallAndStart("", {a}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourB); })) << "A is not shown";
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return browser.Session().find(AsInSession(a)) != std::string::npos; }));
  const std::size_t tabs = SessionTabs(browser);
  ASSERT_TRUE(browser.Click(POINT{(area->left + area->right) / 2, (area->top + area->bottom) / 2}));
  const std::string typed = browser.pages().Url("/page/typed");
  // xdotool types every word after "type": Enter goes in a call of its own, straight after.
  ASSERT_TRUE(browser.Xdotool({"key", "--clearmodifiers", "ctrl+t", "type", "--delay", "30", typed}));
  ASSERT_TRUE(browser.Keys({"Return"}));
  std::string title;
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("typed") != std::string::npos; }, &title))
      << title;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, tw::standins::LoopbackHttpServer::kPageBackground); }))
      << "the typed address's page does not fill the page area";
  // One tab more, the typed page's, beside the one it was typed from.
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::string session = browser.Session();
    return SessionTabs(browser) == tabs + 1 && session.find(AsInSession(typed)) != std::string::npos &&
           session.find(AsInSession(a)) != std::string::npos;
  })) << browser.Session();
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// Alt+F4 typed while the new tab's address field has the keyboard ends the program, as it does
// from the page: the field is a window of its own over the tool bar, and the key's close went to
// it, not to the main window.
TEST(InputOnXvfb, AltF4TypedInTheNewTabsAddressFieldEndsTheProgram) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/a", host_testing::ColouredPage("A", kColourB));
  const std::string a = browser.pages().Url("/a");
  ASSERT_EQ(browser.InstallAndStart("", {a}), "");
  const auto window = browser.WindowRectangle();
  const auto area = browser.PageArea();
  ASSERT_TRUE(window && area);
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourB); })) << "A is not shown";
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+t"}));
  // The field opens over the new tab's page.
  const auto open = browser.WaitForColour(host_testing::UnderTheOpenAddressField(*window), 0xFCFCFC, 0.9);
  ASSERT_TRUE(open && *open >= 0.9) << "the field did not open: " << (open ? *open : -1.0);
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), 0) << browser.errors();
  EXPECT_NE(browser.Session().find(AsInSession(a)), std::string::npos) << browser.Session();
}

// The shipped gestures drawn over the page, whose window is the engine's: left goes back, right
// goes forward, down then right closes the tab; a right click without a move still reaches the
// page, and the left button still follows its link.
TEST(InputOnXvfb, GesturesDrawnOverThePageRunTheirActions) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(StartOnPageA(browser), "");
  const std::string a = browser.pages().Url("/a");
  const std::string b = browser.pages().Url("/b");
  std::string title;
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const POINT middle{(area->left + area->right) / 2, (area->top + area->bottom) / 2};
  ASSERT_TRUE(browser.FocusMainWindow());
  // A right click that draws nothing leaves the page where it is: it shows the page's menu at
  // the pointer, which a click beside it puts away.
  ASSERT_TRUE(browser.Click(middle, 3));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return browser.MenuAt(middle).has_value(); })) << "no page menu";
  ASSERT_TRUE(browser.Click(POINT{middle.x - 100, middle.y}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.MenuAt(middle); })) << "the page menu stayed";
  ASSERT_TRUE(browser.Click(middle));
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("B") != std::string::npos; }, &title)) << title;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourB); })) << "B not shown";

  ASSERT_TRUE(DrawGesture(browser, middle, {{-160, 0}}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourA); })) << "the left gesture did not go back";
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return browser.Session().find(AsInSession(a)) != std::string::npos; }))
      << browser.Session();
  ASSERT_TRUE(DrawGesture(browser, middle, {{160, 0}}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourB); })) << "the right gesture did not go forward";

  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return browser.Session().find(AsInSession(b)) != std::string::npos; }));
  const std::size_t tabs = SessionTabs(browser);
  ASSERT_TRUE(browser.Keys({"ctrl+t"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourC); })) << "no new tab shown";
  EXPECT_TRUE(SessionHoldsTabs(browser, tabs + 1)) << browser.Session();
  ASSERT_TRUE(DrawGesture(browser, {middle.x - 80, middle.y - 80}, {{0, 160}, {160, 0}}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return Shows(browser, *area, kColourB); })) << "down-right did not close the tab";
  EXPECT_TRUE(SessionHoldsTabs(browser, tabs)) << browser.Session();
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
