// The real tarnwick on an X server with the cabinet bar shown and the page server's host among
// the cabinet's top sites: two tabs of that site and one of another show two site icons in the
// cabinet bar, each over its tabs' thumbnails in the strip above, and a click on the first icon
// brings its tab's page to the front.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "CabinetScreens.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

constexpr std::uint32_t kOneColour = 0xB03030, kTwoColour = 0x30A030, kOtherColour = 0x3040B0;
constexpr int kBarHeight = 24;

// The columns of a colour's pixels in the rows, as runs [first, last].
std::vector<std::pair<int, int>> Runs(const tw::testing::ScreenPixels& shot, const RECT& rows, int least,
                                      const std::function<bool(std::uint32_t)>& picked) {
  std::vector<std::pair<int, int>> runs;
  for (int x = std::max<int>(rows.left, 0); x < std::min<int>(rows.right, shot.width); ++x) {
    int count = 0;
    for (int y = std::max<int>(rows.top, 0); y < std::min<int>(rows.bottom, shot.height); ++y) count += picked(shot.At(x, y));
    if (count < least) continue;
    if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
    else runs.emplace_back(x, x);
  }
  return runs;
}

void KeepScreen(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

TEST(TileTabsIconBarOnXvfb, TheCabinetBarShowsASiteIconOverEachRunOfItsTabsAndAClickShowsTheTab) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/one", host_testing::ColouredPage("Site one", kOneColour));
  pages.AddPage("/two", host_testing::ColouredPage("Site two", kTwoColour));
  pages.AddPage("/other", host_testing::ColouredPage("Other site", kOtherColour));
  ASSERT_EQ(browser.Install("[Window]\r\nShowCabinetBarWidget=\"true\"\r\n"), "");
  std::ofstream(browser.UserSettings().parent_path() / "client" / "cabinet.json", std::ios::binary | std::ios::trunc)
      << host_testing::ThreeDaysRead({pages.Url("/one")});
  // Another site: the same server under another name.
  const std::string other = "http://localhost:" + std::to_string(pages.port()) + "/other";
  ASSERT_EQ(browser.Start({pages.Url("/one"), pages.Url("/two"), other}), "");
  ASSERT_TRUE(browser.FocusMainWindow());
  std::string last;
  auto showing = [&](const char* title) {
    return browser.WaitForTitle([&](const std::string& t) { return t.find(title) != std::string::npos; }, &last);
  };
  ASSERT_TRUE(showing("Other site")) << last;
  // Each tab is shown once, so that every thumbnail holds its page.
  ASSERT_TRUE(browser.Keys({"ctrl+shift+Tab"}) && showing("Site two")) << last;
  ASSERT_TRUE(browser.Keys({"ctrl+shift+Tab"}) && showing("Site one")) << last;
  ASSERT_TRUE(browser.Keys({"ctrl+Tab"}) && showing("Site two")) << last;
  ASSERT_TRUE(browser.Keys({"ctrl+Tab"}) && showing("Other site")) << last;
  const std::optional<RECT> window = browser.WindowRectangle();
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(window && page);
  const std::optional<double> drawn = browser.WaitForColour(*page, kOtherColour, 0.5);
  ASSERT_TRUE(drawn && *drawn >= 0.5);

  // The bar lies right above the page; an icon is the white base of its favicon.
  const RECT caption{window->left, window->top, window->right, window->top + host_testing::kCaptionLineHeight};
  std::vector<std::pair<int, int>> icons, thumbnails[3], before;
  int barMiddle = 0;
  const bool seen = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    int top = page->top;
    const int middle = (page->left + page->right) / 2;
    while (top < page->bottom && !host_testing::NearColour(shot->At(middle, top), kOtherColour, 12)) ++top;
    const RECT bar{window->left, top - 1 - kBarHeight, window->right, top - 1};
    barMiddle = (bar.top + bar.bottom) / 2;
    icons.clear();
    // The white base rings the favicon: its runs of columns close together are one icon.
    for (const auto& run : Runs(*shot, bar, 4, [](std::uint32_t pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; })) {
      if (!icons.empty() && run.first - icons.back().second <= 16) icons.back().second = run.second;
      else icons.push_back(run);
    }
    const std::uint32_t colours[3] = {kOneColour, kTwoColour, kOtherColour};
    for (int i = 0; i < 3; ++i)
      thumbnails[i] = Runs(*shot, caption, 20, [&](std::uint32_t pixel) {
        const auto undim = [](std::uint32_t c, int shift) { return std::min<std::uint32_t>(255, ((c >> shift) & 0xFF) * 100 / 88); };
        const std::uint32_t bright = undim(pixel, 16) << 16 | undim(pixel, 8) << 8 | undim(pixel, 0);
        return host_testing::NearColour(pixel, colours[i], 40) || host_testing::NearColour(bright, colours[i], 40);
      });
    // Still: two looks in a row find the icons at the same places.
    const bool still = icons.size() == 2 && icons == before && std::all_of(std::begin(thumbnails), std::end(thumbnails),
                                                                          [](const auto& runs) { return !runs.empty(); });
    before = icons;
    return still;
  });
  if (!seen) KeepScreen(browser, "tiletabs-iconbar.png");
  ASSERT_TRUE(seen) << "not two site icons in the cabinet bar: " << icons.size();
  const int firstIcon = (icons[0].first + icons[0].second) / 2, secondIcon = (icons[1].first + icons[1].second) / 2;
  EXPECT_GE(firstIcon, thumbnails[0].front().first);
  EXPECT_LE(firstIcon, thumbnails[1].back().second) << "the first icon is not over the site's two tabs";
  EXPECT_GE(secondIcon, thumbnails[2].front().first);
  EXPECT_LE(secondIcon, thumbnails[2].back().second) << "the second icon is not over the other site's tab";

  ASSERT_TRUE(browser.Click(POINT{firstIcon, barMiddle}));
  const std::optional<double> first = browser.WaitForColour(*page, kOneColour, 0.5);
  EXPECT_TRUE(first && *first >= 0.5) << "the first icon's tab did not come to the front";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
