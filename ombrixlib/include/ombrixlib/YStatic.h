// YStatic: a text label of the class "OmbrixStaticCtrl" that paints its window text itself,
// aligned by a draw-state word, optionally underlined or with a composited glow, and reports
// clicks on its text to the window given at creation.
// UI thread only; owns no GDI objects between paints.
#pragma once

#include "ombrixlib/YWnd.h"

class YYX_API YStatic : public YWnd {
 public:
  enum EDrawState : unsigned {
    DS_NORMAL = 0,
    DS_CENTER = 0x2,
    DS_RIGHT = 0x4,
    DS_VCENTER = 0x20,
    DS_BOTTOM = 0x40,
    DS_GLOW = 0x10000,
  };

  YStatic();
  ~YStatic() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  using YWnd::Create;
  virtual bool Create(const WCHAR* text, DWORD style, const RECT* rect, HWND parent, UINT id, EDrawState drawState);
  // The erase is handed to the parent, so the label shows what lies behind it.
  virtual bool OnEraseBkgnd(HDC dc);
  virtual void OnPaint(HDC dc);

  void SetStaticColor(COLORREF color);
  void SetMargin(int pixels);
  void SetUnderline(bool underline);

 protected:
  HWND m_hWndNotify;
  COLORREF m_crText;
  EDrawState m_eDrawState;
  int m_nMargin;
  bool m_bUnderline;
};
