// The strip's scroll box on the virtual clock: the view kept within its content, a drag that
// the view follows, and the run after a quick release that slows down and stops by itself.
#include <gtest/gtest.h>

#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "tabbar/TabScrollBox.h"

namespace {

TEST(TabScrollBoxTest, AQuickReleaseRunsOnSlowingDownUntilItStops) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TTabScrollBox box;
  box.Width = 500;
  box.OnGetContentWidth = [] { return 3000.0; };
  box.SetViewportX(1000);
  std::vector<bool> scrolling;
  box.OnScrollingChanged = [&](bool on) { scrolling.push_back(on); };

  // A finger moving left 20 pixels every 10 ms: the view goes right as much.
  box.AniMouseDown(400);
  for (int step = 1; step <= 5; ++step) {
    clock.Advance(10);
    box.AniMouseMove(400 - 20 * step);
  }
  EXPECT_TRUE(box.Moved());
  EXPECT_DOUBLE_EQ(box.ViewportX(), 1100);
  box.AniMouseUp(300);
  ASSERT_TRUE(box.Scrolling());
  EXPECT_EQ(scrolling, std::vector<bool>{true});

  // It runs on in 5 ms steps, each shorter than the one before, and stops on its own.
  double last = box.ViewportX(), lastStep = 1e9;
  for (int tick = 0; tick < 2000 && box.Scrolling(); ++tick) {
    // The timer's thread waits for the clock, then posts the tick once it sees it move.
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(5);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return box.ViewportX() != last || !box.Scrolling(); }));
    const double step = box.ViewportX() - last;
    EXPECT_GE(step, 0);
    EXPECT_LE(step, lastStep + 1e-9);
    last = box.ViewportX();
    lastStep = step;
  }
  EXPECT_FALSE(box.Scrolling());
  EXPECT_GT(box.ViewportX(), 1100);
  EXPECT_LE(box.ViewportX(), box.MaxViewportX());
  EXPECT_EQ(scrolling, (std::vector<bool>{true, false}));

  // A release after the finger rested leaves the view where it is.
  box.AniMouseDown(300);
  clock.Advance(10);
  box.AniMouseMove(290);
  clock.Advance(300);
  box.AniMouseUp(290);
  EXPECT_FALSE(box.Scrolling());
}

TEST(TabScrollBoxTest, ContentNarrowerThanTheBoxDoesNotScroll) {
  TTabScrollBox box;
  box.Width = 500;
  box.OnGetContentWidth = [] { return 300.0; };
  int afterWheel = 0;
  box.OnAfterMouseWheel = [&] { ++afterWheel; };
  EXPECT_EQ(box.MaxViewportX(), 0);
  EXPECT_FALSE(box.MouseWheel(-120));
  EXPECT_EQ(box.ViewportX(), 0);
  EXPECT_EQ(afterWheel, 1);
}

}  // namespace
