/*
 * Checks the choice of a drop effect and the drag-scroll settings, which are loaded once and
 * shared.
 */
#include <gtest/gtest.h>

#include "DropEffects.h"

namespace {

TEST(DropEffects, TheWantedEffectFitsWhatTheSourceAllows) {
  struct Case {
    int wanted, allowed, chosen;
  };
  // The allowed values are bit sets: 2 isn't in 5 = 4+1, so 1 is chosen; a wanted 4 against 3
  // gives 0.
  const Case cases[] = {{2, 3, 2}, {2, 5, 1}, {1, 4, 4}, {1, 1, 1}, {4, 3, 0}, {0, 7, 0}, {1, 2, 2}, {2, 4, 4}, {2, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(panel::ChooseDropEffect(c.wanted, c.allowed), c.chosen) << c.wanted << " of " << c.allowed;
}

TEST(DropEffects, DragScrollingTakesTheSystemDefaultsWithoutWinIni) {
  const panel::DragScrollSettings& settings = panel::LoadDragScrollSettings();
  EXPECT_EQ(settings.inset, 11);
  EXPECT_EQ(settings.delay, 50);
  EXPECT_EQ(settings.interval, 50);
  EXPECT_EQ(&panel::LoadDragScrollSettings(), &settings);
}

}  // namespace
