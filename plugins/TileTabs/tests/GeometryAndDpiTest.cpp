/*
 * Checks the arithmetic under the tab layout: rectangles, points and sizes in doubles, scaling by
 * the module's DPI, and telling touch and pen from the mouse by a message's extra info. The
 * geometry checks use local values alone. The DPI check changes a module-wide value, so it sets
 * that before its readings and ends by setting 0 again.
 */
#include <gtest/gtest.h>

#include <array>

#include "layout/DoubleTypes.h"
#include "layout/ModuleDpi.h"
#include "tabbar/InputMessage.h"

namespace {

using Edges = std::array<double, 4>;
Edges EdgesOf(const TRectD& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

TEST(DoubleTypes, ContainmentIsInclusiveWithToleranceOnTheLeftAndExclusiveOnTheRight) {
  const TRectD r(1, 0, 10, 10);
  EXPECT_TRUE(r.Contains(TPointD(1, 5)));
  EXPECT_TRUE(r.Contains(TPointD(1 - 1e-13, 5)));
  EXPECT_FALSE(r.Contains(TPointD(10, 5)));
  EXPECT_FALSE(r.Contains(r));  // its own bottom-right corner lies outside
}

TEST(DoubleTypes, RectanglesThatTouchIntersectButHaveNoIntersection) {
  const TRectD a(0, 0, 10, 10), b(10, 0, 20, 10);
  EXPECT_TRUE(a.IntersectsWith(b));
  // Starts out non-zero, so that the zeros below prove a failed intersection clears its output.
  TRectD out(5, 5, 6, 6);
  EXPECT_FALSE(IntersectRectD(&out, a, b));
  EXPECT_EQ(EdgesOf(out), (Edges{0, 0, 0, 0}));
  EXPECT_EQ(EdgesOf(TRectD::Union(a, TRectD())), EdgesOf(a));
  EXPECT_EQ(EdgesOf(TRectD::Union(a, b)), (Edges{0, 0, 20, 10}));
}

TEST(DoubleTypes, FitScalesDownOnlyAndCentresOnWholePixels) {
  struct Case {
    TRectD bounds;
    double ratio;
    Edges result;
  };
  // The ratio is the larger of width and height over the bounds, and the size is divided by it
  // only above 1. In 50 by 50 it is 100/50 = 2: the size becomes 50 by 25, and the top 12, the
  // bottom 37.
  const Case cases[] = {
      {{0, 0, 200, 200}, 0.5, {50, 75, 150, 125}},
      {{0, 0, 50, 50}, 2, {0, 12, 50, 37}},  // the offset 12.5 rounds to even
      {{0, 0, 0, 50}, 1, {0, 0, 100, 50}},   // bounds of no area leave it alone
  };
  for (const Case& c : cases) {
    TRectD r(0, 0, 100, 50);
    EXPECT_EQ(r.Fit(c.bounds), c.ratio);
    EXPECT_EQ(EdgesOf(r), c.result);
  }
}

TEST(DoubleTypes, RoundingRulesDifferBetweenPointsAndSizes) {
  const POINT p = TPointD(2.5, -2.5).Round();
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, -2);
  // Sizes add a half and cut toward zero: 2.5 gives 3, and -2.7 gives -2.2, then -2. Points round
  // halves to even.
  const SIZE s = TSizeD(2.5, -2.5).Round();
  EXPECT_EQ(s.cx, 3);
  EXPECT_EQ(s.cy, -2);
  EXPECT_EQ(TSizeD(-2.7, 0).Round().cx, -2);
  EXPECT_TRUE(TPointD(0, 0).Normalize() == TPointD(0, 0));
  EXPECT_TRUE(TPointD(3, 4).Normalize() == TPointD(0.6, 0.8));
  EXPECT_EQ(ClampD(0, 1.7, 1), 1);
  EXPECT_EQ(ClampD(0, -0.2, 1), 0);
  // With crossed limits the lower one wins.
  EXPECT_EQ(ClampD(5, 3, 1), 5);
}

TEST(ModuleDpi, SizesScaleByTheModuleDpiAndTheScreenIsRoundedUpToAStep) {
  struct Case {
    int dpi;
    int n;
    int scaled;
  };
  // Fractions are cut: 53 * 120 / 96 = 66.25 gives 66, and 137.5 gives 137.
  const Case ints[] = {{120, 53, 66}, {120, 1, 1}, {120, 110, 137}, {110, 10, 11}, {96, 98, 98}};
  for (const Case& c : ints) {
    SetModuleDpi(c.dpi);
    EXPECT_EQ(ScaleInt(c.n), c.scaled) << c.dpi << " " << c.n;
  }
  SetModuleDpi(144);
  EXPECT_EQ(ScaleFloat(12.5), 18);
  EXPECT_EQ(ScaleFloat(-1), -1);
  SetModuleDpi(96);
  EXPECT_EQ(ScaleFloat(12.5), 12);
  SetModuleDpi(0);
  for (auto [screen, step] : {std::pair{96, 96}, {100, 120}, {144, 144}, {150, 192}, {250, 192}})
    EXPECT_EQ(DpiStepFor(screen), step) << screen;
  EXPECT_GE(GetModuleDpi(), 96);
  SetModuleDpi(0);
}

TEST(InputMessage, ThePenAndTouchSignatureTellsAFingerFromAPen) {
  struct Case {
    DWORD extraInfo;
    int kind;
  };
  // The upper 24 bits must be 0xFF5157; bit 0x80 then marks a finger.
  const Case cases[] = {
      {0xFF515780, 128},  // a finger
      {0xFF515700, 256},  // a pen
      {0xFF5157FF, 128},
      {0x00000080, 0},    // no signature: the mouse
      {0xFF515680, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtraInfoInputKind(LPARAM(c.extraInfo)), c.kind) << std::hex << c.extraInfo;
  INPUT_MESSAGE_SOURCE source{7, 7};
  GetInputMessageSource(&source);
  EXPECT_EQ(source.deviceType, 0u);  // cleared, and no touch screen here
  EXPECT_FALSE(IsTouchInput());
}

}  // namespace
