// The core's in-memory picture: a 32-bit top-down DIB section selected into a memory DC of its
// own, with a GDI+ bitmap and graphics over the very same pixels, so that GDI, GDI+ and the
// core's own pixel loops all draw into one buffer. Pixels are B, G, R, A words with
// premultiplied alpha. Used on the thread that made it; not copyable (callers share it through
// std::shared_ptr). Owns the bitmap, the DC and the GDI+ objects, except after AttachDc, where
// the DC and its bitmap stay the caller's.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/com.h"
#include "platform/gdi.h"

class YzIMemory;

class DibImage {
 public:
  DibImage();
  ~DibImage();
  DibImage(const DibImage&) = delete;
  DibImage& operator=(const DibImage&) = delete;

  void Reset();
  // A 0 width or height becomes 1; the pixels start as transparent black.
  void Create(int width, int height);
  // Wraps the 32-bit DIB section selected in a caller's memory DC, which stays the caller's.
  void AttachDc(HDC memoryDc);

  // A missing file gives E_INVALIDARG and an empty one E_FAIL; a file that does not decode
  // still gives S_OK (and a 1 x 1 transparent image), while the Direct form reports E_FAIL.
  // ".ico" files are loaded as 16 x 16 icons.
  HRESULT LoadFile(const WCHAR* path);
  // With `maxSide`, an image wider or taller than that gives E_FAIL before its pixels are
  // drawn: for images from outside, whose size is theirs to choose.
  HRESULT LoadFileDirect(const WCHAR* path, int maxSide = 0);
  // Encoded image bytes (PNG, JPEG, GIF, BMP, ICO).
  void LoadMemory(const void* data, std::size_t size);
  // The bytes of a memory value object; a null object or one whose size cannot be read loads
  // nothing (a 1 x 1 transparent image).
  void LoadMemory(YzIMemory* memory);
  // Decodes from the stream's current position; a null stream does nothing.
  void LoadStream(IStream* stream);
  HRESULT LoadStreamDirect(IStream* stream);
  HRESULT LoadIconFile(const WCHAR* path);

  // Encodes with the GDI+ encoder of the MIME type; a width and height of 0 keep the image's
  // size, anything else resamples to width x height (a 0 becomes 1).
  HRESULT SaveFile(const WCHAR* path, const WCHAR* mimeType, int width, int height);
  // Encodes into `out`, resampled to width x height unless both are 0: the image less `inset`
  // pixels at its right and bottom, cropped to the target's proportions (centred horizontally,
  // from the top) with `crop`, else scaled to the target's width keeping its proportions.
  HRESULT SaveStream(std::vector<BYTE>* out, const WCHAR* mimeType, int width, int height, bool crop, int inset);
  // The same, handed out as a new memory value object (E_POINTER for a null out).
  HRESULT SaveStream(YzIMemory** out, const WCHAR* mimeType, int width, int height, bool crop, int inset);

  // Sets every pixel of the rectangle, cut to the image, to `pixel`. Always true.
  static bool FillRect(DibImage* image, int x, int y, int width, int height, DWORD pixel);

  // A 32-bit top-down DIB section of the caller's with a copy of the pixels, for a handle or a
  // layered window to own; null while empty or when it cannot be made.
  HBITMAP CopyToBitmap() const;

  // The CImage's bitmap: the DIB section this object made, null while empty or attached.
  HBITMAP image = nullptr;
  BYTE* bits = nullptr;  // top row first
  int width = 0;
  int height = 0;
  int stride = 0;
  HDC dc = nullptr;
  std::unique_ptr<Gdiplus::Bitmap> bitmap;  // PixelFormat32bppPARGB over `bits`
  std::unique_ptr<Gdiplus::Graphics> graphics;

 private:
  void ReleaseAll();
  void BuildGdiplus();
  HRESULT DecodeStream(IStream* stream, int maxSide = 0);
  HRESULT SaveResampledTo(IStream* stream, const CLSID& encoder, int width, int height, bool crop, int inset);

  // Keeps GDI+ started while any image lives.
  struct GdiplusUser {
    GdiplusUser();
    ~GdiplusUser();
    GdiplusUser(const GdiplusUser&) = delete;
    GdiplusUser& operator=(const GdiplusUser&) = delete;
  } gdiplusUser_;
};

// The first GDI+ encoder whose MIME type equals `mimeType` exactly.
bool GetImageEncoderClsid(const WCHAR* mimeType, CLSID* clsid);

// Where SaveStream reads from and draws to when it resamples an image of imageWidth x
// imageHeight into width x height (both positive) with the crop flag and inset.
struct ImageResampleGeometry {
  double sourceX, sourceY, sourceWidth, sourceHeight;
  int destinationWidth, destinationHeight;
};
ImageResampleGeometry ComputeSaveStreamGeometry(int imageWidth, int imageHeight, int width, int height, bool crop,
                                                int inset);
