// The real tarnwick killed outright and started again: the tabs it brings back behind the one
// in front are not loaded by the new run, yet the strip shows each tab's picture of a few seconds
// before the kill rather than a blank one, and each shows its page as soon as the user picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "XvfbBrowser.h"

namespace {

using host_testing::XvfbBrowser;

// A page of one colour, titled after its place among the tabs.
struct Page { const char* path; const char* title; std::uint32_t colour; };
constexpr Page kPages[] = {{"/first", "Restored first", 0xC03030}, {"/second", "Restored second", 0x30A040},
                           {"/third", "Restored third", 0x3040B0}};
constexpr double kMostOfTheArea = 0.6;

void KeepScreen(XvfbBrowser& browser, const std::string& step) {
  const char* folder = std::getenv("TARNWICK_TEST_SCREENSHOTS");
  if (folder && *folder) browser.SaveScreenshot(std::filesystem::path(folder) / ("RestoredTabsOnXvfb-" + step + ".png"));
}

bool PageShows(XvfbBrowser& browser, std::uint32_t colour) {
  const auto page = browser.PageArea();
  const auto share = page ? browser.WaitForColour(*page, colour, kMostOfTheArea) : std::nullopt;
  return share && *share >= kMostOfTheArea;
}

// The bounds of the caption line's pixels near the page's colour (the strip dims the tabs not
// in front a little): its thumbnail, once one of a thumbnail's size shows it.
std::optional<RECT> ThumbnailOf(const XvfbBrowser& browser, std::uint32_t colour) {
  const auto window = browser.WindowRectangle();
  const auto shot = browser.Capture();
  if (!window || !shot) return std::nullopt;
  const std::uint32_t dimmed = (std::uint32_t(((colour >> 16) & 0xFF) * 0.88) << 16) |
                               (std::uint32_t(((colour >> 8) & 0xFF) * 0.88) << 8) | std::uint32_t((colour & 0xFF) * 0.88);
  RECT box{window->right, window->bottom, window->left, window->top};
  for (int y = window->top; y < window->top + host_testing::kCaptionLineHeight; ++y)
    for (int x = window->left; x < window->right; ++x)
      if (host_testing::NearColour(shot->At(x, y), colour, 30) || host_testing::NearColour(shot->At(x, y), dimmed, 30)) {
        box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                   std::max<LONG>(box.bottom, y + 1)};
      }
  if (box.right - box.left < 60 || box.bottom - box.top < 38) return std::nullopt;
  return box;
}

std::optional<RECT> WaitForThumbnail(const XvfbBrowser& browser, std::uint32_t colour) {
  std::optional<RECT> box;
  host_testing::WaitUntilSeen([&] { return (box = ThumbnailOf(browser, colour)).has_value(); });
  return box;
}

// The thumbnails the profile keeps for the tab strip of the next run ("<tab id>.png").
std::size_t KeptPictures(const XvfbBrowser& browser) {
  const std::filesystem::path session = host_testing::FindFile(browser.profile(), "tab.json");
  std::error_code error;
  std::size_t count = 0;
  if (session.empty()) return 0;
  for (std::filesystem::directory_iterator it(session.parent_path() / "thumbnail", error), end; !error && it != end;
       it.increment(error))
    count += it->path().filename().string().front() == '{' && it->path().extension() == ".png";
  return count;
}

// Three pages open, the last in front; once the session and the tabs' pictures are saved (every
// 5 s while something changed), the program is killed and started again on its profile.
TEST(RestoredTabsOnXvfb, TabsRestoredBehindTheShownOneAfterAKillShowTheirPicturesAndTheirPagesWhenPicked) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  std::vector<std::string> addresses;
  for (const Page& page : kPages) {
    browser.pages().AddPage(page.path, host_testing::ColouredPage(page.title, page.colour));
    addresses.push_back(browser.pages().Url(page.path));
  }
  ASSERT_EQ(browser.InstallAndStart("", addresses), "");
  ASSERT_TRUE(PageShows(browser, kPages[2].colour));
  // A tab of the start gets its page, and so its picture, when first shown: the user looks at
  // each once and comes back to the last.
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::pair<const char*, int> steps[] = {{"ctrl+shift+Tab", 1}, {"ctrl+shift+Tab", 0}, {"ctrl+Tab", 1}, {"ctrl+Tab", 2}};
  for (const auto& [keys, shown] : steps) {
    const std::string title = kPages[shown].title;
    ASSERT_TRUE(browser.Keys({keys}));
    ASSERT_TRUE(browser.WaitForTitle([&](const std::string& text) { return text.find(title) != std::string::npos; }))
        << "the tab of " << title << " did not come to the front";
  }
  std::vector<RECT> tabs;
  for (const Page& page : kPages) {
    const auto box = WaitForThumbnail(browser, page.colour);
    ASSERT_TRUE(box) << "no thumbnail of " << page.title << " before the kill";
    tabs.push_back(*box);
  }
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::string session = browser.Session();
    for (const std::string& address : addresses)
      if (session.find(host_testing::AsInSession(address)) == std::string::npos) return false;
    return true;
  })) << browser.Session();
  // The tab the user came back to is the one saved in front, as a timed save follows the change.
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return host_testing::SessionShowsInFront(browser.Session(), addresses[2]); }))
      << browser.Session();
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return KeptPictures(browser) == std::size(kPages); }))
      << KeptPictures(browser) << " pictures kept";
  KeepScreen(browser, "before-kill");
  browser.Stop();

  ASSERT_EQ(browser.Start(), "");
  ASSERT_TRUE(PageShows(browser, kPages[2].colour)) << "the tab in front is not shown after the restart";
  for (const Page& page : kPages)
    EXPECT_TRUE(WaitForThumbnail(browser, page.colour)) << "the strip shows no picture of " << page.title;
  KeepScreen(browser, "after-restart");
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Click(POINT{(tabs[0].left + tabs[0].right) / 2, (tabs[0].top + tabs[0].bottom) / 2}));
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("Restored first") != std::string::npos; }));
  EXPECT_TRUE(PageShows(browser, kPages[0].colour)) << "the picked tab does not show its page";
  KeepScreen(browser, "first-picked");
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
