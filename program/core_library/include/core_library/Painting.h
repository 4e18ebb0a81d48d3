// Small GDI painting routines for owner-drawn rows such as the address field's suggestions:
// coloured, shadowed and match-highlighted text, and an image file put at the left of a row.
// Each draws into the caller's DC on the caller's thread and puts back the text colour it
// changes.
#pragma once

#include <string>

#include "platform/gdi.h"

void DrawTextInColor(HDC dc, const std::u16string& text, const RECT& rect, COLORREF color, UINT format);
// The text in `shadowColor` one pixel lower, then in `textColor` on top.
void DrawShadowedText(HDC dc, const std::u16string& text, const RECT& rect, COLORREF textColor, COLORREF shadowColor,
                      UINT format);
// One vertically centred line in which every occurrence of `search` (ignoring letter case) is
// drawn in `highlightColor`; a text too wide for the rectangle is cut and ends in "...".
void DrawTextHighlightingMatches(HDC dc, const std::u16string& text, const std::u16string& search, const RECT& rect,
                                 COLORREF textColor, COLORREF highlightColor);
// The image file (".ico" as a 16 x 16 icon) stretched to 16 x 16, or to 16 scaled by the DPI,
// at the left of the rectangle and centred vertically. AlphaBlend's result.
BOOL DrawIconFileCentered(HDC dc, const RECT& rect, const std::u16string& path, bool scaleByDpi);
// The image's part at (index x its width, 0) in the image's own size, at the left of the
// rectangle and centred vertically: index 0 is the whole image, a larger one draws nothing.
// AlphaBlend's result.
BOOL DrawImageFileFrame(HDC dc, const RECT& rect, const std::u16string& path, int index);
