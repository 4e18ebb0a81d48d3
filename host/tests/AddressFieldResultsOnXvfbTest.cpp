// The real tarnwick on an X server, as a user meets the address field's drop-down: after two
// pages of one site were visited, a word of their titles typed into the field lists the site as
// one row with its page's icon and a fold button, framed by its shadow; the pointer on the row
// selects it, a click on the fold button opens the site's group to its second page, and a click
// on that row opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::XvfbBrowser;

constexpr std::uint32_t kStartColour = 0x6A5ACD;
constexpr std::uint32_t kRosesColour = 0xB03060;
constexpr std::uint32_t kTulipsColour = 0xD2691E;
constexpr std::uint32_t kIconColour = 0x20A0A0;
constexpr std::uint32_t kFieldColour = host_testing::kOpenAddressFieldColour;
// The selected row's pictures: a row, a strong match's and the strongest match's.
constexpr std::uint32_t kSelectedColours[] = {0x2470D1, 0x1E64C4, 0x1656B4};
constexpr std::uint32_t kSeparatorColour = 0xC8C8C8;
constexpr std::uint32_t kFoldGlyphColour = 0x787C82;  // the fold button's chevron on an unselected row
constexpr double kMostOfTheArea = 0.6;

std::string PageWithIcon(const std::string& title, std::uint32_t rgb) {
  std::string page = host_testing::ColouredPage(title, rgb);
  page.insert(page.find("</head>"), "<link rel='icon' type='image/bmp' href='/icon.bmp'>");
  return page;
}

bool Selected(std::uint32_t pixel) {
  return std::any_of(std::begin(kSelectedColours), std::end(kSelectedColours),
                     [&](std::uint32_t colour) { return host_testing::NearColour(pixel, colour, 8); });
}

long CountSelected(const tw::testing::ScreenPixels& shot, RECT area) {
  long count = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, shot.height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, shot.width); ++x) count += Selected(shot.At(x, y));
  return count;
}

// The pixels of an icon in the area: neither the face's nor a selected row's.
long IconInk(const tw::testing::ScreenPixels& shot, RECT area) {
  long count = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, shot.height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, shot.width); ++x)
      count += !host_testing::NearColour(shot.At(x, y), kFieldColour, 12) && !Selected(shot.At(x, y));
  return count;
}

long CountNear(const tw::testing::ScreenPixels& shot, RECT area, std::uint32_t rgb, int tolerance) {
  long count = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, shot.height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, shot.width); ++x)
      count += host_testing::NearColour(shot.At(x, y), rgb, tolerance);
  return count;
}

// The drop-down's result rows on the screen, by a column between its icons and its titles: from
// the first row of the face's colour below the open field's search row down to the line that
// parts them from the address row.
std::optional<RECT> DropDown(const tw::testing::ScreenPixels& shot, const RECT& window) {
  const int x = int(window.right) - 588;
  const int from = int(window.top) + host_testing::kCaptionLineHeight + 150;
  int top = -1, bottom = -1;
  for (int y = from; y < int(window.bottom) && bottom < 0; ++y) {
    if (top < 0 && shot.At(x, y) == kFieldColour) top = y;
    if (top >= 0 && shot.At(x, y) == kSeparatorColour) bottom = y;
  }
  if (top < 0 || bottom - top < 20) return std::nullopt;
  return RECT{window.right - 618, top, window.right, bottom};
}

// Visits the address through the field, as a user types it, until its page fills the page area.
void Visit(XvfbBrowser& browser, const RECT& window, const std::string& address, std::uint32_t colour) {
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(host_testing::OpenAddressField(browser, window, [&] { return browser.Keys({"ctrl+l"}); }))
      << "the field did not open";
  ASSERT_TRUE(browser.Type(address));
  ASSERT_TRUE(browser.Keys({"Return"}));
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto shown = browser.WaitForColour(*page, colour, kMostOfTheArea);
  ASSERT_TRUE(shown && *shown >= kMostOfTheArea) << address << " does not fill the page area";
}

void SaveShot(const XvfbBrowser& browser, const std::string& name) {
  browser.SaveScreenshot(browser.folder() / name);
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(std::filesystem::path(shots) / name);
}

TEST(AddressFieldResultsOnXvfb, ASitesPagesShowAsOneFoldedRowThatOpensToItsPagesAndOpensThem) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/icon.bmp", host_testing::SolidBitmap(16, kIconColour), "image/bmp");
  browser.pages().AddPage("/start", host_testing::ColouredPage("Start", kStartColour));
  browser.pages().AddPage("/garden/roses", PageWithIcon("Garden roses", kRosesColour));
  browser.pages().AddPage("/garden/tulips", PageWithIcon("Garden tulips", kTulipsColour));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/start")}), "");
  const std::optional<RECT> page = browser.PageArea();
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(page && window);
  const auto start = browser.WaitForColour(*page, kStartColour, kMostOfTheArea);
  ASSERT_TRUE(start && *start >= kMostOfTheArea);
  ASSERT_NO_FATAL_FAILURE(Visit(browser, *window, browser.pages().Url("/garden/roses"), kRosesColour));
  ASSERT_NO_FATAL_FAILURE(Visit(browser, *window, browser.pages().Url("/garden/tulips"), kTulipsColour));
  ASSERT_NO_FATAL_FAILURE(Visit(browser, *window, browser.pages().Url("/start"), kStartColour));

  ASSERT_TRUE(browser.Keys({"ctrl+l"}));
  const auto open = browser.WaitForColour(host_testing::UnderTheOpenAddressField(*window), kFieldColour, 0.9);
  ASSERT_TRUE(open && *open >= 0.9) << "the field did not open";
  ASSERT_TRUE(browser.Type("garden"));
  // One row for the site, with the icon the history keeps for its page (the site's, or the page
  // icon when the visit completed before the site's icon came) and its fold button, and the
  // address row under it.
  std::optional<RECT> drop;
  long icon = 0, fold = 0;
  const bool listed = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot || !(drop = DropDown(*shot, *window))) return false;
    const RECT firstRow{drop->left, drop->top + 6, drop->right, drop->top + 6 + 20};
    icon = IconInk(*shot, RECT{firstRow.left + 11, firstRow.top, firstRow.left + 31, firstRow.bottom});
    fold = CountNear(*shot, RECT{firstRow.left + 320, firstRow.top, firstRow.left + 350, firstRow.bottom}, kFoldGlyphColour, 24);
    return icon >= 30 && fold >= 8;
  });
  SaveShot(browser, "drop-down-folded.png");
  ASSERT_TRUE(listed) << "the site's row shows " << icon << " pixels of an icon and " << fold
                      << " of its fold button";
  ASSERT_TRUE(drop);
  const int folded = int(drop->bottom - drop->top);
  // The shadow left of the drop-down darkens the page a little, with no black.
  {
    const auto shot = browser.Capture();
    ASSERT_TRUE(shot);
    const RECT shadow{drop->left - 14, drop->top + 20, drop->left - 6, drop->bottom - 20};
    EXPECT_EQ(CountNear(*shot, shadow, 0x000000, 40), 0) << "the drop-down's shadow shows black";
  }

  // The pointer on the row selects it; a click on its fold button opens the group.
  const POINT foldButton{drop->left + 333, drop->top + 6 + 10};
  ASSERT_TRUE(browser.MoveTo(POINT{drop->left + 200, foldButton.y}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && CountSelected(*shot, RECT{drop->left + 60, foldButton.y - 2, drop->left + 300, foldButton.y + 2}) > 300;
  })) << "the row under the pointer is not selected";
  ASSERT_TRUE(browser.Click(foldButton));
  std::optional<RECT> unfolded;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && (unfolded = DropDown(*shot, *window)) && unfolded->bottom - unfolded->top > folded + 10;
  })) << "the click on the fold button did not open the group";
  SaveShot(browser, "drop-down-unfolded.png");
  ASSERT_TRUE(unfolded);

  // The group's second page is the row under the site's; a click opens it in the page area.
  const POINT second{drop->left + 200, foldButton.y + (unfolded->bottom - unfolded->top - folded)};
  ASSERT_TRUE(browser.Click(second));
  std::uint32_t opened = 0;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    for (std::uint32_t colour : {kRosesColour, kTulipsColour}) {
      const auto shown = browser.WaitForColour(*page, colour, kMostOfTheArea, std::chrono::milliseconds(100));
      if (shown && *shown >= kMostOfTheArea) opened = colour;
    }
    return opened != 0;
  })) << "the click on the second row opened no page of the site";
  SaveShot(browser, "drop-down-opened.png");
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
