/*
 * Runs client::CorrectMainWindowRect over a table of saved window rectangles and compares each
 * edge of the result. All cases share one work area and one initial size, so a row differs only in
 * its rectangle and in whether it is a first start.
 */
#include <gtest/gtest.h>

#include "MainWindowPlacement.h"

namespace {

using client::CorrectMainWindowRect;

// Starts at the origin, so a negative coordinate lies outside.
constexpr RECT kWork{0, 0, 1600, 900};
constexpr SIZE kInitMin{1000, 700};

struct PlacementCase {
  const char* what;
  RECT saved;
  bool firstStart;
  RECT expected;
};

TEST(MainWindowPlacement, KeepsTheWindowReachableOnItsWorkArea) {
  // The edges count as reached at equality: on a first start a right edge of 1600 gives 100 + 1000
  // = 1100, while 1599 stays. In the tie both sides stick out by 100, and the window moves left to
  // end at 1600.
  const PlacementCase cases[] = {
      {"first start reaching the right edge takes the initial size", {100, 50, 1600, 600}, true, {100, 50, 1100, 750}},
      {"first start reaching the bottom edge takes the initial size", {100, 50, 900, 900}, true, {100, 50, 1100, 750}},
      {"first start inside the work area keeps its size", {100, 50, 1599, 899}, true, {100, 50, 1599, 899}},
      {"first start far off screen is not moved", {-3000, -3000, -2000, -2000}, true, {-3000, -3000, -2000, -2000}},
      {"top-left corner inside: left alone", {100, 100, 2500, 1900}, false, {100, 100, 2500, 1900}},
      {"top-right corner inside, most of it outside: left alone", {-1500, 100, 200, 1900}, false, {-1500, 100, 200, 1900}},
      {"left edge 200 px out, both top corners out: moved right by 200", {-200, -50, 1300, 800}, false,
       {0, 0, 1500, 850}},
      {"wholly above: the top meets the work area's top", {100, -900, 900, -300}, false, {100, 0, 900, 600}},
      {"wholly below a short way: the bottom edge comes back in", {100, 950, 900, 1000}, false, {100, 850, 900, 900}},
      {"wholly right: the right edge comes back in", {1700, 100, 2000, 400}, false, {1300, 100, 1600, 400}},
      {"a tie takes the right-edge move", {-100, 100, 1700, 400}, false, {-200, 100, 1600, 400}},
      {"the bottom edge alone never moves it up", {1650, 100, 1800, 1200}, false, {1450, 100, 1600, 1200}},
  };
  // The description in each message names the failing row, as the loop goes on after a mismatch.
  for (const auto& c : cases) {
    const RECT r = CorrectMainWindowRect(c.saved, kWork, c.firstStart, kInitMin);
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
  }
}

}  // namespace
