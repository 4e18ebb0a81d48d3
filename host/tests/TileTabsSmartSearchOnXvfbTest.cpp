// The real tarnwick on an X server with smart search on and a site list entry for the page
// server: a word selected in a page by dragging the mouse across it brings the search pop-up by
// the pointer, and a click on its page-search button searches the site for the word in a new
// tab, which the server sees asked for and the saved session keeps beside the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0xF0F0D8;
constexpr std::uint32_t kResultColour = 0x3060C0;
// The pop-up's dark body.
constexpr std::uint32_t kPopUpBody = 0x2E323A;
constexpr int kLine = 80;

std::string WordsPage() {
  return "<html><head><title>Words page</title><style>body{margin:0;background:#F0F0D8;font:32px monospace}"
         "p{height:80px;margin:0;padding:0 20px;line-height:80px}</style></head><body><p>tealeaves</p>"
         "<p>and more words below</p></body></html>";
}

// The part of the screen shot covered by the colour, within the rectangle.
double ShareOf(const tw::testing::ScreenPixels& shot, const RECT& box, std::uint32_t rgb) {
  long near = 0, all = 0;
  for (int y = std::max<int>(box.top, 0); y < std::min<int>(box.bottom, shot.height); ++y)
    for (int x = std::max<int>(box.left, 0); x < std::min<int>(box.right, shot.width); ++x, ++all)
      near += host_testing::NearColour(shot.At(x, y), rgb, 12);
  return all ? double(near) / double(all) : 0;
}

void KeepScreen(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

TEST(TileTabsSmartSearchOnXvfb, AWordSelectedWithTheMouseIsSearchedOnTheSiteFromThePopUpInANewTab) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  std::mutex lock;
  std::string searched;
  pages.SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    if (request.target == "/search") {
      std::lock_guard hold(lock);
      searched = request.query;
    }
    return std::nullopt;
  });
  pages.AddPage("/words", WordsPage());
  pages.AddPage("/search", host_testing::ColouredPage("Search results", kResultColour));
  ASSERT_EQ(browser.Install(), "");
  ASSERT_TRUE(browser.SetUserSetting("SearchBarSetting", "ShowSmartSearch", "true"));
  const std::string port = std::to_string(pages.port());
  std::ofstream(browser.UserSettings().parent_path() / "client" / "site_search_list.json", std::ios::binary)
      << R"([{"name":"Pages","query":")" << pages.Url("/search?q={searchTerms}")
      << R"(","encode":"UTF-8","site_list":["^http://127\\.0\\.0\\.1:)" << port << R"(/"]}])";
  ASSERT_EQ(browser.Start({pages.Url("/words")}), "");
  ASSERT_TRUE(browser.FocusMainWindow());
  std::string last;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Words page") != std::string::npos; }, &last))
      << last;
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const std::optional<double> drawn = browser.WaitForColour(*page, kPageColour, 0.4);
  ASSERT_TRUE(drawn && *drawn >= 0.4) << "the page was not drawn";

  // As a hand selects: pressed before the word, dragged past its end, let go there.
  const POINT from{page->left + 8, page->top + kLine / 2}, to{page->left + 600, page->top + kLine / 2};
  ASSERT_TRUE(browser.MoveTo(from) && browser.Xdotool({"mousedown", "1"}));
  for (int step = 1; step <= 6; ++step)
    ASSERT_TRUE(browser.MoveTo(POINT{from.x + (to.x - from.x) * step / 6, to.y}));
  ASSERT_TRUE(browser.Xdotool({"mouseup", "1"}));

  // The pop-up by the pointer: its arrow's tip 32 pixels from its left, at the pointer's height,
  // its body drawn below.
  std::optional<RECT> popUp;
  const bool shown = host_testing::WaitUntilSeen([&] {
    popUp = browser.ShownWindowNamed("^SmartSearch$");
    const auto shot = popUp ? browser.Capture() : std::nullopt;
    return shot && ShareOf(*shot, *popUp, kPopUpBody) > 0.25;
  });
  if (!shown) KeepScreen(browser, "tiletabs-smartsearch-popup.png");
  ASSERT_TRUE(shown) << "no search pop-up with its picture after the selection";
  EXPECT_EQ(popUp->left, to.x - 32);
  EXPECT_EQ(popUp->top, to.y);

  // The page-search button at the pop-up's right end.
  ASSERT_TRUE(browser.Click(POINT{popUp->right - 28, popUp->top + 45}));
  const bool asked = host_testing::WaitUntilSeen([&] {
    std::lock_guard hold(lock);
    return searched == "q=tealeaves";
  });
  if (!asked) KeepScreen(browser, "tiletabs-smartsearch-click.png");
  EXPECT_TRUE(asked) << "the server was not asked to search for the word: " << searched;
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Search results") != std::string::npos; }, &last))
      << last;
  EXPECT_FALSE(browser.ShownWindowNamed("^SmartSearch$")) << "the pop-up stayed after its search";
  // The page is still there in its own tab, one step back along the strip.
  ASSERT_TRUE(browser.Keys({"ctrl+shift+Tab"}));
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Words page") != std::string::npos; }, &last))
      << "no tab before the search's: " << last;
  const bool kept = host_testing::WaitUntilSeen([&] {
    const std::string session = browser.Session();
    return session.find(host_testing::AsInSession(pages.Url("/words"))) != std::string::npos &&
           session.find(host_testing::AsInSession(pages.Url("/search?q=tealeaves"))) != std::string::npos;
  });
  EXPECT_TRUE(kept) << "the session does not hold the page and the search beside it: " << browser.Session();
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
