// Between passes: the flat zone moved along the strip, the hover pin over a squeezed end, and
// the limits of a dragged tab.
#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/TabGroupViewLayout.h"

bool TTabGroupViewLayout::curveInactive() const {
  // A flatRatio of exactly 1 comes from tabs that all fit, range being equal to sumWidth; nothing
  // is squeezed then, so hovering has no effect.
  return !function_ || function_->isEmpty || function_->flatRatio == 1;
}

// A content of no width puts the pointer at its left edge rather than dividing by 0.
double TTabGroupViewLayout::mouseRatio(const TPointD& pt, const Measures& m) const {
  if (m.W <= 0) return 0;
  return ClampD(0, (pt.X - m.contentLeft) / m.W, 1);
}

void TTabGroupViewLayout::recenter() {
  updateFunctionParameters();
  // The rebuilt flat zone may have been stopped at an end or moved by the pin, so its actual
  // centre is written back for later steps to start from.
  progress = function_->centerStartPoint.X + function_->flatRatio / 2;
}

double TTabGroupViewLayout::pinSlope(const TPointD& point) const {
  const double k = function_->centerSlope;
  // The slope is measured just left of the point, and X = 0 has nothing to its left.
  if (point.X == 0) return k;
  return std::min(k, (point.Y - curvePositionFromStraightPosition(point.X - 0.001)) / 0.001);
}

void TTabGroupViewLayout::scroll(double d) {
  const Measures ms = Measure();
  const double m = MarginRatio(ms);
  if (pin_) {
    // Unless a tab is being dragged, scrolling with a pin makes hovering in an end ineffective
    // until the pointer reaches the flat zone or leaves.
    hoverScrollLocked = dragTarget < 0;
    if (atLeftEnd(ms) || atRightEnd(ms)) {
      pin_.reset();
      return;
    }
    pin_->slope = (pin_->slope + function_->centerSlope) / 2;
    const TPointD p = pin_->point;
    // The pin moves inwards whichever way d points, and is dropped once past the margin: with m
    // 0.15, a height of 0.14 and a step of 0.02 give 0.16.
    const double size = SingleD(std::fabs(d));
    const double step = p.Y < 0.5 ? size : -size;
    const TPointD moved{p.X + step, p.Y + step};
    if ((p.Y < 0.5 && moved.Y > m) || (p.Y >= 0.5 && moved.Y < 1 - m)) {
      pin_.reset();
      return;
    }
    pin_->point = moved;
    pin_->leftBezier.reset();
    pin_->rightBezier.reset();
    recenter();
    return;
  }
  const double f = function_->flatRatio, k = function_->centerSlope;
  // The limits keep each end at least m / k wide, as the warp does: m 0.15, k 1.667 and f 0.42
  // allow a progress from 0.30 to 0.70.
  const double lo = SameValue(k, 0) ? f / 2 : m / k + f / 2;
  const double hi = SameValue(k, 0) ? 1 - f / 2 : 1 - (m / k + f / 2);
  progress += d;
  if (progress > hi) progress = hi;
  else if (progress <= lo) progress = lo;
}

bool TTabGroupViewLayout::move(double offset) {
  const double sw = sumWidth();
  if (!function_ || function_->isEmpty || !Sections || sw == 0) return false;
  scroll(offset / sw);
  return true;
}

void TTabGroupViewLayout::moveActiveCenter() {
  pin_.reset();
  const Measures ms = Measure();
  TTabViewLayoutAttributeList list;
  createAttributes(&list);
  double sum = 0;
  if (ms.sumWidth != 0) {
    // Adds up to the active tab's straight left edge. With tabs but no active one the sum passes
    // 1, and the next pass stops the flat zone at the right end.
    for (const TTabViewLayoutAttributes& item : list) {
      if (item.active) break;
      sum += ms.tabWidth / ms.sumWidth + (item.rightSectionEdge ? ms.gap / ms.sumWidth : 0);
    }
  }
  progress = sum;
}

bool TTabGroupViewLayout::mouseEntered(const TPointD& pt) {
  mouseProgress = mouseRatio(pt, Measure());
  return true;
}

bool TTabGroupViewLayout::mouseExited() {
  pin_.reset();
  hoverScrollLocked = false;
  return true;
}

bool TTabGroupViewLayout::mouseMoved(const TPointD& pt) {
  if (curveInactive()) return false;
  const Measures ms = Measure();
  const double m = MarginRatio(ms);
  const double mp = mouseRatio(pt, ms);
  const double delta = mp - mouseProgress;
  const double previousMouse = mouseProgress;
  mouseProgress = mp;
  const double dd = ms.range / ms.sumWidth * delta / 2;
  const double s0 = straightPositionFromCurvePosition(mp);
  const double h = (ms.tabWidth / 2) / ms.sumWidth;
  // Looks half a tab further out than the pointer, towards the nearer end.
  double c = SingleD(curvePositionFromStraightPosition(mp < 0.5 ? std::max(0.0, s0 - h) : std::min(1.0, s0 + h)));
  double sc = straightPositionFromCurvePosition(c);
  // A pointer moving right must not pull the pin left, nor the reverse: with the pin at 0.10 and c
  // at 0.08, moving right keeps 0.10.
  if (pin_ && ((delta > 0 && pin_->point.Y > c) || (delta < 0 && pin_->point.Y < c))) {
    c = pin_->point.Y;
    sc = pin_->point.X;
  }
  sc = ClampD(0, sc, 1);
  c = ClampD(0, c, 1);
  if (hoverScrollLocked) {
    if (c <= m || c >= 1 - m) return false;
    hoverScrollLocked = false;
  }
  // Pins when the pointer enters a margin or goes further out than the pin. The end's current
  // curve is saved, so tabs outside the pin stay on it while the flat zone grows to the pin.
  if ((!pin_ && std::fabs(0.5 - c) > 0.5 - m) || (pin_ && std::fabs(0.5 - c) > std::fabs(0.5 - pin_->point.Y))) {
    const bool hadPin = pin_.has_value();
    TTabGroupViewLayoutPin pin;
    pin.point = {sc, c};
    if (c < m) pin.leftBezier = function_->leftBezier;
    else pin.rightBezier = function_->rightBezier;
    pin_ = pin;
    recenter();
    return !hadPin;
  }
  if (std::fabs(0.5 - c) < 0.5 - m) {
    scroll(dd);
    pin_.reset();
    return false;
  }
  return hoverInSqueezedEnd(c, sc, delta, previousMouse, dd, ms);
}

// The pointer inside a squeezed end, not further out than the pin: the warp bends towards it.
bool TTabGroupViewLayout::hoverInSqueezedEnd(double c, double sc, double delta, double previousMouse, double dd,
                                             const Measures& ms) {
  if (!pin_) {
    recenter();
    return false;
  }
  const double m = MarginRatio(ms);
  double slope;
  if (pin_->slope != 0) {
    // The pointer standing exactly on the margin gives the division's limit, not NaN.
    const double span = m - previousMouse;
    const double f = span == 0 ? (delta > 0 ? 1 : 0) : ClampD(0, delta / span, 1);
    // In the left end, moving a quarter of the way from the last position to m closes a quarter of
    // the gap between the pin's slope and the flat zone's.
    slope = (function_->centerSlope - pin_->slope) * f + pin_->slope;
    if (atLeftEnd(ms) || atRightEnd(ms)) pin_->point = {sc, c};
    else pin_->point = {ClampD(0, pin_->point.X + 4 * dd, 1), c};
  } else {
    // Measured before the rebuild below, because it reads the warp in which the pin was made.
    slope = pinSlope(pin_->point);
    pin_->point = {pin_->point.X, c};
  }
  pin_->slope = slope;
  pin_->leftBezier.reset();
  pin_->rightBezier.reset();
  recenter();
  return false;
}

TPointD TTabGroupViewLayout::dragged(const TPointD& point) const {
  const Measures ms = Measure();
  const double m = MarginRatio(ms);
  // A progress above a leaves tabs to the left to scroll to, so the dragged tab stops at the
  // margin; nearer the start it may go 8 past the content. With flatRatio 0.42, a is 0.315.
  const double a = (function_ ? function_->flatRatio : 0) / 2 * 1.5;
  // Without a span of left edges there is no flat zone to stop at, only the content's edges.
  const bool flat = ms.sumWidth != 0;
  constexpr double kNone = std::numeric_limits<double>::infinity();
  const double lower = progress > a ? (flat ? SingleD(ms.contentLeft + m * ms.W) : -kNone) : SingleD(ms.contentLeft - 8);
  const double upper = progress < 1 - a ? (flat ? SingleD(ms.contentLeft + (1 - m) * ms.W - ms.tabWidth) : kNone)
                                        : SingleD(ms.contentLeft + ms.W - ms.tabWidth + 8);
  return {ClampD(lower, point.X, upper), point.Y};
}

bool TTabGroupViewLayout::shouldScrollLeft(const TRectD& frame) const {
  const Measures ms = Measure();
  if (ms.sumWidth == 0) return false;
  // The same margin line at which dragged() stops a tab while more of the strip lies to the left.
  return frame.Left <= ms.contentLeft + MarginRatio(ms) * ms.W;
}

bool TTabGroupViewLayout::shouldScrollRight(const TRectD& frame) const {
  const Measures ms = Measure();
  if (ms.sumWidth == 0) return false;
  return frame.Right >= ms.contentLeft + (1 - MarginRatio(ms)) * ms.W - ms.tabWidth;
}
