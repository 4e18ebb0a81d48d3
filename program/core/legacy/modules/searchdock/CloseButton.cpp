/*
 * Runs a small button window from its window messages. WndProc keeps three flags: hot_ for the
 * pointer being over it, captured_ for a press in progress, and pressed_ for a press with the
 * pointer still inside. Paint draws from hot_ and pressed_, so changes to them are followed by
 * Invalidate. A timer notices the pointer leaving, and releasing the button inside sends the
 * configured message to the target.
 */
#include "modules/searchdock/CloseButton.h"

#include "modules/searchdock/SkinParts.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"

namespace {

constexpr UINT_PTR kHotTimer = 50;
// The theme's close button of a window caption, and its normal, hot and pressed states.
constexpr int kWindowCloseButtonPart = 18;

// Draws the skin's close part at the top left; false while the skin names none.
bool PaintSkinClose(HDC dc, DWORD state) {
  ComPtr<YISkinManager> skin = SkinManagerInterface<YISkinManager>();
  return skin && skin->HasBackgroundCloseSkin() && skin->DrawBackgroundClose(dc, 0, 0, state);
}

}  // namespace

bool CloseButton::Create(DWORD style, const RECT* rect, HWND parent, UINT id) {
  RegisterCustomClass(u"CloseButton", CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
  if (!YWnd::Create(u"CloseButton", u"", style, rect, parent, id)) return false;
  OpenThemeData(u"Window");
  return true;
}

bool CloseButton::PointerInside(POINT point) {
  RECT client{};
  GetClientRect(&client);
  return PtInRect(&client, point) != FALSE;
}

// Ends a press by release or cancellation; without a capture it does nothing. It clears hot_ as
// well, so the next mouse move inside turns the button hot again.
void CloseButton::EndPress() {
  if (!captured_) return;
  ReleaseCapture();
  pressed_ = captured_ = hot_ = false;
  Invalidate(true);
}

// The skin's close part, else the theme's caption close button, else the classic cross.
void CloseButton::Paint(HDC dc) {
  // Pressed outranks hot, here and in the theme state below.
  if (PaintSkinClose(dc, pressed_ ? 256 : hot_ ? 16 : 0)) return;
  RECT client{};
  GetClientRect(&client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (IsThemeEnabled()) {
    YThemeManager* themes = YyxGetThemeManager();
    const int state = pressed_ ? 3 : hot_ ? 2 : 1;
    if (themes && SUCCEEDED(themes->DrawThemeBackground(GetHwnd(), dc, kWindowCloseButtonPart, state, &client, nullptr, 0)))
      return;
  }
  const int inset = 4 + (pressed_ ? 1 : 0);
  HPEN cross = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, cross);
  // LineTo leaves out its end point, hence the uneven offsets. In a 16 by 16 client, unpressed,
  // the strokes cover (4,4) to (11,11) and (11,4) to (4,11).
  MoveToEx(dc, client.left + inset, client.top + inset, nullptr);
  LineTo(dc, client.right - inset + (pressed_ ? 1 : 0), client.bottom - inset + (pressed_ ? 1 : 0));
  MoveToEx(dc, client.right - inset - 1 + (pressed_ ? 1 : 0), client.top + inset, nullptr);
  LineTo(dc, client.left + inset - 1, client.bottom - inset + (pressed_ ? 1 : 0));
  SelectObject(dc, old);
  DeleteObject(cross);
  if (pressed_ || hot_) {
    // Light on the top and left looks raised; swapping the two colours for a press makes the frame
    // look sunken.
    const int light = pressed_ ? COLOR_3DSHADOW : COLOR_3DHILIGHT;
    const int dark = pressed_ ? COLOR_3DHILIGHT : COLOR_3DSHADOW;
    HPEN first = CreatePen(PS_SOLID, 1, GetSysColor(light));
    HPEN second = CreatePen(PS_SOLID, 1, GetSysColor(dark));
    old = SelectObject(dc, first);
    MoveToEx(dc, client.left, client.bottom - 1, nullptr);
    LineTo(dc, client.left, client.top);
    LineTo(dc, client.right - 1, client.top);
    // The second pen continues from the top right corner where the first stopped. The original pen
    // is put back before both are deleted, since a pen must not be deleted while selected.
    SelectObject(dc, second);
    LineTo(dc, client.right - 1, client.bottom - 1);
    LineTo(dc, client.left, client.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(first);
    DeleteObject(second);
  }
}

LRESULT CloseButton::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      Paint(dc);
      EndPaint(window, &paint);
      return 1;
    }
    case WM_ERASEBKGND: {
      HWND parent = ::GetParent(window);
      if (!parent) return 0;
      POINT offset{0, 0};
      MapWindowPoints(window, parent, &offset, 1);
      POINT previous{};
      // The parent paints its own background into this DC. With the button at (100,5) in the
      // parent, shifting the origin by that much puts the parent's (100,5) at the button's (0,0).
      // The old origin is restored afterwards.
      OffsetWindowOrgEx(reinterpret_cast<HDC>(wParam), offset.x, offset.y, &previous);
      const LRESULT erased = ::SendMessageW(parent, WM_ERASEBKGND, wParam, 0);
      SetWindowOrgEx(reinterpret_cast<HDC>(wParam), previous.x, previous.y, nullptr);
      return erased ? 1 : 0;
    }
    case WM_MOUSEMOVE: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (PointerInside(point) && !hot_) {
        // The pointer came back during a press, so the button looks pressed again.
        if (captured_) pressed_ = true;
        hot_ = true;
        Invalidate(true);
        // Without capture, no mouse move arrives once the pointer is outside, so the timer polls
        // for it. Setting it again under the same id replaces one still running.
        SetTimer(kHotTimer, 50, nullptr);
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam == kHotTimer && hot_) {
        POINT point{};
        ::GetCursorPos(&point);
        ::ScreenToClient(window, &point);
        if (!PointerInside(point)) {
          hot_ = false;
          // captured_ stays set: the press goes on, and returning inside restores pressed_.
          if (captured_) pressed_ = false;
          Invalidate(true);
          KillTimer(kHotTimer);
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; it has to count
    // as a press too.
    case WM_LBUTTONDBLCLK:
      if (!captured_) {
        pressed_ = captured_ = true;
        Invalidate(true);
        SetCapture();
      }
      return 0;
    case WM_LBUTTONUP: {
      // Capture and flags are settled before the message goes out, because the target may destroy
      // this window while handling it.
      EndPress();
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (PointerInside(point) && message_ && IsWindow(target_)) ::SendMessageW(target_, message_, 0, 0);
      return 0;
    }
    case WM_CANCELMODE:
      EndPress();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      return 0;
    default:
      break;
  }
  return YWnd::WndProc(window, message, wParam, lParam);
}
