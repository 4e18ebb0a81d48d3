/*
 * Calls the GDI helpers for edges, frame controls, icons, shapes, text metrics and hatch brushes,
 * and checks single pixels, pixel counts and returned values. The pixel tests paint into a
 * DibCanvas filled with a known colour, which tells a pixel left alone from a painted one.
 * Expected system colours are converted to the canvas's byte order before they are compared. The
 * text tests create their fonts by name, and those that measure or draw glyphs install a test font
 * first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "platform/testing/DibCanvas.h"
#include "platform/gdi.h"
#include "platform/testing/GdiTesting.h"
#include "platform/testing/ScopedAnsiCodePage.h"

using tw::testing::DibCanvas;

namespace {

// The top byte is zero, so the value compares directly with what Rgb returns.
constexpr std::uint32_t kBackground = 0x00ABCDEFu;

// A system colour as the pixel word GDI writes.
std::uint32_t Sys(int index) {
  // A COLORREF has red in its low byte and the pixel word has blue there, so the channels change
  // places: RGB(1, 2, 3) is 0x00030201 as a COLORREF and 0x010203 here.
  COLORREF c = GetSysColor(index);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
// Drops the top byte, so comparisons are about colour alone. The cast lets a const canvas be read
// through At; nothing is written.
std::uint32_t Rgb(const DibCanvas& c, int x, int y) { return const_cast<DibCanvas&>(c).At(x, y) & 0xFFFFFF; }

TEST(GdiDrawEdge, EachEdgeKindPaintsItsTwoRingsInTheSystemColours) {
  // On the 6 x 6 canvas the outer ring lies in rows and columns 0 and 5, the inner ring in 1 and
  // 4.
  struct Case {
    UINT edge;
    int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
  } cases[] = {
      {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_SUNKEN, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {EDGE_ETCHED, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_BUMP, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
  };
  for (const Case& c : cases) {
    DibCanvas canvas(6, 6, true, kBackground);
    RECT r{0, 0, 6, 6};
    // BF_MIDDLE fills the 2 x 2 pixels left inside both rings, and BF_ADJUST shrinks r to them:
    // left 0 + 2 = 2, bottom 6 - 2 = 4.
    ASSERT_TRUE(DrawEdge(canvas.dc, &r, c.edge, BF_RECT | BF_MIDDLE | BF_ADJUST));
    EXPECT_EQ(Rgb(canvas, 0, 3), Sys(c.outerTopLeft)) << c.edge;
    EXPECT_EQ(Rgb(canvas, 3, 0), Sys(c.outerTopLeft)) << c.edge;
    EXPECT_EQ(Rgb(canvas, 5, 3), Sys(c.outerBottomRight)) << c.edge;
    EXPECT_EQ(Rgb(canvas, 5, 0), Sys(c.outerBottomRight)) << c.edge;  // the shadow side owns the far corners
    EXPECT_EQ(Rgb(canvas, 0, 5), Sys(c.outerBottomRight)) << c.edge;
    EXPECT_EQ(Rgb(canvas, 1, 2), Sys(c.innerTopLeft)) << c.edge;
    EXPECT_EQ(Rgb(canvas, 4, 2), Sys(c.innerBottomRight)) << c.edge;
    EXPECT_EQ(Rgb(canvas, 2, 2), Sys(COLOR_BTNFACE)) << c.edge;
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 4);
  }
}

TEST(GdiDrawEdge, OnlyTheNamedSidesAreDrawnAndAdjusted) {
  DibCanvas canvas(6, 6, true, kBackground);
  RECT r{0, 0, 6, 6};
  // BDR_SUNKENOUTER is a single ring, so the two named sides move in by one pixel while right and
  // bottom keep their 6.
  ASSERT_TRUE(DrawEdge(canvas.dc, &r, BDR_SUNKENOUTER, BF_TOPLEFT | BF_ADJUST));
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.right, 6);
  EXPECT_EQ(r.bottom, 6);
  EXPECT_EQ(Rgb(canvas, 0, 4), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(Rgb(canvas, 5, 4), kBackground);
  EXPECT_EQ(Rgb(canvas, 4, 5), kBackground);
  EXPECT_EQ(Rgb(canvas, 1, 1), kBackground);  // no middle asked for
  EXPECT_FALSE(DrawEdge(canvas.dc, nullptr, EDGE_RAISED, BF_RECT));
}

TEST(GdiFrameControl, PushButtonFollowsItsState) {
  struct Case {
    UINT state;
    int topLeft;
    bool dithered;
  } cases[] = {
      {DFCS_BUTTONPUSH, COLOR_BTNHIGHLIGHT, false},
      {DFCS_BUTTONPUSH | DFCS_PUSHED, COLOR_3DDKSHADOW, false},
      {DFCS_BUTTONPUSH | DFCS_CHECKED, COLOR_3DDKSHADOW, true},
      {DFCS_BUTTONPUSH | DFCS_FLAT, COLOR_BTNSHADOW, false},
  };
  for (const Case& c : cases) {
    DibCanvas canvas(10, 8, true, kBackground);
    RECT r{0, 0, 10, 8};
    // DFCS_ADJUSTRECT moves r inside a two-pixel border in each of the states, the flat one
    // included: left becomes 2 and bottom 8 - 2 = 6.
    ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_BUTTON, c.state | DFCS_ADJUSTRECT));
    EXPECT_EQ(Rgb(canvas, 0, 3), Sys(c.topLeft)) << c.state;
    EXPECT_EQ(r.left, 2) << c.state;
    EXPECT_EQ(r.bottom, 6) << c.state;
    // A dithered face alternates between two colours, so neighbours in a row must differ; the
    // other faces are one plain colour.
    if (c.dithered)
      EXPECT_NE(Rgb(canvas, 4, 3), Rgb(canvas, 5, 3)) << c.state;
    else
      EXPECT_EQ(Rgb(canvas, 4, 3), Sys(COLOR_BTNFACE)) << c.state;
  }
}

TEST(GdiFrameControl, CheckAndRadioShowTheirMarkOnlyWhenChecked) {
  // Counts exact matches only; a pixel blended with its surroundings would not be included.
  auto count = [](const DibCanvas& c, std::uint32_t color) {
    int n = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) n += Rgb(c, x, y) == color;
    return n;
  };
  for (UINT kind : {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO}) {
    DibCanvas off(13, 13, true, kBackground), on(13, 13, true, kBackground), grey(13, 13, true, kBackground);
    RECT r{0, 0, 13, 13};
    ASSERT_TRUE(DrawFrameControl(off.dc, &r, DFC_BUTTON, kind));
    ASSERT_TRUE(DrawFrameControl(on.dc, &r, DFC_BUTTON, kind | DFCS_CHECKED));
    ASSERT_TRUE(DrawFrameControl(grey.dc, &r, DFC_BUTTON, kind | DFCS_CHECKED | DFCS_INACTIVE));
    EXPECT_EQ(Rgb(off, 6, 6), Sys(COLOR_WINDOW)) << kind;
    EXPECT_EQ(Rgb(on, 6, 6), Sys(COLOR_WINDOWTEXT)) << kind;
    EXPECT_EQ(count(off, Sys(COLOR_WINDOWTEXT)), 0) << kind;
    EXPECT_GT(count(on, Sys(COLOR_WINDOWTEXT)), 4) << kind;
    EXPECT_EQ(count(grey, Sys(COLOR_WINDOWTEXT)), 0) << kind;
    // Equal counts show that the disabled mark keeps its shape and changes only its colour.
    EXPECT_EQ(count(grey, Sys(COLOR_GRAYTEXT)), count(on, Sys(COLOR_WINDOWTEXT))) << kind;
    EXPECT_EQ(Rgb(grey, 6, 3), Sys(COLOR_BTNFACE)) << kind;  // a disabled box is not white
  }
}

TEST(GdiFrameControl, ScrollArrowsPointTheirWayAndMoveWhenPushed) {
  // The rows of arrow pixels in a 17 x 17 button: the widest row lies at the base.
  auto rowsOf = [](UINT state) {
    DibCanvas canvas(17, 17, true, kBackground);
    RECT r{0, 0, 17, 17};
    EXPECT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_SCROLL, state));
    std::vector<std::pair<int, int>> rows;  // (y, count) of arrow pixels
    for (int y = 0; y < 17; ++y) {
      int n = 0;
      for (int x = 0; x < 17; ++x) n += Rgb(canvas, x, y) == Sys(COLOR_BTNTEXT);
      // Rows without arrow pixels are left out, so front() is the arrow's top row and back() its
      // bottom row.
      if (n) rows.emplace_back(y, n);
    }
    return rows;
  };
  auto up = rowsOf(DFCS_SCROLLUP), down = rowsOf(DFCS_SCROLLDOWN), pushed = rowsOf(DFCS_SCROLLUP | DFCS_PUSHED);
  ASSERT_GE(up.size(), 3u);
  // The up arrow begins with its one-pixel tip and widens downwards. The down arrow is the same
  // shape turned over, so its first row must be as wide as the up arrow's last.
  EXPECT_EQ(up.front().second, 1);
  EXPECT_GT(up.back().second, up.front().second);
  ASSERT_EQ(down.size(), up.size());
  EXPECT_EQ(down.front().second, up.back().second);
  ASSERT_EQ(pushed.size(), up.size());
  // Pushing shifts the arrow down by one pixel and leaves its number of rows unchanged.
  EXPECT_EQ(pushed.front().first, up.front().first + 1);
  EXPECT_TRUE(rowsOf(DFCS_SCROLLUP | DFCS_INACTIVE).empty());  // embossed in the shadow colours instead
  RECT r{0, 0, 17, 17};
  DibCanvas caption(17, 17, true, kBackground);
  ASSERT_TRUE(DrawFrameControl(caption.dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE));
  EXPECT_EQ(Rgb(caption, 8, 8), Sys(COLOR_BTNTEXT));  // the middle of the cross
}

// The caller owns the icon and ends it with DestroyIcon.
HICON TwoByTwoIcon() {
  // Opaque red, green and white; the fourth pixel transparent.
  const std::uint32_t colors[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFFFFFFFFu, 0x00000000u};
  HBITMAP color = CreateBitmap(2, 2, 1, 32, colors);
  // A zero mask bit means opaque, so the transparency of the fourth pixel comes from its zero
  // alpha alone. CreateBitmap takes rows padded to 16 bits, which makes two rows of two pixels
  // four bytes.
  const BYTE mask[4] = {0x00, 0x00, 0x00, 0x00};
  HBITMAP maskBitmap = CreateBitmap(2, 2, 1, 1, mask);
  ICONINFO info{TRUE, 0, 0, maskBitmap, color};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect makes its own copies of the bitmaps, so these two are still ours to delete.
  DeleteObject(color);
  DeleteObject(maskBitmap);
  return icon;
}

TEST(GdiDrawState, MonoAndDisabledIconsPaintTheirShapeInOneColour) {
  HICON icon = TwoByTwoIcon();
  ASSERT_NE(icon, nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  {
    DibCanvas canvas(4, 4, true, kBackground);
    // Placed at (1, 1), the icon has red and green at (1, 1) and (2, 1), white at (1, 2) and its
    // transparent pixel at (2, 2). The zero width and height let the icon use its own size.
    ASSERT_TRUE(DrawStateW(canvas.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 1, 1, 0, 0, DST_ICON));
    EXPECT_EQ(Rgb(canvas, 1, 1), 0xFF0000u);
    EXPECT_EQ(Rgb(canvas, 2, 2), kBackground);
  }
  {
    DibCanvas canvas(4, 4, true, kBackground);
    ASSERT_TRUE(DrawStateW(canvas.dc, blue, nullptr, reinterpret_cast<LPARAM>(icon), 0, 1, 1, 0, 0, DST_ICON | DSS_MONO));
    EXPECT_EQ(Rgb(canvas, 1, 1), 0x0000FFu);
    EXPECT_EQ(Rgb(canvas, 2, 1), 0x0000FFu);
    // White marks nothing, as a monochrome image would show it; the transparent pixel neither.
    EXPECT_EQ(Rgb(canvas, 1, 2), kBackground);
    EXPECT_EQ(Rgb(canvas, 2, 2), kBackground);
    EXPECT_EQ(Rgb(canvas, 0, 0), kBackground);
  }
  {
    DibCanvas canvas(4, 4, true, kBackground);
    // The shape covers (1, 1) and (2, 1), and its highlight, moved by one pixel each way, (2, 2)
    // and (3, 2), so neither hides the other. The blue brush has no effect on the pixels checked
    // here.
    ASSERT_TRUE(DrawStateW(canvas.dc, blue, nullptr, reinterpret_cast<LPARAM>(icon), 0, 1, 1, 0, 0, DST_ICON | DSS_DISABLED));
    EXPECT_EQ(Rgb(canvas, 1, 1), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(Rgb(canvas, 2, 1), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(Rgb(canvas, 3, 2), Sys(COLOR_BTNHIGHLIGHT));  // the highlight one pixel down and right
  }
  // A size smaller than the icon clips the shape.
  DibCanvas clipped(4, 4, true, kBackground);
  // A size of 1 x 2 keeps only the first column, so red at (0, 0) is marked and green at (1, 0) is
  // not.
  ASSERT_TRUE(DrawStateW(clipped.dc, blue, nullptr, reinterpret_cast<LPARAM>(icon), 0, 0, 0, 1, 2, DST_ICON | DSS_MONO));
  EXPECT_EQ(Rgb(clipped, 0, 0), 0x0000FFu);
  EXPECT_EQ(Rgb(clipped, 1, 0), kBackground);
  DeleteObject(blue);
  DestroyIcon(icon);
}

TEST(GdiDrawState, MonoTextUsesTheBrushAndPrefixTextDropsTheAmpersand) {
  tw::testing::ScopedTestFont font;
  HFONT face = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Test");
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  DibCanvas canvas(60, 20, true, 0x00FFFFFFu);
  SelectObject(canvas.dc, face);
  const char16_t* text = u"W&ide";
  // The string travels in the LPARAM, and the length of 0 means that it is measured up to its
  // terminating zero.
  ASSERT_TRUE(DrawStateW(canvas.dc, red, nullptr, reinterpret_cast<LPARAM>(text), 0, 2, 2, 0, 0, DST_PREFIXTEXT | DSS_MONO));
  std::set<std::uint32_t> colors;
  int right = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      colors.insert(Rgb(canvas, x, y));
      // Ends as the rightmost column with any ink, for the width check below.
      if (Rgb(canvas, x, y) != 0xFFFFFF) right = std::max(right, x);
    }
  EXPECT_EQ(colors, (std::set<std::uint32_t>{0xFFFFFFu, 0xFF0000u}));  // the brush alone, no grey
  SIZE shown{};
  GetTextExtentPoint32W(canvas.dc, u"Wide", 4, &shown);
  // The text starts at x 2. A drawn ampersand would push the ink past the measured width of
  // "Wide", and the lower bound catches text that stops early.
  EXPECT_LE(right, 2 + shown.cx);
  EXPECT_GT(right, 2 + shown.cx / 2);
  DeleteObject(red);
  DeleteObject(face);
}

TEST(GdiShapes, EllipseAndRoundRectFillInsideTheirOutline) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  for (bool round : {false, true}) {
    DibCanvas canvas(12, 12, true, kBackground);
    SelectObject(canvas.dc, pen);
    SelectObject(canvas.dc, brush);
    ASSERT_TRUE(round ? RoundRect(canvas.dc, 0, 0, 12, 12, 6, 6) : Ellipse(canvas.dc, 0, 0, 12, 12));
    EXPECT_EQ(Rgb(canvas, 6, 6), 0x0000FFu);
    EXPECT_EQ(Rgb(canvas, 6, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(canvas, 0, 6), 0xFF0000u);
    EXPECT_EQ(Rgb(canvas, 0, 0), kBackground);  // the corner lies outside the curve
    EXPECT_EQ(Rgb(canvas, 11, 11), kBackground);
    // The pen and brush serve both rounds and are deleted after the loop, so they are selected out
    // before this round's canvas goes.
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
  }
  // A square-cornered round rectangle covers what Rectangle covers.
  DibCanvas a(8, 8, true, kBackground), b(8, 8, true, kBackground);
  RoundRect(a.dc, 1, 1, 7, 7, 0, 0);
  Rectangle(b.dc, 1, 1, 7, 7);
  // i walks the 64 pixels row by row, with x = i % 8 and y = i / 8: 10 is (2, 1).
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Rgb(a, i % 8, i / 8), Rgb(b, i % 8, i / 8)) << i;
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(GdiShapes, PolygonFillsAndClosesAndPolylineKeepsThePosition) {
  DibCanvas canvas(10, 10, true, kBackground);
  SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
  SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
  // The side that Polygon adds from (1, 8) back to (1, 1) is vertical. The slanted side has x + y
  // = 9, so (4, 5) lies on it, while (7, 7) with a sum of 14 lies outside.
  const POINT triangle[3] = {{1, 1}, {8, 1}, {1, 8}};
  ASSERT_TRUE(Polygon(canvas.dc, triangle, 3));
  EXPECT_EQ(Rgb(canvas, 2, 2), 0x000000u);
  EXPECT_EQ(Rgb(canvas, 5, 1), 0xFFFFFFu);
  EXPECT_EQ(Rgb(canvas, 1, 5), 0xFFFFFFu);
  EXPECT_EQ(Rgb(canvas, 4, 5), 0xFFFFFFu);  // the closing diagonal
  EXPECT_EQ(Rgb(canvas, 7, 7), kBackground);
  // A position off the polyline, so that both starting from it and moving it would be noticed.
  MoveToEx(canvas.dc, 3, 3, nullptr);
  const POINT line[3] = {{0, 9}, {9, 9}, {9, 0}};
  ASSERT_TRUE(Polyline(canvas.dc, line, 3));
  EXPECT_EQ(Rgb(canvas, 5, 9), 0xFFFFFFu);
  EXPECT_EQ(Rgb(canvas, 9, 5), 0xFFFFFFu);
  POINT now{};
  GetCurrentPositionEx(canvas.dc, &now);
  EXPECT_EQ(now.x, 3);
  EXPECT_EQ(now.y, 3);
  // A single point does not make a polygon, so the call fails.
  EXPECT_FALSE(Polygon(canvas.dc, triangle, 1));
}

TEST(GdiShapes, FocusRectangleInvertsEveryOtherFramePixelAndUndoesItself) {
  DibCanvas canvas(8, 6, true, kBackground);
  RECT r{1, 1, 7, 5};
  ASSERT_TRUE(DrawFocusRect(canvas.dc, &r));
  // Inverting is an XOR with white: 0xABCDEF becomes 0x543210, and the same XOR once more gives
  // 0xABCDEF back. That is how the second call erases the first.
  EXPECT_EQ(Rgb(canvas, 1, 1), kBackground ^ 0xFFFFFF);
  EXPECT_EQ(Rgb(canvas, 2, 1), kBackground);
  EXPECT_EQ(Rgb(canvas, 3, 1), kBackground ^ 0xFFFFFF);
  EXPECT_EQ(Rgb(canvas, 3, 3), kBackground);  // inside stays
  ASSERT_TRUE(DrawFocusRect(canvas.dc, &r));
  for (int i = 0; i < 48; ++i) EXPECT_EQ(Rgb(canvas, i % 8, i / 8), kBackground) << i;
}

TEST(GdiText, CharWidthsAreTheAdvancesOfSingleCharacters) {
  tw::testing::ScopedTestFont font;
  HFONT face = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Test");
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, face);
  // One entry for each character from '0' to '9', both ends included, so widths[6] belongs to '6'.
  int widths[10] = {};
  ASSERT_TRUE(GetCharWidthW(dc, u'0', u'9', widths));
  SIZE six{};
  GetTextExtentPoint32W(dc, u"6", 1, &six);
  EXPECT_EQ(widths[6], six.cx);
  EXPECT_GT(widths[6], 0);
  int wide = 0, narrow = 0;
  GetCharWidth32W(dc, u'W', u'W', &wide);
  GetCharWidth32W(dc, u'i', u'i', &narrow);
  EXPECT_GT(wide, narrow);
  // A range whose first character comes after its last is refused.
  EXPECT_FALSE(GetCharWidthW(dc, u'9', u'0', widths));
  DeleteDC(dc);
  DeleteObject(face);
}

TEST(GdiText, CharsetOfAFontWithoutOneFollowsTheAnsiCodePage) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT any = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Test");
  HFONT symbol = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, u"Marlett");
  SelectObject(dc, any);
  {
    tw::testing::ScopedAnsiCodePage japanese(932);
    FONTSIGNATURE sig{};
    EXPECT_EQ(GetTextCharsetInfo(dc, &sig, 0), SHIFTJIS_CHARSET);
    // Among the code page bits of a FONTSIGNATURE, bit 17 stands for Japanese Shift-JIS.
    EXPECT_EQ(sig.fsCsb[0], 1u << 17);
  }
  {
    tw::testing::ScopedAnsiCodePage western(1252);
    EXPECT_EQ(GetTextCharset(dc), ANSI_CHARSET);
  }
  // This font names its charset itself, so the code page plays no part in the answer.
  SelectObject(dc, symbol);
  EXPECT_EQ(GetTextCharset(dc), SYMBOL_CHARSET);
  // DEFAULT_CHARSET comes back only for a missing DC here; a font created with it reported a
  // concrete charset above.
  EXPECT_EQ(GetTextCharset(nullptr), DEFAULT_CHARSET);
  DeleteDC(dc);
  DeleteObject(any);
  DeleteObject(symbol);
}

TEST(GdiBrush, HatchBrushDrawsItsLinesAndReportsItsStyle) {
  HBRUSH cross = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  ASSERT_NE(cross, nullptr);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectW(cross, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
  EXPECT_EQ(lb.lbColor, RGB(255, 0, 0));
  DibCanvas canvas(16, 16, true, kBackground);
  RECT all{0, 0, 16, 16};
  FillRect(canvas.dc, &all, cross);
  // The pattern repeats every 8 pixels. (12, 9) is on the vertical line through x = 4, since 12 -
  // 8 = 4, and (0, 11) on the horizontal line through y = 3, since 11 - 8 = 3.
  EXPECT_EQ(Rgb(canvas, 4, 0), 0xFF0000u);
  EXPECT_EQ(Rgb(canvas, 12, 9), 0xFF0000u);
  EXPECT_EQ(Rgb(canvas, 0, 11), 0xFF0000u);
  EXPECT_EQ(Rgb(canvas, 1, 1), 0xFFFFFFu);  // the DC's background colour, white by default
  // Between the lines: the DC's background when opaque, what was there when transparent.
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  FillRect(canvas.dc, &all, cross);
  EXPECT_EQ(Rgb(canvas, 1, 1), 0x0000FFu);
  EXPECT_EQ(Rgb(canvas, 4, 0), 0xFF0000u);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  // Lays down a third colour, so that the transparent fill can be seen to leave it between the
  // lines.
  FillRect(canvas.dc, &all, green);
  SetBkMode(canvas.dc, TRANSPARENT);
  FillRect(canvas.dc, &all, cross);
  EXPECT_EQ(Rgb(canvas, 1, 1), 0x00FF00u);
  EXPECT_EQ(Rgb(canvas, 4, 0), 0xFF0000u);
  DeleteObject(green);
  // HS_HORIZONTAL to HS_DIAGCROSS are 0 to 5, so 6 is the first value past them.
  EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
  LOGBRUSH asked{BS_HATCHED, RGB(0, 0, 255), HS_BDIAGONAL};
  HBRUSH diagonal = CreateBrushIndirect(&asked);
  ASSERT_EQ(GetObjectW(diagonal, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_BDIAGONAL));
  DeleteObject(cross);
  DeleteObject(diagonal);
}

TEST(GdiArithmetic, MulDivRoundsHalvesAwayFromZeroAndFailsWithMinusOne) {
  // 7 * 3 / 2 is 10.5 and rounds to 11, -10.5 rounds to -11, and 10 / 3 rounds down to 3. INT_MAX
  // * 2 / 2 needs a product wider than an int. A result that does not fit and a zero divisor both
  // give -1, but so does the valid -1 * 1 / 2, so -1 alone does not prove failure.
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {1, 1, 2, 1},   {-1, 1, 2, -1},           {7, 3, 2, 11},        {-7, 3, 2, -11},      {7, -3, -2, 11},
      {96, 120, 96, 120}, {INT_MAX, 2, 2, INT_MAX}, {INT_MAX, INT_MAX, 1, -1}, {5, 3, 0, -1}, {10, 1, 3, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

}  // namespace
