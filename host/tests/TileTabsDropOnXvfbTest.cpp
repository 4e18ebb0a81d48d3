// The real tarnwick on an X server with the bookmark bar shown under the thumbnail tab strip: a
// bookmark's button dragged with the mouse onto the strip opens its page in a new tab, which the
// page area shows, the strip shows as a second thumbnail and the saved session keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

constexpr std::uint32_t kStartColour = 0xB03030;
constexpr std::uint32_t kDroppedColour = 0x2E8B57;
// Thumbnails of tabs other than the active one are dimmed; either shade counts.
constexpr int kThumbnailTolerance = 40;
constexpr char kBookmarkId[] = "{D0000000-0000-0000-0000-0000000000D1}";

// The bar folder holding one bookmark, "Dropped".
std::string Store(const std::string& uri) {
  return std::string(R"({"Items":{")") + kBookmarkId + R"(":{"type":"item","name":"Dropped","uri":")" + uri + R"("}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":[")" +
         kBookmarkId + R"("]}]}})";
}

RECT CaptionLine(const RECT& window) {
  return RECT{window.left, window.top, window.right, window.top + host_testing::kCaptionLineHeight};
}

// The middle of the thumbnail of a page of that colour in the caption line, once it shows.
std::optional<POINT> ThumbnailOf(const XvfbBrowser& browser, const RECT& window, std::uint32_t rgb) {
  std::optional<POINT> found;
  host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    found = host_testing::MiddleOfPicked(
        *shot, CaptionLine(window),
        [&](int r, int g, int b) {
          const auto undim = [](int c) { return std::uint32_t(std::min(255, c * 100 / 88)); };
          return host_testing::NearColour(std::uint32_t(r << 16 | g << 8 | b), rgb, kThumbnailTolerance) ||
                 host_testing::NearColour(undim(r) << 16 | undim(g) << 8 | undim(b), rgb, kThumbnailTolerance);
        },
        1500);
    return found.has_value();
  });
  return found;
}

void KeepScreen(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

TEST(TileTabsDropOnXvfb, ABookmarkButtonDraggedOntoTheStripOpensItsPageInANewTab) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", host_testing::ColouredPage("Drop start", kStartColour));
  pages.AddPage("/dropped", host_testing::ColouredPage("Dropped page", kDroppedColour));
  ASSERT_EQ(browser.Install("ShowBookmarkBarWidget=\"true\"\r\n"), "");
  const fs::path store = browser.UserSettings().parent_path() / "client" / "favorite3.json";
  std::ofstream(store, std::ios::binary | std::ios::trunc) << Store(pages.Url("/dropped"));
  ASSERT_EQ(browser.Start({pages.Url("/start")}), "");
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);

  const std::optional<POINT> strip = ThumbnailOf(browser, *window, kStartColour);
  if (!strip) KeepScreen(browser, "tiletabs-drop-start.png");
  ASSERT_TRUE(strip) << "the start page's thumbnail never showed in the strip";
  const RECT row = host_testing::BookmarkBarRow(*window);
  std::optional<std::pair<int, int>> caption;
  host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    const auto runs = host_testing::TextColumnRuns(*shot, row, 12);
    if (runs.size() == 1) caption = runs.front();
    return caption.has_value();
  });
  if (!caption) KeepScreen(browser, "tiletabs-drop-bar.png");
  ASSERT_TRUE(caption) << "the bookmark bar does not show its one button";

  // As a hand drags: pressed on the button, carried up over the strip in small steps, let go
  // over the start page's thumbnail.
  const POINT from{(caption->first + caption->second) / 2, (row.top + row.bottom) / 2};
  ASSERT_TRUE(browser.MoveTo(from));
  ASSERT_TRUE(browser.Xdotool({"mousedown", "1"}));
  constexpr int kSteps = 16;
  for (int i = 1; i <= kSteps; ++i)
    ASSERT_TRUE(browser.MoveTo(POINT{from.x + (strip->x - from.x) * i / kSteps, from.y + (strip->y - from.y) * i / kSteps}));
  ASSERT_TRUE(browser.Xdotool({"mouseup", "1"}));

  const std::optional<POINT> dropped = ThumbnailOf(browser, *window, kDroppedColour);
  if (!dropped) KeepScreen(browser, "tiletabs-drop-dropped.png");
  EXPECT_TRUE(dropped) << "no thumbnail of the dropped bookmark's page in the strip";
  const RECT page{window->left + 200, window->top + 250, window->right - 200, window->bottom - 150};
  const std::optional<double> shown = browser.WaitForColour(page, kDroppedColour, 0.9);
  EXPECT_TRUE(shown && *shown >= 0.9) << "the new tab's page is not in the page area";
  const std::string inSession = host_testing::AsInSession(pages.Url("/dropped"));
  const bool kept = host_testing::WaitUntilSeen([&] {
    const std::string session = browser.Session();
    return session.find(inSession) != std::string::npos &&
           session.find(host_testing::AsInSession(pages.Url("/start"))) != std::string::npos;
  });
  EXPECT_TRUE(kept) << "the session does not hold both tabs: " << browser.Session();
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
