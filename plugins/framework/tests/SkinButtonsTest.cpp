// Skin buttons pressed, toggled and painted from their slices, and nine-patch frames, as pixels.
#include <gtest/gtest.h>

#include "framework/SkinButtons.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

constexpr DWORD kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu,
                kYellow = 0xFFFFFF00u, kMagenta = 0xFFFF00FFu;

// Builds a one-colour image, so that a pixel read back from a canvas tells which slice was painted
// there. The bitmap is moved into the image, which owns it from then on.
TPngImage Solid(int width, int height, DWORD colour) {
  auto bitmap = std::make_unique<TBitmap>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap->ScanLine(y)[x] = colour;
  TPngImage image;
  image.Assign(std::move(bitmap));
  return image;
}

TEST(SkinButtons, NinePatchCornersKeepTheirSizeAndTheRestStretches) {
  tw::testing::ScopedPlatformRoot root;
  // Each slice kind has its own colour, and the edges and the centre are one pixel long where they
  // must stretch. On the 10 by 8 canvas the 2-pixel corners leave 6 by 4 pixels for the centre.
  const TPngImage corner = Solid(2, 2, kRed), edgeH = Solid(1, 2, kGreen), edgeV = Solid(2, 1, kBlue),
                  centre = Solid(1, 1, kWhite);
  TBitmap canvas(10, 8);
  // The slices are passed row by row: top left, top, top right, then left, centre, right, then the
  // bottom row. The same corner and edge images serve opposite sides.
  DrawNinePatch(canvas.Canvas(), RECT{0, 0, 10, 8}, corner, edgeH, corner, edgeV, centre, edgeV, corner, edgeH, corner);
  struct Pixel {
    int x, y;
    DWORD colour;
  } pixels[] = {{0, 0, kRed},  {1, 1, kRed},   {5, 0, kGreen}, {9, 1, kRed},  {0, 4, kBlue},
                {5, 4, kWhite}, {9, 4, kBlue}, {0, 7, kRed},   {5, 7, kGreen}, {8, 6, kRed}};
  for (const Pixel& p : pixels) EXPECT_EQ(canvas.ScanLine(p.y)[p.x], p.colour) << p.x << "," << p.y;

  // Smaller than the corners: they still draw whole, the rest has no room.
  TBitmap small(3, 3);
  // Two corners need 4 pixels but only 3 are there, so they overlap; both outermost pixels must
  // still be red.
  DrawNinePatch(small.Canvas(), RECT{0, 0, 3, 3}, corner, edgeH, corner, edgeV, centre, edgeV, corner, edgeH, corner);
  EXPECT_EQ(small.ScanLine(0)[0], kRed);
  EXPECT_EQ(small.ScanLine(2)[2], kRed);

  TBitmap framed(10, 8);
  // The excluded rectangle covers x 4 to 5 and y 3 to 4. Pixel (5,4) lies inside and keeps the
  // bitmap's initial 0, while (5,2) lies just above it and gets the centre colour.
  DrawSkinFrameExcluding(framed, RECT{0, 0, 10, 8}, {RECT{4, 3, 6, 5}}, corner, edgeH, corner, edgeV, centre, edgeV,
                         corner, edgeH, corner);
  EXPECT_EQ(framed.ScanLine(4)[5], 0u);
  EXPECT_EQ(framed.ScanLine(2)[5], kWhite);
}

TEST(SkinButtons, SkinButtonsPaintTheirStatesSlices) {
  tw::testing::ScopedPlatformRoot root;
  TSkinImageBtn button;
  button.Width = 20, button.Height = 10;
  // Of the 20 pixels the left slice takes 0 to 3 and the right slice 17 to 19. The one-pixel
  // middle stretches over 4 to 16, which is why the pixels on both sides of each seam are read
  // below.
  button.NormalPicture.Left = Solid(4, 10, kRed);
  button.NormalPicture.Middle = Solid(1, 10, kGreen);
  button.NormalPicture.Right = Solid(3, 10, kBlue);
  button.AddImageN = Solid(2, 2, kMagenta);
  button.AddImageD = Solid(2, 2, kYellow);
  // The 2 by 2 extra image covers x 8 to 9 and y 6 to 7, so pixel (9,7) is its last one. Row 2,
  // used for the slices, stays clear of it.
  button.AddImageLeft = 8, button.AddImageTop = 6;
  int customPaints = 0;
  button.OnCustomPaint = [&] { ++customPaints; };
  TBitmap canvas(20, 10);
  button.Paint(canvas.Canvas());
  const DWORD* row = canvas.ScanLine(2);
  EXPECT_EQ(row[3], kRed);
  EXPECT_EQ(row[4], kGreen);
  EXPECT_EQ(row[16], kGreen);
  EXPECT_EQ(row[17], kBlue);
  EXPECT_EQ(canvas.ScanLine(7)[9], kMagenta);
  EXPECT_EQ(customPaints, 1);

  button.Enabled = false;  // no disabled slices: only the disabled extra image shows
  TBitmap disabled(20, 10);
  button.Paint(disabled.Canvas());
  EXPECT_EQ(disabled.ScanLine(7)[9], kYellow);
  EXPECT_EQ(disabled.ScanLine(2)[3], 0u);

  // A right slice wider than the button covers the left one; the middle has no room.
  button.Enabled = true;
  button.Width = 5;
  button.NormalPicture.Right = Solid(8, 10, kBlue);
  TBitmap narrow(5, 10);
  button.Paint(narrow.Canvas());
  EXPECT_EQ(narrow.ScanLine(0)[0], kBlue);
  EXPECT_EQ(narrow.ScanLine(0)[4], kBlue);
}

// A button with a background of its own that hands one paint to the platform's speed button,
// as a descendant does when it cannot draw its own look yet.
class HandsOverOnce final : public TTntSpeedButton {
 public:
  // True until the first paint has been handed over; later paints use the green fill.
  bool handOver = true;

 protected:
  bool HasCustomBackground() override { return true; }
  bool DrawCustomBackground(HDC canvas, TThemedButton, POINT&) override {
    if (handOver) {
      // Cleared before the call, so the hand-over is asked for one time only. The test expects the
      // face colour after this paint, so the platform's look, not the green fill below, has to
      // decide its pixels.
      handOver = false;
      PaintInheritedOnce(canvas);
    }
    RECT all{0, 0, Width, Height};
    // The brush belongs to this method and is deleted after the fill; without that, each paint
    // would leave a GDI object behind.
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(canvas, &all, green);
    DeleteObject(green);
    return true;
  }
};

TEST(SkinButtons, ADescendantCanHandOnePaintToThePlatformsButton) {
  tw::testing::ScopedPlatformRoot root;
  HandsOverOnce button;
  button.Width = 20, button.Height = 10;
  int invalidated = 0;
  button.OnInvalidate = [&] { ++invalidated; };
  TBitmap canvas(20, 10);
  button.Paint(canvas.Canvas());
  // The push-button frame in the face colour, not the button's own background; a repaint is
  // asked for.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF keeps red in its lowest byte, while a scan line pixel keeps blue there, so red and
  // blue change places before the comparison. The mask drops the alpha byte, which is not under
  // test.
  EXPECT_EQ(canvas.ScanLine(5)[10] & 0xFFFFFFu, DWORD(GetRValue(face)) << 16 | DWORD(GetGValue(face)) << 8 | GetBValue(face));
  EXPECT_EQ(invalidated, 1);
  // The repaint is the button's own again.
  TBitmap again(20, 10);
  button.Paint(again.Canvas());
  EXPECT_EQ(again.ScanLine(5)[10] & 0xFFFFFFu, kGreen & 0xFFFFFFu);
}

TEST(SkinButtons, ToggleButtonsIgnoreASecondPressSoonAfterAndNeverClickWhenReleased) {
  tw::testing::ScopedPlatformRoot root;
  // Time moves only by the Advance calls, so the gap between two presses is exact and does not
  // depend on how fast the test runs.
  tw::testing::VirtualClock clock;
  TSkinImageBtn button;
  button.ToggleDown = true;
  button.Width = 20, button.Height = 10;
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };

  button.MouseDown(mbLeft, 5, 5);
  button.MouseUp(mbLeft, 5, 5);
  EXPECT_TRUE(button.Down());
  EXPECT_EQ(clicks, 1);
  // The second press comes 50 ms after the first and must change nothing. The third comes 200 ms
  // later still and toggles. The test fixes these two gaps, not the exact limit between them.
  clock.Advance(50);
  button.MouseDown(mbLeft, 5, 5);  // the second half of a double click
  button.MouseUp(mbLeft, 5, 5);
  EXPECT_TRUE(button.Down());
  EXPECT_EQ(clicks, 1);

  clock.Advance(200);
  button.MouseDown(mbLeft, 5, 5);
  button.MouseUp(mbLeft, 5, 5);
  EXPECT_FALSE(button.Down());
  EXPECT_EQ(clicks, 1);  // toggling up is no click

  // Where the mouse is released decides whether the toggle holds. For the 20 by 10 button, x = 20
  // is already outside, while y = 10 still counts as inside; (0,0) is inside and y = -1 is not.
  struct Release {
    int x, y;
    bool staysDown;
  } releases[] = {{5, 10, true}, {20, 5, false}, {5, -1, false}, {0, 0, true}};
  for (const Release& r : releases) {
    // Each case starts from the up state, and the 200 ms keep its press from being ignored as the
    // second half of a double click.
    button.SetDown(false);
    clock.Advance(200);
    button.MouseDown(mbLeft, 5, 5);
    button.MouseUp(mbLeft, r.x, r.y);
    EXPECT_EQ(button.Down(), r.staysDown) << r.x << "," << r.y;
  }
}

// Makes MeasureCaption public, so the test can measure a caption without painting the button.
class MeasuredButton : public TSkinImageBtn {
 public:
  using TCustomSkinButtonBase::MeasureCaption;
};

TEST(SkinButtons, CaptionsAreCutToTheirMaximumWidthAndLaidOutBesideTheGlyph) {
  tw::testing::ScopedPlatformRoot root;
  MeasuredButton button;
  button.Caption = u"A caption far wider than fifty pixels";
  TBitmap canvas(200, 20);
  EXPECT_GT(button.MeasureCaption(canvas.Canvas(), 1000).cx, 50);
  // The button's own limit wins over the 1000 pixels offered by the caller, and the result is
  // exactly the limit because the caption is wider.
  button.TextMaxWidth = 50;
  EXPECT_EQ(button.MeasureCaption(canvas.Canvas(), 1000).cx, 50);

  // A margin of -1 means the free room is shared out: glyph and text are centred when the spacing
  // is given, and margin and gap are made equal when the spacing is -1 too. Right-to-left order
  // puts a left glyph on the right of the text.
  struct Case {
    TButtonLayout layout;
    int margin, spacing;
    bool rtl;
    SIZE caption;
    LONG glyphX, textX;
  } cases[] = {
      {blGlyphLeft, -1, 4, false, {40, 12}, 20, 40},
      {blGlyphLeft, -1, 4, true, {40, 12}, 64, 20},
      {blGlyphLeft, -1, -1, false, {40, 12}, 14, 44},
      {blGlyphRight, 2, -1, false, {40, 12}, 82, 21},
      {blGlyphLeft, 3, 4, false, {0, 0}, 3, 19},
  };
  // First row: 16 + 4 + 40 = 60 of 100 pixels are used, so the glyph starts at 20 and the text at
  // 40. Third row: 44 free pixels in three parts give 14, hence 14 and 14 + 16 + 14 = 44. Fourth
  // row: the glyph sits at 100 - 2 - 16 = 82, and the text is centred in the 82 pixels before it,
  // at 21. Last row: an empty caption gets no spacing, so its place is 3 + 16 = 19.
  for (const Case& c : cases) {
    TButtonLayoutResult placed = LayoutButton(RECT{0, 0, 100, 20}, SIZE{16, 16}, c.caption, c.layout, c.margin,
                                              c.spacing, c.rtl);
    EXPECT_EQ(placed.glyphPos.x, c.glyphX) << c.layout << " " << c.margin << " " << c.spacing;
    // The glyph is centred vertically in every case: (20 - 16) / 2 = 2.
    EXPECT_EQ(placed.glyphPos.y, 2);
    EXPECT_EQ(placed.textBounds.left, c.textX) << c.layout << " " << c.margin << " " << c.spacing;
  }
}

TEST(SkinButtons, AHoverButtonTellsItsHoverOncePerStayAndIsNeverPressed) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TSkinImageBtn button;
  button.HoverButton = true;
  int hovers = 0, presses = 0, clicks = 0;
  button.OnHover = [&] { ++hovers; };
  button.OnHoverButtonMouseDown = [&] { ++presses; };
  button.OnClick = [&] { ++clicks; };
  button.MouseEnter();
  EXPECT_TRUE(button.MouseInControl());
  // The hover timer has to be waiting on the virtual clock before time moves; an earlier Advance
  // could pass unnoticed and the hover would never come.
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(200);
  // The tick reaches the button through the message queue, so messages are pumped on each try
  // until the handler has run.
  ASSERT_TRUE(tw::testing::WaitUntil([&] {
    tw::testing::PumpMessages();
    return hovers == 1;
  }));
  clock.Advance(400);  // the timer stopped at its first tick
  tw::testing::PumpMessages();
  EXPECT_EQ(hovers, 1);
  // A press on a hover button goes to its own mouse-down handler, and the release after it raises
  // no click.
  button.MouseDown(mbLeft, 1, 1);
  button.MouseUp(mbLeft, 1, 1);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(clicks, 0);
  button.MouseLeave();
  EXPECT_FALSE(button.MouseInControl());
}

}  // namespace
