#include "FrameSettling.h"

#include <algorithm>

namespace engine_standin {

namespace {
// One frame alone left nothing out behind it.
constexpr int kBurstFrames = 2;
}  // namespace

bool FrameSettling::OnFrame(uint32_t now, double castAt, bool moved) {
  if (echoDue_ && castAt > 0 && castAt < askedAtClock_) return false;
  ++frames_;
  if (echoDue_ && !moved && now - askedAt_ < kEchoMs) {
    echoDue_ = false;
    return false;
  }
  burst_ = moved ? std::max(burst_ + 1, kBurstFrames) : burst_ + 1;
  return true;
}

bool FrameSettling::OnQuiet(uint32_t now, double clockNow) {
  // The quiet ends the burst, whatever its size.
  const bool burst = burst_ >= kBurstFrames;
  burst_ = 0;
  if (!burst) return false;
  framesAtAsk_ = frames_;
  askedAt_ = now;
  askedAtClock_ = clockNow;
  echoDue_ = true;
  return true;
}

bool PictureOrder::Draws(const Ask& ask, const View& now) {
  if (!(ask.view == now) || ask.serial < drawn_) return false;
  drawn_ = ask.serial;
  return true;
}

}  // namespace engine_standin
