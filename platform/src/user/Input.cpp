// The key state and the pointer (position and cursor), and the input that tests inject: it goes
// to the queue of the window with the focus, or the capture, or under the pointer.
#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

#include "platform/gdi/icon.h"
#include "user/UserState.h"

using namespace tw;
using namespace tw::user;

namespace {

// Guards the variables below. It is released before UserLock is taken, so the two are not nested
// here.
std::mutex g_inputLock;
// Per virtual key: 0x80 is set while it is down, bit 0 is the toggle state.
BYTE g_keys[256];
POINT g_cursor{0, 0};
HCURSOR g_currentCursor = nullptr;
int g_cursorShowCount = 0;

}  // namespace

POINT tw::user::CursorPoint() {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return g_cursor;
}

void tw::user::ResetInputState() {
  std::lock_guard<std::mutex> guard(g_inputLock);
  std::fill(std::begin(g_keys), std::end(g_keys), BYTE{0});
  g_cursor = POINT{0, 0};
  g_currentCursor = nullptr;
  g_cursorShowCount = 0;
}

// From a cleared state, the first press stores 0x81 and reads as 0x8001, a negative SHORT; its
// release reads as 1. The second press reads as 0x8000 and its release as 0. Codes outside 0 to
// 255 read as 0.
SHORT GetKeyState(int vk) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return (vk < 0 || vk > 255) ? 0 : static_cast<SHORT>((g_keys[vk] & 0x80) ? 0x8000 | (g_keys[vk] & 1) : (g_keys[vk] & 1));
}

// Reports only the down bit and leaves out the toggle.
SHORT GetAsyncKeyState(int vk) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return (vk < 0 || vk > 255) ? 0 : static_cast<SHORT>((g_keys[vk] & 0x80) ? 0x8000 : 0);
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *point = CursorPoint();
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return std::exchange(g_currentCursor, cursor);
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return g_currentCursor;
}

BOOL SetCursorPos(int x, int y) {
  {
    std::lock_guard<std::mutex> guard(g_inputLock);
    g_cursor = POINT{x, y};
  }
  // Called after the lock is released, so code it reaches can still read CursorPoint.
  NoteMouseMoved(POINT{x, y});
  return TRUE;
}

// The count starts at 0 and the cursor counts as showing while it is not negative. Two hides give
// -2 and need two shows to undo.
int ShowCursor(BOOL show) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return show ? ++g_cursorShowCount : --g_cursorShowCount;
}

BOOL GetCursorInfo(PCURSORINFO info) {
  // The caller must fill in cbSize beforehand.
  if (!info || info->cbSize != sizeof(CURSORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(g_inputLock);
  info->flags = g_cursorShowCount >= 0 ? CURSOR_SHOWING : 0;
  info->hCursor = g_currentCursor;
  info->ptScreenPos = g_cursor;
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

namespace tw {

// The key state changes even when no window can receive the message. The focus and active window
// are those of the calling thread's input queue; the foreground window is the last resort.
void InjectKey(UINT vk, bool down) {
  {
    std::lock_guard<std::mutex> guard(g_inputLock);
    BYTE& k = g_keys[vk & 0xFF];
    if (down) {
      // A repeated down without a release in between leaves the toggle alone.
      if (!(k & 0x80)) k ^= 1;  // toggle on each press
      k |= 0x80;
    } else {
      k &= ~0x80;
    }
  }
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) target = GetForegroundWindow();
  if (!target) return;
  auto w = LookupWindow(target);
  if (!w) return;
  // Repeat count 1; for a release, also bits 30 and 31, which mark the key as previously down and
  // now going up.
  const LPARAM flags = down ? 1 : static_cast<LPARAM>(0xC0000001u);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto q = QueueOfLocked(w->thread)) q->input.push_back(MakeMsg(target, down ? WM_KEYDOWN : WM_KEYUP, vk, flags));
  }
  // The message is queued before the waiters are woken, so they find it when they look.
  WakeWaiters();
}

void InjectMouse(UINT message, POINT pt, WPARAM keys, short wheel) {
  {
    std::lock_guard<std::mutex> guard(g_inputLock);
    g_cursor = pt;
    // Changes only the down bit and keeps the toggle bit.
    auto set = [](int vk, bool down) { g_keys[vk] = down ? (g_keys[vk] | 0x80) : (g_keys[vk] & ~0x80); };
    if (message == WM_LBUTTONDOWN) set(VK_LBUTTON, true);
    if (message == WM_LBUTTONUP) set(VK_LBUTTON, false);
    if (message == WM_RBUTTONDOWN) set(VK_RBUTTON, true);
    if (message == WM_RBUTTONUP) set(VK_RBUTTON, false);
    if (message == WM_MBUTTONDOWN) set(VK_MBUTTON, true);
    if (message == WM_MBUTTONUP) set(VK_MBUTTON, false);
  }
  user::NoteMouseMoved(pt);
  // A captured mouse sends its input to the capturing window wherever the pointer is. The pointer
  // position and button state above are updated even if there is no target.
  HWND target = GetCapture();
  if (!target) target = WindowFromPoint(pt);
  if (!target) return;
  auto w = LookupWindow(target);
  if (!w) return;
  POINT client = pt;
  ScreenToClient(target, &client);
  WPARAM wp = keys;
  LPARAM lp = MAKELPARAM(client.x, client.y);
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
    // The wheel distance goes in the high word and the key flags in the low word. The cast keeps
    // the sign bits: -120 becomes 0xFF88.
    wp = MAKEWPARAM(keys, static_cast<WORD>(wheel));
    lp = MAKELPARAM(pt.x, pt.y);  // wheel messages carry screen coordinates
  }
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto q = QueueOfLocked(w->thread)) {
      MSG m = MakeMsg(target, message, wp, lp);
      // The message keeps the screen point of this event, even if the pointer moves again before
      // it is read.
      m.pt = pt;
      q->input.push_back(m);
    }
  }
  WakeWaiters();
}

}  // namespace tw
