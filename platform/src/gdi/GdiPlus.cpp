// The GDI+ subset: images as 32-bit pixel buffers (owned or the caller's), pixel locking with
// conversion between straight and premultiplied alpha, encoders by CLSID, turning and copies.
// The drawing into DCs and images is in GdiPlusGraphics.cpp, the flat functions in GdiPlusFlat.cpp.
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

namespace Gdiplus {

// Scales each colour channel by alpha over 255 and keeps alpha itself. Half-transparent red
// 0x80FF0000 gives 255 * 128 / 255 = 128 for red, so 0x80800000. The two early returns skip the
// arithmetic for opaque pixels and turn every fully transparent pixel into plain 0, whatever
// colour it carried.
std::uint32_t Premultiply(std::uint32_t p) {
  std::uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  return (a << 24) | (Div255(((p >> 16) & 0xFF) * a) << 16) | (Div255(((p >> 8) & 0xFF) * a) << 8) | Div255((p & 0xFF) * a);
}

// Inverse of Premultiply, rounding to nearest by adding a / 2 before dividing. Alpha 0 must leave
// early, because it would be the divisor and there is no colour left to recover.
std::uint32_t Unpremultiply(std::uint32_t p) {
  std::uint32_t a = p >> 24;
  if (a == 255 || a == 0) return a == 0 ? 0 : p;
  // With alpha 128 a stored 64 becomes (64 * 255 + 64) / 128 = 128. The clamp matters for input
  // whose channel exceeds its alpha: 200 with alpha 100 works out at 510, which would spill into
  // the neighbouring channel after the shift.
  auto channel = [&](int shift) { return std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
  return (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// Pixels in and out of a format, through premultiplied ARGB.
std::uint32_t ToPremultiplied(std::uint32_t p, PixelFormat f) {
  if (f == PixelFormat32bppPARGB) return p;
  // The RGB format has no alpha, so its fourth byte is overwritten with 255 rather than believed.
  // An opaque pixel is the same in straight and premultiplied form, so no scaling follows.
  if (f == PixelFormat32bppRGB) return p | 0xFF000000u;
  return Premultiply(p);
}
// Going to RGB keeps the premultiplied colour and only sets the fourth byte, so a translucent
// pixel comes out as if painted over black.
std::uint32_t FromPremultiplied(std::uint32_t p, PixelFormat f) {
  if (f == PixelFormat32bppPARGB) return p;
  if (f == PixelFormat32bppRGB) return p | 0xFF000000u;
  return Unpremultiply(p);
}

// Equal formats bypass the premultiplied step, so no rounding takes place and a transparent ARGB
// pixel keeps its colour bits. Other pairs go through both helpers: ARGB 0x80FF0000 to RGB becomes
// 0x80800000, then 0xFF800000.
std::uint32_t Convert(std::uint32_t p, PixelFormat from, PixelFormat to) {
  if (from == to) return from == PixelFormat32bppRGB ? p | 0xFF000000u : p;
  return FromPremultiplied(ToPremultiplied(p, from), to);
}

// All three accepted formats take four bytes a pixel. The rest of the code relies on that when it
// computes strides as width * 4 and reads rows as 32-bit values.
bool SupportedFormat(PixelFormat f) {
  return f == PixelFormat32bppARGB || f == PixelFormat32bppPARGB || f == PixelFormat32bppRGB;
}

namespace {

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
// The table drives what the two GetImageEncoders functions report, while SaveToMemory picks the
// encoder with its own chain of comparisons. A row added here also needs a branch there, or saving
// with its CLSID ends in FileNotFound.
const EncoderEntry kEncoders[] = {
    {kBmpEncoder, kBmpFormat, u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp"},
    {kJpegEncoder, kJpegFormat, u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg"},
    {kPngEncoder, kPngFormat, u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png"},
};

// Size in bytes including the terminating zero: u"BMP" takes (3 + 1) * 2 = 8.
UINT StringBytes(const char16_t* s) { return static_cast<UINT>((std::char_traits<char16_t>::length(s) + 1) * sizeof(char16_t)); }

// Adds up the exact block GetImageEncoders fills: one ImageCodecInfo per row plus its five
// strings. The strings counted here must stay the same as those passed to put() there, since the
// caller's buffer is checked against this total alone.
UINT EncodersBytes() {
  UINT total = 0;
  for (const EncoderEntry& e : kEncoders)
    total += sizeof(ImageCodecInfo) + StringBytes(e.name) + StringBytes(e.description) + StringBytes(e.extension) +
             StringBytes(e.mime) + StringBytes(u"");
  return total;
}

// Starts at 1 so that the first token handed out is not zero; atomic so that threads starting up
// at the same time get different tokens.
std::atomic<ULONG_PTR> g_nextToken{1};

}  // namespace


// Key that SaveToMemory looks for among the encoder parameters; it is consulted for JPEG only.
const GUID EncoderQuality{0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3) return UnsupportedGdiplusVersion;
  // A caller that suppresses the background thread expects hook functions back, so it has to
  // supply the output structure. The hooks are then set to null.
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) *output = GdiplusStartupOutput{nullptr, nullptr};
  *token = g_nextToken++;
  return Ok;
}

// Startup sets up nothing but a number, so there is nothing to release and the token is not looked
// at.
void GdiplusShutdown(ULONG_PTR) {}

Status GetImageEncodersSize(UINT* count, UINT* size) {
  if (!count || !size) return InvalidParameter;
  *count = static_cast<UINT>(std::size(kEncoders));
  *size = EncodersBytes();
  return Ok;
}

// The count must match the table exactly, while the size may be larger than needed. Callers get
// both from GetImageEncodersSize first.
Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders) {
  if (!encoders || count != std::size(kEncoders) || size < EncodersBytes()) return InvalidParameter;
  // The strings are packed directly behind the array in the same block, and the structures point
  // into it. The caller therefore frees one block, and a bytewise copy of it elsewhere would still
  // point at the first one.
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

// A 32-bit top-down DIB section of the size.
HBITMAP NewTopDownDib(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the section top-down, so row 0 comes first in memory. Rows of 32-bit
  // pixels need no padding either, which lets GetHBITMAP and GetHICON index with y * width + x.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// --- Image ---

Image::Image() : data_(new ImageData) {}
Image::~Image() { delete data_; }

// The object returned is really a Bitmap, and the caller owns it.
Image* Image::FromFile(const WCHAR* file, BOOL useEmbeddedColorManagement) {
  return Bitmap::FromFile(file, useEmbeddedColorManagement);
}
Image* Image::FromStream(IStream* stream, BOOL useEmbeddedColorManagement) {
  return Bitmap::FromStream(stream, useEmbeddedColorManagement);
}

UINT Image::GetWidth() { return static_cast<UINT>(data_->width); }
UINT Image::GetHeight() { return static_cast<UINT>(data_->height); }
PixelFormat Image::GetPixelFormat() { return data_->format; }
// Reading the status also resets it to Ok, so a second call no longer shows the failure. Later
// operations overwrite it too, with Ok when they succeed, so it has to be read right after the
// call of interest.
Status Image::GetLastStatus() {
  Status s = lastStatus_;
  lastStatus_ = Ok;
  return s;
}

// Shared by both Save overloads: copies the picture into a tightly packed straight ARGB image,
// then hands that to the encoder chosen by CLSID. An image without pixels is refused, and so is a
// locked one, whose pixels may still be changing or waiting in a lock buffer.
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
    // Used unless the parameters carry a quality value. Values above 100 are cut to 100, so 150
    // encodes as 100, and when several entries match, the last one wins because the loop runs on.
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
  // Encoding finishes in memory before the destination is touched, and SaveToMemory has already
  // recorded the status if it fails.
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
  // The stream may accept less than it is offered, so writing resumes from the count it reports.
  // Bytes accepted before a failure stay in the stream.
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Write takes a 32-bit count, so the data goes out in pieces of at most 1 GiB instead of
    // having a larger size cut short by the cast.
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    ULONG written = 0;
    // A successful call that wrote nothing is treated as a failure, as the loop would otherwise
    // never advance.
    if (FAILED(stream->Write(bytes.data() + done, chunk, &written)) || written == 0) return lastStatus_ = Win32Error;
    done += written;
  }
  return lastStatus_ = Ok;
}

// --- Bitmap ---

Bitmap::Bitmap() = default;

// Common end of loading from a file, a stream or memory. The pixels are stored as straight ARGB
// whatever the source was, and on failure only the status changes.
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
  // The vector has to be moved in before scan0 is taken from it, since scan0 points into the
  // buffer that data_ now owns.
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
    // Each round grows the buffer by a full chunk, reads into the new tail and trims it to what
    // arrived. The min keeps a stream that reports more than was asked from enlarging the buffer
    // with bytes it did not deliver. Reading stops at zero bytes or S_FALSE, and a short read
    // alone does not end it.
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
  // The limit is 2^28 pixels, or 1 GiB of data, which 16384 x 16384 just meets. The product is
  // taken in 64 bits because 65536 x 65536 would already overflow an int.
  if (width <= 0 || height <= 0 || !SupportedFormat(format) || 1LL * width * height > (1LL << 28)) {
    lastStatus_ = InvalidParameter;
    return;
  }
  data_->Allocate(width, height, format);
}

// Wraps the caller's pixels without copying them, so that memory must outlive its use by the
// bitmap. The stride may be negative, with scan0 at the top row and later rows at lower addresses,
// which is why its absolute value is compared. With a null scan0 the bitmap allocates its own
// pixels and the given stride is ignored.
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
  // Storing 255 in the fourth byte keeps the pixels in the form Convert produces for the RGB
  // format, so code reading them raw sees them as opaque too.
  for (std::size_t i = 0; i < pixels.size(); ++i) data_->own[i] = pixels[i] | 0xFF000000u;
}

// These factories return an object even when loading failed; the outcome is in GetLastStatus, not
// in a null pointer. The caller deletes the object.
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

// Gives access to a rectangle in one of two ways: directly in the image's memory, or through a
// buffer in the requested format that UnlockBits converts back. Only one lock can be held at a
// time, and the rectangle, flags and format are remembered for the unlock.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* locked) {
  ImageData& d = *data_;
  if (!locked || !SupportedFormat(format) || d.width <= 0) return lastStatus_ = InvalidParameter;
  if (d.locked) return lastStatus_ = WrongState;
  Rect r = rect ? *rect : Rect(0, 0, d.width, d.height);
  // Subtracting the offset, instead of adding it to the width, avoids overflow: X = 10 with Width
  // = INT_MAX is rejected without the sum ever being formed.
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
  // Same format and no caller's buffer: the pointer goes straight into the image, so writes take
  // effect at once. The stride is that of the whole image, not of the rectangle, and may be
  // negative.
  if (format == d.format && !(flags & ImageLockModeUserInputBuf)) {
    locked->Stride = d.stride;
    locked->Scan0 = d.Row(r.Y) + r.X;
    return lastStatus_ = Ok;
  }
  std::uint32_t* buffer;
  INT stride;
  if (flags & ImageLockModeUserInputBuf) {
    if (!locked->Scan0 || std::abs(static_cast<long long>(locked->Stride)) < 4LL * r.Width) {
      // The lock was already marked as taken above, so it must be undone here, or every later lock
      // would answer WrongState.
      d.locked = false;
      return lastStatus_ = InvalidParameter;
    }
    buffer = static_cast<std::uint32_t*>(locked->Scan0);
    stride = locked->Stride;
  } else {
    // Zero-filled, so with a write-only lock any pixel the caller leaves alone is written back as
    // 0, not as its former value.
    d.lockBuffer.assign(static_cast<std::size_t>(r.Width) * r.Height, 0);
    buffer = d.lockBuffer.data();
    stride = r.Width * 4;
  }
  // Without the read flag the buffer is not loaded from the image, which saves a conversion for
  // callers that overwrite everything.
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

// Expects the BitmapData that LockBits filled in, because Scan0 and Stride are read from it again.
Status Bitmap::UnlockBits(BitmapData* locked) {
  ImageData& d = *data_;
  if (!locked) return lastStatus_ = InvalidParameter;
  if (!d.locked) return lastStatus_ = WrongState;
  const Rect& r = d.lockRect;
  // The address tells the two kinds of lock apart: if it is the rectangle's own place in the
  // image, the changes are already there. Otherwise the buffer is converted back, but only when
  // the lock asked for writing.
  bool converted = locked->Scan0 != static_cast<void*>(d.Row(r.Y) + r.X);
  if (converted && (d.lockFlags & ImageLockModeWrite))
    for (int y = 0; y < r.Height; ++y) {
      auto* in = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked->Scan0) +
                                                        static_cast<std::ptrdiff_t>(y) * locked->Stride);
      for (int x = 0; x < r.Width; ++x)
        d.Row(r.Y + y)[r.X + x] = Convert(in[x], d.lockFormat, d.format);
    }
  d.locked = false;
  // The pointer LockBits handed out for an internal buffer must not be used after this.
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
  // The colour is stored in the image's own format, so GetPixel need not return it unchanged:
  // 0x80FF0000 set on an RGB image reads back as 0xFF800000.
  d.Row(y)[x] = Convert(color.GetValue(), PixelFormat32bppARGB, d.format);
  return lastStatus_ = Ok;
}

// Lays the picture over the background colour and returns a new bitmap with premultiplied pixels,
// which the caller must delete. The result is opaque if the background is; a translucent
// background leaves translucent areas translucent.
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
      // Each channel, alpha included, becomes source + background * (255 - source alpha) / 255.
      // Over white, 0x80800000 has inverse 127, giving alpha 255, red 255, green and blue 127:
      // 0xFFFF7F7F. The min stops a channel from carrying into the next when source pixels have
      // colour above their alpha.
      std::uint32_t s = ToPremultiplied(d.Row(y)[x], d.format), inverse = 255 - (s >> 24), o = 0;
      for (int c = 0; c < 4; ++c)
        o |= std::min<std::uint32_t>(255, ((s >> (8 * c)) & 0xFF) + Div255(((bg >> (8 * c)) & 0xFF) * inverse)) << (8 * c);
      px[static_cast<std::size_t>(y) * d.width + x] = o;
    }
  *bitmap = out;
  return lastStatus_ = Ok;
}


// --- turning, copies and icons ---

Image* Image::Clone() {
  auto* copy = new (std::nothrow) Bitmap(data_->width, data_->height, data_->format);
  if (!copy) return nullptr;
  // Rows are copied one at a time because the source stride may be padded or negative, unlike that
  // of the copy. The formats are equal, so no conversion is needed.
  for (int y = 0; y < data_->height; ++y)
    std::memcpy(copy->data_->Row(y), data_->Row(y), static_cast<std::size_t>(data_->width) * 4);
  return copy;
}

// Moves every pixel into a new buffer, mirroring first and turning clockwise second.
Status Image::RotateFlip(RotateFlipType type) {
  ImageData& d = *data_;
  if (type < RotateNoneFlipNone || type > Rotate270FlipX || d.locked) return lastStatus_ = InvalidParameter;
  const int w = d.width, h = d.height;
  // The enumeration puts the mirrored variants at 4 to 7, so the two low bits hold the quarter
  // turns. Type 5 is a mirror plus one turn: in a 3 x 2 image pixel (0,0) mirrors to mx = 2 and
  // lands at tx = 1, ty = 2, the lower right corner of the 2 x 3 result.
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
  // Done only after the loop, which still reads the old pixels. From here the image owns its
  // pixels, so a bitmap built over the caller's memory no longer reads or changes that memory.
  d.own = std::move(out);
  d.width = nw;
  d.height = nh;
  d.format = format;
  d.stride = nw * 4;
  d.scan0 = reinterpret_cast<BYTE*>(d.own.data());
  return lastStatus_ = Ok;
}

// Builds an icon from a straight-alpha colour bitmap and a mask of the same size. The caller owns
// the icon.
Status Bitmap::GetHICON(HICON* icon) {
  ImageData& d = *data_;
  if (!icon || d.width <= 0) return lastStatus_ = InvalidParameter;
  void* bits = nullptr;
  HBITMAP color = NewTopDownDib(d.width, d.height, &bits);
  void* maskBits = nullptr;
  HBITMAP mask = NewTopDownDib(d.width, d.height, &maskBits);
  // Either section can fail on its own, so the one that was made has to be released here.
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
  // CreateIconIndirect makes its own copies of both bitmaps, so they are deleted whether or not it
  // succeeded.
  DeleteObject(color);
  DeleteObject(mask);
  return lastStatus_ = *icon ? Ok : Win32Error;
}

}  // namespace Gdiplus
