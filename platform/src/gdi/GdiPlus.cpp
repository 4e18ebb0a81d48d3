// The GDI+ subset: images as 32-bit pixel buffers (owned or the caller's), pixel locking with
// conversion between straight and premultiplied alpha, encoders by CLSID, and image drawing
// into DCs and images with nearest, bilinear or box sampling.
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
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace Gdiplus {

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

namespace {

inline std::uint32_t Div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

std::uint32_t Premultiply(std::uint32_t p) {
  std::uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  return (a << 24) | (Div255(((p >> 16) & 0xFF) * a) << 16) | (Div255(((p >> 8) & 0xFF) * a) << 8) | Div255((p & 0xFF) * a);
}

std::uint32_t Unpremultiply(std::uint32_t p) {
  std::uint32_t a = p >> 24;
  if (a == 255 || a == 0) return a == 0 ? 0 : p;
  auto channel = [&](int shift) { return std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
  return (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// Pixels in and out of a format, through premultiplied ARGB.
std::uint32_t ToPremultiplied(std::uint32_t p, PixelFormat f) {
  if (f == PixelFormat32bppPARGB) return p;
  if (f == PixelFormat32bppRGB) return p | 0xFF000000u;
  return Premultiply(p);
}
std::uint32_t FromPremultiplied(std::uint32_t p, PixelFormat f) {
  if (f == PixelFormat32bppPARGB) return p;
  if (f == PixelFormat32bppRGB) return p | 0xFF000000u;
  return Unpremultiply(p);
}

std::uint32_t Convert(std::uint32_t p, PixelFormat from, PixelFormat to) {
  if (from == to) return from == PixelFormat32bppRGB ? p | 0xFF000000u : p;
  return FromPremultiplied(ToPremultiplied(p, from), to);
}

bool SupportedFormat(PixelFormat f) {
  return f == PixelFormat32bppARGB || f == PixelFormat32bppPARGB || f == PixelFormat32bppRGB;
}

constexpr GUID kBmpEncoder{0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kJpegEncoder{0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kPngEncoder{0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kBmpFormat{0xB96B3CAB, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kJpegFormat{0xB96B3CAE, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kPngFormat{0xB96B3CAF, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

struct EncoderEntry {
  GUID clsid, format;
  const char16_t *name, *description, *extension, *mime;
};
const EncoderEntry kEncoders[] = {
    {kBmpEncoder, kBmpFormat, u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp"},
    {kJpegEncoder, kJpegFormat, u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg"},
    {kPngEncoder, kPngFormat, u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png"},
};

UINT StringBytes(const char16_t* s) { return static_cast<UINT>((std::char_traits<char16_t>::length(s) + 1) * sizeof(char16_t)); }

UINT EncodersBytes() {
  UINT total = 0;
  for (const EncoderEntry& e : kEncoders)
    total += sizeof(ImageCodecInfo) + StringBytes(e.name) + StringBytes(e.description) + StringBytes(e.extension) +
             StringBytes(e.mime) + StringBytes(u"");
  return total;
}

std::atomic<ULONG_PTR> g_nextToken{1};

}  // namespace

const GUID EncoderQuality{0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3) return UnsupportedGdiplusVersion;
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) *output = GdiplusStartupOutput{nullptr, nullptr};
  *token = g_nextToken++;
  return Ok;
}

void GdiplusShutdown(ULONG_PTR) {}

Status GetImageEncodersSize(UINT* count, UINT* size) {
  if (!count || !size) return InvalidParameter;
  *count = static_cast<UINT>(std::size(kEncoders));
  *size = EncodersBytes();
  return Ok;
}

Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders) {
  if (!encoders || count != std::size(kEncoders) || size < EncodersBytes()) return InvalidParameter;
  BYTE* strings = reinterpret_cast<BYTE*>(encoders + count);
  auto put = [&](const char16_t* s) {
    UINT n = StringBytes(s);
    std::memcpy(strings, s, n);
    const WCHAR* at = reinterpret_cast<const WCHAR*>(strings);
    strings += n;
    return at;
  };
  for (UINT i = 0; i < count; ++i) {
    const EncoderEntry& e = kEncoders[i];
    ImageCodecInfo& info = encoders[i];
    info = ImageCodecInfo{};
    info.Clsid = e.clsid;
    info.FormatID = e.format;
    info.CodecName = put(e.name);
    info.DllName = put(u"");
    info.FormatDescription = put(e.description);
    info.FilenameExtension = put(e.extension);
    info.MimeType = put(e.mime);
    info.Flags = 0x00010007;  // encoder, decoder, supports bitmaps, built in
    info.Version = 1;
  }
  return Ok;
}

namespace {
// A 32-bit top-down DIB section of the size.
HBITMAP NewTopDownDib(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}
}  // namespace

// --- Image ---

Image::Image() : data_(new ImageData) {}
Image::~Image() { delete data_; }

Image* Image::FromFile(const WCHAR* file, BOOL useEmbeddedColorManagement) {
  return Bitmap::FromFile(file, useEmbeddedColorManagement);
}
Image* Image::FromStream(IStream* stream, BOOL useEmbeddedColorManagement) {
  return Bitmap::FromStream(stream, useEmbeddedColorManagement);
}

UINT Image::GetWidth() { return static_cast<UINT>(data_->width); }
UINT Image::GetHeight() { return static_cast<UINT>(data_->height); }
PixelFormat Image::GetPixelFormat() { return data_->format; }
Status Image::GetLastStatus() {
  Status s = lastStatus_;
  lastStatus_ = Ok;
  return s;
}

Status Image::SaveToMemory(std::vector<BYTE>* out, const CLSID* encoder, const EncoderParameters* parameters) {
  if (!out || !encoder || data_->width <= 0 || data_->locked) return lastStatus_ = InvalidParameter;
  tw::gdi::DecodedImage image;
  image.width = data_->width;
  image.height = data_->height;
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.pixels.push_back(Convert(data_->Row(y)[x], data_->format, PixelFormat32bppARGB));
  bool ok = false;
  if (*encoder == kPngEncoder) {
    ok = tw::gdi::EncodePng(image, out);
  } else if (*encoder == kBmpEncoder) {
    ok = tw::gdi::EncodeBmp(image, out);
  } else if (*encoder == kJpegEncoder) {
    int quality = 75;
    if (parameters)
      for (UINT i = 0; i < parameters->Count; ++i)
        if (parameters->Parameter[i].Guid == EncoderQuality && parameters->Parameter[i].Value &&
            parameters->Parameter[i].NumberOfValues >= 1)
          quality = static_cast<int>(std::min<ULONG>(100, *static_cast<const ULONG*>(parameters->Parameter[i].Value)));
    ok = tw::gdi::EncodeJpeg(image, quality, out);
  } else {
    return lastStatus_ = FileNotFound;  // no encoder of that class
  }
  return lastStatus_ = ok ? Ok : GenericError;
}

Status Image::Save(const WCHAR* file, const CLSID* encoder, const EncoderParameters* parameters) {
  if (!file) return lastStatus_ = InvalidParameter;
  std::vector<BYTE> bytes;
  Status s = SaveToMemory(&bytes, encoder, parameters);
  if (s != Ok) return s;
  // Replaced whole, so a failed save leaves the old file.
  const std::string_view encoded(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return lastStatus_ = tw::ReplaceFileContents(file, encoded) ? Ok : Win32Error;
}

Status Image::Save(IStream* stream, const CLSID* encoder, const EncoderParameters* parameters) {
  if (!stream) return lastStatus_ = InvalidParameter;
  std::vector<BYTE> bytes;
  Status s = SaveToMemory(&bytes, encoder, parameters);
  if (s != Ok) return s;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    ULONG written = 0;
    if (FAILED(stream->Write(bytes.data() + done, chunk, &written)) || written == 0) return lastStatus_ = Win32Error;
    done += written;
  }
  return lastStatus_ = Ok;
}

// --- Bitmap ---

Bitmap::Bitmap() = default;

void Bitmap::Decode(const BYTE* bytes, std::size_t size) {
  tw::gdi::DecodedImage image;
  if (!tw::gdi::DecodeImage(bytes, size, &image)) {
    // What GDI+ answers for data that is no picture it can read.
    lastStatus_ = OutOfMemory;
    return;
  }
  data_->width = image.width;
  data_->height = image.height;
  data_->format = PixelFormat32bppARGB;
  data_->stride = image.width * 4;
  data_->own = std::move(image.pixels);
  data_->scan0 = reinterpret_cast<BYTE*>(data_->own.data());
}

Bitmap::Bitmap(const WCHAR* file, BOOL) {
  if (!file) {
    lastStatus_ = InvalidParameter;
    return;
  }
  std::string bytes;
  if (!tw::ReadWholeFile(file, bytes)) {
    lastStatus_ = InvalidParameter;
    return;
  }
  Decode(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

Bitmap::Bitmap(IStream* stream, BOOL) {
  if (!stream) {
    lastStatus_ = InvalidParameter;
    return;
  }
  // The stream need not know its size (Stat is optional), so it is read until it runs dry.
  std::vector<BYTE> bytes;
  constexpr ULONG kChunk = 64 * 1024;
  for (;;) {
    std::size_t at = bytes.size();
    bytes.resize(at + kChunk);
    ULONG read = 0;
    HRESULT hr = stream->Read(bytes.data() + at, kChunk, &read);
    if (FAILED(hr)) {
      lastStatus_ = Win32Error;
      return;
    }
    bytes.resize(at + std::min(read, kChunk));
    if (read == 0 || hr == S_FALSE) break;
  }
  Decode(bytes.data(), bytes.size());
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  if (width <= 0 || height <= 0 || !SupportedFormat(format) || 1LL * width * height > (1LL << 28)) {
    lastStatus_ = InvalidParameter;
    return;
  }
  data_->Allocate(width, height, format);
}

Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
  if (width <= 0 || height <= 0 || !SupportedFormat(format) ||
      (scan0 && std::abs(static_cast<long long>(stride)) < 4LL * width)) {
    lastStatus_ = InvalidParameter;
    return;
  }
  if (!scan0) {
    data_->Allocate(width, height, format);
    return;
  }
  data_->width = width;
  data_->height = height;
  data_->stride = stride;
  data_->format = format;
  data_->scan0 = scan0;
}

Bitmap::Bitmap(HBITMAP bitmap, HPALETTE) {
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  if (!tw::ReadBitmapPixels(bitmap, &w, &h, &pixels)) {
    lastStatus_ = InvalidParameter;
    return;
  }
  // A GDI bitmap's fourth byte is not taken as alpha, as in GDI+.
  data_->Allocate(w, h, PixelFormat32bppRGB);
  for (std::size_t i = 0; i < pixels.size(); ++i) data_->own[i] = pixels[i] | 0xFF000000u;
}

Bitmap* Bitmap::FromFile(const WCHAR* file, BOOL useEmbeddedColorManagement) {
  return new Bitmap(file, useEmbeddedColorManagement);
}
Bitmap* Bitmap::FromStream(IStream* stream, BOOL useEmbeddedColorManagement) {
  return new Bitmap(stream, useEmbeddedColorManagement);
}
Bitmap* Bitmap::FromHBITMAP(HBITMAP bitmap, HPALETTE palette) { return new Bitmap(bitmap, palette); }
Bitmap* Bitmap::FromMemory(const void* bytes, std::size_t size) {
  auto* bitmap = new Bitmap();
  if (!bytes || !size)
    bitmap->lastStatus_ = InvalidParameter;
  else
    bitmap->Decode(static_cast<const BYTE*>(bytes), size);
  return bitmap;
}

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* locked) {
  ImageData& d = *data_;
  if (!locked || !SupportedFormat(format) || d.width <= 0) return lastStatus_ = InvalidParameter;
  if (d.locked) return lastStatus_ = WrongState;
  Rect r = rect ? *rect : Rect(0, 0, d.width, d.height);
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.Width > d.width - r.X || r.Height > d.height - r.Y)
    return lastStatus_ = InvalidParameter;
  d.locked = true;
  d.lockRect = r;
  d.lockFlags = flags;
  d.lockFormat = format;
  locked->Width = static_cast<UINT>(r.Width);
  locked->Height = static_cast<UINT>(r.Height);
  locked->PixelFormat = format;
  locked->Reserved = 0;
  if (format == d.format && !(flags & ImageLockModeUserInputBuf)) {
    locked->Stride = d.stride;
    locked->Scan0 = d.Row(r.Y) + r.X;
    return lastStatus_ = Ok;
  }
  std::uint32_t* buffer;
  INT stride;
  if (flags & ImageLockModeUserInputBuf) {
    if (!locked->Scan0 || std::abs(static_cast<long long>(locked->Stride)) < 4LL * r.Width) {
      d.locked = false;
      return lastStatus_ = InvalidParameter;
    }
    buffer = static_cast<std::uint32_t*>(locked->Scan0);
    stride = locked->Stride;
  } else {
    d.lockBuffer.assign(static_cast<std::size_t>(r.Width) * r.Height, 0);
    buffer = d.lockBuffer.data();
    stride = r.Width * 4;
  }
  if (flags & ImageLockModeRead)
    for (int y = 0; y < r.Height; ++y) {
      auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<BYTE*>(buffer) + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < r.Width; ++x)
        out[x] = Convert(d.Row(r.Y + y)[r.X + x], d.format, format);
    }
  locked->Scan0 = buffer;
  locked->Stride = stride;
  return lastStatus_ = Ok;
}

Status Bitmap::UnlockBits(BitmapData* locked) {
  ImageData& d = *data_;
  if (!locked) return lastStatus_ = InvalidParameter;
  if (!d.locked) return lastStatus_ = WrongState;
  const Rect& r = d.lockRect;
  bool converted = locked->Scan0 != static_cast<void*>(d.Row(r.Y) + r.X);
  if (converted && (d.lockFlags & ImageLockModeWrite))
    for (int y = 0; y < r.Height; ++y) {
      auto* in = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked->Scan0) +
                                                        static_cast<std::ptrdiff_t>(y) * locked->Stride);
      for (int x = 0; x < r.Width; ++x)
        d.Row(r.Y + y)[r.X + x] = Convert(in[x], d.lockFormat, d.format);
    }
  d.locked = false;
  d.lockBuffer.clear();
  return lastStatus_ = Ok;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
  ImageData& d = *data_;
  if (!color || x < 0 || y < 0 || x >= d.width || y >= d.height) return lastStatus_ = InvalidParameter;
  if (d.locked) return lastStatus_ = WrongState;
  *color = Color(Convert(d.Row(y)[x], d.format, PixelFormat32bppARGB));
  return lastStatus_ = Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
  ImageData& d = *data_;
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return lastStatus_ = InvalidParameter;
  if (d.locked) return lastStatus_ = WrongState;
  d.Row(y)[x] = Convert(color.GetValue(), PixelFormat32bppARGB, d.format);
  return lastStatus_ = Ok;
}

Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* bitmap) {
  ImageData& d = *data_;
  if (!bitmap || d.width <= 0) return lastStatus_ = InvalidParameter;
  void* bits = nullptr;
  HBITMAP out = NewTopDownDib(d.width, d.height, &bits);
  if (!out) return lastStatus_ = OutOfMemory;
  std::uint32_t bg = Premultiply(background.GetValue());
  auto* px = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      std::uint32_t s = ToPremultiplied(d.Row(y)[x], d.format), inverse = 255 - (s >> 24), o = 0;
      for (int c = 0; c < 4; ++c)
        o |= std::min<std::uint32_t>(255, ((s >> (8 * c)) & 0xFF) + Div255(((bg >> (8 * c)) & 0xFF) * inverse)) << (8 * c);
      px[static_cast<std::size_t>(y) * d.width + x] = o;
    }
  *bitmap = out;
  return lastStatus_ = Ok;
}

// --- Graphics ---

Graphics::Graphics(HDC dc) : dc_(dc) {
  if (!tw::gdi::LookupAs<tw::gdi::DcObject>(dc)) lastStatus_ = InvalidParameter;
}
Graphics::Graphics(Image* image) : image_(image) {
  if (!image || image->data_->width <= 0) lastStatus_ = InvalidParameter;
}
Graphics::Graphics(HWND window, BOOL) : dc_(GetDC(window)), window_(window), ownsDc_(true) {
  if (!dc_) lastStatus_ = InvalidParameter;
}
Graphics::~Graphics() {
  if (imageDc_) ReleaseHDC(imageDc_);
  if (ownsDc_ && dc_) ReleaseDC(window_, dc_);
}
Graphics* Graphics::FromHWND(HWND window, BOOL icm) { return new Graphics(window, icm); }
Graphics* Graphics::FromHDC(HDC dc) { return new Graphics(dc); }
Graphics* Graphics::FromImage(Image* image) { return new Graphics(image); }

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) return lastStatus_ = InvalidParameter;
  interpolation_ = mode;
  return lastStatus_ = Ok;
}

Status Graphics::SetCompositingMode(CompositingMode mode) {
  if (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy) return lastStatus_ = InvalidParameter;
  compositing_ = mode;
  return lastStatus_ = Ok;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode) {
  if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return lastStatus_ = InvalidParameter;
  pixelOffset_ = mode;
  return lastStatus_ = Ok;
}

namespace {

// A colour matrix applied to a pixel: straight ARGB in, each channel from 0 to 1, clamped out.
std::uint32_t Recolor(std::uint32_t straight, const ColorMatrix& m) {
  const double in[5] = {((straight >> 16) & 0xFF) / 255.0, ((straight >> 8) & 0xFF) / 255.0, (straight & 0xFF) / 255.0,
                        (straight >> 24) / 255.0, 1.0};
  double out[4];
  for (int c = 0; c < 4; ++c) {
    double v = 0;
    for (int r = 0; r < 5; ++r) v += in[r] * m.m[r][c];
    out[c] = std::clamp(v, 0.0, 1.0);
  }
  auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255.0)); };
  return (byte(out[3]) << 24) | (byte(out[0]) << 16) | (byte(out[1]) << 8) | byte(out[2]);
}

// The pixels a Graphics draws into: an image's buffer, or a DC's visible device area.
struct Target {
  std::vector<RECT> visible;
  std::function<std::uint32_t&(int, int)> at;
  PixelFormat format = PixelFormat32bppPARGB;
};

bool MakeTarget(HDC dc, Image* image, ImageData* imageData, Target* t, std::shared_ptr<tw::gdi::DcObject>* holder) {
  if (image) {
    ImageData* d = imageData;
    if (d->locked || d->width <= 0) return false;
    t->visible.push_back(RECT{0, 0, d->width, d->height});
    t->format = d->format;
    t->at = [d](int x, int y) -> std::uint32_t& { return d->Row(y)[x]; };
    return true;
  }
  auto object = tw::gdi::LookupAs<tw::gdi::DcObject>(dc);
  tw::gdi::Surface* s = object ? object->Target() : nullptr;
  if (!s) return false;
  *holder = object;
  RECT bounds{-object->surfaceOrigin.x, -object->surfaceOrigin.y, s->width - object->surfaceOrigin.x,
              s->height - object->surfaceOrigin.y};
  for (const RECT& v : object->Visible()) {
    RECT r;
    if (tw::gdi::Intersect(&r, v, bounds)) t->visible.push_back(r);
  }
  tw::gdi::DcObject* raw = object.get();
  t->at = [raw, s](int x, int y) -> std::uint32_t& {
    return s->At(x + raw->surfaceOrigin.x, y + raw->surfaceOrigin.y);
  };
  return true;
}

// Writes a premultiplied source pixel into the target, over what is there or in its place.
void Put(std::uint32_t s, std::uint32_t& d, PixelFormat format, CompositingMode mode) {
  if (mode == CompositingModeSourceCopy) {
    d = FromPremultiplied(s, format);
    return;
  }
  std::uint32_t dp = ToPremultiplied(d, format), inverse = 255 - (s >> 24), o = 0;
  for (int c = 0; c < 4; ++c)
    o |= std::min<std::uint32_t>(255, ((s >> (8 * c)) & 0xFF) + Div255(((dp >> (8 * c)) & 0xFF) * inverse)) << (8 * c);
  d = FromPremultiplied(o, format);
}

}  // namespace

Status Graphics::Clear(const Color& color) {
  Target t;
  std::shared_ptr<tw::gdi::DcObject> holder;
  if (!MakeTarget(dc_, image_, image_ ? image_->data_ : nullptr, &t, &holder)) return lastStatus_ = InvalidParameter;
  std::uint32_t value = FromPremultiplied(Premultiply(color.GetValue()), t.format);
  for (const RECT& r : t.visible)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) t.at(x, y) = value;
  return lastStatus_ = Ok;
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
  if (!image) return lastStatus_ = InvalidParameter;
  return Draw(image, x, y, image->data_->width, image->data_->height, 0, 0, image->data_->width, image->data_->height);
}
Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
  if (!image) return lastStatus_ = InvalidParameter;
  return Draw(image, x, y, width, height, 0, 0, image->data_->width, image->data_->height);
}
Status Graphics::DrawImage(Image* image, const Rect& d) { return DrawImage(image, d.X, d.Y, d.Width, d.Height); }
Status Graphics::DrawImage(Image* image, const Rect& d, INT sx, INT sy, INT sw, INT sh, Unit unit,
                           const ImageAttributes* attributes, void*, void*) {
  if (unit != UnitPixel) return lastStatus_ = NotImplemented;
  return Draw(image, d.X, d.Y, d.Width, d.Height, sx, sy, sw, sh, attributes);
}

namespace {
// A pixel position far beyond any image, held where arithmetic on it cannot overflow: callers
// only compare it with image bounds. Not-a-number counts as far before the image.
constexpr double kFarPixel = 1 << 29;
int PixelAt(double position) {
  if (!(position >= -kFarPixel)) return -static_cast<int>(kFarPixel);
  return static_cast<int>(std::min(position, kFarPixel));
}

// The whole pixels a fractional destination covers: edges round to the nearest pixel boundary.
void RoundRect(const RectF& r, INT* x, INT* y, INT* w, INT* h) {
  *x = PixelAt(std::round(r.X));
  *y = PixelAt(std::round(r.Y));
  *w = PixelAt(std::round(r.X + r.Width)) - *x;
  *h = PixelAt(std::round(r.Y + r.Height)) - *y;
}
}  // namespace

Status Graphics::DrawImage(Image* image, const RectF& d) {
  if (!image) return lastStatus_ = InvalidParameter;
  return DrawImage(image, d, 0, 0, REAL(image->data_->width), REAL(image->data_->height), UnitPixel);
}
Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height) {
  return DrawImage(image, RectF(x, y, width, height));
}
Status Graphics::DrawImage(Image* image, const RectF& d, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit,
                           const ImageAttributes* attributes, void*, void*) {
  if (unit != UnitPixel) return lastStatus_ = NotImplemented;
  INT dx, dy, dw, dh;
  RoundRect(d, &dx, &dy, &dw, &dh);
  return Draw(image, dx, dy, dw, dh, sx, sy, sw, sh, attributes);
}

Status Graphics::Draw(Image* image, INT dx, INT dy, INT dw, INT dh, double sx, double sy, double sw, double sh,
                      const ImageAttributes* attributes) {
  if (!image || image->data_->width <= 0 || image->data_->locked) return lastStatus_ = InvalidParameter;
  const ImageData& src = *image->data_;
  if (dw <= 0 || dh <= 0 || !(sw > 0) || !(sh > 0)) return lastStatus_ = Ok;
  Target t;
  std::shared_ptr<tw::gdi::DcObject> holder;
  if (!MakeTarget(dc_, image_, image_ ? image_->data_ : nullptr, &t, &holder)) return lastStatus_ = InvalidParameter;
  const ColorMatrix* matrix = attributes && attributes->hasMatrix_ ? &attributes->matrix_ : nullptr;
  const bool keyed = attributes && attributes->hasKey_;
  auto inKey = [&](std::uint32_t straight) {
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t v = (straight >> (8 * c)) & 0xFF;
      if (v < ((attributes->keyLow_ >> (8 * c)) & 0xFF) || v > ((attributes->keyHigh_ >> (8 * c)) & 0xFF)) return false;
    }
    return true;
  };
  auto sample = [&](int x, int y) -> std::uint32_t {
    x = std::clamp(x, 0, src.width - 1);
    y = std::clamp(y, 0, src.height - 1);
    if (keyed && inKey(Convert(src.Row(y)[x], src.format, PixelFormat32bppARGB))) return 0;
    if (matrix) return Premultiply(Recolor(Convert(src.Row(y)[x], src.format, PixelFormat32bppARGB), *matrix));
    return ToPremultiplied(src.Row(y)[x], src.format);
  };
  // The source rectangle in whole pixels, for the samples at its edges.
  const int left = PixelAt(std::floor(sx)), top = PixelAt(std::floor(sy));
  const int right = std::max(left, PixelAt(std::ceil(sx + sw)) - 1);
  const int bottom = std::max(top, PixelAt(std::ceil(sy + sh)) - 1);
  // Parts of the source rectangle outside the image read nothing.
  auto insideSource = [&](int x, int y) { return x >= 0 && y >= 0 && x < src.width && y < src.height; };
  bool nearest = interpolation_ == InterpolationModeNearestNeighbor ||
                 (dw == sw && dh == sh && sx == std::floor(sx) && sy == std::floor(sy));
  bool shrink = sw > dw * 2.0 || sh > dh * 2.0;
  for (const RECT& v : t.visible) {
    RECT r;
    const RECT area{dx, dy, static_cast<LONG>(std::min<long long>(INT_MAX, 1LL * dx + dw)),
                    static_cast<LONG>(std::min<long long>(INT_MAX, 1LL * dy + dh))};
    if (!tw::gdi::Intersect(&r, v, area)) continue;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        int i = x - dx, j = y - dy;
        std::uint32_t s;
        if (nearest) {
          int px = PixelAt(std::floor(sx + (i + 0.5) * sw / dw));
          int py = PixelAt(std::floor(sy + (j + 0.5) * sh / dh));
          if (!insideSource(px, py)) continue;
          s = sample(px, py);
        } else if (shrink) {
          int x0 = PixelAt(std::floor(sx + i * sw / dw)), x1 = PixelAt(std::ceil(sx + (i + 1) * sw / dw));
          int y0 = PixelAt(std::floor(sy + j * sh / dh)), y1 = PixelAt(std::ceil(sy + (j + 1) * sh / dh));
          std::uint64_t sum[4] = {0, 0, 0, 0}, n = 0;
          for (int yy = std::max(y0, 0); yy < std::min(y1, src.height); ++yy)
            for (int xx = std::max(x0, 0); xx < std::min(x1, src.width); ++xx) {
              std::uint32_t p = sample(xx, yy);
              for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
              ++n;
            }
          if (!n) continue;
          s = 0;
          for (int c = 0; c < 4; ++c) s |= static_cast<std::uint32_t>((sum[c] + n / 2) / n) << (8 * c);
        } else {
          double fx = sx + (i + 0.5) * sw / dw - 0.5, fy = sy + (j + 0.5) * sh / dh - 0.5;
          int x0 = PixelAt(std::floor(fx)), y0 = PixelAt(std::floor(fy));
          if (!insideSource(std::clamp(x0, left, right), std::clamp(y0, top, bottom))) continue;
          double ax = fx - x0, ay = fy - y0;
          int cx0 = std::clamp(x0, left, right), cx1 = std::clamp(x0 + 1, left, right);
          int cy0 = std::clamp(y0, top, bottom), cy1 = std::clamp(y0 + 1, top, bottom);
          std::uint32_t p00 = sample(cx0, cy0), p10 = sample(cx1, cy0), p01 = sample(cx0, cy1), p11 = sample(cx1, cy1);
          s = 0;
          for (int c = 0; c < 4; ++c) {
            auto ch = [&](std::uint32_t p) { return static_cast<double>((p >> (8 * c)) & 0xFF); };
            double value = (ch(p00) * (1 - ax) + ch(p10) * ax) * (1 - ay) + (ch(p01) * (1 - ax) + ch(p11) * ax) * ay;
            s |= static_cast<std::uint32_t>(std::lround(value)) << (8 * c);
          }
        }
        Put(s, t.at(x, y), t.format, compositing_);
      }
  }
  return lastStatus_ = Ok;
}

// --- turning, copies, icons, text and DCs ---

Image* Image::Clone() {
  auto* copy = new (std::nothrow) Bitmap(data_->width, data_->height, data_->format);
  if (!copy) return nullptr;
  for (int y = 0; y < data_->height; ++y)
    std::memcpy(copy->data_->Row(y), data_->Row(y), static_cast<std::size_t>(data_->width) * 4);
  return copy;
}

Status Image::RotateFlip(RotateFlipType type) {
  ImageData& d = *data_;
  if (type < RotateNoneFlipNone || type > Rotate270FlipX || d.locked) return lastStatus_ = InvalidParameter;
  const int w = d.width, h = d.height;
  const bool flipX = type >= RotateNoneFlipX;
  const int quarter = type & 3;  // clockwise quarter turns after the mirror
  const bool swap = quarter == 1 || quarter == 3;
  const int nw = swap ? h : w, nh = swap ? w : h;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(nw) * nh);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int mx = flipX ? w - 1 - x : x;
      int tx = mx, ty = y;
      switch (quarter) {
        case 1: tx = h - 1 - y; ty = mx; break;
        case 2: tx = w - 1 - mx; ty = h - 1 - y; break;
        case 3: tx = y; ty = w - 1 - mx; break;
        default: break;
      }
      out[static_cast<std::size_t>(ty) * nw + tx] = d.Row(y)[x];
    }
  const PixelFormat format = d.format;
  d.own = std::move(out);
  d.width = nw;
  d.height = nh;
  d.format = format;
  d.stride = nw * 4;
  d.scan0 = reinterpret_cast<BYTE*>(d.own.data());
  return lastStatus_ = Ok;
}

Status Bitmap::GetHICON(HICON* icon) {
  ImageData& d = *data_;
  if (!icon || d.width <= 0) return lastStatus_ = InvalidParameter;
  void* bits = nullptr;
  HBITMAP color = NewTopDownDib(d.width, d.height, &bits);
  void* maskBits = nullptr;
  HBITMAP mask = NewTopDownDib(d.width, d.height, &maskBits);
  if (!color || !mask) {
    if (color) DeleteObject(color);
    if (mask) DeleteObject(mask);
    return lastStatus_ = OutOfMemory;
  }
  auto* px = static_cast<std::uint32_t*>(bits);
  auto* mp = static_cast<std::uint32_t*>(maskBits);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      const std::uint32_t straight = Convert(d.Row(y)[x], d.format, PixelFormat32bppARGB);
      px[static_cast<std::size_t>(y) * d.width + x] = straight;
      // The mask keeps the screen where the picture is fully transparent.
      mp[static_cast<std::size_t>(y) * d.width + x] = (straight >> 24) ? 0 : 0xFFFFFF;
    }
  ICONINFO iconInfo{};
  iconInfo.fIcon = TRUE;
  iconInfo.hbmColor = color;
  iconInfo.hbmMask = mask;
  *icon = CreateIconIndirect(&iconInfo);
  DeleteObject(color);
  DeleteObject(mask);
  return lastStatus_ = *icon ? Ok : Win32Error;
}

Font::Font(HDC dc) : Font(dc, static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT))) {}

Font::Font(HDC, HFONT font) {
  if (!font || !GetObjectW(font, sizeof logFont_, &logFont_)) lastStatus_ = InvalidParameter;
}

Status Graphics::DrawImage(Image* image, const Point* points, INT count) {
  if (!image || !points) return lastStatus_ = InvalidParameter;
  if (count != 3) return lastStatus_ = NotImplemented;
  const ImageData& src = *image->data_;
  if (src.width <= 0 || src.locked) return lastStatus_ = InvalidParameter;
  // The parallelogram spanned from the first point by the two edges.
  const double ux = points[1].X - points[0].X, uy = points[1].Y - points[0].Y;
  const double vx = points[2].X - points[0].X, vy = points[2].Y - points[0].Y;
  const double det = ux * vy - uy * vx;
  if (det == 0) return lastStatus_ = Ok;
  Target t;
  std::shared_ptr<tw::gdi::DcObject> holder;
  if (!MakeTarget(dc_, image_, image_ ? image_->data_ : nullptr, &t, &holder)) return lastStatus_ = InvalidParameter;
  const int xs[4] = {points[0].X, points[1].X, points[2].X, int(points[1].X + vx)};
  const int ys[4] = {points[0].Y, points[1].Y, points[2].Y, int(points[1].Y + vy)};
  const RECT area{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                  *std::max_element(ys, ys + 4)};
  for (const RECT& v : t.visible) {
    RECT r;
    if (!tw::gdi::Intersect(&r, v, area)) continue;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const double px = x + 0.5 - points[0].X, py = y + 0.5 - points[0].Y;
        const double a = (px * vy - py * vx) / det, b = (ux * py - uy * px) / det;
        if (a < 0 || a >= 1 || b < 0 || b >= 1) continue;
        const int sx = std::clamp(int(a * src.width), 0, src.width - 1);
        const int sy = std::clamp(int(b * src.height), 0, src.height - 1);
        const std::uint32_t s = ToPremultiplied(src.Row(sy)[sx], src.format);
        Put(s, t.at(x, y), t.format, compositing_);
      }
  }
  return lastStatus_ = Ok;
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin, const Brush* brush) {
  const auto* solid = dynamic_cast<const SolidBrush*>(brush);
  if (!text || !font || !solid || font->GetLastStatus() != Ok) return lastStatus_ = InvalidParameter;
  const int count = length < 0 ? int(std::char_traits<char16_t>::length(text)) : length;
  HDC dc = GetHDC();
  if (!dc) return lastStatus_ = InvalidParameter;
  HFONT made = CreateFontIndirectW(&font->LogFont());
  HGDIOBJ previousFont = SelectObject(dc, made);
  const Color color = solid->GetColor();
  const COLORREF previousColor = SetTextColor(dc, RGB(color.GetR(), color.GetG(), color.GetB()));
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, int(std::lround(origin.X)), int(std::lround(origin.Y)), text, count);
  SetBkMode(dc, previousMode);
  SetTextColor(dc, previousColor);
  SelectObject(dc, previousFont);
  DeleteObject(made);
  ReleaseHDC(dc);
  return lastStatus_ = Ok;
}

HDC Graphics::GetHDC() {
  if (dc_) return dc_;
  if (!image_ || imageDc_) return nullptr;
  ImageData& d = *image_->data_;
  if (d.width <= 0 || d.locked) return nullptr;
  void* bits = nullptr;
  imageDcBitmap_ = NewTopDownDib(d.width, d.height, &bits);
  if (!imageDcBitmap_) return nullptr;
  auto* px = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) px[static_cast<std::size_t>(y) * d.width + x] = ToPremultiplied(d.Row(y)[x], d.format);
  imageDc_ = CreateCompatibleDC(nullptr);
  imageDcPrevious_ = SelectObject(imageDc_, imageDcBitmap_);
  return imageDc_;
}

void Graphics::ReleaseHDC(HDC dc) {
  if (!dc || dc != imageDc_ || !image_) return;
  ImageData& d = *image_->data_;
  DIBSECTION section{};
  if (GetObjectW(imageDcBitmap_, sizeof section, &section) == sizeof section && section.dsBm.bmBits) {
    const auto* px = static_cast<const std::uint32_t*>(section.dsBm.bmBits);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x)
        d.Row(y)[x] = FromPremultiplied(px[static_cast<std::size_t>(y) * d.width + x], d.format);
  }
  SelectObject(imageDc_, imageDcPrevious_);
  DeleteDC(imageDc_);
  DeleteObject(imageDcBitmap_);
  imageDc_ = nullptr;
  imageDcBitmap_ = nullptr;
  imageDcPrevious_ = nullptr;
}

}  // namespace Gdiplus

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
  if (!stream) return Gdiplus::InvalidParameter;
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
