// YWnd: the library's base window object, bound to one window that it creates (Create) or finds
// (Install). Binding subclasses the window: the previous procedure is kept, the object's address
// goes into the window's user data and stWndProc hands every message to the virtual WndProc,
// whose default forwards to the previous procedure. The controls of the library and windows of
// Core derive from it and place these virtual operations in their own tables, so their order
// is part of the interface.
//
// YHoldWnd: a YWnd of its own class that keeps one child window (only referred to) filling its
// client area and routes five messages to virtual hooks.
//
// UI thread only. Neither class owns GDI objects or child windows.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"
#include "platform/user.h"

class YYX_API YWnd : public YObject {
 public:
  YWnd();
  ~YWnd() override;
  // A copy would share the window and unbind it twice.
  YWnd(const YWnd&) = delete;
  YWnd& operator=(const YWnd&) = delete;

  // The procedure installed in every bound window.
  static LRESULT stWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  virtual LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual bool PreTranslateMessage(MSG* message);
  virtual bool RegisterCustomClass(const WCHAR* className, UINT classStyle);
  virtual bool OpenThemeData(const WCHAR* classList);
  virtual void CloseThemeData();
  virtual bool IsThemeEnabled();
  virtual bool IsThemeOpened();
  virtual void EnablePreTranslateMessage();
  virtual bool Install(HWND window);
  virtual bool Uninstall();
  virtual bool Create(const WCHAR* className, const WCHAR* windowName, DWORD style, const RECT* rect, HWND parent,
                      UINT id);
  virtual bool DestroyWindow();
  virtual HWND GetHwnd();
  virtual bool SetWindowTextW(const WCHAR* text);
  virtual int GetWindowTextW(WCHAR* buffer, int count);
  virtual YString GetWindowTextW();
  virtual void SetFont(HFONT font, bool redraw);
  virtual HFONT GetFont();
  virtual bool ShowWindow(int command);
  virtual bool IsWindowVisible();
  virtual bool EnableWindow(bool enable);
  virtual bool IsWindowEnabled();
  virtual bool SetTimer(UINT_PTR id, UINT interval, TIMERPROC procedure);
  virtual bool KillTimer(UINT_PTR id);
  virtual bool MoveWindow(int x, int y, int width, int height, bool repaint);
  virtual bool SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags);
  virtual LONG SetWindowLongW(int index, LONG value);
  virtual LONG GetWindowLongW(int index);
  virtual LRESULT SendMessageW(UINT message, WPARAM wParam, LPARAM lParam);
  virtual bool PostMessageW(UINT message, WPARAM wParam, LPARAM lParam);
  virtual bool InvalidateRect(const RECT* rect, bool erase);
  virtual bool Invalidate(bool erase);
  virtual bool GetClientRect(RECT* rect);
  virtual bool GetWindowRect(RECT* rect);
  virtual HWND SetCapture();
  virtual bool ReleaseCapture();
  virtual HWND SetFocus();
  virtual HWND GetFocus();
  virtual HWND GetParent();
  virtual bool GetCursorPos(POINT* point);
  virtual bool SetCursorPos(const POINT* point);
  virtual bool SetCursorPos(int x, int y);
  virtual bool ClientToScreen(RECT* rect);
  virtual bool ClientToScreen(POINT* point);
  virtual bool ScreenToClient(RECT* rect);
  virtual bool ScreenToClient(POINT* point);

 protected:
  WNDPROC m_pfnPrevWndProc;
  HWND m_hWnd;
  UINT m_nID;
  bool m_bPreTranslate;

 private:
  void Bind(HWND window);
  void LeavePreTranslateChain();
};

class YYX_API YHoldWnd : public YWnd {
 public:
  YHoldWnd();
  ~YHoldWnd() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  using YWnd::Create;

  virtual void OnDestroy();
  virtual bool OnEraseBkgnd(HDC dc);
  virtual void OnSize(UINT type, int width, int height);
  virtual void OnSetFocus(HWND lostFocus);
  virtual void OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
  virtual bool Create(const WCHAR* className, DWORD style, const RECT* rect, HWND parent, UINT id);
  virtual void Hold(HWND window);
  virtual void Unhold();
  virtual HWND GetHoldHwnd();

 protected:
  HWND m_hHoldWnd;
};
