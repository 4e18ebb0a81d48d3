// What a user takes out of a page, in the real tarnwick with the engine stand-in and chromium on
// an X server: selected text copied or cut with the keys is what another program pastes, a right
// click shows the page's menu whose entries do what they say, a prompt's typed answer reaches
// the page, and a download tells in the window where its file went.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "LoopbackHttpServer.h"
#include "XvfbBrowser.h"
#include "platform/com.h"
#include "platform/shell.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

using host_testing::kSeenBound;
using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0xF0F0D8;
// Each line of the pages is a band this high at the page's left, with room to its right.
constexpr int kLine = 80;

std::string PageOf(const std::string& title, const std::string& body) {
  return "<html><head><title>" + title + "</title><style>body{margin:0;background:#F0F0D8;font:32px monospace}"
         "p,a,input{display:block;height:" + std::to_string(kLine) + "px;margin:0;padding:0 20px;line-height:80px}"
         "input{font:32px monospace;height:60px;width:400px;margin:10px 20px;padding:0}</style></head><body>" + body +
         "</body></html>";
}

// A point on line n of the page, `x` pixels from the page's left.
POINT OnLine(const RECT& page, int line, int x) { return {page.left + x, page.top + kLine * line + kLine / 2}; }

std::string StartOn(XvfbBrowser& browser, const std::string& path, const std::string& title) {
  if (const std::string started = browser.InstallAndStart("", {browser.pages().Url(path)}); !started.empty()) return started;
  std::string last;
  if (!browser.WaitForTitle([&](const std::string& t) { return t.find(title) != std::string::npos; }, &last))
    return "the page did not come: the title is " + last;
  const std::optional<RECT> page = browser.PageArea();
  const std::optional<double> shown = page ? browser.WaitForColour(*page, kPageColour, 0.4) : std::nullopt;
  if (!shown || *shown < 0.4) return "the page was not drawn";
  return "";
}

// Selects from one point to another with the left button held, as a hand drags.
bool Drag(XvfbBrowser& browser, POINT from, POINT to) {
  if (!browser.MoveTo(from) || !browser.Xdotool({"mousedown", "1"})) return false;
  for (int step = 1; step <= 4; ++step) {
    if (!browser.MoveTo(POINT{from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4})) return false;
  }
  return browser.Xdotool({"mouseup", "1"});
}

bool ClipboardHolds(XvfbBrowser& browser, const std::string& text, std::string* last) {
  return WaitUntilSeen([&] { return (*last = browser.ClipboardText().value_or("(no text)")) == text; });
}

bool TitleHas(XvfbBrowser& browser, const std::string& part, std::string* last) {
  return browser.WaitForTitle([&](const std::string& t) { return t.find(part) != std::string::npos; }, last);
}

TEST(PageCopyOnXvfb, TextSelectedInAPageAndCopiedOrCutWithTheKeysIsWhatOtherProgramsPaste) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/copy", PageOf("Copy page", "<p>copy these words</p>"
                                                       "<input id='f' value='cut me' oninput='document.title=\"Field:\"+this.value'>"));
  ASSERT_EQ(StartOn(browser, "/copy", "Copy page"), "");
  const RECT page = *browser.PageArea();
  std::string last;

  // From before the first letter to past the line's end: the whole line.
  ASSERT_TRUE(Drag(browser, OnLine(page, 0, 8), OnLine(page, 0, 700)));
  ASSERT_TRUE(browser.Keys({"ctrl+c"}));
  EXPECT_TRUE(ClipboardHolds(browser, "copy these words", &last)) << last;

  // The field's text, cut: it is on the clipboard and gone from the field.
  ASSERT_TRUE(Drag(browser, OnLine(page, 1, 410), OnLine(page, 1, 22)));
  ASSERT_TRUE(browser.Keys({"ctrl+x"}));
  EXPECT_TRUE(ClipboardHolds(browser, "cut me", &last)) << last;
  EXPECT_TRUE(TitleHas(browser, "Field:", &last)) << last;
  EXPECT_EQ(last.find("Field:c"), std::string::npos) << last;
}

TEST(PageCopyOnXvfb, ARightClickInThePageShowsItsMenuAndEachEntryDoesWhatItSays) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/first", PageOf("First page", "<a href='/menu'>to the menu page</a>"));
  browser.pages().AddPage(
      "/menu", PageOf("Menu page", "<p>select me</p><a href='/linked'>a link</a>"
                                   "<script>addEventListener('load', () => {"
                                   " if (performance.getEntriesByType('navigation')[0].type === 'reload')"
                                   " document.title = 'Menu page reloaded'});"
                                   "document.addEventListener('selectionchange', () => {"
                                   " if (String(getSelection())) document.title += ', selected'})</script>"));
  browser.pages().AddPage("/linked", PageOf("Linked page", "<p>linked</p>"));
  ASSERT_EQ(StartOn(browser, "/first", "First page"), "");
  const RECT page = *browser.PageArea();
  std::string last;
  ASSERT_TRUE(browser.Click(OnLine(page, 0, 60)));
  ASSERT_TRUE(TitleHas(browser, "Menu page", &last)) << last;

  // Right-clicks, waits for the page's menu with these entries at the pointer, and clicks the
  // entry; the menu goes.
  const auto choose = [&](POINT where, const std::vector<std::string>& entries, const std::string& entry) {
    std::optional<POINT> at;
    const bool chosen = browser.Click(where, 3) &&
                        WaitUntilSeen([&] { return (at = browser.MenuEntryPoint(where, entries, entry)).has_value(); }) &&
                        browser.Click(*at) && WaitUntilSeen([&] { return !browser.MenuEntryPoint(where, entries, entry); });
    if (!chosen) browser.SaveScreenshot(browser.folder() / "menu.png");
    return chosen;
  };
  const std::vector<std::string> pageMenu{"Back", "Forward", "Reload", "-", "Copy", "-", "Save as image"};
  const POINT empty = OnLine(page, 3, 500);
  ASSERT_TRUE(choose(empty, pageMenu, "Back")) << "no menu at the pointer";
  EXPECT_TRUE(TitleHas(browser, "First page", &last)) << last;
  ASSERT_TRUE(choose(empty, pageMenu, "Forward"));
  EXPECT_TRUE(TitleHas(browser, "Menu page", &last)) << last;
  ASSERT_TRUE(choose(empty, pageMenu, "Reload"));
  EXPECT_TRUE(TitleHas(browser, "Menu page reloaded", &last)) << last;

  // Copy takes the selection to the clipboard.
  ASSERT_TRUE(Drag(browser, OnLine(page, 0, 8), OnLine(page, 0, 700)));
  ASSERT_TRUE(TitleHas(browser, "reloaded, selected", &last)) << last;
  ASSERT_TRUE(choose(OnLine(page, 0, 60), {"Back", "Forward", "Reload", "-", "Copy", "Search", "-", "Save as image"}, "Copy"));
  EXPECT_TRUE(ClipboardHolds(browser, "select me", &last)) << last;

  // The link's own entry opens it in a tab of its own; this page stays in front.
  ASSERT_TRUE(browser.Click(empty));  // nothing selected
  ASSERT_TRUE(choose(OnLine(page, 1, 60),
                     {"Back", "Forward", "Reload", "-", "Copy", "-", "Open link in new tab", "Copy link address", "Open in popup",
                      "-", "Save as image"},
                     "Open link in new tab"));
  EXPECT_TRUE(WaitUntilSeen([&] { return browser.Session().find(host_testing::AsInSession("/linked")) != std::string::npos; }))
      << browser.Session();
  EXPECT_NE(browser.Title().find("Menu page"), std::string::npos) << browser.Title();
  ASSERT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

TEST(PageCopyOnXvfb, APromptsTypedAnswerReachesThePageAndACancelGivesItNull) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/ask", PageOf("Ask page", "<p onclick='document.title = \"Answer:\" + prompt(\"Your name?\", \"nobody\")'>"
                                                     "ask me</p>"));
  ASSERT_EQ(StartOn(browser, "/ask", "Ask page"), "");
  const RECT page = *browser.PageArea();
  std::string site = browser.pages().Url("/").substr(std::string("http://").size());
  site.pop_back();
  const std::string caption = site + " says";
  std::string last;
  const auto ask = [&] {
    // The box is focused once it is on the screen: a window found by its name before it is
    // mapped cannot take the focus.
    return browser.Click(OnLine(page, 0, 60)) &&
           WaitUntilSeen([&] { return browser.Xdotool({"search", "--onlyvisible", "--name", caption}); }) &&
           browser.Xdotool({"search", "--onlyvisible", "--name", caption, "windowfocus", "--sync"});
  };

  // The default text is selected: what the user types takes its place.
  ASSERT_TRUE(ask());
  ASSERT_TRUE(browser.Xdotool({"type", "Ann Lee"}));
  ASSERT_TRUE(browser.Xdotool({"key", "Return"}));
  EXPECT_TRUE(TitleHas(browser, "Answer:Ann Lee", &last)) << last;

  ASSERT_TRUE(ask());
  ASSERT_TRUE(browser.Xdotool({"key", "Escape"}));
  EXPECT_TRUE(TitleHas(browser, "Answer:null", &last)) << last;
}

TEST(PageCopyOnXvfb, AFinishedDownloadShowsALineWithItsFileAndFolder) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/files", PageOf("Files page", "<a href='/files/report.bin'>the report</a>"));
  browser.pages().AddPage("/files/report.bin", std::string(200000, 'r'), "application/octet-stream");
  ASSERT_EQ(StartOn(browser, "/files", "Files page"), "");
  const RECT page = *browser.PageArea();
  PWSTR folder = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DONT_VERIFY, nullptr, &folder), S_OK);
  const fs::path downloaded = fs::path(tw::Utf16ToUtf8(folder)) / "report.bin";
  CoTaskMemFree(folder);

  // No line before there is a download.
  const RECT line{page.left + 40, page.bottom - 14, page.right - 40, page.bottom - 4};
  constexpr std::uint32_t kLineColour = 0xDEE1E6;
  const auto before = browser.Capture();
  ASSERT_TRUE(before);
  EXPECT_LT(host_testing::ShareNear(*before, line, kLineColour, 4), 0.5);
  ASSERT_TRUE(browser.Click(OnLine(page, 0, 60)));
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return fs::exists(downloaded) && fs::file_size(downloaded) == 200000; }, kSeenBound))
      << downloaded;
  const std::optional<double> shown = browser.WaitForColour(line, kLineColour, 0.6);
  browser.SaveScreenshot(browser.folder() / "download.png");
  EXPECT_TRUE(shown && *shown >= 0.6) << (shown ? *shown : -1.0);

  // A click on the line puts it away.
  ASSERT_TRUE(browser.Click(POINT{(line.left + line.right) / 2, (line.top + line.bottom) / 2}));
  EXPECT_TRUE(browser.WaitForColour(line, kPageColour, 0.9).value_or(0) >= 0.9);
}

}  // namespace
