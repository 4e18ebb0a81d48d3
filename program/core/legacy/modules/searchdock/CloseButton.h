// A small close button window: it draws the skin's close part, the theme's caption close button
// or a cross, follows the pointer (hot, pressed) and, when clicked, sends its message to its
// target window. UI thread; owns nothing but its window.
#pragma once

#include "ombrixlib/YWnd.h"

class CloseButton final : public YWnd {
 public:
  CloseButton() = default;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  using YWnd::Create;
  bool Create(DWORD style, const RECT* rect, HWND parent, UINT id);
  void SetMessage(UINT message) { message_ = message; }
  void SetTarget(HWND target) { target_ = target; }
  bool IsHot() const { return hot_; }
  bool IsPressed() const { return pressed_; }

 private:
  void Paint(HDC dc);
  bool PointerInside(POINT point);
  void EndPress();

  UINT message_ = 0;
  HWND target_ = nullptr;
  bool hot_ = false;
  bool pressed_ = false;
  bool captured_ = false;
};
