// The real tarnwick on an X server, as a user meets it across starts: a second start on the
// profile hands its addresses to the running browser, browsers of two profiles run side by side, a browser that is killed comes back with
// the page it showed a moment before, after starts that did not finish the restore box asks,
// with either answer keeping the tabs for the start after, and a blank tab leaves no trace in the
// session file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRuns.h"
#include "XvfbBrowser.h"
#include "platform/kernel/system.h"
#include "platform/testing/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

// A second start ends this soon once the running browser has taken its addresses.
constexpr std::chrono::milliseconds kHandOverBound{10000};
// How long a second start may wait for a first that is still starting, with chromium's start on
// a busy machine; the program's own bound is 30 s.
constexpr std::chrono::milliseconds kStartingHandOverBound{60000};
// The session is saved every 5 s while something changed; its file names a page well within this.
constexpr std::chrono::milliseconds kSavedBound{20000};

// Distinct page colours, none of them the frame's.
constexpr std::uint32_t kColours[] = {0xC0392B, 0x2471A3, 0xD4AC0D, 0x7D3C98, 0x17A589, 0xCA6F1E, 0x5D6D7E, 0xE84393};

struct Page {
  std::string path;
  std::string title;
  std::uint32_t colour = 0;
};

// A page of its own colour; with `next`, one that goes on to that address by itself.
Page AddPage(XvfbBrowser& browser, int index, const std::string& next = "") {
  Page page{"/page" + std::to_string(index), "Page " + std::to_string(index), kColours[index % std::size(kColours)]};
  std::string body = host_testing::ColouredPage(page.title, page.colour);
  if (!next.empty()) body.insert(body.find("</head>"), "<meta http-equiv=\"refresh\" content=\"1;url=" + next + "\">");
  browser.pages().AddPage(page.path, body);
  return page;
}

// Waits until the main window's title names the page: the active tab's page, as the user reads
// it above the page.
bool Shows(const XvfbBrowser& browser, const Page& page) {
  const std::string wanted = "[" + page.title + "]";
  return browser.WaitForTitle([&](const std::string& title) { return title.find(wanted) != std::string::npos; });
}

// Waits until the session file names every one of the pages.
bool SessionNames(const XvfbBrowser& browser, const std::vector<Page>& pages,
                  std::chrono::milliseconds bound = kSavedBound) {
  return host_testing::WaitUntilSeen(
      [&] {
        const std::string session = browser.Session();
        return std::all_of(pages.begin(), pages.end(),
                           [&](const Page& page) { return session.find(page.path) != std::string::npos; });
      },
      bound);
}

// Whether the session file holds a section without tabs: with the innermost objects (the tab
// objects, or the history entries inside them) folded into one mark, an empty array inside an
// array. A group without tabs writes its empty "sections" after a colon.
bool HasEmptySection(const std::string& session) {
  const std::string folded = std::regex_replace(session, std::regex("\\{[^{}]*\\}"), "T");
  return std::regex_search(folded, std::regex("[\\[,]\\s*\\[\\s*\\]"));
}

// Another start of the program on the browser's profile, as a user gives it from a shell.
struct SecondStart {
  std::optional<int> status;
  std::string errors;
  std::chrono::milliseconds took{0};
};

SecondStart StartAgain(XvfbBrowser& browser, const std::vector<std::string>& items,
                       std::chrono::milliseconds bound = kHandOverBound) {
  std::vector<std::string> arguments{"--profile", browser.profile().string()};
  arguments.insert(arguments.end(), items.begin(), items.end());
  const auto began = std::chrono::steady_clock::now();
  tw::testing::ChildProcess second(TARNWICK_PROGRAM_PATH, arguments,
                                   {.environment = browser.server().ChildEnvironment(), .readOutput = true, .readErrors = true});
  SecondStart start;
  start.status = second.Finish(bound);
  start.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  start.errors = second.errors();
  return start;
}

TEST(SessionOnXvfb, ASecondStartOnTheProfileHandsItsAddressesToTheRunningBrowser) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  std::vector<Page> pages;
  for (int i = 0; i < 6; ++i) pages.push_back(AddPage(browser, i));
  ASSERT_EQ(browser.Install(), "");

  // A second start while the first is still starting waits for its window and hands over.
  // It comes as soon as the first holds the profile: the lock file names its holder then.
  SecondStart during;
  std::thread early([&] {
    const fs::path lock = browser.profile() / "tarnwick.lock";
    std::error_code error;
    host_testing::WaitUntilSeen([&] { return fs::file_size(lock, error) > 0 && !error; });
    during = StartAgain(browser, {browser.pages().Url(pages[1].path)}, kStartingHandOverBound);
  });
  const std::string started = browser.Start({browser.pages().Url(pages[0].path)});
  early.join();
  ASSERT_EQ(started, "");
  EXPECT_EQ(during.status, 0) << during.errors;
  EXPECT_TRUE(Shows(browser, pages[1]));

  // One address, then three at once; each start ends at once with 0 and opens no window.
  const SecondStart one = StartAgain(browser, {browser.pages().Url(pages[2].path)});
  EXPECT_EQ(one.status, 0) << one.errors;
  EXPECT_EQ(one.errors, "") << "the core was never loaded";
  EXPECT_LT(one.took, kHandOverBound);
  EXPECT_TRUE(Shows(browser, pages[2]));
  const SecondStart three = StartAgain(
      browser, {browser.pages().Url(pages[3].path), browser.pages().Url(pages[4].path), browser.pages().Url(pages[5].path)});
  EXPECT_EQ(three.status, 0) << three.errors;
  EXPECT_TRUE(Shows(browser, pages[5])) << "the last address opened comes forward";
  EXPECT_TRUE(SessionNames(browser, pages)) << browser.Session();

  // Installing into a profile in use is refused, and the running browser keeps it.
  const host_testing::ProgramRun install =
      host_testing::RunProgram(TARNWICK_PROGRAM_PATH, {"--profile", browser.profile().string(), "install"});
  EXPECT_NE(install.status, 0);
  EXPECT_NE(install.errors.find("in use by a running browser"), std::string::npos) << install.errors;
  EXPECT_TRUE(browser.running());

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The restore box's caption in the language the program shows: the locale's, which the program
// inherits from this test (Japanese under the test runner's locale, English under "C" or an
// English one, as from a developer's shell).
std::string RestoreBoxCaption() {
  return tw::UiLanguageOfLocale(tw::MessagesLocaleName()) == 0x0411 ? "タブの復元" : "Restore tabs";
}

// The restore box of this start: a window of the program with the box's caption.
struct RestoreBox {
  unsigned long window = 0;
  RECT rect{};
};

std::optional<RestoreBox> WaitForRestoreBox(XvfbBrowser& browser) {
  const std::optional<unsigned long> window = browser.server().WaitForWindow(browser.pid(), RestoreBoxCaption());
  if (!window) return std::nullopt;
  const std::optional<RECT> rect = browser.server().WindowRectangle(*window);
  if (!rect) return std::nullopt;
  return RestoreBox{*window, *rect};
}

// The share of the band's pixels that are not the band's most common colour: text and button
// faces show as such; a blank box has none.
double Drawn(const tw::testing::ScreenPixels& shot, RECT band) {
  std::vector<std::uint32_t> seen;
  for (int y = std::max<int>(band.top, 0); y < std::min<int>(band.bottom, shot.height); ++y)
    for (int x = std::max<int>(band.left, 0); x < std::min<int>(band.right, shot.width); ++x) seen.push_back(shot.At(x, y));
  if (seen.empty()) return 0;
  std::sort(seen.begin(), seen.end());
  std::size_t most = 0;
  for (std::size_t i = 0, j = 0; i < seen.size(); i = j) {
    while (j < seen.size() && seen[j] == seen[i]) ++j;
    most = std::max(most, j - i);
  }
  return 1.0 - double(most) / double(seen.size());
}

// Text and buttons cover at least these shares of their bands once the box has painted.
constexpr double kTextDrawn = 0.02;
constexpr double kButtonsDrawn = 0.05;

struct BoxDrawing {
  double text = 0;
  double buttons = 0;
};

// The box paints a moment after it appears: looked at until it shows its text and its buttons,
// up to the bound; what was last seen.
BoxDrawing WaitUntilPainted(const XvfbBrowser& browser, const RestoreBox& box) {
  const RECT text{box.rect.left + 16, box.rect.top + 16, box.rect.right - 16, box.rect.top + 56};
  const RECT buttons{box.rect.left + 8, box.rect.bottom - 36, box.rect.right - 8, box.rect.bottom - 10};
  BoxDrawing drawn;
  host_testing::WaitUntilSeen([&] {
    if (const std::optional<tw::testing::ScreenPixels> shot = browser.Capture())
      drawn = {Drawn(*shot, text), Drawn(*shot, buttons)};
    return drawn.text > kTextDrawn && drawn.buttons > kButtonsDrawn;
  });
  return drawn;
}

// The middles of the box's buttons, left to right, along a row through them: each a run of
// pixels that are not the box's white face, wider than a frame's edge.
std::vector<int> ButtonMiddles(const XvfbBrowser& browser, const RestoreBox& box, int y) {
  std::vector<int> middles;
  const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
  if (!shot) return middles;
  for (int x = int(box.rect.left); x < int(box.rect.right);) {
    if ((shot->At(x, y) & 0xFFFFFF) == 0xFFFFFF) {
      ++x;
      continue;
    }
    const int start = x;
    while (x < int(box.rect.right) && (shot->At(x, y) & 0xFFFFFF) != 0xFFFFFF) ++x;
    if (x - start > 40) middles.push_back((start + x) / 2);
  }
  return middles;
}

// Clicks one of the box's two buttons once it has painted, as a user does: "restore the tabs"
// (the default) or "start blank"; true once the box has gone.
bool Answer(XvfbBrowser& browser, const RestoreBox& box, bool restore) {
  const int y = box.rect.bottom - 23;
  WaitUntilPainted(browser, box);
  const std::vector<int> buttons = ButtonMiddles(browser, box, y);
  if (buttons.size() < 2) {
    ADD_FAILURE() << "the box shows " << buttons.size() << " buttons";
    return false;
  }
  const int x = restore ? buttons[buttons.size() - 2] : buttons.back();
  return browser.Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}) &&
         host_testing::WaitUntilSeen([&] { return !browser.server().TopLevelPresent(box.window); });
}

// Two profiles run side by side, each browser with its own engine: both show their own pages,
// and the one left after the other closed still does.
TEST(SessionOnXvfb, BrowsersOfTwoProfilesRunSideBySideEachWithItsOwnPages) {
  XvfbBrowser first, second;
  ASSERT_TRUE(first.server().ok() && first.pagesOk() && second.pagesOk());
  const Page one = AddPage(first, 0), two = AddPage(second, 1), three = AddPage(first, 2);
  ASSERT_EQ(first.InstallAndStart("", {first.pages().Url(one.path)}), "");
  ASSERT_TRUE(Shows(first, one));
  ASSERT_EQ(second.InstallAndStart("", {second.pages().Url(two.path)}), "");
  EXPECT_TRUE(Shows(second, two)) << "the second browser shows its own page";
  const auto area = second.PageArea();
  ASSERT_TRUE(area);
  const auto shown = second.WaitForColour(*area, kColours[1], 0.6);
  EXPECT_TRUE(shown && *shown >= 0.6) << "the second browser's page fills its page area";
  EXPECT_EQ(second.Close(), 0) << second.errors();
  // The first browser's engine still serves it: a new address opens there.
  const SecondStart again = StartAgain(first, {first.pages().Url(three.path)});
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_TRUE(Shows(first, three));
  EXPECT_EQ(first.Close(), 0) << first.errors();
}

TEST(SessionOnXvfb, AKilledBrowserComesBackWithThePageItShowedJustBefore) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  const Page second = AddPage(browser, 1);
  const Page first = AddPage(browser, 0, second.path);
  std::vector<Page> rounds;
  for (int i = 2; i < 6; ++i) rounds.push_back(AddPage(browser, i));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url(first.path)}), "");

  // The page goes on to the second one by itself, as the title tells; once the session has kept
  // it, the program is killed.
  ASSERT_TRUE(Shows(browser, second)) << browser.Title();
  ASSERT_TRUE(SessionNames(browser, {second})) << browser.Session();
  browser.Stop();
  ASSERT_EQ(browser.Start(), "");
  EXPECT_TRUE(Shows(browser, second)) << browser.Session();

  // Killed again and again once the session names the page, at a moment of the program's own
  // progress drawn at random: at once, once the title names the page, or once the page is drawn
  // in its page area. From the second unclean end in a row on, the start asks first, and the user
  // restores.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(0, 2);
  const char* const moments[] = {"at once", "once the title named it", "once it was drawn"};
  int uncleanEnds = 1;
  for (const Page& page : rounds) {
    const SecondStart opened = StartAgain(browser, {browser.pages().Url(page.path)});
    ASSERT_EQ(opened.status, 0) << opened.errors;
    ASSERT_TRUE(SessionNames(browser, {page})) << browser.Session();
    // Whenever the crash comes, the page is back.
    const int when = moment(random);
    if (when >= 1) {
      ASSERT_TRUE(Shows(browser, page)) << browser.Title();
    }
    if (when == 2) {
      const std::optional<RECT> area = browser.PageArea();
      ASSERT_TRUE(area);
      const std::optional<double> shown = browser.WaitForColour(*area, page.colour, 0.6);
      ASSERT_TRUE(shown && *shown >= 0.6) << page.path << " is not drawn";
    }
    browser.Stop();
    ++uncleanEnds;
    ASSERT_EQ(browser.Start(), "") << page.path;
    if (uncleanEnds >= 2) {
      const std::optional<RestoreBox> box = WaitForRestoreBox(browser);
      ASSERT_TRUE(box) << page.path;
      ASSERT_TRUE(Answer(browser, *box, true));
    }
    EXPECT_TRUE(Shows(browser, page)) << page.path << " killed " << moments[when] << " after it was saved (seed " << seed
                                      << ")";
  }
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

TEST(SessionOnXvfb, AfterTwoUncleanEndsTheRestoreBoxAsksAndEitherAnswerKeepsTheTabs) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  const Page page = AddPage(browser, 0);
  const Page home = AddPage(browser, 7);
  ASSERT_EQ(browser.InstallAndStart("[ClientSetting]\r\nNewTab=\"newtab_homepage\"\r\nHomePage=\"" +
                                        browser.pages().Url(home.path) + "\"\r\n",
                                    {browser.pages().Url(page.path)}),
            "");
  ASSERT_TRUE(Shows(browser, page)) << browser.Title();
  ASSERT_TRUE(SessionNames(browser, {page}));
  browser.Stop();
  // One start that did not finish: the tabs come back without a question.
  ASSERT_EQ(browser.Start(), "");
  EXPECT_TRUE(Shows(browser, page)) << browser.Session();
  browser.Stop();

  // Two in a row: the box asks, in front of the main window, with its text and its buttons.
  ASSERT_EQ(browser.Start(), "");
  std::optional<RestoreBox> box = WaitForRestoreBox(browser);
  ASSERT_TRUE(box);
  const BoxDrawing drawn = WaitUntilPainted(browser, *box);
  EXPECT_GT(drawn.text, kTextDrawn) << "no text in the box";
  EXPECT_GT(drawn.buttons, kButtonsDrawn) << "no buttons in the box";
  ASSERT_TRUE(Answer(browser, *box, true));
  EXPECT_TRUE(Shows(browser, page)) << "restored";
  browser.Stop();

  // Asked again after a third: "start blank" shows the home page and leaves the tabs stored.
  ASSERT_EQ(browser.Start(), "");
  box = WaitForRestoreBox(browser);
  ASSERT_TRUE(box);
  ASSERT_TRUE(Answer(browser, *box, false));
  EXPECT_TRUE(Shows(browser, home)) << "started blank";
  EXPECT_NE(browser.Session().find(page.path), std::string::npos) << browser.Session();
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  EXPECT_NE(browser.Session().find(page.path), std::string::npos) << "the clean end kept the stored tabs";

  // The start after shows the tabs again, with no question, and keeps restoring them.
  ASSERT_EQ(browser.Start(), "");
  EXPECT_TRUE(Shows(browser, page));
  const std::string settings = host_testing::FileContents(browser.UserSettings());
  EXPECT_EQ(settings.find("RestoreLastSession=\"\""), std::string::npos) << settings;
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The box comes up while the start is still putting the focus into the main window: the keys
// stay with the box all the same, and Enter takes its default answer.
TEST(SessionOnXvfb, EnterAnswersTheRestoreBoxThatAStartAsks) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  const Page page = AddPage(browser, 0);
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url(page.path)}), "");
  ASSERT_TRUE(Shows(browser, page)) << browser.Title();
  ASSERT_TRUE(SessionNames(browser, {page}));
  browser.Stop();
  ASSERT_EQ(browser.Start(), "");
  ASSERT_TRUE(Shows(browser, page)) << browser.Session();
  browser.Stop();

  ASSERT_EQ(browser.Start(), "");
  const std::optional<RestoreBox> box = WaitForRestoreBox(browser);
  ASSERT_TRUE(box);
  WaitUntilPainted(browser, *box);
  // The keyboard's focus is put into the main window while the box asks, as the start does: the
  // X server delivers that before the key, so the key finds the focus already moved.
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Xdotool({"key", "Return"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.server().TopLevelPresent(box->window); },
                                          std::chrono::seconds(5)))
      << "Enter left the box open";
  EXPECT_TRUE(Shows(browser, page)) << "restored";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace

// A new tab shows "about:blank" in a section of its own; the session leaves the blank tab out
// and its section with it, at the clean end and at the start after.
TEST(SessionOnXvfb, ABlankTabLeavesNoEmptySectionInTheSession) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  const Page page = AddPage(browser, 0);
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url(page.path)}), "");
  ASSERT_TRUE(Shows(browser, page)) << browser.Title();
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+t"}));
  ASSERT_TRUE(browser.WaitForTitle([&](const std::string& title) { return title.find(page.title) == std::string::npos; }))
      << browser.Title();
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  std::string session = browser.Session();
  EXPECT_NE(session.find(host_testing::AsInSession(page.path)), std::string::npos) << session;
  EXPECT_FALSE(HasEmptySection(session)) << session;

  ASSERT_EQ(browser.Start(), "");
  EXPECT_TRUE(Shows(browser, page)) << browser.Title();
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  session = browser.Session();
  EXPECT_NE(session.find(host_testing::AsInSession(page.path)), std::string::npos) << session;
  EXPECT_FALSE(HasEmptySection(session)) << session;
}
