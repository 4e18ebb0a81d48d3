// The module's small picture toolkit: a bitmap (a 32-bit top-down DIB section with a device
// context of its own) and a PNG image decoded into such a bitmap with its alpha. Used on the
// thread that made them.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi.h"

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height) { SetSize(width, height); }
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // New, zeroed pixels; a side of 0 or below leaves no pixels.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return !handle_; }
  HBITMAP Handle() const { return handle_; }
  // A memory device context with the bitmap selected, made on first use.
  HDC Canvas();
  // Rows of Width() pixels, BGRA, top row first; null outside the bitmap.
  DWORD* ScanLine(int row) const;
  std::unique_ptr<TBitmap> Copy() const;

 private:
  void Release();

  HBITMAP handle_ = nullptr;
  DWORD* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  int width_ = 0, height_ = 0;
};

class TPngImage {
 public:
  // std::runtime_error when the file is missing or holds no picture; the image is then empty.
  void LoadFromFile(const std::u16string& fileName);
  bool Empty() const { return !bitmap_ || bitmap_->Empty(); }
  int Width() const { return bitmap_ ? bitmap_->Width() : 0; }
  int Height() const { return bitmap_ ? bitmap_->Height() : 0; }
  // Premultiplied BGRA, as AlphaBlend takes it; null while empty.
  TBitmap* Bitmap() const { return bitmap_.get(); }
  // Takes premultiplied BGRA pixels as the picture.
  void Assign(std::unique_ptr<TBitmap> bitmap) { bitmap_ = std::move(bitmap); }
  // A copy of the other picture (empty for an empty one).
  void Assign(const TPngImage& other) { bitmap_ = other.bitmap_ ? other.bitmap_->Copy() : nullptr; }
  // Blends the picture at (x, y) with its alpha.
  void Draw(HDC dc, int x, int y) const;
  // Blends the picture stretched over the rectangle; nothing for an empty or inverted one.
  void StretchDraw(HDC dc, const RECT& rect) const;

 private:
  std::unique_ptr<TBitmap> bitmap_;
};
