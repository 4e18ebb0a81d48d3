// The real tarnwick on an X server, started on the cabinet, its tiles dragged with the button
// held as a user drags: a tab's tile let go on another group's button in the caption line's group
// bar moves the tab to that group (the page stops showing it among the current group's tabs,
// shows it once the user opens that group, and the saved session keeps it there); let go in the
// page it goes back and the tab stays; a closed top site's tile let go on a group's button opens
// the site in that group.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "CabinetScreens.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

constexpr std::uint32_t kDraggedColour = 0xB03A8E, kStayingColour = 0x3A5EB0;
// The group the start's tabs open in, and the one the tab is dragged to: two buttons further
// right, so that the drag passes over another group's button on its way.
constexpr int kStartGroup = 1, kTargetGroup = 3;
// A group's button lit while tabs are dragged over it (resources/tools/make_pictures.py).
constexpr std::uint32_t kDragHoverBlue = 0xCCE4FA;
// The tool bar's share button.
constexpr std::uint32_t kShareButtonBlue = 0x266EC8;
// A tile's picture in the page, and what is left of it when the tile is gone.
constexpr int kFewestTilePixels = 2000;
// Where the user takes the tile: near its picture's lower right corner (the picture is 200 by
// 150), so that the picture dragged hangs up and left of the pointer and leaves the button under
// it to be seen.
constexpr POINT kGrabFromTheMiddle{80, 55};
constexpr double kTileGone = 0.002;

void KeepScreen(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

std::optional<POINT> TileIn(const tw::testing::ScreenPixels& shot, const RECT& page, std::uint32_t rgb) {
  return host_testing::MiddleOfPicked(
      shot, page, [&](int r, int g, int b) { return host_testing::NearColour(std::uint32_t(r << 16 | g << 8 | b), rgb, 12); },
      kFewestTilePixels);
}

// The group of the session's tab of `address`: the session lists the groups in their order,
// each beginning with its "group-id"; -1 when the address is not there.
int SessionGroupOf(const std::string& session, const std::string& address) {
  const std::size_t at = session.find("\"" + host_testing::AsInSession(address) + "\"");
  if (at == std::string::npos) return -1;
  int group = -1;
  for (std::size_t from = session.find("\"group-id\""); from < at; from = session.find("\"group-id\"", from + 1)) ++group;
  return group;
}

// A button of the bar lit as a drag's target: its light blue around its mark, where the dragged
// picture leaves it to be seen.
bool LitForTheDrag(const tw::testing::ScreenPixels& shot, POINT mark) {
  const RECT button{mark.x - 50, mark.y - 25, mark.x + 50, mark.y + 25};
  return host_testing::ShareNear(shot, button, kDragHoverBlue, 6) > 0.2;
}

// Presses at `from` and moves to `to` in steps with the button held, as a hand drags.
bool PressAndMove(XvfbBrowser& browser, POINT from, POINT to) {
  constexpr int kSteps = 12;
  if (!browser.MoveTo(from) || !browser.Xdotool({"mousedown", "1"})) return false;
  for (int step = 1; step <= kSteps; ++step)
    if (!browser.MoveTo(POINT{from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps}))
      return false;
  return true;
}

using Picture = tw::testing::ScreenPixels;

// Drags from `from` to the place that `aim` finds in the pictures and lets go once `seen` holds
// there, as the user looks before letting go; `what` names the sight in the failure. Should the
// place move meanwhile (the group bar laid out again), the pointer follows it, as the user keeps
// it on what they aim at; the few pixels the dragged picture may take off a mark are no move.
::testing::AssertionResult DragAndLetGo(XvfbBrowser& browser, POINT from, const char* what,
                                        const std::function<std::optional<POINT>(const Picture&)>& aim,
                                        const std::function<bool(const Picture&, POINT)>& seen) {
  constexpr int kMoved = 30;
  const auto before = browser.Capture();
  std::optional<POINT> to = before ? aim(*before) : std::nullopt;
  if (!to) return ::testing::AssertionFailure() << "nothing to aim at";
  if (!PressAndMove(browser, from, *to)) return ::testing::AssertionFailure() << "no press or move";
  const bool looked = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    if (const std::optional<POINT> now = aim(*shot); now && (std::abs(now->x - to->x) > kMoved || std::abs(now->y - to->y) > kMoved)) {
      to = now;
      browser.MoveTo(*to);
      return false;
    }
    return seen(*shot, *to);
  });
  if (!looked) KeepScreen(browser, "cabinet-drag-held.png");
  const bool released = browser.Xdotool({"mouseup", "1"});
  if (!looked) return ::testing::AssertionFailure() << what;
  if (!released) return ::testing::AssertionFailure() << "no release";
  return ::testing::AssertionSuccess();
}

// Where a group's mark is, also under the dragged picture: halfway between the marks of the
// buttons beside it (not the current group's, which is wider).
std::optional<POINT> GroupMarkOrBetweenItsNeighbours(const Picture& shot, const RECT& window, int group) {
  if (const std::optional<POINT> mark = host_testing::GroupMarkIn(shot, window, group)) return mark;
  const std::optional<POINT> left = host_testing::GroupMarkIn(shot, window, group - 1);
  const std::optional<POINT> right = host_testing::GroupMarkIn(shot, window, group + 1);
  if (!left || !right) return std::nullopt;
  return POINT{(left->x + right->x) / 2, (left->y + right->y) / 2};
}

// Drags from `from` onto the group's button in the bar and lets go once it is lit under the
// dragged picture. The bar may still be laid out again after it looked settled (its buttons
// moving by a button's width): the pointer follows the button.
::testing::AssertionResult DragOntoGroup(XvfbBrowser& browser, POINT from, const RECT& window, int group) {
  return DragAndLetGo(
      browser, from, "the group's button is not lit under the dragged picture",
      [&](const Picture& shot) { return GroupMarkOrBetweenItsNeighbours(shot, window, group); },
      [](const Picture& shot, POINT mark) { return LitForTheDrag(shot, mark); });
}

// The share button joins the tool bar once the start has ended and the main window lays its
// widgets out again then, the caption line's bar with them: the user works once it is whole.
void WaitForTheWholeToolBar(const XvfbBrowser& browser, const RECT& window) {
  const RECT toolBar{window.left, window.top + host_testing::kCaptionLineHeight, window.left + 240,
                     window.top + host_testing::kCaptionLineHeight + 32};
  const std::optional<double> share = browser.WaitForColour(toolBar, kShareButtonBlue, 0.01);
  ASSERT_TRUE(share && *share >= 0.01) << "the tool bar does not show the share button";
}

// The program started on the cabinet with two tabs of two sites in the current group (the
// cabinet moves a site's tabs together), and where a user finds what the tests aim at.
struct OnTheCabinet {
  std::string dragged, staying;
  RECT window{}, page{};
  POINT tile{};  // the middle of the dragged tab's tile's picture
  POINT grab{};  // where the user takes it
};

void StartOnTheCabinet(XvfbBrowser& browser, OnTheCabinet& at) {
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/dragged", host_testing::ColouredPage("Dragged page", kDraggedColour));
  pages.AddPage("/staying", host_testing::ColouredPage("Staying page", kStayingColour));
  at.dragged = pages.Url("/dragged");
  at.staying = "http://localhost:" + std::to_string(pages.port()) + "/staying";
  ASSERT_EQ(browser.Install("[Cabinet]\r\nStartupScreen=\"true\"\r\n"), "");
  ASSERT_TRUE(browser.SetUserSetting("Window", "Width", "1140"));
  // The dragged tab opens behind the cabinet and is never shown: its tile shows the picture kept
  // of its page.
  const fs::path client = browser.UserSettings().parent_path() / "client";
  fs::create_directories(client / "url_image");
  std::ofstream(host_testing::PagePicture(client, at.dragged), std::ios::binary)
      << host_testing::SolidBitmap(120, kDraggedColour);
  ASSERT_EQ(browser.Start({at.dragged, at.staying}), "");
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(window && page);
  at.window = *window;
  at.page = *page;
  ASSERT_NO_FATAL_FAILURE(WaitForTheWholeToolBar(browser, *window));
  const std::optional<POINT> tile = host_testing::SettledPoint(
      browser, [&](const tw::testing::ScreenPixels& shot) { return TileIn(shot, *page, kDraggedColour); });
  if (!tile) KeepScreen(browser, "cabinet-drag-start.png");
  ASSERT_TRUE(tile) << "the cabinet page does not show the tab's tile";
  at.tile = *tile;
  at.grab = POINT{tile->x + kGrabFromTheMiddle.x, tile->y + kGrabFromTheMiddle.y};
}

// The lower part of the tile's name row, under its picture (200 by 150) and below where the
// dragged picture flying back (wider, with its shadow) comes to rest: white on a tile as it
// stands, the page behind showing through on a tile dimmed while it is dragged.
RECT NameRowFoot(POINT tile) { return RECT{tile.x - 90, tile.y + 75 + 18, tile.x + 60, tile.y + 75 + 23}; }
bool TileDimmed(const tw::testing::ScreenPixels& shot, POINT tile) {
  return host_testing::ShareNear(shot, NameRowFoot(tile), 0xFFFFFF, 6) < 0.1;
}
bool TileAsItStands(const tw::testing::ScreenPixels& shot, POINT tile) {
  return host_testing::ShareNear(shot, NameRowFoot(tile), 0xFFFFFF, 6) > 0.5;
}

// The dragged tile's picture at the pointer, hanging up and left of it as the tile was taken.
bool PictureUpAndLeftOf(const tw::testing::ScreenPixels& shot, POINT pointer) {
  const RECT picture{pointer.x - 150, pointer.y - 100, pointer.x - 20, pointer.y - 20};
  return host_testing::ShareNear(shot, picture, kDraggedColour, 30) > 0.5;
}

TEST(CabinetDragOnXvfb, ATabsTileDraggedOntoAnotherGroupsButtonMovesTheTabToThatGroup) {
  XvfbBrowser browser;
  OnTheCabinet at;
  ASSERT_NO_FATAL_FAILURE(StartOnTheCabinet(browser, at));
  const std::optional<POINT> target = host_testing::SettledGroupMark(browser, at.window, kTargetGroup);
  ASSERT_TRUE(target) << "the group bar does not show the target group's button";
  ASSERT_TRUE(DragOntoGroup(browser, at.grab, at.window, kTargetGroup));

  // The tab has left the current group: its tile goes from the page.
  const bool gone = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, at.page, kDraggedColour) < kTileGone;
  });
  if (!gone) KeepScreen(browser, "cabinet-drag-dropped.png");
  EXPECT_TRUE(gone) << "the dragged tab's tile is still among the current group's";
  // The target group, opened from the bar, shows it.
  const std::optional<POINT> targetAgain = host_testing::SettledGroupMark(browser, at.window, kTargetGroup);
  ASSERT_TRUE(targetAgain);
  ASSERT_TRUE(browser.Click(*targetAgain));
  const std::optional<double> shown = browser.WaitForColour(at.page, kDraggedColour, 0.01);
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, 0.01) << "the target group does not show the dragged tab's tile";

  ASSERT_EQ(browser.Close(), 0) << browser.errors();
  const std::string session = browser.Session();
  EXPECT_EQ(SessionGroupOf(session, at.dragged), kTargetGroup) << session;
  EXPECT_EQ(SessionGroupOf(session, at.staying), kStartGroup) << session;
}

// Let go in the page, away from the bar, the dragged picture flies back: the tile shows as it
// stood, the release opens no tab (the cabinet stays), and the tab stays in its group.
TEST(CabinetDragOnXvfb, ATileLetGoInThePageGoesBackAndItsTabStaysInItsGroup) {
  XvfbBrowser browser;
  OnTheCabinet at;
  ASSERT_NO_FATAL_FAILURE(StartOnTheCabinet(browser, at));
  const POINT away{at.grab.x + 320, at.grab.y + 140};
  ASSERT_TRUE(DragAndLetGo(
      browser, at.grab, "the tile does not show dimmed, its picture by the pointer",
      [&](const Picture&) { return std::optional<POINT>(away); },
      [&](const Picture& shot, POINT) { return TileDimmed(shot, at.tile) && PictureUpAndLeftOf(shot, away); }));
  const bool back = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && TileAsItStands(*shot, at.tile);
  });
  if (!back) KeepScreen(browser, "cabinet-drag-let-go.png");
  EXPECT_TRUE(back) << "the tile does not show as it stood";
  const auto shot = browser.Capture();
  ASSERT_TRUE(shot);
  EXPECT_LT(host_testing::ShareNear(*shot, at.page, kDraggedColour), 0.5) << "the release opened the dragged tab";

  ASSERT_EQ(browser.Close(), 0) << browser.errors();
  EXPECT_EQ(SessionGroupOf(browser.Session(), at.dragged), kStartGroup) << browser.Session();
}

// A closed top site's tile dragged onto another group's button opens the site there: it is no
// longer closed, so its tile leaves the page, and the session keeps its tab in that group.
TEST(CabinetDragOnXvfb, AClosedTopSitesTileDraggedOntoAnotherGroupsButtonOpensTheSiteThere) {
  constexpr std::uint32_t kClosedSiteColour = 0x2F7FC1;
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", host_testing::ColouredPage("Start page", kStayingColour));
  pages.AddPage("/closed", host_testing::ColouredPage("Closed site", kClosedSiteColour));
  // Read on three days and not open: one of the closed top sites, with its page's picture.
  const std::string closed = "http://localhost:" + std::to_string(pages.port()) + "/closed";
  ASSERT_EQ(browser.Install("[Cabinet]\r\nStartupScreen=\"true\"\r\n"), "");
  ASSERT_TRUE(browser.SetUserSetting("Window", "Width", "1140"));
  // Tall enough for the closed top sites, below the open tabs, to show whole.
  ASSERT_TRUE(browser.SetUserSetting("Window", "Height", "900"));
  const fs::path client = browser.UserSettings().parent_path() / "client";
  std::ofstream(client / "cabinet.json", std::ios::binary | std::ios::trunc) << host_testing::ThreeDaysRead({closed});
  fs::create_directories(client / "url_image");
  std::ofstream(host_testing::PagePicture(client, closed), std::ios::binary) << host_testing::SolidBitmap(120, kClosedSiteColour);
  ASSERT_EQ(browser.Start({pages.Url("/start")}), "");
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(window && page);
  ASSERT_NO_FATAL_FAILURE(WaitForTheWholeToolBar(browser, *window));
  const std::optional<POINT> tile = host_testing::SettledPoint(
      browser, [&](const tw::testing::ScreenPixels& shot) { return TileIn(shot, *page, kClosedSiteColour); });
  if (!tile) KeepScreen(browser, "cabinet-drag-closed-site.png");
  ASSERT_TRUE(tile) << "the cabinet page does not show the closed top site's tile";
  const std::optional<POINT> target = host_testing::SettledGroupMark(browser, *window, kTargetGroup);
  ASSERT_TRUE(target) << "the group bar does not show the target group's button";
  // Taken near its picture's lower right corner (160 by 120), as a tab's tile is.
  ASSERT_TRUE(DragOntoGroup(browser, POINT{tile->x + 60, tile->y + 45}, *window, kTargetGroup));

  const bool opened = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, *page, kClosedSiteColour) < kTileGone;
  });
  if (!opened) KeepScreen(browser, "cabinet-drag-closed-site-dropped.png");
  EXPECT_TRUE(opened) << "the site's tile is still among the closed top sites";
  ASSERT_EQ(browser.Close(), 0) << browser.errors();
  EXPECT_EQ(SessionGroupOf(browser.Session(), closed), kTargetGroup) << browser.Session();
}

}  // namespace
