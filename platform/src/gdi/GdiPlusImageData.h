// The pixels behind GDI+ images and their conversions, shared by the image (GdiPlus.cpp), the
// drawing (GdiPlusGraphics.cpp) and the flat functions over both (GdiPlusFlat.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi.h"

namespace Gdiplus {

// An image's pixels: a buffer of its own, or the caller's (Bitmap over scan0), and the state of
// a LockBits until its UnlockBits.
struct ImageData {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes
  PixelFormat format = PixelFormat32bppARGB;
  BYTE* scan0 = nullptr;
  std::vector<std::uint32_t> own;
  bool locked = false;
  std::vector<std::uint32_t> lockBuffer;
  Rect lockRect;
  UINT lockFlags = 0;
  PixelFormat lockFormat = 0;

  std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(scan0 + static_cast<std::ptrdiff_t>(y) * stride); }
  void Allocate(int w, int h, PixelFormat f) {
    width = w;
    height = h;
    format = f;
    stride = w * 4;
    own.assign(static_cast<std::size_t>(w) * h, 0);
    scan0 = reinterpret_cast<BYTE*>(own.data());
  }
};

inline std::uint32_t Div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

std::uint32_t Premultiply(std::uint32_t p);
std::uint32_t Unpremultiply(std::uint32_t p);
// Pixels in and out of a format, through premultiplied ARGB.
std::uint32_t ToPremultiplied(std::uint32_t p, PixelFormat f);
std::uint32_t FromPremultiplied(std::uint32_t p, PixelFormat f);
std::uint32_t Convert(std::uint32_t p, PixelFormat from, PixelFormat to);
// The 32-bit formats an image may hold.
bool SupportedFormat(PixelFormat f);
// A 32-bit top-down DIB section of the size.
HBITMAP NewTopDownDib(int width, int height, void** bits);

}  // namespace Gdiplus
