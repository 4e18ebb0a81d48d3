// A 32-bit top-down picture, filled white, for the controls' tests to draw into and read back.
#pragma once

#include "platform/gdi.h"
#include "platform/testing/DibCanvas.h"

namespace ombrixlib_test {

class Canvas {
 public:
  Canvas(int width, int height) : picture_(width, height, true, 0x00FFFFFF) {}

  HDC dc() const { return picture_.dc; }
  COLORREF At(int x, int y) const { return GetPixel(picture_.dc, x, y); }
  bool Has(COLORREF color) const { return FirstColumnOf(color) >= 0; }
  // The leftmost column with a pixel of the colour, -1 for none.
  int FirstColumnOf(COLORREF color) const {
    for (int x = 0; x < picture_.width; ++x)
      for (int y = 0; y < picture_.height; ++y)
        if (At(x, y) == color) return x;
    return -1;
  }

 private:
  tw::testing::DibCanvas picture_;
};

}  // namespace ombrixlib_test
