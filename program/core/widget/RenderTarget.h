// The drawing targets the renderer paints through, one surface each: the GDI kind draws into a
// 32-bit DIB (the bitmap selected in a device context, a buffer copied onto a window, or an
// image's own pixels) with the core's pixel loops and GDI+. Colours are four bytes read in memory order
// as alpha, red, green, blue; a false blend flag replaces pixels, true blends source-over.
// UI thread only; a target owns what it took for its surface.
#pragma once

#include <memory>
#include <optional>

#include "core_library/DibImage.h"
#include "platform/gdi.h"

class RenderTarget {
 public:
  virtual ~RenderTarget() = default;
  virtual HRESULT BeginDraw() = 0;
  virtual HRESULT EndDraw() = 0;
  virtual HRESULT Clear(DWORD color, bool blend) = 0;
  virtual HRESULT FillRect(DWORD color, const RECT& rect, bool blend) = 0;
  virtual HRESULT DrawImage(DibImage& image, const RECT& destination, const RECT& source) = 0;
  virtual HRESULT DrawIcon(DibImage& image, const RECT& destination, const RECT& source) = 0;
  virtual HDC GetDC() = 0;
  virtual void ReleaseDC(HDC dc) = 0;
  // The surface's pixels, when the target knows them.
  virtual std::optional<RECT> Bounds() const { return std::nullopt; }
};

// Null when the device context holds no 32-bit DIB section to draw into.
std::shared_ptr<RenderTarget> CreateGdiDcTarget(HDC dc);
// Paints a buffer of the window's client area and copies it onto the window's device context
// at the end of each frame.
std::shared_ptr<RenderTarget> CreateGdiWindowTarget(HWND window);
// Draws straight into the image's pixels; null when it has none.
std::shared_ptr<RenderTarget> CreateGdiImageTarget(DibImage& image);
// Draws into a bare GDI+ bitmap through a DIB copy that is written back at EndDraw.
std::shared_ptr<RenderTarget> CreateGdiBitmapTarget(Gdiplus::Bitmap* bitmap);

// The four colour bytes as a premultiplied B, G, R, A pixel word.
DWORD PremultipliedPixel(DWORD color);
