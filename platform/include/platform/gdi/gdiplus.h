// The GDI+ subset the system uses: start-up, bitmaps decoded from files, streams or memory (PNG,
// JPEG, GIF's first frame, BMP, ICO), pixel locking, encoders by MIME type (PNG, JPEG, BMP) into
// files, streams or memory, and drawing images into a DC or another image with scaling, fractional
// source rectangles and a colour matrix. Objects belong to the thread that
// uses them, as in GDI+.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/com/stream.h"
#include "platform/gdi/types.h"

namespace Gdiplus {

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};
using GpStatus = Status;

using ARGB = DWORD;
using REAL = float;
using PixelFormat = INT;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };
enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6 };
enum InterpolationMode {
  InterpolationModeInvalid = -1,
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};
enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };
enum PixelOffsetMode {
  PixelOffsetModeInvalid = -1,
  PixelOffsetModeDefault = 0,
  PixelOffsetModeHighSpeed = 1,
  PixelOffsetModeHighQuality = 2,
  PixelOffsetModeNone = 3,
  PixelOffsetModeHalf = 4,
};
enum WrapMode { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3, WrapModeClamp = 4 };
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };
enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
  ColorAdjustTypeCount = 5,
  ColorAdjustTypeAny = 6,
};

struct Rect {
  INT X = 0, Y = 0, Width = 0, Height = 0;
  Rect() = default;
  Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
};

struct Point {
  INT X = 0, Y = 0;
  Point() = default;
  Point(INT x, INT y) : X(x), Y(y) {}
};

struct PointF {
  REAL X = 0, Y = 0;
  PointF() = default;
  PointF(REAL x, REAL y) : X(x), Y(y) {}
};

enum RotateFlipType {
  RotateNoneFlipNone = 0,
  Rotate90FlipNone = 1,
  Rotate180FlipNone = 2,
  Rotate270FlipNone = 3,
  RotateNoneFlipX = 4,
  Rotate90FlipX = 5,
  Rotate180FlipX = 6,
  Rotate270FlipX = 7,
};

struct RectF {
  REAL X = 0, Y = 0, Width = 0, Height = 0;
  RectF() = default;
  RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
};

// Rows are red, green, blue, alpha and the translation; a colour (straight alpha, each channel
// from 0 to 1) is the row vector that multiplies the matrix.
struct ColorMatrix {
  REAL m[5][5];
};

struct BitmapData {
  UINT Width;
  UINT Height;
  INT Stride;
  INT PixelFormat;  // a Gdiplus::PixelFormat value
  void* Scan0;
  UINT_PTR Reserved;
};

class Color {
 public:
  Color() : argb_(0xFF000000) {}
  explicit Color(ARGB argb) : argb_(argb) {}
  Color(BYTE r, BYTE g, BYTE b) : argb_(0xFF000000u | (r << 16) | (g << 8) | b) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_((static_cast<ARGB>(a) << 24) | (r << 16) | (g << 8) | b) {}
  ARGB GetValue() const { return argb_; }
  BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
  BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
  BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
  BYTE GetB() const { return static_cast<BYTE>(argb_); }

 private:
  ARGB argb_;
};

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
  void* NotificationHook;
  void* NotificationUnhook;
};
TW_PLATFORM_API Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
TW_PLATFORM_API void GdiplusShutdown(ULONG_PTR token);

struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};
TW_PLATFORM_API Status GetImageEncodersSize(UINT* count, UINT* size);
TW_PLATFORM_API Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);

struct EncoderParameter {
  GUID Guid;
  ULONG NumberOfValues;
  ULONG Type;
  void* Value;
};
struct EncoderParameters {
  UINT Count;
  EncoderParameter Parameter[1];
};
// The quality parameter of the JPEG encoder (a ULONG of 0 to 100).
TW_PLATFORM_API extern const GUID EncoderQuality;

struct ImageData;
class Graphics;

// What an image is drawn through: its colour matrix and how the edges are sampled. Scaled
// drawing samples the source rectangle's own edge pixels for every wrap mode, which is what the
// tile-flip modes give at the edges. Belongs to the thread that uses it.
class ImageAttributes {
 public:
  ImageAttributes() = default;
  Status SetWrapMode(WrapMode wrap, const Color& = Color(), BOOL = FALSE) {
    if (wrap < WrapModeTile || wrap > WrapModeClamp) return lastStatus_ = InvalidParameter;
    wrap_ = wrap;
    return lastStatus_ = Ok;
  }
  // Only ColorAdjustTypeDefault and ColorAdjustTypeBitmap reach images; the gray flags are
  // not supported (NotImplemented).
  Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault) {
    if (!matrix || type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount) return lastStatus_ = InvalidParameter;
    if (flags != ColorMatrixFlagsDefault) return lastStatus_ = NotImplemented;
    if (type == ColorAdjustTypeDefault || type == ColorAdjustTypeBitmap) {
      matrix_ = *matrix;
      hasMatrix_ = true;
    }
    return lastStatus_ = Ok;
  }
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault) {
    if (type == ColorAdjustTypeDefault || type == ColorAdjustTypeBitmap) hasMatrix_ = false;
    return lastStatus_ = Ok;
  }
  // Pixels whose red, green and blue each lie between the two colours' are drawn transparent.
  Status SetColorKey(const Color& low, const Color& high, ColorAdjustType type = ColorAdjustTypeDefault) {
    if (type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount) return lastStatus_ = InvalidParameter;
    if (type == ColorAdjustTypeDefault || type == ColorAdjustTypeBitmap) {
      keyLow_ = low.GetValue();
      keyHigh_ = high.GetValue();
      hasKey_ = true;
    }
    return lastStatus_ = Ok;
  }
  Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault) {
    if (type == ColorAdjustTypeDefault || type == ColorAdjustTypeBitmap) hasKey_ = false;
    return lastStatus_ = Ok;
  }
  Status GetLastStatus() {
    Status s = lastStatus_;
    lastStatus_ = Ok;
    return s;
  }

 private:
  friend class Graphics;
  ARGB keyLow_ = 0;
  ARGB keyHigh_ = 0;
  bool hasKey_ = false;
  WrapMode wrap_ = WrapModeClamp;
  ColorMatrix matrix_{};
  bool hasMatrix_ = false;
  Status lastStatus_ = Ok;
};

class TW_PLATFORM_API Image {
 public:
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  static Image* FromFile(const WCHAR* file, BOOL useEmbeddedColorManagement = FALSE);
  static Image* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
  UINT GetWidth();
  UINT GetHeight();
  PixelFormat GetPixelFormat();
  Status GetLastStatus();
  Status Save(const WCHAR* file, const CLSID* encoder, const EncoderParameters* parameters = nullptr);
  // Writes the encoded picture at the stream's position; Win32Error when the stream refuses
  // the bytes or takes fewer of them.
  Status Save(IStream* stream, const CLSID* encoder, const EncoderParameters* parameters = nullptr);
  // Encodes into a byte vector.
  Status SaveToMemory(std::vector<BYTE>* out, const CLSID* encoder, const EncoderParameters* parameters = nullptr);
  // A new bitmap with a copy of the pixels in their format; null when memory runs out.
  Image* Clone();
  // Turns and mirrors the pixels in place; the width and height swap for the quarter turns.
  Status RotateFlip(RotateFlipType type);

 protected:
  Image();
  ImageData* data_;
  Status lastStatus_ = Ok;
  friend class Graphics;
};

class TW_PLATFORM_API Bitmap : public Image {
 public:
  explicit Bitmap(const WCHAR* file, BOOL useEmbeddedColorManagement = FALSE);
  // Decodes the bytes from the stream's position to its end at once, so the stream may go
  // away afterwards. InvalidParameter for a null stream, Win32Error when reading fails,
  // OutOfMemory for bytes that are no picture (as GDI+ answers).
  explicit Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  // Over the caller's pixels, which must outlive the bitmap.
  Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
  Bitmap(HBITMAP bitmap, HPALETTE palette);

  static Bitmap* FromFile(const WCHAR* file, BOOL useEmbeddedColorManagement = FALSE);
  static Bitmap* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
  static Bitmap* FromHBITMAP(HBITMAP bitmap, HPALETTE palette);
  // Decodes encoded bytes held in memory.
  static Bitmap* FromMemory(const void* data, std::size_t size);

  Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* locked);
  Status UnlockBits(BitmapData* locked);
  Status GetPixel(INT x, INT y, Color* color);
  Status SetPixel(INT x, INT y, const Color& color);
  // A new 32-bit DIB section of the picture over the background colour.
  Status GetHBITMAP(const Color& background, HBITMAP* bitmap);
  // A new icon of the picture with its alpha channel.
  Status GetHICON(HICON* icon);

 private:
  Bitmap();
  void Decode(const BYTE* data, std::size_t size);
};

// What text is filled with.
class TW_PLATFORM_API Brush {
 public:
  virtual ~Brush() = default;
  Status GetLastStatus() const { return lastStatus_; }

 protected:
  Status lastStatus_ = Ok;
};

class TW_PLATFORM_API SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color) : color_(color) {}
  Color GetColor() const { return color_; }

 private:
  Color color_;
};

// A font made from the one selected into a DC.
class TW_PLATFORM_API Font {
 public:
  explicit Font(HDC dc);
  Font(HDC dc, HFONT font);
  Status GetLastStatus() const { return lastStatus_; }
  const LOGFONTW& LogFont() const { return logFont_; }

 private:
  LOGFONTW logFont_{};
  Status lastStatus_ = Ok;
};

class TW_PLATFORM_API Graphics {
 public:
  explicit Graphics(HDC dc);
  explicit Graphics(Image* image);
  // Over a window's DC, taken here and given back when the Graphics goes.
  explicit Graphics(HWND window, BOOL icm = FALSE);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;
  static Graphics* FromHDC(HDC dc);
  static Graphics* FromImage(Image* image);
  static Graphics* FromHWND(HWND window, BOOL icm = FALSE);

  Status SetInterpolationMode(InterpolationMode mode);
  InterpolationMode GetInterpolationMode() const { return interpolation_; }
  Status SetCompositingMode(CompositingMode mode);
  CompositingMode GetCompositingMode() const { return compositing_; }
  // Kept and answered; sampling always takes pixel centres at half-pixel offsets.
  Status SetPixelOffsetMode(PixelOffsetMode mode);
  PixelOffsetMode GetPixelOffsetMode() const { return pixelOffset_; }
  Status Clear(const Color& color);
  Status DrawImage(Image* image, INT x, INT y);
  Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
  Status DrawImage(Image* image, const Rect& destination);
  Status DrawImage(Image* image, const Rect& destination, INT sx, INT sy, INT sw, INT sh, Unit unit,
                   const ImageAttributes* attributes = nullptr, void* callback = nullptr, void* callbackData = nullptr);
  // Fractional rectangles: the destination is rounded to whole pixels, the source is sampled
  // where it falls.
  Status DrawImage(Image* image, const RectF& destination);
  Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
  Status DrawImage(Image* image, const RectF& destination, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit,
                   const ImageAttributes* attributes = nullptr, void* callback = nullptr, void* callbackData = nullptr);
  // The destination is the parallelogram of the upper-left, upper-right and lower-left corners
  // (three points; any other count is NotImplemented, as in GDI+).
  Status DrawImage(Image* image, const Point* points, INT count);
  // The text at the point, its top-left corner, in the brush's colour (solid brushes only).
  Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin, const Brush* brush);
  // A DC over what the graphics draws into; for an image, a copy of its pixels that
  // ReleaseHDC writes back. One at a time.
  HDC GetHDC();
  void ReleaseHDC(HDC dc);
  Status GetLastStatus() const { return lastStatus_; }

 private:
  Status Draw(Image* image, INT dx, INT dy, INT dw, INT dh, double sx, double sy, double sw, double sh,
              const ImageAttributes* attributes = nullptr);
  HDC dc_ = nullptr;
  HWND window_ = nullptr;
  bool ownsDc_ = false;
  Image* image_ = nullptr;
  InterpolationMode interpolation_ = InterpolationModeBilinear;
  CompositingMode compositing_ = CompositingModeSourceOver;
  PixelOffsetMode pixelOffset_ = PixelOffsetModeDefault;
  Status lastStatus_ = Ok;
  HDC imageDc_ = nullptr;
  HBITMAP imageDcBitmap_ = nullptr;
  HGDIOBJ imageDcPrevious_ = nullptr;
};

}  // namespace Gdiplus

// The flat entry points that callers look up by name. A GpImage is the image object itself.
using GpImage = Gdiplus::Image;
using GpBitmap = Gdiplus::Bitmap;
// A new bitmap decoded from the stream (free it with GdipDisposeImage); on failure *bitmap is
// null and the answer says why.
TW_PLATFORM_API Gdiplus::Status GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
TW_PLATFORM_API Gdiplus::Status GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder,
                                                      const Gdiplus::EncoderParameters* parameters);
TW_PLATFORM_API Gdiplus::Status GdipDisposeImage(GpImage* image);
// The flat forms of the class operations: a new object is handed out only when it was made
// without error (the answer says why otherwise, *out null); null arguments give InvalidParameter.
using GpGraphics = Gdiplus::Graphics;
using GpRect = Gdiplus::Rect;
TW_PLATFORM_API Gdiplus::Status GdipLoadImageFromFile(const WCHAR* file, GpImage** image);
TW_PLATFORM_API Gdiplus::Status GdipCreateBitmapFromFile(const WCHAR* file, GpBitmap** bitmap);
TW_PLATFORM_API Gdiplus::Status GdipCreateBitmapFromHBITMAP(HBITMAP source, HPALETTE palette, GpBitmap** bitmap);
TW_PLATFORM_API Gdiplus::Status GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags,
                                                   Gdiplus::PixelFormat format, Gdiplus::BitmapData* locked);
TW_PLATFORM_API Gdiplus::Status GdipBitmapUnlockBits(GpBitmap* bitmap, Gdiplus::BitmapData* locked);
TW_PLATFORM_API Gdiplus::Status GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, Gdiplus::ARGB* color);
TW_PLATFORM_API Gdiplus::Status GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, Gdiplus::ARGB color);
TW_PLATFORM_API Gdiplus::Status GdipCreateFromHDC(HDC dc, GpGraphics** graphics);
TW_PLATFORM_API Gdiplus::Status GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
TW_PLATFORM_API Gdiplus::Status GdipDeleteGraphics(GpGraphics* graphics);
TW_PLATFORM_API Gdiplus::Status GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y);
TW_PLATFORM_API Gdiplus::Status GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width,
                                                   INT height);
TW_PLATFORM_API Gdiplus::Status GdipGetImageWidth(GpImage* image, UINT* width);
TW_PLATFORM_API Gdiplus::Status GdipGetImageHeight(GpImage* image, UINT* height);
TW_PLATFORM_API Gdiplus::Status GdipCreateHICONFromBitmap(GpBitmap* bitmap, HICON* icon);
TW_PLATFORM_API Gdiplus::Status GdipGetImageEncodersSize(UINT* count, UINT* size);
TW_PLATFORM_API Gdiplus::Status GdipGetImageEncoders(UINT count, UINT size, Gdiplus::ImageCodecInfo* encoders);

namespace tw {
// Decodes one entry of an icon file: the entry whose size is nearest to the size asked for
// (the largest for 0), PNG-compressed entries included. Pixels are 0xAARRGGBB, straight alpha,
// top row first. Any thread.
TW_PLATFORM_API bool DecodeIconEntry(const BYTE* data, std::size_t size, int width, int height, int* outWidth,
                                     int* outHeight, std::vector<std::uint32_t>* pixels);
}  // namespace tw
