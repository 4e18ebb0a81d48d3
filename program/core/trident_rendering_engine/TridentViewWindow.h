// The view window of a Trident page: registers the view's window class, creates or subclasses
// the window and routes its messages to the view's operations. Beside it the control-window
// sizer, which keeps a control window filling its parent. The window object is used on its
// window's thread only; the sizer's map is shared by every thread that hosts controls.
#pragma once

#include <string>

#include "platform/user.h"

class BrowserView;

class BrowserViewWindow {
 public:
  explicit BrowserViewWindow(BrowserView* owner) : owner_(owner) {}
  ~BrowserViewWindow();
  BrowserViewWindow(const BrowserViewWindow&) = delete;
  BrowserViewWindow& operator=(const BrowserViewWindow&) = delete;

  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // False when the class is there already (or cannot be made).
  static bool RegisterClass(const WCHAR* className, HINSTANCE instance, UINT classStyle);
  bool Subclass(HWND window);
  bool Unsubclass();
  bool Create(const WCHAR* className, const WCHAR* title, DWORD style, const RECT& rect, HWND parent, UINT controlId,
              HINSTANCE instance);
  // False when there is no window.
  bool Destroy();

  HWND GetHandle() const { return window_; }
  UINT ControlId() const { return controlId_; }
  void SetText(const WCHAR* text) { SetWindowTextW(window_, text); }
  std::u16string GetText() const;
  void Show(int command) { ShowWindow(window_, command); }
  bool IsVisible() const { return IsWindowVisible(window_) != FALSE; }
  UINT_PTR SetTimer(UINT_PTR id, UINT milliseconds) { return ::SetTimer(window_, id, milliseconds, nullptr); }
  bool KillTimer(UINT_PTR id) { return ::KillTimer(window_, id) != FALSE; }
  bool Move(int x, int y, int width, int height, bool repaint) {
    return MoveWindow(window_, x, y, width, height, repaint ? TRUE : FALSE) != FALSE;
  }
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageW(window_, message, wParam, lParam); }
  bool Post(UINT message, WPARAM wParam, LPARAM lParam) { return PostMessageW(window_, message, wParam, lParam) != FALSE; }
  bool GetClientRect(RECT* rect) const { return ::GetClientRect(window_, rect) != FALSE; }
  bool GetWindowRect(RECT* rect) const { return ::GetWindowRect(window_, rect) != FALSE; }
  HWND SetFocus() { return ::SetFocus(window_); }
  HWND GetParent() const { return ::GetParent(window_); }

  // The window procedure installed on the view window: the object kept in the window's user
  // data answers; without one the message is dropped.
  static LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT CallPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  WNDPROC previous_ = nullptr;
  BrowserView* owner_;
  HWND window_ = nullptr;
  UINT controlId_ = 0;
};

// Keeps a control's own window filling its parent's client area. The page object adds the
// window's previous procedure before it installs WindowProc; Remove puts it back.
class ControlWindowSizer {
 public:
  static void Add(HWND window, WNDPROC previous);
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void Remove(HWND window);
};
