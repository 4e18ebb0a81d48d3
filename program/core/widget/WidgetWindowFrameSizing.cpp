// The widget window frame's moves and sizes: the main window's outline with rounded top
// corners, the drop shadow that follows the window, the reports of moves, the new back buffer
// and layout at a size change, the caption's look at the application's activation, and the
// stay-behind of addresses handed over from another process.
#include <algorithm>

#include "WidgetWindowEvents.h"
#include "WidgetWindowFrame.h"
#include "WidgetWindowSupport.h"
#include "XmlWidgetWindow.h"
#include "core_library/ScreenDpi.h"
#include "platform/gdi.h"

using widget_events::FireNow;
using widget_events::FirePosted;
using widget_window::kMainWindow;
using widget_window::PostWindowTask;

namespace {

// Named tasks of the frame, and how long each waits.
constexpr char16_t kMoveTask[] = u"YzXmlWidgetWindow.WM_MOVE";
constexpr UINT kMoveSettleMs = 10;  // a series of moves reports once, after the last one
constexpr char16_t kShowShadowTask[] = u"YzXmlWidgetWindow.WM_SIZE.SIZE_RESTORED";
constexpr UINT kShowShadowMs = 250;  // the restore animation has ended by then
constexpr char16_t kCaptionLookTask[] = u"YzXmlWidgetWindow.setMainToolbarClass";
constexpr UINT kCaptionLookMs = 10;  // after the activation has settled

// The outline of the main window: top corners rounded by this ellipse, the bottom band square.
constexpr int kCornerEllipse = 11;
constexpr int kSquareBottom = 10;

}  // namespace

// --- position, size and the shadow ---

LRESULT WidgetWindowFrame::OnWindowPosChanging(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Addresses opened in the background must not bring the window over the one in front.
  if (window_.Name() == kMainWindow && stayInBackground_ && lParam)
    reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOZORDER | SWP_NOACTIVATE;
  return window_.Default(window, message, wParam, lParam);
}

LRESULT WidgetWindowFrame::OnWindowPosChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (shadow_ && IsWindowVisible(shadow_->Window())) shadow_->PlaceAroundOwner(0);
  return window_.Default(window, message, wParam, lParam);
}

LRESULT WidgetWindowFrame::OnShowWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (shadow_) ShowWindow(shadow_->Window(), wParam ? SW_RESTORE : SW_HIDE);
  return window_.Default(window, message, wParam, lParam);
}

LRESULT WidgetWindowFrame::OnPointerUpdate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (shadow_) shadow_->StartResize(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  return window_.Default(window, message, wParam, lParam);
}

void WidgetWindowFrame::CreateShadowWindow() { shadow_ = WindowShadow::Create(window_.Window()); }

void WidgetWindowFrame::DestroyShadow() {
  if (!shadow_) return;
  shadow_->Destroy();
  shadow_.Reset();
}

void WidgetWindowFrame::RenderShadow() {
  if (shadow_) shadow_->RenderShadow();
}

LRESULT WidgetWindowFrame::OnMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window_.Name() == kMainWindow) {
    PostWindowTask(&window_, kMoveTask, kMoveSettleMs, [](XmlWidgetWindow* self) {
      FirePosted(u"XmlWidget.WindowWidgetChanged",
                 {{u"id", self->Name()}, {u"window-id", self->Name()}, {u"timing", u"after"}, {u"event", u"Move"}});
    });
  }
  return window_.Default(window, message, wParam, lParam);
}

LRESULT WidgetWindowFrame::OnSize(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
  const int width = std::max<int>(LOWORD(lParam), 1);
  const int height = std::max<int>(HIWORD(lParam), 1);
  // The maximise and restore path sends its own WM_SIZE once the change is done.
  if (restoreFlag_ || (!window_.LayoutEnabled() && !IsWindowVisible(window))) return 0;
  if (window_.MainLayout()) {
    // Rounded top corners, square bottom ones; the window owns the region from here on.
    HRGN outline = CreateRoundRectRgn(0, 0, width - 1, height, ScaleByDpi(kCornerEllipse), ScaleByDpi(kCornerEllipse));
    HRGN bottom = CreateRectRgn(0, height - ScaleByDpi(kSquareBottom), width, height);
    CombineRgn(outline, outline, bottom, RGN_OR);
    DeleteObject(bottom);
    if (!SetWindowRgn(window, outline, FALSE)) DeleteObject(outline);
  }
  WidgetWindowPresentation& presentation = window_.Presentation();
  presentation.EnsureBackBuffer(width, height);
  presentation.RedrawActiveState();
  window_.ArrangeWindowWidgets();
  presentation.UpdateGlassMargins();
  if (shadow_) {
    const HWND shadow = shadow_->Window();
    switch (wParam) {
      case SIZE_RESTORED:
        UpdateCaptionState(true, false);
        if (!IsWindowVisible(shadow))
          PostWindowTask(&window_, kShowShadowTask, kShowShadowMs, [](XmlWidgetWindow* self) {
            if (WindowShadow* shadow = self->Frame().shadow_.Get()) shadow->ShowShadowAround();
          });
        break;
      case SIZE_MINIMIZED: ShowWindow(shadow, SW_HIDE); break;
      case SIZE_MAXIMIZED:
        UpdateCaptionState(true, true);
        ShowWindow(shadow, SW_HIDE);
        break;
      default: break;
    }
  }
  return 0;
}

// --- activation ---

LRESULT WidgetWindowFrame::OnActivateApp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window_.Name() != kMainWindow) return window_.Default(window, message, wParam, lParam);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window, &placement) || placement.showCmd != SW_SHOWMINIMIZED) {
    const bool active = wParam != 0 || window_.ActiveFrameHolds() >= 1;
    const bool maximized = IsZoomed(window) != FALSE;
    PostWindowTask(&window_, kCaptionLookTask, kCaptionLookMs,
                   [active, maximized](XmlWidgetWindow* self) { self->Frame().UpdateCaptionState(active, maximized); });
  }
  FireNow(u"YzXmlWidgetWindow.WindowActivate", {{u"active", wParam ? u"true" : u"false"}});
  if (stayInBackground_) {
    SetForegroundWindow(previousForeground_);
    return -1;
  }
  return window_.Default(window, message, wParam, lParam);
}


// --- staying behind for a hand-over ---

void WidgetWindowFrame::StayBehind(HWND foreground) {
  stayInBackground_ = true;
  previousForeground_ = foreground;
  LockSetForegroundWindow(LSFW_LOCK);
}

void WidgetWindowFrame::StopStayingBehind() {
  stayInBackground_ = false;
  previousForeground_ = nullptr;
  LockSetForegroundWindow(LSFW_UNLOCK);
}
