// The widget window's mouse messages before their dispatch to the elements, and its OLE drag
// and drop objects.
#include "XmlWidgetWindow.h"

LRESULT XmlWidgetWindow::OnMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchMouseEvent(window, message, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

LRESULT XmlWidgetWindow::OnMouseHover(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchMouseEvent(window, message, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

LRESULT XmlWidgetWindow::OnLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchMouseEvent(window, message, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

LRESULT XmlWidgetWindow::OnLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchMouseEvent(window, message, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

LRESULT XmlWidgetWindow::OnRButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchMouseEvent(window, message, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

LRESULT XmlWidgetWindow::OnNcMouseMove(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(window, &point);
  return DispatchMouseEvent(window, WM_MOUSEMOVE, wParam, point.x, point.y);
}

void XmlWidgetWindow::CreateDragDropObjects() {}

void XmlWidgetWindow::RegisterDropTarget() {}

void XmlWidgetWindow::RevokeDropTarget() {}

void XmlWidgetWindow::ReleaseDragDropObjects() {
  dropSource_.Reset();
  dropTarget_.Reset();
  dragDataObject_.Reset();
}
