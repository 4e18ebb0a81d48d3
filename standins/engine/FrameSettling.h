// What becomes of a shown tab's cast frames, and when the page is taken once more, losslessly,
// after its screencast goes quiet. The screencast's frames are JPEGs, which blur thin lines and
// dull colours; they are drawn while the page moves. Once no frame has come for a moment the
// page is at rest, and a lossless picture of it is asked for and drawn in place of the last
// frame. Chromium also casts no frame that comes while earlier ones wait for their answers, nor
// any once the page holds still, so the last frame of a scroll or an animation can show it
// half-way: the picture shows where it came to rest.
// Taking the picture makes chromium cast the page once more; that echo shows what the picture
// shows, only blurred, and must not replace it. A frame with the very bytes and scroll offset of
// one known to show the page as it is on the screen (the last frame drawn, and the echoes since)
// is dropped. An echo that is a new frame (the last frame drawn showed the page half-way) is
// not drawn either; it asks for one more picture, whose echo is then known. A frame that moved
// the page (its scroll offset is another than the last drawn frame's) is never an echo.
// Times are tick counts in milliseconds; a frame also carries when chromium cast it, in seconds
// of the system clock as the asking does. One per tab, on the stand-in's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine_standin {

class FrameSettling {
 public:
  // How long the cast stays quiet before the picture is taken: longer than the gap between the
  // frames of a scroll, short enough that the page's last state shows at once.
  static constexpr uint32_t kQuietMs = 200;
  // How soon after the picture is asked for chromium's echo of it comes, at the latest.
  static constexpr uint32_t kEchoMs = 250;

  enum class Frame {
    kDraw,  // a change of the page: drawn, and the quiet after it awaited
    kEcho,  // the echo of the picture asked, not drawn: the quiet after it is awaited
    kDrop,  // nothing new, or older than the picture: neither drawn nor awaited
  };
  // A cast frame (its Base64 text, its scroll offset, when chromium cast it or 0 when it did not
  // say) came at `now`. A frame cast before the last picture was asked for, late on its way,
  // is older than that picture.
  Frame OnFrame(uint32_t now, const std::string& data, std::pair<int32_t, int32_t> offset, double castAt = 0);
  // The cast has been quiet since the last frame drawn or echoed: true when the lossless
  // picture is to be asked for now (`clockNow` in seconds of the system clock), which it is
  // once after each.
  bool OnQuiet(uint32_t now, double clockNow = 0);
  // The picture asked for has come: true when it is to be drawn, false when a frame was drawn
  // since the asking, which shows the page as late.
  bool OnPicture() const { return drawn_ == drawnAtAsk_; }

 private:
  // Frames known to show what the screen shows: more than this many echoes of one rest are not
  // kept, and the next one is drawn.
  static constexpr std::size_t kKnownFrames = 4;
  std::vector<std::string> known_;
  std::pair<int32_t, int32_t> knownOffset_{0, 0};
  uint64_t drawn_ = 0;
  uint64_t drawnAtAsk_ = 0;
  uint32_t askedAt_ = 0;
  double askedAtClock_ = 0;
  bool asked_ = false;       // a picture has been asked for since the last frame drawn
  bool wanted_ = false;      // a frame was drawn or echoed since the last asking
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
