// What becomes of a shown tab's cast frames, and when the page is taken once more, losslessly,
// after its screencast goes quiet. The screencast's frames are JPEGs, which blur thin lines and
// dull colours; they are drawn while the page moves. Once no frame has come for a moment the
// page is at rest, and a lossless picture of it is asked for and drawn in place of the last
// frame. Chromium also casts no frame that comes while earlier ones wait for their answers, nor
// any once the page holds still, so the last frame of a scroll or an animation can show it
// half-way: the picture shows where it came to rest.
// Taking the picture makes chromium cast the page once more; that echo shows the page as the
// last frame did, only blurred, and must not replace the picture: a frame with the very bytes
// and scroll offset of the last frame drawn changes nothing and is dropped. An echo that shows
// more than the last frame (which showed the page half-way) is a change like any other: it is
// drawn, and the page is taken once more when it rests; that picture's echo repeats it and is
// dropped.
// A frame that moved the page (its scroll offset is another than the last frame's) is never an
// echo. Times are in seconds of the system clock, as chromium tells when it cast a frame. One
// per tab, on the stand-in's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace engine_standin {

class FrameSettling {
 public:
  // How long the cast stays quiet before the picture is taken: longer than the gap between the
  // frames of a scroll, short enough that the page's last state shows at once.
  static constexpr uint32_t kQuietMs = 200;

  enum class Frame {
    kDraw,  // a change of the page: drawn, and the quiet after it awaited
    kDrop,  // nothing new, or older than the picture shown: neither drawn nor awaited
  };
  // A cast frame came: its Base64 text, its scroll offset, and when chromium cast it (0 when it
  // did not say). A frame cast before the picture on the screen was asked for, late on its way,
  // is older than that picture.
  Frame OnFrame(const std::string& data, std::pair<int32_t, int32_t> offset, double castAt = 0);
  // The cast has been quiet since the last frame drawn: true when the lossless picture is to be
  // asked for now (`clockNow`), which it is once after each.
  bool OnQuiet(double clockNow = 0);
  // The picture asked for has come: true when it is to be drawn, false when a frame was drawn
  // since the asking, which shows the page as late.
  bool OnPicture() const { return drawn_ == drawnAtAsk_; }
  // The picture asked for last is on the screen now.
  void OnPictureDrawn();
  // A picture taken in place of a frame (FrameSettling does not judge those) is on the screen: a
  // change like a drawn frame's, whose quiet is awaited and after which the page is taken at
  // rest. Chromium at times casts no frame at all of a load or of a view shown anew, nor the
  // echo of that picture: without this such a page would never be taken at rest.
  void OnPictureInstead();

 private:
  std::string last_;  // the last frame drawn
  std::pair<int32_t, int32_t> lastOffset_{0, 0};
  uint64_t drawn_ = 0;
  uint64_t drawnAtAsk_ = 0;
  double askedAtClock_ = 0;
  bool wanted_ = false;  // a frame or a picture in place of one was drawn since the last asking
  bool shown_ = false;   // a picture is on the screen, drawn after the last frame
  double shownAskedAtClock_ = 0;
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

// Whether a picture at rest shows the view the last frame was cast at: a zoomed page's picture
// can be a pixel wider or taller than its frames, as the zoomed layout's size rounds the other
// way (815 at 110% is 896.5 pixels); a larger difference is a picture taken before a resize.
bool SameViewSize(std::pair<int32_t, int32_t> picture, std::pair<int32_t, int32_t> cast);

// Whether a picture asked in place of a frame shows the view it was asked of: its size in the
// display's pixels (at `baseScale`), to within SameViewSize's pixel. Chromium can take a picture
// asked right after a resize at the view's old size, as the new size waits for the pictures
// asked before it; drawn, it would make the old size the cast's, and every picture at rest of
// the new size would be refused from then on, leaving the page undrawn where it grew.
bool ShowsTheViewAsked(std::pair<int32_t, int32_t> picture, const PictureOrder::View& asked, double baseScale);

}  // namespace engine_standin
