/*
 * Moves a strip of pages one frame at a time. Begin anchors it on a page; Frame then picks the
 * target page from the pointer, the pull or the scroll total, and afterwards moves the position. A
 * held strip trails the pointer from its anchor; otherwise it springs to the target and is
 * anchored anew, so that the next grab starts where the strip is. Positions are in pixels, a
 * page's being its index times pageStep.
 */
#include "TouchSlideMotion.h"

#include <algorithm>
#include <cmath>

namespace tab {
namespace {

constexpr double kMaxFollowSpeed = 120;
constexpr int kStartStep = 30;
constexpr DWORD kPressWindowMs = 100;
constexpr DWORD kNearestAfterMs = 1000;
constexpr int kMouseFlickPixels = 48;
constexpr int kScrollStep = 180;

}  // namespace

double RoundHalfAwayFromZero(double value) { return std::trunc(value > 0 ? value + 0.5 : value - 0.5); }

void TouchSlideMotion::Begin(int current, int last, int step, int startPointX, DWORD now, int* scrollTotal) {
  // Frame divides by the step, so zero or less becomes 1.
  pageStep = step > 0 ? step : 1;
  lastIndex = last;
  currentIndex = targetIndex = current;
  grabPosition = position = targetPosition = double(current) * pageStep;
  velocity = 0;
  startX = startPointX;
  if (*scrollTotal < 0) {
    velocity = -kStartStep;
    targetIndex = std::max(0, current - 1);
  } else if (*scrollTotal > 0) {
    velocity = kStartStep;
    targetIndex = std::min(lastIndex, current + 1);
  }
  *scrollTotal = 0;
  pressTick = slideStartTick = now;
  wasPressed = true;
}

bool TouchSlideMotion::PullsNewTab() const {
  // The integer halving drops an odd pixel: with lastIndex 2 and pageStep 800, position 2001 gives
  // -401 / 2 = -200, which is not below -200; 2002 gives -201, which is.
  const int d = int(double(lastIndex) * pageStep - position);
  return d < 0 && d / 2 < -pageStep * 0.25;
}

bool TouchSlideMotion::Frame(const TouchSlideFrameInput& in, int* scrollTotal) {
  bool pulled = false;
  targetPosition = grabPosition - (in.pointerX - startX);
  if (in.pressed && !wasPressed) pressTick = in.now;
  wasPressed = in.pressed;
  const DWORD elapsed = in.now - slideStartTick;
  const DWORD sincePress = in.now - pressTick;
  if (in.touched || in.pressed || sincePress < kPressWindowMs) {
    // Held for a second since the last sprung frame, the strip takes the nearest page instead of a
    // neighbour: position 1300 at pageStep 500 is 2.6, so page 3.
    if (elapsed >= kNearestAfterMs && sincePress >= kPressWindowMs) {
      targetIndex = std::clamp(int(RoundHalfAwayFromZero(position / pageStep)), 0, lastIndex);
    } else {
      const int threshold = sincePress < kPressWindowMs || in.touched ? 1 : kMouseFlickPixels;
      const int dx = in.pointerX - startX;
      if (dx < -threshold) {
        targetIndex = std::min(lastIndex, currentIndex + 1);
        // Ends the press window. A flick let go early would otherwise come back here after the
        // spring has advanced currentIndex, and could step one page further.
        pressTick = 0;
      } else if (dx > threshold) {
        targetIndex = std::max(0, currentIndex - 1);
        pressTick = 0;
      } else {
        targetIndex = currentIndex;
      }
    }
  } else if (in.pullNewTab) {
    pulled = true;
    ++lastIndex;
    targetIndex = lastIndex;
    *scrollTotal = 0;
  } else {
    const double d = double(targetIndex) * pageStep - position;
    if (d < 0 && *scrollTotal >= kScrollStep) {
      targetIndex = std::min(lastIndex, currentIndex + 1);
      *scrollTotal = 0;
    } else if (d > 0 && *scrollTotal <= -kScrollStep) {
      targetIndex = std::max(0, currentIndex - 1);
      *scrollTotal = 0;
    }
  }
  if (in.indicatorShown) targetIndex = currentIndex;

  if ((in.touched || in.pressed) && !in.indicatorShown) {
    // Closes half the gap each frame, within the limit: a gap of 100 moves 50, one of 400 moves
    // 120.
    velocity = std::clamp((targetPosition - position) * 0.5, -kMaxFollowSpeed, kMaxFollowSpeed);
    position += velocity;
    return pulled;
  }
  // Released: spring toward the target page, faster the further away it is.
  int fps = in.fps == 0 ? 30 : in.fps;
  fps = std::clamp(fps, 5, 40);
  // Pixels per frame: pageStep 800 at 40 frames a second gives 40, or 30 with a digitizer.
  const double k = (in.digitizer ? 1.5 : 2.0) * pageStep / fps;
  const int span = std::max(1, pageStep / 5);
  const double d = double(targetIndex) * pageStep - position;
  if (d > span && targetIndex > 0) {
    velocity = std::max(velocity, k);
  } else if (d < -span && targetIndex < lastIndex) {
    velocity = std::min(velocity, -k);
  } else {
    // Within the span the old velocity fades out as the page nears: with k 40, span 160, d 80 and
    // velocity 40, q is 0.25 and the step 25 * 0.75 + 10 = 28.75.
    const double q = (std::fabs(d) / span) * (std::fabs(d) / span);
    velocity = q <= 1 ? d * 1.25 * k / span * (1 - q) + q * velocity : d * k / span;
    // Below about seven frames a second the spring's step would carry the strip past its page
    // by as much as it came or more, and it would swing about the page for ever: a step ends
    // on the page at the most.
    if (velocity * d > 0 && std::fabs(velocity) > std::fabs(d)) velocity = d;
  }
  position += velocity;
  targetPosition = grabPosition = position;
  startX = in.pointerX;
  currentIndex = targetIndex;
  slideStartTick = in.now;
  return pulled;
}

bool TouchSlideMotion::Settled(bool buttonDown) const {
  return !buttonDown && std::fabs(velocity) < 0.5 && std::fabs(double(targetIndex) * pageStep - position) <= 1;
}

}  // namespace tab
