#include "RenderTarget.h"

#include <algorithm>
#include <cstring>

#include "core_library/DibBlit.h"
#include "platform/user.h"

namespace {

BYTE Premultiply(BYTE channel, BYTE alpha) { return static_cast<BYTE>((channel * alpha + 127) / 255); }

// Sets or blends every pixel of the part of `rect` that lies on the image.
void PaintPixels(DibImage& image, const RECT& rect, DWORD pixel, bool blend) {
  const int left = std::max<int>(rect.left, 0), top = std::max<int>(rect.top, 0);
  const int right = std::min<int>(rect.right, image.width), bottom = std::min<int>(rect.bottom, image.height);
  if (!image.bits || left >= right || top >= bottom) return;
  const BYTE* src = reinterpret_cast<const BYTE*>(&pixel);
  const int inverse = 255 - src[3];
  for (int y = top; y < bottom; ++y) {
    BYTE* p = image.bits + static_cast<size_t>(y) * image.stride + static_cast<size_t>(left) * 4;
    for (int x = left; x < right; ++x, p += 4) {
      if (!blend) {
        std::memcpy(p, &pixel, 4);
        continue;
      }
      for (int c = 0; c < 4; ++c) p[c] = static_cast<BYTE>(src[c] + (p[c] * inverse + 127) / 255);
    }
  }
}

// The surface is a DIB: GDI, GDI+ and the pixel loops all reach the same pixels through it.
class GdiRenderTarget : public RenderTarget {
 public:
  HRESULT BeginDraw() override { return S_OK; }
  HRESULT EndDraw() override { return S_OK; }
  HRESULT Clear(DWORD color, bool blend) override {
    PaintPixels(*surface_, RECT{0, 0, surface_->width, surface_->height}, PremultipliedPixel(color), blend);
    return S_OK;
  }
  HRESULT FillRect(DWORD color, const RECT& rect, bool blend) override {
    PaintPixels(*surface_, rect, PremultipliedPixel(color), blend);
    return S_OK;
  }
  HRESULT DrawImage(DibImage& image, const RECT& destination, const RECT& source) override {
    if (surface_->bits && image.bits) {
      DrawImageScaled(surface_, destination, &image, source, true, false);
      return S_OK;
    }
    if (!surface_->graphics || !image.bitmap) return E_FAIL;
    Gdiplus::Status drawn = surface_->graphics->DrawImage(
        image.bitmap.get(),
        Gdiplus::Rect(destination.left, destination.top, destination.right - destination.left,
                      destination.bottom - destination.top),
        source.left, source.top, source.right - source.left, source.bottom - source.top, Gdiplus::UnitPixel);
    return drawn == Gdiplus::Ok ? S_OK : E_FAIL;
  }
  HRESULT DrawIcon(DibImage& image, const RECT& destination, const RECT& source) override {
    const bool wholeSquare = source.left == 0 && source.top == 0 && source.right == source.bottom;
    if (surface_->graphics && image.bitmap && wholeSquare) {
      Gdiplus::Graphics& g = *surface_->graphics;
      const Gdiplus::InterpolationMode previous = g.GetInterpolationMode();
      g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
      Gdiplus::Status drawn = g.DrawImage(
          image.bitmap.get(), Gdiplus::Rect(destination.left, destination.top, destination.right - destination.left,
                                            destination.bottom - destination.top));
      g.SetInterpolationMode(previous);
      if (drawn == Gdiplus::Ok) return S_OK;
    }
    return DrawImage(image, destination, source);
  }
  HDC GetDC() override { return surface_->dc; }
  void ReleaseDC(HDC) override {}
  std::optional<RECT> Bounds() const override { return RECT{0, 0, surface_->width, surface_->height}; }

 protected:
  DibImage* surface_ = nullptr;
};

class DcTarget : public GdiRenderTarget {
 public:
  explicit DcTarget(HDC dc) {
    attached_.AttachDc(dc);
    surface_ = &attached_;
  }
  bool Ready() const { return attached_.bits != nullptr; }

 private:
  DibImage attached_;
};

// A window's device context draws onto the window's surface, which is no DIB of ours: the
// paint goes into a buffer of the client area that starts from what the window shows and is
// copied onto the window when the frame ends.
class WindowTarget final : public GdiRenderTarget {
 public:
  explicit WindowTarget(HWND window) : window_(window) {
    FitClientArea();
    surface_ = &buffer_;
  }
  bool Ready() const { return buffer_.bits && buffer_.dc; }
  HRESULT BeginDraw() override {
    FitClientArea();  // the window may have been resized since the last frame
    return Copy(false);
  }
  HRESULT EndDraw() override { return Copy(true); }

 private:
  void FitClientArea() {
    RECT client{};
    GetClientRect(window_, &client);
    const int width = std::max<int>(client.right - client.left, 1);
    const int height = std::max<int>(client.bottom - client.top, 1);
    if (!buffer_.bits || buffer_.width != width || buffer_.height != height) buffer_.Create(width, height);
  }
  HRESULT Copy(bool toWindow) {
    HDC dc = ::GetDC(window_);
    if (!dc) return E_FAIL;
    const BOOL copied = toWindow ? BitBlt(dc, 0, 0, buffer_.width, buffer_.height, buffer_.dc, 0, 0, SRCCOPY)
                                 : BitBlt(buffer_.dc, 0, 0, buffer_.width, buffer_.height, dc, 0, 0, SRCCOPY);
    ::ReleaseDC(window_, dc);
    return copied ? S_OK : E_FAIL;
  }
  HWND window_;
  DibImage buffer_;
};

class ImageTarget final : public GdiRenderTarget {
 public:
  explicit ImageTarget(DibImage& image) { surface_ = &image; }
};

class BitmapTarget final : public GdiRenderTarget {
 public:
  explicit BitmapTarget(Gdiplus::Bitmap* bitmap) : bitmap_(bitmap) {
    copy_.Create(static_cast<int>(bitmap->GetWidth()), static_cast<int>(bitmap->GetHeight()));
    surface_ = &copy_;
  }
  bool Ready() const { return copy_.bits && copy_.graphics; }
  HRESULT BeginDraw() override { return Copy(*copy_.graphics, bitmap_); }
  HRESULT EndDraw() override {
    Gdiplus::Graphics back(bitmap_);
    return Copy(back, copy_.bitmap.get());
  }

 private:
  HRESULT Copy(Gdiplus::Graphics& to, Gdiplus::Bitmap* from) {
    to.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    Gdiplus::Status drawn = to.DrawImage(from, 0, 0, copy_.width, copy_.height);
    to.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    return drawn == Gdiplus::Ok ? S_OK : E_FAIL;
  }
  Gdiplus::Bitmap* bitmap_;
  DibImage copy_;
};

}  // namespace

DWORD PremultipliedPixel(DWORD color) {
  BYTE in[4];
  std::memcpy(in, &color, 4);  // alpha, red, green, blue
  const BYTE out[4] = {Premultiply(in[3], in[0]), Premultiply(in[2], in[0]), Premultiply(in[1], in[0]), in[0]};
  DWORD pixel = 0;
  std::memcpy(&pixel, out, 4);
  return pixel;
}

std::shared_ptr<RenderTarget> CreateGdiDcTarget(HDC dc) {
  if (!dc) return nullptr;
  auto target = std::make_shared<DcTarget>(dc);
  if (!target->Ready()) return nullptr;
  return target;
}

std::shared_ptr<RenderTarget> CreateGdiWindowTarget(HWND window) {
  HDC dc = window && IsWindow(window) ? ::GetDC(window) : nullptr;
  if (!dc) return nullptr;
  ::ReleaseDC(window, dc);
  auto target = std::make_shared<WindowTarget>(window);
  if (!target->Ready()) return nullptr;
  return target;
}

std::shared_ptr<RenderTarget> CreateGdiImageTarget(DibImage& image) {
  if (!image.bits) return nullptr;
  return std::make_shared<ImageTarget>(image);
}

std::shared_ptr<RenderTarget> CreateGdiBitmapTarget(Gdiplus::Bitmap* bitmap) {
  if (!bitmap || !bitmap->GetWidth() || !bitmap->GetHeight()) return nullptr;
  auto target = std::make_shared<BitmapTarget>(bitmap);
  if (!target->Ready()) return nullptr;
  return target;
}
