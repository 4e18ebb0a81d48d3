// Calling window procedures and the default procedure: text, closing, painting, activation,
// the tracking sizes and the size and move messages of a position change, and the start of the
// system's move and size loop.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/gdi/icon.h"
#include "user/controls/ControlState.h"
#include "user/display/Display.h"
#include "user/windows/UserState.h"

using namespace tw;
using namespace tw::user;

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return CallProcGuarded(proc, hwnd, msg, wParam, lParam);
}

namespace {

constexpr WPARAM kF10Key = 0x79;  // VK_F10, the menu key

void CopyText(const std::u16string& text, LPWSTR buffer, WPARAM capacity, LRESULT* written) {
  if (!buffer || capacity == 0) {
    *written = 0;
    return;
  }
  std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  *written = static_cast<LRESULT>(n);
}

LRESULT OnNcCreate(Window& w, LPARAM lParam) {
  auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
    std::lock_guard<std::mutex> guard(UserLock());
    w.text = cs->lpszName;
  }
  return TRUE;
}

LRESULT OnSetText(Window& w, HWND hwnd, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
  }
  display::TextChanged(hwnd);
  if (HasDrawnFrame(hwnd)) PaintDrawnFrame(hwnd, GetActiveWindow() == hwnd);
  return TRUE;
}

LRESULT OnSetIcon(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  HICON previous = nullptr;
  ControlState<WindowIcons>::UseLocked(hwnd, [&](WindowIcons& icons) {
    HICON& slot = wParam == ICON_BIG ? icons.big : icons.small;
    previous = std::exchange(slot, reinterpret_cast<HICON>(lParam));
  });
  display::IconChanged(hwnd);
  return reinterpret_cast<LRESULT>(previous);
}

LRESULT OnGetIcon(HWND hwnd, WPARAM wParam) {
  HICON icon = nullptr;
  ControlState<WindowIcons>::UseLocked(hwnd, [&](const WindowIcons& icons) {
    // ICON_SMALL2 falls back to the big icon, as the task bar's request does.
    icon = wParam == ICON_BIG ? icons.big : wParam == ICON_SMALL ? icons.small : icons.small ? icons.small : icons.big;
  });
  return reinterpret_cast<LRESULT>(icon);
}

LRESULT OnNcCalcSize(Window& w, WPARAM wParam, LPARAM lParam) {
  // The default keeps the client area equal to the window: the system's frame, which the
  // window manager draws around the window. With none to draw it, the frame is ours and takes
  // its room inside the window.
  DWORD style, exStyle;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w.defaultFrame = true;
    style = w.style;
    exStyle = w.exStyle;
  }
  const RECT edges = DrawnFrameEdges(style, exStyle);
  RECT* client = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
  if (!client || edges.top == 0) return 0;
  client->left += edges.left;
  client->top += edges.top;
  client->right = std::max(client->left, client->right - edges.right);
  client->bottom = std::max(client->top, client->bottom - edges.bottom);
  return 0;
}

LRESULT OnSetCursor(Window& w, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // The parent chooses first; then the class cursor in the client area, the sizing cursors
  // on the borders and the arrow elsewhere.
  HWND parent = GetParent(hwnd);
  if (parent && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) && SendMessageW(parent, WM_SETCURSOR, wParam, lParam))
    return TRUE;
  const short hit = static_cast<short>(LOWORD(lParam));
  if (hit == HTCLIENT) {
    HCURSOR own = nullptr;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      own = w.cls ? w.cls->info.hCursor : nullptr;
    }
    if (!own) return FALSE;
    SetCursor(own);
    return TRUE;
  }
  LPCWSTR shape = IDC_ARROW;
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: shape = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: shape = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
    default: break;
  }
  SetCursor(LoadCursorW(nullptr, shape));
  return TRUE;
}

LRESULT OnGetText(Window& w, WPARAM wParam, LPARAM lParam) {
  LRESULT n = 0;
  std::lock_guard<std::mutex> guard(UserLock());
  CopyText(w.text, reinterpret_cast<LPWSTR>(lParam), wParam, &n);
  return n;
}

LRESULT OnGetTextLength(Window& w) {
  std::lock_guard<std::mutex> guard(UserLock());
  return static_cast<LRESULT>(w.text.size());
}

LRESULT OnPaint(HWND hwnd) {
  // Painting validates; BeginPaint also sends a pending frame and background.
  PAINTSTRUCT ps;
  BeginPaint(hwnd, &ps);
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT OnSetRedraw(Window& w, WPARAM wParam) {
  // Invalidations made meanwhile stay due and are painted once redraw is on again.
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w.redrawOff = !wParam;
  }
  if (wParam) WakeWaiters();
  return 0;
}

LRESULT OnWindowPosChanging(Window& w, HWND hwnd, LPARAM lParam) {
  // Top-level windows keep within their tracking sizes.
  auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
  DWORD style;
  HWND parent;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    style = w.style;
    parent = w.parent;
  }
  if (!wp || !TakesTrackingSizes(style, parent) || ((wp->flags & SWP_NOSIZE) && !(wp->flags & SWP_FRAMECHANGED)))
    return 0;
  const MINMAXINFO limits = QueryTrackingSizes(hwnd);
  if (!(wp->flags & SWP_NOSIZE)) {
    wp->cx = std::clamp<int>(wp->cx, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
    wp->cy = std::clamp<int>(wp->cy, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
  }
  return 0;
}

LRESULT OnWindowPosChanged(Window& w, HWND hwnd, LPARAM lParam) {
  // A frame change may resize or move the client area of a window that kept its rectangle.
  auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
  if (wp && (!(wp->flags & SWP_NOSIZE) || !(wp->flags & SWP_NOCLIENTSIZE))) {
    RECT r{};
    GetClientRect(hwnd, &r);
    SendMessageW(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(r.right, r.bottom));
  }
  if (wp && (!(wp->flags & SWP_NOMOVE) || !(wp->flags & SWP_NOCLIENTMOVE))) {
    // WM_MOVE carries where the client area now starts.
    POINT client{wp->x, wp->y};
    {
      std::lock_guard<std::mutex> guard(UserLock());
      client.x += w.client.left;
      client.y += w.client.top;
    }
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(client.x, client.y));
  }
  return 0;
}

LRESULT OnNcLButtonDown(Window& w, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // A press on the caption moves the window, on a border sizes it by that edge; a caption
  // button acts when it is released over the same button.
  if (wParam == HTCLOSE || wParam == HTMINBUTTON || wParam == HTMAXBUTTON) {
    std::lock_guard<std::mutex> guard(UserLock());
    w.pressedCaptionButton = wParam;
  } else if (wParam == HTCAPTION) {
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
  } else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT) {
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + WMSZ_LEFT), lParam);
  }
  return 0;
}

LRESULT OnNcLButtonUp(Window& w, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  WPARAM pressed = 0;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    pressed = std::exchange(w.pressedCaptionButton, 0);
  }
  if (!pressed || pressed != wParam) return 0;
  const WPARAM command = pressed == HTCLOSE       ? SC_CLOSE
                         : pressed == HTMINBUTTON ? SC_MINIMIZE
                         : IsZoomed(hwnd)         ? SC_RESTORE
                                                  : SC_MAXIMIZE;
  SendMessageW(hwnd, WM_SYSCOMMAND, command, lParam);
  return 0;
}

LRESULT OnSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  switch (wParam & 0xFFF0) {
    case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_MOVE:
    case SC_SIZE: RunSizeMoveLoop(hwnd, wParam, lParam); break;
    default: break;
  }
  return 0;
}

}  // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return OnNcCreate(*w, lParam);
    case WM_SETTEXT: return OnSetText(*w, hwnd, lParam);
    case WM_SETICON: return OnSetIcon(hwnd, wParam, lParam);
    case WM_GETICON: return OnGetIcon(hwnd, wParam);
    case WM_NCCALCSIZE: return OnNcCalcSize(*w, wParam, lParam);
    // The window keys go to the top-level window, also from a child that another process's
    // window holds: Alt+F4 closes it, Alt+Space opens its system menu, F10 is its menu key.
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & (LPARAM{1} << 29)))
        PostMessageW(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSKEYUP:
      if (wParam == kF10Key) PostMessageW(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSCHAR:
      if (wParam == VK_SPACE && (lParam & (LPARAM{1} << 29)))
        PostMessageW(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // A child that does not scroll passes the wheel to its parent.
      if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) && GetParent(hwnd))
        return SendMessageW(GetParent(hwnd), msg, wParam, lParam);
      return 0;
    case WM_SETCURSOR: return OnSetCursor(*w, hwnd, wParam, lParam);
    case WM_GETTEXT: return OnGetText(*w, wParam, lParam);
    case WM_GETTEXTLENGTH: return OnGetTextLength(*w);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: return OnPaint(hwnd);
    case WM_ERASEBKGND: return 1;
    case WM_SETREDRAW: return OnSetRedraw(*w, wParam);
    case WM_NCPAINT:
      if (HasDrawnFrame(hwnd)) PaintDrawnFrame(hwnd, GetActiveWindow() == hwnd);
      return 0;
    case WM_NCACTIVATE:
      if (HasDrawnFrame(hwnd)) PaintDrawnFrame(hwnd, wParam != FALSE);
      return TRUE;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_NCHITTEST: return DrawnFrameHitTest(hwnd, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
    case WM_WINDOWPOSCHANGING: return OnWindowPosChanging(*w, hwnd, lParam);
    case WM_WINDOWPOSCHANGED: return OnWindowPosChanged(*w, hwnd, lParam);
    case WM_NCLBUTTONDOWN: return OnNcLButtonDown(*w, hwnd, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
      // A double click on the caption maximizes the window, or restores it when it is.
      if (wParam == HTCAPTION && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
        SendMessageW(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_NCLBUTTONUP: return OnNcLButtonUp(*w, hwnd, wParam, lParam);
    case WM_SYSCOMMAND: return OnSysCommand(hwnd, wParam, lParam);
    default: return 0;
  }
}
