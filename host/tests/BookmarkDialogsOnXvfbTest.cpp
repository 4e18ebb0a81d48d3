// The edit bookmark popup of the real tarnwick on an X server: Ctrl+D shows it over the page with
// the page's title selected in its name box, Enter adds the page; Ctrl+D again for the same page
// opens it in edit mode with its delete button, and the typed name, seen in the name box,
// replaces the old one. After the browser is closed the profile's bookmark file holds the page
// once, under the new name. In label mode a label typed into the popup shows, the next time,
// with its colour's picture in the label list, which the hidden folder tree does not cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

// The popup's face colour; nothing else of the window or the page has it.
constexpr std::uint32_t kPopupFace = 0xFAFAFA;
constexpr std::uint32_t kPageColour = 0x2060C0;
// The selection's colour, in which the name box shows the selected title.
constexpr std::uint32_t kHighlight = 0x0078D7;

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

// The name box's band of the popup (its second row, between the heading and the folder tree):
// how many of its pixels are in the colour, and how many are dark, as text on the box is.
struct NameBoxInk {
  int highlighted = 0;
  int dark = 0;
};

NameBoxInk InkOfNameBox(const XvfbBrowser& browser, RECT popup) {
  NameBoxInk ink;
  const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
  if (!shot) return ink;
  const LONG width = popup.right - popup.left, height = popup.bottom - popup.top;
  const RECT band{popup.left + width * 8 / 172, popup.top + height * 30 / 193, popup.left + width * 160 / 172,
                  popup.top + height * 43 / 193};
  for (LONG y = band.top; y < band.bottom; ++y)
    for (LONG x = band.left; x < band.right; ++x) {
      const std::uint32_t pixel = shot->At(int(x), int(y));
      if (pixel == kHighlight) ++ink.highlighted;
      if (((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60) ++ink.dark;
    }
  return ink;
}

// Ctrl+D, as a user adds the page: the main window has the keyboard first.
bool AddToBookmarks(XvfbBrowser& browser) { return browser.FocusMainWindow() && browser.Keys({"ctrl+d"}); }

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
  // The popup paints its selected name a moment after it shows on a busy machine.
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return InkOfNameBox(browser, *added).highlighted > 100; }))
      << "the name box shows the page's title selected";
  ASSERT_TRUE(browser.Keys({"Return"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !PopupRectangle(browser); })) << "Enter left the popup open";

  ASSERT_TRUE(AddToBookmarks(browser));
  const std::optional<RECT> edited = WaitForPopup(browser);
  Shot(browser, "bookmark-popup-edit.png");
  ASSERT_TRUE(edited) << "no popup the second time";
  EXPECT_GT(DeleteButtonInk(browser, *edited), 0.05) << "the edit mode shows its delete button";
  ASSERT_TRUE(browser.Keys({"ctrl+a"}));
  ASSERT_TRUE(browser.Type("Renamed"));
  NameBoxInk typed;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    typed = InkOfNameBox(browser, *edited);
    // "Renamed" in the box's small font is some twenty dark pixels; none when nothing shows.
    return typed.highlighted == 0 && typed.dark > 15;
  })) << "the typed name is not seen in the name box: " << typed.highlighted << " highlighted, " << typed.dark << " dark";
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

// The label list's band of the popup (below the name and label boxes, above the buttons): how
// many of its pixels are of a vivid colour, which only a label's colour picture brings there.
int VividInkOfLabelList(const XvfbBrowser& browser, RECT popup) {
  const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
  if (!shot) return 0;
  const LONG width = popup.right - popup.left, height = popup.bottom - popup.top;
  int vivid = 0;
  for (LONG y = popup.top + height * 75 / 193; y < popup.top + height * 158 / 193; ++y)
    for (LONG x = popup.left + width * 8 / 172; x < popup.left + width * 164 / 172; ++x) {
      const std::uint32_t pixel = shot->At(int(x), int(y));
      const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 90) ++vivid;
    }
  return vivid;
}

// The middle of the popup's second white box from its top (the label box, under the name box),
// found down a column near the popup's right edge, where no text reaches: the popup's own
// metrics place the boxes, not a fixed share of its height.
std::optional<POINT> SecondBoxOf(const XvfbBrowser& browser, RECT popup) {
  const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
  if (!shot) return std::nullopt;
  const int x = int(popup.right) - 20;
  int boxes = 0;
  for (int y = int(popup.top); y < int(popup.bottom); ++y) {
    if ((shot->At(x, y) & 0xFFFFFF) != 0xFFFFFF) continue;
    const int start = y;
    while (y < int(popup.bottom) && (shot->At(x, y) & 0xFFFFFF) == 0xFFFFFF) ++y;
    if (++boxes == 2) return POINT{LONG(x - 40), LONG((start + y) / 2)};
  }
  return std::nullopt;
}

TEST(BookmarkDialogsOnXvfb, InLabelModeATypedLabelShowsNextTimeWithItsColoursPicture) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  browser.pages().AddPage("/labelled", host_testing::ColouredPage("Labelled page", kPageColour));
  ASSERT_EQ(browser.Install(), "");
  ASSERT_TRUE(browser.SetUserSetting("ClientSetting", "BookmarkManagementMode", "ombrixfs"));
  ASSERT_EQ(browser.Start({browser.pages().Url("/labelled")}), "");
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& now) { return now.find("Labelled page") != std::string::npos; }, &title))
      << title << "\n" << browser.errors();

  ASSERT_TRUE(AddToBookmarks(browser));
  const std::optional<RECT> added = WaitForPopup(browser);
  ASSERT_TRUE(added) << "no popup over the page";
  EXPECT_EQ(VividInkOfLabelList(browser, *added), 0) << "no label yet, so no colour";
  // The label box lies under the name box; a click there, as a user's, clears its hint. On a
  // busy machine the popup's boxes are painted a moment after its frame shows.
  std::optional<POINT> labelBox;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (labelBox = SecondBoxOf(browser, *added)).has_value(); }))
      << "no label box under the name box";
  ASSERT_TRUE(browser.Click(*labelBox));
  ASSERT_TRUE(browser.Type("Trip"));
  Shot(browser, "bookmark-popup-label-typed.png");
  ASSERT_TRUE(browser.Keys({"Return"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !PopupRectangle(browser); })) << "Enter left the popup open";

  // The second popup of the run: the hidden folder tree, which shares the list's place, must not
  // cover it.
  ASSERT_TRUE(AddToBookmarks(browser));
  const std::optional<RECT> edited = WaitForPopup(browser);
  ASSERT_TRUE(edited) << "no popup the second time";
  int vivid = 0;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return (vivid = VividInkOfLabelList(browser, *edited)) > 40; }))
      << "the label's row shows no colour picture: " << vivid << " vivid pixels";
  Shot(browser, "bookmark-popup-label-colour.png");
  ASSERT_TRUE(browser.Keys({"Escape"}));
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
