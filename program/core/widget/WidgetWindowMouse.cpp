// The widget window's mouse messages before their dispatch to the elements: the tooltip relay
// and hover time, focus and capture at a left press, the window's own double-click detection,
// and the drag a left press arms and a move starts.
#include <cstdlib>

#include "WidgetWindowInput.h"
#include "XmlWidgetWindow.h"
#include "platform/commctrl/tooltip.h"
#include "platform/root.h"

namespace {

constexpr UINT kDefaultHoverTime = 1000;

// The message time of the last left press that was not part of a double click, for every
// widget window of the process, and the window it was in; 0 after a double click. A press pairs
// only with the last press, and only in the same window: a press in one window soon after one in
// another, at the spot of this window's own last press, is a press of its own. UI thread only. A
// time of the platform state before a reset means nothing in the next one.
LONG g_lastPressTime = 0;
HWND g_lastPressWindow = nullptr;
const bool lastPressReset = (tw::RegisterPlatformResetHandler([] {
                               g_lastPressTime = 0;
                               g_lastPressWindow = nullptr;
                             }),
                             true);

// The window's root is the active window or the active window's parent: its tooltips show.
bool RootIsActive(HWND window) {
  const HWND root = GetAncestor(window, GA_ROOT);
  const HWND active = GetActiveWindow();
  return root && (root == active || (active && GetParent(active) == root));
}

}  // namespace

// --- the handlers ---

LRESULT WidgetWindowInput::OnMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  WidgetWindowPresentation& presentation = window_.Presentation();
  if (const HWND tooltip = presentation.Tooltip()) {
    MSG relayed{window, message, wParam, lParam, 0, {0, 0}};
    SendMessageW(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  UINT hoverTime = kDefaultHoverTime;
  if (RootIsActive(window)) {
    if (presentation.ShowTooltipAt(point, presentation.TooltipShown())) {
      if (!presentation.GetTooltipTime(point, &hoverTime)) hoverTime = HOVER_DEFAULT;
      if (hoverTime == 0) presentation.ShowTooltipAt(point, true);
    }
    if (const HWND tooltip = presentation.Tooltip())
      SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, LPARAM(LOWORD(hoverTime)));
  }
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, window, hoverTime};
  TrackMouseEvent(&track);

  if (window_.DragDrop().FollowPointer(point, wParam) == E_FAIL) return LRESULT(E_FAIL);
  return DispatchMouseEvent(window, WM_MOUSEMOVE, wParam, point.x, point.y);
}

LRESULT WidgetWindowInput::OnMouseHover(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (RootIsActive(window)) window_.Presentation().ShowTooltipAt(point, true);
  return DispatchMouseEvent(window, message, wParam, point.x, point.y);
}

LRESULT WidgetWindowInput::OnLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  window_.Presentation().HideTooltip();
  if (!(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
    const HWND focus = GetFocus();
    if (focus != window && !IsChild(window, focus)) ::SetFocus(window);
  }
  const POINT previous = window_.DragDrop().Arm(point);
  const bool routedHere = !GetCapture();
  SetCapture(window);

  const LONG now = GetMessageTime();
  // 0 means no press to pair with: the one after a double click starts afresh.
  const bool doubleClick = g_lastPressTime != 0 && g_lastPressWindow == window &&
                           DWORD(now - g_lastPressTime) <= GetDoubleClickTime() &&
                           std::abs(point.x - previous.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                           std::abs(point.y - previous.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
  if (doubleClick) {
    g_lastPressTime = 0;
    ComPtr<XmlWidgetWindow> self(&window_);
    DispatchMouseEvent(window, WM_LBUTTONDOWN, wParam, point.x, point.y, routedHere);
    DispatchMouseEvent(window, WM_LBUTTONUP, wParam, point.x, point.y);
    return DispatchMouseEvent(window, WM_LBUTTONDBLCLK, wParam, point.x, point.y, routedHere);
  }
  g_lastPressTime = now;
  g_lastPressWindow = window;
  return DispatchMouseEvent(window, message, wParam, point.x, point.y, routedHere);
}

LRESULT WidgetWindowInput::OnLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ReleaseCapture();
  window_.DragDrop().Disarm();
  // The release that ends a double click was already dispatched with it.
  if (g_lastPressTime == 0) return 1;
  return DispatchMouseEvent(window, message, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

LRESULT WidgetWindowInput::OnRButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  window_.Presentation().HideTooltip();
  return DispatchMouseEvent(window, message, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), !GetCapture());
}

LRESULT WidgetWindowInput::OnNcMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  window_.Presentation().HideTooltip();
  window_.Default(window, message, wParam, lParam);
  // The caption's widgets light under the pointer as the client's do, and go dark again when
  // it leaves the window from over them.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_NONCLIENT, window, 0};
  TrackMouseEvent(&track);
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(window, &point);
  // wParam holds the hit code; the client's form carries the buttons held instead.
  WPARAM keys = 0;
  if (GetKeyState(VK_LBUTTON) & 0x8000) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & 0x8000) keys |= MK_RBUTTON;
  return DispatchMouseEvent(window, WM_MOUSEMOVE, keys, point.x, point.y);
}

