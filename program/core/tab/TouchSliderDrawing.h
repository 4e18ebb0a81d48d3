// The touch slider's picture cuts: tiling, the nine-slice and the five-by-five cut that stretch a
// skin picture over a rectangle while its corners and its centre keep their size. They draw
// between two 32-bit DIB images (premultiplied alpha) on the thread that owns both.
#pragma once

#include "core_library/DibImage.h"
#include "platform/gdi.h"

namespace tab {

// Copies of the source rectangle at its own size, row by row from the destination's top-left
// corner; the last row and column are cut at the destination's edges.
void DrawTiled(DibImage& destination, const RECT& destinationRect, DibImage& source, const RECT& sourceRect);

// The inner rectangle cuts the source into 3 x 3 parts: the corners keep their size, the edges
// and the centre are stretched to fill; every part is alpha-blended.
void DrawNineSlice(DibImage& destination, const RECT& destinationRect, DibImage& source, const RECT& inner);

// Two nested inner rectangles, `outerInset` and `innerInset` pixels inside every edge, cut the
// source into 5 x 5 parts. The outer ring keeps its size along the destination's edges, the
// centre keeps its size and is centred, and the parts between the two inner rectangles take up
// the rest: repeated and copied (DrawTwentyFiveSlice), or stretched and alpha-blended
// (DrawTwentyFiveSliceBlended).
void DrawTwentyFiveSlice(DibImage& destination, const RECT& destinationRect, DibImage& source, int outerInset,
                         int innerInset);
void DrawTwentyFiveSliceBlended(DibImage& destination, const RECT& destinationRect, DibImage& source, int outerInset,
                                int innerInset);

}  // namespace tab
