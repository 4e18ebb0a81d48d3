// The flat GDI+ functions (Gdip*) over the classes, for callers that hold images and graphics
// by pointer.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include "gdi/GdiCodec.h"
#include "gdi/GdiInternal.h"
#include "gdi/GdiPlusImageData.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

// Thin wrappers turn C-style calls into method calls on Gdiplus objects, testing pointers for null
// before they use them and passing the method's status back. The creating functions set the output
// pointer to null first, build the object with a non-throwing new, and hand it out only if its
// GetLastStatus is Ok. A caller therefore gets either an object with Ok, or null with an error.
// What is handed out belongs to the caller: images end in GdipDisposeImage and graphics in
// GdipDeleteGraphics.
Gdiplus::Status GdipCreateHICONFromBitmap(GpBitmap* bitmap, HICON* icon) {
  if (!bitmap || !icon) return Gdiplus::InvalidParameter;
  return bitmap->GetHICON(icon);
}

Gdiplus::Status GdipGetImageWidth(GpImage* image, UINT* width) {
  if (!image || !width) return Gdiplus::InvalidParameter;
  *width = image->GetWidth();
  return Gdiplus::Ok;
}
Gdiplus::Status GdipGetImageHeight(GpImage* image, UINT* height) {
  if (!image || !height) return Gdiplus::InvalidParameter;
  *height = image->GetHeight();
  return Gdiplus::Ok;
}

Gdiplus::Status GdipGetImageEncodersSize(UINT* count, UINT* size) { return Gdiplus::GetImageEncodersSize(count, size); }
Gdiplus::Status GdipGetImageEncoders(UINT count, UINT size, Gdiplus::ImageCodecInfo* encoders) {
  return Gdiplus::GetImageEncoders(count, size, encoders);
}

Gdiplus::Status GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
  if (!bitmap) return Gdiplus::InvalidParameter;
  *bitmap = nullptr;
  // The output is cleared before the stream is tested, so a caller that ignores the status still
  // finds null and not a stale pointer.
  if (!stream) return Gdiplus::InvalidParameter;
  // A constructor cannot return an error, so it leaves one in the object, read back below; a
  // failed allocation gives null here instead of throwing.
  auto* made = new (std::nothrow) Gdiplus::Bitmap(stream);
  if (!made) return Gdiplus::OutOfMemory;
  Gdiplus::Status status = made->GetLastStatus();
  if (status != Gdiplus::Ok) {
    delete made;
    return status;
  }
  *bitmap = made;
  return Gdiplus::Ok;
}

Gdiplus::Status GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder,
                                      const Gdiplus::EncoderParameters* parameters) {
  if (!image) return Gdiplus::InvalidParameter;
  return image->Save(stream, encoder, parameters);
}

Gdiplus::Status GdipDisposeImage(GpImage* image) {
  if (!image) return Gdiplus::InvalidParameter;
  delete image;
  return Gdiplus::Ok;
}

namespace {
// Hands out a new object only when it was made without error.
template <class T>
Gdiplus::Status HandOut(T* made, T** out) {
  // The null test comes first because callers pass the result of a nothrow new straight in. On
  // failure the object is deleted here and *out is left alone, which is why the callers set it to
  // null beforehand.
  if (!made) return Gdiplus::OutOfMemory;
  Gdiplus::Status status = made->GetLastStatus();
  if (status != Gdiplus::Ok) {
    delete made;
    return status;
  }
  *out = made;
  return Gdiplus::Ok;
}
}  // namespace

Gdiplus::Status GdipLoadImageFromFile(const WCHAR* file, GpImage** image) {
  if (!image) return Gdiplus::InvalidParameter;
  *image = nullptr;
  if (!file) return Gdiplus::InvalidParameter;
  // A GpBitmap** cannot stand in for a GpImage**, so the result lands in a local first. When
  // creation fails the local is null, and the copy after the call keeps *image null as well.
  GpBitmap* bitmap = nullptr;
  Gdiplus::Status status = GdipCreateBitmapFromFile(file, &bitmap);
  *image = bitmap;
  return status;
}

Gdiplus::Status GdipCreateBitmapFromFile(const WCHAR* file, GpBitmap** bitmap) {
  if (!bitmap) return Gdiplus::InvalidParameter;
  *bitmap = nullptr;
  if (!file) return Gdiplus::InvalidParameter;
  return HandOut(new (std::nothrow) Gdiplus::Bitmap(file), bitmap);
}

Gdiplus::Status GdipCreateBitmapFromHBITMAP(HBITMAP source, HPALETTE palette, GpBitmap** bitmap) {
  if (!bitmap) return Gdiplus::InvalidParameter;
  *bitmap = nullptr;
  return HandOut(new (std::nothrow) Gdiplus::Bitmap(source, palette), bitmap);
}

Gdiplus::Status GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, Gdiplus::PixelFormat format,
                                   Gdiplus::BitmapData* locked) {
  if (!bitmap) return Gdiplus::InvalidParameter;
  return bitmap->LockBits(rect, flags, format, locked);
}

Gdiplus::Status GdipBitmapUnlockBits(GpBitmap* bitmap, Gdiplus::BitmapData* locked) {
  if (!bitmap) return Gdiplus::InvalidParameter;
  return bitmap->UnlockBits(locked);
}

Gdiplus::Status GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, Gdiplus::ARGB* color) {
  if (!bitmap || !color) return Gdiplus::InvalidParameter;
  Gdiplus::Color c;
  Gdiplus::Status status = bitmap->GetPixel(x, y, &c);
  // The caller's colour is written only on success; a position that GetPixel refuses leaves it as
  // it was.
  if (status == Gdiplus::Ok) *color = c.GetValue();
  return status;
}

Gdiplus::Status GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, Gdiplus::ARGB color) {
  if (!bitmap) return Gdiplus::InvalidParameter;
  return bitmap->SetPixel(x, y, Gdiplus::Color(color));
}

Gdiplus::Status GdipCreateFromHDC(HDC dc, GpGraphics** graphics) {
  if (!graphics) return Gdiplus::InvalidParameter;
  *graphics = nullptr;
  if (!dc) return Gdiplus::OutOfMemory;  // what GDI+ answers for a null DC
  return HandOut(new (std::nothrow) Gdiplus::Graphics(dc), graphics);
}

Gdiplus::Status GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  if (!graphics) return Gdiplus::InvalidParameter;
  *graphics = nullptr;
  if (!image) return Gdiplus::InvalidParameter;
  // The Graphics keeps the image's pointer and draws into its pixels, so the image has to outlive
  // it.
  return HandOut(new (std::nothrow) Gdiplus::Graphics(image), graphics);
}

Gdiplus::Status GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return Gdiplus::InvalidParameter;
  delete graphics;
  return Gdiplus::Ok;
}

Gdiplus::Status GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y) {
  if (!graphics || !image) return Gdiplus::InvalidParameter;
  return graphics->DrawImage(image, x, y);
}

Gdiplus::Status GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height) {
  if (!graphics || !image) return Gdiplus::InvalidParameter;
  return graphics->DrawImage(image, x, y, width, height);
}
