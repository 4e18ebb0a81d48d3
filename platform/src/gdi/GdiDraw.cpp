// Fills, frames, lines and the blits: raster operations, stretching, alpha blending and colour
// keys over 32-bit pixels. Every operation is exact integer arithmetic, so results compare
// pixel for pixel.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "gdi/GdiInternal.h"
#include "user/remote/ForeignWindows.h"

namespace tw::gdi {
namespace {

// Evaluates a ternary raster operation over whole words: bit i of the code is the result for
// pattern bit (i & 4), source bit (i & 2) and destination bit (i & 1).
std::uint32_t Rop3(std::uint32_t p, std::uint32_t s, std::uint32_t d, BYTE code) {
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if ((code >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}
bool UsesSource(BYTE code) { return ((code >> 2) & 0x33) != (code & 0x33); }
bool UsesPattern(BYTE code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

// Rounded division by 255, exact for every product of two bytes.
inline std::uint32_t Div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// What PatternAt answers for the space between a hatch brush's lines on a transparent DC.
constexpr std::uint32_t kKeepDestination = 0xFF000000u;

std::uint32_t PatternAt(const DcObject& dc, const BrushObject* brush, int x, int y) {
  if (brush->style == BS_PATTERN && brush->pattern) {
    const Surface& p = brush->pattern->surface;
    int px = ((x % p.width) + p.width) % p.width, py = ((y % p.height) + p.height) % p.height;
    const std::uint32_t pixel = p.At(px, py);
    if (brush->hatch >= 0 && !(pixel & 0xFF000000u))
      return dc.state.bkMode == TRANSPARENT ? kKeepDestination : ToPixel(dc.state.bkColor);
    return pixel & 0xFFFFFF;
  }
  return ToPixel(BrushColor(dc, *brush));
}

RECT Normalized(int left, int top, int right, int bottom) {
  return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

std::shared_ptr<BrushObject> ResolveBrush(HBRUSH handle) {
  auto value = reinterpret_cast<std::uintptr_t>(handle);
  // (HBRUSH)(COLOR_x + 1) names a system colour.
  if (value > 0 && value <= 31) return LookupAs<BrushObject>(GetSysColorBrush(static_cast<int>(value - 1)));
  return LookupAs<BrushObject>(handle);
}

void PenRect(DcObject& dc, RECT device) {
  const PenObject& pen = *dc.state.pen;
  if (pen.style == PS_NULL) return;
  std::uint32_t color = ToPixel(pen.dcPen ? dc.state.dcPenColor : pen.color);
  ForEachVisiblePixel(dc, device, [&](std::uint32_t& p, int, int) { WritePenPixel(dc, p, color); });
}

// Where a source pixel for destination offset i lies: the centre of each destination pixel
// mapped back into the source, so that equal sizes map one to one.
inline int NearestSource(int i, int destination, int source) {
  return static_cast<int>((2LL * i + 1) * source / (2LL * destination));
}

struct BlitGeometry {
  int x, y, w, h;       // destination, device units, positive size
  int sx, sy, sw, sh;   // source, device units, positive size
  bool mirrorX, mirrorY;
};

// Extents are turned in 64 bits, and a rectangle whose far edge does not fit an int is left
// undrawn: the pixel walks add extents to starts.
bool Normalize(BlitGeometry& g) {
  bool dxNeg = g.w < 0, dyNeg = g.h < 0, sxNeg = g.sw < 0, syNeg = g.sh < 0;
  bool fits = true;
  // A negative extent runs back from its start pixel, which it includes.
  auto turn = [&fits](int* start, int* extent) {
    long long from = *start, length = *extent;
    if (length < 0) {
      from += length + 1;
      length = -length;
    }
    if (from < INT_MIN || length > INT_MAX || from + length > INT_MAX) {
      fits = false;
      return;
    }
    *start = static_cast<int>(from);
    *extent = static_cast<int>(length);
  };
  turn(&g.x, &g.w);
  turn(&g.y, &g.h);
  turn(&g.sx, &g.sw);
  turn(&g.sy, &g.sh);
  g.mirrorX = dxNeg != sxNeg;
  g.mirrorY = dyNeg != syNeg;
  return fits && g.w > 0 && g.h > 0 && g.sw > 0 && g.sh > 0;
}

// Visits each visible destination pixel with the source pixel nearest to it (null when the
// source pixel lies outside the source's area).
template <typename F>
void ForEachMapped(DcObject& dst, DcObject* src, const BlitGeometry& g, F&& f) {
  Surface* ss = src ? src->Target() : nullptr;
  RECT srcArea = src ? src->Area() : RECT{0, 0, 0, 0};
  ForEachVisiblePixel(dst, RECT{g.x, g.y, g.x + g.w, g.y + g.h}, [&](std::uint32_t& d, int x, int y) {
    const std::uint32_t* sp = nullptr;
    if (ss) {
      int i = x - g.x, j = y - g.y;
      if (g.mirrorX) i = g.w - 1 - i;
      if (g.mirrorY) j = g.h - 1 - j;
      int sx = g.sx + (g.w == g.sw ? i : NearestSource(i, g.w, g.sw));
      int sy = g.sy + (g.h == g.sh ? j : NearestSource(j, g.h, g.sh));
      if (sx >= srcArea.left && sx < srcArea.right && sy >= srcArea.top && sy < srcArea.bottom) {
        int px = sx + src->surfaceOrigin.x, py = sy + src->surfaceOrigin.y;
        if (px >= 0 && py >= 0 && px < ss->width && py < ss->height) sp = &ss->At(px, py);
      }
    }
    f(d, sp, x, y);
  });
}

// The average of the source box a destination pixel covers (used by HALFTONE shrinking).
std::uint32_t BoxAverage(const DcObject& src, const BlitGeometry& g, int i, int j) {
  const Surface* s = src.Target();
  RECT area = src.Area();
  int x0 = g.sx + static_cast<int>(1LL * i * g.sw / g.w), x1 = g.sx + static_cast<int>((1LL * (i + 1) * g.sw + g.w - 1) / g.w);
  int y0 = g.sy + static_cast<int>(1LL * j * g.sh / g.h), y1 = g.sy + static_cast<int>((1LL * (j + 1) * g.sh + g.h - 1) / g.h);
  x0 = std::max<int>(x0, area.left); y0 = std::max<int>(y0, area.top);
  x1 = std::min<int>(x1, area.right); y1 = std::min<int>(y1, area.bottom);
  std::uint64_t sum[4] = {0, 0, 0, 0}, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      std::uint32_t p = s->At(x + src.surfaceOrigin.x, y + src.surfaceOrigin.y);
      for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
      ++n;
    }
  if (!n) return 0;
  std::uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= static_cast<std::uint32_t>((sum[c] + n / 2) / n) << (8 * c);
  return out;
}

// SRCCOPY at equal sizes, row runs at a time: the pixels ForEachMapped would give one by one
// (destination visible and on its surface, source inside its area and surface), since whole
// window pictures are copied this way several times per frame.
void CopyRows(DcObject& dst, const DcObject& src, const BlitGeometry& g) {
  Surface* ds = dst.Target();
  const Surface* ss = src.Target();
  if (!ds || !ss) return;
  const RECT srcArea = src.Area();
  // The destination rectangle whose source pixels lie inside the source's area and surface.
  RECT reach{g.x + std::max<int>(srcArea.left, -src.surfaceOrigin.x) - g.sx,
             g.y + std::max<int>(srcArea.top, -src.surfaceOrigin.y) - g.sy,
             g.x + std::min<int>(srcArea.right, ss->width - src.surfaceOrigin.x) - g.sx,
             g.y + std::min<int>(srcArea.bottom, ss->height - src.surfaceOrigin.y) - g.sy};
  const RECT bounds{-dst.surfaceOrigin.x, -dst.surfaceOrigin.y, ds->width - dst.surfaceOrigin.x,
                    ds->height - dst.surfaceOrigin.y};
  RECT target;
  if (!Intersect(&target, RECT{g.x, g.y, g.x + g.w, g.y + g.h}, reach) || !Intersect(&target, target, bounds)) return;
  for (const RECT& v : dst.Visible()) {
    RECT r;
    if (!Intersect(&r, v, target)) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      const std::uint32_t* from =
          ss->Row(g.sy + (y - g.y) + src.surfaceOrigin.y) + src.surfaceOrigin.x + g.sx + (r.left - g.x);
      std::copy_n(from, r.right - r.left, ds->Row(y + dst.surfaceOrigin.y) + dst.surfaceOrigin.x + r.left);
    }
  }
}

BOOL Blit(HDC destination, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, DWORD rop,
          bool stretch) {
  auto dst = LookupDc(destination);
  if (!dst) return FALSE;
  BYTE code = static_cast<BYTE>((rop >> 16) & 0xFF);
  std::shared_ptr<DcObject> src;
  if (UsesSource(code)) {
    src = LookupDc(source);
    if (!src) return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(dst->lock);
  std::unique_lock<std::recursive_mutex> sourceGuard;
  if (src && src != dst) sourceGuard = std::unique_lock<std::recursive_mutex>(src->lock);
  BlitGeometry g{dst->DX(x), dst->DY(y), w, h, src ? src->DX(sx) : 0, src ? src->DY(sy) : 0,
                 stretch ? sw : w, stretch ? sh : h, false, false};
  if (!src) {
    g.sw = g.w;
    g.sh = g.h;
  }
  if (!Normalize(g)) return TRUE;  // nothing to draw is no failure
  const BrushObject* brush = dst->state.brush.get();
  bool pattern = UsesPattern(code);
  if (pattern && brush->style == BS_NULL) pattern = false;
  // A blit within one surface reads the source before anything is written.
  std::vector<std::uint32_t> snapshot;
  std::unique_ptr<DcObject> snapshotDc;
  DcObject* from = src.get();
  if (src && src->Target() == dst->Target()) {
    snapshotDc = std::make_unique<DcObject>();
    auto copy = MakeBitmap(src->Target()->width, src->Target()->height, 32);
    for (int row = 0; row < copy->surface.height; ++row)
      std::copy_n(src->Target()->Row(row), copy->surface.width, copy->surface.Row(row));
    snapshotDc->state.bitmap = copy;
    snapshotDc->surfaceOrigin = src->surfaceOrigin;
    snapshotDc->areaSize = src->areaSize;
    from = snapshotDc.get();
  }
  if (code == 0xCC && g.w == g.sw && g.h == g.sh && !g.mirrorX && !g.mirrorY) {
    CopyRows(*dst, *from, g);
    return TRUE;
  }
  bool halftone = stretch && src && dst->state.stretchMode == HALFTONE && (g.sw > g.w || g.sh > g.h);
  bool sourceless = !UsesSource(code);
  ForEachMapped(*dst, from, g, [&](std::uint32_t& d, const std::uint32_t* s, int px, int py) {
    if (src && !s) return;
    std::uint32_t sv = s ? *s : 0;
    if (halftone) {
      int i = px - g.x, j = py - g.y;
      sv = BoxAverage(*from, g, g.mirrorX ? g.w - 1 - i : i, g.mirrorY ? g.h - 1 - j : j);
    }
    std::uint32_t pv = pattern ? PatternAt(*dst, brush, px, py) : 0;
    if (!pattern && UsesPattern(code)) return;  // a null brush paints nothing
    if (pv == kKeepDestination) return;
    std::uint32_t r = Rop3(pv, sv, d, code);
    // Operations without a source write no alpha, as GDI's fills do.
    d = sourceless ? (r & 0xFFFFFF) : r;
  });
  return TRUE;
}

}  // namespace

void PaintRect(DcObject& dc, RECT device, const BrushObject* brush, DWORD rop) {
  if (!brush || brush->style == BS_NULL) return;
  BYTE code = static_cast<BYTE>((rop >> 16) & 0xFF);
  if (brush->style != BS_PATTERN || !brush->pattern) {
    // One colour everywhere: a whole window's background is filled this way at every paint.
    const std::uint32_t pv = ToPixel(BrushColor(dc, *brush));
    if (code == 0xF0) {
      const std::uint32_t fill = pv & 0xFFFFFF;
      ForEachVisiblePixel(dc, device, [fill](std::uint32_t& d, int, int) { d = fill; });
    } else {
      ForEachVisiblePixel(dc, device, [&](std::uint32_t& d, int, int) { d = Rop3(pv, 0, d, code) & 0xFFFFFF; });
    }
    return;
  }
  ForEachVisiblePixel(dc, device, [&](std::uint32_t& d, int x, int y) {
    const std::uint32_t pv = PatternAt(dc, brush, x, y);
    if (pv != kKeepDestination) d = Rop3(pv, 0, d, code) & 0xFFFFFF;
  });
}

}  // namespace tw::gdi

using namespace tw::gdi;

int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
  auto dc = LookupDc(handle);
  auto brush = ResolveBrush(brushHandle);
  if (!dc || !rect || !brush) {
    if (dc && rect) SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  PaintRect(*dc, Normalized(dc->DX(rect->left), dc->DY(rect->top), dc->DX(rect->right), dc->DY(rect->bottom)),
            brush.get(), PATCOPY);
  return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
  auto dc = LookupDc(handle);
  auto brush = ResolveBrush(brushHandle);
  if (!dc || !rect || !brush) return 0;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  int l = dc->DX(rect->left), t = dc->DY(rect->top), r = dc->DX(rect->right), b = dc->DY(rect->bottom);
  if (l >= r || t >= b) return 1;
  PaintRect(*dc, RECT{l, t, r, t + 1}, brush.get(), PATCOPY);
  PaintRect(*dc, RECT{l, b - 1, r, b}, brush.get(), PATCOPY);
  PaintRect(*dc, RECT{l, t, l + 1, b}, brush.get(), PATCOPY);
  PaintRect(*dc, RECT{r - 1, t, r, b}, brush.get(), PATCOPY);
  return 1;
}

BOOL InvertRect(HDC handle, const RECT* rect) {
  if (!rect) return FALSE;
  return PatBlt(handle, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL FillRgn(HDC handle, HRGN region, HBRUSH brushHandle) {
  auto dc = LookupDc(handle);
  auto rgn = LookupAs<RegionObject>(region);
  auto brush = ResolveBrush(brushHandle);
  if (!dc || !rgn || !brush) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // Regions are in logical units of the DC, as their coordinates were given.
  for (const RECT& r : rgn->region.rects)
    PaintRect(*dc, RECT{dc->DX(r.left), dc->DY(r.top), dc->DX(r.right), dc->DY(r.bottom)}, brush.get(), PATCOPY);
  return TRUE;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  RECT r = Normalized(dc->DX(left), dc->DY(top), dc->DX(right), dc->DY(bottom));
  bool pen = dc->state.pen->style != PS_NULL;
  // Without a pen the filled area is one pixel smaller on the right and bottom.
  if (!pen) {
    PaintRect(*dc, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, dc->state.brush.get(), PATCOPY);
    return TRUE;
  }
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return TRUE;
  PaintRect(*dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, dc->state.brush.get(), PATCOPY);
  int w = std::max(1, dc->state.pen->width);
  PenRect(*dc, RECT{r.left, r.top, r.right, r.top + w});
  PenRect(*dc, RECT{r.left, r.bottom - w, r.right, r.bottom});
  PenRect(*dc, RECT{r.left, r.top, r.left + w, r.bottom});
  PenRect(*dc, RECT{r.right - w, r.top, r.right, r.bottom});
  return TRUE;
}

BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  if (previous) *previous = dc->state.position;
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC handle, LPPOINT position) {
  auto dc = LookupDc(handle);
  if (!dc || !position) return FALSE;
  *position = dc->state.position;
  return TRUE;
}

// Bresenham from the current position, the last point left out as GDI does.
BOOL LineTo(HDC handle, int x, int y) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  int x0 = dc->DX(dc->state.position.x), y0 = dc->DY(dc->state.position.y);
  int x1 = dc->DX(x), y1 = dc->DY(y);
  dc->state.position = POINT{x, y};
  if (dc->state.pen->style == PS_NULL) return TRUE;
  int w = std::max(1, dc->state.pen->width), half = (w - 1) / 2;
  int ddx = std::abs(x1 - x0), ddy = -std::abs(y1 - y0), stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  int err = ddx + ddy;
  while (x0 != x1 || y0 != y1) {
    PenRect(*dc, RECT{x0 - half, y0 - half, x0 - half + w, y0 - half + w});
    int e2 = 2 * err;
    if (e2 >= ddy) { err += ddy; x0 += stepX; }
    if (e2 <= ddx) { err += ddx; y0 += stepY; }
  }
  return TRUE;
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
  BYTE code = static_cast<BYTE>((rop >> 16) & 0xFF);
  if (UsesSource(code)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Blit(handle, x, y, width, height, nullptr, 0, 0, width, height, rop, false);
}

BOOL BitBlt(HDC handle, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  rop &= ~(NOMIRRORBITMAP | CAPTUREBLT);
  const auto src = source ? LookupDc(source) : nullptr;
  if (!src || !src->window) return Blit(handle, x, y, width, height, source, sx, sy, width, height, rop, false);
  const auto dst = LookupDc(handle);
  if (!dst) return FALSE;
  // A window's picture includes the windows of other processes it holds. Where one of them is
  // copied whole over the window's own pixels, those are not copied first (a page is a whole
  // window's worth), unless its picture then fails to come. A copy within one surface stays one
  // blit, which reads all it copies before it writes.
  const POINT origin{x - sx, y - sy};
  const RECT area{x, y, x + width, y + height};
  const std::vector<RECT> alone = rop == SRCCOPY && width > 0 && height > 0 && dst->Target() != src->Target()
                                      ? tw::user::ForeignChildrenAlone(src->window, src->wholeWindow, origin, area)
                                      : std::vector<RECT>{};
  const auto copyOwn = [&](const RECT& r) {
    return Blit(handle, r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left - origin.x, r.top - origin.y,
                r.right - r.left, r.bottom - r.top, rop, false);
  };
  if (alone.empty()) {
    if (!Blit(handle, x, y, width, height, source, sx, sy, width, height, rop, false)) return FALSE;
  } else {
    RectList others;
    others.rects = alone;
    for (const RECT& r : RectList::Combine(RectList::FromRect(area.left, area.top, area.right, area.bottom), others,
                                           RGN_DIFF).rects)
      if (!copyOwn(r)) return FALSE;
  }
  for (const RECT& missed : tw::user::ComposeForeignChildren(src->window, src->wholeWindow, handle, origin, area))
    for (const RECT& part : alone)
      if (RECT r{}; Intersect(&r, missed, part)) copyOwn(r);
  return TRUE;
}

BOOL StretchBlt(HDC handle, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                DWORD rop) {
  return Blit(handle, x, y, width, height, source, sx, sy, sw, sh, rop & ~(NOMIRRORBITMAP | CAPTUREBLT), true);
}

namespace {
// Checks the source rectangle lies inside the source, as AlphaBlend and TransparentBlt require.
bool SourceInside(const DcObject& src, int sx, int sy, int sw, int sh) {
  RECT area = src.Area();
  long long l = src.DX(sx), t = src.DY(sy);
  return sw >= 0 && sh >= 0 && l >= area.left && t >= area.top && l + sw <= area.right && t + sh <= area.bottom;
}
}  // namespace

BOOL AlphaBlend(HDC handle, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
  auto dst = LookupDc(handle);
  auto src = LookupDc(source);
  if (!dst || !src) return FALSE;
  if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || (blend.AlphaFormat & ~AC_SRC_ALPHA) || w < 0 ||
      h < 0 || !SourceInside(*src, sx, sy, sw, sh)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(dst->lock);
  BlitGeometry g{dst->DX(x), dst->DY(y), w, h, src->DX(sx), src->DY(sy), sw, sh, false, false};
  if (!Normalize(g)) return TRUE;
  const std::uint32_t sca = blend.SourceConstantAlpha;
  const bool perPixel = blend.AlphaFormat & AC_SRC_ALPHA;
  ForEachMapped(*dst, src.get(), g, [&](std::uint32_t& d, const std::uint32_t* s, int, int) {
    if (!s) return;
    std::uint32_t sp = *s, out = 0;
    if (perPixel) {
      if (sca != 255) {
        std::uint32_t scaled = 0;
        for (int c = 0; c < 4; ++c) scaled |= Div255(((sp >> (8 * c)) & 0xFF) * sca) << (8 * c);
        sp = scaled;
      }
      std::uint32_t inverse = 255 - (sp >> 24);
      for (int c = 0; c < 4; ++c) {
        std::uint32_t v = ((sp >> (8 * c)) & 0xFF) + Div255(((d >> (8 * c)) & 0xFF) * inverse);
        out |= std::min<std::uint32_t>(v, 255) << (8 * c);
      }
    } else {
      for (int c = 0; c < 4; ++c)
        out |= Div255(((sp >> (8 * c)) & 0xFF) * sca + ((d >> (8 * c)) & 0xFF) * (255 - sca)) << (8 * c);
    }
    d = out;
  });
  return TRUE;
}

BOOL GdiAlphaBlend(HDC handle, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                   BLENDFUNCTION blend) {
  return AlphaBlend(handle, x, y, w, h, source, sx, sy, sw, sh, blend);
}

BOOL TransparentBlt(HDC handle, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                    UINT transparent) {
  auto dst = LookupDc(handle);
  auto src = LookupDc(source);
  if (!dst || !src) return FALSE;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || !SourceInside(*src, sx, sy, sw, sh)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(dst->lock);
  BlitGeometry g{dst->DX(x), dst->DY(y), w, h, src->DX(sx), src->DY(sy), sw, sh, false, false};
  Normalize(g);
  const std::uint32_t key = ToPixel(transparent);
  ForEachMapped(*dst, src.get(), g, [&](std::uint32_t& d, const std::uint32_t* s, int, int) {
    if (s && (*s & 0xFFFFFF) != key) d = *s;
  });
  return TRUE;
}

BOOL GdiTransparentBlt(HDC handle, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                       UINT transparent) {
  return TransparentBlt(handle, x, y, w, h, source, sx, sy, sw, sh, transparent);
}
