/*
 * Draws coloured, shadowed and search-highlighted text, and images loaded from files, into a
 * device context the caller supplies. The text functions put the previous text colour back before
 * they return. Highlighting cuts a line into segments that a small writer draws from left to
 * right, measuring each one to place the next. Images are blended with their own alpha, centred
 * vertically in the rectangle and aligned to its left edge.
 */
#include "core_library/Painting.h"

#include <algorithm>

#include "core_library/DibImage.h"
#include "core_library/ScreenDpi.h"
#include "platform/utf16.h"

namespace {

constexpr UINT kLineFormat = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
constexpr UINT kMeasureFormat = kLineFormat | DT_CALCRECT;
constexpr char16_t kEllipsis[] = u"...";
constexpr int kIconSize = 16;
// AC_SRC_ALPHA expects colours already multiplied by their alpha; the constant 255 adds no further
// transparency.
constexpr BLENDFUNCTION kPerPixelAlpha{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

int MeasureLine(HDC dc, const std::u16string& text, const RECT& within) {
  RECT measured = within;
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &measured, kMeasureFormat);
  return measured.right - measured.left;
}

// Walks one line of text through its segments, each drawn into a rectangle that moves right
// by the segment's width.
struct SegmentWriter {
  HDC dc;
  RECT box;
  std::u16string remaining;
  std::u16string remainingLower;

  // Both strings lose the same count from the front, so that a match position found in the
  // lower-case text can be used to cut the drawn one.
  void Draw(std::size_t count, COLORREF color) {
    SetTextColor(dc, color);
    std::u16string piece = remaining.substr(0, std::min(count, remaining.size()));
    remaining.erase(0, std::min(count, remaining.size()));
    remainingLower.erase(0, std::min(count, remainingLower.size()));
    const int width = MeasureLine(dc, piece, box);
    DrawTextW(dc, piece.data(), static_cast<int>(piece.size()), &box, kLineFormat);
    box.left += width;
    // Both edges move, so the box keeps its width; it may pass the end of the line, where the
    // caller's clip region cuts the drawing off.
    box.right += width;
  }
};

}  // namespace

void DrawTextInColor(HDC dc, const std::u16string& text, const RECT& rect, COLORREF color, UINT format) {
  const COLORREF previous = SetTextColor(dc, color);
  RECT box = rect;
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &box, format);
  SetTextColor(dc, previous);
}

void DrawShadowedText(HDC dc, const std::u16string& text, const RECT& rect, COLORREF textColor, COLORREF shadowColor,
                      UINT format) {
  const COLORREF previous = GetTextColor(dc);
  // The shadow lies one pixel lower and is drawn first, so that the text covers it.
  RECT shadow{rect.left, rect.top + 1, rect.right, rect.bottom + 1};
  SetTextColor(dc, shadowColor);
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &shadow, format);
  RECT box = rect;
  SetTextColor(dc, textColor);
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &box, format);
  SetTextColor(dc, previous);
}

void DrawTextHighlightingMatches(HDC dc, const std::u16string& text, const std::u16string& search, const RECT& rect,
                                 COLORREF textColor, COLORREF highlightColor) {
  const COLORREF previous = GetTextColor(dc);
  SegmentWriter writer{dc, rect, text, tw::WideLower(text)};
  const std::u16string searchLower = tw::WideLower(search);
  RECT& box = writer.box;
  bool ellipsis = false;
  if (MeasureLine(dc, text, box) > box.right - box.left) {
    // Room for the ellipsis is set aside before characters are counted. In a box 100 wide with an
    // ellipsis of 12, 88 remain, and of characters 10 wide 8 are kept, as a ninth would reach 90.
    box.right -= MeasureLine(dc, kEllipsis, box);
    const int room = box.right - box.left;
    int total = 0;
    std::size_t keep = 0;
    for (; keep < text.size(); ++keep) {
      SIZE extent{};
      GetTextExtentPoint32W(dc, text.data() + keep, 1, &extent);
      if (total + extent.cx >= room) break;
      total += extent.cx;
    }
    // Only the drawn text is cut; matches are still looked for in the whole lower-case text.
    writer.remaining.resize(keep);
    ellipsis = true;
  }
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
  SetTextColor(dc, textColor);
  std::size_t at;
  // An empty search must not enter the loop: it would be found at 0 each time, consume nothing and
  // never end. For "Foobar foo" and "FOO" the segments are "Foo" highlighted, "bar " plain and
  // "foo" highlighted.
  while (!searchLower.empty() && (at = writer.remainingLower.find(searchLower)) != std::u16string::npos) {
    if (at > 0) writer.Draw(at, textColor);
    writer.Draw(searchLower.size(), highlightColor);
  }
  writer.Draw(writer.remaining.size(), textColor);
  // Lifts the clip before the ellipsis is drawn, since the ellipsis lies in the strip the clipped
  // box left out.
  RestoreDC(dc, saved);
  if (ellipsis) {
    SetTextColor(dc, textColor);
    // The writer has moved the box past the last segment, so the ellipsis follows the text
    // directly.
    DrawTextW(dc, kEllipsis, 3, &box, kLineFormat);
  }
  SetTextColor(dc, previous);
}

// A file that does not load leaves an empty image, on which AlphaBlend fails.
BOOL DrawIconFileCentered(HDC dc, const RECT& rect, const std::u16string& path, bool scaleByDpi) {
  DibImage image;
  image.LoadFile(path.c_str());
  const int size = scaleByDpi ? ScaleByDpi(kIconSize) : kIconSize;
  // In a rectangle from 0 to 40 an icon of 16 starts at 20 - 8 = 12. The whole image is stretched
  // or shrunk to that size.
  return AlphaBlend(dc, rect.left, (rect.top + rect.bottom) / 2 - size / 2, size, size, image.dc, 0, 0, image.width,
                    image.height, kPerPixelAlpha);
}

BOOL DrawImageFileFrame(HDC dc, const RECT& rect, const std::u16string& path, int index) {
  DibImage image;
  image.LoadFile(path.c_str());
  // A frame whose offset is beyond the int range lies outside the image as any other far one.
  int sourceX = 0;
  if (__builtin_mul_overflow(index, image.width, &sourceX)) return FALSE;
  return AlphaBlend(dc, rect.left, (rect.top + rect.bottom) / 2 - image.height / 2, image.width, image.height,
                    image.dc, sourceX, 0, image.width, image.height, kPerPixelAlpha);
}
