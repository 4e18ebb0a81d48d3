// A child window that shows a taller content through a view of its own height: the content is
// painted by its owner, moved up by the scroll position, a thin bar at the right edge shows where the view
// is and follows the pointer while it is dragged, and the wheel scrolls it. Clicks reach the
// owner in content coordinates. UI thread; the object owns its window.
#pragma once

#include <functional>

#include "platform/gdi.h"
#include "platform/user.h"

class TScrollBox {
 public:
  static constexpr int kWheelStep = 24;
  static constexpr int kBarWidth = 8;

  TScrollBox() = default;
  ~TScrollBox();
  TScrollBox(const TScrollBox&) = delete;
  TScrollBox& operator=(const TScrollBox&) = delete;

  bool Create(HWND parent, const RECT& bounds, COLORREF colour);
  HWND Handle() const { return handle_; }
  // The content's height; the position is kept inside the new range.
  void SetContentHeight(int height);
  int ScrollTop() const { return scrollTop_; }
  // How far the content can scroll: its height less the view's, 0 when it fits.
  int ScrollRange() const;
  void ScrollTo(int top);
  // One wheel step: 24 px down while below the range, up while above 0. False when it cannot
  // move that way, so that the wheel goes on to whoever else takes it.
  bool Wheel(short delta);

  std::function<void(HDC dc, int scrollTop)> OnPaint;
  std::function<void(POINT contentPoint)> OnClick;

 private:
  static LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  int ViewHeight() const;
  RECT ThumbRect() const;
  void Paint(HDC dc);

  HWND handle_ = nullptr;
  COLORREF colour_ = RGB(0xFF, 0xFF, 0xFF);
  int contentHeight_ = 0;
  int scrollTop_ = 0;
  bool dragging_ = false;
  int dragStartY_ = 0, dragStartTop_ = 0;
};
