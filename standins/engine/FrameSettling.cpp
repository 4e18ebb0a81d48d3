#include "FrameSettling.h"

#include <cstdlib>

#include "BrowserCommands.h"

namespace engine_standin {

FrameSettling::Frame FrameSettling::OnFrame(const std::string& data, std::pair<int32_t, int32_t> offset, double castAt) {
  if (shown_ && castAt > 0 && castAt < shownAskedAtClock_) return Frame::kDrop;
  if (offset == lastOffset_ && data == last_) return Frame::kDrop;
  last_ = data;
  lastOffset_ = offset;
  ++drawn_;
  shown_ = false;
  wanted_ = true;
  return Frame::kDraw;
}

bool FrameSettling::OnQuiet(double clockNow) {
  if (!wanted_) return false;
  wanted_ = false;
  drawnAtAsk_ = drawn_;
  askedAtClock_ = clockNow;
  return true;
}

void FrameSettling::OnPictureInstead() {
  // An echo is still told by the last frame's bytes. A picture at rest on the screen still
  // dates the late frames: this one was asked after it, or it would not have been drawn.
  ++drawn_;
  wanted_ = true;
}

void FrameSettling::OnPictureDrawn() {
  shown_ = true;
  shownAskedAtClock_ = askedAtClock_;
}

bool PictureOrder::Draws(const Ask& ask, const View& now) {
  if (!(ask.view == now) || ask.serial < drawn_) return false;
  drawn_ = ask.serial;
  return true;
}

bool SameViewSize(std::pair<int32_t, int32_t> picture, std::pair<int32_t, int32_t> cast) {
  return std::abs(picture.first - cast.first) <= 1 && std::abs(picture.second - cast.second) <= 1;
}

bool ShowsTheViewAsked(std::pair<int32_t, int32_t> picture, const PictureOrder::View& asked, double baseScale) {
  return SameViewSize(picture, ZoomedPixels(ZoomView(asked.width, asked.height, baseScale, asked.zoom)));
}

}  // namespace engine_standin
