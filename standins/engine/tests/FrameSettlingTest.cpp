// What becomes of a shown tab's cast frames, and when its page is taken once more, losslessly,
// after its screencast goes quiet.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FrameSettling.h"

namespace engine_standin {
namespace {

constexpr uint32_t kQuiet = FrameSettling::kQuietMs;
using Frame = FrameSettling::Frame;
using Offset = std::pair<int32_t, int32_t>;
constexpr Offset kTop{0, 0};

TEST(FrameSettling, EachChangeIsDrawnAndTakenOnceAtRestWhereItsEchoReplacesNothing) {
  FrameSettling settling;
  uint32_t now = 1000;
  // A scroll: every frame moves the page.
  for (int32_t y = 100; y <= 500; y += 100, now += 16) EXPECT_EQ(settling.OnFrame(now, "at " + std::to_string(y), {0, y}), Frame::kDraw);
  EXPECT_FALSE(settling.OnPicture()) << "nothing was asked";
  now += kQuiet;
  ASSERT_TRUE(settling.OnQuiet(now));
  EXPECT_TRUE(settling.OnPicture()) << "nothing came after the asking";
  // Chromium casts the page taken once more, as the last frame showed it: the lossless picture
  // stays, and the page rests.
  EXPECT_EQ(settling.OnFrame(now + 40, "at 500", {0, 500}), Frame::kDrop);
  EXPECT_FALSE(settling.OnQuiet(now + 40 + kQuiet));
  // Later still, the same again is nothing new either; a lone change is taken at rest too.
  EXPECT_EQ(settling.OnFrame(now + 2000, "at 500", {0, 500}), Frame::kDrop);
  EXPECT_EQ(settling.OnFrame(now + 3000, "caret", {0, 500}), Frame::kDraw);
  EXPECT_TRUE(settling.OnQuiet(now + 3000 + kQuiet));
}

TEST(FrameSettling, AnEchoShowingMoreThanTheLastFrameIsNotDrawnAndIsTakenOnceMore) {
  // Chromium cast no frame of the scroll's last state: the echo is the first to show it.
  FrameSettling settling;
  settling.OnFrame(1000, "half-way", {0, 300});
  ASSERT_TRUE(settling.OnQuiet(1000 + kQuiet));
  EXPECT_EQ(settling.OnFrame(1000 + kQuiet + 30, "at rest", {0, 300}), Frame::kEcho) << "the echo replaced the picture";
  EXPECT_TRUE(settling.OnPicture());
  // The echo may show a change that came with it: one more picture, whose echo is known.
  ASSERT_TRUE(settling.OnQuiet(1000 + 2 * kQuiet + 30));
  EXPECT_EQ(settling.OnFrame(1000 + 2 * kQuiet + 60, "at rest", {0, 300}), Frame::kDrop);
  EXPECT_EQ(settling.OnFrame(1000 + 2 * kQuiet + 70, "half-way", {0, 300}), Frame::kDrop) << "as the screen shows it";
  EXPECT_FALSE(settling.OnQuiet(1000 + 3 * kQuiet + 60)) << "the page at rest is taken again and again";
}

TEST(FrameSettling, AFrameThatMovedThePageIsNoEchoAndOvertakesThePictureAsked) {
  // A busy machine paused a scroll for longer than the quiet: the picture was asked half-way,
  // and the scroll's next frame comes as an echo would.
  FrameSettling settling;
  settling.OnFrame(1000, "at 100", {0, 100});
  ASSERT_TRUE(settling.OnQuiet(1000 + kQuiet));
  EXPECT_EQ(settling.OnFrame(1000 + kQuiet + 20, "at 200", {0, 200}), Frame::kDraw);
  EXPECT_FALSE(settling.OnPicture()) << "the picture asked half-way is older than the frame";
  EXPECT_TRUE(settling.OnQuiet(1000 + 2 * kQuiet + 20)) << "the scroll's last state was never taken";
  // Frames that come past the echo's time are changes of their own.
  const uint32_t late = 1000 + 2 * kQuiet + 20 + FrameSettling::kEchoMs;
  EXPECT_EQ(settling.OnFrame(late, "animated", {0, 200}), Frame::kDraw);
}

TEST(FrameSettling, AFrameCastBeforeTheAskingThatArrivesLateIsOlderThanThePicture) {
  FrameSettling settling;
  settling.OnFrame(1000, "first", kTop, 50.0);
  settling.OnFrame(1016, "second", kTop, 50.016);
  ASSERT_TRUE(settling.OnQuiet(1016 + kQuiet, 50.2));
  EXPECT_EQ(settling.OnFrame(1230, "third", kTop, 50.1), Frame::kDrop);
  EXPECT_TRUE(settling.OnPicture()) << "the picture is newer than the late frame";
  EXPECT_FALSE(settling.OnQuiet(1230 + kQuiet));
}

TEST(FrameSettling, APageThatGoesBackToAnEarlierLookIsDrawnEachTime) {
  // A blinking caret: what the screen showed two frames ago is a change again.
  FrameSettling settling;
  for (uint32_t now = 1000; now < 5000; now += 500) {
    EXPECT_EQ(settling.OnFrame(now, (now / 500) % 2 ? "caret" : "no caret", kTop), Frame::kDraw) << now;
    EXPECT_TRUE(settling.OnQuiet(now + kQuiet)) << now;
  }
}

// Two Ctrl+plus pressed at once: the page rests at 100% (its settling picture is asked), goes to
// 110% (the zoom's own picture is asked) and chromium answers the two in either order.
TEST(PictureOrder, APictureOfAnEarlierZoomOrAskedBeforeTheOneDrawnIsNotDrawn) {
  const PictureOrder::View at100{100, 800, 600}, at110{110, 800, 600}, resized{110, 800, 500};
  {
    PictureOrder order;
    const auto resting = order.Asked(at100);
    const auto zoomed = order.Asked(at110);
    EXPECT_TRUE(order.Draws(zoomed, at110));
    EXPECT_FALSE(order.Draws(resting, at110)) << "the page would go back to 100% on the screen";
  }
  {
    PictureOrder order;
    const auto resting = order.Asked(at100);
    const auto zoomed = order.Asked(at110);
    EXPECT_FALSE(order.Draws(resting, at110)) << "taken at 100%";
    EXPECT_TRUE(order.Draws(zoomed, at110));
  }
  {
    // At one zoom, an older picture that comes after a newer one is drawn no more, the newer
    // after the older is; a picture of the view before a resize is not drawn.
    PictureOrder order;
    const auto first = order.Asked(at110);
    const auto second = order.Asked(at110);
    const auto third = order.Asked(at110);
    EXPECT_TRUE(order.Draws(first, at110));
    EXPECT_TRUE(order.Draws(third, at110));
    EXPECT_FALSE(order.Draws(second, at110));
    EXPECT_FALSE(order.Draws(order.Asked(at110), resized));
  }
}

}  // namespace
}  // namespace engine_standin
