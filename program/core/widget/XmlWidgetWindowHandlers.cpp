// The widget window's frame (hit test, caption, non-client messages, system command),
// activation, moving and sizing, painting, closing, the hand-over from another process, and the
// drop shadow of the main window.
#include "WidgetElementAccess.h"
#include "XmlWidgetWindow.h"

using namespace widget_access;

LRESULT XmlWidgetWindow::OnWindowPosChanging(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnWindowPosChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnSize(HWND, UINT, WPARAM, LPARAM lParam) {
  const int width = std::max<int>(LOWORD(lParam), 1);
  const int height = std::max<int>(HIWORD(lParam), 1);
  if (!layoutEnabled_ && !IsWindowVisible(Window())) return 0;
  EnsureBackBuffer(width, height);
  RedrawActiveState();
  ArrangeWindowWidgets();
  UpdateGlassMargins();
  return 0;
}

LRESULT XmlWidgetWindow::OnExitSizeMove(HWND, UINT, WPARAM, LPARAM) {
  liveResize_ = false;
  pendingLayout_.clear();
  pendingLayout_.push_back(u"");
  UpdateLayoutNow();
  return 0;
}

LRESULT XmlWidgetWindow::OnGetMinMaxInfo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnNcActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ncActivateSuppressed_) return 0;
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnSetText(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnNcPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnActivateApp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnActiveLook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnNcLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnNcRButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnSysCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnInitMenuPopup(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnPaint(HWND window, UINT, WPARAM, LPARAM) {
  if (paintSuspended_) return 1;
  if (!backBuffer_.Exists()) {
    RECT client{};
    GetClientRect(window, &client);
    EnsureBackBuffer(client.right, client.bottom);
    UpdateGlassMargins();
    RedrawActiveState();
  }
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (dc) BlitBackBuffer(dc, POINT{0, 0});
  EndPaint(window, &paint);
  return 1;
}

LRESULT XmlWidgetWindow::OnEraseBackground(HWND window, UINT, WPARAM wParam, LPARAM) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  if (dc && WindowFromDC(dc) != window) BlitBackBuffer(dc, POINT{0, 0});
  return 1;
}

LRESULT XmlWidgetWindow::OnSetCursor(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnNcHitTest(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnNcCalcSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (name_ == u"MainWindow") ReleaseHiddenWindows();
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnKillFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnCopyData(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnSysColorChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnShowWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnPointerUpdate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnDwmCompositionChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnQueryEndSession(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

LRESULT XmlWidgetWindow::OnPowerBroadcast(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(window, message, wParam, lParam);
}

void XmlWidgetWindow::OnSysCommandHook(MSG, bool*) {}

void XmlWidgetWindow::CheckCaption() {}

void XmlWidgetWindow::CreateShadowWindow() {}

HRESULT XmlWidgetWindow::OnClosingEvent(LPCWSTR, YzIEvent*) { return S_OK; }

HRESULT XmlWidgetWindow::OnShowSystemMenuEvent(LPCWSTR, YzIEvent*) { return S_OK; }
