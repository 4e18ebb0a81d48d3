#include "framework/Graphics.h"

#include <cstring>
#include <stdexcept>

#include "platform/gdi/gdiplus.h"
#include "platform/utf16.h"

TBitmap::~TBitmap() { Release(); }

void TBitmap::Release() {
  if (dc_) {
    SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  bits_ = nullptr;
  dc_ = nullptr;
  oldBitmap_ = nullptr;
  width_ = height_ = 0;
}

void TBitmap::SetSize(int width, int height) {
  Release();
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  handle_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!handle_ || !bits) {
    Release();
    return;
  }
  bits_ = static_cast<DWORD*>(bits);
  width_ = width;
  height_ = height;
  std::memset(bits_, 0, std::size_t(width) * std::size_t(height) * 4);
}

HDC TBitmap::Canvas() {
  if (!dc_ && handle_) {
    dc_ = CreateCompatibleDC(nullptr);
    oldBitmap_ = SelectObject(dc_, handle_);
  }
  return dc_;
}

DWORD* TBitmap::ScanLine(int row) const {
  return bits_ && row >= 0 && row < height_ ? bits_ + std::size_t(row) * std::size_t(width_) : nullptr;
}

std::unique_ptr<TBitmap> TBitmap::Copy() const {
  auto copy = std::make_unique<TBitmap>(width_, height_);
  if (bits_ && !copy->Empty()) std::memcpy(copy->bits_, bits_, std::size_t(width_) * std::size_t(height_) * 4);
  return copy;
}

void TPngImage::LoadFromFile(const std::u16string& fileName) {
  bitmap_.reset();
  std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromFile(fileName.c_str()));
  if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok || decoded->GetWidth() == 0)
    throw std::runtime_error("no picture in " + tw::Utf16ToUtf8(fileName));
  const int width = int(decoded->GetWidth()), height = int(decoded->GetHeight());
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData locked{};
  if (decoded->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppPARGB, &locked) != Gdiplus::Ok)
    throw std::runtime_error("cannot read the pixels of " + tw::Utf16ToUtf8(fileName));
  auto bitmap = std::make_unique<TBitmap>(width, height);
  for (int row = 0; row < height && !bitmap->Empty(); ++row)
    std::memcpy(bitmap->ScanLine(row), static_cast<const BYTE*>(locked.Scan0) + std::ptrdiff_t(row) * locked.Stride,
                std::size_t(width) * 4);
  decoded->UnlockBits(&locked);
  if (bitmap->Empty()) throw std::runtime_error("out of memory for " + tw::Utf16ToUtf8(fileName));
  bitmap_ = std::move(bitmap);
}

void TPngImage::Draw(HDC dc, int x, int y) const {
  if (Empty()) return;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, Width(), Height(), bitmap_->Canvas(), 0, 0, Width(), Height(), blend);
}

void TPngImage::StretchDraw(HDC dc, const RECT& rect) const {
  if (Empty() || rect.right <= rect.left || rect.bottom <= rect.top) return;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, bitmap_->Canvas(), 0, 0, Width(),
             Height(), blend);
}
