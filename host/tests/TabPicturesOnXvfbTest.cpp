// The real tarnwick of the build on an X server: the picture of a tab the user left stays in
// the profile after a clean close, for the tab strip and the thumbnails of the next run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/gdi/gdiplus.h"
#include "platform/testing/ChildProcess.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

using host_testing::ColouredPage;
using host_testing::NearColour;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kLeftColour = 0xC02020, kShownColour = 0x2040C0;

// The share of the PNG's pixels near the colour; -1 when it does not decode.
double ShareOfPicture(const fs::path& path, std::uint32_t rgb) {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return -1;
  double share = -1;
  {
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(tw::Utf8ToUtf16(path.string()).c_str()));
    if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0) {
      long near = 0, all = 0;
      for (UINT y = 0; y < bitmap->GetHeight(); ++y)
        for (UINT x = 0; x < bitmap->GetWidth(); ++x, ++all) {
          Gdiplus::Color colour;
          bitmap->GetPixel(INT(x), INT(y), &colour);
          near += NearColour(colour.GetValue() & 0xFFFFFFu, rgb, host_testing::kScreencastTolerance);
        }
      share = double(near) / double(all);
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return share;
}

std::vector<fs::path> Pictures(const fs::path& profile) {
  std::vector<fs::path> found;
  const fs::path client = host_testing::FindFile(profile, "tab.json").parent_path();
  std::error_code error;
  for (fs::directory_iterator it(client / "thumbnail", error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().rfind("large-", 0) == 0) found.push_back(it->path());
  return found;
}

// Copies text holding the address, as another program would, until the page's colour covers
// the page area: the watcher notices a copy only once it has joined the clipboard's viewers.
bool OpenByCopying(XvfbBrowser& browser, const std::string& address, std::uint32_t rgb) {
  const auto area = browser.PageArea();
  if (!area) return false;
  const auto covered = [&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, *area, rgb) >= 0.8;
  };
  return browser.CopyUntil("see " + address, covered, std::chrono::seconds(6)).empty();
}

TEST(TabPicturesOnXvfb, TheTabTheUserLeftKeepsItsPictureInTheProfileAcrossARestart) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  pages.AddPage("/left", ColouredPage("left", kLeftColour));
  pages.AddPage("/shown", ColouredPage("shown", kShownColour));
  ASSERT_EQ(browser.InstallAndStart("[StdActions]\r\nWatchClipboard=\"true\"\r\n"), "");
  // Each copied address opens in a tab of its own and comes forward; the engine takes a
  // picture of the tab it leaves.
  ASSERT_TRUE(OpenByCopying(browser, pages.Url("/left"), kLeftColour)) << "the first page was not shown";
  ASSERT_TRUE(OpenByCopying(browser, pages.Url("/shown"), kShownColour)) << "the second page was not shown";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();

  // A picture of each tab that was left (the first blank one and the first page), none of
  // the one shown at the end, each named after a tab of the session.
  const std::string session = browser.Session();
  fs::path left;
  for (const fs::path& picture : Pictures(browser.profile())) {
    EXPECT_NE(session.find(picture.stem().string().substr(6)), std::string::npos) << picture;
    EXPECT_LT(ShareOfPicture(picture, kShownColour), 0.5) << picture;
    if (ShareOfPicture(picture, kLeftColour) >= 0.8) left = picture;
  }
  ASSERT_FALSE(left.empty()) << "no picture of the page that was left";

  // The next run reads it for that tab and leaves it in place at its own close.
  ASSERT_EQ(browser.Start(), "");
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  EXPECT_GE(ShareOfPicture(left, kLeftColour), 0.8);
}

}  // namespace
