// Redrawing with pending frame and erase states, window regions, frame sizes of frameless
// headless windows, recorded beeps, mouse leave and hover tracking on the platform clock, and
// the task bar model that the shell's application-bar messages answer from.
#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/gdi.h"
#include "platform/root.h"
#include "platform/shell.h"
#include "user/display/Display.h"
#include "user/input/PointerTrail.h"
#include "user/remote/ForeignWindows.h"
#include "user/windows/UserState.h"

namespace tw::user {
namespace {

constexpr DWORD kDefaultHoverMillis = 400;  // SPI_GETMOUSEHOVERTIME's default
constexpr int kHoverHalfSize = 2;           // the 4 x 4 hover rectangle round the pointer

struct ShellState {
  std::mutex lock;
  std::vector<UINT> beeps;
  TaskBarModel taskBar;
};

void ResetShellState();

ShellState& Shell() {
  static ShellState* state = [] {
    RegisterPlatformResetHandler(&ResetShellState);
    return new ShellState;
  }();
  return *state;
}

void ResetShellState() {
  ShellState& s = Shell();
  std::lock_guard<std::mutex> guard(s.lock);
  s.beeps.clear();
  s.taskBar = TaskBarModel{};
}

RECT HoverRectAround(POINT p) {
  return RECT{p.x - kHoverHalfSize, p.y - kHoverHalfSize, p.x + kHoverHalfSize, p.y + kHoverHalfSize};
}

bool Overlap(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

WPARAM KeysNow() {
  WPARAM keys = 0;
  if (GetKeyState(VK_LBUTTON) & 0x8000) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & 0x8000) keys |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) & 0x8000) keys |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) & 0x8000) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) keys |= MK_CONTROL;
  return keys;
}

// The windows a redraw reaches, parents before their children: children only when allowed,
// visible, and (with an area) under it.
void CollectRedrawn(HWND hwnd, UINT flags, const std::optional<RECT>& screenArea, std::vector<HWND>& out) {
  out.push_back(hwnd);
  if (flags & RDW_NOCHILDREN) return;
  if (!(flags & RDW_ALLCHILDREN) && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CLIPCHILDREN)) return;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r{};
    if (screenArea && (!GetWindowRect(child, &r) || !Overlap(r, *screenArea))) continue;
    CollectRedrawn(child, flags, screenArea, out);
  }
}

}  // namespace

void NoteMouseMoved(POINT screen) {
  NotePointerTrail(screen);
  HWND tracked;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    tracked = S().tracking.hwnd;
  }
  if (!tracked) return;
  HWND under = WindowFromPoint(screen);
  POINT client = screen;
  ScreenToClient(tracked, &client);
  bool leave = false, nonClientLeave = false;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    MouseTracking& m = S().tracking;
    if (m.hwnd != tracked) return;
    if (under != tracked) {
      // Leaving ends every kind of tracking of the window.
      leave = (m.flags & TME_LEAVE) != 0;
      nonClientLeave = m.nonClientLeave;
      m = MouseTracking{};
    } else {
      m.screen = screen;
      m.client = client;
      if ((m.flags & TME_HOVER) && !PtInRect(&m.hoverRect, screen)) {
        m.hoverRect = HoverRectAround(screen);
        m.hoverDue = NowMillis() + m.hoverTime;
      }
    }
  }
  if (leave) PostMessageW(tracked, WM_MOUSELEAVE, 0, 0);
  if (nonClientLeave) PostMessageW(tracked, WM_NCMOUSELEAVE, 0, 0);
  WakeWaiters();
}

bool MouseHoverDueLocked(DWORD thread, std::uint64_t now, MSG* out, bool take) {
  MouseTracking& m = S().tracking;
  if (!m.hwnd || !(m.flags & TME_HOVER) || m.hoverDue > now) return false;
  auto w = FindWindowLocked(m.hwnd);
  if (!w || w->thread != thread) return false;
  *out = MSG{m.hwnd, WM_MOUSEHOVER, KeysNow(), MAKELPARAM(m.client.x, m.client.y), static_cast<DWORD>(now), m.screen};
  if (take) {
    m.flags &= ~static_cast<DWORD>(TME_HOVER);
    if (!m.flags && !m.nonClientLeave) m = MouseTracking{};
  }
  return true;
}

std::uint64_t MouseHoverDueAtLocked(DWORD thread) {
  const MouseTracking& m = S().tracking;
  if (!m.hwnd || !(m.flags & TME_HOVER)) return std::numeric_limits<std::uint64_t>::max();
  auto w = FindWindowLocked(m.hwnd);
  return w && w->thread == thread ? m.hoverDue : std::numeric_limits<std::uint64_t>::max();
}

RECT WorkArea() {
  // On a screen the window manager's work area stands for the task bar.
  if (RECT shown{}; display::WorkArea(&shown)) return shown;
  TaskBarModel bar = GetTaskBarModel();
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  RECT work{0, 0, width, height};
  if (bar.autoHide) return work;
  switch (bar.edge) {
    case ABE_LEFT: work.left = std::clamp<LONG>(bar.rect.right, 0, width); break;
    case ABE_TOP: work.top = std::clamp<LONG>(bar.rect.bottom, 0, height); break;
    case ABE_RIGHT: work.right = std::clamp<LONG>(bar.rect.left, 0, width); break;
    default: work.bottom = std::clamp<LONG>(bar.rect.top, 0, height); break;
  }
  return work;
}

bool SendPendingFrameAndErase(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return false;
  bool frame, erase;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    frame = std::exchange(w->needsFrame, false);
    erase = std::exchange(w->needsErase, false);
  }
  // wParam 1: the whole window's frame.
  if (frame) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  if (!erase || !IsWindow(hwnd)) return false;
  HDC dc = GetDC(hwnd);
  LRESULT erased = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(hwnd, dc);
  return erased == 0;
}

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

BOOL PtInRect(const RECT* rect, POINT point) {
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
  return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  *rect = RECT{rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags) {
  // The desktop has nothing of ours to paint.
  if (!hwnd || hwnd == GetDesktopWindow()) return TRUE;
  if (!LookupWindow(hwnd)) return ForeignRedrawWindow(hwnd, update, region, flags);
  RECT client{};
  GetClientRect(hwnd, &client);
  // The area asked for, in client coordinates; none means the whole window.
  std::optional<RECT> area;
  if (region) {
    RECT box{};
    if (GetRgnBox(region, &box) == ERROR) return FALSE;
    area = box;
  } else if (update) {
    area = *update;
  }
  const bool empty = area && (area->left >= area->right || area->top >= area->bottom);
  std::optional<RECT> screenArea;
  if (area) {
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    screenArea = RECT{area->left + origin.x, area->top + origin.y, area->right + origin.x, area->bottom + origin.y};
  }
  // A validation of part of the window leaves the rest to paint: only one that covers the
  // client area clears the pending paint.
  const bool coversClient = !area || (area->left <= client.left && area->top <= client.top &&
                                      area->right >= client.right && area->bottom >= client.bottom);
  std::vector<HWND> windows;
  CollectRedrawn(hwnd, flags, screenArea, windows);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    for (HWND h : windows) {
      auto w = FindWindowLocked(h);
      if (!w) continue;
      // Erase and frame go with an invalidation only.
      if ((flags & RDW_INVALIDATE) && !empty) {
        w->needsPaint = true;
        if (flags & RDW_ERASE) w->needsErase = true;
        if (flags & RDW_FRAME) w->needsFrame = true;
      }
      if (flags & RDW_INTERNALPAINT) w->needsPaint = true;
      if (flags & RDW_VALIDATE) {
        if (coversClient) w->needsPaint = false;
        if (flags & RDW_NOERASE) w->needsErase = false;
        if (flags & RDW_NOFRAME) w->needsFrame = false;
      }
    }
  }
  WakeWaiters();
  if (!(flags & (RDW_UPDATENOW | RDW_ERASENOW))) return TRUE;
  // Each window gets its frame, its background and (with RDW_UPDATENOW) its paint before the
  // function returns, parents first.
  for (HWND h : windows) {
    if (!IsWindowVisible(h)) continue;
    auto w = LookupWindow(h);
    if (!w) continue;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      if (w->redrawOff) continue;
    }
    SendPendingFrameAndErase(h);
    if (!(flags & RDW_UPDATENOW)) continue;
    bool paint;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      paint = w->needsPaint;
    }
    if (!paint) continue;
    ValidateForPaint(*w);
    SendMessageW(h, WM_PAINT, 0, 0);
  }
  return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  if (region && GetObjectType(region) != OBJ_REGION) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  HRGN replaced;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    replaced = std::exchange(w->region.handle, region);
  }
  if (replaced && replaced != region) DeleteObject(replaced);
  display::RegionChanged(hwnd);
  // The frame changes shape: the window hears of it and, when asked, is drawn again.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | (redraw ? 0 : SWP_NOREDRAW));
  if (redraw) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  auto w = LookupWindow(hwnd);
  if (!w) return ERROR;
  HRGN own;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    own = w->region.handle;
  }
  if (!own || !region) return ERROR;
  // The caller's region receives a copy; the window keeps its own.
  return CombineRgn(region, own, nullptr, RGN_COPY);
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The window manager's frame lies outside the window, and headless there is none: the window
  // rectangle is the client rectangle, but for a frame the system draws itself.
  const RECT edges = DrawnFrameEdges(style, exStyle);
  *rect = RECT{rect->left - edges.left, rect->top - edges.top, rect->right + edges.right, rect->bottom + edges.bottom};
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL MessageBeep(UINT type) {
  ShellState& s = Shell();
  std::lock_guard<std::mutex> guard(s.lock);
  s.beeps.push_back(type);
  return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (track->dwFlags & TME_QUERY) {
    std::lock_guard<std::mutex> guard(UserLock());
    const MouseTracking& m = S().tracking;
    track->dwFlags = m.flags;
    track->hwndTrack = m.hwnd;
    track->dwHoverTime = (m.flags & TME_HOVER) ? m.hoverTime : 0;
    return TRUE;
  }
  const HWND hwnd = track->hwndTrack;
  if (!LookupWindow(hwnd)) return FALSE;
  const DWORD kinds = track->dwFlags & (TME_HOVER | TME_LEAVE);
  if (track->dwFlags & TME_CANCEL) {
    std::lock_guard<std::mutex> guard(UserLock());
    MouseTracking& m = S().tracking;
    if (m.hwnd == hwnd) {
      if (track->dwFlags & TME_NONCLIENT) {
        if (kinds & TME_LEAVE) m.nonClientLeave = false;
      } else {
        m.flags &= ~kinds;
      }
      if (!m.flags && !m.nonClientLeave) m = MouseTracking{};
    }
    return TRUE;
  }
  POINT pointer{};
  GetCursorPos(&pointer);
  const bool nonClient = (track->dwFlags & TME_NONCLIENT) != 0;
  // A pointer elsewhere has left already.
  if (WindowFromPoint(pointer) != hwnd) {
    if (kinds & TME_LEAVE) PostMessageW(hwnd, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  if (nonClient) {
    // Over the window's frame or caption: its leave comes when the pointer leaves the window.
    if (!(kinds & TME_LEAVE)) return TRUE;
    std::lock_guard<std::mutex> guard(UserLock());
    MouseTracking& m = S().tracking;
    if (m.hwnd != hwnd) m = MouseTracking{};
    m.hwnd = hwnd;
    m.nonClientLeave = true;
    m.screen = pointer;
    return TRUE;
  }
  POINT client = pointer;
  ScreenToClient(hwnd, &client);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    MouseTracking& m = S().tracking;
    if (m.hwnd != hwnd) m = MouseTracking{};
    m.hwnd = hwnd;
    m.flags |= kinds;
    m.screen = pointer;
    m.client = client;
    if (kinds & TME_HOVER) {
      m.hoverTime = track->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMillis : track->dwHoverTime;
      m.hoverRect = HoverRectAround(pointer);
      m.hoverDue = NowMillis() + m.hoverTime;
    }
  }
  WakeWaiters();
  return TRUE;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track) { return TrackMouseEvent(track); }

namespace tw {

std::vector<UINT> MessageBeepsPlayed() {
  ShellState& s = Shell();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.beeps;
}

void ClearMessageBeeps() {
  ShellState& s = Shell();
  std::lock_guard<std::mutex> guard(s.lock);
  s.beeps.clear();
}

void SetTaskBarModel(const TaskBarModel& model) {
  ShellState& s = Shell();
  std::lock_guard<std::mutex> guard(s.lock);
  s.taskBar = model;
}

TaskBarModel GetTaskBarModel() {
  ShellState& s = Shell();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.taskBar;
}

UINT_PTR AnswerAppBarMessage(DWORD message, APPBARDATA* data) {
  if (!data || data->cbSize != sizeof(APPBARDATA)) return 0;
  const TaskBarModel bar = GetTaskBarModel();
  switch (message) {
    case ABM_GETSTATE:
      return (bar.autoHide ? ABS_AUTOHIDE : 0) | (bar.alwaysOnTop ? ABS_ALWAYSONTOP : 0);
    case ABM_GETTASKBARPOS:
      data->hWnd = bar.window;
      data->uEdge = bar.edge;
      data->rc = bar.rect;
      return TRUE;
    case ABM_GETAUTOHIDEBAR:
    case ABM_GETAUTOHIDEBAREX:
      // One monitor: the bar of the edge asked for, when it hides itself.
      return bar.autoHide && bar.edge == data->uEdge ? reinterpret_cast<UINT_PTR>(bar.window) : 0;
    case ABM_NEW:
    case ABM_QUERYPOS:
    case ABM_SETPOS:
    case ABM_SETAUTOHIDEBAR:
      return FALSE;  // no other application bars are kept
    default:
      return TRUE;
  }
}

}  // namespace tw
