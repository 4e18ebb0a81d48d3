// A picture shown by itself in a Trident page, as a user meets it with pictures fitted to the
// window ([IEBrowser] AutoResizeHtmlImage): a picture twice as wide as it is tall and larger
// than the window shows whole, both its halves in the page area; a click on its left quarter
// shows it at its natural size, where only the left half fills the page area. With the page on
// the UI thread and on a browser thread of the pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::ShareNear;
using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kLeftHalf = 0xC03030, kRightHalf = 0x3060C0;
constexpr int kWidth = 2000, kHeight = 1000;

// A 24-bit Windows bitmap of kWidth x kHeight pixels, its left half one colour and its right
// half another.
std::string HalvedBitmap() {
  const int row = kWidth * 3;  // a multiple of 4 already
  const std::uint32_t pixels = std::uint32_t(row) * kHeight, fileSize = 54 + pixels;
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  std::string bytes = "BM" + le32(fileSize) + le32(0) + le32(54) + le32(40) + le32(kWidth) + le32(kHeight) +
                      std::string{1, 0, 24, 0} + le32(0) + le32(pixels) + le32(2835) + le32(2835) + le32(0) + le32(0);
  std::string line;
  for (int x = 0; x < kWidth; ++x) {
    const std::uint32_t rgb = x < kWidth / 2 ? kLeftHalf : kRightHalf;
    line += {char(rgb), char(rgb >> 8), char(rgb >> 16)};
  }
  for (int y = 0; y < kHeight; ++y) bytes += line;
  return bytes;
}

class TridentImageFitOnXvfb : public ::testing::TestWithParam<bool> {
 protected:
  static std::string Settings() {
    return std::string("[ClientSetting]\r\nDefaultBrowserGuid=\"{7522A327-26B5-4034-B065-B941EC37B171}\"\r\n"
                       "[IEBrowser]\r\nAutoResizeHtmlImage=true\r\n") +
           (GetParam() ? "" : "RunThreadMode=\"SingleThread\"\r\n");
  }
};
INSTANTIATE_TEST_SUITE_P(Threads, TridentImageFitOnXvfb, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "PooledThreads" : "SingleThread");
                         });

TEST_P(TridentImageFitOnXvfb, ALargePictureIsFittedAndAClickOnItsLeftQuarterShowsItAtItsNaturalSize) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/wide.bmp", HalvedBitmap(), "image/bmp");
  ASSERT_EQ(browser.InstallAndStart(Settings(), {browser.pages().Url("/wide.bmp")}), "");
  const std::optional<RECT> area = browser.PageArea();
  ASSERT_TRUE(area);
  const int width = area->right - area->left, height = area->bottom - area->top;
  // The window is narrower than the picture and less than twice as wide as it is tall: fitted,
  // the picture is as wide as the page area and half as tall, each half a quarter of the area.
  ASSERT_LT(width, kWidth / 2) << "the window is too wide for the natural size to show one half";
  ASSERT_LT(height, kHeight);
  auto shares = [&] {
    const auto shot = browser.Capture();
    return shot ? std::pair{ShareNear(*shot, *area, kLeftHalf), ShareNear(*shot, *area, kRightHalf)}
                : std::pair{0.0, 0.0};
  };
  std::pair<double, double> seen;
  EXPECT_TRUE(WaitUntilSeen([&] {
    seen = shares();
    return seen.first > 0.2 && seen.second > 0.2;
  })) << "fitted, the picture does not show both halves: " << seen.first << " and " << seen.second;
  browser.SaveScreenshot(browser.folder() / "fitted.png");

  // The middle of the picture's left quarter, as it is shown fitted.
  ASSERT_TRUE(browser.Click(POINT{area->left + width / 8, area->top + width / 4}));
  EXPECT_TRUE(WaitUntilSeen([&] {
    seen = shares();
    return seen.first > 0.95 && seen.second == 0.0;
  })) << "at its natural size the left half does not fill the page area: " << seen.first << " and " << seen.second;
  browser.SaveScreenshot(browser.folder() / "natural.png");
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
