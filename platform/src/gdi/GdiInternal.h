// The drawing area's objects behind their handles: the object table, the surfaces bitmaps
// draw into, regions as sorted bands of rectangles, and the DC state. Objects are shared
// pointers so that a handle deleted while selected stays valid for the DC that holds it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace tw::gdi {

struct GdiObject {
  explicit GdiObject(DWORD t) : type(t) {}
  virtual ~GdiObject() = default;
  DWORD type;
  bool stock = false;
  HGDIOBJ handle = nullptr;
};

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

// 32-bit pixels in rows; a bottom-up DIB keeps its rows in memory bottom first. The rows come
// zeroed from calloc, which hands a large picture fresh pages from the system untouched: a
// canvas only measured in (the screen's) or drawn in part costs only the pages drawn.
struct Surface {
  int width = 0;
  int height = 0;
  bool topDown = true;
  std::uint32_t* bits = nullptr;  // owned through `storage` unless external
  std::unique_ptr<std::uint32_t[], FreeDeleter> storage;
  std::uint32_t* Row(int y) const { return bits + static_cast<std::ptrdiff_t>(topDown ? y : height - 1 - y) * width; }
  std::uint32_t& At(int x, int y) const { return Row(y)[x]; }
};

struct BitmapObject : GdiObject {
  BitmapObject() : GdiObject(OBJ_BITMAP) {}
  Surface surface;
  WORD bitsPixel = 32;
  bool dibSection = false;
  HDC selectedInto = nullptr;
};

struct BrushObject : GdiObject {
  BrushObject() : GdiObject(OBJ_BRUSH) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  bool dcBrush = false;
  std::shared_ptr<BitmapObject> pattern;
  int hatch = -1;  // HS_*: drawn through `pattern`, reported as BS_HATCHED
};

struct PenObject : GdiObject {
  PenObject() : GdiObject(OBJ_PEN) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  bool dcPen = false;
};

struct FontObject : GdiObject {
  FontObject() : GdiObject(OBJ_FONT) {}
  LOGFONTW logFont{};
};

// A region: non-overlapping rectangles sorted by top then left.
struct RectList {
  std::vector<RECT> rects;
  RECT Box() const;
  int Complexity() const { return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }
  bool Contains(int x, int y) const;
  static RectList Combine(const RectList& a, const RectList& b, int mode);
  static RectList FromRect(int left, int top, int right, int bottom);
  void Offset(int dx, int dy);
};

struct RegionObject : GdiObject {
  RegionObject() : GdiObject(OBJ_REGION) {}
  RectList region;
};

struct DcState {
  std::shared_ptr<BitmapObject> bitmap;
  std::shared_ptr<BrushObject> brush;
  std::shared_ptr<PenObject> pen;
  std::shared_ptr<FontObject> font;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF dcBrushColor = 0xFFFFFF;
  COLORREF dcPenColor = 0;
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int stretchMode = BLACKONWHITE;
  int rop2 = R2_COPYPEN;
  POINT viewportOrg{0, 0};
  POINT windowOrg{0, 0};
  POINT position{0, 0};
  int graphicsMode = GM_COMPATIBLE;
  XFORM world{1, 0, 0, 1, 0, 0};  // kept and answered; drawing maps one to one
  bool hasClip = false;
  RectList clip;  // device units, relative to the drawing area
};

struct DcObject : GdiObject {
  DcObject() : GdiObject(OBJ_MEMDC) {}
  DcState state;
  std::vector<DcState> saved;
  HWND window = nullptr;
  bool wholeWindow = false;   // GetWindowDC's: its origin is the window's, not the client area's
  POINT surfaceOrigin{0, 0};  // where a window DC's area starts inside the window's surface
  SIZE areaSize{0, 0};        // 0: the whole bitmap
  std::recursive_mutex lock;

  // Logical to device.
  int DX(int x) const { return x - state.windowOrg.x + state.viewportOrg.x; }
  int DY(int y) const { return y - state.windowOrg.y + state.viewportOrg.y; }
  // The drawable area in device units.
  RECT Area() const;
  // The rectangles that may be drawn now, in device units.
  std::vector<RECT> Visible() const;
  Surface* Target() const { return state.bitmap ? &state.bitmap->surface : nullptr; }
};

HGDIOBJ Insert(std::shared_ptr<GdiObject> object);
// A value from the same counter for objects that live in a table of their own (icons and
// cursors), so that no handle names two objects.
std::uintptr_t ReserveHandleValue();
std::shared_ptr<GdiObject> Lookup(HGDIOBJ handle);
bool RemoveGdiHandle(HGDIOBJ handle);
template <typename T>
std::shared_ptr<T> LookupAs(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(Lookup(handle));
}
std::shared_ptr<DcObject> LookupDc(HDC dc);  // sets ERROR_INVALID_HANDLE when unknown
std::shared_ptr<BitmapObject> MakeBitmap(int width, int height, WORD bitsPixel);
std::shared_ptr<BrushObject> StockBrush(int index);
std::shared_ptr<PenObject> StockPen(int index);
std::shared_ptr<FontObject> StockFont(int index);
std::shared_ptr<BitmapObject> StockBitmap();

// COLORREF (0x00BBGGRR) to a pixel word (0x00RRGGBB) and back.
inline std::uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColor(std::uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }
COLORREF BrushColor(const DcObject& dc, const BrushObject& brush);

bool Intersect(RECT* out, const RECT& a, const RECT& b);
// Fills a device rectangle (clipped by the DC) with a brush through a raster operation.
void PaintRect(DcObject& dc, RECT device, const BrushObject* brush, DWORD rop);

// The text a prefix string shows: '&' marks the next character as the accelerator (its index in
// the result goes to *underline, -1 for none) and "&&" is one ampersand.
std::u16string StripPrefix(const std::u16string& text, int* underline);

// Writes one pixel of a pen through the DC's mix mode (ROP2).
inline void WritePenPixel(const DcObject& dc, std::uint32_t& pixel, std::uint32_t color) {
  switch (dc.state.rop2) {
    case R2_BLACK: pixel = 0; break;
    case R2_WHITE: pixel = 0xFFFFFF; break;
    case R2_NOT: pixel = ~pixel & 0xFFFFFF; break;
    case R2_XORPEN: pixel = (pixel ^ color) & 0xFFFFFF; break;
    case R2_NOP: break;
    default: pixel = color; break;
  }
}

// Calls f(surfacePixel, deviceX, deviceY) for each visible pixel of a device rectangle; the
// caller holds the DC's lock.
template <typename F>
void ForEachVisiblePixel(DcObject& dc, RECT device, F&& f) {
  Surface* s = dc.Target();
  if (!s) return;
  RECT surfaceBounds{-dc.surfaceOrigin.x, -dc.surfaceOrigin.y, s->width - dc.surfaceOrigin.x,
                     s->height - dc.surfaceOrigin.y};
  for (const RECT& v : dc.Visible()) {
    RECT r;
    if (!Intersect(&r, v, device) || !Intersect(&r, r, surfaceBounds)) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      std::uint32_t* row = s->Row(y + dc.surfaceOrigin.y) + dc.surfaceOrigin.x;
      for (int x = r.left; x < r.right; ++x) f(row[x], x, y);
    }
  }
}

}  // namespace tw::gdi
