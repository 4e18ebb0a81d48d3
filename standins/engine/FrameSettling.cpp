#include "FrameSettling.h"

#include <algorithm>

namespace engine_standin {

FrameSettling::Frame FrameSettling::OnFrame(uint32_t now, const std::string& data, std::pair<int32_t, int32_t> offset,
                                            double castAt) {
  if (asked_ && castAt > 0 && castAt < askedAtClock_) return Frame::kDrop;
  const bool moved = offset != knownOffset_;
  if (!moved && std::find(known_.begin(), known_.end(), data) != known_.end()) return Frame::kDrop;
  if (asked_ && !moved && now - askedAt_ < kEchoMs && known_.size() < kKnownFrames) {
    known_.push_back(data);
    wanted_ = true;
    return Frame::kEcho;
  }
  known_.assign(1, data);
  knownOffset_ = offset;
  ++drawn_;
  asked_ = false;
  wanted_ = true;
  return Frame::kDraw;
}

bool FrameSettling::OnQuiet(uint32_t now, double clockNow) {
  if (!wanted_) return false;
  wanted_ = false;
  asked_ = true;
  drawnAtAsk_ = drawn_;
  askedAt_ = now;
  askedAtClock_ = clockNow;
  return true;
}

bool PictureOrder::Draws(const Ask& ask, const View& now) {
  if (!(ask.view == now) || ask.serial < drawn_) return false;
  drawn_ = ask.serial;
  return true;
}

}  // namespace engine_standin
