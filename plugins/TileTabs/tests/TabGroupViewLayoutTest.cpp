/*
 * Checks the tab strip's layout by running real passes over section counts and comparing frames,
 * flags and positions with numbers worked out by hand. Strip sets the module DPI, hands the layout
 * its sections and target size, and runs a pass. The tests then read the returned attributes, or
 * the parameters and progress that the pass left in the layout, so most of them run Pass() before
 * they ask about scrolling, hovering or dragging. The DPI is module-wide state, which Strip's
 * destructor puts back to 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "layout/ModuleDpi.h"
#include "layout/TabGroupViewLayout.h"

namespace {

// A layout at 96 DPI over sections of the given sizes in a target of the given size.
struct Strip {
  // The layout keeps a pointer to `sections` and a callback that captures `this`, so a Strip has
  // to stay where it was built: a copied or moved one would still read the old object. The
  // callback reads `target` when it is called, so it may be installed before `target` gets its
  // size.
  Strip(std::vector<int> counts, double width, int active = -1) : sections(std::move(counts), active) {
    SetModuleDpi(96);
    layout.Sections = &sections;
    layout.OnGetTargetViewSize = [this] { return target; };
    target = TSizeD(width, 53);
  }
  ~Strip() { SetModuleDpi(0); }
  TTabViewLayoutAttributeList Pass() { return layout.layoutAttributes(); }
  // The side margin is 8 px on each side at 96 DPI, so a target 1000 wide leaves a content of 984.
  double ContentLeft() const { return layout.drawViewFrame().Left + layout.sideMargin; }
  double ContentRight() const { return layout.drawViewFrame().Right - layout.sideMargin; }

  // Declared before the layout, which points to it, so that it is destroyed after it.
  TTabLayoutSectionCounts sections;
  TTabGroupViewLayout layout;
  TSizeD target;
};

// A NaN or an infinity in one tab is enough to fail the list. The tops and bottoms of the frames
// are not examined.
bool AllFinite(const TTabViewLayoutAttributeList& list) {
  for (const auto& item : list)
    for (double v : {item.frame.Left, item.frame.Right, item.visibleFrame.Left, item.visibleFrame.Right,
                     item.zPosition, item.progress})
      if (!std::isfinite(v)) return false;
  return true;
}

TEST(TabGroupViewLayout, TabsThatFitStandSideBySideFromTheContentsLeftEdge) {
  struct Case {
    std::vector<int> sections;
    std::vector<double> progress;  // straight positions, as the pass stores them
    std::vector<double> offsets;   // left edges from the content's left edge
  };
  // In the {2, 2} case the third tab starts at 98 + 98 + 16 = 212 and the last at 310. Progress is
  // the left edge over the last left edge, here 98 / 310 and 212 / 310, rounded to single
  // precision as in the stored value.
  const Case cases[] = {
      {{3}, {0, 0.5, 1}, {0, 98, 196}},
      {{2, 2}, {0, float(98.0 / 310), float(212.0 / 310), 1}, {0, 98, 212, 310}},  // 16 px between sections
      {{1}, {0}, {0}},
  };
  for (const Case& c : cases) {
    Strip strip(c.sections, 1000);
    auto list = strip.Pass();
    // An assertion that stops the test, because the loop below indexes both lists by the same
    // count.
    ASSERT_EQ(list.Count(), c.progress.size());
    for (std::size_t i = 0; i < list.Count(); ++i) {
      EXPECT_DOUBLE_EQ(list[i].progress, c.progress[i]) << i;
      EXPECT_EQ(list[i].frame.Left - strip.ContentLeft(), c.offsets[i]) << i;
      EXPECT_EQ(list[i].frame.Width(), 98);
      EXPECT_EQ(list[i].frame.Height(), 49);
      EXPECT_FALSE(list[i].hidden || list[i].leftStacking || list[i].rightStacking) << i;
      EXPECT_TRUE(SameRectD(list[i].visibleFrame, list[i].frame)) << i;
    }
    EXPECT_TRUE(list[0].leftSectionEdge);
    EXPECT_TRUE(list[list.Count() - 1].rightSectionEdge);
  }
}

TEST(TabGroupViewLayout, ACrowdedStripIsFlatInTheMiddleAndStackedTwoPixelsApartAtTheEnds) {
  Strip strip({20}, 900, 10);
  strip.layout.moveActiveCenter();
  auto list = strip.Pass();
  ASSERT_EQ(list.Count(), 20u);
  const auto& f = *strip.layout.functionParameters();
  EXPECT_GE(f.centerEndPoint.Y - f.centerStartPoint.Y, 0.7 - 1e-9);  // at least 70 % of the curve axis
  int adjacent = 0;
  for (std::size_t i = 0; i + 1 < list.Count(); ++i) {
    EXPECT_LE(list[i].frame.Left, list[i + 1].frame.Left) << i;
    // Both neighbours have to lie in the flat zone. A pair that straddles its border is partly
    // squeezed and stands less than a full 98 px apart.
    if (list[i].progress >= f.centerStartPoint.X && list[i + 1].progress <= f.centerEndPoint.X) {
      EXPECT_EQ(list[i + 1].frame.Left - list[i].frame.Left, 98) << i;
      ++adjacent;
    }
  }
  // Keeps the loop from passing without having compared a pair. Left edges range over 884 - 98 =
  // 786 px, and 70 % of that is 550 px, which holds at least five left edges 98 px apart and so
  // four pairs.
  EXPECT_GE(adjacent, 4);
  EXPECT_EQ(list[0].frame.Left, strip.ContentLeft());
  EXPECT_EQ(list[1].frame.Left - list[0].frame.Left, 2);
  EXPECT_EQ(list[19].frame.Left, strip.ContentRight() - 98);
  EXPECT_EQ(list[19].frame.Left - list[18].frame.Left, 2);
  // The middle of the flat zone is drawn on top; the squeezed tabs show their uncovered part.
  std::size_t top = 0;
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (list[i].zPosition > list[top].zPosition) top = i;
  EXPECT_LE(list[top].zPosition, 150);
  EXPECT_GT(top, 5u);
  EXPECT_LT(top, 15u);
  EXPECT_TRUE(list[0].visibleFrame.Width() < 98);
  EXPECT_TRUE(list[1].leftStacking);
  EXPECT_TRUE(AllFinite(list));
}

TEST(TabGroupViewLayout, TabsPiledOnOneAnotherAreHiddenButTheActiveOneIsShown) {
  // Runs once with no active tab and once with tab 2 active, which lies inside the left pile and
  // would otherwise be covered.
  for (int active : {-1, 2}) {
    Strip strip({60}, 900, active);
    strip.layout.progress = 0.5;
    auto list = strip.Pass();
    ASSERT_EQ(list[0].frame.Left, list[4].frame.Left);  // more tabs than the end has room for
    for (int i : {0, 1, 3}) EXPECT_TRUE(list[i].hidden) << i;
    EXPECT_EQ(list[2].hidden, active != 2);
    EXPECT_FALSE(list[4].hidden);  // the pile's top, whose right neighbour stands apart
    // The right end piles up in mirror image: the outermost tab is the covered one.
    EXPECT_TRUE(list[59].hidden);
    EXPECT_FALSE(list[30].hidden);
  }
}

TEST(TabGroupViewLayout, TheWarpKeepsItsEndsAndIsLinearInTheFlatZone) {
  Strip strip({40}, 900);
  strip.layout.progress = 0.5;
  strip.Pass();
  const auto& f = *strip.layout.functionParameters();
  EXPECT_EQ(strip.layout.curvePositionFromStraightPosition(0), 0);
  EXPECT_EQ(strip.layout.curvePositionFromStraightPosition(1), 1);
  // A point a quarter of flatRatio past the zone's start, well away from both borders, where the
  // warp is a straight line and can be compared with the line's equation.
  const double s = f.centerStartPoint.X + f.flatRatio / 4;
  EXPECT_DOUBLE_EQ(strip.layout.curvePositionFromStraightPosition(s),
                   (s - f.centerStartPoint.X) * f.centerSlope + f.centerStartPoint.Y);
  EXPECT_NEAR(strip.layout.straightPositionFromCurvePosition(strip.layout.curvePositionFromStraightPosition(s)), s, 1e-9);
  // These points lie in the squeezed ends, where the way back from curve to straight position is
  // held to 0.01 and not to the 1e-9 of the flat zone.
  for (double x : {0.01, 0.05, 0.95, 0.99}) {
    const double c = strip.layout.curvePositionFromStraightPosition(x);
    EXPECT_GT(c, 0) << x;
    EXPECT_LT(c, 1) << x;
    EXPECT_NEAR(strip.layout.straightPositionFromCurvePosition(c), x, 0.01) << x;
  }
}

TEST(TabGroupViewLayout, NoRoomNoSpanOrNoWidthGiveFinitePassesWithoutScrollingOrHover) {
  struct Case {
    std::vector<int> sections;
    double width;
  };
  const Case cases[] = {
      {{3}, 100},  // W = 84 is less than one tab: no range for a left edge
      {{3}, 114},  // range exactly 0
      {{1}, 500},  // one tab: no span of left edges
      {{4}, 16},   // a content of no width
      {{4}, 0},
  };
  for (const Case& c : cases) {
    Strip strip(c.sections, c.width);
    auto list = strip.Pass();
    EXPECT_TRUE(AllFinite(list)) << c.width;
    EXPECT_EQ(list[0].frame.Left, strip.ContentLeft()) << c.width;
    const double before = strip.layout.progress;
    // The move comes before the pointer has entered. With nothing to warp it has to report no
    // change and leave mouseProgress at 0, while entering is still accepted below.
    EXPECT_FALSE(strip.layout.mouseMoved(TPointD(strip.ContentLeft() + 1, 10))) << c.width;
    EXPECT_EQ(strip.layout.mouseProgress, 0) << c.width;
    EXPECT_FALSE(strip.layout.move(50)) << c.width;
    EXPECT_EQ(strip.layout.progress, before);
    EXPECT_TRUE(strip.layout.mouseEntered(TPointD(strip.ContentLeft() + 5, 10)));
    EXPECT_TRUE(std::isfinite(strip.layout.mouseProgress)) << c.width;
  }
}

TEST(TabGroupViewLayout, ASingleTabIsDraggedWithinEightPixelsOfTheContentAndNeverScrolls) {
  Strip strip({1}, 500);
  strip.Pass();
  const TRectD frame = BoundsD(strip.ContentLeft(), 0, 98, 49);
  EXPECT_FALSE(strip.layout.shouldScrollLeft(frame));
  EXPECT_FALSE(strip.layout.shouldScrollRight(frame));
  // At progress 0 the left side is bounded, 8 px beyond the content's edge, and the right side is
  // open. At progress 1 the two sides change places.
  EXPECT_EQ(strip.layout.dragged(TPointD(-1000, 3)).X, strip.ContentLeft() - 8);
  EXPECT_EQ(strip.layout.dragged(TPointD(1000, 3)).X, 1000);  // no flat zone to stop at on the right
  strip.layout.progress = 1;
  EXPECT_EQ(strip.layout.dragged(TPointD(1000, 3)).X, strip.ContentRight() - 98 + 8);
  EXPECT_EQ(strip.layout.dragged(TPointD(-1000, 3)).X, -1000);
}

TEST(TabGroupViewLayout, ScrollingStaysWithinTheFlatZonesLimits) {
  Strip empty({}, 500);
  empty.Pass();
  EXPECT_FALSE(empty.layout.move(10));

  Strip strip({40}, 900);
  strip.Pass();
  // Seeded the wrong way round, so that the first progress read replaces both.
  double lowest = 1, highest = 0;
  // The offsets overshoot in both directions and also take small steps. With flatRatio r, progress
  // has to stay between r / 2 and 1 - r / 2.
  for (double offset : {-5000.0, 300.0, 300.0, 10000.0, -120.0}) {
    EXPECT_TRUE(strip.layout.move(offset));
    strip.Pass();
    lowest = std::min(lowest, strip.layout.progress);
    highest = std::max(highest, strip.layout.progress);
  }
  const auto& f = *strip.layout.functionParameters();
  EXPECT_GE(lowest, f.flatRatio / 2 - 1e-9);
  EXPECT_LE(highest, 1 - f.flatRatio / 2 + 1e-9);
  EXPECT_LT(lowest, highest);
}

TEST(TabGroupViewLayout, HoveringAnEndPinsTheWarpUntilThePointerReturnsToTheMiddle) {
  Strip strip({40}, 900);
  strip.layout.progress = 0.5;
  strip.Pass();
  const double left = strip.ContentLeft(), w = strip.ContentRight() - left;
  EXPECT_TRUE(strip.layout.mouseEntered(TPointD(left + w / 2, 10)));
  // The squeezed end takes up 0.15 of the width on each side here, so 0.45 is still in the flat
  // zone and sets no pin, while 0.08 is in the left end.
  EXPECT_FALSE(strip.layout.mouseMoved(TPointD(left + w * 0.45, 10)));
  EXPECT_FALSE(strip.layout.pin());
  EXPECT_TRUE(strip.layout.mouseMoved(TPointD(left + w * 0.08, 10)));  // into the left squeezed end
  ASSERT_TRUE(strip.layout.pin());
  // The pin is still there afterwards although the call returns false, so the return value alone
  // doesn't tell whether the warp is pinned.
  EXPECT_FALSE(strip.layout.mouseMoved(TPointD(left + w * 0.02, 10)));  // further out: replaced
  ASSERT_TRUE(strip.layout.pin());
  for (double x : {0.03, 0.04, 0.05}) {  // bending the warp towards the pointer
    strip.layout.mouseMoved(TPointD(left + w * x, 10));
    EXPECT_TRUE(AllFinite(strip.Pass()));
  }
  // The pointer exactly on the margin ratio: the bend's factor has no finite quotient.
  if (strip.layout.pin()) {
    // The share of the width left over at each end. For forty tabs the quotient is about 0.2, so
    // 0.7 wins and m is (1 - 0.7) / 2 = 0.15.
    const double m = (1 - std::max((w - 98) / strip.layout.sumWidth(), 0.7)) / 2;
    // Written directly, so that the move below both starts and ends at the margin ratio.
    strip.layout.mouseProgress = m;
    strip.layout.mouseMoved(TPointD(left + w * m, 10));
    EXPECT_TRUE(AllFinite(strip.Pass()));
    // The move may drop the pin or keep it; a kept one must have a usable slope.
    if (strip.layout.pin()) {
      EXPECT_TRUE(std::isfinite(strip.layout.pin()->slope));
    }
  }
  EXPECT_FALSE(strip.layout.mouseMoved(TPointD(left + w / 2, 10)));
  EXPECT_FALSE(strip.layout.pin());
  EXPECT_TRUE(strip.layout.mouseExited());
  EXPECT_FALSE(strip.layout.hoverScrollLocked);
}

TEST(TabGroupViewLayout, ADraggedTabIsOnTopAndItsSectionUnites) {
  Strip strip({3, 1, 2}, 1000);
  strip.layout.startDragging(1);
  auto list = strip.Pass();
  // Above the 150 that the topmost tab of an undragged strip stays within in the crowded strip's
  // test.
  EXPECT_EQ(list[1].zPosition, 200);
  // Tab 1 belongs to the first section, which holds tabs 0 to 2, so the flags stop at the
  // section's border.
  const bool uniting[] = {true, true, true, false, false, false};
  for (std::size_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i].uniting, uniting[i]) << i;
  strip.layout.stopDragging();
  list = strip.Pass();
  EXPECT_LT(list[1].zPosition, 200);
  EXPECT_FALSE(list[0].uniting);
}

TEST(TabGroupViewLayout, TheFlatZoneStopsADraggedTabWhileTheStripCanStillScroll) {
  Strip strip({40}, 900);
  strip.Pass();  // progress 0: the strip is at its left end
  const double left = strip.ContentLeft(), w = strip.ContentRight() - left;
  const double m = (1 - std::max((w - 98) / strip.layout.sumWidth(), 0.7)) / 2;
  EXPECT_EQ(strip.layout.dragged(TPointD(-500, 0)).X, left - 8);
  // With w = 884 and m = 0.15 the left edge stops at 0.85 * 884 - 98 = 653.4 px from the content's
  // left edge.
  EXPECT_FLOAT_EQ(strip.layout.dragged(TPointD(5000, 0)).X, left + (1 - m) * w - 98);
  // The right edge, not the left one, is compared on the right.
  const double limit = left + (1 - m) * w - 98;
  // A tab 98 px wide that starts at limit - 98 has its right edge exactly on the limit, which
  // already scrolls. One pixel further left it does not.
  EXPECT_TRUE(strip.layout.shouldScrollRight(BoundsD(limit - 98, 0, 98, 49)));
  EXPECT_FALSE(strip.layout.shouldScrollRight(BoundsD(limit - 99, 0, 98, 49)));
  EXPECT_TRUE(strip.layout.shouldScrollLeft(BoundsD(left, 0, 98, 49)));
}

TEST(TabGroupViewLayout, CentringOnTheActiveTabPutsTheFlatZoneAtItsLeftEdge) {
  Strip strip({2, 3}, 1000, 3);
  strip.layout.moveActiveCenter();
  // Three tabs and one section gap stand before tab 3: 3 * 98 + 16 = 310 px.
  EXPECT_DOUBLE_EQ(strip.layout.progress, (3 * 98.0 + 16) / strip.layout.sumWidth());
  Strip first({5}, 1000, 0);
  first.layout.moveActiveCenter();
  EXPECT_EQ(first.layout.progress, 0);
}

}  // namespace
