/*
 * Exercises bitmaps, device contexts, regions, fills and blits on small DibCanvas surfaces, and
 * reads the results both through GDI and straight from pixel memory. `At` counts rows from the top
 * in either row order, while `bits` is the memory as it lies. Pixel words have red above blue and
 * a COLORREF has blue above red, so the same colour is written differently on the two sides.
 * Objects are selected out of a DC before they are deleted, because a bitmap in use refuses
 * deletion.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <utility>

#include "platform/testing/DibCanvas.h"
#include "platform/gdi.h"

using tw::testing::DibCanvas;

namespace {

TEST(GdiDib, SectionKeepsBitsExactlyInEitherRowOrder) {
  for (bool topDown : {true, false}) {
    DibCanvas canvas(3, 2, topDown);
    // Premultiplied half-transparent red and an arbitrary word: stored as written.
    canvas.bits[0] = 0x80800000u;
    // The last of the 3 * 2 words, so both ends of the memory are covered.
    canvas.bits[5] = 0x12345678u;
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectW(canvas.bitmap, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBits, canvas.bits);
    // Three pixels of four bytes each; a row of whole 32-bit words needs no padding.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    // The sign tells the row order: a negative height is a top-down section.
    EXPECT_EQ(ds.dsBmih.biHeight, topDown ? -2 : 2);
    BITMAP bm{};
    // GetObjectW goes by the buffer size it is given, so the same bitmap fills a plain BITMAP when
    // asked with the smaller size.
    EXPECT_EQ(GetObjectW(canvas.bitmap, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    // GetPixel drops alpha and counts rows from the top: the first word is the top row of a
    // top-down DIB and the bottom row of a bottom-up one.
    EXPECT_EQ(GetPixel(canvas.dc, 0, topDown ? 0 : 1), RGB(0x80, 0, 0));
    // 0x12345678 has red 0x34, green 0x56 and blue 0x78. With blue highest and alpha gone that
    // reads 0x785634.
    EXPECT_EQ(GetPixel(canvas.dc, 2, topDown ? 1 : 0), static_cast<COLORREF>(0x785634));
    EXPECT_EQ(canvas.bits[0], 0x80800000u);
    EXPECT_EQ(canvas.bits[5], 0x12345678u);
  }
}

TEST(GdiDib, SetPixelOnBottomUpSectionWritesTheLastRow) {
  DibCanvas canvas(4, 3, false);
  EXPECT_EQ(SetPixel(canvas.dc, 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
  // The top row of three is the last one in a bottom-up section, so (0, 0) is word 2 * 4 + 0 = 8.
  EXPECT_EQ(canvas.bits[2 * 4], 0x00FF0000u);
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(255, 0, 0));
  // Columns run from 0 to 3, so 4 and -1 are the nearest ones outside on either side.
  EXPECT_EQ(GetPixel(canvas.dc, 4, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(canvas.dc, -1, 0), CLR_INVALID);
}

TEST(GdiDib, BadArgumentsFailWithoutCrashing) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  // Starts out non-null so that the check below proves that a failing call resets it.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biWidth = 0;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // Not a handle that any call returned. Each function has to refuse it with its own failure
  // value: null, FALSE, CLR_INVALID or 0.
  HDC bogus = reinterpret_cast<HDC>(0x4444);
  EXPECT_EQ(SelectObject(bogus, GetStockObject(WHITE_BRUSH)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(DeleteDC(bogus));
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_EQ(GetPixel(bogus, 0, 0), CLR_INVALID);
  EXPECT_FALSE(BitBlt(bogus, 0, 0, 1, 1, bogus, 0, 0, SRCCOPY));
  RECT r{0, 0, 1, 1};
  EXPECT_EQ(FillRect(bogus, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  EXPECT_EQ(SetTextColor(bogus, 0), CLR_INVALID);
  EXPECT_EQ(GetObjectType(bogus), 0u);
  EXPECT_EQ(CombineRgn(nullptr, nullptr, nullptr, RGN_OR), ERROR);
}

TEST(GdiDib, GetAndSetDIBitsCopyRowsInTheAskedOrder) {
  DibCanvas canvas(2, 2);
  canvas.At(0, 0) = 0xFF000001u;
  canvas.At(1, 1) = 0xFF000004u;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With a null buffer GetDIBits copies no pixels and fills in the header instead. biSize has to
  // be set beforehand, as it tells which header is being passed.
  ASSERT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(info.bmiHeader.biWidth, 2);
  EXPECT_EQ(info.bmiHeader.biBitCount, 32);
  info.bmiHeader.biHeight = 2;  // bottom-up: the first row read is the bottom one
  std::uint32_t out[4] = {};
  ASSERT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, out, &info, DIB_RGB_COLORS), 2);
  // Row 1 comes out first, in out[0] and out[1], and row 0 after it. So (1, 1) is found at index 1
  // and (0, 0) at index 2.
  EXPECT_EQ(out[1], 0xFF000004u);
  EXPECT_EQ(out[2], 0xFF000001u);
  std::uint32_t in[4] = {1, 2, 3, 4};
  // The negative height makes the rows of `in` run from the top: in[0] goes to (0, 0) and in[3] to
  // (1, 1).
  info.bmiHeader.biHeight = -2;
  ASSERT_EQ(SetDIBits(canvas.dc, canvas.bitmap, 0, 2, in, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(canvas.At(1, 1), 4u);
  EXPECT_EQ(canvas.At(0, 0), 1u);
}

TEST(GdiDib, DIBitsRefuseHeadersWhoseSizesDoNotFit) {
  DibCanvas canvas(2, 2);
  std::uint32_t rows[4] = {};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biPlanes = 1;
  // Each size breaks a different step of the arithmetic: INT_MIN has no positive counterpart in an
  // int, INT_MAX pixels of four bytes exceed a 32-bit row size, and 0x40000000 * 4 is 2^32, which
  // would wrap to 0.
  const std::pair<LONG, LONG> sizes[] = {{2, INT_MIN}, {INT_MAX, 2}, {0x40000000, -2}};
  for (auto [width, height] : sizes) {
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    EXPECT_EQ(SetDIBits(canvas.dc, canvas.bitmap, 0, 2, rows, &info, DIB_RGB_COLORS), 0) << width << "x" << height;
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, rows, &info, DIB_RGB_COLORS), 0) << width << "x" << height;
  }
}

TEST(GdiDib, BlitsWhoseEdgesLieBeyondTheIntRangeDrawNothing) {
  DibCanvas source(2, 1, true, 0xFF0000AAu), target(4, 1, true, 0x11111111u);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // INT_MAX - 1 + 10 does not fit in an int. An edge that wrapped to a negative number could pass
  // for a visible one, so the test wants success with no pixel changed.
  EXPECT_TRUE(BitBlt(target.dc, INT_MAX - 1, 0, 10, 1, source.dc, 0, 0, SRCCOPY));
  EXPECT_TRUE(StretchBlt(target.dc, 0, 0, INT_MIN, 1, source.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_TRUE(StretchBlt(target.dc, 0, 0, 4, 1, source.dc, INT_MIN, 0, INT_MIN, 1, SRCCOPY));
  EXPECT_TRUE(AlphaBlend(target.dc, INT_MAX, 0, INT_MAX, 1, source.dc, 0, 0, 2, 1, blend));
  // The one call in this group that fails: AlphaBlend refuses a source rectangle that leaves its
  // bitmap, and 1 + INT_MAX is far beyond the width of 2. The copies above are clipped instead.
  EXPECT_FALSE(AlphaBlend(target.dc, 0, 0, 4, 1, source.dc, 1, 0, INT_MAX, 1, blend));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(target.At(x, 0), 0x11111111u) << x;
  // A negative extent still runs back from its start pixel.
  EXPECT_TRUE(StretchBlt(target.dc, 3, 0, -2, 1, source.dc, 0, 0, 2, 1, SRCCOPY));
  // Starting at x 3 with width -2, the copy covers x 3 and x 2 and stops before x 1.
  EXPECT_EQ(target.At(2, 0), 0xFF0000AAu);
  EXPECT_EQ(target.At(3, 0), 0xFF0000AAu);
  EXPECT_EQ(target.At(1, 0), 0x11111111u);
}

TEST(GdiObjects, SelectAnswersThePreviousObjectAndStockObjectsSurviveDelete) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ original = SelectObject(dc, red);
  EXPECT_EQ(original, GetStockObject(WHITE_BRUSH));
  // Puts the white brush back, which frees red for deletion and also shows that red was the one
  // selected.
  EXPECT_EQ(SelectObject(dc, original), red);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_EQ(GetObjectType(red), 0u);
  // Deleting a stock object reports success and changes nothing, as its type on the next line
  // shows.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN));
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  // A memory DC starts with a one-bit bitmap, so compatible bitmaps of it are one-bit too.
  HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
  BITMAP bm{};
  GetObjectW(mono, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateCompatibleBitmap(screen, 8, 8);
  GetObjectW(color, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // A bitmap lives in one DC at a time and cannot be deleted while selected.
  HDC other = CreateCompatibleDC(screen);
  // `first` is the one-bit bitmap the DC began with. Selecting it again is what releases `color`,
  // so that the delete that was just refused succeeds.
  HGDIOBJ first = SelectObject(dc, color);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(SelectObject(other, color), nullptr);
  EXPECT_FALSE(DeleteObject(color));
  SelectObject(dc, first);
  EXPECT_TRUE(DeleteObject(color));
  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  // The first release ended the handle, so there is nothing left for a second one.
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
  DeleteDC(other);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiObjects, DeviceCapsAndSaveRestore) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  // The setting belongs to no single DC: one obtained earlier reports the new value at once. It is
  // put back to 96 so that it does not reach the tests that follow.
  tw::SetLogicalDpi(144);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 144);
  tw::SetLogicalDpi(96);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), tw::ScreenSize().cx);
  // SaveDC answers the depth of the saved states, first 1 and then 2. State 1 holds the defaults,
  // state 2 the colour (1, 2, 3) and the origin (5, 6).
  int saved = SaveDC(screen);
  EXPECT_EQ(saved, 1);
  SetTextColor(screen, RGB(1, 2, 3));
  SetViewportOrgEx(screen, 5, 6, nullptr);
  EXPECT_EQ(SaveDC(screen), 2);
  SetTextColor(screen, RGB(9, 9, 9));
  // -1 means the newest state, so this takes back state 2 and leaves state 1 on the stack. The
  // positive number below names a state by its depth and removes it too.
  EXPECT_TRUE(RestoreDC(screen, -1));
  EXPECT_EQ(GetTextColor(screen), RGB(1, 2, 3));
  EXPECT_TRUE(RestoreDC(screen, saved));
  EXPECT_EQ(GetTextColor(screen), 0u);
  POINT origin{};
  GetViewportOrgEx(screen, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_FALSE(RestoreDC(screen, 1));  // nothing saved any more
  ReleaseDC(nullptr, screen);
}

TEST(GdiDraw, FillFrameAndRectangleAreExact) {
  DibCanvas canvas(6, 6, true, 0xFF123456u);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT fill{1, 1, 3, 3};
  EXPECT_NE(FillRect(canvas.dc, &fill, blue), 0);
  EXPECT_EQ(canvas.At(1, 1), 0x000000FFu);  // fills write no alpha
  EXPECT_EQ(canvas.At(2, 2), 0x000000FFu);
  EXPECT_EQ(canvas.At(3, 3), 0xFF123456u);  // right and bottom edges are exclusive
  RECT frame{0, 0, 6, 6};
  FrameRect(canvas.dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(canvas.At(5, 0), 0x00FFFFFFu);
  EXPECT_EQ(canvas.At(0, 5), 0x00FFFFFFu);
  // The frame is one pixel wide, so it covers row and column 5 but not 4.
  EXPECT_EQ(canvas.At(4, 4), 0xFF123456u);
  // A system colour index + 1 names its brush.
  RECT one{4, 4, 5, 5};
  // The added 1 keeps colour index 0 from being taken for a null brush.
  FillRect(canvas.dc, &one, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
  EXPECT_EQ(GetPixel(canvas.dc, 4, 4), GetSysColor(COLOR_WINDOW));
  // The DC brush paints the DC's colour at the time of the fill.
  HBRUSH dcBrush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  SetDCBrushColor(canvas.dc, RGB(0, 255, 0));
  FillRect(canvas.dc, &one, dcBrush);
  EXPECT_EQ(canvas.At(4, 4), 0x0000FF00u);
  SetDCBrushColor(canvas.dc, RGB(255, 0, 0));
  FillRect(canvas.dc, &one, dcBrush);
  EXPECT_EQ(canvas.At(4, 4), 0x00FF0000u);
  // Rectangle: one-pixel pen border, brush inside.
  DibCanvas shape(5, 5);
  SelectObject(shape.dc, blue);
  SelectObject(shape.dc, GetStockObject(WHITE_PEN));
  // Right and bottom are exclusive, so the border lies in rows and columns 0 and 4 of the 5 x 5
  // canvas.
  Rectangle(shape.dc, 0, 0, 5, 5);
  EXPECT_EQ(shape.At(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(shape.At(4, 4), 0x00FFFFFFu);
  EXPECT_EQ(shape.At(2, 2), 0x000000FFu);
  // Selects blue out so that it is no longer in use when it is deleted.
  SelectObject(shape.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(blue);
}

TEST(GdiDraw, LinesLeaveOutTheirLastPoint) {
  DibCanvas canvas(5, 5);
  SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
  MoveToEx(canvas.dc, 0, 2, nullptr);
  LineTo(canvas.dc, 4, 2);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(x, 2), 0x00FFFFFFu) << x;
  // The end point stays unpainted yet becomes the current position, so a next line starting there
  // paints it exactly once.
  EXPECT_EQ(canvas.At(4, 2), 0u);
  POINT at{};
  GetCurrentPositionEx(canvas.dc, &at);
  EXPECT_EQ(at.x, 4);
}

TEST(GdiDraw, ClippingLimitsEveryDrawing) {
  DibCanvas canvas(8, 8);
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(IntersectClipRect(canvas.dc, 2, 2, 6, 6), SIMPLEREGION);
  // The 4 x 4 square less its 2 x 2 middle leaves a ring one pixel wide. No single rectangle
  // describes it, hence COMPLEXREGION.
  EXPECT_EQ(ExcludeClipRect(canvas.dc, 3, 3, 5, 5), COMPLEXREGION);
  RECT box{};
  EXPECT_EQ(GetClipBox(canvas.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 6);
  RECT all{0, 0, 8, 8};
  FillRect(canvas.dc, &all, white);
  EXPECT_EQ(canvas.At(1, 1), 0u);
  EXPECT_EQ(canvas.At(2, 2), 0x00FFFFFFu);
  EXPECT_EQ(canvas.At(3, 3), 0u);  // the excluded hole
  EXPECT_EQ(canvas.At(6, 6), 0u);
  // A clipped point answers -1 instead of the colour that was asked for.
  EXPECT_EQ(SetPixel(canvas.dc, 0, 0, 0xFF), static_cast<COLORREF>(-1));
  // A selected region is copied and replaces the clipping; null clears it.
  HRGN region = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(SelectClipRgn(canvas.dc, region), SIMPLEREGION);
  DeleteObject(region);
  EXPECT_TRUE(PtVisible(canvas.dc, 0, 0));
  EXPECT_FALSE(PtVisible(canvas.dc, 1, 0));
  // With no clip region the whole surface counts as one rectangle, so the answer is SIMPLEREGION.
  EXPECT_EQ(SelectClipRgn(canvas.dc, nullptr), SIMPLEREGION);
  EXPECT_TRUE(PtVisible(canvas.dc, 7, 7));
}

TEST(GdiDraw, ViewportOriginMovesLogicalCoordinates) {
  DibCanvas canvas(20, 20);
  POINT previous{};
  // The origin ends at (-10 + 1, -5 + 1) = (-9, -4). A device coordinate is the logical one plus
  // the origin, so logical (10, 5) is device (1, 1).
  SetViewportOrgEx(canvas.dc, -10, -5, &previous);
  OffsetViewportOrgEx(canvas.dc, 1, 1, nullptr);
  RECT r{10, 5, 12, 6};  // device (1, 1) to (3, 2)
  FillRect(canvas.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(canvas.At(1, 1), 0x00FFFFFFu);
  EXPECT_EQ(canvas.At(2, 1), 0x00FFFFFFu);
  EXPECT_EQ(canvas.At(3, 1), 0u);
  EXPECT_EQ(GetPixel(canvas.dc, 10, 5), RGB(255, 255, 255));
  RECT clip{};
  GetClipBox(canvas.dc, &clip);
  // The clip box is given in logical coordinates: device 0 less the origin -9 is 9, and 0 less -4
  // is 4.
  EXPECT_EQ(clip.left, 9);
  EXPECT_EQ(clip.top, 4);
}

TEST(GdiDraw, OffscreenBufferDrawsInTargetCoordinatesAndCopiesBack) {
  DibCanvas target(120, 80);
  HDC memory = CreateCompatibleDC(target.dc);
  HBITMAP buffer = CreateCompatibleBitmap(target.dc, 100, 50);
  HGDIOBJ old = SelectObject(memory, buffer);
  // The 100 x 50 buffer now answers to the coordinates x 10 to 109 and y 20 to 69 of the target,
  // so the same drawing code serves either DC.
  SetViewportOrgEx(memory, -10, -20, nullptr);
  EXPECT_EQ(SetPixel(memory, 10, 20, RGB(255, 255, 255)), RGB(255, 255, 255));  // the buffer's corner
  SetPixel(memory, 109, 69, RGB(0, 255, 0));
  // The source position is logical in the memory DC as well, so it is again (10, 20) and not (0,
  // 0).
  EXPECT_TRUE(BitBlt(target.dc, 10, 20, 100, 50, memory, 10, 20, SRCCOPY));
  EXPECT_EQ(target.At(10, 20), 0x00FFFFFFu);
  EXPECT_EQ(target.At(109, 69), 0x0000FF00u);
  EXPECT_EQ(target.At(9, 20), 0u);
  // The buffer has to leave the DC before it can be deleted.
  SelectObject(memory, old);
  DeleteObject(buffer);
  DeleteDC(memory);
}

TEST(GdiRegion, CombineModesAndQueries) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  // CombineRgn writes into a region that already exists, so an empty one is made first and
  // overwritten in each round.
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  RECT box{};
  // The squares overlap from (5, 5) to (10, 10). XOR leaves that part out, so (7, 7) is outside
  // while (2, 2), in `a` alone, is inside. RGN_COPY takes `a` and ignores `b`.
  struct Case {
    int mode, complexity;
    POINT inside, outside;
    RECT box;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5}, {4, 4}, {5, 5, 10, 10}},
      {RGN_OR, COMPLEXREGION, {14, 14}, {12, 2}, {0, 0, 15, 15}},
      {RGN_XOR, COMPLEXREGION, {2, 2}, {7, 7}, {0, 0, 15, 15}},
      {RGN_DIFF, COMPLEXREGION, {9, 2}, {7, 7}, {0, 0, 10, 10}},
      {RGN_COPY, SIMPLEREGION, {0, 0}, {10, 10}, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.complexity) << c.mode;
    EXPECT_TRUE(PtInRegion(out, c.inside.x, c.inside.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(out, c.outside.x, c.outside.y)) << c.mode;
    EXPECT_EQ(GetRgnBox(out, &box), c.complexity);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(box.bottom, c.box.bottom);
  }
  // A region less itself is empty, which has an answer of its own and is not an error.
  EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
  EXPECT_TRUE(SetRectRgn(out, 1, 1, 2, 2));
  EXPECT_EQ(GetRgnBox(out, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 2);
  // Two halves make the same region as the whole.
  HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
  CombineRgn(out, left, right, RGN_OR);
  EXPECT_EQ(GetRgnBox(out, &box), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(out, a));
  for (HRGN h : {a, b, out, left, right}) DeleteObject(h);
}

TEST(GdiRegion, RoundRectRegionRoundsItsCornersOnly) {
  // A window outline: top corners rounded by an 11-pixel ellipse, the bottom ones squared off.
  HRGN round = CreateRoundRectRgn(0, 0, 100, 50, 11, 11);
  RECT box{};
  EXPECT_EQ(GetRgnBox(round, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 100);
  EXPECT_EQ(box.bottom, 50);
  // Row 0 runs from x 3 to x 96, and 3 + 96 = 99 shows that both upper corners are cut alike.
  // (100, 25) and (50, 50) lie just past the exclusive right and bottom edges.
  struct Point {
    int x, y;
    bool inside;
  } points[] = {{0, 0, false},  {2, 0, false},  {3, 0, true},   {96, 0, true},  {97, 0, false},
                {0, 25, true},  {99, 25, true}, {100, 25, false}, {0, 49, false}, {50, 49, true},
                {50, 50, false}};
  for (const Point& p : points) EXPECT_EQ(PtInRegion(round, p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
  // The strip from y 40 contains both lower corners whole, so joining it squares them and leaves
  // the upper ones round. Its handle is a source and the destination of the same call.
  HRGN outline = CreateRectRgn(0, 40, 100, 50);
  ASSERT_NE(CombineRgn(outline, round, outline, RGN_OR), ERROR);
  EXPECT_TRUE(PtInRegion(outline, 0, 49));
  EXPECT_TRUE(PtInRegion(outline, 99, 49));
  EXPECT_FALSE(PtInRegion(outline, 0, 0));

  // Without a corner it is the rectangle; a corner wider than the rectangle is clamped to it,
  // and swapped edges are put in order.
  HRGN square = CreateRoundRectRgn(0, 0, 10, 10, 0, 0), plain = CreateRectRgn(0, 0, 10, 10);
  EXPECT_TRUE(EqualRgn(square, plain));
  // The edges are ordered to 0 and 10 and the corner of 100 is cut to 10, which makes a disc in a
  // 10 x 10 square: the middles of its sides are inside and its corners outside.
  HRGN disc = CreateRoundRectRgn(10, 10, 0, 0, 100, 100);
  EXPECT_TRUE(PtInRegion(disc, 5, 0));
  EXPECT_TRUE(PtInRegion(disc, 9, 5));
  EXPECT_FALSE(PtInRegion(disc, 0, 0));
  EXPECT_FALSE(PtInRegion(disc, 9, 9));
  for (HRGN h : {round, outline, square, plain, disc}) DeleteObject(h);
}

TEST(GdiBlit, RasterOperationsPerPixel) {
  // With S = 0xFF00FF00, D = 0x0000F0F0 and a red brush P, SRCINVERT is S ^ D = 0xFF000FF0,
  // SRCERASE is S & ~D = 0xFF000F00 and PATINVERT is P ^ D = 0x00FFF0F0. The operations that read
  // no source leave the top byte zero, so DSTINVERT gives 0x00FF0F0F and not 0xFFFF0F0F.
  struct Case {
    DWORD rop;
    std::uint32_t expected;
  } cases[] = {
      {SRCCOPY, 0xFF00FF00u},   {SRCPAINT, 0xFF00FFF0u},         {SRCAND, 0x0000F000u},
      {SRCINVERT, 0xFF000FF0u}, {NOTSRCCOPY, 0x00FF00FFu},       {DSTINVERT, 0x00FF0F0Fu},
      {BLACKNESS, 0x00000000u}, {WHITENESS, 0x00FFFFFFu},        {PATCOPY, 0x00FF0000u},
      {PATINVERT, 0x00FFF0F0u}, {SRCERASE, 0xFF000F00u},
  };
  for (const Case& c : cases) {
    DibCanvas src(2, 2, true, 0xFF00FF00u);
    DibCanvas dst(2, 2, true, 0x0000F0F0u);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dst.dc, red);
    // These five need no source, so they go through PatBlt; the rest are given src.dc.
    BOOL ok = c.rop == PATCOPY || c.rop == PATINVERT || c.rop == DSTINVERT || c.rop == BLACKNESS || c.rop == WHITENESS
                  ? PatBlt(dst.dc, 0, 0, 1, 1, c.rop)
                  : BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop);
    EXPECT_TRUE(ok);
    EXPECT_EQ(dst.At(0, 0), c.expected) << std::hex << c.rop;
    // The blit is one pixel in size, so its neighbours must keep the old value.
    EXPECT_EQ(dst.At(1, 1), 0x0000F0F0u);
    SelectObject(dst.dc, old);
    DeleteObject(red);
  }
}

TEST(GdiBlit, CopiesWithOffsetsAndClipsAtTheSourceEdge) {
  DibCanvas src(3, 3);
  // Each word is different in both its top and its low byte, 0x08000008 for the last, so a shifted
  // copy or a lost alpha byte is noticed.
  for (int i = 0; i < 9; ++i) src.bits[i] = 0x01000000u * i + i;
  DibCanvas dst(4, 4, false, 0xEEu);
  // The source has only columns and rows 1 and 2 left from (1, 1), one less than the 3 asked for.
  EXPECT_TRUE(BitBlt(dst.dc, 1, 1, 3, 3, src.dc, 1, 1, SRCCOPY));
  EXPECT_EQ(dst.At(1, 1), src.At(1, 1));
  EXPECT_EQ(dst.At(2, 2), src.At(2, 2));
  EXPECT_EQ(dst.At(3, 3), 0xEEu);  // beyond the source: untouched
  EXPECT_EQ(dst.At(0, 0), 0xEEu);
}

// Plain copies take whole rows at a time; each pixel must still land where the per-pixel rule
// puts it: inside the clip and the destination surface, from inside the source bitmap.
TEST(GdiBlit, CopiesRespectTheClipAndBothSurfaceEdgesInEitherRowOrder) {
  // x, y, w and h are the destination rectangle, sx and sy the source start; several reach past an
  // edge on purpose. With x = -2 and sx = 0, the first visible column takes source column 0 + 0 -
  // (-2) = 2. With sx = 6 on a source 5 wide, nothing is copied.
  struct Case {
    int x, y, w, h, sx, sy;
    bool srcTopDown, dstTopDown, clipped;
  } cases[] = {
      {0, 0, 5, 4, 0, 0, true, true, false},  {-2, 1, 6, 6, 0, 0, true, false, false},
      {3, 2, 6, 6, -1, -2, false, true, true}, {1, -1, 5, 5, 2, 1, false, false, true},
      {4, 4, 3, 3, 4, 3, true, true, true},    {0, 0, 6, 5, 6, 0, true, true, false},
      {0, 0, 6, 5, 1, 1, false, true, false},
  };
  constexpr int kSrcW = 5, kSrcH = 4, kDstW = 6, kDstH = 5;
  // The source words below have 0xFF in their top byte, so none of them can be mistaken for this
  // value.
  constexpr std::uint32_t kUntouched = 0xEEu;
  for (const Case& c : cases) {
    DibCanvas src(kSrcW, kSrcH, c.srcTopDown);
    // Each word tells its own position: (3, 2) is 0xFF000203, so a mismatch shows where the pixel
    // came from.
    for (int y = 0; y < kSrcH; ++y)
      for (int x = 0; x < kSrcW; ++x) src.At(x, y) = 0xFF000000u | (y << 8) | x;
    DibCanvas dst(kDstW, kDstH, c.dstTopDown, kUntouched);
    // Two visible bands with a gap between them.
    HRGN clip = CreateRectRgn(0, 0, kDstW, 2);
    // The visible part is rows 0 and 1 in full and rows 3 and 4 from x 1. Row 2 and the left end
    // of the lower band are hidden, so a row copy has to skip a whole row and also start late in
    // others.
    HRGN lower = CreateRectRgn(1, 3, kDstW, kDstH);
    CombineRgn(clip, clip, lower, RGN_OR);
    // The DC takes a copy of the region, so `clip` can still answer PtInRegion below and is
    // deleted separately.
    if (c.clipped) SelectClipRgn(dst.dc, clip);
    EXPECT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, SRCCOPY));
    for (int y = 0; y < kDstH; ++y)
      for (int x = 0; x < kDstW; ++x) {
        // Works back from a destination pixel to the source pixel that belongs there, one by one
        // and apart from the code under test.
        const int sx = c.sx + x - c.x, sy = c.sy + y - c.y;
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        const bool fromSource = sx >= 0 && sx < kSrcW && sy >= 0 && sy < kSrcH;
        const bool visible = !c.clipped || PtInRegion(clip, x, y);
        const std::uint32_t expected = inside && fromSource && visible ? src.At(sx, sy) : kUntouched;
        EXPECT_EQ(dst.At(x, y), expected) << "case " << (&c - cases) << " at " << x << "," << y;
      }
    DeleteObject(lower);
    DeleteObject(clip);
  }
}

TEST(GdiBlit, StretchNearestDoublesAndHalves) {
  DibCanvas src(2, 2);
  src.At(0, 0) = 1;
  src.At(1, 0) = 2;
  src.At(0, 1) = 3;
  src.At(1, 1) = 4;
  DibCanvas big(4, 4);
  SetStretchBltMode(big.dc, COLORONCOLOR);
  // A destination pixel takes the source pixel under its centre. Column 1 has its centre at 1.5 *
  // 2 / 4 = 0.75, in source column 0, and column 2 at 1.25, in source column 1.
  EXPECT_TRUE(StretchBlt(big.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  const std::uint32_t expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(big.At(x, y), expected[y][x]) << x << "," << y;
  DibCanvas small(1, 1);
  EXPECT_TRUE(StretchBlt(small.dc, 0, 0, 1, 1, big.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(small.At(0, 0), 4u);  // the centre of the one pixel falls on the source's (2, 2)
  // Opposite signs mirror.
  DibCanvas mirrored(2, 1);
  // Width -2 from x 1 runs leftwards, so source column 0 lands at x 1 and source column 1 at x 0.
  StretchBlt(mirrored.dc, 1, 0, -2, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(mirrored.At(0, 0), 2u);
  EXPECT_EQ(mirrored.At(1, 0), 1u);
}

TEST(GdiBlit, AlphaBlendPremultipliedAndConstantAlpha) {
  // A premultiplied source is added to the destination scaled by 255 less the source alpha. For
  // half red over blue, alpha 0x80 leaves 127 of 255: blue becomes 0x7F, red stays 0x80, and alpha
  // is 0x80 + 0x7F = 0xFF. A constant alpha of 128 first scales the source, so 0x80 becomes 128 *
  // 128 / 255, about 64 or 0x40.
  struct Case {
    std::uint32_t source, destination;
    BYTE constantAlpha, format;
    std::uint32_t expected;
  } cases[] = {
      {0xFF102030u, 0xFFFFFFFFu, 255, AC_SRC_ALPHA, 0xFF102030u},  // opaque source replaces
      {0x00000000u, 0xFF405060u, 255, AC_SRC_ALPHA, 0xFF405060u},  // transparent source keeps
      {0x80800000u, 0xFF0000FFu, 255, AC_SRC_ALPHA, 0xFF80007Fu},  // half red over blue
      {0xFF000000u, 0xFFFFFFFFu, 128, AC_SRC_ALPHA, 0xFF7F7F7Fu},  // black at half over white
      {0x80808080u, 0x00000000u, 128, AC_SRC_ALPHA, 0x40404040u},  // constant alpha scales every byte
      {0xFFFFFFFFu, 0x00000000u, 128, 0, 0x80808080u},             // no per-pixel alpha: plain mix
      {0x00FF0000u, 0x000000FFu, 255, 0, 0x00FF0000u},
      {0x10FFFFFFu, 0xFF000000u, 255, AC_SRC_ALPHA, 0xFFFFFFFFu},  // sums above 255 saturate
  };
  for (const Case& c : cases) {
    DibCanvas src(1, 1, true, c.source);
    DibCanvas dst(1, 1, true, c.destination);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constantAlpha, c.format};
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, blend));
    EXPECT_EQ(dst.At(0, 0), c.expected) << std::hex << c.source << " over " << c.destination;
  }
}

TEST(GdiBlit, AlphaBlendRefusesSourcesOutsideTheBitmap) {
  DibCanvas src(2, 2, true, 0xFF000000u);
  DibCanvas dst(4, 4);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // A 2 x 2 source from (1, 1) ends at 3, past the bitmap's edge at 2. The call fails as a whole
  // and does not blend the part that exists.
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 1, 1, 2, 2, blend));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // AC_SRC_OVER, which is 0, is the only blend operation there is, so 1 is refused although the
  // rectangles fit.
  BLENDFUNCTION badOp{1, 0, 255, AC_SRC_ALPHA};
  EXPECT_FALSE(GdiAlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, badOp));
  // Stretching while blending picks the nearest source pixel.
  src.At(1, 1) = 0xFF0000FFu;
  EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, blend));
  // Each source pixel covers a 2 x 2 block: (3, 3) falls in that of source (1, 1), while (1, 1)
  // still belongs to source (0, 0).
  EXPECT_EQ(dst.At(3, 3), 0xFF0000FFu);
  EXPECT_EQ(dst.At(1, 1), 0xFF000000u);
}

TEST(GdiBlit, TransparentBltSkipsTheColourKey) {
  DibCanvas src(2, 1);
  src.At(0, 0) = 0xFFFF00FFu;  // magenta (alpha ignored by the key)
  src.At(1, 0) = 0x00123456u;
  DibCanvas dst(4, 1, true, 0x00AAAAAAu);
  // The two source pixels are doubled to four. The key pixel covers x 0 and 1, which keep the
  // destination's colour, and the other pixel covers x 2 and 3.
  EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
  EXPECT_EQ(dst.At(0, 0), 0x00AAAAAAu);
  EXPECT_EQ(dst.At(1, 0), 0x00AAAAAAu);
  EXPECT_EQ(dst.At(2, 0), 0x00123456u);
  EXPECT_EQ(dst.At(3, 0), 0x00123456u);
  // A source 3 wide does not fit a bitmap 2 wide, and the call fails instead of clipping.
  EXPECT_FALSE(TransparentBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 3, 1, 0));
}

TEST(GdiDc, WindowDcOfAnUnknownWindowIsAScreenSurface) {
  HDC dc = GetDC(reinterpret_cast<HWND>(0x1234));
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), reinterpret_cast<HWND>(0x1234));
  RECT box{};
  GetClipBox(dc, &box);
  EXPECT_EQ(box.right, tw::ScreenSize().cx);
  // A window DC takes no bitmap.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
  EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
  DeleteObject(bitmap);
  // The release succeeds with a null window although the DC was obtained for another, so it goes
  // by the DC handle.
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
}

TEST(GdiDc, WindowSurfaceProviderGivesTheWindowItsPixels) {
  DibCanvas surface(10, 10);
  HWND window = reinterpret_cast<HWND>(0x42);
  // Answers false for other windows. GetDC asks for the client area, so `whole` is false and
  // client (0, 0) lands on (2, 3) of the surface, with 5 x 5 pixels to draw on.
  tw::SetWindowSurfaceProvider([&](HWND w, bool whole, tw::WindowSurface* s) {
    if (w != window) return false;
    s->bitmap = surface.bitmap;
    s->origin = whole ? POINT{0, 0} : POINT{2, 3};
    s->size = whole ? SIZE{10, 10} : SIZE{5, 5};
    return true;
  });
  HDC client = GetDC(window);
  SetPixel(client, 0, 0, RGB(255, 255, 255));
  EXPECT_EQ(surface.At(2, 3), 0x00FFFFFFu);
  EXPECT_EQ(SetPixel(client, 5, 0, 0), static_cast<COLORREF>(-1));  // outside the client area
  ReleaseDC(window, client);
  // The provider holds references to this test's locals, so it has to be removed before they go
  // out of scope.
  tw::SetWindowSurfaceProvider(nullptr);
}

}  // namespace
