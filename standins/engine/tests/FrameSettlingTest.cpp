// When the page of a shown tab is taken once more after its screencast goes quiet.
#include <gtest/gtest.h>

#include <vector>

#include "FrameSettling.h"

namespace engine_standin {
namespace {

constexpr uint32_t kQuiet = FrameSettling::kQuietMs;

TEST(FrameSettling, ABurstIsTakenOnceWhenItGoesQuietAndItsEchoStartsNoOther) {
  FrameSettling settling;
  uint32_t now = 1000;
  for (int frame = 0; frame < 5; ++frame, now += 16) EXPECT_TRUE(settling.OnFrame(now));
  now += kQuiet;
  EXPECT_TRUE(settling.OnQuiet(now));
  EXPECT_TRUE(settling.OnPicture()) << "nothing came after the asking";
  // The cast of the page taken comes a moment later and is no burst: the page rests.
  EXPECT_FALSE(settling.OnFrame(now + 40));
  EXPECT_FALSE(settling.OnQuiet(now + 40 + kQuiet));
}

TEST(FrameSettling, LoneFramesAsOfABlinkingCaretAreNeverTaken) {
  FrameSettling settling;
  for (uint32_t now = 1000; now < 6000; now += 500) {
    EXPECT_TRUE(settling.OnFrame(now));
    EXPECT_FALSE(settling.OnQuiet(now + kQuiet)) << now;
  }
}

TEST(FrameSettling, APictureOvertakenByAFrameIsNotDrawnAndTheFrameMayStartABurst) {
  // The echo may come before the picture does: the picture is then as late as the frame.
  FrameSettling settling;
  settling.OnFrame(1000);
  settling.OnFrame(1016);
  ASSERT_TRUE(settling.OnQuiet(1166));
  EXPECT_FALSE(settling.OnFrame(1190));
  EXPECT_FALSE(settling.OnPicture());

  // A scroll that starts right after the asking: its first frame passes for the echo, the
  // rest are a burst of their own, taken once it goes quiet.
  ASSERT_TRUE(settling.OnFrame(1400));
  ASSERT_TRUE(settling.OnFrame(1416));
  ASSERT_TRUE(settling.OnQuiet(1566));
  EXPECT_FALSE(settling.OnFrame(1580));
  EXPECT_TRUE(settling.OnFrame(1596));
  EXPECT_TRUE(settling.OnFrame(1612));
  EXPECT_FALSE(settling.OnPicture());
  EXPECT_TRUE(settling.OnQuiet(1762));
}

TEST(FrameSettling, AScrollGoingOnAfterTheAskingIsTakenAgainOnceItRests) {
  // A busy machine paused the scroll for longer than the quiet: the picture was asked half-way.
  FrameSettling settling;
  settling.OnFrame(1000, 0, true);
  settling.OnFrame(1016, 0, true);
  ASSERT_TRUE(settling.OnQuiet(1166));
  // Its next frame comes as an echo would, and a single one more after it: each moved the page.
  EXPECT_TRUE(settling.OnFrame(1190, 0, true)) << "a frame that moved the page passed for the echo";
  EXPECT_TRUE(settling.OnFrame(1206, 0, true));
  EXPECT_FALSE(settling.OnPicture()) << "the picture asked half-way is older than the frames";
  EXPECT_TRUE(settling.OnQuiet(1356)) << "the scroll's last state was never taken";
  // Its echo, of the page at rest, starts nothing.
  EXPECT_FALSE(settling.OnFrame(1380));
  EXPECT_FALSE(settling.OnQuiet(1380 + kQuiet));

  // A lone frame that moved the page, as a scroll of a single step, is taken once it rests.
  EXPECT_TRUE(settling.OnFrame(3000, 0, true));
  EXPECT_TRUE(settling.OnQuiet(3000 + kQuiet));
}

TEST(FrameSettling, AFrameCastBeforeTheAskingThatArrivesLateLeavesThePictureToBeDrawn) {
  FrameSettling settling;
  settling.OnFrame(1000, 50.0);
  settling.OnFrame(1016, 50.016);
  ASSERT_TRUE(settling.OnQuiet(1166, 50.2));
  EXPECT_FALSE(settling.OnFrame(1180, 50.1)) << "a late frame of the burst starts none";
  EXPECT_TRUE(settling.OnPicture()) << "the picture is newer than the late frame";
  // The echo still comes as the echo.
  EXPECT_FALSE(settling.OnFrame(1200, 50.21));
  EXPECT_FALSE(settling.OnPicture());
}

TEST(FrameSettling, AnEchoThatNeverComesLeavesTheNextFramesTheirBurst) {
  FrameSettling settling;
  settling.OnFrame(1000);
  settling.OnFrame(1016);
  ASSERT_TRUE(settling.OnQuiet(1166));
  const uint32_t late = 1166 + FrameSettling::kEchoMs;
  EXPECT_TRUE(settling.OnFrame(late));
  EXPECT_TRUE(settling.OnFrame(late + 16));
  EXPECT_TRUE(settling.OnQuiet(late + 16 + kQuiet));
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
