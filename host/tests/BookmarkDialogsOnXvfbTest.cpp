// The edit bookmark popup of the real tarnwick on an X server: "Add to bookmarks" of the title
// menu shows it over the page, Enter adds the page; asked again for the same page it opens in
// edit mode with its delete button, and the typed name replaces the old one. After the browser
// is closed the profile's bookmark file holds the page once, under the new name.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::kCaptionMiddle;
using host_testing::kTitleMenuButtonX;
using host_testing::XvfbBrowser;

// The popup's face colour; nothing else of the window or the page has it.
constexpr std::uint32_t kPopupFace = 0xFAFAFA;
constexpr std::uint32_t kPageColour = 0x2060C0;
// The title menu's row "Add to bookmarks" below the main window's top: the menu opens under the
// caption, and the row is the fourth entry after "New tab" and a separator.
constexpr int kAddToBookmarksRow = 116;

// The bounding box of the popup's face inside the page area; none while the popup is not shown.
std::optional<RECT> PopupRectangle(const XvfbBrowser& browser) {
  const std::optional<RECT> page = browser.PageArea();
  const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
  if (!page || !shot) return std::nullopt;
  RECT box{shot->width, shot->height, -1, -1};
  int count = 0;
  for (int y = std::max<int>(page->top, 0); y < std::min<int>(page->bottom, shot->height); ++y)
    for (int x = std::max<int>(page->left, 0); x < std::min<int>(page->right, shot->width); ++x)
      if (shot->At(x, y) == kPopupFace) {
        ++count;
        box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                   std::max<LONG>(box.bottom, y + 1)};
      }
  // A popup is a sizeable block: a few stray pixels of that colour are not one.
  if (count < 20000) return std::nullopt;
  return box;
}

std::optional<RECT> WaitForPopup(const XvfbBrowser& browser) {
  std::optional<RECT> popup;
  host_testing::WaitUntilSeen([&] { return bool(popup = PopupRectangle(browser)); });
  return popup;
}

// The share of the popup's top-right corner, where the delete button sits in edit mode, drawn
// in another colour than the face.
double DeleteButtonInk(const XvfbBrowser& browser, RECT popup) {
  const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
  if (!shot) return 0;
  const LONG width = popup.right - popup.left, height = popup.bottom - popup.top;
  const RECT corner{popup.right - width / 4, popup.top + height / 40, popup.right - width / 40, popup.top + height / 10};
  return 1.0 - host_testing::ShareNear(*shot, corner, kPopupFace, 0);
}

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

// Runs "Add to bookmarks" of the title menu as a user does: a click on the menu's button, then
// on its row.
bool AddToBookmarks(XvfbBrowser& browser) {
  const std::optional<RECT> window = browser.WindowRectangle();
  if (!window || !browser.FocusMainWindow()) return false;
  const POINT button{window->left + kTitleMenuButtonX, window->top + kCaptionMiddle};
  if (!browser.Click(button)) return false;
  // The menu opens below its button.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Shot(browser, "bookmark-title-menu.png");
  return browser.Click(POINT{button.x + 40, window->top + kAddToBookmarksRow});
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(BookmarkDialogsOnXvfb, ThePopupAddsThePageAndThenRenamesTheSameBookmark) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  browser.pages().AddPage("/page", host_testing::ColouredPage("Dialog page", kPageColour));
  const std::string address = browser.pages().Url("/page");
  ASSERT_EQ(browser.InstallAndStart("", {address}), "");
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& now) { return now.find("Dialog page") != std::string::npos; }, &title))
      << title << "\n" << browser.errors();

  ASSERT_TRUE(AddToBookmarks(browser));
  const std::optional<RECT> added = WaitForPopup(browser);
  Shot(browser, "bookmark-popup-add.png");
  ASSERT_TRUE(added) << "no popup over the page";
  EXPECT_LT(DeleteButtonInk(browser, *added), 0.02) << "a new bookmark has nothing to delete";
  ASSERT_TRUE(browser.Keys({"Return"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !PopupRectangle(browser); })) << "Enter left the popup open";

  ASSERT_TRUE(AddToBookmarks(browser));
  const std::optional<RECT> edited = WaitForPopup(browser);
  Shot(browser, "bookmark-popup-edit.png");
  ASSERT_TRUE(edited) << "no popup the second time";
  EXPECT_GT(DeleteButtonInk(browser, *edited), 0.05) << "the edit mode shows its delete button";
  ASSERT_TRUE(browser.Keys({"ctrl+a"}));
  ASSERT_TRUE(browser.Type("Renamed"));
  Shot(browser, "bookmark-popup-renamed.png");
  ASSERT_TRUE(browser.Keys({"Return"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !PopupRectangle(browser); })) << "Enter left the popup open";

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  const std::string saved = host_testing::FileContents(browser.UserSettings().parent_path() / "client" / "favorite3.json");
  std::string escaped = address;
  for (size_t at = 0; (at = escaped.find('/', at)) != std::string::npos; at += 2) escaped.insert(at, "\\");
  EXPECT_EQ(Occurrences(saved, "\"uri\":\"" + escaped + "\""), 1u) << saved;
  EXPECT_EQ(Occurrences(saved, "\"name\":\"Renamed\""), 1u) << saved;
}

}  // namespace
