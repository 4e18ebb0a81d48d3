// Edges, frame controls and state drawing in the classic look (every colour from GetSysColor),
// the outlined shapes (rounded rectangles, ellipses, polygons) rasterised at pixel centres so
// results compare pixel for pixel, focus rectangles, character widths, hatch brushes and the
// character set of a DC's font.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gdi/GdiInternal.h"
#include "platform/codepage.h"
#include "platform/gdi/icon.h"

namespace tw::gdi {
namespace {

// Sets the thread's last error and hands back FALSE, so a failing call can report and leave in one
// return expression.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The corners are logical units, since FillRect converts them. The guard matters because FillRect
// puts swapped corners in order and paints them: a rectangle one pixel wide at 5..6 comes out of a
// full DrawRing as left 6, right 5, and filling that would paint over the edge just drawn.
void FillSys(HDC dc, int l, int t, int r, int b, int color) {
  if (l >= r || t >= b) return;
  RECT rc{l, t, r, b};
  FillRect(dc, &rc, GetSysColorBrush(color));
}

// Paints a shape over a device box: pixels that `outline` names with the pen, the others that
// `interior` names with the brush. Both take device pixel coordinates.
void PaintShape(DcObject& dc, RECT box, const std::function<bool(int, int)>& interior,
                const std::function<bool(int, int)>& outline) {
  // The brush goes first, in horizontal runs handed to PaintRect, and the pen follows in a
  // separate pass. A missing or null brush skips the interior only.
  const BrushObject* brush = dc.state.brush.get();
  if (brush && brush->style != BS_NULL) {
    for (int y = box.top; y < box.bottom; ++y) {
      int run = -1;
      // The loop runs one step past the last column so that a run reaching the right edge is still
      // closed. With box.right at 7 and columns 3 to 6 inside, the step at x = 7 paints 3..7; the
      // x < box.right test keeps the predicates from being asked about that extra column.
      for (int x = box.left; x <= box.right; ++x) {
        // Outline pixels are left to the pen, so the brush does not change what the pen's drawing
        // mode then combines with. Testing outline itself first is needed because calling an empty
        // std::function throws.
        bool in = x < box.right && interior(x, y) && !(outline && outline(x, y));
        if (in && run < 0) run = x;
        if (!in && run >= 0) {
          PaintRect(dc, RECT{run, y, x, y + 1}, brush, PATCOPY);
          run = -1;
        }
      }
    }
  }
  const PenObject& pen = *dc.state.pen;
  // An empty outline means that the caller wants the interior alone: RoundShape passes one when
  // there is no pen, and Polygon because it draws its border with LineTo.
  if (!outline || pen.style == PS_NULL) return;
  std::uint32_t color = ToPixel(pen.dcPen ? dc.state.dcPenColor : pen.color);
  ForEachVisiblePixel(dc, box, [&](std::uint32_t& p, int x, int y) {
    if (outline(x, y)) WritePenPixel(dc, p, color);
  });
}

// Zero stands for no pen at all. A visible pen of width 0 still counts as one pixel.
int PenWidth(const DcObject& dc) {
  return dc.state.pen->style == PS_NULL ? 0 : std::max(1, dc.state.pen->width);
}

// A rectangle with elliptical corners of radii rx, ry, in continuous device coordinates.
bool InRoundRect(double px, double py, double l, double t, double r, double b, double rx, double ry) {
  // An empty or inverted rectangle contains nothing. RoundShape relies on this when the pen is
  // wider than half the shape: the inner rectangle turns inside out, and the outline then takes
  // the whole outer shape.
  if (px < l || px > r || py < t || py > b || r <= l || b <= t) return false;
  // Radii are capped at half a side so that opposite corners cannot overlap. A 20 by 10 rectangle
  // with both radii 50 gets 10 and 5, which is a full ellipse.
  rx = std::min(rx, (r - l) / 2);
  ry = std::min(ry, (b - t) / 2);
  // Square corners end here, which also keeps the divisions below from dividing by zero.
  if (rx <= 0 || ry <= 0) return true;
  // Picks the centre of the nearest corner ellipse, or the point itself between the corners, so
  // that the distance there is zero. With l = 0, r = 20 and rx = 5, px = 0.5 gives cx = 5 and dx =
  // -0.9, while px = 10.5 gives dx = 0.
  double cx = px < l + rx ? l + rx : px > r - rx ? r - rx : px;
  double cy = py < t + ry ? t + ry : py > b - ry ? b - ry : py;
  double dx = (px - cx) / rx, dy = (py - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

BOOL RoundShape(HDC handle, int left, int top, int right, int bottom, double rx, double ry) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  int l = dc->DX(left), t = dc->DY(top), r = dc->DX(right), b = dc->DY(bottom);
  // Corners may come in any order; the inset by the pen width and the box walk below need left
  // before right and top before bottom.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const int pw = PenWidth(*dc);
  // Without a pen the shape is one pixel smaller on the right and bottom, as rectangles are.
  if (!pw) {
    --r;
    --b;
  }
  auto outer = [=](int x, int y) { return InRoundRect(x + 0.5, y + 0.5, l, t, r, b, rx, ry); };
  // The inner edge is the outer one moved in by the pen width, its radii reduced by the same
  // amount: radius 8 with a pen of 3 leaves 5. Radii stop at zero, where the inner corners become
  // square although the outer ones are round.
  auto inner = [=](int x, int y) {
    return InRoundRect(x + 0.5, y + 0.5, l + pw, t + pw, r - pw, b - pw, std::max(0.0, rx - pw), std::max(0.0, ry - pw));
  };
  if (pw)
    PaintShape(*dc, RECT{l, t, r, b}, inner, [=](int x, int y) { return outer(x, y) && !inner(x, y); });
  else
    PaintShape(*dc, RECT{l, t, r, b}, outer, {});
  return TRUE;
}

// Paints the pixels of a w x h shape mask (row-major) at a logical point with a brush.
void PaintMask(HDC handle, int x, int y, int w, int h, const std::vector<std::uint8_t>& mask, HBRUSH brushHandle) {
  auto dc = LookupDc(handle);
  auto brush = LookupAs<BrushObject>(brushHandle);
  if (!dc || !brush) return;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // Only the origin is converted. Mask cells are device pixels from there on, one cell to one
  // pixel.
  const int ox = dc->DX(x), oy = dc->DY(y);
  for (int j = 0; j < h; ++j) {
    int run = -1;
    // As in PaintShape, the step at i == w closes a run that touches the right side; the i < w
    // test comes first so that the mask is not read past its row.
    for (int i = 0; i <= w; ++i) {
      bool in = i < w && mask[static_cast<std::size_t>(j) * w + i];
      if (in && run < 0) run = i;
      if (!in && run >= 0) {
        PaintRect(*dc, RECT{ox + run, oy + j, ox + i, oy + j + 1}, brush.get(), PATCOPY);
        run = -1;
      }
    }
  }
}

// --- edges ---

struct EdgeColors {
  // Both are system colour indices for GetSysColorBrush, not COLORREF values.
  int topLeft, bottomRight;
};

// Draws one ring a pixel wide and then shrinks r by the sides it drew, so that a second call nests
// inside the first.
void DrawRing(HDC dc, RECT& r, UINT flags, EdgeColors c) {
  if (flags & BF_LEFT) FillSys(dc, r.left, r.top, r.left + 1, r.bottom, c.topLeft);
  if (flags & BF_TOP) FillSys(dc, r.left, r.top, r.right, r.top + 1, c.topLeft);
  // The shadow sides run the full length, so the two far corners take the shadow colour.
  if (flags & BF_RIGHT) FillSys(dc, r.right - 1, r.top, r.right, r.bottom, c.bottomRight);
  if (flags & BF_BOTTOM) FillSys(dc, r.left, r.bottom - 1, r.right, r.bottom, c.bottomRight);
  // The sides move in only after the last strip is drawn, since all four strips are measured from
  // the full rectangle. With just BF_LEFT and BF_TOP, {0,0,10,10} becomes {1,1,10,10}.
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

// 50% of the highlight over the face, as a checked push button shows.
void FillDither(HDC handle, RECT r) {
  auto dc = LookupDc(handle);
  if (!dc) return;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  const std::uint32_t face = ToPixel(GetSysColor(COLOR_BTNFACE)), light = ToPixel(GetSysColor(COLOR_BTNHIGHLIGHT));
  // The chequer follows the parity of device coordinates and not of the rectangle's corner, so two
  // dithered areas side by side continue the same pattern.
  ForEachVisiblePixel(*dc, RECT{dc->DX(r.left), dc->DY(r.top), dc->DX(r.right), dc->DY(r.bottom)},
                      [&](std::uint32_t& p, int x, int y) { p = ((x + y) & 1) ? face : light; });
}

// --- frame-control glyphs, drawn as pixel patterns in a square ---

// Draws a glyph given as a predicate over a w x h grid at (x, y); a disabled glyph is embossed.
void Glyph(HDC dc, int x, int y, int w, int h, const std::function<bool(int, int)>& on, bool inactive, int color) {
  // The clamps stop a negative size from becoming a huge unsigned count. Such a glyph gets an
  // empty mask, and the loops here and in PaintMask do nothing.
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) mask[static_cast<std::size_t>(j) * w + i] = on(i, j);
  // The highlight copy, one pixel down and right, must go first: the shadow copy then covers it
  // where they overlap, and only a light rim remains visible.
  if (inactive) {
    PaintMask(dc, x + 1, y + 1, w, h, mask, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    PaintMask(dc, x, y, w, h, mask, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    PaintMask(dc, x, y, w, h, mask, GetSysColorBrush(color));
  }
}

void ArrowGlyph(HDC dc, const RECT& r, int direction, bool inactive, bool pushed) {
  const int size = std::min(r.right - r.left, r.bottom - r.top);
  const int rows = std::max(1, (size + 3) / 4);  // a 17-pixel button (13 inside its edge) gets 4 rows
  // Each row away from the tip adds a pixel on both sides, so 4 rows need a base of 7.
  const int along = rows, across = rows * 2 - 1;
  const bool vertical = direction == DFCS_SCROLLUP || direction == DFCS_SCROLLDOWN;
  const int w = vertical ? across : along, h = vertical ? along : across;
  int x = r.left + (r.right - r.left - w) / 2 + (pushed ? 1 : 0);
  int y = r.top + (r.bottom - r.top - h) / 2 + (pushed ? 1 : 0);
  Glyph(dc, x, y, w, h, [&](int i, int j) {
    // Depth is the distance from the tip, and a cell is set when it lies no further than that from
    // the centre line. A down arrow of 4 rows has depth 3 at j = 0 and depth 0 at j = 3, so its
    // rows are 7, 5, 3 and 1 pixels wide.
    int depth = vertical ? (direction == DFCS_SCROLLUP ? j : along - 1 - j) : (direction == DFCS_SCROLLLEFT ? i : along - 1 - i);
    int offset = vertical ? i : j;
    return std::abs(offset - (rows - 1)) <= depth;
  }, inactive, COLOR_BTNTEXT);
}

BOOL PushFrame(HDC dc, LPRECT rect, UINT state, bool flatWhenPushed) {
  RECT r = *rect;
  // A checked button is drawn sunken like a pressed one; the fill below tells them apart, dithered
  // when checked and plain while it is held down.
  const bool down = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
  // DFCS_FLAT, DFCS_MONO and DFCS_ADJUSTRECT have the values of BF_FLAT, BF_MONO and BF_ADJUST.
  UINT flags = BF_RECT | BF_SOFT | (state & (DFCS_FLAT | DFCS_MONO));
  if (down && flatWhenPushed) flags |= BF_FLAT;
  // BF_ADJUST is added in every case because the fill needs the area inside the edge. The caller's
  // rectangle changes only if DFCS_ADJUSTRECT asks for it.
  DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, flags | BF_ADJUST);
  if ((state & DFCS_CHECKED) && !(state & DFCS_PUSHED))
    FillDither(dc, r);
  else
    FillSys(dc, r.left, r.top, r.right, r.bottom, (state & DFCS_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  if (state & DFCS_ADJUSTRECT) *rect = r;
  return TRUE;
}

// The square a check box or radio button takes: centred, as large as the rectangle allows.
RECT Square(const RECT& r) {
  // When the spare space is odd, the extra pixel falls on the right or bottom: a 20 by 13
  // rectangle gives a square of 13 placed 3 from the left and 4 from the right.
  int s = std::min(r.right - r.left, r.bottom - r.top);
  int x = r.left + (r.right - r.left - s) / 2, y = r.top + (r.bottom - r.top - s) / 2;
  return RECT{x, y, x + s, y + s};
}

// Seven rows of seven cells joined into one string, so cell (column, row) is at row * 7 + column.
// CheckBox depends on this width.
constexpr const char* kCheckGlyph = "......#" ".....##" "#...###" "##.###." "#####.." ".###..." "..#....";

BOOL CheckBox(HDC dc, LPRECT rect, UINT state) {
  RECT box = Square(*rect);
  UINT flags = BF_RECT | BF_ADJUST | (state & (DFCS_FLAT | DFCS_MONO));
  DrawEdge(dc, &box, EDGE_SUNKEN, flags);
  const bool grey = (state & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
  FillSys(dc, box.left, box.top, box.right, box.bottom, grey ? COLOR_BTNFACE : COLOR_WINDOW);
  if (state & DFCS_CHECKED) {
    // A 7 by 7 mark, as large as whole pixels allow.
    int inside = std::min(box.right - box.left, box.bottom - box.top);
    // Dividing by 9 rather than 7 leaves a margin of one cell on each side. An inside of 9 gives
    // scale 1 and a mark of 7; an inside of 18 gives scale 2 and a mark of 14.
    int scale = std::max(1, inside / 9);
    int size = 7 * scale;
    int x = box.left + (box.right - box.left - size) / 2, y = box.top + (box.bottom - box.top - size) / 2;
    const bool dim = (state & DFCS_INACTIVE) || (state & DFCS_BUTTON3STATE);
    // Dividing by the scale maps an enlarged pixel back to its cell. The mark is never embossed:
    // an inactive box shows it in the grey text colour instead.
    Glyph(dc, x, y, size, size, [&](int i, int j) { return kCheckGlyph[(j / scale) * 7 + i / scale] == '#'; }, false,
          dim ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  }
  return TRUE;
}

// Builds the button from concentric shapes measured from the centre of the square: two one-pixel
// rings, each split into a lit and a shaded half, then the disc, then the dot.
BOOL RadioButton(HDC dc, LPRECT rect, UINT state) {
  RECT box = Square(*rect);
  const int s = box.right - box.left;
  if (s <= 0) return TRUE;
  const double c = s / 2.0, radius = s / 2.0;
  auto distance = [&](int i, int j) { return std::hypot(i + 0.5 - c, j + 0.5 - c); };
  // Splits the square along the diagonal from bottom left to top right. Pixels on the diagonal
  // itself count as lower right, so the two halves together cover a ring once.
  auto upperLeft = [&](int i, int j) { return i + j < s - 1; };
  // A ring includes its outer radius and excludes its inner one, so neighbours meet without a gap
  // or an overlap. For a 13-pixel button the rings are (5.5, 6.5] and (4.5, 5.5], and the disc
  // takes everything up to 4.5.
  auto ring = [&](int i, int j, double from, double to) {
    double d = distance(i, j);
    return d <= radius - from && d > radius - to;
  };
  // The mask is a solid disc on a window-coloured square; the other state bits do not affect it.
  if (state & DFCS_BUTTONRADIOMASK) {
    FillSys(dc, box.left, box.top, box.right, box.bottom, COLOR_WINDOW);
    Glyph(dc, box.left, box.top, s, s, [&](int i, int j) { return distance(i, j) <= radius; }, false, COLOR_WINDOWTEXT);
    return TRUE;
  }
  const bool plain = (state & (DFCS_FLAT | DFCS_MONO)) != 0;
  const int plainColor = (state & DFCS_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW;
  Glyph(dc, box.left, box.top, s, s, [&](int i, int j) { return ring(i, j, 0, 1) && upperLeft(i, j); }, false,
        plain ? plainColor : COLOR_BTNSHADOW);
  Glyph(dc, box.left, box.top, s, s, [&](int i, int j) { return ring(i, j, 0, 1) && !upperLeft(i, j); }, false,
        plain ? plainColor : COLOR_BTNHIGHLIGHT);
  Glyph(dc, box.left, box.top, s, s, [&](int i, int j) { return ring(i, j, 1, 2) && upperLeft(i, j); }, false,
        plain ? COLOR_WINDOW : COLOR_3DDKSHADOW);
  Glyph(dc, box.left, box.top, s, s, [&](int i, int j) { return ring(i, j, 1, 2) && !upperLeft(i, j); }, false,
        plain ? COLOR_WINDOW : COLOR_3DLIGHT);
  const bool grey = (state & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
  Glyph(dc, box.left, box.top, s, s, [&](int i, int j) { return distance(i, j) <= radius - 2; }, false,
        grey ? COLOR_BTNFACE : COLOR_WINDOW);
  if (state & DFCS_CHECKED)
    Glyph(dc, box.left, box.top, s, s, [&](int i, int j) { return distance(i, j) <= radius / 3; }, false,
          (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  return TRUE;
}

BOOL CaptionButton(HDC dc, LPRECT rect, UINT state) {
  RECT r = *rect;
  // Works on a copy, so forcing DFCS_ADJUSTRECT yields the area inside the edge without touching
  // the caller's rectangle.
  PushFrame(dc, &r, state | DFCS_ADJUSTRECT, false);
  const int size = std::min(r.right - r.left, r.bottom - r.top);
  // About a third of the inside is left as margin, at least 2 pixels, and the glyph never goes
  // below 3: an inside of 14 gives 10, one of 5 gives 3.
  const int g = std::max(3, size - std::max(2, size / 3));  // the glyph's square
  const bool pushed = (state & DFCS_PUSHED) != 0;
  int x = r.left + (r.right - r.left - g) / 2 + (pushed ? 1 : 0);
  int y = r.top + (r.bottom - r.top - g) / 2 + (pushed ? 1 : 0);
  const int thick = std::max(1, g / 5);
  // The predicates capture by value because they run after the switch, when b and q from the case
  // blocks are out of scope.
  std::function<bool(int, int)> on;
  switch (state & 0xFF) {
    case DFCS_CAPTIONCLOSE:
      on = [=](int i, int j) { return std::abs(i - j) < thick || std::abs(i + j - (g - 1)) < thick; };
      break;
    case DFCS_CAPTIONMIN:
      // A bar near the bottom, kept off the square's edges: with g = 9 and thick = 1 it is row 7,
      // columns 1 to 6.
      on = [=](int i, int j) { return j >= g - thick - 1 && j < g - 1 && i >= 1 && i < g - 2; };
      break;
    case DFCS_CAPTIONMAX:
      on = [=](int i, int j) { return j <= thick || j == g - 1 || i == 0 || i == g - 1; };
      break;
    case DFCS_CAPTIONRESTORE: {
      const int b = g * 2 / 3;  // two overlapping windows
      on = [=](int i, int j) {
        bool front = i < b && j >= g - b && (j == g - b || j == g - b + 1 || j == g - 1 || i == 0 || i == b - 1);
        // Cells under the front window are taken out of the back one, including the front's blank
        // middle, so the front appears to cover it. With g = 9, b is 6: the front takes columns 0
        // to 5 and rows 3 to 8, the back columns 3 to 8 and rows 0 to 5.
        bool back = i >= g - b && j < b && !(i < b && j >= g - b) &&
                    (j == 0 || j == 1 || j == b - 1 || i == g - b || i == g - 1);
        return front || back;
      };
      break;
    }
    case DFCS_CAPTIONHELP: {
      const char* q = ".###." "#...#" "....#" "...#." "..#.." "....." "..#..";
      // Scales the 5 by 7 pattern to the square by mapping each pixel back to a cell: with g = 9,
      // row 8 reads pattern row 56 / 9 = 6.
      on = [=](int i, int j) { return q[std::min(6, j * 7 / g) * 5 + std::min(4, i * 5 / g)] == '#'; };
      break;
    }
    default: return FALSE;
  }
  Glyph(dc, x, y, g, g, on, (state & DFCS_INACTIVE) != 0, COLOR_BTNTEXT);
  return TRUE;
}

// --- state drawing ---

}  // namespace
}  // namespace tw::gdi

using namespace tw::gdi;

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  if (!LookupDc(dc)) return FALSE;
  if (!rect) return Fail(ERROR_INVALID_PARAMETER);
  RECT r = *rect;
  const UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  const bool soft = (flags & BF_SOFT) != 0;
  EdgeColors outerColors{}, innerColors{};
  // BF_MONO is tested first and so wins over BF_FLAT. In both cases the raised or sunken bits only
  // decide whether a ring is drawn, not its colours.
  if (flags & BF_MONO) {
    outerColors = {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    innerColors = {COLOR_WINDOW, COLOR_WINDOW};
  } else if (flags & BF_FLAT) {
    outerColors = {COLOR_BTNSHADOW, COLOR_BTNSHADOW};
    innerColors = {COLOR_BTNFACE, COLOR_BTNFACE};
  } else {
    // A raised ring is light at the top left and dark at the bottom right, a sunken one the
    // reverse; if both bits are given, raised wins. BF_SOFT exchanges the top left colours of the
    // outer and inner rings.
    outerColors = (outer & BDR_RAISEDOUTER) ? EdgeColors{soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW}
                                            : EdgeColors{soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
    innerColors = (inner & BDR_RAISEDINNER) ? EdgeColors{soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}
                                            : EdgeColors{soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
  }
  // The order matters: the outer ring shrinks r, the inner ring is drawn in what is left, and the
  // middle fill and BF_ADJUST use the rest. EDGE_SUNKEN with BF_RECT turns {0,0,13,13} into
  // {2,2,11,11}.
  if (outer) DrawRing(dc, r, flags, outerColors);
  if (inner) DrawRing(dc, r, flags, innerColors);
  if (flags & BF_MIDDLE) FillSys(dc, r.left, r.top, r.right, r.bottom, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
  if (!LookupDc(dc)) return FALSE;
  if (!rect) return Fail(ERROR_INVALID_PARAMETER);
  switch (type) {
    case DFC_BUTTON:
      // The push bit is tested before the radio bits, and anything with neither is drawn as a
      // check box.
      if (state & DFCS_BUTTONPUSH) return PushFrame(dc, rect, state, false);
      if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) return RadioButton(dc, rect, state);
      return CheckBox(dc, rect, state);
    case DFC_SCROLL: {
      const UINT part = state & 0xFF;
      if (part > DFCS_SCROLLRIGHT && part != DFCS_SCROLLCOMBOBOX) return FALSE;
      RECT r = *rect;
      // A pressed scroll arrow lies flat, its glyph moved down and right by one.
      PushFrame(dc, &r, state | DFCS_ADJUSTRECT, true);
      // A combo box button has no glyph of its own and shows the down arrow.
      ArrowGlyph(dc, r, part == DFCS_SCROLLCOMBOBOX ? DFCS_SCROLLDOWN : static_cast<int>(part),
                 (state & DFCS_INACTIVE) != 0, (state & DFCS_PUSHED) != 0);
      if (state & DFCS_ADJUSTRECT) *rect = r;
      return TRUE;
    }
    case DFC_CAPTION: return CaptionButton(dc, rect, state);
    default: return Fail(ERROR_INVALID_PARAMETER);
  }
}

namespace {

// The image of one DrawStateW: its kind and data, its text for the text kinds, and the size it
// is drawn at.
struct StateImage {
  UINT kind = 0;
  // What this holds depends on the kind: an icon or bitmap handle, a pointer to the characters, or
  // a value passed through to the callback.
  LPARAM data = 0;
  // For text this is the length, with zero meaning null-terminated; a callback receives it
  // unchanged.
  WPARAM extra = 0;
  DRAWSTATEPROC callback = nullptr;
  std::u16string text;
  int cx = 0;
  int cy = 0;
  UINT textFormat = 0;

  bool IsText() const { return kind == DST_TEXT || kind == DST_PREFIXTEXT; }
};

// A zero size comes from the image itself; FALSE (with the error set for a kind it does not
// know) when the image cannot be measured.
BOOL MeasureStateImage(HDC dc, StateImage& image) {
  // A callback image must bring both sizes. If either is zero it reaches the last branch below and
  // fails, since only the callback knows its extent.
  if (image.cx && image.cy) return TRUE;
  SIZE size{0, 0};
  if (image.kind == DST_ICON) {
    ICONINFO info{};
    if (!GetIconInfo(reinterpret_cast<HICON>(image.data), &info)) return FALSE;
    BITMAP bm{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    // An icon without a colour bitmap keeps its two masks stacked in one, so a 32 by 64 mask means
    // a 32 by 32 icon. GetIconInfo creates these bitmaps for the caller, hence the deletes that
    // follow.
    size = SIZE{bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  } else if (image.kind == DST_BITMAP) {
    BITMAP bm{};
    if (!GetObjectW(reinterpret_cast<HBITMAP>(image.data), sizeof bm, &bm)) return FALSE;
    size = SIZE{bm.bmWidth, bm.bmHeight};
  } else if (image.IsText()) {
    int underline = -1;
    std::u16string shown = image.kind == DST_PREFIXTEXT ? StripPrefix(image.text, &underline) : image.text;
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Each size is replaced only if it was zero: a request of 50 by 0 keeps its width and takes just
  // the height from the image.
  if (!image.cx) image.cx = size.cx;
  if (!image.cy) image.cy = size.cy;
  return TRUE;
}

// Draws the image into a DC with its top left at (ox, oy).
BOOL RenderStateImage(const StateImage& image, HDC target, int ox, int oy) {
  switch (image.kind) {
    case DST_ICON:
      return DrawIconEx(target, ox, oy, reinterpret_cast<HICON>(image.data), 0, 0, 0, nullptr, DI_NORMAL);
    case DST_BITMAP: {
      HDC memory = CreateCompatibleDC(target);
      HGDIOBJ old = SelectObject(memory, reinterpret_cast<HBITMAP>(image.data));
      BOOL ok = old && BitBlt(target, ox, oy, image.cx, image.cy, memory, 0, 0, SRCCOPY);
      // The bitmap belongs to the caller, so it is taken out of the temporary DC before that DC is
      // deleted.
      if (old) SelectObject(memory, old);
      DeleteDC(memory);
      return ok;
    }
    case DST_TEXT:
    case DST_PREFIXTEXT: {
      RECT r{ox, oy, ox + image.cx, oy + image.cy};
      DrawTextW(target, image.text.c_str(), static_cast<int>(image.text.size()), &r, image.textFormat);
      return TRUE;
    }
    default: {
      if (!image.callback) return FALSE;
      POINT previous{};
      // The callback draws as if its image began at (0, 0); moving the viewport origin puts it in
      // place, and the saved origin is restored whatever the callback returns.
      OffsetViewportOrgEx(target, ox, oy, &previous);
      BOOL ok = image.callback(target, image.data, image.extra, image.cx, image.cy);
      SetViewportOrgEx(target, previous.x, previous.y, nullptr);
      return ok;
    }
  }
}

// The image's shape, one byte a pixel: it is rendered black on white, and what is dark (text at
// half coverage or more; any mark of an icon or bitmap) belongs to it. FALSE when it cannot be
// rendered.
BOOL StateImageShape(HDC dc, const StateImage& image, std::vector<std::uint8_t>& shape) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = image.cx;
  // A negative height makes the rows run from top to bottom. With 32 bits a pixel there is no
  // padding between them, so pixel i here is cell i of the row-major mask that PaintMask reads.
  info.bmiHeader.biHeight = -image.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!canvas) return FALSE;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  std::fill(pixels, pixels + static_cast<std::size_t>(image.cx) * image.cy, 0x00FFFFFFu);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ oldBitmap = SelectObject(memory, canvas);
  // The temporary DC needs the font the text was measured with, or the shape would not match the
  // size of the canvas.
  HGDIOBJ oldFont = SelectObject(memory, GetCurrentObject(dc, OBJ_FONT));
  SetTextColor(memory, RGB(0, 0, 0));
  SetBkMode(memory, TRANSPARENT);
  BOOL ok = RenderStateImage(image, memory, 0, 0);
  SelectObject(memory, oldFont);
  SelectObject(memory, oldBitmap);
  DeleteDC(memory);
  shape.assign(static_cast<std::size_t>(image.cx) * image.cy, 0);
  for (std::size_t i = 0; i < shape.size(); ++i) {
    std::uint32_t p = pixels[i] & 0xFFFFFF;
    // The weights add up to 1000, so a grey keeps its own value: 0x7F gives 127 and belongs to the
    // text, 0x80 gives 128 and does not.
    int luminance = (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
    shape[i] = image.IsText() ? luminance < 128 : p != 0xFFFFFF;
  }
  // The canvas goes last, because pixels points into its memory.
  DeleteObject(canvas);
  return ok;
}

}  // namespace

BOOL DrawStateW(HDC dc, HBRUSH foreground, DRAWSTATEPROC callback, LPARAM data, WPARAM extra, int x, int y, int cx,
                int cy, UINT flags) {
  if (!LookupDc(dc)) return FALSE;
  StateImage image;
  image.kind = flags & 0x000F;
  image.data = data;
  image.extra = extra;
  image.callback = callback;
  image.cx = cx;
  image.cy = cy;
  if (image.IsText()) {
    auto* chars = reinterpret_cast<LPCWSTR>(data);
    if (!chars) return Fail(ERROR_INVALID_PARAMETER);
    image.text = extra ? std::u16string(chars, extra) : std::u16string(chars);
  }
  if (!MeasureStateImage(dc, image)) return FALSE;
  image.textFormat = DT_NOCLIP | (image.kind == DST_TEXT ? DT_NOPREFIX : 0) | ((flags & DSS_RIGHT) ? DT_RIGHT : 0) |
                     ((flags & DSS_HIDEPREFIX) ? DT_HIDEPREFIX : 0) | ((flags & DSS_PREFIXONLY) ? DT_PREFIXONLY : 0);
  // With neither state bit set the image is drawn directly in its own colours, and the foreground
  // brush is not used.
  if (!(flags & (DSS_MONO | DSS_DISABLED))) return RenderStateImage(image, dc, x, y);
  // An empty image counts as success, and the canvas below is never requested with an empty size.
  if (image.cx <= 0 || image.cy <= 0) return TRUE;

  // Other states paint the image's shape in a colour.
  std::vector<std::uint8_t> shape;
  if (!StateImageShape(dc, image, shape)) return FALSE;
  // Disabled wins when both states are set. It is embossed as in Glyph, the highlight first and
  // the shadow over it.
  if (flags & DSS_DISABLED) {
    PaintMask(dc, x + 1, y + 1, image.cx, image.cy, shape, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    PaintMask(dc, x, y, image.cx, image.cy, shape, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    PaintMask(dc, x, y, image.cx, image.cy, shape,
              foreground ? foreground : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  return TRUE;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  if (!rect) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  int l = dc->DX(rect->left), t = dc->DY(rect->top), r = dc->DX(rect->right), b = dc->DY(rect->bottom);
  if (l >= r || t >= b) return TRUE;
  // Every other pixel of the frame inverted, so that drawing it again takes it away.
  ForEachVisiblePixel(*dc, RECT{l, t, r, b}, [&](std::uint32_t& p, int x, int y) {
    // One pass tests all four sides together, so a corner is inverted once. Drawing the sides as
    // separate strips would invert it twice and cancel it.
    bool frame = x == l || x == r - 1 || y == t || y == b - 1;
    if (frame && ((x + y) & 1) == 0) p ^= 0xFFFFFF;
  });
  return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  // Width and height are the diameters of the corner ellipse, so they are halved without rounding:
  // 15 gives a radius of 7.5.
  return RoundShape(dc, left, top, right, bottom, std::abs(width) / 2.0, std::abs(height) / 2.0);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  // The radii come from the full box, but InRoundRect caps them at half of what is drawn. Without
  // a pen a box of 10 shrinks to 9, and the radius of 5 becomes 4.5, still a full ellipse.
  return RoundShape(dc, left, top, right, bottom, std::abs(right - left) / 2.0, std::abs(bottom - top) / 2.0);
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  if (!points || count < 2) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // Polyline leaves the current position where it was.
  POINT saved{};
  MoveToEx(handle, points[0].x, points[0].y, &saved);
  // LineTo leaves out its end point, which the next segment then draws as its start. Joints are
  // therefore not drawn twice by adjoining ends, and the last point of the polyline stays
  // unpainted. MoveToEx and LineTo lock the DC again, which its recursive mutex permits.
  for (int i = 1; i < count; ++i) LineTo(handle, points[i].x, points[i].y);
  MoveToEx(handle, saved.x, saved.y, nullptr);
  return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
  auto dc = LookupDc(handle);
  if (!dc) return FALSE;
  if (!points || count < 2) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  std::vector<std::pair<double, double>> p;
  // Starts inside out, so the first point sets all four sides. The far sides take x + 1 and y + 1
  // because a RECT excludes its right and bottom edges.
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int i = 0; i < count; ++i) {
    int x = dc->DX(points[i].x), y = dc->DY(points[i].y);
    p.emplace_back(x, y);
    box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
               std::max<LONG>(box.bottom, y + 1)};
  }
  // The interior by the alternate rule at pixel centres; the pen then closes the outline.
  PaintShape(*dc, box, [&](int x, int y) {
    double px = x + 0.5, py = y + 0.5;
    bool in = false;
    // Each edge crossed to the right of the pixel centre flips the state; j starts at the last
    // point, so the closing edge is included. Vertices are whole numbers and centres lie at
    // halves, so no centre is level with a vertex, and a horizontal edge fails the first test
    // before its zero height could be divided by.
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
      if ((p[i].second > py) != (p[j].second > py) &&
          px < (p[j].first - p[i].first) * (py - p[i].second) / (p[j].second - p[i].second) + p[i].first)
        in = !in;
    return in;
  }, {});
  POINT saved{};
  MoveToEx(handle, points[0].x, points[0].y, &saved);
  for (int i = 1; i < count; ++i) LineTo(handle, points[i].x, points[i].y);
  // Closes the outline and also supplies the start pixel of the last vertex, which the preceding
  // segment left out.
  LineTo(handle, points[0].x, points[0].y);
  MoveToEx(handle, saved.x, saved.y, nullptr);
  return TRUE;
}

BOOL GetCharWidthW(HDC dc, UINT first, UINT last, LPINT widths) {
  if (!LookupDc(dc)) return FALSE;
  // The range includes both ends, so widths must have room for last - first + 1 entries.
  if (!widths || last < first) return Fail(ERROR_INVALID_PARAMETER);
  for (UINT c = first; c <= last; ++c) {
    char16_t units[2];
    int n = 1;
    if (c > 0xFFFF) {
      // Characters above 0xFFFF are measured as a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
      // which gives 0xD83D and 0xDE00.
      units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      n = 2;
    } else {
      units[0] = static_cast<char16_t>(c);
    }
    SIZE size{0, 0};
    if (!GetTextExtentPoint32W(dc, units, n, &size)) return FALSE;
    widths[c - first] = size.cx;
  }
  return TRUE;
}

BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths) { return GetCharWidthW(dc, first, last, widths); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // The 8 x 8 cells of the hatch styles: a set bit draws the colour.
  static const BYTE kHatches[6][8] = {
      {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
      {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
      {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal, top left to bottom right
      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
      {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
      {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
  };
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto brush = std::make_shared<BrushObject>();
  // The brush is stored as a pattern brush so that painting reads its cells; a hatch of zero or
  // more is what makes PatternAt treat cells with zero alpha as gaps rather than black.
  brush->style = BS_PATTERN;
  brush->hatch = hatch;
  brush->color = color & 0xFFFFFF;
  brush->pattern = MakeBitmap(8, 8, 32);
  // Line pixels carry full alpha; the spaces between them are empty and take the background of
  // the DC they are drawn on.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      brush->pattern->surface.At(x, y) = (kHatches[hatch][y] & (0x80 >> x)) ? ToPixel(brush->color) | 0xFF000000u : 0u;
  return static_cast<HBRUSH>(Insert(brush));
}

int GetTextCharsetInfo(HDC dc, LPFONTSIGNATURE signature, DWORD) {
  // Cleared before anything can fail, so the caller gets a defined value even when the DC is not
  // found.
  if (signature) *signature = FONTSIGNATURE{};
  LOGFONTW font{};
  if (!LookupDc(dc) || !GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font)) return DEFAULT_CHARSET;
  int charset = font.lfCharSet;
  if (charset == DEFAULT_CHARSET) {
    // A font that asks for no character set gets the one of the ANSI code page.
    switch (GetACP()) {
      case 932: charset = SHIFTJIS_CHARSET; break;
      case 936: charset = GB2312_CHARSET; break;
      case 949: charset = HANGUL_CHARSET; break;
      case 950: charset = CHINESEBIG5_CHARSET; break;
      case 1250: charset = EASTEUROPE_CHARSET; break;
      case 1251: charset = RUSSIAN_CHARSET; break;
      case 1253: charset = GREEK_CHARSET; break;
      case 1254: charset = TURKISH_CHARSET; break;
      case 1255: charset = HEBREW_CHARSET; break;
      case 1256: charset = ARABIC_CHARSET; break;
      case 1257: charset = BALTIC_CHARSET; break;
      case 874: charset = THAI_CHARSET; break;
      default: charset = ANSI_CHARSET; break;
    }
  }
  if (signature) {
    // The code-page bit of the character set.
    static const std::pair<int, int> kBits[] = {
        {ANSI_CHARSET, 0},     {EASTEUROPE_CHARSET, 1}, {RUSSIAN_CHARSET, 2}, {GREEK_CHARSET, 3},
        {TURKISH_CHARSET, 4},  {HEBREW_CHARSET, 5},     {ARABIC_CHARSET, 6},  {BALTIC_CHARSET, 7},
        {THAI_CHARSET, 16},    {SHIFTJIS_CHARSET, 17},  {GB2312_CHARSET, 18}, {HANGUL_CHARSET, 19},
        {CHINESEBIG5_CHARSET, 20}, {SYMBOL_CHARSET, 31}};
    // Only the first code-page word is set, with a single bit: Russian gives 1 << 2 = 4. A
    // character set not in the table leaves the signature all zero. The shift is unsigned because
    // the symbol set uses bit 31.
    for (auto [set, bit] : kBits)
      if (set == charset) signature->fsCsb[0] = 1u << bit;
  }
  return charset;
}

int GetTextCharset(HDC dc) { return GetTextCharsetInfo(dc, nullptr, 0); }

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product is formed in 64 bits, which holds any product of two ints, so only the final
  // quotient can be out of range.
  const long long product = static_cast<long long>(number) * numerator;
  // Halves round away from zero.
  const long long half = std::llabs(static_cast<long long>(denominator)) / 2;
  const bool negative = (product < 0) != (denominator < 0);
  // Rounds the magnitude by adding half the divisor before dividing, and the sign is put back
  // afterwards: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 gives -4.
  long long result = (std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator));
  if (negative) result = -result;
  // Overflow returns -1, as a zero denominator does, so a caller cannot tell either from a true
  // result of -1.
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}
