// Touch paging's fixed shapes over cleaned strokes, and the wheel swipe that closes the tab.
#include <gtest/gtest.h>

#include "TouchPaging.h"
#include "platform/utf16.h"

namespace {

using input::Stroke;

std::vector<Stroke> Strokes(const std::u16string& letters, std::initializer_list<long long> lengths) {
  std::vector<Stroke> strokes;
  auto length = lengths.begin();
  for (char16_t letter : letters) {
    strokes.push_back({letter, *length});
    if (length + 1 != lengths.end()) ++length;
  }
  return strokes;
}

TEST(TouchPagingRules, EachShapeRunsItsActionAndOnlyBalancedOnes) {
  const struct {
    const char16_t* letters;
    std::initializer_list<long long> lengths;
    const char16_t* action;
  } cases[] = {
      {u"DR", {100}, u"Close"},
      {u"39", {80}, u"Close"},
      {u"DR", {60, 300}, u"Close"},           // the one long stroke is the last
      {u"DR", {300, 60}, u""},                // the long one first: not balanced
      {u"DRU", {100}, u"PopRecentlyHistory"},
      {u"DRDR", {300, 60}, u"CloseAll"},      // no balance needed
      {u"UL", {100}, u"GoForward"},
      {u"UR", {100}, u"GoBack"},
      {u"DR", {50, 49}, u""},                 // 99 pixels in all
      {u"DLUR", {50}, u"Refresh"},            // one clockwise turn on the screen
      {u"DRUL", {50}, u""},                   // the other way round
      {u"D1L7U9R3D1L7U9R", {35}, u"RefreshAll"},
      {u"D1L7U9R3UD1L7U9R", {35}, u"RefreshAll"},  // a stray letter once seven places are covered
      {u"D", {500}, u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(input::MatchTouchPagingRules(Strokes(c.letters, c.lengths), true, false), c.action)
        << tw::Utf16ToUtf8(c.letters);
  // The back and forward shapes trade places when switched, and need the settings at hand.
  EXPECT_EQ(input::MatchTouchPagingRules(Strokes(u"UL", {100}), true, true), u"GoBack");
  EXPECT_EQ(input::MatchTouchPagingRules(Strokes(u"UR", {100}), true, true), u"GoForward");
  EXPECT_EQ(input::MatchTouchPagingRules(Strokes(u"UR", {100}), false, false), u"");
}

TEST(TouchPagingRules, ACircleNeedsRoundStrokesAndEnoughSize) {
  EXPECT_TRUE(input::IsCircleGesture(Strokes(u"DLUR", {50})));
  EXPECT_FALSE(input::IsCircleGesture(Strokes(u"DLUR", {40})));            // 160 pixels: too small
  EXPECT_FALSE(input::IsCircleGesture(Strokes(u"DLUR", {45})));             // 30 pixels a place: too thin
  EXPECT_FALSE(input::IsCircleGesture(Strokes(u"DLR", {80})));              // skips too far
  EXPECT_TRUE(input::IsDoubleCircleGesture(Strokes(u"D1L7U9R3U7D1L7U9R", {35})));   // two strays
  EXPECT_FALSE(input::IsDoubleCircleGesture(Strokes(u"D1L7U9R3U7UD1L7U9R", {35})));  // three
}

TEST(WheelSwipe, DownThenRightWithoutAPauseCloses) {
  input::WheelSwipe swipe;
  DWORD now = 1000;
  const auto turns = [&](int dx, int dy, int count, DWORD step) {
    bool closed = false;
    for (int i = 0; i < count; ++i) closed = swipe.Turn(dx, dy, now += step) || closed;
    return closed;
  };
  EXPECT_FALSE(turns(0, 120, 8, 50));
  EXPECT_TRUE(turns(120, 0, 4, 50));
  // Right first and then down closes nothing; nor does a pause of more than 500 ms between them.
  EXPECT_FALSE(turns(120, 0, 4, 50));
  EXPECT_FALSE(turns(0, 120, 8, 50));
  now += 1000;
  EXPECT_FALSE(turns(0, 120, 8, 50));
  now += 600;
  EXPECT_FALSE(turns(120, 0, 4, 50));
}

}  // namespace
