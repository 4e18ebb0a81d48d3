// Positions, sizes and z-order, placement, showing and hiding, minimized and maximized,
// enabling, coordinate mapping and the window under a point.
#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/gdi/functions.h"
#include "user/display/Display.h"
#include "user/remote/ForeignWindows.h"
#include "user/remote/Remote.h"
#include "user/windows/WindowTree.h"

using namespace tw;
using namespace tw::user;

namespace {

// SWP_SHOWWINDOW and SWP_HIDEWINDOW on the window's record. Lock held.
void ShowOrHideLocked(Window& w, UINT flags) {
  if (flags & SWP_SHOWWINDOW) {
    const bool shows = !(w.style & WS_VISIBLE);
    w.style |= WS_VISIBLE;
    w.needsPaint = true;
    // A window that comes into view has no background yet: its first paint erases it (a
    // dialog's face would otherwise stay whatever the screen held there).
    if (shows) w.needsErase = true;
    // Children kept no pixels while it was hidden: they paint again where it now shows.
    if (shows) InvalidateDescendantsLocked(w);
  }
  if ((flags & SWP_HIDEWINDOW) && (w.style & WS_VISIBLE)) {
    w.style &= ~WS_VISIBLE;
    // What lay under a child shows again: its parent paints over the place it left.
    if ((w.style & WS_CHILD) && w.parent && w.parent != HWND_MESSAGE) {
      if (auto parent = FindWindowLocked(w.parent)) parent->needsPaint = parent->needsErase = true;
    }
  }
}

// Whether a top-level window of this thread can take the activation. Lock held.
bool CanTakeActivationLocked(const Window& w, DWORD thread) {
  return w.thread == thread && !(w.style & WS_CHILD) && (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED) &&
         !w.destroying;
}

// The window that takes the activation from a hidden active window, as the system gives it:
// its nearest owner that can take it, else the topmost other window of the thread that can;
// without one the thread keeps no active window.
HWND ActivationSuccessor(HWND hidden) {
  std::lock_guard<std::mutex> guard(UserLock());
  const DWORD thread = GetCurrentThreadId();
  auto w = FindWindowLocked(hidden);
  if (!w) return nullptr;
  int depth = 0;  // an owner chain is short; the bound guards against a loop
  for (HWND o = w->owner; o && depth < 64; ++depth) {
    auto owner = FindWindowLocked(o);
    if (!owner) break;
    if (CanTakeActivationLocked(*owner, thread)) return o;
    o = owner->owner;
  }
  for (HWND t : S().topLevel) {
    if (t == hidden) continue;
    auto other = FindWindowLocked(t);
    // Tool windows (tips, floating strips) are passed over: they are never the user's window.
    if (other && CanTakeActivationLocked(*other, thread) && !(other->exStyle & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW)))
      return t;
  }
  return nullptr;
}

}  // namespace

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = LookupWindow(hwnd);
  if (!w) return ForeignSetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags);
  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (flags & SWP_NOMOVE) {
      wp.x = w->rect.left;
      wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = w->rect.right - w->rect.left;
      wp.cy = w->rect.bottom - w->rect.top;
    }
  }
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (!IsWindow(hwnd)) return FALSE;
  // A new size or frame asks the window where its client area lies.
  RECT old{}, oldClient{};
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = w->rect;
    oldClient = w->client;
  }
  const RECT placed = (!(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE))
                          ? RECT{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)}
                          : old;
  const bool resized =
      placed.right - placed.left != old.right - old.left || placed.bottom - placed.top != old.bottom - old.top;
  std::optional<RECT> client;
  if (resized || (wp.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params{};
    params.rgrc[1] = old;
    params.rgrc[2] = RECT{old.left + oldClient.left, old.top + oldClient.top, old.left + oldClient.right,
                          old.top + oldClient.bottom};
    params.lppos = &wp;
    client = QueryClientArea(hwnd, placed, &params);
    if (!IsWindow(hwnd)) return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w->rect = placed;
    if (client) w->client = *client;
    if (old.left == w->rect.left && old.top == w->rect.top) wp.flags |= SWP_NOMOVE;
    if (old.right - old.left == w->rect.right - w->rect.left && old.bottom - old.top == w->rect.bottom - w->rect.top)
      wp.flags |= SWP_NOSIZE;
    const RECT& c = w->client;
    if (c.right - c.left == oldClient.right - oldClient.left && c.bottom - c.top == oldClient.bottom - oldClient.top)
      wp.flags |= SWP_NOCLIENTSIZE;
    if (w->rect.left + c.left == old.left + oldClient.left && w->rect.top + c.top == old.top + oldClient.top)
      wp.flags |= SWP_NOCLIENTMOVE;
    if (!w->minimized && !w->maximized) w->normalRect = w->rect;
    if (!(wp.flags & SWP_NOZORDER)) {
      if (auto* sib = SiblingsLocked(*w)) {
        HWND after = wp.hwndInsertAfter;
        if (after == HWND_TOPMOST) {
          w->exStyle |= WS_EX_TOPMOST;
          after = HWND_TOP;
        } else if (after == HWND_NOTOPMOST) {
          w->exStyle &= ~WS_EX_TOPMOST;
          after = HWND_TOP;
        }
        Unlink(*sib, hwnd);
        if (after == HWND_TOP) {
          sib->insert(sib->begin(), hwnd);
        } else if (after == HWND_BOTTOM) {
          sib->push_back(hwnd);
        } else {
          auto it = std::find(sib->begin(), sib->end(), after);
          sib->insert(it == sib->end() ? sib->begin() : it + 1, hwnd);
        }
      }
    }
    ShowOrHideLocked(*w, wp.flags);
  }
  if (((wp.flags & SWP_SHOWWINDOW) || resized || (wp.flags & SWP_FRAMECHANGED)) && HasDrawnFrame(hwnd)) {
    // A frame of the system's own is drawn again with the window's next paint.
    std::lock_guard<std::mutex> guard(UserLock());
    w->needsFrame = w->needsPaint = true;
  }
  NoteForeignParentedChange(hwnd);
  display::WindowPlaced(hwnd);
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if ((flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE)) {
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    if (!(style & WS_CHILD)) SetActiveWindow(hwnd);
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (reinterpret_cast<std::uintptr_t>(hwnd) == kDesktop) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  auto w = LookupWindow(hwnd);
  if (!w) return ForeignGetWindowRect(hwnd, rect);
  RECT r;
  HWND away;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    r = w->rect;
    if (w->parent && w->parent != HWND_MESSAGE) {
      POINT o = ClientOriginLocked(w->parent);
      r.left += o.x;
      r.right += o.x;
      r.top += o.y;
      r.bottom += o.y;
    }
    away = ForeignAncestorLocked(hwnd);
  }
  if (away) {
    const POINT o = ForeignClientOrigin(away);
    OffsetRect(&r, o.x, o.y);
  }
  *rect = r;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (reinterpret_cast<std::uintptr_t>(hwnd) == kDesktop) return GetWindowRect(hwnd, rect);
  auto w = LookupWindow(hwnd);
  if (!w) return ForeignGetClientRect(hwnd, rect);
  std::lock_guard<std::mutex> guard(UserLock());
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  p->length = sizeof(WINDOWPLACEMENT);
  p->flags = w->minimized && w->restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
  p->showCmd = !(w->style & WS_VISIBLE) ? SW_HIDE
               : w->minimized          ? SW_SHOWMINIMIZED
               : w->maximized          ? SW_SHOWMAXIMIZED
                                       : SW_SHOWNORMAL;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  p->rcNormalPosition = w->normalRect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  bool maximized;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w->normalRect = p->rcNormalPosition;
    maximized = w->maximized;
  }
  const RECT& r = p->rcNormalPosition;
  // A maximized window keeps covering the screen; the normal rectangle waits for its restore.
  if (!maximized || p->showCmd == SW_SHOWNORMAL || p->showCmd == SW_RESTORE)
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, static_cast<int>(p->showCmd));
  return TRUE;
}

namespace {

enum class SizeState { kNormal, kMinimized, kMaximized };

// The rectangle of a maximized top-level window: the work area of its monitor with the frame
// outside it, as WM_GETMINMAXINFO lets the window change. The size asked for is the screen's
// with the frame; what the work area lacks of the screen (a task bar, a panel) it lacks too.
RECT MaximizedRect(HWND hwnd) {
  MINMAXINFO limits = QueryTrackingSizes(hwnd);
  RECT work = WorkArea();
  MONITORINFO info{sizeof(info)};
  if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) work = info.rcWork;
  const LONG width = std::min<LONG>(limits.ptMaxSize.x - (GetSystemMetrics(SM_CXSCREEN) - (work.right - work.left)),
                                    limits.ptMaxTrackSize.x);
  const LONG height = std::min<LONG>(limits.ptMaxSize.y - (GetSystemMetrics(SM_CYSCREEN) - (work.bottom - work.top)),
                                     limits.ptMaxTrackSize.y);
  return RECT{work.left + limits.ptMaxPosition.x, work.top + limits.ptMaxPosition.y,
              work.left + limits.ptMaxPosition.x + width, work.top + limits.ptMaxPosition.y + height};
}

}  // namespace

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = LookupWindow(hwnd);
  if (!w) return ForeignShowWindow(hwnd, cmd);
  bool wasVisible;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    wasVisible = (w->style & WS_VISIBLE) != 0;
  }
  if (cmd == SW_HIDE) {
    if (!wasVisible) return FALSE;
    SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    if (GetActiveWindow() == hwnd) SetActiveWindow(ActivationSuccessor(hwnd));
    return TRUE;
  }
  const bool activate = cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE && cmd != SW_MINIMIZE;
  const bool minimize = cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE;
  const bool restore = cmd == SW_RESTORE || cmd == SW_SHOWNORMAL;
  bool child;
  SizeState before, after;
  RECT normal;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    child = (w->style & WS_CHILD) != 0;
    before = w->minimized ? SizeState::kMinimized : w->maximized ? SizeState::kMaximized : SizeState::kNormal;
    after = before;
    if (minimize) {
      after = SizeState::kMinimized;
    } else if (cmd == SW_SHOWMAXIMIZED) {
      after = SizeState::kMaximized;
    } else if (restore) {
      // A window minimized from the maximized state comes back maximized, as SW_RESTORE does.
      after = before == SizeState::kMinimized && w->restoreToMaximized && cmd == SW_RESTORE ? SizeState::kMaximized
                                                                                            : SizeState::kNormal;
    }
    if (after == SizeState::kMinimized && before != SizeState::kMinimized)
      w->restoreToMaximized = before == SizeState::kMaximized;
    w->minimized = after == SizeState::kMinimized;
    w->maximized = after == SizeState::kMaximized;
    w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | (w->minimized ? WS_MINIMIZE : 0) | (w->maximized ? WS_MAXIMIZE : 0);
    normal = w->normalRect;
  }
  if (!wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
  UINT flags = SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE);
  if (child || !activate) flags |= SWP_NOZORDER;
  // A top-level window that becomes maximized covers the work area; one that leaves it takes
  // its normal rectangle back. Either is a new size the window lays itself out for.
  RECT target{};
  const bool resize = !child && after != SizeState::kMinimized && (after != before || before == SizeState::kMaximized) &&
                      (after == SizeState::kMaximized || before == SizeState::kMaximized);
  if (resize) {
    target = after == SizeState::kMaximized ? MaximizedRect(hwnd) : normal;
    flags |= SWP_FRAMECHANGED;
  } else {
    flags |= SWP_NOSIZE | SWP_NOMOVE;
  }
  SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top, flags);
  return wasVisible ? TRUE : FALSE;
}

namespace tw::user {

bool ShownWithParentsLocked(const Window& w) {
  for (const Window* p = &w; p;) {
    if (!(p->style & WS_VISIBLE)) return false;
    if (!(p->style & WS_CHILD) || !p->parent) return true;
    if (p->parent == HWND_MESSAGE) return false;
    auto parent = FindWindowLocked(p->parent);
    if (!parent) return true;  // another process's window: its side decides
    p = parent.get();
  }
  return true;
}

void InvalidateDescendantsLocked(const Window& w) {
  for (HWND c : w.children) {
    auto child = FindWindowLocked(c);
    if (!child) continue;
    child->needsPaint = true;
    InvalidateDescendantsLocked(*child);
  }
}

}  // namespace tw::user

BOOL IsWindowVisible(HWND hwnd) {
  HWND away = hwnd;  // where the chain of parents leaves this process
  {
    std::lock_guard<std::mutex> guard(UserLock());
    for (auto w = FindWindowLocked(hwnd); w;) {
      if (!(w->style & WS_VISIBLE)) return FALSE;
      if (!(w->style & WS_CHILD)) return TRUE;
      if (!w->parent || w->parent == HWND_MESSAGE) return FALSE;
      away = w->parent;
      w = FindWindowLocked(away);
    }
  }
  return ForeignIsWindowVisible(away);
}

BOOL IsIconic(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  std::lock_guard<std::mutex> guard(UserLock());
  return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  std::lock_guard<std::mutex> guard(UserLock());
  return w && w->maximized ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
  if (!enable && GetFocus() && (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))) SetFocus(nullptr);
  SendMessageW(hwnd, WM_ENABLE, enable, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> guard(UserLock());
  return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

namespace {

// The screen position of a window's client area, following its parents into other processes.
// False when no process has the window.
bool ScreenOriginOfClient(HWND hwnd, POINT* origin) {
  if (!LookupWindow(hwnd)) {
    *origin = POINT{0, 0};
    return ForeignMapPoint(hwnd, origin, false) != FALSE;
  }
  HWND away;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    *origin = ClientOriginLocked(hwnd);
    away = ForeignAncestorLocked(hwnd);
  }
  if (away) {
    const POINT o = ForeignClientOrigin(away);
    origin->x += o.x;
    origin->y += o.y;
  }
  return true;
}

}  // namespace

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  POINT o;
  if (!point || !ScreenOriginOfClient(hwnd, &o)) return FALSE;
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  POINT o;
  if (!point || !ScreenOriginOfClient(hwnd, &o)) return FALSE;
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  if (!points && count) return 0;
  POINT a{0, 0}, b{0, 0};
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (from && from != GetDesktopWindow()) {
      if (!FindWindowLocked(from)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      a = ClientOriginLocked(from);
    }
    if (to && to != GetDesktopWindow()) {
      if (!FindWindowLocked(to)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      b = ClientOriginLocked(to);
    }
  }
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  SetLastError(ERROR_SUCCESS);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

namespace {

// A window with a region holds only the points of its region (in window coordinates).
bool InRegion(const Window& w, LONG x, LONG y) { return !w.region.handle || PtInRegion(w.region.handle, x, y); }

}  // namespace

HWND tw::user::DeepestChildAtLocked(std::shared_ptr<Window> w, POINT pt) { return DeepestChildAtLocked(w, pt, {}, 0); }

HWND tw::user::DeepestChildAtLocked(std::shared_ptr<Window> w, POINT pt, const std::vector<HWND>& passed, DWORD thread) {
  // Descend into the deepest visible child under the point.
  POINT local{pt.x - w->rect.left - w->client.left, pt.y - w->rect.top - w->client.top};
  for (bool descended = true; descended;) {
    descended = false;
    for (HWND c : w->children) {
      if (std::find(passed.begin(), passed.end(), c) != passed.end()) continue;
      auto cw = FindWindowLocked(c);
      if (!cw && passed.empty() && ForeignChildHitLocked(c, local)) return c;  // its owner hit-tests inside it
      if (cw && !passed.empty() && cw->thread != thread) continue;
      if (cw && (cw->style & WS_VISIBLE) && PtInRect(&cw->rect, local) &&
          InRegion(*cw, local.x - cw->rect.left, local.y - cw->rect.top)) {
        local = POINT{local.x - cw->rect.left - cw->client.left, local.y - cw->rect.top - cw->client.top};
        w = cw;
        descended = true;
        break;
      }
    }
  }
  return w->hwnd;
}

HWND tw::user::LocalWindowFromPoint(POINT pt) {
  std::lock_guard<std::mutex> guard(UserLock());
  for (HWND t : S().topLevel) {
    auto w = FindWindowLocked(t);
    if (!w || !(w->style & WS_VISIBLE) || w->pointerPassesThrough || !PtInRect(&w->rect, pt) ||
        !InRegion(*w, pt.x - w->rect.left, pt.y - w->rect.top))
      continue;
    return DeepestChildAtLocked(w, pt);
  }
  return nullptr;
}

// Our own windows first; where none is, the window of another of the user's processes.
HWND WindowFromPoint(POINT pt) {
  if (HWND local = LocalWindowFromPoint(pt)) return local;
  return RemoteWindowFromPoint(pt);
}
