// The GDI object table, stock objects, pens, brushes, fonts, regions and system colours.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "gdi/GdiInternal.h"
#include "platform/gdi/draw_extras.h"
#include "platform/root.h"

namespace tw::gdi {
namespace {

// Keeps the GDI objects behind 32-bit handles and implements the calls that create, query, combine
// and delete them. A create call builds a shared object and passes it to Insert, which files it
// under a fresh handle; later calls come back through Lookup and hold their own reference while
// they work. Stock objects take the same path but are flagged so that DeleteObject leaves them in
// place. Region calls turn handles into RectLists and let RectList::Combine do the set arithmetic,
// replacing the stored list with its result. The table's lock covers the map and the counter, not
// the contents of the objects.
struct ObjectTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<GdiObject>> objects;
  // GDI handles keep to 32 bits and stay apart from kernel handles.
  std::uintptr_t next = 0x20000000;
};

// Allocated once and never deleted, so handles still resolve while other static objects are being
// destroyed at exit.
ObjectTable& Table() {
  static ObjectTable* table = new ObjectTable;
  return *table;
}

}  // namespace

HGDIOBJ Insert(std::shared_ptr<GdiObject> object) {
  ObjectTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto value = t.next;
  t.next += 4;
  // The handle is written into the object before the table publishes it and before the pointer is
  // moved away. The counter only goes up, so a stale handle finds nothing rather than a newer
  // object.
  object->handle = reinterpret_cast<HGDIOBJ>(value);
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HGDIOBJ>(value);
}

// Uses up a value without filing anything under it, so Lookup answers null for a reserved value.
std::uintptr_t ReserveHandleValue() {
  ObjectTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto value = t.next;
  t.next += 4;
  return value;
}

// The reference is copied under the lock, so the object outlives a removal on another thread for
// as long as the caller keeps the result. A miss sets no error here; callers that need one set it
// themselves.
std::shared_ptr<GdiObject> Lookup(HGDIOBJ handle) {
  if (!handle) return nullptr;
  ObjectTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveGdiHandle(HGDIOBJ handle) {
  // Declared before the guard so that it is destroyed after the lock is released. If this was the
  // last reference, the object's destructor then runs outside the table's lock, which is not
  // recursive.
  std::shared_ptr<GdiObject> released;
  ObjectTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  released = std::move(it->second);
  t.objects.erase(it);
  return true;
}

std::shared_ptr<DcObject> LookupDc(HDC dc) {
  auto object = LookupAs<DcObject>(dc);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Pixels are stored as 32-bit words whatever bitsPixel says; that value is only recorded for
// reporting. A width or height of zero gives a bitmap with null bits, and a failed allocation
// throws instead of returning null.
std::shared_ptr<BitmapObject> MakeBitmap(int width, int height, WORD bitsPixel) {
  auto bitmap = std::make_shared<BitmapObject>();
  bitmap->surface.width = width;
  bitmap->surface.height = height;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (pixels > 0) {
    bitmap->surface.storage.reset(static_cast<std::uint32_t*>(std::calloc(pixels, sizeof(std::uint32_t))));
    if (!bitmap->surface.storage) throw std::bad_alloc();
  }
  // bits is only a view of the block that storage owns, so the two must be set together.
  bitmap->surface.bits = bitmap->surface.storage.get();
  bitmap->bitsPixel = bitsPixel;
  return bitmap;
}

namespace {

// The flag is set before Insert, so the handle is never visible in the table while DeleteObject
// could still remove it.
template <typename T>
std::shared_ptr<T> Stock(std::shared_ptr<T> object) {
  object->stock = true;
  Insert(object);
  return object;
}

struct StockObjects {
  std::shared_ptr<BrushObject> brushes[6];
  std::shared_ptr<PenObject> pens[3];
  std::shared_ptr<FontObject> guiFont, systemFont, fixedFont;
  std::shared_ptr<BrushObject> dcBrush;
  std::shared_ptr<PenObject> dcPen;
  std::shared_ptr<BitmapObject> bitmap;
  // Filled on demand by GetSysColorBrush under that function's own lock; the other members are
  // complete once the constructor ends.
  std::shared_ptr<BrushObject> sysBrushes[31];

  StockObjects() {
    // The order follows the stock indices from WHITE_BRUSH to BLACK_BRUSH, with the hollow brush
    // after them at 5, because StockBrush uses the index directly.
    const COLORREF greys[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), 0};
    for (int i = 0; i < 5; ++i) {
      auto b = std::make_shared<BrushObject>();
      b->color = greys[i];
      brushes[i] = Stock(b);
    }
    auto hollow = std::make_shared<BrushObject>();
    hollow->style = BS_NULL;
    brushes[5] = Stock(hollow);
    // The order is WHITE_PEN, BLACK_PEN, NULL_PEN; the last one is told apart by its style, not
    // its colour.
    const COLORREF penColors[3] = {RGB(255, 255, 255), 0, 0};
    for (int i = 0; i < 3; ++i) {
      auto p = std::make_shared<PenObject>();
      p->color = penColors[i];
      p->style = i == 2 ? PS_NULL : PS_SOLID;
      pens[i] = Stock(p);
    }
    auto font = [](LONG height, const char16_t* face, BYTE pitch) {
      auto f = std::make_shared<FontObject>();
      f->logFont.lfHeight = height;
      f->logFont.lfWeight = FW_NORMAL;
      f->logFont.lfPitchAndFamily = pitch;
      // At most LF_FACESIZE - 1 characters are copied into a zeroed LOGFONTW, so the face name
      // stays terminated.
      std::size_t n = std::min<std::size_t>(std::char_traits<char16_t>::length(face), LF_FACESIZE - 1);
      std::memcpy(f->logFont.lfFaceName, face, n * sizeof(char16_t));
      return Stock(f);
    };
    guiFont = font(-11, u"MS Shell Dlg", VARIABLE_PITCH | FF_SWISS);
    systemFont = font(16, u"System", VARIABLE_PITCH | FF_SWISS);
    fixedFont = font(-13, u"Courier New", FIXED_PITCH | FF_MODERN);
    dcBrush = std::make_shared<BrushObject>();
    // The brush has no colour of its own that matters: BrushColor sees this flag and reads the
    // colour from the DC.
    dcBrush->dcBrush = true;
    dcBrush = Stock(dcBrush);
    dcPen = std::make_shared<PenObject>();
    dcPen->dcPen = true;
    dcPen = Stock(dcPen);
    bitmap = Stock(MakeBitmap(1, 1, 1));
  }
};

// The first call builds the whole set, which inserts into the object table, so it must not be made
// while the table's lock is held.
StockObjects& Stocks() {
  static StockObjects* stocks = new StockObjects;
  return *stocks;
}

}  // namespace

// The index is not checked: it must lie between 0 and 5.
std::shared_ptr<BrushObject> StockBrush(int index) { return Stocks().brushes[index]; }
// Counts from WHITE_PEN, so the range is 0 to 2; GetStockObject subtracts the base before calling.
std::shared_ptr<PenObject> StockPen(int index) { return Stocks().pens[index]; }
std::shared_ptr<FontObject> StockFont(int index) {
  return index == SYSTEM_FONT ? Stocks().systemFont : Stocks().guiFont;
}
std::shared_ptr<BitmapObject> StockBitmap() { return Stocks().bitmap; }

// One DC brush object serves all DCs, so its colour has to come from the state of the DC being
// drawn.
COLORREF BrushColor(const DcObject& dc, const BrushObject& brush) {
  return brush.dcBrush ? dc.state.dcBrushColor : brush.color;
}

// --- regions ---

RECT RectList::Box() const {
  // An empty region answers a zero rectangle; it also guards the read of rects[0] below.
  if (rects.empty()) return RECT{0, 0, 0, 0};
  RECT box = rects[0];
  for (const RECT& r : rects) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

// Rectangles are half open: a point on the left or top edge is inside, one on the right or bottom
// edge is not.
bool RectList::Contains(int x, int y) const {
  for (const RECT& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// Corners may come in either order, so (10, 0, 0, 5) becomes (0, 0, 10, 5). A rectangle without
// area gives an empty list, which keeps empty rectangles out of regions.
RectList RectList::FromRect(int left, int top, int right, int bottom) {
  RectList list;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left < right && top < bottom) list.rects.push_back(RECT{left, top, right, bottom});
  return list;
}

// All rectangles move by the same amount, so their order and their not overlapping are kept.
void RectList::Offset(int dx, int dy) {
  for (RECT& r : rects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

// Splits the plane at every edge of both regions, decides each cell, and merges cells back
// into bands: exact for any mode and small enough for the few rectangles clipping uses.
RectList RectList::Combine(const RectList& a, const RectList& b, int mode) {
  // Horizontal cuts at every top and bottom of both lists. Between two neighbouring cuts a
  // rectangle either spans the whole strip or misses it, so one test per cell is enough.
  std::vector<LONG> ys;
  for (const auto* list : {&a, &b})
    for (const RECT& r : list->rects) {
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  auto inside = [](const RectList& list, LONG x0, LONG y0) {
    for (const RECT& r : list.rects)
      if (x0 >= r.left && x0 < r.right && y0 >= r.top && y0 < r.bottom) return true;
    return false;
  };
  // The result is built apart from the inputs, so a caller may assign it over a or b.
  RectList out;
  std::vector<RECT> previousBand;
  for (std::size_t yi = 0; yi + 1 < ys.size(); ++yi) {
    LONG top = ys[yi], bottom = ys[yi + 1];
    // Only rectangles that span this strip add vertical cuts; the others cannot change a cell in
    // it.
    std::vector<LONG> xs;
    for (const auto* list : {&a, &b})
      for (const RECT& r : list->rects)
        if (r.top <= top && r.bottom >= bottom) {
          xs.push_back(r.left);
          xs.push_back(r.right);
        }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<RECT> band;
    for (std::size_t xi = 0; xi + 1 < xs.size(); ++xi) {
      // The cell's top left corner stands for the whole cell, since no edge runs through its
      // interior.
      bool inA = inside(a, xs[xi], top), inB = inside(b, xs[xi], top);
      bool keep = mode == RGN_AND ? inA && inB : mode == RGN_OR ? inA || inB : mode == RGN_XOR ? inA != inB
                                                                                               : inA && !inB;
      if (!keep) continue;
      // Kept cells that touch are joined at once. With (0, 0, 10, 10) and (5, 0, 15, 10) the cuts
      // are 0, 5, 10, 15: RGN_OR joins three cells into 0 to 15, while RGN_XOR drops the middle
      // one and leaves 0 to 5 and 10 to 15.
      if (!band.empty() && band.back().right == xs[xi])
        band.back().right = xs[xi + 1];
      else
        band.push_back(RECT{xs[xi], top, xs[xi + 1], bottom});
    }
    // A band with the same spans as the one just above extends it.
    bool same = !band.empty() && band.size() == previousBand.size();
    for (std::size_t i = 0; same && i < band.size(); ++i)
      same = band[i].left == previousBand[i].left && band[i].right == previousBand[i].right &&
             previousBand[i].bottom == top;
    if (same) {
      // The previous band's rectangles are the last ones in the output, so the tail of the same
      // length is what grows. Joining (0, 0, 10, 10) with (0, 10, 10, 20) therefore ends as the
      // single rectangle (0, 0, 10, 20).
      std::size_t start = out.rects.size() - band.size();
      for (std::size_t i = 0; i < band.size(); ++i) out.rects[start + i].bottom = bottom;
      // The copy must grow as well, or the next strip would fail the test that the band above ends
      // where it begins.
      for (RECT& r : previousBand) r.bottom = bottom;
    } else {
      out.rects.insert(out.rects.end(), band.begin(), band.end());
      // An empty strip is stored too, so bands on either side of a gap are not joined.
      previousBand = band;
    }
  }
  return out;
}

// Works on a local result, so out may be the same rectangle as a or b. Rectangles that only share
// an edge do not intersect, and out is then zeroed.
bool Intersect(RECT* out, const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) {
    *out = RECT{0, 0, 0, 0};
    return false;
  }
  *out = r;
  return true;
}

}  // namespace tw::gdi

using namespace tw::gdi;

// Several font indices share one object, so different indices can answer the same handle. An
// unknown index gives null without setting an error.
HGDIOBJ GetStockObject(int index) {
  switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
      return StockBrush(index)->handle;
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
      return StockPen(index - WHITE_PEN)->handle;
    case SYSTEM_FONT:
      return Stocks().systemFont->handle;
    case DEFAULT_GUI_FONT:
    case ANSI_VAR_FONT:
    case DEVICE_DEFAULT_FONT:
      return Stocks().guiFont->handle;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      return Stocks().fixedFont->handle;
    case DC_BRUSH:
      return Stocks().dcBrush->handle;
    case DC_PEN:
      return Stocks().dcPen->handle;
    default:
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ handle) {
  auto object = Lookup(handle);
  // DCs share the object table but are not deleted through this call; they are refused like an
  // unknown handle.
  if (!object || object->type == OBJ_MEMDC || object->type == OBJ_DC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reports success but keeps the object, so code that deletes every brush or pen it was given
  // does no harm to the shared ones.
  if (object->stock) return TRUE;
  // A bitmap selected into a DC cannot be deleted; other objects stay alive for the DC
  // that still holds them.
  if (auto bitmap = std::dynamic_pointer_cast<BitmapObject>(object); bitmap && bitmap->selectedInto) return FALSE;
  // Removal can still fail if another thread deleted the handle since the lookup. The local
  // reference keeps the object alive until this function returns.
  return RemoveGdiHandle(handle) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ handle) {
  auto object = Lookup(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return object->type;
}

// With a null buffer the answer is the size needed. Otherwise brushes, pens and fonts are cut to
// the caller's size, while a bitmap record is given whole or not at all.
int GetObjectW(HGDIOBJ handle, int size, LPVOID buffer) {
  auto object = Lookup(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto copy = [&](const void* data, int full) {
    if (!buffer) return full;
    int n = std::min(size, full);
    if (n <= 0) return 0;
    std::memcpy(buffer, data, n);
    return n;
  };
  if (auto bitmap = std::dynamic_pointer_cast<BitmapObject>(object)) {
    const Surface& s = bitmap->surface;
    DIBSECTION ds{};
    ds.dsBm.bmWidth = s.width;
    ds.dsBm.bmHeight = s.height;
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = bitmap->bitsPixel;
    // Monochrome rows are reported as packed bits rounded up to 16-bit words, although the surface
    // holds 32-bit pixels. A width of 17 gives 4 bytes at one bit and 68 otherwise.
    ds.dsBm.bmWidthBytes = bitmap->bitsPixel == 1 ? ((s.width + 15) / 16) * 2 : s.width * 4;
    if (bitmap->dibSection) {
      ds.dsBm.bmBits = s.bits;
      ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
      ds.dsBmih.biWidth = s.width;
      // A negative height is the DIB convention for rows stored top first.
      ds.dsBmih.biHeight = s.topDown ? -s.height : s.height;
      ds.dsBmih.biPlanes = 1;
      ds.dsBmih.biBitCount = 32;
      ds.dsBmih.biCompression = BI_RGB;
      ds.dsBmih.biSizeImage = static_cast<DWORD>(s.width) * s.height * 4;
      // A DIB section answers its full record only when asked for it.
      if (size >= static_cast<int>(sizeof(DIBSECTION))) return copy(&ds, sizeof(DIBSECTION));
    }
    // A DIB section also gets here when the size given is below a DIBSECTION, and then answers as
    // a plain bitmap, with its bits pointer filled in.
    if (!buffer) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    return copy(&ds.dsBm, sizeof(BITMAP));
  }
  if (auto brush = std::dynamic_pointer_cast<BrushObject>(object)) {
    // A hatch brush is drawn through a pattern, so its stored style is overridden here to give
    // back the style and hatch it stands for.
    LOGBRUSH lb{brush->hatch >= 0 ? static_cast<UINT>(BS_HATCHED) : brush->style, brush->color,
                brush->hatch >= 0 ? static_cast<ULONG_PTR>(brush->hatch) : 0};
    return copy(&lb, sizeof(lb));
  }
  if (auto pen = std::dynamic_pointer_cast<PenObject>(object)) {
    LOGPEN lp{static_cast<UINT>(pen->style), POINT{pen->width, 0}, pen->color};
    return copy(&lp, sizeof(lp));
  }
  if (auto font = std::dynamic_pointer_cast<FontObject>(object)) return copy(&font->logFont, sizeof(LOGFONTW));
  // Types without a record here, such as regions and DCs, end up as an invalid parameter rather
  // than an invalid handle.
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<PenObject>();
  pen->style = style;
  // A width of 0 or less becomes one pixel, and GetObjectW then reports 1.
  pen->width = width < 1 ? 1 : width;
  pen->color = color & 0xFFFFFF;
  return static_cast<HPEN>(Insert(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto brush = std::make_shared<BrushObject>();
  // Only the three colour bytes are kept; flags in the top byte of a COLORREF are dropped.
  brush->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(Insert(brush));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto source = LookupAs<BitmapObject>(bitmap);
  if (!source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_PATTERN;
  // The brush keeps its own copy, so the bitmap may be deleted at once.
  brush->pattern = MakeBitmap(source->surface.width, source->surface.height, source->bitsPixel);
  // Copied through Row rather than as one block: the source may be stored bottom up while the copy
  // is top down, and Row maps both to the same picture row.
  for (int y = 0; y < source->surface.height; ++y)
    std::copy_n(source->surface.Row(y), source->surface.width, brush->pattern->surface.Row(y));
  return static_cast<HBRUSH>(Insert(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Gives the shared stock handle instead of a new object; deleting it later changes nothing.
  if (lb->lbStyle == BS_NULL) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  // For this style lbHatch carries a bitmap handle; for BS_HATCHED below it carries the hatch
  // index.
  if (lb->lbStyle == BS_PATTERN) return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
  if (lb->lbStyle == BS_HATCHED) return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
  return CreateSolidBrush(lb->lbColor);
}

// The classic colour scheme, so that owner-drawn parts look as they do on a default desktop.
DWORD GetSysColor(int index) {
  static const COLORREF colors[31] = {
      RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
      RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
      RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
      RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
      RGB(240, 240, 240)};
  // Zero is also the value of black, so a caller cannot tell a bad index from a black entry.
  if (index < 0 || index > 30) return 0;
  return colors[index];
}

// Brushes are made on first request and then shared, so repeated calls with one index answer the
// same handle. Index 25 is refused even though GetSysColor has an entry for it.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > 30 || index == 25) return nullptr;
  StockObjects& s = Stocks();
  static std::mutex lock;
  // Covers both the check and the creation, so two threads cannot each make a brush for the same
  // index. The table's lock is taken inside this one.
  std::lock_guard<std::mutex> guard(lock);
  if (!s.sysBrushes[index]) {
    auto brush = std::make_shared<BrushObject>();
    brush->color = GetSysColor(index);
    s.sysBrushes[index] = Stock(brush);
  }
  return static_cast<HBRUSH>(s.sysBrushes[index]->handle);
}

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
  if (!logFont) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<FontObject>();
  font->logFont = *logFont;
  // The caller's name may fill the whole array without an end mark, so the last character is
  // forced to zero.
  font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Insert(font));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
  // Starting from zeros keeps the name terminated after at most LF_FACESIZE - 1 characters, and
  // leaves it empty when face is null.
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face)
    for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// --- regions ---

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  // A rectangle without area still gets a valid handle, to an empty region; callers can use it as
  // the destination of CombineRgn.
  auto region = std::make_shared<RegionObject>();
  region->region = RectList::FromRect(left, top, right, bottom);
  return static_cast<HRGN>(Insert(region));
}

// Row by row: each row of pixels whose centres lie inside the rounded rectangle is one
// rectangle, and rows of the same span are joined, so the straight middle is a single band.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The ellipse is limited to the sides of the rectangle, so opposite corners meet at most in the
  // middle and never overlap.
  const double rx = std::min(std::abs(width), right - left) / 2.0;
  const double ry = std::min(std::abs(height), bottom - top) / 2.0;
  auto region = std::make_shared<RegionObject>();
  for (int y = top; y < bottom; ++y) {
    const double py = y + 0.5;
    // cy is the centre line of the corner ellipse for rows near the top or bottom. For rows
    // between the corners it equals py, which leaves the inset at 0.
    const double cy = py < top + ry ? top + ry : py > bottom - ry ? bottom - ry : py;
    int inset = 0;
    if (rx > 0 && ry > 0 && cy != py) {
      const double dy = (py - cy) / ry;
      // The first pixel centre from the left inside the corner's ellipse.
      const double half = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
      // For a 20 by 20 rectangle at the origin with a 10 by 10 ellipse, row 0 has dy = -0.9 and
      // half = 2.18, so the inset is ceil(2.32) = 3 and the row runs from 3 to 17. From row 3 to
      // row 16 the inset is 0, which makes one rectangle.
      inset = static_cast<int>(std::ceil(rx - half - 0.5));
    }
    const int l = left + inset, r = right - inset;
    // A row with no pixel centre inside the shape is left out, as regions hold no empty
    // rectangles.
    if (l >= r) continue;
    std::vector<RECT>& rects = region->region.rects;
    if (!rects.empty() && rects.back().bottom == y && rects.back().left == l && rects.back().right == r)
      rects.back().bottom = y + 1;
    else
      rects.push_back(RECT{l, y, r, y + 1});
  }
  return static_cast<HRGN>(Insert(region));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

static std::shared_ptr<RegionObject> LookupRegion(HRGN region) {
  auto object = LookupAs<RegionObject>(region);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
  auto region = LookupRegion(handle);
  if (!region) return FALSE;
  // Only the contents change; the handle stays the same.
  region->region = RectList::FromRect(left, top, right, bottom);
  return TRUE;
}

// The destination must already exist, and it may also be one of the sources. The result is the
// complexity of the new region, or ERROR with the destination untouched.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  auto dst = LookupRegion(destination);
  auto a = LookupRegion(source1);
  if (!dst || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // source2 is looked up only after this branch, so it may be null for a copy.
  if (mode == RGN_COPY) {
    dst->region = a->region;
    return dst->region.Complexity();
  }
  auto b = LookupRegion(source2);
  if (!b) return ERROR;
  dst->region = RectList::Combine(a->region, b->region, mode);
  return dst->region.Complexity();
}

HRGN ExtCreateRegion(const XFORM* transform, DWORD count, const RGNDATA* data) {
  if (transform || !data || count < sizeof(RGNDATAHEADER) || data->rdh.dwSize < sizeof(RGNDATAHEADER) ||
      data->rdh.iType != RDH_RECTANGLES || data->rdh.nCount > (count - data->rdh.dwSize) / sizeof(RECT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The rectangles may overlap and come in any order: they are joined one by one.
  RectList joined;
  // The rectangles start where the header says it ends, which may be beyond the size of the
  // structure known here.
  const char* rects = reinterpret_cast<const char*>(data) + data->rdh.dwSize;
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    RECT r;
    // Copied out bytewise because dwSize is the caller's, so the rectangles need not be aligned
    // for RECT.
    std::memcpy(&r, rects + i * sizeof(RECT), sizeof r);
    // FromRect puts swapped corners in order and drops empty rectangles, and the union removes
    // overlaps, so the list keeps the order and form the other region code relies on.
    joined = RectList::Combine(joined, RectList::FromRect(r.left, r.top, r.right, r.bottom), RGN_OR);
  }
  auto region = std::make_shared<RegionObject>();
  region->region = std::move(joined);
  return static_cast<HRGN>(Insert(region));
}

int OffsetRgn(HRGN handle, int dx, int dy) {
  auto region = LookupRegion(handle);
  if (!region) return ERROR;
  region->region.Offset(dx, dy);
  return region->region.Complexity();
}

BOOL PtInRegion(HRGN handle, int x, int y) {
  auto region = LookupRegion(handle);
  return region && region->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN handle, const RECT* rect) {
  auto region = LookupRegion(handle);
  if (!region || !rect) return FALSE;
  // Intersect treats a rectangle with swapped corners as empty, so the corners are put in order
  // first.
  RECT r{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom), std::max(rect->left, rect->right),
         std::max(rect->top, rect->bottom)};
  RECT ignored;
  for (const RECT& part : region->region.rects)
    if (Intersect(&ignored, part, r)) return TRUE;
  return FALSE;
}

int GetRgnBox(HRGN handle, LPRECT box) {
  auto region = LookupRegion(handle);
  if (!region || !box) return ERROR;
  *box = region->region.Box();
  return region->region.Complexity();
}

// Compares the areas, not the lists: the same area can be cut into different rectangles, and only
// an empty difference proves equality. ERROR is zero, so a bad handle reads as not equal.
BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = LookupRegion(a);
  auto rb = LookupRegion(b);
  if (!ra || !rb) return ERROR;
  return RectList::Combine(ra->region, rb->region, RGN_XOR).rects.empty() ? TRUE : FALSE;
}

// Painting a region's rectangles in the DC's logical units, as FillRgn does.

BOOL PaintRgn(HDC dc, HRGN region) {
  // Uses whatever brush the DC currently has selected.
  return FillRgn(dc, region, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
}

BOOL InvertRgn(HDC dc, HRGN handle) {
  auto region = LookupRegion(handle);
  if (!region || !LookupDc(dc)) return FALSE;
  // Inverting works because the rectangles do not overlap; a pixel covered twice would flip back.
  // A failure part way leaves the earlier rectangles inverted.
  for (const RECT& r : region->region.rects)
    if (!PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT)) return FALSE;
  return TRUE;
}

BOOL FrameRgn(HDC dc, HRGN handle, HBRUSH brush, int width, int height) {
  auto region = LookupRegion(handle);
  if (!region || !LookupDc(dc) || width < 0 || height < 0) return FALSE;
  // The frame is what is left of the region once it is eroded by the frame's width and
  // height from every side.
  RectList inside = region->region;
  // Each shifted copy comes from the original region, and the intersections add up. For (0, 0, 10,
  // 10) with width 2 and height 1 the inside shrinks to (2, 1, 8, 9), and the frame is the ring
  // around it.
  for (POINT shift : {POINT{width, 0}, POINT{-width, 0}, POINT{0, height}, POINT{0, -height}}) {
    RectList moved = region->region;
    moved.Offset(shift.x, shift.y);
    inside = RectList::Combine(inside, moved, RGN_AND);
  }
  auto frame = std::make_shared<RegionObject>();
  frame->region = RectList::Combine(region->region, inside, RGN_DIFF);
  // FillRgn takes a handle, so the frame is entered in the table for that one call. It is removed
  // whether or not the painting succeeded; otherwise each call would leave an entry behind.
  HRGN frameHandle = static_cast<HRGN>(Insert(frame));
  const BOOL painted = FillRgn(dc, frameHandle, brush);
  DeleteObject(frameHandle);
  return painted;
}

// --- settings ---

namespace {
// Atomic, so the settings can be read on any thread while another one changes them.
std::atomic<int> g_dpi{96};
std::atomic<int> g_screenWidth{1920};
std::atomic<int> g_screenHeight{1080};
}  // namespace

namespace tw {
// Zero or a negative value restores the default of 96.
void SetLogicalDpi(int dpi) { g_dpi = dpi > 0 ? dpi : 96; }
int LogicalDpi() { return g_dpi; }
// Each dimension falls back to its default on its own: (0, 900) gives 1920 by 900.
void SetScreenSize(int width, int height) {
  g_screenWidth = width > 0 ? width : 1920;
  g_screenHeight = height > 0 ? height : 1080;
}
SIZE ScreenSize() { return SIZE{g_screenWidth.load(), g_screenHeight.load()}; }
}  // namespace tw
