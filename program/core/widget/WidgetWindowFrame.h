// WidgetWindowFrame: the frame of a widget window that draws its own caption, border and system
// buttons as widgets ("MainWindow" and every window whose layout root sets "mainwindow"): hit
// testing and cursors by widget attribute, the client area, the caption's activation, text and
// look, the tracking sizes, the system menu with its double-click rule and the system commands,
// and the window's outline, drop shadow, moves and sizes. It owns the drop shadow, the state of
// the maximise and restore path, the stay-behind of a hand-over, and the client's widget
// factory that keeps the caption's look (looked up once, when the frame is made; given up when
// the window is destroyed). Owned by its window; UI thread.
#pragma once

#include <string>

#include "WindowShadow.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIEventService.h"
#include "platform/user.h"

class XmlWidgetWindow;

class WidgetWindowFrame {
 public:
  explicit WidgetWindowFrame(XmlWidgetWindow& window);
  WidgetWindowFrame(const WidgetWindowFrame&) = delete;
  WidgetWindowFrame& operator=(const WidgetWindowFrame&) = delete;

  // The drop-shadow window of "MainWindow", made once the window exists.
  void CreateShadowWindow();
  // The shadow goes with a window that closes.
  void DestroyShadow();
  // The client's factory is given up with the native window.
  void ReleaseClientWidgets() { clientWidgets_.Reset(); }
  // Redraws the shadow, where there is one.
  void RenderShadow();

  // Puts the text into the caption's title element of the skin, when it has one; whether that
  // changed it.
  bool ShowCaptionTitle(const std::u16string& title);
  std::u16string WindowText() const;
  // The system menu at the screen point ((-1, -1): under the title icon); the command chosen.
  UINT ShowSystemMenu(int x, int y);
  // Gives the caption widgets their active or inactive look.
  void UpdateCaptionState(bool active, bool maximized);
  // The caption check, run every second from "Client.Initialized" on.
  void CheckCaption();
  // The client's main window takes the new frame (after a composition change).
  void UpdateClientMainWindow();

  void SuppressNcActivate(bool suppress) { ncActivateSuppressed_ = suppress; }
  // Set while the maximise and restore path changes the placement: its WM_SIZE is ignored.
  bool Restoring() const { return restoreFlag_; }
  // The addresses of a hand-over open behind `foreground` for a while: the window neither
  // comes to the front nor lets another take it.
  void StayBehind(HWND foreground);
  void StopStayingBehind();

  // --- hit test, cursor, client area, caption and the system menu (WidgetWindowFrame.cpp) ---
  LRESULT OnNcHitTest(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSetCursor(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcCalcSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSetText(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnGetMinMaxInfo(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcRButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnInitMenuPopup(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSysCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HRESULT OnShowSystemMenuEvent(LPCWSTR eventId, YzIEvent* event);
  // The thread hook "YzXmlWidgetWindow.WM_SYSCOMMAND": sees WM_SYSCOMMAND as the loop takes
  // it from the queue.
  void OnSysCommandHook(MSG message, bool* swallow);

  // --- position, size, the outline, the shadow and activation (WidgetWindowFrameSizing.cpp) ---
  LRESULT OnWindowPosChanging(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnWindowPosChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnShowWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnPointerUpdate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnActivateApp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // The system menu at its default place; a second click on the title icon while it is open
  // (no command, no key, the pointer still, within the double-click time) closes the window.
  void ShowSystemMenuClosingOnSecondClick();
  // Maximises or restores with the window's own WM_SIZE and a full redraw; answers 0.
  LRESULT MaximizeOrRestore(bool maximize);

  XmlWidgetWindow& window_;
  ComPtr<YzIClientWidgetFactory> clientWidgets_;
  ComPtr<WindowShadow> shadow_;  // the drop-shadow window of "MainWindow"
  bool restoreFlag_ = false;
  bool ncActivateSuppressed_ = false;
  bool stayInBackground_ = false;
  HWND previousForeground_ = nullptr;
};
