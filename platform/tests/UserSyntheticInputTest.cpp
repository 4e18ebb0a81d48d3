// Input a program makes up: SendInput and keybd_event deliver keys and buttons to the focus and
// the window under the pointer as the display's input would, and no handle names touch records.
#include <gtest/gtest.h>

#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

std::vector<MSG> Taken(HWND window) {
  std::vector<MSG> taken;
  MSG m;
  while (PeekMessageW(&m, window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) taken.push_back(m);
  return taken;
}

TEST(SyntheticInput, KeysGoToTheFocusInOrderAndMoveTheKeyState) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::TestWindow window;
  SetActiveWindow(window);
  SetFocus(window);
  INPUT keys[3] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = VK_SHIFT;
  keys[1].ki.wVk = 'K';
  keys[2].type = INPUT_HARDWARE;
  EXPECT_EQ(SendInput(3, keys, sizeof(INPUT)), 2u);
  EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  const auto taken = Taken(window);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[1].message, UINT(WM_KEYDOWN));
  EXPECT_EQ(taken[1].wParam, WPARAM('K'));
  EXPECT_EQ(taken[2].message, UINT(WM_KEYUP));
  EXPECT_EQ(SendInput(1, keys, sizeof(INPUT) - 1), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(SyntheticInput, TouchHandlesAnswerTheirRecordsUntilClosed) {
  TOUCHINPUT opened[2] = {};
  opened[0].x = 1500;
  opened[0].dwFlags = TOUCHEVENTF_DOWN;
  opened[1].x = 2500;
  opened[1].dwFlags = TOUCHEVENTF_MOVE;
  const HTOUCHINPUT touch = tw::OpenTouchInput(opened, 2);
  TOUCHINPUT records[2] = {};
  ASSERT_TRUE(GetTouchInputInfo(touch, 2, records, sizeof(TOUCHINPUT)));
  EXPECT_EQ(records[0].x, 1500);
  EXPECT_EQ(records[1].dwFlags, DWORD(TOUCHEVENTF_MOVE));
  SetLastError(0);
  EXPECT_FALSE(GetTouchInputInfo(touch, 2, records, 40 - 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(CloseTouchInputHandle(touch));
  EXPECT_FALSE(GetTouchInputInfo(touch, 2, records, sizeof(TOUCHINPUT)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(GetTouchInputInfo(reinterpret_cast<HTOUCHINPUT>(1), 1, records, sizeof(TOUCHINPUT)));
  EXPECT_FALSE(CloseTouchInputHandle(touch));
}

// A thread that takes its moves late gets only the last of them; the pointer's trail gives back
// the way it went, newest first from the position asked for.
TEST(SyntheticInput, ThePointersTrailGivesTheWayItWentNewestFirstFromThePointAsked) {
  const POINT way[] = {{1001, 701}, {1041, 701}, {1041, 741}, {1081, 741}, {1081, 781}};
  for (const POINT& at : way) ASSERT_TRUE(SetCursorPos(at.x, at.y));
  MOUSEMOVEPOINT trail[64] = {};
  MOUSEMOVEPOINT now{1081, 781, 0, 0};
  ASSERT_GE(GetMouseMovePointsEx(sizeof(MOUSEMOVEPOINT), &now, trail, 64, GMMP_USE_DISPLAY_POINTS), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(trail[i].x, way[4 - i].x) << i;
    EXPECT_EQ(trail[i].y, way[4 - i].y) << i;
  }
  // From an earlier point, and no more than asked for.
  MOUSEMOVEPOINT corner{1041, 741, 0, 0};
  ASSERT_EQ(GetMouseMovePointsEx(sizeof(MOUSEMOVEPOINT), &corner, trail, 2, GMMP_USE_DISPLAY_POINTS), 2);
  EXPECT_EQ(trail[0].x, 1041);
  EXPECT_EQ(trail[1].y, 701);
  // With its time, the position is that one visit.
  MOUSEMOVEPOINT timed{1041, 741, trail[0].time + 1, 0};
  EXPECT_EQ(GetMouseMovePointsEx(sizeof(MOUSEMOVEPOINT), &timed, trail, 2, GMMP_USE_DISPLAY_POINTS), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_POINT_NOT_FOUND));
  MOUSEMOVEPOINT never{-9, -9, 0, 0};
  EXPECT_EQ(GetMouseMovePointsEx(sizeof(MOUSEMOVEPOINT), &never, trail, 64, GMMP_USE_DISPLAY_POINTS), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_POINT_NOT_FOUND));
  EXPECT_EQ(GetMouseMovePointsEx(sizeof(MOUSEMOVEPOINT) - 1, &now, trail, 64, GMMP_USE_DISPLAY_POINTS), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetMouseMovePointsEx(sizeof(MOUSEMOVEPOINT), &now, trail, 65, GMMP_USE_DISPLAY_POINTS), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
