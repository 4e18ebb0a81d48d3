// DragDetect: the modal look at the pointer after a button press that tells a drag from a
// click, as tree and list controls use it before they start dragging an item.

#include "platform/user.h"
#include "platform/user/window_extras.h"

namespace {

// The drag rectangle's size, the system's default SM_CXDRAG and SM_CYDRAG.
constexpr LONG kDragWidth = 4;
constexpr LONG kDragHeight = 4;

bool IsInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// Takes the pointer's or the keyboard's next message, in the order they came; everything else
// waits in the queue for the caller's loop.
bool NextInput(MSG* msg) {
  if (PeekMessageW(msg, nullptr, WM_KEYFIRST, WM_MOUSELAST, PM_NOREMOVE) && IsInput(msg->message))
    return PeekMessageW(msg, nullptr, msg->message, msg->message, PM_REMOVE);
  // Something else of that range comes first: the pointer, then the keys.
  return PeekMessageW(msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) ||
         PeekMessageW(msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE);
}

}  // namespace

BOOL DragDetect(HWND hwnd, POINT point) {
  if (!IsWindow(hwnd)) return FALSE;
  const RECT drag{point.x - kDragWidth / 2, point.y - kDragHeight / 2, point.x + kDragWidth / 2, point.y + kDragHeight / 2};
  SetCapture(hwnd);
  BOOL dragged = FALSE;
  for (;;) {
    MSG msg{};
    if (NextInput(&msg)) {
      if (msg.message == WM_LBUTTONUP) break;
      if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
      if (msg.message != WM_MOUSEMOVE) continue;
      POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      ClientToScreen(msg.hwnd ? msg.hwnd : hwnd, &at);
      if (!PtInRect(&drag, at)) {
        dragged = TRUE;
        break;
      }
      continue;
    }
    // A button already up with nothing left to look at ends the wait: no drag comes.
    if (GetCapture() != hwnd || (GetKeyState(VK_LBUTTON) >= 0 && GetAsyncKeyState(VK_LBUTTON) >= 0)) break;
    WaitMessage();
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  return dragged;
}
