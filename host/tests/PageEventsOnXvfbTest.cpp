// What pages open, ask and download, in the real tarnwick on an X server: a link opened with the
// middle button and one with target "_blank" each open a tab of its own that is in the saved
// session, a script's alert is a box the user answers, a link to a file downloads it.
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

using host_testing::FileContents;
using host_testing::kSeenBound;
using host_testing::XvfbBrowser;

// The page is bands of kBand pixels, each one thing to click, on a colour of its own.
constexpr int kBand = 120;
constexpr std::uint32_t kPageColour = 0x3050A0;

std::string LinksPage() {
  return "<html><head><title>Links</title><style>body{margin:0;background:#3050A0}"
         "a,div{display:block;height:" + std::to_string(kBand) + "px;color:white}</style></head><body>"
         "<a href='/opened/middle'>middle</a>"
         "<a href='/opened/blank' target='_blank'>blank</a>"
         "<div onclick='alert(\"x\"); document.title = \"Went on\"'>alert</div>"
         "<a href='/files/notes.txt'>file</a>"
         "</body></html>";
}

// Well inside band n of the page area, whose top lies a little below where the page starts.
POINT InBand(const RECT& page, int band) { return {(page.left + page.right) / 2, page.top + kBand * band + kBand / 3}; }

TEST(PageEventsOnXvfb, NewWindowLinksAlertsAndDownloadsReachTheUser) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/links", LinksPage());
  browser.pages().AddPage("/files/notes.txt", "the notes", "application/octet-stream");
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/links")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const std::optional<double> shown = browser.WaitForColour(*page, kPageColour, 0.5);
  ASSERT_TRUE(shown && *shown >= 0.5) << (shown ? *shown : -1.0);

  // The middle button on a link and a link with target "_blank" each open a tab behind this
  // one, which stays in front.
  ASSERT_TRUE(browser.Click(InBand(*page, 0), 2));
  ASSERT_TRUE(browser.Click(InBand(*page, 1), 1));

  // The alert is a box with the page's text, named after the page's site; Enter closes it and
  // the page goes on.
  ASSERT_TRUE(browser.Click(InBand(*page, 2), 1));
  std::string site = browser.pages().Url("/").substr(std::string("http://").size());
  site.pop_back();
  const std::string caption = site + " says";
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return browser.Xdotool({"search", "--onlyvisible", "--name", caption}); }, kSeenBound));
  browser.SaveScreenshot(browser.folder() / "alert.png");
  EXPECT_EQ(browser.Title().find("Went on"), std::string::npos) << "the page waits for the answer";
  ASSERT_TRUE(browser.Xdotool({"search", "--onlyvisible", "--name", caption, "windowfocus", "--sync"}));
  ASSERT_TRUE(browser.Xdotool({"key", "Return"}));
  std::string title;
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Went on") != std::string::npos; }, &title))
      << title;

  // A link to a file puts the file into the user's download folder.
  PWSTR folder = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DONT_VERIFY, nullptr, &folder), S_OK);
  const fs::path downloaded = fs::path(tw::Utf16ToUtf8(folder)) / "notes.txt";
  CoTaskMemFree(folder);
  ASSERT_TRUE(browser.Click(InBand(*page, 3), 1));
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return fs::exists(downloaded); }, kSeenBound)) << downloaded;
  EXPECT_EQ(FileContents(downloaded), "the notes");

  // Both opened tabs are in the saved session, beside the page that opened them.
  ASSERT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
  const std::string session = browser.Session();
  EXPECT_NE(session.find("\\/links\""), std::string::npos) << session;
  EXPECT_NE(session.find("\\/opened\\/middle\""), std::string::npos) << session;
  EXPECT_NE(session.find("\\/opened\\/blank\""), std::string::npos) << session;
}

}  // namespace
