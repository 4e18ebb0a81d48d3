// The frame messages (WM_GETMINMAXINFO, WM_NCCALCSIZE) and the system's modal move and size
// loop of WM_SYSCOMMAND SC_MOVE and SC_SIZE. The loop runs on the window's thread, holds the
// capture while it runs and follows the pointer as its input arrives (from the display or
// injected); it ends when the left button is released, Escape is pressed or the capture is lost.
#include <algorithm>
#include <mutex>

#include "user/windows/WindowTree.h"

namespace tw::user {

bool TakesTrackingSizes(DWORD style, HWND parent) {
  if (parent == HWND_MESSAGE || (style & WS_CHILD)) return false;
  return (style & WS_THICKFRAME) || !(style & WS_POPUP);
}

MINMAXINFO QueryTrackingSizes(HWND hwnd) {
  const int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
  MINMAXINFO info{};
  info.ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN) + 2 * frameX, GetSystemMetrics(SM_CYSCREEN) + 2 * frameY};
  info.ptMaxPosition = POINT{-frameX, -frameY};
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // A maximum below the minimum leaves the minimum.
  info.ptMaxTrackSize.x = std::max(info.ptMaxTrackSize.x, info.ptMinTrackSize.x);
  info.ptMaxTrackSize.y = std::max(info.ptMaxTrackSize.y, info.ptMinTrackSize.y);
  return info;
}

RECT QueryClientArea(HWND hwnd, const RECT& window, NCCALCSIZE_PARAMS* params) {
  RECT answer = window;
  auto w = LookupWindow(hwnd);
  if (w) {
    std::lock_guard<std::mutex> guard(UserLock());
    w->defaultFrame = false;  // DefWindowProcW marks it again when the message reaches it
  }
  if (params) {
    params->rgrc[0] = window;
    SendMessageW(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(params));
    answer = params->rgrc[0];
  } else {
    SendMessageW(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&answer));
  }
  // An inverted answer is an empty client area at its top left.
  RECT client{answer.left - window.left, answer.top - window.top, answer.right - window.left,
              answer.bottom - window.top};
  client.right = std::max(client.right, client.left);
  client.bottom = std::max(client.bottom, client.top);
  return client;
}

namespace {

// One loop per thread: a second SC_MOVE or SC_SIZE while one runs is ignored.
thread_local bool t_inSizeMove = false;

bool LeftButtonDown() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

// The rectangle a drag proposes: the start rectangle with the dragged edges following the
// pointer, kept within the tracking sizes with the opposite edges fixed.
RECT ProposedSize(const RECT& start, int side, POINT delta, const MINMAXINFO& limits) {
  const bool left = side == WMSZ_LEFT || side == WMSZ_TOPLEFT || side == WMSZ_BOTTOMLEFT;
  const bool right = side == WMSZ_RIGHT || side == WMSZ_TOPRIGHT || side == WMSZ_BOTTOMRIGHT;
  const bool top = side == WMSZ_TOP || side == WMSZ_TOPLEFT || side == WMSZ_TOPRIGHT;
  const bool bottom = side == WMSZ_BOTTOM || side == WMSZ_BOTTOMLEFT || side == WMSZ_BOTTOMRIGHT;
  RECT r = start;
  if (left || right) {
    const LONG width = std::clamp<LONG>(start.right - start.left + (right ? delta.x : -delta.x),
                                        limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
    if (left) r.left = r.right - width;
    else r.right = r.left + width;
  }
  if (top || bottom) {
    const LONG height = std::clamp<LONG>(start.bottom - start.top + (bottom ? delta.y : -delta.y),
                                         limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
    if (top) r.top = r.bottom - height;
    else r.bottom = r.top + height;
  }
  return r;
}

// Places the window at a screen rectangle (its parent's client coordinates for a child).
void PlaceAt(HWND hwnd, RECT screen) {
  RECT current{};
  GetWindowRect(hwnd, &current);
  if (current.left == screen.left && current.top == screen.top && current.right == screen.right &&
      current.bottom == screen.bottom)
    return;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (current.right - current.left == screen.right - screen.left &&
      current.bottom - current.top == screen.bottom - screen.top)
    flags |= SWP_NOSIZE;
  if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&screen), 2);
  SetWindowPos(hwnd, nullptr, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, flags);
}

}  // namespace

void RunSizeMoveLoop(HWND hwnd, WPARAM command, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w || !ProcAllowed(w) || t_inSizeMove) return;
  t_inSizeMove = true;
  const bool moving = (command & 0xFFF0) == SC_MOVE;
  const int side = static_cast<int>(command & 0x0F);
  const MINMAXINFO limits = QueryTrackingSizes(hwnd);
  RECT start{};
  GetWindowRect(hwnd, &start);
  // The drag starts where the press was: on a screen the pointer may have gone on since.
  const POINT origin =
      lParam ? POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))} : CursorPoint();
  SetCapture(hwnd);
  SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  POINT last = origin;
  bool cancelled = false;
  for (;;) {
    if (!IsWindow(hwnd)) break;
    if (GetCapture() != hwnd) {
      cancelled = true;
      break;
    }
    MSG m{};
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // With the queue empty and the button already up, nothing is left to follow.
      if (!LeftButtonDown()) break;
      const BOOL got = GetMessageW(&m, nullptr, 0, 0);
      if (got < 0) break;
      if (got == 0) m.message = WM_QUIT;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));  // the caller's loop must see it
      break;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      if (m.wParam == VK_ESCAPE) {
        cancelled = true;
        break;
      }
      continue;  // the loop has the keyboard while it runs
    }
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) continue;
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
      if (m.message == WM_LBUTTONUP) break;
      if (m.message != WM_MOUSEMOVE || (m.pt.x == last.x && m.pt.y == last.y)) continue;
      last = m.pt;
      const POINT delta{m.pt.x - origin.x, m.pt.y - origin.y};
      RECT proposed = start;
      if (moving) {
        OffsetRect(&proposed, delta.x, delta.y);
        SendMessageW(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&proposed));
      } else {
        proposed = ProposedSize(start, side, delta, limits);
        SendMessageW(hwnd, WM_SIZING, static_cast<WPARAM>(side), reinterpret_cast<LPARAM>(&proposed));
      }
      if (IsWindow(hwnd) && GetCapture() == hwnd) PlaceAt(hwnd, proposed);
      continue;
    }
    DispatchMessageW(&m);
  }
  if (IsWindow(hwnd)) {
    if (cancelled) PlaceAt(hwnd, start);
    if (GetCapture() == hwnd) ReleaseCapture();
    SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
  }
  t_inSizeMove = false;
}

}  // namespace tw::user
