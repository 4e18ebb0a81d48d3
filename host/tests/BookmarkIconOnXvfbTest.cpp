// The real tarnwick on an X server with the bookmark bar shown: a page with an icon of its own,
// added with Ctrl+D and Enter, shows up on the bar with that icon beside its name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x2060C0;
constexpr std::uint32_t kIconColour = 0xC87800;
constexpr std::uint32_t kPopupFace = 0xFAFAFA;

// The bar's row: below the caption line and the tool bar.
RECT BarRowOf(const RECT& window) {
  return RECT{window.left + 4, window.top + host_testing::kCaptionLineHeight + 36,
              window.right - 40, window.top + host_testing::kCaptionLineHeight + 62};
}

long IconPixels(const tw::testing::ScreenPixels& shot, RECT area) {
  long count = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, shot.height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, shot.width); ++x)
      count += host_testing::NearColour(shot.At(x, y), kIconColour, 24);
  return count;
}

// The popup's face over the page: the rows and columns where it covers more than half a line of
// the page area. Nothing while it is not shown.
std::optional<RECT> Popup(const XvfbBrowser& browser) {
  const std::optional<RECT> page = browser.PageArea();
  const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
  if (!page || !shot) return std::nullopt;
  RECT face{page->right, page->bottom, page->left, page->top};
  for (int y = int(page->top); y < int(page->bottom); ++y) {
    int run = 0;
    for (int x = int(page->left); x < int(page->right); ++x) {
      if (shot->At(x, y) != kPopupFace) continue;
      ++run;
      face.left = std::min<LONG>(face.left, x);
      face.right = std::max<LONG>(face.right, x + 1);
    }
    if (run < 100) continue;
    face.top = std::min<LONG>(face.top, y);
    face.bottom = std::max<LONG>(face.bottom, y + 1);
  }
  if (face.bottom - face.top < 100) return std::nullopt;
  return face;
}

bool HasKeptFavicon(const std::filesystem::path& profile) {
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(profile, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file() && it->path().parent_path().filename() == "favicon") return true;
  return false;
}

bool PopupShown(const XvfbBrowser& browser) { return bool(Popup(browser)); }

// A point of the popup by its share of the popup's width and height.
POINT InPopup(const RECT& popup, double across, double down) {
  return POINT{LONG(popup.left + across * double(popup.right - popup.left)), LONG(popup.top + down * double(popup.bottom - popup.top))};
}

TEST(BookmarkIconOnXvfb, ABookmarkAddedWithCtrlDShowsThePagesIconOnTheBar) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  browser.pages().AddPage("/icon.bmp", host_testing::SolidBitmap(16, kIconColour), "image/bmp");
  std::string page = host_testing::ColouredPage("Iconic page", kPageColour);
  page.insert(page.find("</head>"), "<link rel='icon' type='image/bmp' href='/icon.bmp'>");
  browser.pages().AddPage("/iconic", page);
  ASSERT_EQ(browser.InstallAndStart("ShowBookmarkBarWidget=\"true\"\r\n", {browser.pages().Url("/iconic")}), "");
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& now) { return now.find("Iconic page") != std::string::npos; }))
      << browser.errors();
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const RECT row = BarRowOf(*window);
  // The page's icon has come in once the profile keeps it among its favicons.
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return HasKeptFavicon(browser.profile()); }))
      << "the page's icon was never fetched";
  {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    ASSERT_TRUE(shot);
    EXPECT_LT(IconPixels(*shot, row), 20) << "the bar shows the icon before the page is a bookmark";
  }

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+d"}));
  std::optional<RECT> popup;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return bool(popup = Popup(browser)); })) << "no bookmark popup";
  // The popup's folder tree: the bar's folder is its first row, above the bookmark folder that
  // is chosen at first. A click on it, then on the add button.
  const POINT barFolder = InPopup(*popup, 0.29, 0.264);
  ASSERT_TRUE(browser.Click(barFolder));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    const RECT line{barFolder.x - 20, barFolder.y - 3, barFolder.x + 20, barFolder.y + 3};
    return shot && host_testing::ShareNear(*shot, line, 0x0078D7, 0) > 0.3;
  })) << "the bar's folder is not selected";
  ASSERT_TRUE(browser.Click(InPopup(*popup, 0.257, 0.913)));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !PopupShown(browser); })) << "Enter left the popup open";
  long seen = 0;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    return shot && (seen = IconPixels(*shot, row)) >= 100;  // the icon is drawn 12 pixels square
  })) << "the new button on the bar shows " << seen << " pixels of the page's icon";
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS"))
    browser.SaveScreenshot(std::filesystem::path(shots) / "bookmark-icon-on-bar.png");
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
