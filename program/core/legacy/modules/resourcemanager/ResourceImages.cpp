/*
 * Loads, creates, converts and draws the pictures of the old interface with GDI+ and GDI. A
 * drawing call enters an ImageGraphics, which fetches the ImageDrawer of the given image and
 * passes itself along; the drawer then paints the owner's bitmap or icon on the native Graphics
 * behind it. An image or graphics object is filled once by a load, create or attach call and
 * refuses a second one, except that SetIcon replaces an icon. ImageStripList builds on the same
 * objects: it keeps its cells side by side in one wide strip image and finds a cell by index times
 * cell width.
 */
#include "modules/resourcemanager/ResourceImages.h"

#include <cstring>
#include <fstream>
#include <string>

#include "core_library/ScreenDpi.h"
#include "ombrixlib/YMisc.h"
#include "platform/com/stream.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace {

// Red and blue are equal here, so the value is the same colour in COLORREF byte order and in GDI+
// order.
constexpr COLORREF kMagenta = 0xFF00FF;
// Width in pixels of every strip; with 16-pixel cells it has room for 2048 / 16 = 128 cells.
constexpr int kStripWidth = 2048;

// A text shorter than four characters comes back whole, because size() - 4 would wrap around and
// make substr throw.
std::u16string LastFour(const WCHAR* path) {
  const std::u16string text(path);
  return text.size() >= 4 ? text.substr(text.size() - 4) : text;
}

// The extension must be four characters with its dot, since just the last four of the path are
// compared: "A.BMP" matches ".bmp", but a five-character extension could never match.
bool EndsWithNoCase(const WCHAR* path, const char16_t* extension) {
  return tw::WideCompareNoCase(LastFour(path), extension) == 0;
}

// Opaque ARGB of a COLORREF.
Gdiplus::Color OpaqueOf(COLORREF color) {
  // The channels are passed one by one because COLORREF holds red in its lowest byte and GDI+
  // holds blue there: 0x0000FF becomes 0xFFFF0000, opaque red.
  return Gdiplus::Color(255, GetRValue(color), GetGValue(color), GetBValue(color));
}

// The low and high ends of the key are the same colour, so a pixel turns transparent just when it
// is exactly magenta.
Gdiplus::ImageAttributes MagentaKey() {
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorKey(Gdiplus::Color(0xFFFF00FF), Gdiplus::Color(0xFFFF00FF));
  return attributes;
}

// Finds an installed GDI+ encoder by MIME type; clsid is written on success only. The size GDI+
// reports is larger than count records, because the strings the records point to lie in the same
// buffer. The buffer must therefore live until the comparison is done.
bool EncoderOf(const char16_t* mime, CLSID* clsid) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || !size) return false;
  std::vector<BYTE> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (std::u16string(encoders[i].MimeType) == mime) {
      *clsid = encoders[i].Clsid;
      return true;
    }
  return false;
}

// The size of an icon's colour bitmap (its mask's upper half for a monochrome icon).
SIZE IconSize(HICON icon) {
  ICONINFO info{};
  SIZE size{};
  if (!icon || !GetIconInfo(icon, &info)) return size;
  BITMAP bitmap{};
  if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) size = SIZE{bitmap.bmWidth, bitmap.bmHeight};
  else if (info.hbmMask && GetObjectW(info.hbmMask, sizeof bitmap, &bitmap))
    size = SIZE{bitmap.bmWidth, bitmap.bmHeight / 2};
  // GetIconInfo makes new bitmaps for the caller, so both are deleted here; otherwise each call
  // would leak two GDI objects.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return size;
}

// Whether the icon file's entry of that size has 32 bits a pixel.
bool IconEntryHas32Bits(const WCHAR* path, int width, int height) {
  std::ifstream file(tw::NativePath(path), std::ios::binary);
  unsigned char header[6] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  // Icon files store numbers low byte first: bytes 3 and 0 give 3 entries.
  const int count = header[4] | header[5] << 8;
  for (int i = 0; i < count; ++i) {
    unsigned char entry[16] = {};
    if (!file.read(reinterpret_cast<char*>(entry), sizeof entry)) return false;
    // A width or height byte of 0 means 256.
    const int w = entry[0] ? entry[0] : 256;
    const int h = entry[1] ? entry[1] : 256;
    // The first entry of the right size decides, even if a later one of the same size has another
    // depth.
    if (w == width && h == height) return (entry[6] | entry[7] << 8) == 32;
  }
  return false;
}

// A DC compatible with the desktop window's, with a bitmap of the size filled with the colour.
struct FilledBitmap {
  FilledBitmap(int width, int height, COLORREF color) {
    HDC screen = GetDC(GetDesktopWindow());
    // Made from the screen DC, not the memory DC: a fresh memory DC holds a monochrome bitmap, and
    // a bitmap compatible with it would have no colours.
    bitmap = CreateCompatibleBitmap(screen, width, height);
    dc = CreateCompatibleDC(screen);
    ReleaseDC(GetDesktopWindow(), screen);
    previous = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    // The top byte of a COLORREF can select a palette form, so it is cleared to leave a plain RGB
    // value.
    HBRUSH brush = CreateSolidBrush(color & 0xFFFFFF);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~FilledBitmap() {
    if (dc) {
      // The first bitmap goes back in before the DC is deleted, because GDI doesn't delete a
      // bitmap that is still selected. After Take both handles are null and nothing is left to do.
      SelectObject(dc, previous);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  // The bitmap for the caller, no longer selected.
  HBITMAP Take() {
    SelectObject(dc, previous);
    DeleteDC(dc);
    dc = nullptr;
    // Leaves null behind, so the destructor doesn't delete the bitmap the caller now owns.
    return std::exchange(bitmap, nullptr);
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
};

// Null for a missing graphics object and for one not attached yet; the drawers then draw nothing.
Gdiplus::Graphics* NativeOf(ImageGraphics* graphics) { return graphics ? graphics->Native() : nullptr; }

// Draws the bitmap of the SkinImage that owns it. The owner pointer takes no reference, since the
// drawer lives inside that image and a reference would keep both alive forever. The bitmap is
// asked for on each call, as it is loaded after the drawer is made.
class BitmapImageDrawer final : public ImageDrawer {
 public:
  explicit BitmapImageDrawer(SkinImage* owner) : owner_(owner) {}
  void DrawImage(YIImage*, ImageGraphics* graphics, int x, int y, int w, int h) override {
    if (auto* g = Ready(graphics)) g->DrawImage(owner_->GetBitmap(), x, y, w, h);
  }
  void DrawImagePart(YIImage*, ImageGraphics* graphics, int dstX, int dstY, int srcX, int srcY, int w,
                     int h) override {
    if (auto* g = Ready(graphics))
      g->DrawImage(owner_->GetBitmap(), Gdiplus::Rect(dstX, dstY, w, h), srcX, srcY, w, h, Gdiplus::UnitPixel);
  }
  void DrawImageStretch(YIImage*, ImageGraphics* graphics, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY,
                        int srcW, int srcH) override {
    if (auto* g = Ready(graphics))
      g->DrawImage(owner_->GetBitmap(), Gdiplus::Rect(dstX, dstY, dstW, dstH), srcX, srcY, srcW, srcH,
                   Gdiplus::UnitPixel);
  }
  void DrawImagePoints(YIImage*, ImageGraphics* graphics, const POINT* points, int count) override {
    auto* g = Ready(graphics);
    if (!g || !points || (count != 3 && count != 4)) return;
    std::vector<Gdiplus::Point> converted;
    for (int i = 0; i < count; ++i) converted.emplace_back(points[i].x, points[i].y);
    g->DrawImage(owner_->GetBitmap(), converted.data(), count);
  }
  void DrawImageRotateFlip(YIImage*, ImageGraphics* graphics, int x, int y, int w, int h, int type) override {
    auto* g = Ready(graphics);
    if (!g) return;
    // RotateFlip changes the image in place, so it works on a clone and the owner's bitmap keeps
    // its orientation. A quarter turn swaps the sides, 20 by 10 becoming 10 by 20, and the result
    // is then scaled to w by h.
    std::unique_ptr<Gdiplus::Image> clone(owner_->GetBitmap()->Clone());
    if (!clone) return;
    clone->RotateFlip(Gdiplus::RotateFlipType(type));
    g->DrawImage(clone.get(), x, y, w, h);
  }
  Gdiplus::Bitmap* GetBitmap() override { return owner_->GetBitmap(); }

 private:
  Gdiplus::Graphics* Ready(ImageGraphics* graphics) const {
    return owner_->GetBitmap() ? NativeOf(graphics) : nullptr;
  }
  SkinImage* owner_;
};

// Draws an icon with GDI on a DC borrowed from the GDI+ graphics. Each GetHDC needs its
// ReleaseHDC, because GDI+ refuses other work on the graphics while the DC is out.
class IconImageDrawer final : public ImageDrawer {
 public:
  explicit IconImageDrawer(IconImage* owner) : owner_(owner) {}
  void DrawImage(YIImage*, ImageGraphics* graphics, int x, int y, int w, int h) override {
    Gdiplus::Graphics* g = NativeOf(graphics);
    if (!g || !owner_->Icon()) return;
    HICON copy = CopyIcon(owner_->Icon());
    HDC dc = g->GetHDC();
    // Drawn twice, as the icon's own drawing does, so that partly transparent edges come out
    // as strong as on a plain background.
    DrawIconEx(dc, x, y, copy, w, h, 0, nullptr, DI_NORMAL);
    DrawIconEx(dc, x, y, copy, w, h, 0, nullptr, DI_NORMAL);
    g->ReleaseHDC(dc);
    DestroyIcon(copy);
  }
  // The source offset is not used: the whole icon is drawn, scaled to w by h.
  void DrawImagePart(YIImage* image, ImageGraphics* graphics, int dstX, int dstY, int, int, int w, int h) override {
    DrawImage(image, graphics, dstX, dstY, w, h);
  }
  void DrawImageStretch(YIImage*, ImageGraphics* graphics, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY,
                        int srcW, int srcH) override {
    Gdiplus::Graphics* g = NativeOf(graphics);
    if (!g || !owner_->Icon()) return;
    HICON copy = CopyIcon(owner_->Icon());
    FilledBitmap canvas(srcX + srcW, srcY + srcH, 0);
    DrawIconEx(canvas.dc, 0, 0, copy, srcX + srcW, srcH, 0, nullptr, DI_NORMAL);
    DrawIconEx(canvas.dc, 0, 0, copy, srcX + srcW, srcH, 0, nullptr, DI_NORMAL);
    HDC dc = g->GetHDC();
    StretchBlt(dc, dstX, dstY, dstW, dstH, canvas.dc, srcX, srcY, srcW, srcH, SRCCOPY);
    g->ReleaseHDC(dc);
    DestroyIcon(copy);
  }
  void DrawImagePoints(YIImage*, ImageGraphics*, const POINT*, int) override {}
  void DrawImageRotateFlip(YIImage*, ImageGraphics*, int, int, int, int, int) override {}
  Gdiplus::Bitmap* GetBitmap() override { return nullptr; }

 private:
  IconImage* owner_;
};

// GetDrawer returns a void pointer, so this cast holds only if the image stored an ImageDrawer
// pointer there, as SkinImage and IconImage do. A new image class must return exactly that base
// pointer, not one to its derived drawer.
ImageDrawer* DrawerOf(YIImage* image) { return image ? static_cast<ImageDrawer*>(image->GetDrawer()) : nullptr; }

}  // namespace

// --- SkinImage ---

SkinImage::SkinImage() : drawer_(std::make_unique<BitmapImageDrawer>(this)) {}
SkinImage::~SkinImage() = default;

int SkinImage::GetWidth() { return bitmap_ ? int(bitmap_->GetWidth()) : 0; }
int SkinImage::GetHeight() { return bitmap_ ? int(bitmap_->GetHeight()) : 0; }

// Chooses by extension, not content: .bmp and .ico need their own transparency handling, and GDI+
// decodes the other formats itself. The loaders set bitmap_ only on success, so after a failure
// another file can be tried.
bool SkinImage::LoadFromFile(const WCHAR* path) {
  if (bitmap_ || !path) return false;
  if (EndsWithNoCase(path, u".bmp")) return LoadBitmapFile(path);
  if (EndsWithNoCase(path, u".ico")) return LoadIconFile(path);
  return LoadEncodedFile(path);
}

// Copies the picture into a new premultiplied bitmap and drops magenta pixels on the way. The copy
// also frees the file, which GDI+ keeps locked for as long as the bitmap made from it exists.
bool SkinImage::LoadBitmapFile(const WCHAR* path) {
  std::unique_ptr<Gdiplus::Bitmap> file(Gdiplus::Bitmap::FromFile(path));
  if (!file || file->GetLastStatus() != Gdiplus::Ok) return false;
  const int w = int(file->GetWidth()), h = int(file->GetHeight());
  auto made = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppPARGB);
  {
    Gdiplus::Graphics graphics(made.get());
    const Gdiplus::ImageAttributes key = MagentaKey();
    if (graphics.DrawImage(file.get(), Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel, &key) != Gdiplus::Ok)
      return false;
  }
  bitmap_ = std::move(made);
  return true;
}

// Takes one of two ways. A 32-bit icon on a system version listed below has its pixels read
// directly, which keeps the alpha channel. Other icons are painted on magenta and keyed like a
// .bmp. If the direct way fails, the load fails; it does not fall back to the other.
bool SkinImage::LoadIconFile(const WCHAR* path) {
  HICON icon = static_cast<HICON>(LoadImageW(nullptr, path, IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  if (!icon) return false;
  const SIZE size = IconSize(icon);
  const int w = size.cx, h = size.cy;
  bool loaded = false;
  const bool alphaKept = YMisc::IsWinNT() && ((YMisc::IsWinVerEqual(5, 1)) || YMisc::IsWinVerEqual(6, 0) ||
                                              YMisc::IsWinVerUpper(6, 0));
  if (w > 0 && h > 0 && alphaKept && IconEntryHas32Bits(path, w, h)) {
    ICONINFO info{};
    if (GetIconInfo(icon, &info)) {
      BITMAPINFO header{};
      header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      header.bmiHeader.biWidth = w;
      header.bmiHeader.biHeight = -h;  // top-down
      header.bmiHeader.biPlanes = 1;
      header.bmiHeader.biBitCount = 32;
      std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
      HDC screen = GetDC(nullptr);
      // Asks for all rows in the layout of the header, four bytes a pixel; a short read is refused
      // below.
      const int rows = GetDIBits(screen, info.hbmColor, 0, UINT(h), pixels.data(), &header, DIB_RGB_COLORS);
      ReleaseDC(nullptr, screen);
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
      if (rows == h) {
        // The bitmap made next uses this buffer without copying it, so the pixels move into the
        // member first. The stride is w * 4 bytes: a 32 by 32 icon has 1024 values and 128 bytes a
        // row.
        iconPixels_ = std::move(pixels);
        bitmap_ = std::make_unique<Gdiplus::Bitmap>(w, h, w * 4, Gdiplus::PixelFormat32bppARGB,
                                                    reinterpret_cast<BYTE*>(iconPixels_.data()));
        loaded = true;
      }
    }
  } else if (w > 0 && h > 0) {
    // Without an alpha channel the icon is drawn on magenta, which is then keyed out.
    FilledBitmap canvas(w, h, kMagenta);
    DrawIconEx(canvas.dc, 0, 0, icon, w, h, 0, nullptr, DI_NORMAL);
    DrawIconEx(canvas.dc, 0, 0, icon, w, h, 0, nullptr, DI_NORMAL);
    // GDI+ must not be given a bitmap that is still selected into a DC, so it is taken out before
    // the conversion.
    HBITMAP drawn = canvas.Take();
    std::unique_ptr<Gdiplus::Bitmap> converted(Gdiplus::Bitmap::FromHBITMAP(drawn, nullptr));
    auto made = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppPARGB);
    if (converted && converted->GetLastStatus() == Gdiplus::Ok) {
      Gdiplus::Graphics graphics(made.get());
      const Gdiplus::ImageAttributes key = MagentaKey();
      loaded = graphics.DrawImage(converted.get(), Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel, &key) ==
               Gdiplus::Ok;
    }
    if (loaded) bitmap_ = std::move(made);
    DeleteObject(drawn);
  }
  DestroyIcon(icon);
  return loaded;
}

// Decodes from memory, so the file is closed again before GDI+ sees the data. A missing or empty
// file gives false.
bool SkinImage::LoadEncodedFile(const WCHAR* path) {
  // A skin may name a folder where a picture belongs (an empty name resolves to its own folder):
  // that is no picture, where a stream read of it threw out of the start-up.
  std::string bytes;
  if (!path || !tw::ReadWholeFile(path, bytes) || bytes.empty()) return false;
  // CreateStreamOnHGlobal needs a movable block. With TRUE the stream frees the block on its last
  // release; if no stream was made, the block is still ours and is freed here.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return false;
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
    GlobalFree(block);
    return false;
  }
  auto made = std::make_unique<Gdiplus::Bitmap>(stream);
  // Drops our reference only; GDI+ holds its own on the stream while the bitmap needs it.
  stream->Release();
  if (made->GetLastStatus() != Gdiplus::Ok) return false;
  bitmap_ = std::move(made);
  return true;
}

bool SkinImage::Create(int width, int height) {
  if (bitmap_ || width <= 0 || height <= 0) return false;
  auto made = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppPARGB);
  if (made->GetLastStatus() != Gdiplus::Ok) return false;
  bitmap_ = std::move(made);
  return true;
}

// Blends the picture over the background, because the result carries no alpha: a black pixel of
// alpha 128 on white comes out as grey 127. The caller owns the bitmap and deletes it with
// DeleteObject.
HBITMAP SkinImage::CreateHBitmap(COLORREF background) {
  if (!bitmap_) return nullptr;
  Gdiplus::Bitmap flat(GetWidth(), GetHeight(), Gdiplus::PixelFormat32bppRGB);
  {
    Gdiplus::Graphics graphics(&flat);
    if (graphics.Clear(OpaqueOf(background)) != Gdiplus::Ok) return nullptr;
    if (graphics.DrawImage(bitmap_.get(), 0, 0) != Gdiplus::Ok) return nullptr;
  }
  HBITMAP out = nullptr;
  return flat.GetHBITMAP(OpaqueOf(background), &out) == Gdiplus::Ok ? out : nullptr;
}

// Draws into a bitmap with plain alpha first, as the held one is often premultiplied. The caller
// destroys the icon.
HICON SkinImage::CreateHIcon() {
  if (!bitmap_) return nullptr;
  const int w = GetWidth(), h = GetHeight();
  Gdiplus::Bitmap copy(w, h, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics graphics(&copy);
    if (graphics.DrawImage(bitmap_.get(), Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel) != Gdiplus::Ok)
      return nullptr;
  }
  HICON icon = nullptr;
  return GdipCreateHICONFromBitmap(&copy, &icon) == Gdiplus::Ok ? icon : nullptr;
}

// Format 0 writes BMP and 1 writes PNG; other numbers are refused before the file is touched.
bool SkinImage::Save(int format, const WCHAR* path) {
  if (!bitmap_ || !path || (format != 0 && format != 1)) return false;
  CLSID encoder{};
  if (!EncoderOf(format == 0 ? u"image/bmp" : u"image/png", &encoder)) return false;
  return bitmap_->Save(path, &encoder) == Gdiplus::Ok;
}

// --- IconImage ---

IconImage::IconImage() : drawer_(std::make_unique<IconImageDrawer>(this)) {}

IconImage::~IconImage() {
  if (icon_) DestroyIcon(icon_);
}

// Must run after each change of icon_, since GetWidth and GetHeight return the stored numbers. An
// unreadable icon gives 0 by 0, which CreateHBitmap refuses.
void IconImage::ReadSize() {
  const SIZE size = IconSize(icon_);
  width_ = size.cx;
  height_ = size.cy;
}

bool IconImage::LoadIconFile(const WCHAR* path) {
  if (icon_ || !path) return false;
  icon_ = static_cast<HICON>(LoadImageW(nullptr, path, IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  if (!icon_) return false;
  ReadSize();
  return true;
}

// The old icon is destroyed before the new one is copied, so the argument must be a different
// handle from the held one. The caller keeps its own icon. Null empties the image and returns
// false.
bool IconImage::SetIcon(HICON icon) {
  if (icon_) DestroyIcon(icon_);
  icon_ = icon ? CopyIcon(icon) : nullptr;
  width_ = height_ = 0;
  if (!icon_) return false;
  ReadSize();
  return true;
}

// Paints the icon over the background at its own size. The caller owns the returned bitmap.
HBITMAP IconImage::CreateHBitmap(COLORREF background) {
  if (!icon_ || width_ <= 0 || height_ <= 0) return nullptr;
  FilledBitmap canvas(width_, height_, background);
  DrawIconEx(canvas.dc, 0, 0, icon_, width_, height_, 0, nullptr, DI_NORMAL);
  DrawIconEx(canvas.dc, 0, 0, icon_, width_, height_, 0, nullptr, DI_NORMAL);
  return canvas.Take();
}

// --- ImageGraphics ---

ImageGraphics::~ImageGraphics() {
  // The DC has to go back while the Graphics still exists; unique_ptr deletes that only after this
  // body.
  if (graphics_ && dc_) graphics_->ReleaseHDC(dc_);
}

// The member is set only once GDI+ reports success, so a failed attach leaves the object free for
// another try. The DC remains the caller's and must outlive this object.
bool ImageGraphics::AttachDC(HDC dc) {
  if (graphics_ || !dc) return false;
  auto made = std::make_unique<Gdiplus::Graphics>(dc);
  if (made->GetLastStatus() != Gdiplus::Ok) return false;
  graphics_ = std::move(made);
  return true;
}

// Takes no reference on the image, so the caller must keep it alive as long as this object draws
// into it.
bool ImageGraphics::AttachImage(YIImage* image) {
  ImageDrawer* drawer = DrawerOf(image);
  Gdiplus::Bitmap* bitmap = drawer ? drawer->GetBitmap() : nullptr;
  if (graphics_ || !bitmap) return false;
  auto made = std::make_unique<Gdiplus::Graphics>(bitmap);
  if (made->GetLastStatus() != Gdiplus::Ok) return false;
  graphics_ = std::move(made);
  return true;
}

// Hands out the same DC on each call and keeps it until destruction. GDI+ refuses work on the
// graphics while its DC is out, so image drawing through this object must come before the first
// call.
HDC ImageGraphics::GetDC() {
  if (!graphics_) return nullptr;
  if (!dc_) dc_ = graphics_->GetHDC();
  return dc_;
}

// The image's drawer decides how to draw, so bitmaps and icons can be passed alike. Null images
// draw nothing; the other Draw methods work the same way.
void ImageGraphics::DrawImage(YIImage* image, int x, int y, int w, int h) {
  if (ImageDrawer* drawer = DrawerOf(image)) drawer->DrawImage(image, this, x, y, w, h);
}
void ImageGraphics::DrawImagePart(YIImage* image, int dstX, int dstY, int srcX, int srcY, int w, int h) {
  if (ImageDrawer* drawer = DrawerOf(image)) drawer->DrawImagePart(image, this, dstX, dstY, srcX, srcY, w, h);
}
void ImageGraphics::DrawImageStretch(YIImage* image, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY,
                                     int srcW, int srcH) {
  if (ImageDrawer* drawer = DrawerOf(image))
    drawer->DrawImageStretch(image, this, dstX, dstY, dstW, dstH, srcX, srcY, srcW, srcH);
}
void ImageGraphics::DrawImagePoints(YIImage* image, const POINT* points, int count) {
  if (ImageDrawer* drawer = DrawerOf(image)) drawer->DrawImagePoints(image, this, points, count);
}
void ImageGraphics::DrawImageRotateFlip(YIImage* image, int x, int y, int w, int h, int type) {
  if (ImageDrawer* drawer = DrawerOf(image)) drawer->DrawImageRotateFlip(image, this, x, y, w, h, type);
}

// --- ImageStripList ---

ImageStripList::ImageStripList(YISkinImages* images) : images_(images) {
  if (!images_) return;
  images_->AddRef();
  strip_ = images_->CreateImage(kStripWidth, ScaleByDpi(24));
  stripGraphics_ = strip_ ? images_->CreateGraphicsForImage(strip_) : nullptr;
  // Strip and graphics are kept together or not at all, so a method that finds one may rely on the
  // other.
  if (!strip_ || !stripGraphics_) {
    if (stripGraphics_) stripGraphics_->Release();
    if (strip_) strip_->Release();
    strip_ = nullptr;
    stripGraphics_ = nullptr;
  }
}

ImageStripList::~ImageStripList() {
  // The graphics goes first because it draws into the strip's bitmap.
  if (stripGraphics_) stripGraphics_->Release();
  if (strip_) strip_->Release();
  if (images_) images_->Release();
}

// Appends all whole cells in one copy. With 16-pixel cells, a 100-pixel image gives 6 cells: 96
// pixels are copied and the last 4 dropped. If the list had 3 cells, they land at x = 48 and the
// count becomes 9.
bool ImageStripList::AddImage(YIImage* image) {
  if (!image || !stripGraphics_) return false;
  // A list whose cell size is not set yet adds nothing.
  if (cellWidth_ <= 0) return true;
  const int cells = image->GetWidth() / cellWidth_;
  stripGraphics_->DrawImagePart(image, count_ * cellWidth_, 0, 0, 0, cells * cellWidth_, cellHeight_);
  count_ += cells;
  return true;
}

bool ImageStripList::AddImageList(YIImageListEx* list) {
  if (!list) return false;
  // The count is read once, so adding a list to itself ends after its original cells. The other
  // list draws cells in its own size while the steps here use ours, so both should have the same
  // cell size.
  for (int i = 0, cells = list->GetImageCount(); i < cells; ++i) {
    list->DrawToGraphics(i, stripGraphics_, count_ * cellWidth_, 0);
    ++count_;
  }
  return true;
}

bool ImageStripList::AddSkinImage(const WCHAR* name) {
  YIImage* image = images_ ? images_->LoadSkinImage(name) : nullptr;
  if (!image) return false;
  // Copies cell by cell: a 48-pixel image with 16-pixel cells is read at 0, 16 and 32. Once the
  // image has loaded the result is true, even if no cell fits.
  for (int i = 0; cellWidth_ > 0 && stripGraphics_ && i < image->GetWidth() / cellWidth_; ++i) {
    stripGraphics_->DrawImagePart(image, count_ * cellWidth_, 0, i * cellWidth_, 0, cellWidth_, cellHeight_);
    ++count_;
  }
  image->Release();
  return true;
}

// Call it before adding images. Stored cells are not moved, so after a change from 16 to 24 index
// 1 would be read at x = 24, though it was drawn at 16.
void ImageStripList::SetImageSize(int width, int height) {
  cellWidth_ = width;
  cellHeight_ = height;
}

void ImageStripList::GetImageSize(int* width, int* height) {
  if (width) *width = cellWidth_;
  if (height) *height = cellHeight_;
}

// The returned graphics carries a reference that the caller releases. Each of the DC variants
// below makes one, draws and lets it go, so none is kept for a DC.
YIImageGraphics* ImageStripList::GraphicsFor(HDC dc) { return images_ ? images_->CreateGraphicsForDC(dc) : nullptr; }

void ImageStripList::Draw(int index, HDC dc, int x, int y) {
  if (YIImageGraphics* graphics = GraphicsFor(dc)) {
    DrawToGraphics(index, graphics, x, y);
    graphics->Release();
  }
}

// The index is not compared with the count; the caller keeps it from 0 to GetImageCount() - 1.
void ImageStripList::DrawToGraphics(int index, YIImageGraphics* graphics, int x, int y) {
  if (graphics && strip_) graphics->DrawImagePart(strip_, x, y, index * cellWidth_, 0, cellWidth_, cellHeight_);
}

// Works on the strip's bitmap directly, as the cell has to be cut out and blended over the
// background. The caller deletes the result.
HBITMAP ImageStripList::CreateHBitmap(int index, COLORREF background) {
  ImageDrawer* strip = DrawerOf(strip_);
  if (!strip || !strip->GetBitmap() || cellWidth_ <= 0 || cellHeight_ <= 0) return nullptr;
  Gdiplus::Bitmap cell(cellWidth_, cellHeight_, Gdiplus::PixelFormat32bppRGB);
  {
    Gdiplus::Graphics graphics(&cell);
    if (graphics.Clear(OpaqueOf(background)) != Gdiplus::Ok) return nullptr;
    graphics.DrawImage(strip->GetBitmap(), Gdiplus::Rect(0, 0, cellWidth_, cellHeight_), index * cellWidth_, 0,
                       cellWidth_, cellHeight_, Gdiplus::UnitPixel);
  }
  HBITMAP out = nullptr;
  return cell.GetHBITMAP(Gdiplus::Color(0xFFFF00FF), &out) == Gdiplus::Ok ? out : nullptr;
}

// Uses a bitmap with alpha and no background fill, so transparent parts of the cell stay
// transparent in the icon. The caller destroys the icon.
HICON ImageStripList::CreateHIcon(int index) {
  ImageDrawer* strip = DrawerOf(strip_);
  if (!strip || !strip->GetBitmap() || cellWidth_ <= 0 || cellHeight_ <= 0) return nullptr;
  Gdiplus::Bitmap cell(cellWidth_, cellHeight_, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics graphics(&cell);
    graphics.DrawImage(strip->GetBitmap(), Gdiplus::Rect(0, 0, cellWidth_, cellHeight_), index * cellWidth_, 0,
                       cellWidth_, cellHeight_, Gdiplus::UnitPixel);
  }
  HICON icon = nullptr;
  return GdipCreateHICONFromBitmap(&cell, &icon) == Gdiplus::Ok ? icon : nullptr;
}

void ImageStripList::DrawPart(int index, HDC dc, int dstX, int dstY, int srcX, int srcY, int w, int h) {
  if (YIImageGraphics* graphics = GraphicsFor(dc)) {
    DrawPartToGraphics(index, graphics, dstX, dstY, srcX, srcY, w, h);
    graphics->Release();
  }
}

void ImageStripList::DrawStretch(int index, HDC dc, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY,
                                 int srcW, int srcH) {
  if (YIImageGraphics* graphics = GraphicsFor(dc)) {
    DrawStretchToGraphics(index, graphics, dstX, dstY, dstW, dstH, srcX, srcY, srcW, srcH);
    graphics->Release();
  }
}

// srcX counts from the left edge of the cell: index 2 with 16-pixel cells and srcX 4 reads from x
// = 36. Keep srcX + w within the cell width, or pixels of the next cell are drawn too.
void ImageStripList::DrawPartToGraphics(int index, YIImageGraphics* graphics, int dstX, int dstY, int srcX, int srcY,
                                        int w, int h) {
  if (graphics && strip_) graphics->DrawImagePart(strip_, dstX, dstY, index * cellWidth_ + srcX, srcY, w, h);
}

void ImageStripList::DrawStretchToGraphics(int index, YIImageGraphics* graphics, int dstX, int dstY, int dstW,
                                           int dstH, int srcX, int srcY, int srcW, int srcH) {
  if (graphics && strip_)
    graphics->DrawImageStretch(strip_, dstX, dstY, dstW, dstH, index * cellWidth_ + srcX, srcY, srcW, srcH);
}

// Detach passes the first reference to the caller; without it the smart pointer would release the
// new object on return.
SkinImage* NewSkinImage() { return SkinImage::Make().Detach(); }

IconImage* NewIconImage() { return IconImage::Make().Detach(); }

ImageGraphics* NewImageGraphics() { return ImageGraphics::Make().Detach(); }
