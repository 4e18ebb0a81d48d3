// The two key states: GetKeyState answers the keys as of the input message the thread took last,
// GetAsyncKeyState as they are now; each thread's queue (or the one it joined) keeps its own.
#include <gtest/gtest.h>

#include <thread>

#include "platform/kernel.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"
#include "platform/user/synthetic_input.h"

namespace {

// Codes for one side's key. VK_SHIFT, VK_CONTROL and VK_MENU stand for either side, and the tests
// check how the two kinds follow each other.
constexpr int kLeftShift = 0xA0, kRightShift = 0xA1, kLeftControl = 0xA2, kRightControl = 0xA3, kLeftMenu = 0xA4;
constexpr int kCapsLock = 0x14;

// Bit 15 says the key is down, bit 0 that it is toggled on: 0x8001 gives true, while 1, a lock key
// that is on but released, gives false.
bool Down(SHORT state) { return (state & 0x8000) != 0; }

INPUT Key(WORD vk, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  return input;
}

// Takes everything queued for this thread. Each input message taken moves GetKeyState forward, and
// TranslateMessage is what produces the WM_CHAR that the typed text is gathered from.
void Dispatch() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// What the handler read while it had the key message. The fields start at the opposite of what the
// test expects for them, so a handler that never ran cannot pass.
struct Seen {
  bool modifier = false, side = false, otherSide = false, asyncModifier = true;
  int keyDowns = 0;
};

class KeyState : public ::testing::Test {
 protected:
  tw::testing::ScopedPlatformRoot root;
};

TEST_F(KeyState, AHandlerReadsTheModifiersOfItsMessageThoughTheyAreUpByNow) {
  // Each row sends one key and names the codes to ask for. Plain VK_SHIFT must show up as the left
  // key, while a sided code must also set the generic one.
  struct Case {
    WORD pressed;  // what the program sends
    int generic, side, otherSide;
  } cases[] = {
      {VK_SHIFT, VK_SHIFT, kLeftShift, kRightShift},
      {kRightShift, VK_SHIFT, kRightShift, kLeftShift},
      {kRightControl, VK_CONTROL, kRightControl, kLeftControl},
      {kLeftMenu, VK_MENU, kLeftMenu, 0xA5},
  };
  for (const Case& c : cases) {
    Seen seen;
    std::u16string typed;
    tw::testing::TestWindow window([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      // With Alt held, K arrives as WM_SYSKEYDOWN instead of WM_KEYDOWN, so the last row needs the
      // second message.
      if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && wParam == 'K') {
        ++seen.keyDowns;
        seen.modifier = Down(GetKeyState(c.generic));
        seen.side = Down(GetKeyState(c.side));
        seen.otherSide = Down(GetKeyState(c.otherSide));
        seen.asyncModifier = Down(GetAsyncKeyState(c.generic));
      }
      if (message == WM_CHAR) typed += static_cast<char16_t>(wParam);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    });
    SetActiveWindow(window);
    SetFocus(window);
    // The whole chord is read before the thread gets to any of it.
    INPUT chord[] = {Key(c.pressed, true), Key('K', true), Key('K', false), Key(c.pressed, false)};
    ASSERT_EQ(SendInput(4, chord, sizeof(INPUT)), 4u);
    // SendInput has already read the release of the modifier, so the current state is up; the
    // thread's state is up as well, because it has not taken the press.
    EXPECT_FALSE(Down(GetKeyState(c.generic))) << "nothing taken yet";
    EXPECT_FALSE(Down(GetAsyncKeyState(c.generic)));
    Dispatch();
    EXPECT_EQ(seen.keyDowns, 1) << c.pressed;
    EXPECT_TRUE(seen.modifier) << c.pressed;
    EXPECT_TRUE(seen.side) << c.pressed;
    EXPECT_FALSE(seen.otherSide) << c.pressed;
    EXPECT_FALSE(seen.asyncModifier) << c.pressed;
    if (c.generic == VK_SHIFT) {
      EXPECT_EQ(typed, u"K");  // the character too is the shifted one
    }
    EXPECT_FALSE(Down(GetKeyState(c.generic))) << "the release has been taken";
    EXPECT_FALSE(Down(GetKeyState(c.side)));
  }
}

// A key's handler posts the work it leaves for later, as a find bar does with its Enter: the
// posted message is handled before the input read after the key, so its handler still sees Shift
// down, while GetAsyncKeyState says it is up by now.
TEST_F(KeyState, APostedMessagesHandlerSeesTheKeysOfTheInputBeforeItNotThoseReadSince) {
  constexpr UINT kLater = WM_APP + 7;
  bool shiftInLater = false, asyncShiftInLater = true;
  int laters = 0;
  tw::testing::TestWindow window([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // Posted while Enter is being handled, with the releases of Enter and Shift still waiting
    // behind it.
    if (message == WM_KEYDOWN && wParam == VK_RETURN) PostMessageW(hwnd, kLater, 0, 0);
    if (message == kLater) {
      ++laters;
      shiftInLater = Down(GetKeyState(VK_SHIFT));
      asyncShiftInLater = Down(GetAsyncKeyState(VK_SHIFT));
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  });
  SetActiveWindow(window);
  SetFocus(window);
  INPUT chord[] = {Key(VK_SHIFT, true), Key(VK_RETURN, true), Key(VK_RETURN, false), Key(VK_SHIFT, false)};
  ASSERT_EQ(SendInput(4, chord, sizeof(INPUT)), 4u);
  Dispatch();
  EXPECT_EQ(laters, 1);
  EXPECT_TRUE(shiftInLater) << "the posted message saw the release read after the Enter";
  EXPECT_FALSE(asyncShiftInLater);
  EXPECT_FALSE(Down(GetKeyState(VK_SHIFT)));
}

// The generic code is down while either side is. Left down, right down, left up leaves Shift held
// by the right key; releasing that one clears it.
TEST_F(KeyState, BothShiftKeysHoldShiftUntilTheLastIsReleased) {
  tw::testing::TestWindow window;
  SetActiveWindow(window);
  SetFocus(window);
  INPUT keys[] = {Key(kLeftShift, true), Key(kRightShift, true), Key(kLeftShift, false)};
  ASSERT_EQ(SendInput(3, keys, sizeof(INPUT)), 3u);
  Dispatch();
  EXPECT_TRUE(Down(GetKeyState(VK_SHIFT)));
  EXPECT_FALSE(Down(GetKeyState(kLeftShift)));
  EXPECT_TRUE(Down(GetKeyState(kRightShift)));
  keybd_event(static_cast<BYTE>(kRightShift), 0, KEYEVENTF_KEYUP, 0);
  Dispatch();
  EXPECT_FALSE(Down(GetKeyState(VK_SHIFT)));
}

TEST_F(KeyState, AButtonHandlerSeesItsButtonDownAfterTheReleaseWasRead) {
  bool heldInHandler = false, asyncInHandler = true;
  tw::testing::TestWindow window(
      [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_LBUTTONDOWN) {
          heldInHandler = Down(GetKeyState(VK_LBUTTON));
          asyncInHandler = Down(GetAsyncKeyState(VK_LBUTTON));
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
      },
      tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 200, 200});
  // Mouse input goes to the window under the pointer, not to the focus, so the pointer has to be
  // over the window before the click.
  SetCursorPos(50, 50);
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
  Dispatch();
  EXPECT_TRUE(heldInHandler);
  EXPECT_FALSE(asyncInHandler);
  EXPECT_FALSE(Down(GetKeyState(VK_LBUTTON)));
}

TEST_F(KeyState, CapsLockTogglesOnEachPressAndSetKeyboardStateReplacesTheTable) {
  tw::testing::TestWindow window;
  SetActiveWindow(window);
  SetFocus(window);
  INPUT press[] = {Key(kCapsLock, true), Key(kCapsLock, false)};
  SendInput(2, press, sizeof(INPUT));
  Dispatch();
  // Exactly 1 means bit 0 is set and bit 15 clear. The toggle flips on the press, not on the
  // release, so the second press and release bring it back to 0.
  EXPECT_EQ(GetKeyState(kCapsLock), 1) << "up, toggled on";
  SendInput(2, press, sizeof(INPUT));
  Dispatch();
  EXPECT_EQ(GetKeyState(kCapsLock), 0);

  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  keys[kCapsLock] = 0x01;
  // Only 0x80 and 0x01 are kept, so 0xFF is read back below as 0x81.
  keys['Q'] = 0xFF;  // bits other than down and toggle mean nothing
  ASSERT_TRUE(SetKeyboardState(keys));
  EXPECT_TRUE(Down(GetKeyState(VK_CONTROL)));
  EXPECT_FALSE(Down(GetAsyncKeyState(VK_CONTROL))) << "the display's state is not the thread's";
  EXPECT_EQ(GetKeyState(kCapsLock), 1);
  BYTE read[256] = {};
  ASSERT_TRUE(GetKeyboardState(read));
  EXPECT_EQ(read[VK_CONTROL], 0x80);
  EXPECT_EQ(read['Q'], 0x81);
  EXPECT_EQ(read[VK_SHIFT], 0);
  // Clears the thread's last error, so the code checked after the call must come from that call.
  SetLastError(0);
  EXPECT_FALSE(GetKeyboardState(nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetKeyboardState(nullptr));
  // Codes outside 0 to 255 read as up and not toggled.
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(256), 0);
}

TEST_F(KeyState, EachThreadKeepsItsOwnStateUnlessItsInputIsAttached) {
  const DWORD main = GetCurrentThreadId();
  MSG none;
  PeekMessageW(&none, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for the other to join
  BYTE shiftDown[256] = {};
  shiftDown[VK_SHIFT] = 0x80;
  ASSERT_TRUE(SetKeyboardState(shiftDown));
  // Each flag starts at the opposite of what is expected, so it has to be set by the other thread.
  // They are read only after join, so no lock is needed.
  bool otherSawShift = true, otherHeldControl = false, attached = false, attachedSawShift = false;
  std::thread other([&] {
    {
      tw::testing::TestWindow window;
      SetActiveWindow(window);
      SetFocus(window);
      otherSawShift = Down(GetKeyState(VK_SHIFT));
      keybd_event(VK_CONTROL, 0, 0, 0);
      Dispatch();
      otherHeldControl = Down(GetKeyState(VK_CONTROL));
    }
    // Joined to the main thread's input, this thread reads the table set there, in which Shift is
    // down. Its own state had Shift up and Control down.
    attached = AttachThreadInput(GetCurrentThreadId(), main, TRUE);
    attachedSawShift = Down(GetKeyState(VK_SHIFT));
    AttachThreadInput(GetCurrentThreadId(), main, FALSE);
  });
  other.join();
  EXPECT_FALSE(otherSawShift);
  EXPECT_TRUE(otherHeldControl);
  ASSERT_TRUE(attached);
  EXPECT_TRUE(attachedSawShift) << "attached threads read one key state";
  // The key went to the other thread's focused window and was taken there, so this thread's table
  // never saw it, while GetAsyncKeyState reports it to any thread.
  EXPECT_FALSE(Down(GetKeyState(VK_CONTROL))) << "the other thread took that key";
  EXPECT_TRUE(Down(GetAsyncKeyState(VK_CONTROL)));
  // Control was pressed and never released, and its current state outlasts the thread that sent
  // it, so it is let go here.
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
}

}  // namespace
