/*
 * Loads skin pictures on demand and paints them as single cells, nine-part grids, tiles, strips
 * and progress blocks. EnsureLoaded comes first: it turns a named picture into either a GDI bitmap
 * held in a memory DC or an image object, and records which in the picture's state. The drawing
 * functions test that state, open a surface on the target DC for the image kind, and mostly pass
 * their rectangles to CopyPart, which picks the matching copy call. They do not load anything
 * themselves, so an unloaded picture draws nothing. The picture owns its handles and references
 * until Unload.
 */
#include "modules/skinmanager/SkinPicture.h"

#include <algorithm>

#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/utf16.h"

namespace {

// COLORREF keeps red in the lowest byte (0x00BBGGRR), so yellow is 0x00FFFF here, which would be
// cyan in web notation. Magenta and green read the same both ways.
constexpr COLORREF kMagenta = 0xFF00FF;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kGreenKey = 0x00FF00;
constexpr int kTurned270 = 3;  // GDI+ Rotate270FlipNone

// May return null; GetDC then gives the DC of the whole screen, so HoldBitmap works before a main
// window exists.
HWND ClientMainWindow() {
  YIClient* client = YyxGetClient();
  return client ? client->GetMainWindow() : nullptr;
}

// A memory DC compatible with the main window's, the bitmap selected into it.
void HoldBitmap(SkinPicture& picture, HBITMAP bitmap) {
  const HWND window = ClientMainWindow();
  HDC windowDc = GetDC(window);
  picture.memoryDc = CreateCompatibleDC(windowDc);
  ReleaseDC(window, windowDc);
  picture.bitmap = bitmap;
  // The object selected before is kept because Unload must put it back: GDI does not delete a
  // bitmap that is still selected into a DC.
  picture.replaced = SelectObject(picture.memoryDc, bitmap);
}

// Changes the bitmap in memory, once at load time. The system colors are thus fixed in the pixels,
// and a later color change shows only after the picture is unloaded and loaded again. Only exact
// matches count; a near magenta from smoothing stays. Needs memoryDc, width and height to be set.
void ReplaceKeyColors(SkinPicture& picture) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const COLORREF pixel = GetPixel(picture.memoryDc, x, y);
      if (pixel == kMagenta) SetPixel(picture.memoryDc, x, y, face);
      else if (pixel == kYellow) SetPixel(picture.memoryDc, x, y, window);
    }
  }
}

// Takes what follows the last dot: "a.b.png" gives "png". A name without a dot is returned whole,
// so a file called just "bmp" counts as a bitmap.
std::u16string ExtensionOf(const std::u16string& name) {
  const auto dot = name.rfind(u'.');
  return dot == std::u16string::npos ? name : name.substr(dot + 1);
}

// A drawing surface on the DC for the duration of one primitive.
class DcGraphics {
 public:
  DcGraphics(const SkinPictureSource& source, HDC dc)
      : graphics_(source.images ? source.images->CreateGraphicsForDC(dc) : nullptr) {}
  ~DcGraphics() {
    if (graphics_) graphics_->Release();
  }
  // A copy would release the same surface twice.
  DcGraphics(const DcGraphics&) = delete;
  DcGraphics& operator=(const DcGraphics&) = delete;
  // Does not check for null; test the object as a bool first.
  YIImageGraphics* operator->() const { return graphics_; }
  explicit operator bool() const { return graphics_ != nullptr; }

 private:
  YIImageGraphics* graphics_;
};

bool Drawable(const SkinPicture& picture) {
  return picture.state == SkinPicture::kBitmap || picture.state == SkinPicture::kImage;
}

// Copies the source rectangle of the picture to the destination rectangle, scaled when the
// sizes differ.
void CopyPart(HDC dc, SkinPicture& picture, YIImageGraphics* graphics, int dx, int dy, int dw, int dh, int sx, int sy,
              int sw, int sh) {
  // The bitmap branch ignores graphics, so callers may pass null for it. For an image a null
  // surface means that nothing is drawn, without an error.
  if (picture.state == SkinPicture::kBitmap) {
    if (dw == sw && dh == sh) BitBlt(dc, dx, dy, dw, dh, picture.memoryDc, sx, sy, SRCCOPY);
    else StretchBlt(dc, dx, dy, dw, dh, picture.memoryDc, sx, sy, sw, sh, SRCCOPY);
  } else if (graphics && picture.image) {
    if (dw == sw && dh == sh) graphics->DrawImagePart(picture.image, dx, dy, sx, sy, sw, sh);
    else graphics->DrawImageStretch(picture.image, dx, dy, dw, dh, sx, sy, sw, sh);
  }
}

}  // namespace

void SkinPicture::Unload() {
  // The order matters: the old object goes back into the DC first, which frees the bitmap for
  // deletion, and the DC goes last.
  if (bitmap) {
    SelectObject(memoryDc, replaced);
    DeleteObject(bitmap);
    DeleteDC(memoryDc);
    bitmap = nullptr;
    memoryDc = nullptr;
    replaced = nullptr;
  }
  if (image) image->Release();
  image = nullptr;
  if (workImage) workImage->Release();
  workImage = nullptr;
  width = height = 0;
  // Also lifts kFailed. The name is kept, so the next EnsureLoaded tries the file again.
  state = kNotLoaded;
}

void SkinPicture::Clear() {
  Unload();
  name.clear();
}

// Cheap to call before each draw, as a loaded picture returns at once. For the same reason
// replaceKeyColors has effect only in the call that opens a bmp; a later call with another value
// changes nothing.
bool EnsureLoaded(const SkinPictureSource& source, SkinPicture& picture, bool replaceKeyColors) {
  if (Drawable(picture)) return true;
  // A failed file is not tried again until Unload, which spares a file access on every repaint.
  if (picture.state == SkinPicture::kFailed || !picture.Named()) return false;
  const std::u16string extension = ExtensionOf(picture.name);
  const std::u16string path = u"common/" + picture.name;
  if (tw::WideCompareNoCase(extension, u"png") == 0) {
    YIImage* image = source.images ? source.images->LoadSkinImage(path.c_str()) : nullptr;
    if (!image) {
      picture.state = SkinPicture::kFailed;
      return false;
    }
    // The picture takes over this reference, and Unload gives it back.
    picture.image = image;
    picture.width = image->GetWidth();
    picture.height = image->GetHeight();
    picture.state = SkinPicture::kImage;
    return true;
  }
  if (tw::WideCompareNoCase(extension, u"bmp") == 0) {
    HBITMAP bitmap = source.resources ? source.resources->LoadBitmapFile(path.c_str()) : nullptr;
    if (!bitmap) {
      picture.state = SkinPicture::kFailed;
      return false;
    }
    // Comes before ReplaceKeyColors, which reads and writes through the memory DC and loops over
    // the size set below.
    HoldBitmap(picture, bitmap);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    picture.width = info.bmWidth;
    picture.height = info.bmHeight;
    if (replaceKeyColors) ReplaceKeyColors(picture);
    picture.state = SkinPicture::kBitmap;
    return true;
  }
  // Another kind of file is looked at again at the next draw.
  return false;
}

// Does nothing unless the picture is an image. If no bitmap can be made, the image stays in place
// and can still be drawn. Width and height remain valid, and ReplaceKeyColors is not run on the
// result.
void ConvertToBitmap(SkinPicture& picture) {
  if (picture.state != SkinPicture::kImage || picture.bitmap || !picture.image) return;
  HBITMAP bitmap = picture.image->CreateHBitmap(kMagenta);
  if (!bitmap) return;
  HoldBitmap(picture, bitmap);
  picture.image->Release();
  picture.image = nullptr;
  picture.state = SkinPicture::kBitmap;
}

// Stores a copy turned by 270 degrees, so the sides change places: 100 by 20 becomes 20 by 100.
// The caller keeps its reference to the source image.
void CopyFromImage(const SkinPictureSource& source, SkinPicture& picture, YIImage* image) {
  if (!image || !source.images) return;
  const int width = image->GetWidth();
  const int height = image->GetHeight();
  YIImage* turned = source.images->CreateImage(height, width);
  if (!turned) return;
  if (YIImageGraphics* graphics = source.images->CreateGraphicsForImage(turned)) {
    graphics->DrawImageRotateFlip(image, 0, 0, height, width, kTurned270);
    graphics->Release();
  }
  // Released only after the turned copy is drawn, so the source may be the picture's own image.
  if (picture.image) picture.image->Release();
  picture.image = turned;
  picture.state = SkinPicture::kImage;
  picture.width = height;
  picture.height = width;
}

// Cells lie side by side in one row: with a cell width of 16, cell 2 starts at x = 32. Copies
// without scaling, at the full height of the picture.
void DrawImageCell(const SkinPictureSource& source, HDC dc, SkinPicture& picture, int x, int y, int cellWidth,
                   int cell) {
  if (picture.state == SkinPicture::kBitmap) {
    BitBlt(dc, x, y, cellWidth, picture.height, picture.memoryDc, cell * cellWidth, 0, SRCCOPY);
  } else if (picture.state == SkinPicture::kImage) {
    DcGraphics graphics(source, dc);
    if (graphics) graphics->DrawImagePart(picture.image, x, y, cell * cellWidth, 0, cellWidth, picture.height);
  }
}

// Each cell is two corners with a one-pixel line between them, so w and h should be odd. With w =
// 21, cx is 10: columns 0 to 9 are the left part, 10 is stretched, 11 to 20 are the right part.
// For cell 2, sx is 42 and the right part starts at 53.
void DrawNineGrid(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect, int w, int h,
                  int cell) {
  if (!Drawable(picture)) return;
  DcGraphics graphics(source, dc);
  if (picture.state == SkinPicture::kImage && !graphics) return;
  YIImageGraphics* g = graphics ? graphics.operator->() : nullptr;
  const int rw = rect.right - rect.left;
  const int rh = rect.bottom - rect.top;
  const int cx = w / 2;
  const int cy = h / 2;
  const int sx = cell * w;
  // The center is one pixel stretched. A 100 by 30 rectangle with 21 by 21 cells gets an 80 by 10
  // center; a rectangle smaller than a cell gets none.
  if (rw >= w && rh >= h) CopyPart(dc, picture, g, rect.left + cx, rect.top + cy, rw - 2 * cx, rh - 2 * cy, sx + cx, cy, 1, 1);
  CopyPart(dc, picture, g, rect.left + cx, rect.top, rw - 2 * cx, cy, sx + cx, 0, 1, cy);
  CopyPart(dc, picture, g, rect.left + cx, rect.bottom - cy, rw - 2 * cx, cy, sx + cx, cy + 1, 1, cy);
  CopyPart(dc, picture, g, rect.left, rect.top + cy, cx, rh - 2 * cy, sx, cy, cx, 1);
  CopyPart(dc, picture, g, rect.right - cx, rect.top + cy, cx, rh - 2 * cy, sx + cx + 1, cy, cx, 1);
  // The corners keep their size and come last, so they cover the edges where pieces overlap.
  CopyPart(dc, picture, g, rect.left, rect.top, cx, cy, sx, 0, cx, cy);
  CopyPart(dc, picture, g, rect.right - cx, rect.top, cx, cy, sx + cx + 1, 0, cx, cy);
  CopyPart(dc, picture, g, rect.left, rect.bottom - cy, cx, cy, sx, cy + 1, cx, cy);
  CopyPart(dc, picture, g, rect.right - cx, rect.bottom - cy, cx, cy, sx + cx + 1, cy + 1, cx, cy);
}

void DrawCenteredCell(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect, int w, int h,
                      int cell) {
  // Halves are rounded down separately: 100 wide with a 16-pixel cell starts at 50 - 8 = 42. A
  // cell larger than the rectangle sticks out on both sides, as nothing is clipped here.
  const int x0 = rect.left + (rect.right - rect.left) / 2 - w / 2;
  const int y0 = rect.top + (rect.bottom - rect.top) / 2 - h / 2;
  if (picture.state == SkinPicture::kBitmap) {
    // Goes pixel by pixel because green must leave the background untouched, which a plain BitBlt
    // cannot do.
    for (int row = 0; row < h; ++row) {
      for (int column = 0; column < w; ++column) {
        const COLORREF pixel = GetPixel(picture.memoryDc, cell * w + column, row);
        // A DPI-scaled cell can reach past the picture, where there is nothing to copy.
        if (pixel == kGreenKey || pixel == CLR_INVALID) continue;
        SetPixel(dc, x0 + column, y0 + row, pixel);
      }
    }
  } else if (picture.state == SkinPicture::kImage) {
    DcGraphics graphics(source, dc);
    if (graphics) graphics->DrawImagePart(picture.image, x0, y0, cell * w, 0, w, h);
  }
}

void DrawTiledCell(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect, int s, int cell) {
  // A step of 0 or less would keep the loops below from ending.
  if (!Drawable(picture) || s <= 0) return;
  DcGraphics graphics(source, dc);
  YIImageGraphics* g = graphics ? graphics.operator->() : nullptr;
  for (int y = rect.top; y < rect.bottom; y += s) {
    for (int x = rect.left; x < rect.right; x += s) {
      // The last tile is cut, not scaled: 50 pixels with s = 16 give tiles at 0, 16, 32 and a
      // 2-pixel rest at 48. The local tw hides the namespace of that name.
      const int tw = std::min(s, int(rect.right - x));
      const int th = std::min(s, int(rect.bottom - y));
      CopyPart(dc, picture, g, x, y, tw, th, cell * s, 0, tw, th);
    }
  }
}

void DrawTiled(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect) {
  if (!Drawable(picture) || picture.width <= 0 || picture.height <= 0) return;
  DcGraphics graphics(source, dc);
  YIImageGraphics* g = graphics ? graphics.operator->() : nullptr;
  for (int x = rect.left; x < rect.right; x += picture.width) {
    for (int y = rect.top; y < rect.bottom; y += picture.height) {
      const int tw = std::min(picture.width, int(rect.right - x));
      const int th = std::min(picture.height, int(rect.bottom - y));
      CopyPart(dc, picture, g, x, y, tw, th, 0, 0, tw, th);
    }
  }
}

void DrawRightTiled(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect) {
  const int w = picture.width;
  const int h = picture.height;
  if (!Drawable(picture) || w <= 0 || h <= 0) return;
  DcGraphics graphics(source, dc);
  YIImageGraphics* g = graphics ? graphics.operator->() : nullptr;
  // Lays whole tiles from the right edge leftwards. For a rectangle from 0 to 100 and w = 30 they
  // start at 69, 39, 9 and -21, so the last one spills over the left edge, and the bottom row can
  // spill too. Limiting that is left to the clip region of the DC.
  for (int y = rect.top; y < rect.bottom; y += h)
    for (int x = rect.left + (rect.right - rect.left) - w - 1; x >= rect.left - w; x -= w)
      CopyPart(dc, picture, g, x, y, w, h, 0, 0, w, h);
}

void DrawVerticalStrip(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect, int cell) {
  const int rh = rect.bottom - rect.top;
  // The two 13-pixel caps take up 26 rows, so at least one more is needed for the middle.
  if (!Drawable(picture) || rh <= 26) return;
  DcGraphics graphics(source, dc);
  YIImageGraphics* g = graphics ? graphics.operator->() : nullptr;
  const int x = rect.right - 15;
  // Row 13 is stretched over the full height first and the caps are painted over its ends, so the
  // order must stay. Cells are 26 pixels apart.
  CopyPart(dc, picture, g, x, rect.top, 15, rh, 26 * cell, 13, 26, 1);
  CopyPart(dc, picture, g, x, rect.top, 15, 13, 26 * cell, 0, 15, 13);
  CopyPart(dc, picture, g, x, rect.bottom - 13, 15, 13, 26 * cell, 14, 15, 13);
}

void DrawProgressIndicator(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect,
                           int percent, int paddingX, int paddingY) {
  if (!Drawable(picture) || picture.width <= 0) return;
  const int px = std::clamp(paddingX, 0, 10);
  const int py = std::clamp(paddingY, 0, 10);
  // For 50 percent of 200 pixels with padding 1 this is 100 - 2 = 98.
  int length = percent * (rect.right - rect.left) / 100 - 2 * px;
  // Keeps a small start visible: 1 percent of 200 with padding 5 gives 2 - 10 = -8 and becomes 1.
  // At 0 percent nothing is drawn.
  if (length < 1 && percent > 0) length = 1;
  if (length <= 0) return;
  DcGraphics graphics(source, dc);
  YIImageGraphics* g = graphics ? graphics.operator->() : nullptr;
  int height = (rect.bottom - rect.top) - 2 * py;
  if (picture.state == SkinPicture::kImage && height < 0) height = 0;
  // Draws whole blocks, so the last may pass the length: 98 with 10-pixel blocks takes ten and
  // ends at 100. The top 9 rows of the picture are scaled to the height.
  for (int drawn = 0, x = rect.left + px; drawn < length; drawn += picture.width, x += picture.width)
    CopyPart(dc, picture, g, x, rect.top + py, picture.width, height, 0, 0, picture.width, 9);
}

void DrawStretched(const SkinPictureSource& source, HDC dc, SkinPicture& picture, const RECT& rect) {
  if (!Drawable(picture)) return;
  DcGraphics graphics(source, dc);
  YIImageGraphics* g = graphics ? graphics.operator->() : nullptr;
  const int rw = rect.right - rect.left;
  const int rh = rect.bottom - rect.top;
  // A bitmap needs no surface, so it is drawn even when g is null.
  if (picture.state == SkinPicture::kBitmap)
    StretchBlt(dc, rect.left, rect.top, rw, rh, picture.memoryDc, 0, 0, picture.width, picture.height, SRCCOPY);
  else if (g)
    g->DrawImageStretch(picture.image, rect.left, rect.top, rw, rh, 0, 0, picture.width, picture.height);
}
