// What becomes of a shown tab's cast frames, and when its page is taken once more, losslessly,
// after its screencast goes quiet.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FrameSettling.h"

namespace engine_standin {
namespace {

using Frame = FrameSettling::Frame;
using Offset = std::pair<int32_t, int32_t>;
constexpr Offset kTop{0, 0};

TEST(FrameSettling, EachChangeIsDrawnAndTakenOnceAtRestWhereItsEchoReplacesNothing) {
  FrameSettling settling;
  // A scroll: every frame moves the page.
  for (int32_t y = 100; y <= 500; y += 100) EXPECT_EQ(settling.OnFrame("at " + std::to_string(y), {0, y}), Frame::kDraw);
  ASSERT_TRUE(settling.OnQuiet());
  EXPECT_TRUE(settling.OnPicture()) << "nothing came after the asking";
  settling.OnPictureDrawn();
  // Chromium casts the page taken once more, as the last frame showed it, before or after the
  // picture comes: the lossless picture stays, and the page rests.
  EXPECT_EQ(settling.OnFrame("at 500", {0, 500}), Frame::kDrop);
  EXPECT_FALSE(settling.OnQuiet());
  // The same bytes at another offset moved the page; a lone change is taken at rest too.
  EXPECT_EQ(settling.OnFrame("at 500", {0, 600}), Frame::kDraw);
  EXPECT_TRUE(settling.OnQuiet());
  EXPECT_EQ(settling.OnFrame("caret", {0, 600}), Frame::kDraw);
  EXPECT_FALSE(settling.OnPicture()) << "the picture is older than the caret";
  EXPECT_TRUE(settling.OnQuiet());
}

TEST(FrameSettling, AnEchoShowingMoreThanTheLastFrameIsDrawnAndTakenOnceMoreWhoseEchoIsKnown) {
  // Chromium cast no frame of the scroll's last state: the echo is the first to show it.
  FrameSettling settling;
  settling.OnFrame("half-way", {0, 300});
  ASSERT_TRUE(settling.OnQuiet());
  EXPECT_EQ(settling.OnFrame("at rest", {0, 300}), Frame::kDraw);
  EXPECT_FALSE(settling.OnPicture()) << "taken with the echo or before it";
  ASSERT_TRUE(settling.OnQuiet());
  ASSERT_TRUE(settling.OnPicture());
  settling.OnPictureDrawn();
  EXPECT_EQ(settling.OnFrame("at rest", {0, 300}), Frame::kDrop);
  EXPECT_FALSE(settling.OnQuiet()) << "the page at rest is taken again and again";
  // Going back to a look shown before is a change.
  EXPECT_EQ(settling.OnFrame("half-way", {0, 300}), Frame::kDraw);
}

TEST(FrameSettling, AFrameCastBeforeThePictureShownWasAskedThatArrivesLateIsOlderThanIt) {
  FrameSettling settling;
  settling.OnFrame("first", kTop, 50.0);
  settling.OnFrame("second", kTop, 50.016);
  ASSERT_TRUE(settling.OnQuiet(50.2));
  // Before the picture is drawn it is the newest there is.
  EXPECT_EQ(settling.OnFrame("third", kTop, 50.1), Frame::kDraw);
  ASSERT_TRUE(settling.OnQuiet(50.5));
  settling.OnPictureDrawn();
  EXPECT_EQ(settling.OnFrame("fourth", kTop, 50.4), Frame::kDrop);
  EXPECT_FALSE(settling.OnQuiet());
  EXPECT_EQ(settling.OnFrame("fifth", kTop, 50.7), Frame::kDraw);
}

// Chromium cast no frame of a load, nor the echo of the picture taken in place of one: that
// picture is the page's only change, and the page is still taken at rest once it is quiet.
TEST(FrameSettling, APictureInPlaceOfAFrameIsAChangeTakenAtRestLikeAFrame) {
  FrameSettling settling;
  EXPECT_FALSE(settling.OnQuiet()) << "nothing was drawn";
  settling.OnPictureInstead();
  ASSERT_TRUE(settling.OnQuiet());
  ASSERT_TRUE(settling.OnPicture());
  settling.OnPictureDrawn();
  EXPECT_FALSE(settling.OnQuiet());
  // One drawn while the picture at rest is on its way makes that one late: it is asked again.
  settling.OnFrame("scrolled", {0, 100}, 60.0);
  ASSERT_TRUE(settling.OnQuiet(60.3));
  settling.OnPictureInstead();
  EXPECT_FALSE(settling.OnPicture()) << "older than the picture in place of a frame";
  ASSERT_TRUE(settling.OnQuiet(60.6));
  settling.OnPictureDrawn();
  // After it the last frame's echo still changes nothing, and a frame cast before the picture
  // at rest was asked is still older than it.
  settling.OnPictureInstead();
  EXPECT_EQ(settling.OnFrame("scrolled", {0, 100}, 60.7), Frame::kDrop);
  EXPECT_EQ(settling.OnFrame("late", {0, 100}, 60.5), Frame::kDrop);
  EXPECT_EQ(settling.OnFrame("new", {0, 100}, 60.8), Frame::kDraw);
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

// A zoomed page's picture at rest a pixel off its frames' size is of the same view (the zoom's
// rounding) and is drawn; one further off was taken before a resize.
TEST(SameViewSize, APixelOfTheZoomsRoundingIsTheSameViewAndMoreIsNot) {
  const struct {
    Offset picture, cast;
    bool same;
  } rows[] = {
      {{896, 523}, {896, 523}, true},  {{897, 523}, {896, 523}, true},  {{896, 522}, {896, 523}, true},
      {{895, 524}, {896, 523}, true},  {{898, 523}, {896, 523}, false}, {{640, 480}, {896, 523}, false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(SameViewSize(row.picture, row.cast), row.same)
        << row.picture.first << "x" << row.picture.second << " against " << row.cast.first << "x" << row.cast.second;
}

// A picture in place of a frame is drawn only at the size of the view it was asked of, in the
// display's pixels, to within a pixel of the zoom's rounding; one at the size before a resize
// is not.
TEST(ShowsTheViewAsked, APictureAtTheViewsOldSizeIsNotOfTheViewAsked) {
  const struct {
    Offset picture;
    PictureOrder::View asked;
    double scale;
    bool shows;
  } rows[] = {
      {{896, 523}, {100, 896, 523}, 1.0, true},   {{896, 496}, {100, 896, 523}, 1.0, false},
      {{896, 523}, {110, 896, 523}, 1.0, true},   {{897, 523}, {110, 815 * 110 / 100, 523}, 1.0, true},
      {{1120, 654}, {100, 896, 523}, 1.25, true}, {{896, 523}, {100, 896, 523}, 1.25, false},
      {{896, 523}, {200, 896, 523}, 1.0, true},   {{640, 480}, {150, 896, 523}, 1.0, false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(ShowsTheViewAsked(row.picture, row.asked, row.scale), row.shows)
        << row.picture.first << "x" << row.picture.second << " asked " << row.asked.width << "x" << row.asked.height
        << " at " << row.asked.zoom << "% and scale " << row.scale;
}

}  // namespace
}  // namespace engine_standin
