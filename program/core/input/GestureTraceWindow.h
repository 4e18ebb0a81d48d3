// The trail of a mouse gesture: a borderless layered window over the page, owned by the main
// window, whose white pixels are transparent, so that only the line through the recorded steps
// is seen. The native window is made at the first Show and only hidden afterwards. Lives on the
// UI thread, where the gesture's steps arrive while the main window holds the capture.
#pragma once

#include <vector>

#include "core_library/YzWindow.h"

namespace input {

class GestureTraceWindow : public YzWindow {
 public:
  // Screen coordinates throughout.
  void Show(int left, int top, int right, int bottom);
  void AddPoint(int x, int y);
  void Hide();
  STDMETHODIMP Close() override;

  const std::vector<POINT>& Points() const { return points_; }
  COLORREF Colour() const { return colour_; }
  int Width() const { return width_; }

 private:
  void Make();
  LRESULT Paint(HWND window);

  std::vector<POINT> points_;  // client coordinates
  COLORREF colour_ = 255;
  int width_ = 5;
};

}  // namespace input
