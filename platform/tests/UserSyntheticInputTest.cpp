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

TEST(SyntheticInput, NoTouchRecordsAreEverNamed) {
  TOUCHINPUT records[2] = {};
  SetLastError(0);
  EXPECT_FALSE(GetTouchInputInfo(reinterpret_cast<HTOUCHINPUT>(1), 2, records, sizeof(TOUCHINPUT)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(GetTouchInputInfo(reinterpret_cast<HTOUCHINPUT>(1), 2, records, 40 - 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
