/*
 * Keeps a 32-bit premultiplied pixel buffer that GDI, through dc, and GDI+, through bitmap and
 * graphics, share without copying. Create makes an owned buffer and AttachDc borrows the caller's;
 * both drop the old one first. Stream and memory loads end in DecodeStream, which redraws the
 * decoded picture into a fresh buffer; file loads do too, unless LoadIconFile has already handled
 * an .ico file. Saves find an encoder by MIME type, draw into a temporary DibImage when a size is
 * given, and encode to a file or a global memory stream.
 */
#include "core_library/DibImage.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

// Guards the count and the token below, which all GdiplusUser objects share.
std::mutex g_gdiplusLock;
int g_gdiplusUsers = 0;
ULONG_PTR g_gdiplusToken = 0;

// Streams hand over at most this much per call; a larger picture is read in turns.
constexpr ULONG kStreamChunk = 1u << 20;

// Reads from the current position and takes a short read as the end. A stream of exactly two
// chunks therefore needs a third call, which returns 0 bytes and stops the loop.
bool ReadRestOfStream(IStream* stream, std::vector<BYTE>* out) {
  out->clear();
  std::vector<BYTE> chunk(kStreamChunk);
  for (;;) {
    ULONG read = 0;
    HRESULT hr = stream->Read(chunk.data(), kStreamChunk, &read);
    if (FAILED(hr)) return false;
    out->insert(out->end(), chunk.data(), chunk.data() + read);
    if (read < kStreamChunk) return true;
  }
}

struct StreamReleaser {
  void operator()(IStream* stream) const {
    if (stream) stream->Release();
  }
};
using StreamPtr = std::unique_ptr<IStream, StreamReleaser>;

// A movable global memory block behind a stream that frees it with the stream.
StreamPtr NewGlobalStream() {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
  return StreamPtr(stream);
}

bool WriteAll(IStream* stream, const void* data, std::size_t size) {
  const BYTE* at = static_cast<const BYTE*>(data);
  while (size > 0) {
    // Taking the minimum before the cast keeps a size beyond the range of ULONG from being cut
    // off. A partial write counts as a failure and is not retried.
    ULONG part = static_cast<ULONG>(std::min<std::size_t>(size, kStreamChunk));
    ULONG written = 0;
    if (FAILED(stream->Write(at, part, &written)) || written != part) return false;
    at += part;
    size -= part;
  }
  return true;
}

void Rewind(IStream* stream) {
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// The stream's whole contents, from its start.
bool ReadWholeStream(IStream* stream, std::vector<BYTE>* out) {
  STATSTG stat{};
  // STATFLAG_NONAME leaves out the stream's name, which would otherwise be allocated and have to
  // be freed here.
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return false;
  Rewind(stream);
  if (!ReadRestOfStream(stream, out)) return false;
  // The size from Stat is the check that the read loop did not stop early.
  return out->size() == stat.cbSize.QuadPart;
}

bool SaveImageToStream(Gdiplus::Image* image, IStream* stream, const CLSID& encoder) {
  return GdipSaveImageToStream(image, stream, &encoder, nullptr) == Gdiplus::Ok;
}

// The extension with its dot, so "A.ICO" gives ".ico", or an empty string without a dot. A dot in
// a folder name alone gives text such as ".b\file", which matches no extension.
std::u16string LowerExtension(const WCHAR* path) {
  std::u16string_view text(path);
  std::size_t dot = text.rfind(u'.');
  if (dot == std::u16string_view::npos) return std::u16string();
  return tw::WideLower(text.substr(dot));
}

// Reads the whole file, shared for reading and writing: E_INVALIDARG when it cannot be opened,
// E_FAIL when it cannot be read.
HRESULT ReadWholeFile(const WCHAR* path, std::vector<BYTE>* out) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return E_INVALIDARG;
  out->clear();
  std::vector<BYTE> chunk(kStreamChunk);
  bool ok = true;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, chunk.data(), kStreamChunk, &read, nullptr)) {
      ok = false;
      break;
    }
    // For a file, success with 0 bytes is the end; unlike the stream loop above, a short read just
    // continues.
    if (read == 0) break;
    out->insert(out->end(), chunk.data(), chunk.data() + read);
  }
  CloseHandle(file);
  return ok ? S_OK : E_FAIL;
}

// The whole file in a global memory stream, positioned at its start; an empty file is E_FAIL.
HRESULT ReadFileIntoStream(const WCHAR* path, StreamPtr* stream) {
  std::vector<BYTE> bytes;
  HRESULT hr = ReadWholeFile(path, &bytes);
  if (FAILED(hr)) return hr;
  if (bytes.empty()) return E_FAIL;
  *stream = NewGlobalStream();
  if (!*stream || !WriteAll(stream->get(), bytes.data(), bytes.size())) return E_FAIL;
  // Writing left the position at the end, where a decoder would find nothing to read.
  Rewind(stream->get());
  return S_OK;
}

// Icons are asked for at this size, as the small icons of lists and tabs.
constexpr int kIconSize = 16;

}  // namespace

DibImage::GdiplusUser::GdiplusUser() {
  std::lock_guard<std::mutex> guard(g_gdiplusLock);
  // The first user starts GDI+ and the last one shuts it down. Both happen under the lock, so a
  // second user cannot go on while the first is still starting it.
  if (g_gdiplusUsers++ == 0) {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, nullptr);
  }
}

DibImage::GdiplusUser::~GdiplusUser() {
  std::lock_guard<std::mutex> guard(g_gdiplusLock);
  if (--g_gdiplusUsers == 0) Gdiplus::GdiplusShutdown(g_gdiplusToken);
}

DibImage::DibImage() = default;

DibImage::~DibImage() { ReleaseAll(); }

void DibImage::ReleaseAll() {
  // The order matters: graphics draws on bitmap, and bitmap points into the pixels that image
  // owns, so each goes before what it depends on.
  graphics.reset();
  bitmap.reset();
  // An attached DC and its bitmap belong to the caller.
  if (image) {
    // The DC goes first because a bitmap cannot be deleted while it is selected into a DC. image
    // is set by Create alone, so it also tells an owned DC from an attached one.
    if (dc) DeleteDC(dc);
    DeleteObject(image);
  }
  image = nullptr;
  dc = nullptr;
  bits = nullptr;
  width = height = stride = 0;
}

void DibImage::Reset() { ReleaseAll(); }

// Wraps bits in place, so drawing through graphics changes the same memory that GDI sees. With no
// pixels it does nothing and leaves graphics null, which callers use as the sign of failure.
void DibImage::BuildGdiplus() {
  if (!bits || width <= 0 || height <= 0) return;
  bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, stride, Gdiplus::PixelFormat32bppPARGB, bits);
  graphics = std::make_unique<Gdiplus::Graphics>(bitmap.get());
}

void DibImage::Create(int newWidth, int newHeight) {
  // A zero side becomes 1, since a DIB section cannot be empty. An undecodable picture, with sides
  // of 0, thus ends up as a 1 by 1 image.
  if (newWidth == 0) newWidth = 1;
  if (newHeight == 0) newHeight = 1;
  ReleaseAll();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = newWidth;
  info.bmiHeader.biHeight = -newHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  void* pixels = nullptr;
  image = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (image) {
    // The stored size and stride come from the bitmap that was really made. If creation failed,
    // the fields keep the nulls and zeros from ReleaseAll.
    BITMAP record{};
    GetObjectW(image, sizeof(record), &record);
    bits = static_cast<BYTE*>(pixels);
    width = record.bmWidth;
    height = record.bmHeight;
    stride = record.bmWidthBytes;
    dc = CreateCompatibleDC(screen);
    if (dc) SelectObject(dc, image);
  }
  if (screen) ReleaseDC(nullptr, screen);
  BuildGdiplus();
}

// Borrows the DC and the pixels of the bitmap selected into it. image stays null, so ReleaseAll
// frees neither, and the caller must keep both alive while this object uses them.
void DibImage::AttachDc(HDC memoryDc) {
  ReleaseAll();
  dc = memoryDc;
  HBITMAP selected = static_cast<HBITMAP>(GetCurrentObject(memoryDc, OBJ_BITMAP));
  DIBSECTION section{};
  // GetObjectW fills a whole DIBSECTION only for a DIB section; for a plain bitmap it returns a
  // smaller size. Such a bitmap, or one that is not 32-bit, leaves bits null and no GDI+ objects.
  if (!selected || GetObjectW(selected, sizeof(section), &section) != static_cast<int>(sizeof(section)) ||
      section.dsBm.bmBitsPixel != 32 || !section.dsBm.bmBits)
    return;
  bits = static_cast<BYTE*>(section.dsBm.bmBits);
  width = section.dsBm.bmWidth;
  height = section.dsBm.bmHeight;
  stride = section.dsBm.bmWidthBytes;
  BuildGdiplus();
}

// Decodes from the stream's current position. The previous image is gone whatever the outcome,
// because both paths go through ReleaseAll, directly or in Create.
HRESULT DibImage::DecodeStream(IStream* stream, int maxSide) {
  GpBitmap* raw = nullptr;
  GdipCreateBitmapFromStream(stream, &raw);
  std::unique_ptr<Gdiplus::Bitmap> decoded(raw);
  const int decodedWidth = decoded ? static_cast<int>(decoded->GetWidth()) : 0;
  const int decodedHeight = decoded ? static_cast<int>(decoded->GetHeight()) : 0;
  // Checked before Create, so an oversized picture never gets a buffer of its own here. With
  // maxSide 256, a 300 by 100 picture is refused and a 256 by 256 one passes; 0 or less means no
  // limit.
  if (maxSide > 0 && (decodedWidth > maxSide || decodedHeight > maxSide)) {
    ReleaseAll();
    return E_FAIL;
  }
  Create(decodedWidth, decodedHeight);
  if (!decoded || !graphics) return E_FAIL;
  // Source copy writes the picture's alpha as it is instead of blending it with what the buffer
  // holds. The mode stays set on this graphics object.
  graphics->SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  // Giving both sizes in pixels keeps the copy one to one, whatever resolution in dots per inch
  // the picture declares.
  Gdiplus::Status drawn = graphics->DrawImage(decoded.get(), Gdiplus::Rect(0, 0, decodedWidth, decodedHeight), 0, 0,
                                              decodedWidth, decodedHeight, Gdiplus::UnitPixel);
  return drawn == Gdiplus::Ok ? S_OK : E_FAIL;
}

void DibImage::LoadStream(IStream* stream) {
  if (!stream) return;
  DecodeStream(stream);
}

HRESULT DibImage::LoadStreamDirect(IStream* stream) {
  if (!stream) return E_INVALIDARG;
  return DecodeStream(stream);
}

void DibImage::LoadMemory(const void* data, std::size_t size) {
  StreamPtr stream = NewGlobalStream();
  if (!stream) return;
  ULARGE_INTEGER length{};
  // Null data becomes an empty stream that still goes to LoadStream, so the previous image is
  // dropped rather than kept.
  length.QuadPart = data ? size : 0;
  stream->SetSize(length);
  if (data && size) WriteAll(stream.get(), data, size);
  Rewind(stream.get());
  LoadStream(stream.get());
}

// S_OK says that the file's bytes were read, not that they could be decoded; LoadFileDirect
// returns the decoding result as well.
HRESULT DibImage::LoadFile(const WCHAR* path) {
  if (!path) return E_INVALIDARG;
  // When the icon reader fails, the file still gets its chance with the GDI+ decoder below.
  if (LowerExtension(path) == u".ico" && SUCCEEDED(LoadIconFile(path))) return S_OK;
  StreamPtr stream;
  HRESULT hr = ReadFileIntoStream(path, &stream);
  if (FAILED(hr)) return hr;
  LoadStream(stream.get());
  return S_OK;
}

HRESULT DibImage::LoadFileDirect(const WCHAR* path, int maxSide) {
  if (!path) return E_INVALIDARG;
  if (LowerExtension(path) == u".ico" && SUCCEEDED(LoadIconFile(path))) return S_OK;
  StreamPtr stream;
  HRESULT hr = ReadFileIntoStream(path, &stream);
  if (FAILED(hr)) return hr;
  if (!stream) return E_INVALIDARG;
  return DecodeStream(stream.get(), maxSide);
}

HRESULT DibImage::LoadIconFile(const WCHAR* path) {
  if (!path) return E_FAIL;
  std::vector<BYTE> file;
  int iconWidth = 0, iconHeight = 0;
  std::vector<std::uint32_t> straight;  // 0xAARRGGBB, the icon's mask already applied
  if (FAILED(ReadWholeFile(path, &file)) ||
      !tw::DecodeIconEntry(file.data(), file.size(), kIconSize, kIconSize, &iconWidth, &iconHeight, &straight) ||
      iconWidth <= 0 || iconHeight <= 0)
    return E_FAIL;
  // Reached only after the icon was decoded, so a failure before this point leaves the current
  // image as it was.
  Create(kIconSize, kIconSize);
  if (!bits) return E_FAIL;
  // An entry of another size is stretched to the size asked for, nearest pixel first, as the
  // icon loader does.
  for (int y = 0; y < kIconSize; ++y) {
    // Takes the source row under the centre of the target row. From 48 rows to 16, y = 0 gives 48
    // / 32 = 1 and y = 15 gives 31 * 48 / 32 = 46, so the index stays below iconHeight.
    int sy = static_cast<int>((2LL * y + 1) * iconHeight / (2LL * kIconSize));
    auto* row = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < kIconSize; ++x) {
      int sx = static_cast<int>((2LL * x + 1) * iconWidth / (2LL * kIconSize));
      std::uint32_t p = straight[static_cast<std::size_t>(sy) * iconWidth + sx];
      std::uint32_t a = p >> 24;
      // The buffer holds premultiplied colour, so each channel is scaled by alpha: 200 at alpha
      // 128 becomes 200 * 128 / 255 = 100.
      std::uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return S_OK;
}

// Looks for an exact, case-sensitive match of the MIME type and leaves clsid untouched when there
// is none.
bool GetImageEncoderClsid(const WCHAR* mimeType, CLSID* clsid) {
  if (!mimeType || !clsid) return false;
  UINT count = 0, size = 0;
  if (GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || count == 0 || size == 0) return false;
  // The size is in bytes and covers the strings that the entries point to as well as the array, so
  // count entries alone would be too small.
  std::vector<BYTE> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (GdipGetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
  std::u16string_view wanted(mimeType);
  for (UINT i = 0; i < count; ++i) {
    if (encoders[i].MimeType && wanted == std::u16string_view(encoders[i].MimeType)) {
      *clsid = encoders[i].Clsid;
      return true;
    }
  }
  return false;
}

HRESULT DibImage::SaveFile(const WCHAR* path, const WCHAR* mimeType, int saveWidth, int saveHeight) {
  CLSID encoder{};
  if (!GetImageEncoderClsid(mimeType, &encoder) || !path || !bitmap) return E_FAIL;
  // Both sizes 0 means the picture is saved at its own size, without resampling.
  if (saveWidth == 0 && saveHeight == 0) return bitmap->Save(path, &encoder) == Gdiplus::Ok ? S_OK : E_FAIL;
  DibImage resized;
  resized.Create(saveWidth, saveHeight);
  if (!resized.graphics) return E_FAIL;
  resized.graphics->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
  resized.graphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  Gdiplus::ImageAttributes attributes;
  // Mirrors the picture beyond its edges, so that the filter does not mix transparent pixels into
  // the border when it samples outside.
  attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  resized.graphics->DrawImage(bitmap.get(), Gdiplus::Rect(0, 0, saveWidth, saveHeight), 0, 0, width, height,
                              Gdiplus::UnitPixel, &attributes);
  return resized.bitmap->Save(path, &encoder) == Gdiplus::Ok ? S_OK : E_FAIL;
}

// Needs sides larger than inset and a target of at least 1 by 1, or the divisions fail;
// SaveResampledTo sees to both. The inset comes off the right and bottom of the source.
ImageResampleGeometry ComputeSaveStreamGeometry(int imageWidth, int imageHeight, int width, int height, bool crop,
                                                int inset) {
  ImageResampleGeometry g{};
  const double sourceWidth = imageWidth - inset, sourceHeight = imageHeight - inset;
  g.destinationWidth = width;
  g.destinationHeight = height;
  if (crop) {
    // The source is wider than the target, so its sides are cut equally. For 400 by 200 into 100
    // by 100 with no inset, the source part is 200 by 200 starting at x = 100.
    if (sourceWidth / sourceHeight > static_cast<double>(width) / height) {
      g.sourceHeight = sourceHeight;
      g.sourceWidth = sourceHeight * width / height;
      g.sourceX = (sourceWidth - g.sourceWidth) / 2;
    } else {
      // Otherwise the full width is used and the bottom is cut, as sourceY stays 0: 200 by 400
      // into 100 by 100 takes the top 200 rows.
      g.sourceWidth = sourceWidth;
      g.sourceHeight = sourceWidth * height / width;
    }
  } else {
    g.sourceWidth = sourceWidth;
    g.sourceHeight = sourceHeight;
    // Without cropping, the height follows from the width and replaces the one passed in: 400 by
    // 200 at width 100 gives 50. The product is formed in 64 bits so that it cannot overflow.
    g.destinationHeight = static_cast<int>(static_cast<long long>(width) * (imageHeight - inset) / (imageWidth - inset));
  }
  return g;
}

HRESULT DibImage::SaveResampledTo(IStream* stream, const CLSID& encoder, int saveWidth, int saveHeight, bool crop,
                                  int inset) {
  if (width - inset <= 0 || height - inset <= 0) return E_FAIL;
  DibImage resized;
  resized.Create(saveWidth, saveHeight);
  if (!resized.graphics) return E_FAIL;
  // Uses the size of the created image, not the arguments, because Create turns a zero side into
  // 1.
  ImageResampleGeometry g = ComputeSaveStreamGeometry(width, height, resized.width, resized.height, crop, inset);
  resized.graphics->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  if (crop) resized.graphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  resized.graphics->DrawImage(
      bitmap.get(),
      Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(g.destinationWidth), static_cast<Gdiplus::REAL>(g.destinationHeight)),
      static_cast<Gdiplus::REAL>(g.sourceX), static_cast<Gdiplus::REAL>(g.sourceY),
      static_cast<Gdiplus::REAL>(g.sourceWidth), static_cast<Gdiplus::REAL>(g.sourceHeight), Gdiplus::UnitPixel);
  return SaveImageToStream(resized.bitmap.get(), stream, encoder) ? S_OK : E_FAIL;
}

HRESULT DibImage::SaveStream(std::vector<BYTE>* out, const WCHAR* mimeType, int saveWidth, int saveHeight, bool crop,
                             int inset) {
  CLSID encoder{};
  if (!bitmap || !GetImageEncoderClsid(mimeType, &encoder)) return E_FAIL;
  if (!out) return E_POINTER;
  StreamPtr stream = NewGlobalStream();
  if (!stream) return E_FAIL;
  bool saved = saveWidth == 0 && saveHeight == 0
                   ? SaveImageToStream(bitmap.get(), stream.get(), encoder)
                   : SUCCEEDED(SaveResampledTo(stream.get(), encoder, saveWidth, saveHeight, crop, inset));
  if (!saved) return E_FAIL;
  std::vector<BYTE> bytes;
  // Read into a local vector first, so *out changes only when the whole save has succeeded.
  if (!ReadWholeStream(stream.get(), &bytes)) return E_FAIL;
  *out = std::move(bytes);
  return S_OK;
}

// Returns an independent copy that the caller must free with DeleteObject, or null when there are
// no pixels.
HBITMAP DibImage::CopyToBitmap() const {
  if (!bits || width < 1 || height < 1) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* copy = nullptr;
  HBITMAP made = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &copy, nullptr, 0);
  if (!made || !copy) {
    if (made) DeleteObject(made);
    return nullptr;
  }
  // The copy's 32-bit rows need no padding, so they lie width * 4 bytes apart, while the source is
  // stepped by its own stride.
  const std::size_t rowBytes = std::size_t(width) * 4;
  for (int row = 0; row < height; ++row)
    std::memcpy(static_cast<BYTE*>(copy) + std::size_t(row) * rowBytes, bits + std::size_t(row) * std::size_t(stride),
                rowBytes);
  return made;
}

// Overwrites pixels without blending, so pixel must already be premultiplied. Returns true even
// when nothing is drawn.
bool DibImage::FillRect(DibImage* target, int x, int y, int fillWidth, int fillHeight, DWORD pixel) {
  if (!target || !target->bits || fillWidth <= 0 || fillHeight <= 0) return true;
  // Moves the left edge to 0 and shortens the width by the same amount: x = -3 with width 10
  // becomes x = 0 with width 7.
  if (x < 0) {
    fillWidth += x;
    x = 0;
  }
  if (y < 0) {
    fillHeight += y;
    y = 0;
  }
  fillWidth = std::min(fillWidth, target->width - x);
  fillHeight = std::min(fillHeight, target->height - y);
  for (int row = 0; row < fillHeight; ++row) {
    auto* line = reinterpret_cast<DWORD*>(target->bits + static_cast<std::ptrdiff_t>(y + row) * target->stride) + x;
    // A rectangle wholly outside leaves a negative width, which the maximum turns into an empty
    // range; a negative height already skips the loop.
    std::fill(line, line + std::max(fillWidth, 0), pixel);
  }
  return true;
}
