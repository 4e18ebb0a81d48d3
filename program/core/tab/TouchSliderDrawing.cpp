/*
 * Draws an image into a rectangle of another size, either by repeating a piece of it or by cutting
 * it into a grid whose corners keep their size. The grid functions work out the cut edges of each
 * side separately, and DrawParts pairs them into cells, which it tiles or scales. Source edges
 * count from the image's corner, destination edges from the rectangle's. Missing pixels or an
 * empty rectangle draw nothing.
 */
#include "TouchSliderDrawing.h"

#include <algorithm>

#include "core_library/DibBlit.h"

namespace tab {
namespace {

// Edges of the parts along one side, source and destination alike; a part whose destination
// edges cross (a destination smaller than the parts that keep their size) is left out.
template <int kParts>
struct PartEdges {
  int source[kParts + 1];
  int destination[kParts + 1];
};

// kTile repeats a part at its own size to fill its cell; kBlend stretches the whole part over the
// cell in one call.
enum class PartMode { kTile, kBlend };

template <int kParts>
void DrawParts(DibImage& destination, const RECT& rect, DibImage& source, const PartEdges<kParts>& columns,
               const PartEdges<kParts>& rows, PartMode mode) {
  for (int row = 0; row < kParts; ++row) {
    const int sy = rows.source[row], sh = rows.source[row + 1] - sy;
    const int dy = rect.top + rows.destination[row], dh = rows.destination[row + 1] - rows.destination[row];
    // Besides crossed destination edges, this drops source parts without extent, such as the
    // middle of a cut whose two inner edges meet.
    if (sh <= 0 || dh <= 0) continue;
    for (int column = 0; column < kParts; ++column) {
      const int sx = columns.source[column], sw = columns.source[column + 1] - sx;
      const int dx = rect.left + columns.destination[column];
      const int dw = columns.destination[column + 1] - columns.destination[column];
      if (sw <= 0 || dw <= 0) continue;
      const RECT to{dx, dy, dx + dw, dy + dh};
      const RECT from{sx, sy, sx + sw, sy + sh};
      if (mode == PartMode::kTile)
        DrawTiled(destination, to, source, from);
      else
        DrawImageScaled(&destination, to, &source, from, true, false);
    }
  }
}

// One side of the five-by-five cut: the ring of `outer`, the band up to `inner`, and the centre,
// which keeps its size in the middle of the destination.
PartEdges<5> TwentyFiveSliceEdges(int sourceSide, int destinationSide, int outer, int inner) {
  // Both insets stop at half the side, and inner never falls below outer, so the source edges
  // cannot cross.
  outer = std::clamp(outer, 0, sourceSide / 2);
  inner = std::clamp(inner, outer, sourceSide / 2);
  const int centre = sourceSide - 2 * inner;
  // Source side 100, destination 300, outer 10, inner 30: the centre of 40 starts at 130, and the
  // bands of 20 fill 120 each. With a destination of 45 it starts at 2, the bands' edges cross (10
  // to 2, 42 to 35), and DrawParts leaves the bands out.
  const int centreStart = (destinationSide - centre) / 2;
  return PartEdges<5>{{0, outer, inner, sourceSide - inner, sourceSide - outer, sourceSide},
                      {0, outer, centreStart, centreStart + centre, destinationSide - outer, destinationSide}};
}

void DrawTwentyFiveSliceAs(DibImage& destination, const RECT& rect, DibImage& source, int outerInset, int innerInset,
                           PartMode mode) {
  if (!source.bits || !destination.bits) return;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  DrawParts(destination, rect, source, TwentyFiveSliceEdges(source.width, width, outerInset, innerInset),
            TwentyFiveSliceEdges(source.height, height, outerInset, innerInset), mode);
}

}  // namespace

void DrawTiled(DibImage& destination, const RECT& rect, DibImage& source, const RECT& from) {
  const int tileWidth = from.right - from.left, tileHeight = from.bottom - from.top;
  // An empty tile must stop here: its size is a divisor below and the step of both loops.
  if (!source.bits || !destination.bits || tileWidth <= 0 || tileHeight <= 0) return;
  // Tiles wholly outside the destination image draw nothing; start at the first visible one.
  const int top = std::max<LONG>(rect.top, rect.top + std::max<LONG>(0, -rect.top) / tileHeight * tileHeight);
  // Skips whole tiles only, so the pattern stays aligned with the rectangle's edge: left -250 with
  // tiles of 100 skips 200 and starts at -50.
  const int left = std::max<LONG>(rect.left, rect.left + std::max<LONG>(0, -rect.left) / tileWidth * tileWidth);
  const int bottom = std::min<LONG>(rect.bottom, destination.height);
  const int right = std::min<LONG>(rect.right, destination.width);
  for (int y = top; y < bottom; y += tileHeight) {
    // The last tile is cut at the rectangle's edge, and its source by the same amount, so nothing
    // is scaled: a height of 250 with tiles of 100 draws 100, 100 and 50.
    const int h = std::min<LONG>(tileHeight, rect.bottom - y);
    for (int x = left; x < right; x += tileWidth) {
      const int w = std::min<LONG>(tileWidth, rect.right - x);
      DrawImageScaled(&destination, RECT{x, y, x + w, y + h}, &source,
                      RECT{from.left, from.top, from.left + w, from.top + h}, false, false);
    }
  }
}

void DrawNineSlice(DibImage& destination, const RECT& rect, DibImage& source, const RECT& inner) {
  if (!source.bits || !destination.bits) return;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  // `inner` is in source pixels. Each far edge is clamped to no less than the near one, which
  // keeps the source edges in order even for an inverted rectangle.
  const int left = std::clamp<LONG>(inner.left, 0, source.width);
  const int right = std::clamp<LONG>(inner.right, left, source.width);
  const int top = std::clamp<LONG>(inner.top, 0, source.height);
  const int bottom = std::clamp<LONG>(inner.bottom, top, source.height);
  // The outer columns keep their width and the middle takes the rest: a source 30 wide with inner
  // 10 to 20, drawn 100 wide, has destination edges 0, 10, 90 and 100.
  const PartEdges<3> columns{{0, left, right, source.width}, {0, left, width - (source.width - right), width}};
  const PartEdges<3> rows{{0, top, bottom, source.height}, {0, top, height - (source.height - bottom), height}};
  DrawParts(destination, rect, source, columns, rows, PartMode::kBlend);
}

// The bands between ring and centre repeat their pixels; corners and centre have cells of their
// own size, so one tile fills each.
void DrawTwentyFiveSlice(DibImage& destination, const RECT& rect, DibImage& source, int outerInset, int innerInset) {
  DrawTwentyFiveSliceAs(destination, rect, source, outerInset, innerInset, PartMode::kTile);
}

// The same cut with the bands stretched instead of repeated.
void DrawTwentyFiveSliceBlended(DibImage& destination, const RECT& rect, DibImage& source, int outerInset,
                                int innerInset) {
  DrawTwentyFiveSliceAs(destination, rect, source, outerInset, innerInset, PartMode::kBlend);
}

}  // namespace tab
