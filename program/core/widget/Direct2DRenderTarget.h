// The renderer's Direct2D target: draws through a Direct2D DC or window render target, turns
// each image into a Direct2D bitmap once and keeps it, and holds a GDI+ graphics object on the
// same surface for the GDI work. Direct2D is reached through Direct2DFactory, so that the target
// can be driven without the system's Direct2D, which this platform does not have (its factory
// is then null and the renderer draws with its GDI target). UI thread only; the target owns its
// render target, its GDI+ graphics and its bitmaps.
#pragma once

#include <map>
#include <memory>
#include <tuple>

#include "RenderTarget.h"

// One Direct2D bitmap, made by and drawn on its render target.
class Direct2DBitmap {
 public:
  virtual ~Direct2DBitmap() = default;
};

// A Direct2D render target: the few calls the target makes of ID2D1RenderTarget.
class Direct2DSurface {
 public:
  virtual ~Direct2DSurface() = default;
  virtual void BeginDraw() = 0;
  virtual HRESULT EndDraw() = 0;
  // Colour channels from 0 to 1.
  virtual void Clear(float red, float green, float blue, float alpha) = 0;
  // An axis-aligned clip in the render target's antialias mode.
  virtual void PushAxisAlignedClip(const RECT& rect) = 0;
  virtual void PopAxisAlignedClip() = 0;
  // B8G8R8A8 premultiplied pixels at 96 x 96 DPI; null when it cannot be made.
  virtual std::unique_ptr<Direct2DBitmap> CreateBitmap(int width, int height, const void* pixels, int stride) = 0;
  // Opacity 1.0 with linear interpolation.
  virtual void DrawBitmap(Direct2DBitmap& bitmap, const RECT& destination, const RECT& source) = 0;
};

// The single-threaded Direct2D factory's render targets (B8G8R8A8, premultiplied alpha,
// default type, DPI, usage and feature level).
class Direct2DFactory {
 public:
  virtual ~Direct2DFactory() = default;
  // A DC render target bound to the device context and the rectangle.
  virtual std::unique_ptr<Direct2DSurface> CreateDcRenderTarget(HDC dc, const RECT& rect) = 0;
  // A window render target of the rectangle's width and height in pixels.
  virtual std::unique_ptr<Direct2DSurface> CreateWindowRenderTarget(HWND window, const RECT& rect) = 0;
};

// The system's factory (D2D1CreateFactory, single-threaded, no options); null where Direct2D is
// missing.
std::unique_ptr<Direct2DFactory> CreateSystemDirect2DFactory();

class Direct2DRenderTarget final : public RenderTarget {
 public:
  // Null unless ShouldUseDirect2D answers yes and the factory gives a render target.
  static std::shared_ptr<RenderTarget> CreateForDC(std::unique_ptr<Direct2DFactory> factory, HDC dc, const RECT& rect);
  static std::shared_ptr<RenderTarget> CreateForWindow(std::unique_ptr<Direct2DFactory> factory, HWND window,
                                                       const RECT& rect);
  // Binds to the device context of a GDI+ graphics object on the image, as CreateForDC does.
  static std::shared_ptr<RenderTarget> CreateForImage(std::unique_ptr<Direct2DFactory> factory, Gdiplus::Image* image,
                                                      const RECT& rect);

  Direct2DRenderTarget(std::unique_ptr<Direct2DFactory> factory, std::unique_ptr<Direct2DSurface> surface,
                       std::unique_ptr<Gdiplus::Graphics> graphics);
  ~Direct2DRenderTarget() override;

  HRESULT BeginDraw() override;
  HRESULT EndDraw() override;
  HRESULT Clear(DWORD color, bool blend) override;
  HRESULT FillRect(DWORD color, const RECT& rect, bool blend) override;
  HRESULT DrawImage(DibImage& image, const RECT& destination, const RECT& source) override;
  HRESULT DrawIcon(DibImage& image, const RECT& destination, const RECT& source) override;
  HDC GetDC() override;
  void ReleaseDC(HDC dc) override;

  std::size_t CachedBitmaps() const { return bitmaps_.size(); }

 private:
  // An image is known by its object and its pixels, so a regenerated image (new pixels behind the
  // same object or the same address) gets a bitmap of its own instead of the stale one.
  using BitmapKey = std::tuple<const DibImage*, const void*, int, int>;
  Direct2DBitmap* BitmapOf(DibImage& image);

  std::unique_ptr<Direct2DFactory> factory_;
  std::unique_ptr<Direct2DSurface> surface_;
  std::unique_ptr<Gdiplus::Graphics> graphics_;
  std::map<BitmapKey, std::unique_ptr<Direct2DBitmap>> bitmaps_;
};
