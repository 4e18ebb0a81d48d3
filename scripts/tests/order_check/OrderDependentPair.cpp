// Two tests of which the second passes only when the first ran before it in the same process:
// the kind of fault the shuffled run in CI is there to find. test_order_check.py runs this
// binary the way CI runs a shard and expects some seed to make the second fail.
#include <gtest/gtest.h>

namespace {

bool g_firstRan = false;

TEST(OrderDependentPair, First) {
  g_firstRan = true;
  SUCCEED();
}

TEST(OrderDependentPair, SecondNeedsWhatFirstLeft) { EXPECT_TRUE(g_firstRan); }

}  // namespace
