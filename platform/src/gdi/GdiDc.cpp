// Device contexts: memory and window DCs, object selection, saved states, mapping origins,
// clipping, and the bitmaps and pixels they draw into.
#include <algorithm>
#include <climits>
#include <cstring>

#include "gdi/DisplaySurfaces.h"
#include "gdi/GdiInternal.h"
#include "platform/codepage.h"
#include "user/remote/ForeignWindows.h"

namespace tw::gdi {

RECT DcObject::Area() const {
  if (areaSize.cx > 0 || areaSize.cy > 0) return RECT{0, 0, areaSize.cx, areaSize.cy};
  const Surface* s = Target();
  return s ? RECT{0, 0, s->width, s->height} : RECT{0, 0, 0, 0};
}

std::vector<RECT> DcObject::Visible() const {
  RECT area = Area();
  std::vector<RECT> out;
  if (!state.hasClip) {
    if (area.right > area.left && area.bottom > area.top) out.push_back(area);
    return out;
  }
  for (const RECT& r : state.clip.rects) {
    RECT part;
    if (Intersect(&part, r, area)) out.push_back(part);
  }
  return out;
}

namespace {

std::mutex g_providerLock;
WindowSurfaceProvider g_provider;
DisplaySurfaceHooks g_display;  // under g_providerLock

std::shared_ptr<BitmapObject> ScreenBitmap() {
  static std::mutex lock;
  static std::shared_ptr<BitmapObject>* screen = new std::shared_ptr<BitmapObject>;
  std::lock_guard<std::mutex> guard(lock);
  SIZE size = ScreenSize();
  if (!*screen || (*screen)->surface.width != size.cx || (*screen)->surface.height != size.cy) {
    *screen = MakeBitmap(size.cx, size.cy, 32);
    (*screen)->stock = true;
    Insert(*screen);
  }
  return *screen;
}

std::shared_ptr<DcObject> NewDc(DWORD type) {
  auto dc = std::make_shared<DcObject>();
  dc->type = type;
  dc->state.brush = StockBrush(WHITE_BRUSH);
  dc->state.pen = StockPen(1);
  dc->state.font = StockFont(SYSTEM_FONT);
  return dc;
}

HDC WindowDc(HWND window, bool wholeWindow) {
  auto dc = NewDc(OBJ_DC);
  dc->window = window;
  dc->wholeWindow = wholeWindow;
  WindowSurface surface;
  std::shared_ptr<BitmapObject> bitmap;
  if (window && AttachedWindowSurface(window, wholeWindow, &surface)) bitmap = LookupAs<BitmapObject>(surface.bitmap);
  if (!bitmap && window) {
    DisplaySurfaceHooks shown;
    {
      std::lock_guard<std::mutex> guard(g_providerLock);
      shown = g_display;
    }
    surface = WindowSurface{};
    if (shown.surface && shown.surface(window, wholeWindow, &surface)) bitmap = LookupAs<BitmapObject>(surface.bitmap);
    if (bitmap && shown.clippedOut) {
      // The children keep their pixels in the top-level window's one store.
      RectList out;
      out.rects = shown.clippedOut(window, wholeWindow);
      if (!out.rects.empty()) {
        dc->state.hasClip = true;
        dc->state.clip = RectList::Combine(RectList::FromRect(0, 0, surface.size.cx, surface.size.cy), out, RGN_DIFF);
      }
    }
  }
  if (bitmap) {
    dc->surfaceOrigin = surface.origin;
    dc->areaSize = surface.size;
  } else {
    bitmap = ScreenBitmap();
    // A window that another process's window holds draws into this canvas as its published
    // picture is copied from it: whole, from the top left, its client area where it lies.
    if (window) {
      if (const auto origin = tw::user::ForeignParentedOrigin(window, wholeWindow)) dc->surfaceOrigin = *origin;
    }
  }
  dc->state.bitmap = bitmap;
  return static_cast<HDC>(Insert(dc));
}

bool BadParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace

void SetDisplaySurfaceHooks(DisplaySurfaceHooks hooks) {
  std::lock_guard<std::mutex> guard(g_providerLock);
  g_display = std::move(hooks);
}

std::vector<RECT> RegionRectangles(HRGN region) {
  auto object = LookupAs<RegionObject>(region);
  return object ? object->region.rects : std::vector<RECT>();
}

bool AttachedWindowSurface(HWND window, bool wholeWindow, WindowSurface* surface) {
  WindowSurfaceProvider provider;
  {
    std::lock_guard<std::mutex> guard(g_providerLock);
    provider = g_provider;
  }
  return provider && provider(window, wholeWindow, surface);
}

}  // namespace tw::gdi

using namespace tw::gdi;

namespace tw {
void SetWindowSurfaceProvider(WindowSurfaceProvider provider) {
  std::lock_guard<std::mutex> guard(g_providerLock);
  g_provider = std::move(provider);
}

HBITMAP SelectedBitmap(HDC handle) {
  auto dc = LookupDc(handle);
  return dc && dc->state.bitmap ? static_cast<HBITMAP>(dc->state.bitmap->handle) : nullptr;
}

bool ReadBitmapPixels(HBITMAP handle, int* width, int* height, std::vector<std::uint32_t>* pixels) {
  auto bitmap = LookupAs<BitmapObject>(handle);
  if (!bitmap || !width || !height || !pixels) return false;
  const Surface& s = bitmap->surface;
  *width = s.width;
  *height = s.height;
  pixels->clear();
  pixels->reserve(static_cast<std::size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) pixels->insert(pixels->end(), s.Row(y), s.Row(y) + s.width);
  return true;
}
}  // namespace tw

HDC CreateCompatibleDC(HDC handle) {
  if (handle && !LookupDc(handle)) return nullptr;
  auto dc = NewDc(OBJ_MEMDC);
  dc->state.bitmap = StockBitmap();
  return static_cast<HDC>(Insert(dc));
}

BOOL DeleteDC(HDC handle) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> guard(dc->lock);
    if (dc->state.bitmap && dc->state.bitmap->selectedInto == handle) dc->state.bitmap->selectedInto = nullptr;
    dc->state = DcState{};
    dc->saved.clear();
  }
  return RemoveGdiHandle(handle) ? TRUE : FALSE;
}

HDC GetDC(HWND window) { return WindowDc(window, false); }

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW*) {
  if (!driver || device || lstrcmpiW(driver, u"DISPLAY") != 0) {
    BadParameter();
    return nullptr;
  }
  return WindowDc(nullptr, false);
}
HDC GetWindowDC(HWND window) { return WindowDc(window, true); }

int ReleaseDC(HWND window, HDC handle) {
  auto dc = LookupAs<DcObject>(handle);
  if (!dc || dc->type != OBJ_DC) return 0;
  const int released = RemoveGdiHandle(handle) ? 1 : 0;
  std::function<void(HWND)> drawn;
  if (released && dc->window) {
    std::lock_guard<std::mutex> guard(g_providerLock);
    drawn = g_display.drawn;
  }
  if (drawn) drawn(dc->window);
  // A window that another process's window holds shows there what was drawn.
  if (released && dc->window) tw::user::PublishForeignParentedSurface(dc->window);
  return released;
}

HWND WindowFromDC(HDC handle) {
  auto dc = LookupAs<DcObject>(handle);
  return dc ? dc->window : nullptr;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  auto dc = LookupDc(handle);
  auto target = Lookup(object);
  if (!dc || !target) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  DcState& s = dc->state;
  switch (target->type) {
    case OBJ_BRUSH: {
      HGDIOBJ old = s.brush->handle;
      s.brush = std::static_pointer_cast<BrushObject>(target);
      return old;
    }
    case OBJ_PEN: {
      HGDIOBJ old = s.pen->handle;
      s.pen = std::static_pointer_cast<PenObject>(target);
      return old;
    }
    case OBJ_FONT: {
      HGDIOBJ old = s.font->handle;
      s.font = std::static_pointer_cast<FontObject>(target);
      return old;
    }
    case OBJ_BITMAP: {
      auto bitmap = std::static_pointer_cast<BitmapObject>(target);
      // Only memory DCs take bitmaps, and a bitmap lives in one DC at a time.
      if (dc->type != OBJ_MEMDC) return nullptr;
      if (bitmap->selectedInto && bitmap->selectedInto != handle && !bitmap->stock) return nullptr;
      HGDIOBJ old = s.bitmap ? s.bitmap->handle : nullptr;
      if (s.bitmap && s.bitmap->selectedInto == handle) s.bitmap->selectedInto = nullptr;
      s.bitmap = bitmap;
      if (!bitmap->stock) bitmap->selectedInto = handle;
      s.hasClip = false;
      s.clip = RectList{};
      return old;
    }
    case OBJ_REGION:
      return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(SelectClipRgn(handle, static_cast<HRGN>(object))));
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
  auto dc = LookupDc(handle);
  if (!dc) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  switch (type) {
    case OBJ_BRUSH:
      return dc->state.brush->handle;
    case OBJ_PEN:
      return dc->state.pen->handle;
    case OBJ_FONT:
      return dc->state.font->handle;
    case OBJ_BITMAP:
      return dc->state.bitmap ? dc->state.bitmap->handle : nullptr;
    default:
      return nullptr;
  }
}

int SaveDC(HDC handle) {
  auto dc = LookupDc(handle);
  if (!dc) return 0;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int saved) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  int depth = static_cast<int>(dc->saved.size());
  int index = saved < 0 ? depth + saved : saved - 1;  // -1 is the most recent save
  if (saved == 0 || index < 0 || index >= depth) return BadParameter();
  DcState restored = dc->saved[index];
  dc->saved.resize(index);
  if (dc->state.bitmap != restored.bitmap) {
    if (dc->state.bitmap && dc->state.bitmap->selectedInto == handle) dc->state.bitmap->selectedInto = nullptr;
    if (restored.bitmap && !restored.bitmap->stock) restored.bitmap->selectedInto = handle;
  }
  dc->state = std::move(restored);
  return TRUE;
}

int GetDeviceCaps(HDC handle, int index) {
  auto dc = LookupDc(handle);
  if (!dc) return 0;
  SIZE screen = tw::ScreenSize();
  int dpi = tw::LogicalDpi();
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return dpi;
    case TECHNOLOGY:
      return DT_RASDISPLAY;  // every DC here draws on the display or a bitmap
    case BITSPIXEL:
      return dc->state.bitmap && dc->type == OBJ_MEMDC ? dc->state.bitmap->bitsPixel : 32;
    case PLANES:
      return 1;
    case HORZRES:
    case DESKTOPHORZRES:
      return screen.cx;
    case VERTRES:
    case DESKTOPVERTRES:
      return screen.cy;
    case HORZSIZE:
      return screen.cx * 254 / (dpi * 10);
    case VERTSIZE:
      return screen.cy * 254 / (dpi * 10);
    case NUMCOLORS:
      return -1;
    case SIZEPALETTE:
      return 0;
    case VREFRESH:
      return 60;
    case RASTERCAPS:
      return RC_BITBLT | RC_STRETCHBLT;
    case SHADEBLENDCAPS:
      return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default:
      return 0;
  }
}

namespace {
template <typename F>
BOOL WithDc(HDC handle, F&& f) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  return f(*dc) ? TRUE : FALSE;
}
}  // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return WithDc(dc, [&](DcObject& d) {
    if (previous) *previous = d.state.viewportOrg;
    d.state.viewportOrg = POINT{x, y};
    return true;
  });
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
  return WithDc(dc, [&](DcObject& d) {
    if (previous) *previous = d.state.viewportOrg;
    d.state.viewportOrg.x += dx;
    d.state.viewportOrg.y += dy;
    return true;
  });
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) {
  return WithDc(dc, [&](DcObject& d) {
    if (!origin) return BadParameter();
    *origin = d.state.viewportOrg;
    return true;
  });
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return WithDc(dc, [&](DcObject& d) {
    if (previous) *previous = d.state.windowOrg;
    d.state.windowOrg = POINT{x, y};
    return true;
  });
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
  return WithDc(dc, [&](DcObject& d) {
    if (previous) *previous = d.state.windowOrg;
    d.state.windowOrg.x += dx;
    d.state.windowOrg.y += dy;
    return true;
  });
}
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) {
  return WithDc(dc, [&](DcObject& d) {
    if (!origin) return BadParameter();
    *origin = d.state.windowOrg;
    return true;
  });
}
BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
  return WithDc(dc, [&](DcObject& d) {
    if (!points && count) return BadParameter();
    for (int i = 0; i < count; ++i) points[i] = POINT{d.DX(points[i].x), d.DY(points[i].y)};
    return true;
  });
}
BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
  return WithDc(dc, [&](DcObject& d) {
    if (!points && count) return BadParameter();
    for (int i = 0; i < count; ++i) {
      points[i].x += d.state.windowOrg.x - d.state.viewportOrg.x;
      points[i].y += d.state.windowOrg.y - d.state.viewportOrg.y;
    }
    return true;
  });
}

int GetMapMode(HDC dc) { return LookupDc(dc) ? MM_TEXT : 0; }

int SetGraphicsMode(HDC dc, int mode) {
  int previous = 0;
  const bool done = WithDc(dc, [&](DcObject& d) {
    const XFORM& w = d.state.world;
    const bool identity = w.eM11 == 1 && w.eM12 == 0 && w.eM21 == 0 && w.eM22 == 1 && w.eDx == 0 && w.eDy == 0;
    if ((mode != GM_COMPATIBLE && mode != GM_ADVANCED) || (mode == GM_COMPATIBLE && !identity)) return BadParameter();
    previous = d.state.graphicsMode;
    d.state.graphicsMode = mode;
    return true;
  });
  return done ? previous : 0;
}

int GetGraphicsMode(HDC dc) {
  int mode = 0;
  WithDc(dc, [&](DcObject& d) {
    mode = d.state.graphicsMode;
    return true;
  });
  return mode;
}

BOOL SetWorldTransform(HDC dc, const XFORM* transform) {
  return WithDc(dc, [&](DcObject& d) {
    if (!transform || d.state.graphicsMode != GM_ADVANCED) return BadParameter();
    d.state.world = *transform;
    return true;
  });
}

BOOL ModifyWorldTransform(HDC dc, const XFORM* transform, DWORD mode) {
  return WithDc(dc, [&](DcObject& d) {
    if (d.state.graphicsMode != GM_ADVANCED || (mode != MWT_IDENTITY && !transform)) return BadParameter();
    const XFORM identity{1, 0, 0, 1, 0, 0};
    if (mode == MWT_IDENTITY) {
      d.state.world = identity;
      return true;
    }
    if (mode != MWT_LEFTMULTIPLY && mode != MWT_RIGHTMULTIPLY) return BadParameter();
    // The product a x b of two transforms as row vectors take them: first a, then b.
    const auto times = [](const XFORM& a, const XFORM& b) {
      return XFORM{a.eM11 * b.eM11 + a.eM12 * b.eM21, a.eM11 * b.eM12 + a.eM12 * b.eM22,
                   a.eM21 * b.eM11 + a.eM22 * b.eM21, a.eM21 * b.eM12 + a.eM22 * b.eM22,
                   a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
    };
    d.state.world = mode == MWT_LEFTMULTIPLY ? times(*transform, d.state.world) : times(d.state.world, *transform);
    return true;
  });
}

BOOL GetWorldTransform(HDC dc, LPXFORM transform) {
  return WithDc(dc, [&](DcObject& d) {
    if (!transform) return BadParameter();
    *transform = d.state.world;
    return true;
  });
}

int SetMapMode(HDC dc, int mode) {
  if (!LookupDc(dc)) return 0;
  // Drawing here does not scale: a mode other than MM_TEXT would be a promise not kept.
  if (mode != MM_TEXT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return MM_TEXT;
}

BOOL GetWindowExtEx(HDC dc, LPSIZE extent) {
  return WithDc(dc, [&](DcObject&) {
    if (!extent) return BadParameter();
    *extent = SIZE{1, 1};
    return true;
  });
}

BOOL GetViewportExtEx(HDC dc, LPSIZE extent) { return GetWindowExtEx(dc, extent); }

#define TW_DC_SETTER(Set, Get, Type, field, check)            \
  Type Set(HDC handle, Type value) {                          \
    auto dc = LookupDc(handle);                               \
    if (!dc || !(check)) return 0;                            \
    std::lock_guard<std::recursive_mutex> guard(dc->lock);    \
    Type old = dc->state.field;                               \
    dc->state.field = value;                                  \
    return old;                                               \
  }                                                           \
  Type Get(HDC handle) {                                      \
    auto dc = LookupDc(handle);                               \
    return dc ? dc->state.field : 0;                          \
  }
TW_DC_SETTER(SetStretchBltMode, GetStretchBltMode, int, stretchMode, value >= BLACKONWHITE && value <= HALFTONE)
TW_DC_SETTER(SetROP2, GetROP2, int, rop2, value >= R2_BLACK && value <= R2_WHITE)
TW_DC_SETTER(SetBkMode, GetBkMode, int, bkMode, value == TRANSPARENT || value == OPAQUE)
TW_DC_SETTER(SetTextAlign, GetTextAlign, UINT, textAlign, true)
#undef TW_DC_SETTER

#define TW_DC_COLOR(Set, Get, field)                          \
  COLORREF Set(HDC handle, COLORREF value) {                  \
    auto dc = LookupDc(handle);                               \
    if (!dc) return CLR_INVALID;                              \
    std::lock_guard<std::recursive_mutex> guard(dc->lock);    \
    COLORREF old = dc->state.field;                           \
    dc->state.field = value & 0xFFFFFF;                       \
    return old;                                               \
  }                                                           \
  COLORREF Get(HDC handle) {                                  \
    auto dc = LookupDc(handle);                               \
    return dc ? dc->state.field : CLR_INVALID;                \
  }
TW_DC_COLOR(SetTextColor, GetTextColor, textColor)
TW_DC_COLOR(SetBkColor, GetBkColor, bkColor)
TW_DC_COLOR(SetDCBrushColor, GetDCBrushColor, dcBrushColor)
TW_DC_COLOR(SetDCPenColor, GetDCPenColor, dcPenColor)
#undef TW_DC_COLOR

// --- clipping ---

namespace {
int ClipWith(HDC handle, const RectList& shape, int mode) {
  auto dc = LookupDc(handle);
  if (!dc) return ERROR;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  DcState& s = dc->state;
  RECT area = dc->Area();
  RectList current = s.hasClip ? s.clip : RectList::FromRect(area.left, area.top, area.right, area.bottom);
  s.clip = RectList::Combine(current, shape, mode);
  s.hasClip = true;
  return s.clip.Complexity();
}
}  // namespace

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  auto dc = LookupDc(handle);
  if (!dc) return ERROR;
  return ClipWith(handle, RectList::FromRect(dc->DX(left), dc->DY(top), dc->DX(right), dc->DY(bottom)), RGN_AND);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom) {
  auto dc = LookupDc(handle);
  if (!dc) return ERROR;
  return ClipWith(handle, RectList::FromRect(dc->DX(left), dc->DY(top), dc->DX(right), dc->DY(bottom)), RGN_DIFF);
}

int ExtSelectClipRgn(HDC handle, HRGN region, int mode) {
  auto dc = LookupDc(handle);
  if (!dc) return ERROR;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  if (!region) {
    // Only RGN_COPY may clear the clipping.
    if (mode != RGN_COPY) {
      BadParameter();
      return ERROR;
    }
    dc->state.hasClip = false;
    dc->state.clip = RectList{};
    RECT area = dc->Area();
    return area.right > area.left && area.bottom > area.top ? SIMPLEREGION : NULLREGION;
  }
  auto rgn = LookupAs<RegionObject>(region);
  if (!rgn || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  if (mode == RGN_COPY) {
    dc->state.clip = rgn->region;  // a copy: the caller may delete its region at once
    dc->state.hasClip = true;
    return dc->state.clip.Complexity();
  }
  return ClipWith(handle, rgn->region, mode);
}

int OffsetClipRgn(HDC handle, int dx, int dy) {
  auto dc = LookupDc(handle);
  if (!dc) return ERROR;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // Without a clipping region the whole area stays drawable.
  if (!dc->state.hasClip) return SIMPLEREGION;
  dc->state.clip.Offset(dx, dy);
  return dc->state.clip.Complexity();
}

int SelectClipRgn(HDC handle, HRGN region) { return ExtSelectClipRgn(handle, region, RGN_COPY); }

int GetClipBox(HDC handle, LPRECT box) {
  auto dc = LookupDc(handle);
  if (!dc || !box) return ERROR;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  RectList visible;
  visible.rects = dc->Visible();
  RECT b = visible.Box();
  // The box is in logical units.
  int ox = dc->state.windowOrg.x - dc->state.viewportOrg.x, oy = dc->state.windowOrg.y - dc->state.viewportOrg.y;
  *box = visible.rects.empty() ? RECT{0, 0, 0, 0} : RECT{b.left + ox, b.top + oy, b.right + ox, b.bottom + oy};
  return visible.Complexity();
}

int GetClipRgn(HDC handle, HRGN region) {
  auto dc = LookupDc(handle);
  auto rgn = LookupAs<RegionObject>(region);
  if (!dc || !rgn) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  if (!dc->state.hasClip) return 0;
  rgn->region = dc->state.clip;
  return 1;
}

BOOL PtVisible(HDC handle, int x, int y) {
  return WithDc(handle, [&](DcObject& d) {
    int dx = d.DX(x), dy = d.DY(y);
    for (const RECT& r : d.Visible())
      if (dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom) return true;
    return false;
  });
}

BOOL RectVisible(HDC handle, const RECT* rect) {
  return WithDc(handle, [&](DcObject& d) {
    if (!rect) return false;
    RECT device{d.DX(rect->left), d.DY(rect->top), d.DX(rect->right), d.DY(rect->bottom)}, ignored;
    for (const RECT& r : d.Visible())
      if (Intersect(&ignored, r, device)) return true;
    return false;
  });
}

// --- bitmaps ---

namespace {
constexpr long long kMaxPixels = 1LL << 28;  // 1 GiB of 32-bit pixels

bool CheckedSize(long long width, long long height) {
  if (width <= 0 || height <= 0) return BadParameter();
  if (width * height > kMaxPixels) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}
}  // namespace

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  if (bits) *bits = nullptr;
  if (dc && !LookupDc(dc)) return nullptr;
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage > DIB_PAL_COLORS || section) {
    BadParameter();
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // 32-bit BI_RGB is the one layout the system makes; bit fields are accepted with the
  // standard masks that describe the same layout.
  bool standardFields = h.biCompression == BI_BITFIELDS &&
                        reinterpret_cast<const DWORD*>(info->bmiColors)[0] == 0x00FF0000 &&
                        reinterpret_cast<const DWORD*>(info->bmiColors)[1] == 0x0000FF00 &&
                        reinterpret_cast<const DWORD*>(info->bmiColors)[2] == 0x000000FF;
  if (h.biBitCount != 32 || h.biPlanes != 1 || (h.biCompression != BI_RGB && !standardFields)) {
    BadParameter();
    return nullptr;
  }
  long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  if (!CheckedSize(h.biWidth, height)) return nullptr;
  auto bitmap = MakeBitmap(h.biWidth, static_cast<int>(height), 32);
  bitmap->surface.topDown = h.biHeight < 0;
  bitmap->dibSection = true;
  if (bits) *bits = bitmap->surface.bits;
  return static_cast<HBITMAP>(Insert(bitmap));
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
  auto dc = LookupDc(handle);
  if (!dc) return nullptr;
  // A memory DC still holding its initial one-bit bitmap makes one-bit bitmaps, as on Windows.
  WORD bpp = dc->type == OBJ_MEMDC && dc->state.bitmap && dc->state.bitmap->bitsPixel == 1 ? 1 : 32;
  if (width == 0 || height == 0) return static_cast<HBITMAP>(Insert(MakeBitmap(1, 1, 1)));
  if (!CheckedSize(width, height)) return nullptr;
  return static_cast<HBITMAP>(Insert(MakeBitmap(width, height, bpp)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) {
    BadParameter();
    return nullptr;
  }
  if (width == 0 || height == 0) return static_cast<HBITMAP>(Insert(MakeBitmap(1, 1, 1)));
  if (!CheckedSize(width, height)) return nullptr;
  auto bitmap = MakeBitmap(width, height, static_cast<WORD>(bitsPerPixel));
  if (bits) {
    const BYTE* src = static_cast<const BYTE*>(bits);
    if (bitsPerPixel == 32) {
      std::memcpy(bitmap->surface.bits, src, static_cast<std::size_t>(width) * height * 4);
    } else {
      // One-bit rows are padded to 16 bits; a set bit is white.
      int rowBytes = ((width + 15) / 16) * 2;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          bitmap->surface.At(x, y) = (src[y * rowBytes + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
    }
  }
  return static_cast<HBITMAP>(Insert(bitmap));
}

namespace {
// Rows of a caller's 24- or 32-bit DIB buffer.
struct DibLayout {
  int width, height, stride, bpp;
  bool topDown;
  bool Valid() const { return width > 0 && height > 0 && (bpp == 24 || bpp == 32); }
};
// A header whose height cannot be negated or whose rows do not fit an int is left invalid.
DibLayout LayoutOf(const BITMAPINFOHEADER& h) {
  DibLayout l{};
  const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  const long long stride = ((static_cast<long long>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  if (height > INT_MAX || stride > INT_MAX) return l;
  l.width = h.biWidth;
  l.height = static_cast<int>(height);
  l.topDown = h.biHeight < 0;
  l.bpp = h.biBitCount;
  l.stride = static_cast<int>(stride);
  return l;
}
}  // namespace

int GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  auto bitmap = LookupAs<BitmapObject>(handle);
  if (!LookupDc(dc) || !bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return BadParameter();
  const Surface& s = bitmap->surface;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (!bits && h.biBitCount == 0) {
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = bitmap->bitsPixel == 1 ? 1 : 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(((s.width * h.biBitCount + 31) / 32) * 4 * s.height);
    return s.height;
  }
  DibLayout l = LayoutOf(h);
  if (!l.Valid() || l.width != s.width) return BadParameter();
  if (!bits) return static_cast<int>(std::min<long long>(lines, s.height));
  int copied = 0;
  BYTE* out = static_cast<BYTE*>(bits);
  for (UINT i = 0; i < lines; ++i) {
    long long scan = static_cast<long long>(start) + i;  // counted from the bottom of a bottom-up DIB
    if (scan >= s.height || scan >= l.height) break;
    int y = l.topDown ? static_cast<int>(scan) : s.height - 1 - static_cast<int>(scan);
    BYTE* row = out + static_cast<std::size_t>(i) * l.stride;
    const std::uint32_t* src = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      if (l.bpp == 32) {
        std::memcpy(row + x * 4, &src[x], 4);
      } else {
        row[x * 3] = src[x] & 0xFF;
        row[x * 3 + 1] = (src[x] >> 8) & 0xFF;
        row[x * 3 + 2] = (src[x] >> 16) & 0xFF;
      }
    }
    ++copied;
  }
  return copied;
}

int SetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  auto bitmap = LookupAs<BitmapObject>(handle);
  if ((dc && !LookupDc(dc)) || !bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!info || !bits || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return BadParameter();
  DibLayout l = LayoutOf(info->bmiHeader);
  const Surface& s = bitmap->surface;
  if (!l.Valid()) return BadParameter();
  const BYTE* in = static_cast<const BYTE*>(bits);
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    long long scan = static_cast<long long>(start) + i;
    if (scan >= l.height || scan >= s.height) break;
    int y = l.topDown ? static_cast<int>(scan) : s.height - 1 - static_cast<int>(scan);
    const BYTE* row = in + static_cast<std::size_t>(i) * l.stride;
    std::uint32_t* dst = s.Row(y);
    for (int x = 0; x < std::min(l.width, s.width); ++x) {
      if (l.bpp == 32)
        std::memcpy(&dst[x], row + x * 4, 4);
      else
        dst[x] = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
    }
    ++copied;
  }
  return copied;
}

namespace {
// The pixel of a logical point when it is visible.
std::uint32_t* VisiblePixel(DcObject& d, int x, int y) {
  Surface* s = d.Target();
  if (!s) return nullptr;
  int dx = d.DX(x), dy = d.DY(y);
  for (const RECT& r : d.Visible())
    if (dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom) {
      int sx = dx + d.surfaceOrigin.x, sy = dy + d.surfaceOrigin.y;
      if (sx < 0 || sy < 0 || sx >= s->width || sy >= s->height) return nullptr;
      return &s->At(sx, sy);
    }
  return nullptr;
}
}  // namespace

COLORREF GetPixel(HDC handle, int x, int y) {
  auto dc = LookupDc(handle);
  if (!dc) return CLR_INVALID;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  std::uint32_t* p = VisiblePixel(*dc, x, y);
  return p ? ToColor(*p & 0xFFFFFF) : CLR_INVALID;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
  auto dc = LookupDc(handle);
  if (!dc) return static_cast<COLORREF>(-1);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  std::uint32_t* p = VisiblePixel(*dc, x, y);
  if (!p) return static_cast<COLORREF>(-1);
  *p = ToPixel(color);
  return color & 0xFFFFFF;
}

BOOL SetPixelV(HDC handle, int x, int y, COLORREF color) {
  return SetPixel(handle, x, y, color) == static_cast<COLORREF>(-1) ? FALSE : TRUE;
}

BOOL GdiFlush() { return TRUE; }
