#include <gtest/gtest.h>

#include <vector>

#include "ombrixlib/YDC.h"
#include "ombrixlib/YDCT.h"
#include "platform/testing/GdiTesting.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

// A memory DC over a white bitmap of its own.
struct Canvas {
  Canvas(int width, int height) : dc(::CreateCompatibleDC(nullptr)), w(width), h(height) {
    bitmap = ::CreateCompatibleBitmap(dc, width, height);
    old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    HBRUSH white = ::CreateSolidBrush(kWhite);
    ::FillRect(dc, &all, white);
    ::DeleteObject(white);
  }
  ~Canvas() {
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
  }
  // The points that are not white.
  std::vector<POINT> Painted() const {
    std::vector<POINT> points;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (::GetPixel(dc, x, y) != kWhite) points.push_back({x, y});
    return points;
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  int w, h;
};

TEST(YDCTTest, TheWrapperDeletesTheDcItHoldsUnlessDetached) {
  HDC held = ::CreateCompatibleDC(nullptr);
  { YDCT<1> dc(held); }
  EXPECT_FALSE(::DeleteDC(held));  // gone with the wrapper

  HDC kept = ::CreateCompatibleDC(nullptr);
  {
    YDCT<1> dc(kept);
    EXPECT_EQ(dc.Detach(), kept);
    EXPECT_TRUE(dc.IsNull());
  }
  EXPECT_TRUE(::DeleteDC(kept));

  // Attach and CreateCompatibleDC replace, deleting the DC held before.
  HDC first = ::CreateCompatibleDC(nullptr);
  YDCT<1> dc(first);
  dc.CreateCompatibleDC(nullptr);
  EXPECT_FALSE(dc.IsNull());
  EXPECT_FALSE(::DeleteDC(first));
  // Create replaces the same way; the display is the one device here.
  HDC second = dc.GetHandle();
  EXPECT_NE(dc.Create(u"DISPLAY", nullptr, nullptr, nullptr), nullptr);
  EXPECT_FALSE(::DeleteDC(second));
  EXPECT_EQ(dc.Create(u"Some Printer", u"Some Printer", nullptr, nullptr), nullptr);
  EXPECT_TRUE(dc.IsNull());
  dc.CreateCompatibleDC(nullptr);
  dc.Destroy();
  EXPECT_TRUE(!dc);
}

TEST(YDCTTest, HoldersSelectTheirObjectAndPutThePreviousOneBack) {
  Canvas canvas(4, 4);
  HGDIOBJ originalBrush = ::GetCurrentObject(canvas.dc, OBJ_BRUSH);
  HGDIOBJ originalPen = ::GetCurrentObject(canvas.dc, OBJ_PEN);
  HGDIOBJ made[3] = {};
  {
    YBrushT brush;
    brush.CreateSolidBrush(kRed);
    EXPECT_EQ(brush.SelectObject(canvas.dc), originalBrush);
    EXPECT_EQ(::GetCurrentObject(canvas.dc, OBJ_BRUSH), brush.GetHandle());
    YPenT pen;
    HPEN firstPen = pen.CreatePen(kRed);
    pen.SelectObject(canvas.dc);
    EXPECT_EQ(::GetCurrentObject(canvas.dc, OBJ_PEN), firstPen);
    // Re-creating a selected pen deselects it before deleting it.
    pen.CreatePen(kBlue);
    EXPECT_EQ(::GetCurrentObject(canvas.dc, OBJ_PEN), originalPen);
    EXPECT_EQ(::GetObjectType(firstPen), 0u);  // deleted, not leaked
    pen.SelectObject(canvas.dc);
    YDCT<1> wrapper(canvas.dc);
    EXPECT_EQ(wrapper.GetCurrentPen(), pen.GetHandle());
    wrapper.Detach();
    YBitmapT bitmap;
    bitmap.CreateBitmap(8, 8);
    made[0] = brush.GetHandle();
    made[1] = pen.GetHandle();
    made[2] = bitmap.GetHandle();
  }
  EXPECT_EQ(::GetCurrentObject(canvas.dc, OBJ_BRUSH), originalBrush);
  EXPECT_EQ(::GetCurrentObject(canvas.dc, OBJ_PEN), originalPen);
  for (HGDIOBJ object : made) EXPECT_EQ(::GetObjectType(object), 0u);

  // A clipping region holder: GetClipRgn of an unclipped DC leaves it empty.
  YDCT<1> wrapper(canvas.dc);
  YRgnT<1> region;
  EXPECT_EQ(wrapper.GetClipRgn(region), 0);
  EXPECT_TRUE(region.IsNull());
  region.CreateRectRgn(0, 0, 2, 2);
  region.SelectObject(canvas.dc);
  YRgnT<1> copy;
  EXPECT_EQ(wrapper.GetClipRgn(copy), 1);
  EXPECT_FALSE(copy.IsNull());
  EXPECT_TRUE(region.Deselect());
  EXPECT_EQ(wrapper.GetClipRgn(copy), 0);
  wrapper.Detach();
}

TEST(YDCTTest, SolidAndThreeDimensionalRectanglesPaintOnlyTheirPixels) {
  Canvas canvas(12, 12);
  YDCT<1> dc(canvas.dc);
  dc.Draw3dRect(0, 0, 10, 10, kRed, kBlue);
  for (const POINT& p : canvas.Painted()) {
    EXPECT_TRUE(p.x == 0 || p.x == 9 || p.y == 0 || p.y == 9) << p.x << "," << p.y;
  }
  EXPECT_EQ(::GetPixel(canvas.dc, 0, 0), kRed);
  EXPECT_EQ(::GetPixel(canvas.dc, 9, 9), kBlue);
  EXPECT_EQ(::GetPixel(canvas.dc, 9, 0), kBlue);
  EXPECT_EQ(::GetPixel(canvas.dc, 0, 9), kBlue);
  EXPECT_EQ(canvas.Painted().size(), 36u);
  // The background colour is given back.
  EXPECT_EQ(dc.GetBkColor(), kWhite);
  dc.Detach();
}

TEST(YDCTTest, RegionsAreFramedInsideTheirEdgeAndInvertedOrPaintedWhole) {
  Canvas canvas(14, 14);
  YDCT<1> dc(canvas.dc);
  YRgnT<1> region;
  region.CreateRectRgn(2, 2, 12, 12);
  HBRUSH red = ::CreateSolidBrush(kRed);
  EXPECT_TRUE(dc.FrameRgn(region.GetHandle(), red, 2, 1));
  // Two columns on the left and right, one row at the top and bottom, all inside the region.
  for (const POINT& p : canvas.Painted()) {
    EXPECT_TRUE(p.x >= 2 && p.x < 12 && p.y >= 2 && p.y < 12) << p.x << "," << p.y;
    EXPECT_TRUE(p.x < 4 || p.x >= 10 || p.y == 2 || p.y == 11) << p.x << "," << p.y;
  }
  EXPECT_EQ(canvas.Painted().size(), 10u * 10u - 6u * 8u);
  // Inverting twice gives the picture back; painting uses the DC's brush.
  EXPECT_TRUE(dc.InvertRgn(region.GetHandle()));
  EXPECT_EQ(::GetPixel(canvas.dc, 6, 6), 0u);
  EXPECT_TRUE(dc.InvertRgn(region.GetHandle()));
  EXPECT_EQ(canvas.Painted().size(), 52u);
  HGDIOBJ old = ::SelectObject(canvas.dc, red);
  EXPECT_TRUE(dc.PaintRgn(region.GetHandle()));
  ::SelectObject(canvas.dc, old);
  EXPECT_EQ(canvas.Painted().size(), 100u);
  EXPECT_FALSE(dc.FrameRgn(nullptr, red, 1, 1));
  ::DeleteObject(red);

  // A clipping region moves with OffsetClipRgn.
  region.SelectObject(canvas.dc);
  EXPECT_EQ(dc.OffsetClipRgn(SIZE{1, 1}), SIMPLEREGION);
  RECT box{};
  dc.GetClipBox(&box);
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.bottom, 13);
  region.Deselect();
  dc.Detach();
}

TEST(YDCTTest, DraggingTheSameRectangleTwiceLeavesNothingDrawn) {
  Canvas canvas(40, 40);
  YDCT<1> dc(canvas.dc);
  RECT rect{5, 5, 30, 30};
  SIZE size{3, 3};
  dc.DrawDragRect(&rect, size, nullptr, size);
  EXPECT_FALSE(canvas.Painted().empty());
  EXPECT_EQ(::GetPixel(canvas.dc, 15, 15), kWhite);  // the inside stays
  // Moved: the old frame is erased, the new one drawn.
  RECT moved{8, 8, 33, 33};
  dc.DrawDragRect(&moved, size, &rect, size);
  EXPECT_EQ(::GetPixel(canvas.dc, 5, 5), kWhite);
  dc.DrawDragRect(&moved, size, &moved, size);
  dc.DrawDragRect(&moved, size, nullptr, size);
  EXPECT_TRUE(canvas.Painted().empty());
  dc.Detach();
}

TEST(YDCTTest, TextOfLengthMinusOneIsTheWholeText) {
  tw::testing::ScopedTestFont font;
  Canvas whole(60, 20), explicitLength(60, 20), part(60, 20);
  YDCT<1> a(whole.dc), b(explicitLength.dc), c(part.dc);
  EXPECT_TRUE(a.TextOutW(0, 0, u"abc", -1));
  b.TextOutW(0, 0, u"abc", 3);
  c.TextOutW(0, 0, u"abc", 1);
  EXPECT_EQ(whole.Painted().size(), explicitLength.Painted().size());
  EXPECT_GT(whole.Painted().size(), part.Painted().size());
  SIZE full{}, one{};
  a.GetTextExtent(u"abc", -1, &full);
  a.GetTextExtent(u"abc", 1, &one);
  EXPECT_GT(full.cx, one.cx);
  a.Detach();
  b.Detach();
  c.Detach();
}

TEST(YDCTTest, HimetricSizesFollowTheDevicesPixelsPerInch) {
  YDCT<1> dc(::CreateCompatibleDC(nullptr));
  EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
  SIZE size{96, 96};
  dc.DPtoHIMETRIC(&size);
  EXPECT_EQ(size.cx, 2540);
  EXPECT_EQ(size.cy, 2540);
  dc.HIMETRICtoDP(&size);
  EXPECT_EQ(size.cx, 96);
  // One logical unit is one pixel here, so the logical forms agree with the device ones.
  SIZE logical{48, 24};
  EXPECT_TRUE(dc.LPtoDP(&logical));
  EXPECT_EQ(logical.cx, 48);
  dc.LPtoHIMETRIC(&logical);
  EXPECT_EQ(logical.cx, 1270);
  EXPECT_EQ(logical.cy, 635);
  dc.HIMETRICtoLP(&logical);
  EXPECT_EQ(logical.cx, 48);
  EXPECT_EQ(logical.cy, 24);

  tw::SetLogicalDpi(120);
  SIZE scaled{120, 60};
  dc.DPtoHIMETRIC(&scaled);
  tw::SetLogicalDpi(96);
  EXPECT_EQ(scaled.cx, 2540);
  EXPECT_EQ(scaled.cy, 1270);

  // Without a DC the extents cannot be read.
  YDCT<1> none;
  SIZE untouched{5, 5};
  EXPECT_FALSE(none.DPtoLP(&untouched));
  EXPECT_EQ(untouched.cx, 5);
  // The common controls' shadow text is not at hand here: nothing is drawn and 0 comes back.
  RECT box{0, 0, 10, 10};
  EXPECT_EQ(dc.DrawShadowText(u"a", 1, &box, 0, 0, 0, 1, 1), 0);
}

TEST(YDCTest, AMemoryDcDrawsInTheTargetsCoordinatesAndCopiesItsRectangleBack) {
  Canvas target(120, 80);
  RECT rect{10, 20, 110, 70};
  HGDIOBJ madeDc = nullptr, madeBitmap = nullptr;
  {
    YMemoryDC memory(target.dc, rect);
    madeDc = memory.GetHandle();
    madeBitmap = memory.m_bitmap.GetHandle();
    memory.FillSolidRect(&rect, kBlue);
    memory.FillSolidRect(10, 20, 1, 1, kRed);
    EXPECT_EQ(target.Painted().size(), 0u);  // nothing reaches the target before the copy
  }
  EXPECT_EQ(::GetPixel(target.dc, 10, 20), kRed);
  EXPECT_EQ(::GetPixel(target.dc, 109, 69), kBlue);
  EXPECT_EQ(::GetPixel(target.dc, 9, 20), kWhite);
  EXPECT_EQ(::GetPixel(target.dc, 110, 69), kWhite);
  EXPECT_EQ(target.Painted().size(), 100u * 50u);
  EXPECT_EQ(::GetObjectType(madeDc), 0u);
  EXPECT_EQ(::GetObjectType(madeBitmap), 0u);
}

TEST(YDCTest, ADibSurfaceKeepsRowsBottomUpWithRedInTheThirdByte) {
  YMemDC never;
  never.Destroy();
  EXPECT_FALSE(never.IsCreated());

  YMemDC surface;
  ASSERT_TRUE(surface.Create(4, 3));
  EXPECT_TRUE(surface.IsCreated());
  ASSERT_NE(surface.GetBitsPtr(), nullptr);
  surface.SetPixel(0, 0, kRed);
  EXPECT_EQ(surface.GetBitsPtr()[2 * 4], 0xFF0000u);
  EXPECT_EQ(surface.GetPixel(0, 0), kRed);
  surface.SetPixel(3, 2, 0x123456);
  EXPECT_EQ(surface.GetBitsPtr()[3], 0x563412u);
  EXPECT_EQ(::GetPixel(surface.GetHdc(), 3, 2), 0x123456u);
  HGDIOBJ section = ::GetCurrentObject(surface.GetHdc(), OBJ_BITMAP);
  surface.Destroy();
  EXPECT_FALSE(surface.IsCreated());
  EXPECT_EQ(::GetObjectType(section), 0u);
}

TEST(YDCTest, TransparentBltOfMinusOneCopiesAtTheSourceSize) {
  Canvas source(6, 4), target(20, 20);
  RECT all{0, 0, 6, 4};
  HBRUSH red = ::CreateSolidBrush(kRed);
  ::FillRect(source.dc, &all, red);
  ::DeleteObject(red);
  ::SetPixel(source.dc, 0, 0, kBlue);  // the transparent colour
  EXPECT_TRUE(YGdi::TransparentBlt(target.dc, 2, 2, -1, -1, source.dc, 0, 0, 6, 4, kBlue));
  EXPECT_EQ(target.Painted().size(), 6u * 4u - 1u);
  EXPECT_EQ(::GetPixel(target.dc, 2, 2), kWhite);
  EXPECT_EQ(::GetPixel(target.dc, 7, 5), kRed);
}

TEST(YDCTest, ClientAndPaintDcsGiveTheirDcBackInsteadOfDeletingIt) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  {
    YClientDC client(window);
    EXPECT_FALSE(client.IsNull());
    EXPECT_EQ(client.GetWindowHandle(), window);
  }
  {
    YWindowDC whole(window);
    EXPECT_FALSE(whole.IsNull());
  }
  ::InvalidateRect(window, nullptr, TRUE);
  {
    YPaintDC paint(window);
    EXPECT_EQ(paint.m_ps.rcPaint.right, 50);
  }
  DestroyWindow(window);
}

}  // namespace
