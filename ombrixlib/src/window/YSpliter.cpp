/*
 * Draws a thin splitter along one edge of a target window and turns mouse drags on it into
 * messages for that target. The splitter is a child of the target, while a second window, the
 * striped feedback bar, is a child of the main window. Pressing the button captures the mouse and
 * sends the start message, moving shifts only the feedback bar, and releasing sends the drop
 * position and then the end message. Resizing the target is left to whoever handles those
 * messages.
 */
#include "ombrixlib/YSpliter.h"

#include "window/HostModules.h"
#include "core_library/RefHolder.h"
#include "ombrixlib/YDCT.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/gdi.h"

namespace {

constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;

void FillColor(HDC dc, const RECT& rect, int colorIndex) {
  YBrushT brush;
  ::FillRect(dc, &rect, brush.CreateSolidBrush(::GetSysColor(colorIndex)));
}

// The feedback bar: white diagonal lines on black, every other row.
LRESULT BarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return ::DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(window, &ps);
  RECT client{};
  ::GetClientRect(window, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (dc && width > 0 && height > 0) {
    // Leaving the block puts the pen and then the bitmap back out of the memory DC, each
    // deleted as it goes, and deletes the DC last.
    YDCT<1> memory;
    memory.CreateCompatibleDC(dc);
    YBitmapT bitmap;
    bitmap.CreateCompatibleBitmap(dc, width, height);
    bitmap.SelectObject(memory);
    YPenT pen;
    pen.CreatePen(RGB(255, 255, 255));
    pen.SelectObject(memory);
    // Each line falls at 45 degrees from x 0 to x width, so the first must start width rows above
    // the top to cover the upper right corner. For a bar 6 wide and 100 high, i runs from -6 to
    // 98.
    for (int i = client.top - width; i < client.bottom; i += 2) {
      ::MoveToEx(memory, 0, i, nullptr);
      ::LineTo(memory, width, i + width);
    }
    ::BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  }
  ::EndPaint(window, &ps);
  return 0;
}

void RegisterBarClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = kClassStyle;
  wc.lpfnWndProc = &BarProc;
  YIClient* client = YyxGetClient();
  wc.hInstance = client ? client->GetModuleInstance() : nullptr;
  wc.lpszClassName = u"YSpliterBar";
  ::RegisterClassExW(&wc);  // fails harmlessly once registered
}

}  // namespace

YSpliter::YSpliter()
    : m_hWndTarget(nullptr), m_hWndMain(nullptr), m_bDragging(false), m_nStyle(STYLE_RIGHT), m_nOffset(0) {}

YSpliter::~YSpliter() = default;

bool YSpliter::Vertical() const { return m_nStyle == STYLE_LEFT || m_nStyle == STYLE_RIGHT; }

bool YSpliter::Create(HWND target) {
  m_hWndTarget = target;
  YIClient* client = YyxGetClient();
  m_hWndMain = client ? client->GetMainWindow() : nullptr;
  RegisterCustomClass(u"YSpliter", kClassStyle);
  // Both windows start empty: OnSizeChange places the splitter, and a button press places the
  // feedback bar. If the feedback bar cannot be made, the call still succeeds.
  const RECT empty{};
  if (!YWnd::Create(u"YSpliter", u"", WS_CHILD | WS_VISIBLE, &empty, target, 0)) return false;
  ShowWindow(SW_SHOW);
  ::UpdateWindow(m_hWnd);
  RegisterBarClass();
  if (m_wndBar.Create(u"YSpliterBar", u"", WS_CHILD | WS_VISIBLE, &empty, m_hWndMain, 0)) {
    m_wndBar.ShowWindow(SW_HIDE);
    m_wndBar.EnableWindow(false);
  }
  return true;
}

// Only repaints; a changed edge moves the window at the next OnSizeChange.
void YSpliter::SetStyle(unsigned style) {
  m_nStyle = style;
  if (m_hWnd) Invalidate(true);
}

// Takes the client size of the target, in whose coordinates the splitter lies. For STYLE_RIGHT
// with a width of 200 and a thickness of 6, x is 194. An unknown style leaves the window where it
// is.
void YSpliter::OnSizeChange(int width, int height) {
  if (!m_hWnd) return;
  int x = 0, y = 0, w = kThickness, h = height;
  switch (m_nStyle) {
    case STYLE_LEFT: break;
    case STYLE_RIGHT: x = width - kThickness; break;
    case STYLE_TOP: w = width, h = kThickness; break;
    case STYLE_BOTTOM: y = height - kThickness, w = width, h = kThickness; break;
    default: return;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void YSpliter::SetSizingCursor() {
  ::SetCursor(::LoadCursorW(nullptr, Vertical() ? IDC_SIZEWE : IDC_SIZENS));
}

void YSpliter::Paint(HDC dc) {
  RECT client{};
  GetClientRect(&client);
  ComPtr<YISkinManager> skin = SkinModule();
  if (skin && skin->HasExplorerBarSplitterSkin()) {
    ComPtr<YISkinManager> menu;
    skin->QueryInterface(__uuidof(YISkinManager), menu.PutVoid());
    if (menu)
      menu->DrawSplitter(dc, &client, Vertical() ? 1 : 0);
    else
      skin->DrawExplorerBarSplitter(dc, &client);
    return;
  }
  // The classic bar: shadow, highlight, three of face, dark shadow across its thickness.
  static const int kStripes[kThickness] = {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE,
                                           COLOR_BTNFACE,   COLOR_BTNFACE,      COLOR_3DDKSHADOW};
  for (int i = 0; i < kThickness; ++i) {
    RECT stripe = client;
    if (Vertical()) {
      stripe.left = client.left + i;
      stripe.right = stripe.left + 1;
    } else {
      stripe.top = client.top + i;
      stripe.bottom = stripe.top + 1;
    }
    FillColor(dc, stripe, kStripes[i]);
  }
}

// Hides the bar but does not move it, so WM_LBUTTONUP can still read the drop position from it
// afterwards.
void YSpliter::EndDrag() {
  ::ReleaseCapture();
  m_bDragging = false;
  m_wndBar.EnableWindow(false);
  m_wndBar.ShowWindow(SW_HIDE);
}

LRESULT YSpliter::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = ::BeginPaint(window, &ps);
      if (dc) Paint(dc);
      ::EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 0;
    case WM_SETCURSOR: SetSizingCursor(); return 1;
    // The bar is a child of the main window, so it would outlive the splitter if it were not
    // destroyed here.
    case WM_DESTROY: m_wndBar.DestroyWindow(); break;
    case WM_LBUTTONDOWN: {
      SetSizingCursor();
      SetCapture();
      m_bDragging = true;
      RECT bar{};
      GetWindowRect(&bar);
      POINT cursor{};
      ::GetCursorPos(&cursor);
      // The distance from the cursor to the splitter's edge, kept so that the bar does not jump
      // when the drag begins. With the edge at 300 and the cursor at 303 it is -3, and a later
      // cursor at 350 puts the edge at 347.
      m_nOffset = Vertical() ? bar.left - cursor.x : bar.top - cursor.y;
      ::MapWindowPoints(nullptr, m_hWndMain, reinterpret_cast<POINT*>(&bar), 2);
      m_wndBar.EnableWindow(true);
      m_wndBar.ShowWindow(SW_SHOW);
      m_wndBar.SetWindowPos(HWND_TOPMOST, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, 0);
      m_wndBar.Invalidate(true);
      ::UpdateWindow(m_wndBar.GetHwnd());
      ::SendMessageW(m_hWndTarget, YSPLITER_DRAG_START, 0, 0);
      return 1;
    }
    case WM_MOUSEMOVE: {
      // This is equality, not a bit test: a move with Ctrl, Shift or another button also held does
      // not shift the bar.
      if (wParam != MK_LBUTTON || !m_bDragging) break;
      POINT cursor{};
      ::GetCursorPos(&cursor);
      RECT target{};
      ::GetWindowRect(m_hWndTarget, &target);
      LONG areaLeft = 0, areaTop = 0, areaRight = 0, areaBottom = 0;
      if (YIClient* client = YyxGetClient()) client->GetBrowserAreaRect(&areaLeft, &areaTop, &areaRight, &areaBottom);
      // Cursor, target and limits are compared in screen coordinates. The bar can go outwards as
      // far as the browser area and inwards as far as the target's opposite edge. Should the two
      // limits cross, the second test in each case wins.
      int at = (Vertical() ? cursor.x : cursor.y) + m_nOffset;
      switch (m_nStyle) {
        case STYLE_LEFT:
          if (!(at < target.right - kThickness)) at = target.right - kThickness;
          if (!(at > areaLeft)) at = areaLeft;
          break;
        case STYLE_RIGHT:
          if (!(at > target.left)) at = target.left;
          if (!(at < areaRight - kThickness)) at = areaRight - kThickness;
          break;
        case STYLE_TOP:
          if (!(at > areaTop)) at = areaTop;
          if (!(at < target.bottom - kThickness)) at = target.bottom - kThickness;
          break;
        case STYLE_BOTTOM:
          if (at > areaBottom - kThickness) at = areaBottom - kThickness;
          if (at < target.top) at = target.top;
          break;
        default: break;
      }
      RECT bar{};
      GetWindowRect(&bar);
      POINT origin = Vertical() ? POINT{at, bar.top} : POINT{bar.left, at};
      ::ScreenToClient(m_hWndMain, &origin);
      if (Vertical())
        m_wndBar.SetWindowPos(nullptr, origin.x, origin.y, kThickness, bar.bottom - bar.top, SWP_NOZORDER);
      else
        m_wndBar.SetWindowPos(nullptr, origin.x, origin.y, bar.right - bar.left, kThickness, SWP_NOZORDER);
      return 1;
    }
    case WM_LBUTTONUP: {
      // A release that ends no drag of this bar moves nothing.
      if (!m_bDragging) return 1;
      EndDrag();
      POINT origin{0, 0};
      ::ClientToScreen(m_wndBar.GetHwnd(), &origin);
      int position = 0;
      // The target is told the outer edge: the bar's left or top side as it is, its right or
      // bottom side one thickness further. A bar dropped at x 400 with a thickness of 6 gives 406
      // for STYLE_RIGHT.
      switch (m_nStyle) {
        case STYLE_LEFT: position = origin.x; break;
        case STYLE_RIGHT: position = origin.x + kThickness; break;
        case STYLE_TOP: position = origin.y; break;
        default: position = origin.y + kThickness; break;
      }
      ::SendMessageW(m_hWndTarget, YSPLITER_DRAG_DROP, static_cast<WPARAM>(position), 0);
      ::SendMessageW(m_hWndTarget, YSPLITER_DRAG_END, 0, 0);
      m_nOffset = 0;
      return 1;
    }
    // A cancelled drag sends the end message without a drop, so the target learns that the drag is
    // over but gets no new position.
    case WM_CANCELMODE:
      if (m_bDragging) {
        EndDrag();
        ::SendMessageW(m_hWndTarget, YSPLITER_DRAG_END, 0, 0);
      }
      break;
    default: break;
  }
  return YWnd::WndProc(window, message, wParam, lParam);
}
