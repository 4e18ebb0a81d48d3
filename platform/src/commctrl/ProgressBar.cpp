// The progress bar control model: range, position, step, colours and state, painted as the
// filled share of the client area. Runs on the thread that owns the window.
#include <algorithm>
#include <memory>
#include <utility>

#include "commctrl/ControlModels.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "user/controls/ControlState.h"

namespace tw::user {

namespace {

// Keeps one Progress record per window and turns the PBM_* messages into changes of it.
// ProgressMessage does the dispatch: position changes go through Clamp and then MoveTo, which
// repaints only on a real change, while range, colour and state changes always invalidate. Paint
// reads the same record back and fills the share of the client area that pos has covered between
// low and high.
struct Progress {
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, bk = CLR_DEFAULT;
  int state = PBST_NORMAL;
};

std::shared_ptr<Progress> BarOf(HWND hwnd) { return ControlState<Progress>::Of(hwnd); }

// Takes a 64-bit value so that callers can add without overflow before the limit is applied. The
// bounds are ordered first because std::clamp needs lo <= hi: with low 100 and high 0 the position
// is still held between 0 and 100.
int Clamp(const Progress& p, long long v) {
  const int lo = std::min(p.low, p.high), hi = std::max(p.low, p.high);
  return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

// A colour set by PBM_SETBARCOLOR wins over the state, so an error or paused bar keeps the custom
// colour.
COLORREF BarColor(const Progress& p) {
  if (p.bar != CLR_DEFAULT) return p.bar;
  switch (p.state) {
    case PBST_ERROR: return RGB(0xDA, 0x26, 0x26);
    case PBST_PAUSED: return RGB(0xDA, 0xCB, 0x26);
    default: return GetSysColor(COLOR_HIGHLIGHT);
  }
}

void Paint(HWND hwnd, HDC given) {
  auto p = BarOf(hwnd);
  PAINTSTRUCT ps{};
  // BeginPaint is called only when the message brought no device context, and EndPaint below is
  // tied to the same condition. The record may be absent; the paint cycle is still closed then.
  HDC dc = given ? given : BeginPaint(hwnd, &ps);
  if (dc && p) {
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH bk = CreateSolidBrush(p->bk == CLR_DEFAULT ? GetSysColor(COLOR_3DFACE) : p->bk);
    FillRect(dc, &r, bk);
    DeleteObject(bk);
    const long long span = static_cast<long long>(p->high) - p->low;
    // An empty or inverted range leaves just the background and avoids dividing by zero.
    if (span > 0) {
      const bool vertical = GetWindowLongW(hwnd, GWL_STYLE) & PBS_VERTICAL;
      const long long done = static_cast<long long>(p->pos) - p->low;
      // The multiplication is done in 64 bits before the division. A client width of 200 with
      // range 0 to 100 and pos 25 gives 200 * 25 / 100 = 50 filled pixels; a vertical bar grows
      // from the bottom edge upwards.
      RECT fill = r;
      if (vertical)
        fill.top = r.bottom - static_cast<int>((r.bottom - r.top) * done / span);
      else
        fill.right = r.left + static_cast<int>((r.right - r.left) * done / span);
      HBRUSH bar = CreateSolidBrush(BarColor(*p));
      FillRect(dc, &fill, bar);
      DeleteObject(bar);
    }
  }
  if (!given) EndPaint(hwnd, &ps);
}

// The previous position, and a repaint when it changed.
LRESULT MoveTo(HWND hwnd, Progress& p, int pos) {
  const int old = std::exchange(p.pos, pos);
  // No erase is requested, since Paint covers the whole client area itself.
  if (old != pos) InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

LRESULT ProgressMessage(HWND hwnd, const std::shared_ptr<Progress>& p, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // The old range is packed into 16 bits per end, so a high of 100000 comes back as 34464.
      // PBM_GETRANGE returns the full values.
      const LRESULT old = MAKELONG(static_cast<WORD>(p->low), static_cast<WORD>(p->high));
      if (msg == PBM_SETRANGE) {
        p->low = LOWORD(lParam);
        p->high = HIWORD(lParam);
      } else {
        p->low = static_cast<int>(wParam);
        p->high = static_cast<int>(lParam);
      }
      // The old position may lie outside the new range, and Paint relies on it being inside.
      p->pos = Clamp(*p, p->pos);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE:
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{p->low, p->high};
      return wParam ? p->low : p->high;
    case PBM_SETPOS: return MoveTo(hwnd, *p, Clamp(*p, static_cast<int>(wParam)));
    case PBM_DELTAPOS: return MoveTo(hwnd, *p, Clamp(*p, static_cast<long long>(p->pos) + static_cast<int>(wParam)));
    case PBM_GETPOS: return p->pos;
    case PBM_SETSTEP: return std::exchange(p->step, static_cast<int>(wParam));
    case PBM_GETSTEP: return p->step;
    case PBM_STEPIT: {
      // Past the end the bar starts over from the beginning.
      long long next = static_cast<long long>(p->pos) + p->step;
      const long long span = static_cast<long long>(p->high) - p->low;
      // With range 0 to 100, pos 95 and step 10, next is 105 and becomes 0 + 105 % 100 = 5.
      // Landing exactly on 100 does not wrap, so a full bar can be seen. A negative step wraps the
      // other way: -5 becomes 95.
      if (span > 0 && next > p->high) next = p->low + (next - p->low) % span;
      if (span > 0 && next < p->low) next = p->high - (p->low - next) % span;
      return MoveTo(hwnd, *p, Clamp(*p, next));
    }
    case PBM_SETBARCOLOR: {
      const COLORREF old = std::exchange(p->bar, static_cast<COLORREF>(lParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_SETBKCOLOR: {
      const COLORREF old = std::exchange(p->bk, static_cast<COLORREF>(lParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETBARCOLOR: return p->bar;
    case PBM_GETBKCOLOR: return p->bk;
    case PBM_SETSTATE: {
      // An unknown state is refused with 0 and changes nothing.
      if (wParam < PBST_NORMAL || wParam > PBST_PAUSED) return 0;
      const int old = std::exchange(p->state, static_cast<int>(wParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETSTATE: return p->state;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

const bool g_progressInstalled = InstallControlModel(PROGRESS_CLASSW, &ModelProc<Progress, &ProgressMessage>);

}  // namespace
}  // namespace tw::user
