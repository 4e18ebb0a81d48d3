/*
 * Fills a window's message queue and checks how DragDetect tells a drag from a click, what it
 * takes from the queue, and that nobody holds the capture afterwards. Each case has its own
 * window, and its messages are posted before the call, so no input has to arrive while it runs. A
 * second test checks that the theme functions accept a request yet report no active theme.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/absent.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

struct Queued {
  UINT message;
  int x, y;  // client coordinates of a pointer message; the key for WM_KEYDOWN in x
};

// A popup at (100, 100): the press at client (50, 50) is (150, 150) on the screen.
TEST(UserDragDetect, TellsADragFromAClickByTheDragRectangleAndEatsOnlyInput) {
  // Seen from (50, 50), an offset of 2 stays inside, as (48, 51) does, and an offset of 3 leaves,
  // as (53, 50) and (50, 47) do.
  struct Case {
    const char* name;
    std::vector<Queued> queued;
    BOOL dragged;
  } cases[] = {
      {"left the rectangle", {{WM_MOUSEMOVE, 51, 51}, {WM_MOUSEMOVE, 53, 50}}, TRUE},
      {"left it upwards", {{WM_MOUSEMOVE, 50, 47}}, TRUE},
      {"jitter then release", {{WM_MOUSEMOVE, 51, 49}, {WM_MOUSEMOVE, 48, 51}, {WM_LBUTTONUP, 51, 49}}, FALSE},
      {"released before moving out", {{WM_LBUTTONUP, 50, 50}, {WM_MOUSEMOVE, 90, 90}}, FALSE},
      {"escape", {{WM_KEYDOWN, VK_ESCAPE, 0}, {WM_MOUSEMOVE, 90, 90}}, FALSE},
      {"other keys are eaten", {{WM_KEYDOWN, 'A', 0}, {WM_MOUSEMOVE, 90, 90}}, TRUE},
      {"button already up, nothing queued", {}, FALSE},
  };
  for (const Case& c : cases) {
    tw::testing::TestWindow window(tw::testing::TestWindowOptions{
        .style = WS_POPUP, .x = 100, .y = 100, .width = 200, .height = 200});
    // Posted ahead of the input, so DragDetect must pass over it to reach the moves.
    PostMessageW(window, WM_USER + 7, 0, 0);
    for (const Queued& q : c.queued) {
      if (q.message == WM_KEYDOWN) PostMessageW(window, WM_KEYDOWN, WPARAM(q.x), 0);
      else PostMessageW(window, q.message, 0, MAKELPARAM(q.x, q.y));
    }
    EXPECT_EQ(DragDetect(window, POINT{150, 150}), c.dragged) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    MSG left{};
    // What is not input stays for the caller; the input after the answer stays too.
    EXPECT_TRUE(PeekMessageW(&left, nullptr, WM_USER + 7, WM_USER + 7, PM_REMOVE)) << c.name;
    // Drains leftovers such as the move to (90, 90) queued behind a release.
    while (PeekMessageW(&left, nullptr, WM_KEYFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
  }
  EXPECT_EQ(DragDetect(nullptr, POINT{0, 0}), FALSE);
}

TEST(UserDragDetect, SetWindowThemeSucceedsAndKeepsTheClassicLook) {
  tw::testing::TestWindow window;
  EXPECT_EQ(SetWindowTheme(window, u"explorer", nullptr), S_OK);
  EXPECT_FALSE(IsThemeActive());
  EXPECT_EQ(OpenThemeData(window, u"TreeView"), nullptr);
}

}  // namespace
