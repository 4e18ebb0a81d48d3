// The real tarnwick on an X server, as a user meets its navigation buttons: from page A an
// address typed into the address field shows page B; the back button shows A again (its colour
// in the page area, its title on the window), the forward button B, and the reload button asks
// the server for B once more while B stays shown. After going back the address field is still
// in the tool bar: a click on it opens it. A file's address typed over a web page shows the file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "LoopbackHttpServer.h"
#include "XvfbBrowser.h"

namespace {

using host_testing::AddressFieldPoint;
using host_testing::kCaptionLineHeight;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kColourA = 0x2060C0;
constexpr std::uint32_t kColourB = 0xC06020;
constexpr double kMostOfTheArea = 0.6;

// The buttons at the left end of the tool bar's row, 28 pixels each after the frame's pixel and
// the row's padding: back, forward, reload.
POINT ButtonPoint(const RECT& window, int index) {
  return POINT{window.left + 1 + 4 + 14 + 28 * index, window.top + kCaptionLineHeight + 17};
}

// The screen at a step, for a person to look at, when TARNWICK_TEST_SCREENSHOTS names a folder.
void KeepScreen(XvfbBrowser& browser, const std::string& step) {
  const char* folder = std::getenv("TARNWICK_TEST_SCREENSHOTS");
  if (folder && *folder) browser.SaveScreenshot(std::filesystem::path(folder) / ("NavigationOnXvfb-" + step + ".png"));
}

bool TitleHas(XvfbBrowser& browser, const std::string& part) {
  std::string last;
  const bool seen = browser.WaitForTitle([&](const std::string& title) { return title.find(part) != std::string::npos; }, &last);
  if (!seen) ADD_FAILURE() << "the title stayed \"" << last << "\", not with \"" << part << "\"";
  return seen;
}

bool PageShows(XvfbBrowser& browser, std::uint32_t colour) {
  const auto page = browser.PageArea();
  const auto share = page ? browser.WaitForColour(*page, colour, kMostOfTheArea) : std::nullopt;
  if (!(share && *share >= kMostOfTheArea)) ADD_FAILURE() << "the page area shows too little of the colour: " << (share ? *share : -1.0);
  return share && *share >= kMostOfTheArea;
}

// Opens the field with a click on it; false when it does not open.
bool OpenAddressField(XvfbBrowser& browser, const RECT& window) {
  return host_testing::OpenAddressField(browser, window, [&] { return browser.Click(AddressFieldPoint(window)); });
}

// Starts the program on page A (served by the caller) and waits until it shows; the main
// window's rectangle once it has the focus.
std::optional<RECT> ShowPageA(XvfbBrowser& browser) {
  if (browser.InstallAndStart("", {browser.pages().Url("/a")}) != "" || !PageShows(browser, kColourA) ||
      !TitleHas(browser, "Page A") || !browser.FocusMainWindow())
    return std::nullopt;
  return browser.WindowRectangle();
}

// Types the address into the address field and confirms it.
bool OpenTypedAddress(XvfbBrowser& browser, const RECT& window, const std::string& address) {
  if (!OpenAddressField(browser, window)) {
    ADD_FAILURE() << "the address field did not open";
    return false;
  }
  return browser.Type(address) && browser.Keys({"Return"});
}

TEST(NavigationOnXvfb, BackForwardAndReloadButtonsMoveThroughTheTabsHistory) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/a", host_testing::ColouredPage("Page A", kColourA));
  browser.pages().AddPage("/b", host_testing::ColouredPage("Page B", kColourB));
  std::atomic<int> requestsForB{0};
  browser.pages().SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    if (request.target == "/b") ++requestsForB;
    return std::nullopt;
  });
  const std::optional<RECT> window = ShowPageA(browser);
  ASSERT_TRUE(window);

  ASSERT_TRUE(OpenTypedAddress(browser, *window, browser.pages().Url("/b")));
  ASSERT_TRUE(PageShows(browser, kColourB));
  ASSERT_TRUE(TitleHas(browser, "Page B"));

  ASSERT_TRUE(browser.Click(ButtonPoint(*window, 0)));
  EXPECT_TRUE(PageShows(browser, kColourA)) << "after the back button";
  EXPECT_TRUE(TitleHas(browser, "Page A"));
  KeepScreen(browser, "after-back");
  // Going back leaves the address field where it was: a click opens it, Escape closes it.
  EXPECT_TRUE(OpenAddressField(browser, *window)) << "no address field after going back";
  ASSERT_TRUE(browser.Keys({"Escape"}));

  ASSERT_TRUE(browser.Click(ButtonPoint(*window, 1)));
  EXPECT_TRUE(PageShows(browser, kColourB)) << "after the forward button";
  EXPECT_TRUE(TitleHas(browser, "Page B"));

  const int before = requestsForB.load();
  KeepScreen(browser, "before-reload");
  // While the page still loads the button is the stop button: the user clicks it once it shows
  // the reload arrow.
  const RECT reload = host_testing::ReloadButtonArea(*window);
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShowsTheReloadArrow(*shot, reload);
  })) << "the tool bar never showed the reload button on page B";
  ASSERT_TRUE(browser.Click(ButtonPoint(*window, 2)));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return requestsForB.load() > before; }))
      << "the server was not asked for page B again";
  EXPECT_TRUE(PageShows(browser, kColourB)) << "after the reload button";
  EXPECT_TRUE(TitleHas(browser, "Page B"));
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

// A file's address typed into the field while a web page is shown opens the file, as one typed
// over a blank tab does: the user asked for it, the page did not.
TEST(NavigationOnXvfb, AFileAddressTypedOverAWebPageShowsTheFile) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/a", host_testing::ColouredPage("Page A", kColourA));
  const std::filesystem::path file = browser.folder() / "b page.html";
  {
    std::ofstream out(file);
    out << host_testing::ColouredPage("File B", kColourB);
  }
  const std::optional<RECT> window = ShowPageA(browser);
  ASSERT_TRUE(window);
  ASSERT_TRUE(OpenTypedAddress(browser, *window, "file://" + file.string()));
  EXPECT_TRUE(PageShows(browser, kColourB)) << "the typed file is not shown";
  EXPECT_TRUE(TitleHas(browser, "File B"));
  KeepScreen(browser, "typed-file");
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

// A middle click on a link opens the link's page in a new tab beside the one shown, as a
// desktop browser's does: the strip and the saved session hold both tabs.
TEST(NavigationOnXvfb, AMiddleClickOnALinkOpensItsPageInANewTab) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  browser.pages().AddPage("/a", "<html><head><title>Page A</title></head><body style=\"margin:0;background:#2060c0\">"
                                "<a href=\"/b\" style=\"display:block;height:400px\">to B</a></body></html>");
  browser.pages().AddPage("/b", host_testing::ColouredPage("Page B", kColourB));
  const std::optional<RECT> window = ShowPageA(browser);
  ASSERT_TRUE(window);
  const RECT page = *browser.PageArea();
  ASSERT_TRUE(browser.Click(POINT{(page.left + page.right) / 2, page.top + 100}, 2));
  const std::string a = host_testing::AsInSession(browser.pages().Url("/a")), b = host_testing::AsInSession(browser.pages().Url("/b"));
  const bool both = host_testing::WaitUntilSeen([&] {
    const std::string session = browser.Session();
    return session.find(a) != std::string::npos && session.find(b) != std::string::npos;
  });
  if (!both) KeepScreen(browser, "middle-click");
  EXPECT_TRUE(both) << "the session does not hold both tabs: " << browser.Session();
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
