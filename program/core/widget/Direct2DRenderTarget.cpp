/*
 * Draws through a Direct2D surface and reports every failure as an HRESULT, so that the renderer
 * can change to GDI. The Create functions return a target only when the factory, the surface and
 * the GDI+ graphics object were all made, and null otherwise. Drawing calls go to the surface, and
 * images pass through a cache of Direct2D bitmaps. GDI work borrows the device context of the
 * graphics object between GetDC and ReleaseDC.
 */
#include "Direct2DRenderTarget.h"

#include "Direct2DProbe.h"

namespace {

// A processor fault inside Direct2D (a graphics driver) cannot be caught here as Windows'
// structured exceptions would; what can fail, a thrown C++ exception, gives E_FAIL, and the
// renderer falls back to its GDI target.
template <class Call>
HRESULT Guarded(Call call) {
  try {
    return call();
  } catch (...) {
    return E_FAIL;
  }
}

// Index 0 is the low byte, and 0 to 255 becomes 0 to 1: Channel(0x332211FF, 0) is 1.0.
float Channel(DWORD color, int index) { return float((color >> (8 * index)) & 0xFF) / 255.0f; }

}  // namespace

std::unique_ptr<Direct2DFactory> CreateSystemDirect2DFactory() {
  // Direct2D's interfaces do not exist on this platform (D2D1CreateFactory answers E_NOTIMPL):
  // there is no system factory to wrap.
  return nullptr;
}

std::shared_ptr<RenderTarget> Direct2DRenderTarget::CreateForDC(std::unique_ptr<Direct2DFactory> factory, HDC dc,
                                                                const RECT& rect) {
  // Declared outside the guarded call, whose result is dropped: a refusal or an exception leaves
  // it null, and that null is how the caller learns of the failure.
  std::shared_ptr<RenderTarget> target;
  Guarded([&]() -> HRESULT {
    if (!factory || !dc || !ShouldUseDirect2D()) return E_FAIL;
    auto graphics = std::make_unique<Gdiplus::Graphics>(dc);
    auto surface = factory->CreateDcRenderTarget(dc, rect);
    if (!surface) return E_FAIL;
    target = std::make_shared<Direct2DRenderTarget>(std::move(factory), std::move(surface), std::move(graphics));
    return S_OK;
  });
  return target;
}

std::shared_ptr<RenderTarget> Direct2DRenderTarget::CreateForWindow(std::unique_ptr<Direct2DFactory> factory,
                                                                    HWND window, const RECT& rect) {
  std::shared_ptr<RenderTarget> target;
  Guarded([&]() -> HRESULT {
    if (!factory || !window || !ShouldUseDirect2D()) return E_FAIL;
    auto graphics = std::make_unique<Gdiplus::Graphics>(window, FALSE);
    auto surface = factory->CreateWindowRenderTarget(window, rect);
    if (!surface) return E_FAIL;
    target = std::make_shared<Direct2DRenderTarget>(std::move(factory), std::move(surface), std::move(graphics));
    return S_OK;
  });
  return target;
}

std::shared_ptr<RenderTarget> Direct2DRenderTarget::CreateForImage(std::unique_ptr<Direct2DFactory> factory,
                                                                   Gdiplus::Image* image, const RECT& rect) {
  if (!image) return nullptr;
  Gdiplus::Graphics onImage(image);
  HDC dc = onImage.GetHDC();
  std::shared_ptr<RenderTarget> target = dc ? CreateForDC(std::move(factory), dc, rect) : nullptr;
  if (dc) onImage.ReleaseHDC(dc);
  return target;
}

Direct2DRenderTarget::Direct2DRenderTarget(std::unique_ptr<Direct2DFactory> factory,
                                           std::unique_ptr<Direct2DSurface> surface,
                                           std::unique_ptr<Gdiplus::Graphics> graphics)
    : factory_(std::move(factory)), surface_(std::move(surface)), graphics_(std::move(graphics)) {}

// Goes from the dependent objects to their makers: the bitmaps were made by the surface and the
// surface by the factory, so each must go before its maker.
Direct2DRenderTarget::~Direct2DRenderTarget() {
  ConfirmDirect2DWorks();
  bitmaps_.clear();
  graphics_.reset();
  surface_.reset();
  factory_.reset();
}

HRESULT Direct2DRenderTarget::BeginDraw() {
  return Guarded([&] {
    surface_->BeginDraw();
    return S_OK;
  });
}

HRESULT Direct2DRenderTarget::EndDraw() {
  return Guarded([&] {
    surface_->EndDraw();
    ConfirmDirect2DWorks();
    return S_OK;
  });
}

HRESULT Direct2DRenderTarget::Clear(DWORD color, bool blend) {
  return Guarded([&] {
    // Without `blend` the surface is made fully transparent first. A colour whose alpha is 0 adds
    // nothing after that, so it erases without `blend` and changes nothing with it. 0x332211FF
    // clears to opaque red 0x11, green 0x22, blue 0x33.
    if (!blend) surface_->Clear(0, 0, 0, 0);
    // Memory order alpha, red, green, blue: the word's low byte is alpha.
    if (Channel(color, 0) != 0) surface_->Clear(Channel(color, 1), Channel(color, 2), Channel(color, 3), Channel(color, 0));
    return S_OK;
  });
}

HRESULT Direct2DRenderTarget::FillRect(DWORD color, const RECT& rect, bool blend) {
  return Guarded([&] {
    // Clear covers the whole surface, and the clip limits it to the rectangle. Clear turns its own
    // exceptions into a result, so the clip is popped also after a failure and pushes and pops
    // stay paired.
    surface_->PushAxisAlignedClip(rect);
    const HRESULT cleared = Clear(color, blend);
    surface_->PopAxisAlignedClip();
    return cleared;
  });
}

// Finds the image's Direct2D bitmap or makes it on first use. A failure is not stored, so the next
// draw tries again. Entries stay until the target is destroyed, also those of pixels that an image
// no longer has.
Direct2DBitmap* Direct2DRenderTarget::BitmapOf(DibImage& image) {
  const BitmapKey key{&image, image.bits, image.width, image.height};
  if (auto found = bitmaps_.find(key); found != bitmaps_.end()) return found->second.get();
  if (!image.bitmap) return nullptr;
  Gdiplus::BitmapData locked{};
  const Gdiplus::Rect all(0, 0, INT(image.bitmap->GetWidth()), INT(image.bitmap->GetHeight()));
  // Asking for PARGB makes GDI+ hand out premultiplied pixels whatever the bitmap's own format, as
  // CreateBitmap expects them.
  if (image.bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppPARGB, &locked) != Gdiplus::Ok)
    return nullptr;
  auto bitmap = surface_->CreateBitmap(INT(locked.Width), INT(locked.Height), locked.Scan0, locked.Stride);
  // Unlocked before the result is checked, so that a refused bitmap doesn't leave the image
  // locked.
  image.bitmap->UnlockBits(&locked);
  if (!bitmap) return nullptr;
  return (bitmaps_[key] = std::move(bitmap)).get();
}

HRESULT Direct2DRenderTarget::DrawImage(DibImage& image, const RECT& destination, const RECT& source) {
  return Guarded([&] {
    Direct2DBitmap* bitmap = BitmapOf(image);
    // This failure makes DrawCommandRenderer::Dispatch drop the whole target and repeat the draw
    // on its GDI target.
    if (!bitmap) return E_FAIL;
    surface_->DrawBitmap(*bitmap, destination, source);
    return S_OK;
  });
}

HRESULT Direct2DRenderTarget::DrawIcon(DibImage& image, const RECT& destination, const RECT& source) {
  return DrawImage(image, destination, source);
}

// GDI+ refuses other work on the graphics object until the context is given back, so each GetDC
// needs its ReleaseDC.
HDC Direct2DRenderTarget::GetDC() { return graphics_ ? graphics_->GetHDC() : nullptr; }

void Direct2DRenderTarget::ReleaseDC(HDC dc) {
  if (graphics_ && dc) graphics_->ReleaseHDC(dc);
}
