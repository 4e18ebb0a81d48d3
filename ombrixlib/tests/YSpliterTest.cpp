/*
 * Tests the splitter bar at a panel's edge: where it sits, how a drag runs, and how it is painted.
 * The fixture builds a main window with a child panel, hands both the window and a browser area to
 * the library through a fake client, and records the notifications in g_sent. Mouse input is
 * injected in screen coordinates and dispatched at once, so each step can be checked as soon as
 * Mouse returns. During a drag a separate feedback bar, a child of the main window, moves in place
 * of the splitter.
 */
#include "ombrixlib/YSpliter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "FakeClient.h"
#include "FakeHostModules.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeSkinManager;

struct Sent {
  UINT message;
  WPARAM wParam;
};
std::vector<Sent> g_sent;

LRESULT PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Keeps only the three drag notifications. A press brings 0x101C, a release brings 0x05F4 with
  // the new edge in wParam and then 0x101D. The main window and the panel share this procedure, so
  // the record does not tell which of them was addressed.
  if (msg == 0x101C || msg == 0x05F4 || msg == 0x101D) g_sent.push_back(Sent{msg, wParam});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A main window at (50, 40) with a 200 by 400 panel at its left; the browser area spans screen
// x 150 to 650 and y 90 to 540.
class YSpliterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record is global and would otherwise still hold the messages of the test before.
    g_sent.clear();
    mainWindow_.emplace(&PanelProc, tw::testing::TestWindowOptions{
                                        .style = WS_POPUP | WS_VISIBLE, .x = 50, .y = 40, .width = 800, .height = 600});
    main_ = *mainWindow_;
    panelWindow_.emplace(&PanelProc, tw::testing::TestWindowOptions{
                                         .style = WS_CHILD | WS_VISIBLE, .width = 200, .height = 400, .parent = main_});
    panel_ = *panelWindow_;
    client_.mainWindow = main_;
    client_.browserArea = RECT{150, 90, 650, 540};
    YyxInit(&client_, nullptr);
  }
  void TearDown() override {
    // Destroying the main window takes the child panel with it, and both go while the library is
    // still initialised.
    DestroyWindow(main_);
    YyxTerminate();
  }
  // Empties the message queue after each event, so the splitter has already reacted when the call
  // returns.
  void Mouse(UINT message, POINT screen, WPARAM keys) {
    tw::InjectMouse(message, screen, keys, 0);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  RECT ScreenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
  }
  // Finds the feedback bar by its class among the children of the main window, and returns null
  // when there is none.
  HWND Bar() { return FindWindowExW(main_, nullptr, u"YSpliterBar", nullptr); }

  FakeClient client_;
  HWND main_ = nullptr;
  std::optional<tw::testing::TestWindow> mainWindow_;  // owns main_
  HWND panel_ = nullptr;
  std::optional<tw::testing::TestWindow> panelWindow_;  // owns panel_
};

TEST_F(YSpliterTest, TheBarSitsAtTheEdgeItsStyleNames) {
  YSpliter splitter;
  ASSERT_TRUE(splitter.Create(panel_));
  struct Case {
    unsigned style;
    // The bar is 6 thick and spans the full length of its edge: in a panel of 200 by 400 the right
    // one starts at 200 - 6 = 194 and the bottom one at 400 - 6 = 394.
    RECT expected;  // in the panel's client area
  } cases[] = {
      {YSpliter::STYLE_LEFT, {0, 0, 6, 400}},
      {YSpliter::STYLE_RIGHT, {194, 0, 200, 400}},
      {YSpliter::STYLE_TOP, {0, 0, 200, 6}},
      {YSpliter::STYLE_BOTTOM, {0, 394, 200, 400}},
  };
  for (const Case& c : cases) {
    splitter.SetStyle(c.style);
    splitter.OnSizeChange(200, 400);
    RECT r = ScreenRect(splitter.GetHwnd());
    // A RECT is mapped as its two corner points, from the screen to the panel.
    MapWindowPoints(nullptr, panel_, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.expected.left) << c.style;
    EXPECT_EQ(r.top, c.expected.top) << c.style;
    EXPECT_EQ(r.right, c.expected.right) << c.style;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.style;
  }
  // The sizing cursor follows the direction the bar moves in.
  EXPECT_EQ(SendMessageW(splitter.GetHwnd(), WM_SETCURSOR, 0, 0), 1);
  // The loop ended with STYLE_BOTTOM, so the bar moves up and down here.
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENS));
  splitter.SetStyle(YSpliter::STYLE_LEFT);
  SendMessageW(splitter.GetHwnd(), WM_SETCURSOR, 0, 0);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
  ASSERT_NE(Bar(), nullptr);
  // Create already makes the feedback bar, but it stays hidden and disabled until a drag begins.
  EXPECT_FALSE(IsWindowVisible(Bar()));
  EXPECT_FALSE(IsWindowEnabled(Bar()));
}

TEST_F(YSpliterTest, DraggingStopsAtTheBrowserAreaAndReportsTheEdgeOnRelease) {
  YSpliter splitter;
  ASSERT_TRUE(splitter.Create(panel_));
  splitter.SetStyle(YSpliter::STYLE_RIGHT);
  splitter.OnSizeChange(200, 400);
  const RECT bar = ScreenRect(splitter.GetHwnd());  // x 244 to 250 on the screen
  // The press lands 2 to the right of the bar's left edge, and the drag keeps that distance: a
  // pointer at 400 puts the bar at 398.
  Mouse(WM_LBUTTONDOWN, POINT{bar.left + 2, bar.top + 100}, MK_LBUTTON);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].message, 0x101Cu);
  EXPECT_TRUE(IsWindowVisible(Bar()));
  EXPECT_EQ(ScreenRect(Bar()).left, bar.left);

  Mouse(WM_MOUSEMOVE, POINT{400, bar.top + 100}, MK_LBUTTON);
  EXPECT_EQ(ScreenRect(Bar()).left, 398);  // the grab point stays under the pointer
  Mouse(WM_MOUSEMOVE, POINT{900, bar.top + 100}, MK_LBUTTON);
  const RECT feedback = ScreenRect(Bar());
  // The pointer would put the bar at 898, but its right edge may not pass the browser area's 650,
  // so it stops at 644.
  EXPECT_EQ(feedback.left, 650 - 6);
  EXPECT_EQ(feedback.right - feedback.left, 6);
  EXPECT_EQ(feedback.bottom - feedback.top, 400);
  Mouse(WM_MOUSEMOVE, POINT{40, bar.top + 100}, MK_LBUTTON);
  // Here the pointer asks for 38, which is held at the panel's left edge on the screen, 50.
  EXPECT_EQ(ScreenRect(Bar()).left, 50);  // not left of the panel
  Mouse(WM_MOUSEMOVE, POINT{900, bar.top + 100}, MK_LBUTTON);

  Mouse(WM_LBUTTONUP, POINT{900, bar.top + 100}, 0);
  ASSERT_EQ(g_sent.size(), 3u);
  EXPECT_EQ(g_sent[1].message, 0x05F4u);
  // The release reports the outer edge of the bar in screen coordinates, 644 + 6 = 650, and not
  // its left side.
  EXPECT_EQ(g_sent[1].wParam, static_cast<WPARAM>(650));
  EXPECT_EQ(g_sent[2].message, 0x101Du);
  EXPECT_FALSE(IsWindowVisible(Bar()));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(YSpliterTest, CancellingADragEndsItWithoutAPosition) {
  YSpliter splitter;
  ASSERT_TRUE(splitter.Create(panel_));
  splitter.SetStyle(YSpliter::STYLE_LEFT);
  splitter.OnSizeChange(200, 400);
  const RECT bar = ScreenRect(splitter.GetHwnd());
  Mouse(WM_LBUTTONDOWN, POINT{bar.left + 1, bar.top + 5}, MK_LBUTTON);
  SendMessageW(splitter.GetHwnd(), WM_CANCELMODE, 0, 0);
  // Only the start and the end are recorded. A 0x05F4 between them would make the panel take a
  // size the user had given up.
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[1].message, 0x101Du);
  EXPECT_FALSE(IsWindowVisible(Bar()));
  // A release after the drag was cancelled moves nothing.
  Mouse(WM_LBUTTONUP, POINT{bar.left + 1, bar.top + 5}, 0);
  EXPECT_EQ(g_sent.size(), 2u);
}

TEST_F(YSpliterTest, PaintsTheSkinSplitterOrTheClassicStripes) {
  YSpliter splitter;
  ASSERT_TRUE(splitter.Create(panel_));
  splitter.SetStyle(YSpliter::STYLE_RIGHT);
  splitter.OnSizeChange(200, 400);
  UpdateWindow(splitter.GetHwnd());
  HDC dc = GetDC(splitter.GetHwnd());
  // One colour for each column of the bar, from left to right, read halfway down its height.
  const int expected[6] = {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNFACE,
                           COLOR_3DDKSHADOW};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(GetPixel(dc, x, 200), GetSysColor(expected[x])) << x;
  ReleaseDC(splitter.GetHwnd(), dc);

  auto* skin = new FakeSkinManager;
  skin->AttachTo(client_);
  // The test drops its own reference once the skin is attached. It goes on using the pointer, so
  // it relies on the client keeping the skin alive.
  skin->Release();
  skin->answers["HasExplorerBarSplitterSkin"] = true;
  for (unsigned style : {YSpliter::STYLE_RIGHT, YSpliter::STYLE_BOTTOM}) {
    splitter.SetStyle(style);
    // UpdateWindow paints only what is marked as out of date, so one drawing for each style also
    // shows that SetStyle asks for a repaint.
    UpdateWindow(splitter.GetHwnd());
  }
  auto drawn = skin->CallsOf("DrawSplitter");
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].value, 1);  // a bar that moves sideways
  EXPECT_EQ(drawn[1].value, 0);
  EXPECT_EQ(drawn[0].rect.right, 6);
}

TEST_F(YSpliterTest, TheFeedbackBarGoesWithTheSplitter) {
  {
    YSpliter splitter;
    ASSERT_TRUE(splitter.Create(panel_));
    ASSERT_NE(Bar(), nullptr);
    splitter.DestroyWindow();
  }
  // Looked up only after the explicit destroy and the destructor have both run, while the main
  // window still exists.
  EXPECT_EQ(Bar(), nullptr);
}

}  // namespace
