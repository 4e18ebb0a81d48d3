// The real tarnwick of the build on an X server with the thumbnail tab strip in its caption
// line: the pages of the tabs as thumbnails side by side, a click on one showing its page, and
// its close button closing it for the strip and the saved session alike; a thumbnail dragged to
// another place moving its tab there, a right click's tab menu acting on the tab clicked, the
// wheel over a strip of more tabs than it holds scrolling it, a tab's title under it while
// the pointer rests on it, and new tabs in order with the active tab's frame within the strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "XvfbBrowser.h"

namespace {

using host_testing::XvfbBrowser;

struct Page {
  std::string path, title;
  std::uint32_t colour;
};

const Page kPages[] = {{"/first", "Strip first", 0xB03030}, {"/second", "Strip second", 0x30A030},
                       {"/third", "Strip third", 0x3040B0}};
// Tabs other than the active one are dimmed by 12 %.
constexpr double kDimmed = 0.88;
constexpr int kThumbnailTolerance = 30;
// Each thumbnail is 96 x 47 in a tab 98 wide; a tab the strip stacks at its ends under its
// neighbour shows a narrow part of it.
constexpr int kLeastThumbnailWidth = 8, kLeastThumbnailHeight = 38;
constexpr int kTabWidth = 98;

bool NearPageColour(std::uint32_t pixel, std::uint32_t rgb) {
  auto dim = [](std::uint32_t c) {
    auto channel = [&](int shift) { return std::uint32_t(((c >> shift) & 0xFF) * kDimmed) << shift; };
    return channel(16) | channel(8) | channel(0);
  };
  return host_testing::NearColour(pixel, rgb, kThumbnailTolerance) ||
         host_testing::NearColour(pixel, dim(rgb), kThumbnailTolerance);
}

// Where the page's colour stands in the caption line: the bounds of its pixels, when they are a
// thumbnail mostly of that colour.
std::optional<RECT> Thumbnail(const tw::testing::ScreenPixels& shot, const RECT& window, std::uint32_t rgb) {
  RECT box{window.right, window.bottom, window.left, window.top};
  const int bottom = std::min<int>(window.top + host_testing::kCaptionLineHeight, shot.height);
  for (int y = std::max<int>(window.top, 0); y < bottom; ++y)
    for (int x = std::max<int>(window.left, 0); x < std::min<int>(window.right, shot.width); ++x)
      if (NearPageColour(shot.At(x, y), rgb)) {
        box.left = std::min<LONG>(box.left, x);
        box.right = std::max<LONG>(box.right, x + 1);
        box.top = std::min<LONG>(box.top, y);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  if (box.right - box.left < kLeastThumbnailWidth || box.bottom - box.top < kLeastThumbnailHeight) return std::nullopt;
  long near = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) near += NearPageColour(shot.At(x, y), rgb);
  const double share = double(near) / double((box.right - box.left) * (box.bottom - box.top));
  if (share < 0.8) return std::nullopt;
  return box;
}

bool Same(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom)
      return false;
  return true;
}

// The thumbnails of the pages, in the pages' order, once every one of them shows and the strip
// stands still: its tabs slide to new places after a change, starting slowly, so the strip counts
// as still only once it kept its places for longer than a slide lasts.
std::optional<std::vector<RECT>> Thumbnails(const XvfbBrowser& browser, const std::vector<Page>& pages) {
  constexpr auto kLongerThanASlide = std::chrono::milliseconds(600);
  std::optional<std::vector<RECT>> found, previous;
  auto since = std::chrono::steady_clock::now();
  host_testing::WaitUntilSeen([&] {
    const auto window = browser.WindowRectangle();
    const auto shot = browser.Capture();
    if (!window || !shot) return false;
    std::vector<RECT> boxes;
    for (const Page& page : pages) {
      const auto box = Thumbnail(*shot, *window, page.colour);
      if (!box) return false;
      boxes.push_back(*box);
    }
    const auto now = std::chrono::steady_clock::now();
    if (!previous || !Same(*previous, boxes)) since = now;
    previous = boxes;
    const bool still = now - since >= kLongerThanASlide;
    if (still) found = boxes;
    return still;
  });
  return found;
}

POINT Centre(const RECT& box) { return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2}; }

// Whether a tab's close button shows lit around the point: its red disc of 7 pixels' radius
// with a white cross in it.
bool LitCloseButtonAt(const tw::testing::ScreenPixels& shot, POINT at) {
  constexpr std::uint32_t kLitCloseRed = 0xC84646;
  int red = 0;
  for (int y = at.y - 6; y <= at.y + 6; ++y)
    for (int x = at.x - 6; x <= at.x + 6; ++x)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height) red += host_testing::NearColour(shot.At(x, y), kLitCloseRed, 12);
  return red >= 40;
}

// The tab menu in either language of the skin: its first item and its last.
constexpr char kTabMenu[] = "^(Refresh|最新の情報に更新)\n(.|\n)*閉じたタブを開き直す\n?$";
// Where the menu's "Close" row lies below its top: three rows of 21 pixels and a separator
// before it, and half a row into it.
constexpr int kCloseRowMiddle = 3 + 3 * 21 + 7 + 10;

// Where a page's address stands in the saved session; npos when it is not there.
std::size_t InSession(XvfbBrowser& browser, const std::string& session, const Page& page) {
  return session.find(host_testing::AsInSession(browser.pages().Url(page.path)));
}

// Presses the left button at `from`, moves in small steps to `to` as a hand does, and releases
// once the screen shows what the drag made of it (`dropped`), as a hand lets go when it sees
// the thing where it wants it.
bool Drag(XvfbBrowser& browser, POINT from, POINT to, const std::function<bool()>& dropped) {
  if (!browser.MoveTo(from) || !browser.Xdotool({"mousedown", "1"})) return false;
  constexpr int kSteps = 16;
  for (int i = 1; i <= kSteps; ++i)
    if (!browser.MoveTo(POINT{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps}))
      return false;
  const bool seen = host_testing::WaitUntilSeen(dropped);
  return browser.Xdotool({"mouseup", "1"}) && seen;
}

// Brings the pointer to rest at the point of the page's thumbnail that `where` gives (its
// centre unless told): the tabs under the pointer spread out from their stack and follow it, so
// the pointer follows the thumbnail until the strip stands still with the pointer there.
std::optional<POINT> RestOver(XvfbBrowser& browser, const std::vector<Page>& pages, std::size_t page,
                              const std::function<POINT(const RECT&)>& where = Centre) {
  std::optional<POINT> at;
  // Near enough: well within a thumbnail, or a close button of 16 pixels aimed at its middle.
  constexpr int kNear = 5;
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Only this one: a pointer near a tab's end brings its neighbour into view, which may push a
    // tab at the strip's other end under its neighbour.
    const auto boxes = Thumbnails(browser, {pages[page]});
    if (!boxes) return std::nullopt;
    const POINT target = where((*boxes)[0]);
    if (at && std::abs(at->x - target.x) <= kNear && std::abs(at->y - target.y) <= kNear) return at;
    at = target;
    if (!browser.MoveTo(*at)) return std::nullopt;
  }
  return std::nullopt;
}

// Starts the browser on its own pages, in a window `width` pixels wide, with the user's settings
// given (section, key, value); empty when it shows, else what went wrong. A tab of the start gets
// its page when it is first shown: each is shown once, back to the first with Ctrl+Shift+Tab and
// on to the last again, so that every thumbnail holds its page.
std::string StartOnPages(XvfbBrowser& browser, const std::vector<Page>& pages,
                         const std::vector<std::array<std::string, 3>>& settings = {},
                         const std::string& head = "", int width = 1140) {
  if (!browser.server().ok() || !browser.pagesOk()) return "no X server or page server";
  std::vector<std::string> addresses;
  for (const Page& page : pages) {
    std::string html = host_testing::ColouredPage(page.title, page.colour);
    if (const auto at = html.find("</head>"); !head.empty() && at != std::string::npos) html.insert(at, head);
    browser.pages().AddPage(page.path, html);
    addresses.push_back(browser.pages().Url(page.path));
  }
  if (std::string failed = browser.Install(); !failed.empty()) return failed;
  if (!browser.SetUserSetting("Window", "Width", std::to_string(width))) return "no window width";
  for (const auto& [section, key, value] : settings)
    if (!browser.SetUserSetting(section, key, value)) return "no setting " + key;
  if (std::string failed = browser.Start(addresses); !failed.empty()) return failed;
  if (!browser.FocusMainWindow()) return "the main window never took the focus";
  const auto showing = [&](const Page& page) {
    return browser.WaitForTitle([&](const std::string& t) { return t.find(page.title.substr(0, 30)) != std::string::npos; });
  };
  if (pages.empty() || !showing(pages.back())) return "the last page never came to the front";
  for (std::size_t i = pages.size() - 1; i > 0; --i)
    if (!browser.Keys({"ctrl+shift+Tab"}) || !showing(pages[i - 1])) return "Ctrl+Shift+Tab never showed " + pages[i - 1].title;
  for (std::size_t i = 1; i < pages.size(); ++i)
    if (!browser.Keys({"ctrl+Tab"}) || !showing(pages[i])) return "Ctrl+Tab never showed " + pages[i].title;
  return "";
}

TEST(TileTabsOnXvfb, TheTabsShowAsThumbnailsThatSelectAndCloseTheirTabs) {
  XvfbBrowser browser;
  const std::vector<Page> all(std::begin(kPages), std::end(kPages));
  ASSERT_EQ(StartOnPages(browser, all), "");

  // Left to right in the tabs' order on one line; the active one (the last opened) whole.
  const auto shown = Thumbnails(browser, all);
  ASSERT_TRUE(shown) << "the three pages' thumbnails never stood in the caption line";
  const std::vector<RECT>& boxes = *shown;
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    EXPECT_GT(boxes[i].left, boxes[i - 1].left) << i;
    EXPECT_NEAR(boxes[i].top, boxes[0].top, 2) << i;
  }
  EXPECT_GE(boxes[2].right - boxes[2].left, 90);

  // A click on the second shows its page and its title.
  ASSERT_TRUE(browser.Click(Centre(boxes[1])));
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto share = browser.WaitForColour(*area, kPages[1].colour, 0.8);
  EXPECT_GE(share.value_or(0), 0.8) << "the second page did not come forward";
  std::string title;
  EXPECT_TRUE(browser.WaitForTitle(
      [&](const std::string& seen) { return seen.find(kPages[1].title) != std::string::npos; }, &title))
      << title;

  // The third one's close button, with the pointer over the tab first, as a user reaches it:
  // the close button shows under the pointer. The strip may have moved its tabs meanwhile.
  // The button is in the tab's top-right corner, 98 pixels from the tab's left edge; the
  // thumbnail starts 1 pixel inside the tab. The user clicks it once it shows lit under the
  // pointer, while the strip may still be easing its tabs after the pointer's move.
  const auto over = RestOver(browser, all, 2);
  ASSERT_TRUE(over) << "the pointer never came to rest over the third thumbnail";
  const auto third = Thumbnails(browser, {kPages[2]});
  ASSERT_TRUE(third);
  const POINT close{(*third)[0].left + kTabWidth - 10, (*third)[0].top + 8};
  ASSERT_TRUE(browser.MoveTo(close));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && LitCloseButtonAt(*shot, close);
  })) << "the close button never showed under the pointer";
  ASSERT_TRUE(browser.Click(close));
  const std::vector<Page> left(std::begin(kPages), std::begin(kPages) + 2);
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto window = browser.WindowRectangle();
    const auto shot = browser.Capture();
    return window && shot && !Thumbnail(*shot, *window, kPages[2].colour);
  })) << "the third tab's thumbnail stayed";
  EXPECT_TRUE(Thumbnails(browser, left)) << "the two other thumbnails went";

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const std::string session = browser.Session();
  EXPECT_NE(session.find(host_testing::AsInSession(browser.pages().Url(kPages[0].path))), std::string::npos) << session;
  EXPECT_NE(session.find(host_testing::AsInSession(browser.pages().Url(kPages[1].path))), std::string::npos) << session;
  EXPECT_EQ(session.find(host_testing::AsInSession(browser.pages().Url(kPages[2].path))), std::string::npos) << session;
}

TEST(TileTabsOnXvfb, ADraggedThumbnailMovesItsTabAndTheTabMenuClosesTheTabClicked) {
  XvfbBrowser browser;
  const std::vector<Page> all(std::begin(kPages), std::end(kPages));
  // The user chose the tab menu for a right click on a tab.
  ASSERT_EQ(StartOnPages(browser, all, {{"TabDockSetting", "RightClick", "popup"}}), "");
  const auto shown = Thumbnails(browser, all);
  ASSERT_TRUE(shown) << "the three pages' thumbnails never stood in the caption line";

  // The first one taken past the third one's middle goes after it, with the pointer at rest over
  // it first, as a hand does.
  const auto grab = RestOver(browser, all, 0);
  ASSERT_TRUE(grab) << "the pointer never came to rest over the first thumbnail";
  const auto spread = Thumbnails(browser, all);
  ASSERT_TRUE(spread);
  const POINT past{Centre((*spread)[2]).x + 20, grab->y};
  // Let go once the dragged thumbnail, following the pointer, stands past the third's middle.
  ASSERT_TRUE(Drag(browser, *grab, past, [&] {
    const auto window = browser.WindowRectangle();
    const auto shot = browser.Capture();
    const auto dragged = window && shot ? Thumbnail(*shot, *window, kPages[0].colour) : std::nullopt;
    return dragged && Centre(*dragged).x > Centre((*spread)[2]).x;
  })) << "the dragged thumbnail never came past the third";
  ASSERT_TRUE(browser.MoveTo(POINT{past.x, past.y + 200}));
  std::optional<std::vector<RECT>> moved;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    moved = Thumbnails(browser, all);
    return moved && (*moved)[0].left > (*moved)[2].left;
  })) << "the dragged thumbnail did not stay after the third";
  EXPECT_LT((*moved)[1].left, (*moved)[2].left);

  // A right click on the second (not the active one) opens the tab menu; its "Close" closes
  // the tab clicked, and the page shown stays.
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  ASSERT_TRUE(browser.WaitForColour(*area, kPages[0].colour, 0.8).value_or(0) >= 0.8) << "the dragged tab is the active one";
  const auto second = RestOver(browser, all, 1);
  ASSERT_TRUE(second) << "the pointer never came to rest over the second thumbnail";
  ASSERT_TRUE(browser.Click(*second, 3));
  // The menu is taken where it stays once shown: seen at the same place twice.
  std::optional<RECT> menu, before;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    before = menu;
    menu = browser.ShownWindowNamed(kTabMenu);
    return menu && before && menu->left == before->left && menu->top == before->top && menu->bottom == before->bottom;
  })) << "no tab menu";
  ASSERT_TRUE(browser.Click(POINT{menu->left + 40, menu->top + kCloseRowMiddle}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto window = browser.WindowRectangle();
    const auto shot = browser.Capture();
    return window && shot && !Thumbnail(*shot, *window, kPages[1].colour);
  })) << "the second tab's thumbnail stayed";
  EXPECT_TRUE(Thumbnails(browser, {kPages[0], kPages[2]})) << "the two other thumbnails went";
  EXPECT_GE(browser.WaitForColour(*area, kPages[0].colour, 0.8).value_or(0), 0.8) << "another page came forward";

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const std::string session = browser.Session();
  EXPECT_EQ(InSession(browser, session, kPages[1]), std::string::npos) << session;
  ASSERT_NE(InSession(browser, session, kPages[0]), std::string::npos) << session;
  ASSERT_NE(InSession(browser, session, kPages[2]), std::string::npos) << session;
  EXPECT_GT(InSession(browser, session, kPages[0]), InSession(browser, session, kPages[2])) << "the drag's order was not saved";
}

TEST(TileTabsOnXvfb, TheWheelOverAStripOfMoreTabsThanItHoldsScrollsIt) {
  XvfbBrowser browser;
  // More than the caption line of a window of the saved placement's width holds side by side
  // (in the wider window of the other tests the strip nearly holds eight, and the wheel has only
  // a few pixels to move them by); the one shown (the fifth) apart in colour from every other,
  // dimmed or not.
  const std::uint32_t colours[] = {0xB03030, 0x30A030, 0xB0B030, 0x30B0B0, 0xB030B0, 0xE08020, 0x808080, 0x3040B0};
  std::vector<Page> crowd;
  for (std::size_t i = 0; i < std::size(colours); ++i)
    crowd.push_back({"/crowd" + std::to_string(i), "Crowd " + std::to_string(i), colours[i]});
  ASSERT_EQ(StartOnPages(browser, crowd, {}, "", int(host_testing::kSavedPlacement.right - host_testing::kSavedPlacement.left)), "");
  const auto window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  // The start shows the last page, at the strip's end; one in the middle of the strip is shown
  // instead, as a user gets there with Ctrl+Shift+Tab, so that the strip can scroll both ways.
  ASSERT_TRUE(browser.FocusMainWindow());
  for (std::size_t shown = crowd.size() - 1; shown > 4; --shown) {
    const std::string title = crowd[shown - 1].title;
    ASSERT_TRUE(browser.Keys({"ctrl+shift+Tab"}));
    ASSERT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find(title) != std::string::npos; })) << title;
  }
  const Page& last = crowd[4];
  // The pointer rests over the middle of the strip first, where the shown tab stands, and the
  // tabs settle under it, so that only the wheel moves them afterwards. Resting over a squeezed
  // end instead would spread the tabs of that end out, and the wheel towards it would show
  // nothing new.
  ASSERT_TRUE(browser.MoveTo(POINT{window->left + 40, window->bottom - 40}));
  const auto alone = Thumbnails(browser, {last});
  ASSERT_TRUE(alone) << "the active tab's thumbnail never stood in the caption line";
  const POINT over = Centre((*alone)[0]);
  ASSERT_TRUE(browser.MoveTo(over));
  const auto centred = Thumbnails(browser, {last});
  ASSERT_TRUE(centred) << "the active tab's thumbnail never stood in the caption line";
  // The active tab stands in the middle: up, the view goes towards the first tabs and it goes
  // right; down, it comes back.
  ASSERT_TRUE(browser.Wheel(over, -3));
  std::optional<std::vector<RECT>> up;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    up = Thumbnails(browser, {last});
    return up && (*up)[0].left > (*centred)[0].left;
  })) << "the strip did not scroll";
  ASSERT_TRUE(up);
  ASSERT_TRUE(browser.Wheel(over, 3));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto down = Thumbnails(browser, {last});
    return down && (*down)[0].left < (*up)[0].left;
  })) << "the strip did not scroll back";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// The bar's two round buttons (the group button at its left end, "+" at its right end) and the
// active tab's frame, as they stand in the caption line.
// A button under the pointer, or just left by it, is lighter.
constexpr std::uint32_t kButtonGreen = 0x3CA05A, kButtonHoverGreen = 0x43B364, kActiveFrameBlue = 0x266EC8;

struct Bar {
  RECT group, add, activeFrame;
};

std::optional<Bar> BarOnScreen(const tw::testing::ScreenPixels& shot, const RECT& window) {
  std::vector<int> green;  // columns holding the buttons' green
  RECT frame{window.right, window.bottom, window.left, window.top};
  const int bottom = std::min<int>(window.top + host_testing::kCaptionLineHeight, shot.height);
  for (int x = std::max<int>(window.left, 0); x < std::min<int>(window.right, shot.width); ++x) {
    bool column = false;
    for (int y = std::max<int>(window.top, 0); y < bottom; ++y) {
      const std::uint32_t pixel = shot.At(x, y);
      column = column || host_testing::NearColour(pixel, kButtonGreen, 6) || host_testing::NearColour(pixel, kButtonHoverGreen, 6);
      if (!green.empty() && host_testing::NearColour(pixel, kActiveFrameBlue, 16)) {
        frame.left = std::min<LONG>(frame.left, x);
        frame.right = std::max<LONG>(frame.right, x + 1);
        frame.top = std::min<LONG>(frame.top, y);
        frame.bottom = std::max<LONG>(frame.bottom, y + 1);
      }
    }
    if (column) green.push_back(x);
  }
  if (green.empty() || frame.right <= frame.left) return std::nullopt;
  // Runs of green columns: the first run is the group button, the last one "+"; the active
  // frame is looked for from the group button on (the window's icon left of it is blue too).
  std::vector<RECT> runs;
  for (int x : green) {
    if (runs.empty() || x > runs.back().right + 1) {
      runs.push_back(RECT{x, window.top + 5, x + 1, window.top + 53});  // the bar's rows
    } else {
      runs.back().right = x + 1;
    }
  }
  if (runs.size() < 2) return std::nullopt;
  return Bar{runs.front(), runs.back(), frame};
}

// The bar once it kept its looks for longer than a slide lasts.
std::optional<Bar> StillBar(const XvfbBrowser& browser) {
  constexpr auto kLongerThanASlide = std::chrono::milliseconds(600);
  std::optional<Bar> found, previous;
  auto since = std::chrono::steady_clock::now();
  host_testing::WaitUntilSeen([&] {
    const auto window = browser.WindowRectangle();
    const auto shot = browser.Capture();
    if (!window || !shot) return false;
    const auto bar = BarOnScreen(*shot, *window);
    if (!bar) return false;
    const auto now = std::chrono::steady_clock::now();
    // The buttons' edges shimmer by a pixel as their hover fades; the frame stands still.
    if (!previous || !Same({previous->activeFrame}, {bar->activeFrame}) || std::abs(previous->add.left - bar->add.left) > 1)
      since = now;
    previous = bar;
    const bool still = now - since >= kLongerThanASlide;
    if (still) found = bar;
    return still;
  });
  return found;
}

TEST(TileTabsOnXvfb, NewTabsFromTheKeyboardAndPlusKeepTheActiveFrameWithinTheStrip) {
  XvfbBrowser browser;
  const std::vector<Page> pages{{"/newtabs-first", "New tabs first", 0xB03030}, {"/newtabs-second", "New tabs second", 0xB0B030}};
  ASSERT_EQ(StartOnPages(browser, pages), "");
  const auto window = browser.WindowRectangle();
  const auto area = browser.PageArea();
  ASSERT_TRUE(window && area);
  // A new tab from the keyboard, then from "+", until five: more than the strip's room holds
  // side by side, so the strip squeezes its ends.
  ASSERT_TRUE(browser.Keys({"ctrl+t"}));
  ASSERT_GE(browser.WaitForColour(*area, 0xFFFFFF, 0.8).value_or(0), 0.8) << "no new blank tab";
  auto bar = StillBar(browser);
  ASSERT_TRUE(bar) << "no bar with its buttons and an active frame";
  ASSERT_TRUE(browser.Click(Centre(bar->add)));
  const POINT away{window->left + 450, window->top + 400};
  ASSERT_TRUE(browser.MoveTo(away));
  bar = StillBar(browser);
  ASSERT_TRUE(bar);
  // Pointer away, the active (last) tab whole between the two buttons, its frame over it.
  auto within = [&](const Bar& seen) {
    EXPECT_GE(seen.activeFrame.left, seen.group.right);
    EXPECT_LE(seen.activeFrame.right, seen.add.left);
    EXPECT_GE(seen.activeFrame.right - seen.activeFrame.left, kTabWidth - 2);
  };
  within(*bar);

  // The pointer at the strip's left end spreads the first tabs there, whole and in order,
  // and squeezes the active one at the right end: its frame still stands within the strip.
  // The strip starts 18 pixels right of the group button; the first tab shows a sliver there.
  for (int x : {40, 25, 19}) ASSERT_TRUE(browser.MoveTo(POINT{bar->group.right + x, window->top + 30}));
  std::optional<std::vector<RECT>> spread;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    spread = Thumbnails(browser, pages);
    return spread && (*spread)[0].right - (*spread)[0].left >= kTabWidth - 4;
  })) << "the first tab did not spread under the pointer";
  ASSERT_TRUE(spread);
  EXPECT_LT((*spread)[0].left, (*spread)[1].left);
  const auto hovered = StillBar(browser);
  ASSERT_TRUE(hovered);
  within(*hovered);
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// A second tab, opened from the keyboard in a window with room for many: the strip grows by a tab
// and shows the first one whole beside the new one, the new one's frame on it, "+" right of both.
TEST(TileTabsOnXvfb, ATabOpenedFromTheKeyboardStandsBesideTheFirstWithBothWhole) {
  XvfbBrowser browser;
  const std::vector<Page> pages{{"/beside-first", "Beside first", 0xB03030}};
  ASSERT_EQ(StartOnPages(browser, pages), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto alone = Thumbnails(browser, pages);
  ASSERT_TRUE(alone) << "the first page's thumbnail never stood in the caption line";
  ASSERT_TRUE(browser.Keys({"ctrl+t"}));
  ASSERT_GE(browser.WaitForColour(*area, 0xFFFFFF, 0.8).value_or(0), 0.8) << "no new blank tab";
  ASSERT_TRUE(browser.Keys({"Escape"}));
  // The frame goes onto the new tab once the strip has laid itself out for it, which on a busy
  // machine may come well after the new tab's page shows (seen over 600 ms late on two busy
  // cores): the frame right of the first tab is waited for, then the strip at rest is measured.
  const auto before = Thumbnails(browser, pages);
  ASSERT_TRUE(before) << "the first tab went out of the strip when the second came";
  host_testing::WaitUntilSeen([&] {
    const auto window = browser.WindowRectangle();
    const auto shot = browser.Capture();
    const auto seen = window && shot ? BarOnScreen(*shot, *window) : std::nullopt;
    return seen && seen->activeFrame.left >= (*before)[0].right - 2;
  });
  const auto bar = StillBar(browser);
  ASSERT_TRUE(bar) << "no bar with its buttons and an active frame";
  const auto first = Thumbnails(browser, pages);
  ASSERT_TRUE(first) << "the first tab went out of the strip when the second came";
  EXPECT_GE((*first)[0].right - (*first)[0].left, kTabWidth - 4) << "the first tab is not shown whole";
  EXPECT_GE(bar->activeFrame.left, (*first)[0].right - 2) << "the new tab's frame is not right of the first tab";
  EXPECT_GE(bar->activeFrame.right - bar->activeFrame.left, kTabWidth - 2);
  EXPECT_LE(bar->activeFrame.right, bar->add.left);
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// A PNG of one colour, its pixels stored uncompressed: the page's icon.
std::string SolidPng(int size, std::uint32_t rgb) {
  auto crc = [](const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    return be32(std::uint32_t(data.size())) + type + data + be32(crc(type + data));
  };
  std::string raw;
  for (int y = 0; y < size; ++y) {
    raw += char(0);
    for (int x = 0; x < size; ++x) raw += {char(rgb >> 16), char(rgb >> 8), char(rgb)};
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const auto length = std::uint16_t(raw.size());
  const std::string zlib = std::string{char(0x78), char(0x01), char(0x01), char(length), char(length >> 8),
                                       char(~length), char(std::uint16_t(~length) >> 8)} + raw + be32((b << 16) | a);
  const std::string header = be32(std::uint32_t(size)) + be32(std::uint32_t(size)) + std::string{8, 2, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", "");
}

// The pixels of the tab groups' colours (the title's strip takes its group's) in the area.
long GroupColoured(const tw::testing::ScreenPixels& shot, const RECT& area) {
  const std::uint32_t groups[] = {0x3478D2, 0x3CA05A, 0xE68C28, 0xD24646, 0x8C5AC8, 0x28A0AA};
  long count = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, shot.height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, shot.width); ++x)
      for (std::uint32_t group : groups) count += host_testing::NearColour(shot.At(x, y), group, 8);
  return count;
}

TEST(TileTabsOnXvfb, ATabsTitleShowsUnderItWhileThePointerRestsOnItAndGoesAfterItLeaves) {
  // A page with an icon of its own shows it beside its title; a page without one shows the
  // skin's default icon there, and its title all the same.
  for (const bool ownIcon : {true, false}) {
    SCOPED_TRACE(ownIcon ? "a page with its own icon" : "a page without an icon");
    XvfbBrowser browser;
    const std::vector<Page> pages{{"/titled-first", "Titled first", 0xB03030}, {"/titled-second", "Titled second", 0x30A030}};
    browser.pages().AddPage("/icon.png", SolidPng(16, 0xC87800), "image/png");
    ASSERT_EQ(StartOnPages(browser, pages, {}, ownIcon ? "<link rel='icon' type='image/png' href='/icon.png'>" : ""), "");
    const auto first = RestOver(browser, pages, 0);
    ASSERT_TRUE(first) << "the pointer never came to rest over the first thumbnail";
    const auto boxes = Thumbnails(browser, pages);
    ASSERT_TRUE(boxes);
    // Centred under the tab, 39 pixels high.
    const RECT below{(*boxes)[0].left - 60, (*boxes)[0].bottom, (*boxes)[0].right + 60, (*boxes)[0].bottom + 45};
    EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
      const auto shot = browser.Capture();
      return shot && GroupColoured(*shot, below) > 1500;
    })) << "no title under the tab";
    const auto window = browser.WindowRectangle();
    ASSERT_TRUE(window);
    ASSERT_TRUE(browser.MoveTo(POINT{window->left + 700, window->top + 400}));
    EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
      const auto shot = browser.Capture();
      return shot && GroupColoured(*shot, below) < 100;
    })) << "the title stayed after the pointer left";
    EXPECT_EQ(browser.Close(), 0) << browser.errors();
  }
}

// Whether a tab's close button shows lit anywhere in the caption line.
bool LitCloseButtonInCaption(const tw::testing::ScreenPixels& shot, const RECT& window) {
  constexpr std::uint32_t kLitCloseRed = 0xC84646;
  int red = 0;
  for (int y = std::max<int>(window.top, 0); y < std::min<int>(window.top + host_testing::kCaptionLineHeight, shot.height); ++y)
    for (int x = std::max<int>(window.left, 0); x < std::min<int>(window.right, shot.width); ++x)
      red += host_testing::NearColour(shot.At(x, y), kLitCloseRed, 12);
  return red >= 40;
}

// Four pages; the one shown last (the active tab) has a title longer than the caption line.
// None is red or between red and the others: a lit close button is red.
std::vector<Page> FourPages() {
  return {{"/four-first", "Four first", 0x30B0B0},
          {"/four-second", "Four second", 0x30A030},
          {"/four-third", "Four third", 0xB0B030},
          {"/four-fourth", "Four fourth " + std::string(150, 'w'), 0x3040B0}};
}

// The browser on the four pages in a window 1120 pixels wide, the pointer over the page: the
// window and the pages' thumbnails once the strip stands; empty when they never did.
std::optional<std::pair<RECT, std::vector<RECT>>> StartOnFourPages(XvfbBrowser& browser, const std::vector<Page>& pages) {
  if (!StartOnPages(browser, pages, {}, "", 1120).empty()) return std::nullopt;
  const auto window = browser.WindowRectangle();
  if (!window || !browser.MoveTo(POINT{window->left + 500, window->top + 400})) return std::nullopt;
  const auto boxes = Thumbnails(browser, pages);
  if (!boxes) return std::nullopt;
  return std::pair{*window, *boxes};
}

TEST(TileTabsOnXvfb, FourTabsStandWholeSideBySideBesideALongTitleWithTheActiveFrameOnTheActiveOne) {
  XvfbBrowser browser;
  const std::vector<Page> pages = FourPages();
  // Each page's own thumbnail (no blank-page picture), whole, 98 pixels from the one before.
  const auto started = StartOnFourPages(browser, pages);
  ASSERT_TRUE(started) << "the four pages' thumbnails never stood in the caption line";
  const RECT* window = &started->first;
  const std::vector<RECT>* boxes = &started->second;
  for (std::size_t i = 0; i < boxes->size(); ++i) {
    EXPECT_GE((*boxes)[i].right - (*boxes)[i].left, kTabWidth - 4) << i;
    if (i > 0) {
      EXPECT_NEAR((*boxes)[i].left - (*boxes)[i - 1].left, kTabWidth, 1) << i;
    }
  }
  // The blue frame over the active (last) tab's thumbnail, and clear of the buttons.
  const auto bar = StillBar(browser);
  ASSERT_TRUE(bar) << "no bar with its buttons and an active frame";
  const RECT& active = (*boxes)[3];
  EXPECT_NEAR(bar->activeFrame.left, active.left - 1, 2);
  EXPECT_NEAR(bar->activeFrame.right, active.right + 1, 2);
  EXPECT_LE(bar->group.right, (*boxes)[0].left);
  EXPECT_GE(bar->add.left, active.right);
  // The bar's bottom line: darker than the bar above it beside the group button, and the same
  // line over the tabs' lower edge.
  const auto shot = browser.Capture();
  ASSERT_TRUE(shot);
  const int line = window->top + 1 + 3 + 53, beside = int(bar->group.right) + 4;
  const std::uint32_t border = shot->At(beside, line), above = shot->At(beside, line - 1);
  for (const int shift : {16, 8, 0})
    EXPECT_GE(int((above >> shift) & 0xFF) - int((border >> shift) & 0xFF), 8) << std::hex << border << " " << above;
  EXPECT_TRUE(host_testing::NearColour(shot->At((*boxes)[1].left + 40, line), border, 6)) << "no bottom line under the tabs";
  // No title stays under the strip once the start is over: the pointer rests on no tab. Nor
  // once a tab taken from the keyboard showed its title while the pointer rests on the bar
  // beyond "+", where a user takes the caption to move the window.
  const RECT below{(*boxes)[0].left - 60, active.bottom, active.right + 60, active.bottom + 45};
  auto titleGoes = [&] {
    return host_testing::WaitUntilSeen([&] {
      const auto shot = browser.Capture();
      return shot && GroupColoured(*shot, below) < 100;
    });
  };
  EXPECT_TRUE(titleGoes()) << "a title stayed under the strip after the start";
  ASSERT_TRUE(browser.MoveTo(POINT{bar->add.right + 150, window->top + 30}));
  ASSERT_TRUE(browser.Keys({"ctrl+shift+Tab"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && GroupColoured(*shot, below) > 1500;
  })) << "no title for the tab taken from the keyboard";
  EXPECT_TRUE(titleGoes()) << "the title stayed under the strip";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

TEST(TileTabsOnXvfb, TheCloseCrossClosesItsOwnTabWithoutMovingAndGoesOutWithThePointer) {
  const std::vector<Page> pages = FourPages();
  XvfbBrowser browser;
  const auto started = StartOnFourPages(browser, pages);
  ASSERT_TRUE(started) << "the four pages' thumbnails never stood in the caption line";
  const auto& [window, boxes] = *started;
  // Straight onto the second tab's cross: it lights where it was, and nothing moves.
  const POINT cross{boxes[1].left + kTabWidth - 10, boxes[1].top + 8};
  ASSERT_TRUE(browser.MoveTo(cross));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && LitCloseButtonAt(*shot, cross);
  })) << "the close button never showed lit under the pointer";
  const auto under = Thumbnails(browser, pages);
  ASSERT_TRUE(under);
  for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ((*under)[i].left, boxes[i].left) << i;
  ASSERT_TRUE(browser.Click(cross));
  const std::vector<Page> left{pages[0], pages[2], pages[3]};
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && !Thumbnail(*shot, window, pages[1].colour);
  })) << "the second tab's thumbnail stayed";
  EXPECT_TRUE(Thumbnails(browser, left)) << "another tab went with it";
  // The pointer goes to the page: no cross stays lit.
  ASSERT_TRUE(browser.MoveTo(POINT{window.left + 500, window.top + 400}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && !LitCloseButtonInCaption(*shot, window);
  })) << "a close button stayed lit after the pointer left";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const std::string session = browser.Session();
  EXPECT_EQ(InSession(browser, session, pages[1]), std::string::npos) << session;
  for (const Page& kept : left) EXPECT_NE(InSession(browser, session, kept), std::string::npos) << kept.path << session;
}

TEST(TileTabsOnXvfb, InAWindowOf800PixelsTheButtonsStandClearOfTheThumbnails) {
  XvfbBrowser browser;
  std::vector<Page> pages = FourPages();
  pages.push_back({"/four-fifth", "Four fifth", 0xB030B0});
  ASSERT_EQ(StartOnPages(browser, pages, {}, "", 800), "");
  const auto window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  ASSERT_TRUE(browser.MoveTo(POINT{window->left + 400, window->top + 400}));
  const auto active = Thumbnails(browser, {pages.back()});
  ASSERT_TRUE(active) << "the active tab's thumbnail never stood in the caption line";
  const auto bar = StillBar(browser);
  ASSERT_TRUE(bar) << "no bar with its buttons and an active frame";
  const auto shot = browser.Capture();
  ASSERT_TRUE(shot);
  for (const Page& page : pages) {
    const auto box = Thumbnail(*shot, *window, page.colour);
    if (!box) continue;  // squeezed under a neighbour
    EXPECT_GE(box->left, bar->group.right) << page.path;
    EXPECT_LE(box->right, bar->add.left) << page.path;
  }
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
