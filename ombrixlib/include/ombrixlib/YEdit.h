// YEdit: a single-line text field in the skin's or the visual style's edit frame. The frame is
// a window of the class "OmbrixEditCtrl" that paints the border and follows the pointer for a
// hot look; the system "EDIT" inside it, inset by 3 pixels on every side, takes the text (callers
// send it the edit messages through GetEditHwnd).
//
// UI thread only. Owns the inner edit window (destroyed by DestroyWindow).
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YWnd.h"

class YYX_API YEdit : public YWnd {
 public:
  YEdit();
  ~YEdit() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // An edit makes its own windows and cannot adopt one: both answer false.
  bool Install(HWND window) override;
  bool Uninstall() override;
  // The frame's slot: creates the edit as the four-argument Create does (the class and window
  // names are the edit's own).
  bool Create(const WCHAR* className, const WCHAR* windowName, DWORD style, const RECT* rect, HWND parent,
              UINT id) override;
  bool DestroyWindow() override;

  // The frame over the rectangle and the inner edit of the given style; the id is not used.
  // False, with nothing left behind, when the inner edit cannot be made.
  bool Create(DWORD editStyle, const RECT* rect, HWND parent, UINT id);
  bool OnEraseBkgnd(HDC dc);
  void OnSize(UINT type, int width, int height);
  void OnMouseMove(UINT flags, POINT point);
  HWND GetEditHwnd();

 protected:
  bool m_bTimer;
  HWND m_hEdit;
  bool m_bHot;
};
