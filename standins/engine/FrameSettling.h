// When a shown tab's page is taken once more after its screencast goes quiet. Chromium casts no
// frame that comes while earlier ones wait for their answers, nor any once the page holds still:
// the last picture of a scroll or an animation can be one of those, and the screen would keep a
// picture from half-way. A burst of frames is followed, once it has been quiet for a moment, by
// a picture taken of the page; taking it makes chromium cast the page once more, and that echo
// starts no burst of its own. Times are tick counts in milliseconds; a frame also carries when
// chromium cast it, in seconds of the system clock as the asking does. One per tab, on the
// stand-in's main thread.
#pragma once

#include <cstdint>

namespace engine_standin {

class FrameSettling {
 public:
  // How long the cast stays quiet before the picture is taken: longer than the gap between the
  // frames of a scroll, short enough that the page's last state shows at once.
  static constexpr uint32_t kQuietMs = 150;
  // How soon after the picture is asked for chromium's echo of it comes, at the latest.
  static constexpr uint32_t kEchoMs = 250;

  // A cast frame (cast at `castAt`, 0 when chromium did not say) was drawn at `now`: true when it
  // belongs to a burst, whose quiet is then to be awaited (kQuietMs from now). A frame cast before
  // the picture was asked for, late on its way, is neither its echo nor newer than the picture.
  // A frame that `moved` the page (its scroll offset is another than the frame's before) is no
  // echo, which shows the page at rest, and is taken on its own as a burst is: on a busy machine
  // a scroll pauses longer than the quiet, its next frame comes within the echo's time, and the
  // scroll's last state, which chromium may cast no frame of, would never be taken.
  bool OnFrame(uint32_t now, double castAt = 0, bool moved = false);
  // The cast has been quiet since the last frame that OnFrame counted: true when the picture is
  // to be asked for now (`clockNow` in seconds of the system clock). A lone frame is no burst:
  // nothing came after it to be left out.
  bool OnQuiet(uint32_t now, double clockNow = 0);
  // The picture asked for has come: true when it is to be drawn, false when a frame came since
  // the asking, which shows the page as late.
  bool OnPicture() const { return frames_ == framesAtAsk_; }

 private:
  uint64_t frames_ = 0;
  uint64_t framesAtAsk_ = 0;
  int burst_ = 0;  // frames since the last asking, but for its echo
  uint32_t askedAt_ = 0;
  double askedAtClock_ = 0;
  bool echoDue_ = false;
};

// Which of a tab's pictures, asked for without waiting, may still be drawn when it comes.
// Chromium does not always answer pictures in the order they were asked for, and a picture
// asked before the last zoom or resize shows the page as it was then: drawn after a newer one,
// it would leave the page at its old zoom on the screen until the page changes again, which a
// page at rest never does. One per tab, on the stand-in's main thread.
class PictureOrder {
 public:
  // The view a picture is asked of: its zoom and size.
  struct View {
    int32_t zoom = 100;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const View&) const = default;
  };
  struct Ask {
    uint64_t serial = 0;
    View view;
  };
  Ask Asked(const View& view) { return Ask{++asked_, view}; }
  // A picture came while the tab shows `now`: true when it is to be drawn, which it is only when
  // it was taken of that view and after every picture drawn before it was asked for.
  bool Draws(const Ask& ask, const View& now);

 private:
  uint64_t asked_ = 0;
  uint64_t drawn_ = 0;  // the serial of the last picture drawn
};

}  // namespace engine_standin
