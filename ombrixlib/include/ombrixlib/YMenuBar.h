// YMenuBar draws the buttons of a tool-bar control that serves as a menu bar, through the tool
// bar's custom-draw notification: the skin's menu-bar picture, the classic raised or sunken
// frame, or a plain highlight, with the button text centred. UI thread; the tool bar is borrowed.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "platform/commctrl.h"
#include "platform/user.h"

class YYX_API YMenuBar : public YObject {
 public:
  YMenuBar();
  ~YMenuBar() override;
  YMenuBar(const YMenuBar&) = delete;
  YMenuBar& operator=(const YMenuBar&) = delete;

  bool Install(HWND toolBar);
  bool Uninstall();
  // Handles NM_CUSTOMDRAW of the installed tool bar (the owner's WM_NOTIFY); true with *result
  // set at the pre-paint and item pre-paint stages, false for anything else.
  bool CustomDraw(WPARAM wParam, LPARAM lParam, LRESULT* result);
  void DrawButtonText(NMTBCUSTOMDRAW* draw, bool highlighted);
  void UpdateSysColor();

  HWND m_hWnd;
};
