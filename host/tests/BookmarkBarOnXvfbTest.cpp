// The real tarnwick on an X server with the bookmark bar shown: its buttons are the bar folder's
// items, a click on one shows its page in the page area, a folder's drop-down entry opens the
// page it holds, and dragging a button behind another leaves the store's file in the new order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::ColouredPage;
using host_testing::FileContents;
using host_testing::kSeenBound;
using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kFirstColour = 0x2E8B57;
constexpr std::uint32_t kSecondColour = 0x8B2E57;
constexpr std::uint32_t kThirdColour = 0x2E578B;
constexpr double kCovered = 0.9;
// The default skin's menus: the frame round the entries and the light blue of the entry under
// the pointer.
constexpr int kMenuFrame = 3;
constexpr std::uint32_t kMenuHighlight = 0xDEECFC;
constexpr char kFirstId[] = "{D0000000-0000-0000-0000-000000000001}";
constexpr char kSecondId[] = "{D0000000-0000-0000-0000-000000000002}";

// The bar shown, as a user who turned it on leaves the settings; a fresh profile keeps the
// folders in the order the store holds them, which dragging changes.
constexpr char kSettings[] = "ShowBookmarkBarWidget=\"true\"\r\n";

std::string Store(const std::string& first, const std::string& second, const std::string& third) {
  return std::string(R"({"Items":{")") + kFirstId + R"(":{"type":"item","name":"One","uri":")" + first + R"("},
  ")" + kSecondId + R"(":{"type":"item","name":"Two","uri":")" + second + R"("},
  "{D0000000-0000-0000-0000-000000000003}":{"type":"folder","name":"Things"},
  "{D0000000-0000-0000-0000-000000000004}":{"type":"item","name":"Three","uri":")" + third + R"("}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":[")" +
         kFirstId + R"(",")" + kSecondId + R"(",{"{D0000000-0000-0000-0000-000000000003}":["{D0000000-0000-0000-0000-000000000004}"]}]}]}})";
}

// The captions once there are `count` of them; the last runs seen otherwise, in `last`.
std::optional<std::vector<std::pair<int, int>>> WaitForCaptions(const XvfbBrowser& browser, RECT row, std::size_t count,
                                                                std::string* last) {
  std::optional<std::vector<std::pair<int, int>>> found;
  WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    if (!shot) return false;
    std::vector<std::pair<int, int>> runs = host_testing::TextColumnRuns(*shot, row, 12);
    last->clear();
    for (const auto& [from, to] : runs) *last += std::to_string(from) + "-" + std::to_string(to) + " ";
    if (runs.size() != count) return false;
    found = std::move(runs);
    return true;
  });
  return found;
}

// Whether the bar folder's list in the file's tree holds the second bookmark before the first.
bool SecondBeforeFirst(const std::string& text) {
  const std::size_t tree = text.find("\"TreeStructures\"");
  if (tree == std::string::npos) return false;
  const std::size_t first = text.find(kFirstId, tree), second = text.find(kSecondId, tree);
  return first != std::string::npos && second != std::string::npos && second < first;
}

// The middle of the window, where a page fills what the bar leaves of the page area.
RECT Middle(const RECT& window) { return RECT{window.left + 200, window.top + 250, window.right - 200, window.bottom - 150}; }

TEST(BookmarkBarOnXvfb, ItsButtonsAndFolderMenuOpenTheirPagesAndADraggedButtonStaysWhereItWasDropped) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/one", ColouredPage("one", kFirstColour));
  pages.AddPage("/two", ColouredPage("two", kSecondColour));
  pages.AddPage("/three", ColouredPage("three", kThirdColour));
  ASSERT_EQ(browser.Install(kSettings), "");
  const fs::path store = browser.UserSettings().parent_path() / "client" / "favorite3.json";
  std::ofstream(store, std::ios::binary | std::ios::trunc) << Store(pages.Url("/one"), pages.Url("/two"), pages.Url("/three"));
  ASSERT_EQ(browser.Start({pages.Url("/one")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  auto shown = browser.WaitForColour(Middle(*window), kFirstColour, kCovered);
  ASSERT_TRUE(shown);
  ASSERT_GE(*shown, kCovered) << "the start-up page is not shown";
  const RECT row = host_testing::BookmarkBarRow(*window);
  const int middle = (row.top + row.bottom) / 2;

  // "One", "Two" and the folder "Things".
  std::string seen;
  const auto captions = WaitForCaptions(browser, row, 3, &seen);
  if (!captions) {
    if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / "bookmark-bar.png");
    FAIL() << "the bar does not show its three buttons: " << seen;
  }
  const auto centre = [&](std::size_t i) { return POINT{((*captions)[i].first + (*captions)[i].second) / 2, middle}; };

  const int asked = pages.requests();
  ASSERT_TRUE(browser.Click(centre(1)));
  shown = browser.WaitForColour(Middle(*window), kSecondColour, kCovered);
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, kCovered) << "the second button's page is not in the page area";
  EXPECT_GT(pages.requests(), asked);

  // The folder's drop-down holds "すべて開く(&G)", a separator and its page.
  ASSERT_TRUE(browser.Click(centre(2)));
  std::optional<RECT> menu;
  ASSERT_TRUE(WaitUntilSeen([&] { return bool(menu = browser.ShownWindowNamed("Three")); })) << "no folder menu";
  // As a hand does: onto the entry, where the menu marks it, and then the click.
  const POINT entry{menu->left + 40, menu->bottom - 12};
  ASSERT_TRUE(browser.MoveTo(POINT{entry.x - 6, entry.y}));
  // The entry's right end, past its picture and its text.
  const RECT entryEnd{menu->right - 40, entry.y - 3, menu->right - kMenuFrame - 8, entry.y + 3};
  const bool marked = WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, entryEnd, kMenuHighlight, 8) > 0.9;
  });
  if (!marked)
    if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / "bookmark-bar-menu.png");
  EXPECT_TRUE(marked) << "the entry under the pointer is not marked";
  ASSERT_TRUE(browser.Click(entry));
  shown = browser.WaitForColour(Middle(*window), kThirdColour, kCovered);
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, kCovered) << "the folder's entry did not open its page";

  // "One" dragged onto the right half of "Two".
  const POINT from = centre(0);
  const POINT to{(*captions)[1].second - 2, middle};
  ASSERT_TRUE(browser.MoveTo(from));
  ASSERT_TRUE(browser.Xdotool({"mousedown", "1"}));
  for (int step = 1; step <= 8; ++step) ASSERT_TRUE(browser.MoveTo(POINT{from.x + (to.x - from.x) * step / 8, middle}));
  ASSERT_TRUE(browser.Xdotool({"mouseup", "1"}));
  const bool reordered = WaitUntilSeen([&] { return SecondBeforeFirst(FileContents(store)); });
  if (!reordered)
    if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / "bookmark-bar-drag.png");
  EXPECT_TRUE(reordered) << FileContents(store);
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  EXPECT_TRUE(SecondBeforeFirst(FileContents(store))) << FileContents(store);
}

}  // namespace
