/*
 * Computes where each tab of the strip stands, what it covers and how much of it shows.
 * layoutAttributes() gives the tabs straight positions, builds the warp from progress and the
 * hover pin, and places the tabs through it; they are then snapped to whole pixels, stacked at the
 * ends, hidden where they coincide and trimmed where neighbours overlap. The steps depend on this
 * order, as each reads the warp or the frames left by earlier ones. The warp stays in function_
 * afterwards, where the scrolling code reads it.
 */
#include "layout/TabGroupViewLayout.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "layout/ModuleDpi.h"

namespace {

constexpr int kTabWidth = 98, kTabHeight = 49, kSectionGap = 16, kSideMargin = 8;
// Almost level, so the outermost tabs bunch together, but not 0, for which createBezier falls back
// to a straight segment.
constexpr double kEndSlope = 0.001;

// A curve from start to end whose control points lie halfway from each end towards the
// intersection of the two tangents; a straight segment where the tangents do not meet usefully.
TTabGroupViewLayoutBezier createBezier(const TPointD& start, const TPointD& end, double startSlope, double endSlope) {
  TTabGroupViewLayoutBezier curve{start, end, start, end};
  if (start.Y == end.Y || startSlope == endSlope || startSlope == 0 || endSlope == 0) return curve;
  // From (0, 0) with slope 0.001 to (0.29, 0.15) with slope 1.667, b2 is -0.333 and the tangents
  // meet near (0.2, 0), which puts the control points near (0.1, 0) and (0.245, 0.075).
  const double b1 = SingleD(start.Y == 0 ? 0 : start.Y - startSlope * start.X);
  const double b2 = SingleD(end.Y == 0 ? 0 : end.Y - endSlope * end.X);
  const double x = (b2 - b1) / (startSlope - endSlope);
  const double y = startSlope * x + b1;
  if (x < 0 || y < 0) return curve;
  curve.controlPoint1 = {(x + start.X) / 2, (y + start.Y) / 2};
  curve.controlPoint2 = {(x + end.X) / 2, (y + end.Y) / 2};
  return curve;
}

// Bisection for f(t) = target on [0, 1]; a decreasing function yields 0.5.
double solveParameter(const std::function<double(double)>& f, double target) {
  double lo = 0, hi = 1, mid = 0.5;
  const bool increasing = f(0) < f(1);
  // Ends when f is within 0.0001 of the target or the midpoint settles, so positions on the end
  // curves are approximate.
  for (bool first = true;; first = false) {
    if (SameValue(lo, hi)) return std::fabs(mid);
    const double value = f(mid);
    if (std::fabs(value - target) < 0.0001) return std::fabs(mid);
    if (increasing && value > target) hi = mid;
    else if (increasing && value < target) lo = mid;
    const double next = (lo + hi) / 2;
    if (!first && SameValue(next, mid)) return std::fabs(next);
    mid = next;
  }
}

double CurveY(const TTabGroupViewLayoutBezier& curve, double x) {
  const double t = solveParameter([&](double u) { return curve.PointAt(u).X; }, x);
  return curve.PointAt(t).Y;
}

double CurveX(const TTabGroupViewLayoutBezier& curve, double y) {
  const double t = solveParameter([&](double u) { return curve.PointAt(u).Y; }, y);
  return curve.PointAt(t).X;
}

TTabLayoutCalculationParameters EmptyFunction() {
  TTabLayoutCalculationParameters function;
  function.isEmpty = true;
  return function;
}

}  // namespace

bool TTabLayoutSectionCounts::IsTabActive(int section, int tab) const {
  int index = tab;
  for (int i = 0; i < section; ++i) index += counts_[i];
  return index == activeIndex_;
}

TPointD TTabGroupViewLayoutBezier::PointAt(double t) const {
  const double u = 1 - t;
  const double a = t * t * t, b = 3 * t * t * u, c = 3 * t * u * u, d = u * u * u;
  return {a * endPoint.X + b * controlPoint2.X + c * controlPoint1.X + d * startPoint.X,
          a * endPoint.Y + b * controlPoint2.Y + c * controlPoint1.Y + d * startPoint.Y};
}

TTabGroupViewLayout::TTabGroupViewLayout() : sideMargin(ScaleInt(kSideMargin)) {}

double TTabGroupViewLayout::contentWidth() const {
  const double tabWidth = ScaleInt(kTabWidth);
  const int sections = Sections ? Sections->SectionCount() : 0;
  if (sections == 0) return tabWidth;
  double total = (sections - 1) * double(ScaleInt(kSectionGap));
  for (int i = 0; i < sections; ++i) total += Sections->TabCount(i) * tabWidth;
  return total;
}

// The distance from the first tab's left edge to the last one's, the unit of straight positions.
// At 96 DPI sections of 2 and 3 tabs are 5 * 98 + 16 = 506 wide and give 408; a single tab gives
// 0, so callers test for 0 before dividing.
double TTabGroupViewLayout::sumWidth() const {
  const int sections = Sections ? Sections->SectionCount() : 0;
  if (sections == 0) return 0;
  return contentWidth() - ScaleInt(kTabWidth);
}

double TTabGroupViewLayout::width() const {
  const TSizeD target = OnGetTargetViewSize ? OnGetTargetViewSize() : TSizeD();
  return std::min(target.cx, contentWidth() + 2 * sideMargin);
}

TRectD TTabGroupViewLayout::drawViewFrame() const {
  const TSizeD target = OnGetTargetViewSize ? OnGetTargetViewSize() : TSizeD();
  // The cap at the content's width makes range equal sumWidth when the tabs fit, which gives a
  // warp of slope 1.
  const double w = std::min(target.cx, contentWidth() + 2 * sideMargin);
  return BoundsD(RoundEven((target.cx - w) / 2), 0, w, target.cy);
}

TTabGroupViewLayout::Measures TTabGroupViewLayout::Measure() const {
  Measures m;
  m.view = drawViewFrame();
  m.contentLeft = m.view.Left + sideMargin;
  m.W = m.view.Width() - 2 * sideMargin;
  m.tabWidth = ScaleInt(kTabWidth);
  m.tabHeight = ScaleInt(kTabHeight);
  m.gap = ScaleInt(kSectionGap);
  m.range = m.W - m.tabWidth;
  m.sumWidth = sumWidth();
  return m;
}

// Only meaningful while sumWidth is not 0; 0 or less when the tabs fit.
double TTabGroupViewLayout::MarginRatio(const Measures& m) const {
  if (m.sumWidth == 0) return 0;
  // Has to match m in updateFunctionParameters(), or the end tests and hover limits would disagree
  // with the warp in use. The floor of 0.7 keeps each margin at 0.15 or less.
  return (1 - std::max(m.range / m.sumWidth, 0.7)) / 2;
}

void TTabGroupViewLayout::updateFunctionParameters() {
  const Measures ms = Measure();
  // With no span of left edges, or no room for one tab, every tab stands at the content's left
  // edge: the slope of the flat zone would be infinite or negative.
  if (ms.sumWidth == 0 || ms.range <= 0) {
    function_ = EmptyFunction();
    return;
  }
  // With range 600 and sumWidth 1000, ratio is 0.7, m 0.15, q 0.42 and r 1.667. r comes to
  // sumWidth / range, so one tab width on the straight axis is one tab width in pixels; ratio is
  // the share of the curve axis the flat zone covers.
  const double ratio = std::max(ms.range / ms.sumWidth, 0.7);
  const double m = (1 - ratio) / 2;
  double q = ms.range * ratio / ms.sumWidth;
  const double r = ratio / q;
  double L, R;
  // m / r is the least straight width of an end: there the flat zone's line runs through (0, 0) or
  // (1, 1) and nothing on that side is squeezed. Above it is 0.09, so a progress of 0.2, which
  // would put L at -0.01, gets L = 0.09 and R = 0.49.
  if (m / r > progress - q / 2) {
    L = m / r;
    R = 1 - q - L;
  } else if (m / r > 1 - (progress + q / 2)) {
    R = m / r;
    L = 1 - q - R;
  } else {
    L = progress - q / 2;
    R = 1 - L - q;
  }
  TPointD p0{0, 0}, p1{L, m}, p2{1 - R, 1 - m}, p3{1, 1};
  double leftJoin = r, rightJoin = r;
  TPointD centerStart = p1, centerEnd = p2;
  if (pin_) {
    const TPointD pinPoint = pin_->point;
    const double k = pin_->slope;
    // A pin in the left margin becomes the start of the flat zone, which then reaches from the
    // pin's height to 1 - m: at height 0.05 the q of 0.42 grows to (0.7 + 0.15 - 0.05) / 1.667 =
    // 0.48. The other branch mirrors this at the right end.
    if (m > pinPoint.Y) {
      centerStart = pinPoint;
      q = (ratio + m - pinPoint.Y) / r;
      p2.X = pinPoint.X + q;
      centerEnd = p2;
      if (k != 0) p1 = pinPoint, leftJoin = k;
    } else {
      centerEnd = pinPoint;
      q = (ratio + m - (1 - pinPoint.Y)) / r;
      p1.X = pinPoint.X - q;
      centerStart = p1;
      if (k != 0) p2 = pinPoint, rightJoin = k;
    }
  }
  TTabLayoutCalculationParameters function;
  function.leftBezier = pin_ && pin_->leftBezier ? *pin_->leftBezier : createBezier(p0, p1, kEndSlope, leftJoin);
  function.rightBezier = pin_ && pin_->rightBezier ? *pin_->rightBezier : createBezier(p2, p3, rightJoin, kEndSlope);
  function.centerStartPoint = centerStart;
  function.centerEndPoint = centerEnd;
  function.centerSlope = r;
  function.flatRatio = q;
  function_ = function;
}

double TTabGroupViewLayout::curvePositionFromStraightPosition(double s) const {
  // The ends map to themselves exactly, without the bisection's error; before the first pass the
  // warp is the identity.
  if (s == 0 || s == 1 || !function_) return s;
  const TTabLayoutCalculationParameters& f = *function_;
  if (s < f.centerStartPoint.X) return CurveY(f.leftBezier, s);
  if (s > f.centerEndPoint.X) return CurveY(f.rightBezier, s);
  return (s - f.centerStartPoint.X) * f.centerSlope + f.centerStartPoint.Y;
}

double TTabGroupViewLayout::straightPositionFromCurvePosition(double c) const {
  if (c == 0 || c == 1 || !function_) return c;
  const TTabLayoutCalculationParameters& f = *function_;
  if (c < f.centerStartPoint.Y) return CurveX(f.leftBezier, c);
  if (c > f.centerEndPoint.Y) return CurveX(f.rightBezier, c);
  return (c - f.centerStartPoint.Y) / f.centerSlope + f.centerStartPoint.X;
}

void TTabGroupViewLayout::createAttributes(TTabViewLayoutAttributeList* list) const {
  const int sections = Sections ? Sections->SectionCount() : 0;
  int dragSection = -1;
  // Finds the dragged tab's section from its strip-wide index: with counts 3 and 2, dragTarget 3
  // falls in section 1.
  for (int i = 0, flat = 0; i < sections && dragTarget >= 0 && dragSection < 0; flat += Sections->TabCount(i), ++i)
    if (dragTarget < flat + Sections->TabCount(i)) dragSection = i;
  for (int i = 0; i < sections; ++i) {
    const int count = Sections->TabCount(i);
    for (int t = 0; t < count; ++t) {
      TTabViewLayoutAttributes item;
      item.active = Sections->IsTabActive(i, t);
      item.uniting = i == dragSection && count > 1;
      item.leftSectionEdge = t == 0;
      item.rightSectionEdge = t == count - 1;
      list->Add(item);
    }
  }
}

TTabViewLayoutAttributeList TTabGroupViewLayout::layoutAttributes() {
  TTabViewLayoutAttributeList list;
  createAttributes(&list);
  const Measures before = Measure();
  double running = 0;
  // running is the left edge in pixels with all tabs side by side. Sections of 2 and 3 tabs at 96
  // DPI give 0, 98, 212, 310 and 408, so the positions are 0, 0.24, 0.52, 0.76 and 1.
  for (TTabViewLayoutAttributes& item : list) {
    item.flatLeft = before.sumWidth == 0 ? 0 : SingleD(running / before.sumWidth);
    running += before.tabWidth + (item.rightSectionEdge ? before.gap : 0);
  }
  if (list.Empty()) return list;
  updateFunctionParameters();
  const Measures m = Measure();
  // Taken from the warp and not from progress, because the flat zone may have been stopped at an
  // end or moved to a pin.
  const double centre = function_->centerStartPoint.X + function_->flatRatio / 2;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    TTabViewLayoutAttributes& item = list[i];
    const double c = curvePositionFromStraightPosition(item.flatLeft);
    item.frame = BoundsD(m.contentLeft + c * m.range, 0, m.tabWidth, m.tabHeight);
    item.progress = item.flatLeft;
    // Tabs nearest the flat zone's centre lie on top, at up to 150; the dragged tab's 200 puts it
    // above them.
    item.zPosition = 150 - std::fabs(centre - item.flatLeft) * 150;
    if (dragTarget >= 0 && static_cast<std::size_t>(dragTarget) == i) item.zPosition = 200;
  }
  // Hiding compares edges for equality, so it has to follow the snapping and stacking done here.
  alignTabs(&list, m);
  updateHiddenTabs(&list, m);
  updateVisibleFrames(&list);
  return list;
}

// True when the left end is down to its least width m / r, so that its tabs stand side by side.
// When all tabs fit, m is 0 and this holds for a progress up to about 0.5, atRightEnd() for the
// rest.
bool TTabGroupViewLayout::atLeftEnd(const Measures& ms) const {
  if (!function_ || function_->isEmpty) return false;
  const TTabLayoutCalculationParameters& f = *function_;
  const double m = MarginRatio(ms);
  if (pin_ && m > pin_->point.Y) return pin_->point.X - pin_->point.Y / f.centerSlope < 0.001;
  return (progress - f.flatRatio / 2) - m / f.centerSlope < 0.001;
}

bool TTabGroupViewLayout::atRightEnd(const Measures& ms) const {
  if (!function_ || function_->isEmpty) return false;
  const TTabLayoutCalculationParameters& f = *function_;
  const double m = MarginRatio(ms);
  if (pin_ && pin_->point.Y > 1 - m) return (1 - pin_->point.X) - (1 - pin_->point.Y) / f.centerSlope < 0.001;
  return (1 - (progress + f.flatRatio / 2)) - m / f.centerSlope < 0.001;
}

namespace {

void SetLeft(TTabViewLayoutAttributes& item, double left) {
  const double w = item.frame.Width();
  item.frame.Left = left;
  item.frame.Right = left + w;
}

bool Odd(double value) { return (static_cast<long long>(std::trunc(value)) & 1) != 0; }

}  // namespace

void TTabGroupViewLayout::alignTabs(TTabViewLayoutAttributeList* list, const Measures& m) const {
  const double S = function_->centerStartPoint.X, E = function_->centerEndPoint.X;
  TTabViewLayoutAttributeList& items = *list;
  // Against the left end, tabs short of the flat zone's end are laid edge to edge from
  // contentLeft, which avoids stray pixels from rounding each one; those beyond it are rounded
  // outwards and stacked.
  if (atLeftEnd(m)) {
    double next = m.contentLeft;
    for (TTabViewLayoutAttributes& item : items) {
      if (item.progress >= E) {
        SetLeft(item, std::ceil(item.frame.Left));
      } else {
        SetLeft(item, next);
        next = item.frame.Right + (item.rightSectionEdge ? m.gap : 0);
      }
    }
    stackRight(list, m);
  } else if (atRightEnd(m)) {
    double limit = m.view.Right - sideMargin - m.tabWidth;
    for (std::size_t i = items.Count(); i-- > 0;) {
      TTabViewLayoutAttributes& item = items[i];
      if (item.progress > S) {
        SetLeft(item, limit);
        limit = item.frame.Left - m.tabWidth - (item.leftSectionEdge ? m.gap : 0);
      } else {
        SetLeft(item, std::floor(item.frame.Left));
      }
    }
    stackLeft(list, m);
  } else {
    alignFlatZone(list, m);
  }
}

void TTabGroupViewLayout::alignFlatZone(TTabViewLayoutAttributeList* list, const Measures& m) const {
  const double S = function_->centerStartPoint.X, E = function_->centerEndPoint.X;
  TTabViewLayoutAttributeList& items = *list;
  bool first = true;
  double next = 0;
  for (TTabViewLayoutAttributes& item : items) {
    if (item.progress < S || item.progress > E) continue;
    // Only the first flat tab is rounded; the rest follow from its right edge, so rounding cannot
    // open a gap between them.
    SetLeft(item, first ? RoundEven(item.frame.Left) : next);
    first = false;
    next = item.frame.Right + (item.rightSectionEdge ? m.gap : 0);
  }
  // Left tabs round down and right tabs up, away from the flat zone, before the stacking compares
  // their distances.
  for (std::size_t i = items.Count(); i-- > 0;)
    if (items[i].progress < S) SetLeft(items[i], std::max(std::floor(items[i].frame.Left), m.contentLeft));
  stackLeft(list, m);
  for (TTabViewLayoutAttributes& item : items)
    if (item.progress > E) SetLeft(item, std::ceil(item.frame.Left));
  stackRight(list, m);
}

void TTabGroupViewLayout::stackRight(TTabViewLayoutAttributeList* list, const Measures& m) const {
  TTabViewLayoutAttributeList& items = *list;
  const double E = function_->centerEndPoint.X;
  const double maxLeft = m.view.Right - sideMargin - m.tabWidth;
  std::size_t found = items.Count();
  for (std::size_t i = 0; i + 1 < items.Count(); ++i) {
    if (items[i].progress > E && items[i + 1].frame.Left - items[i].frame.Left <= 2) {
      found = i;
      break;
    }
  }
  if (found == items.Count()) return;
  // Matching maxLeft's parity lets steps of 2 px land exactly on it: with maxLeft 500, a left edge
  // of 493 becomes 492, followed by 494, 496, 498, 500 and then 500 again.
  if (Odd(items[found].frame.Left) != Odd(maxLeft)) SetLeft(items[found], items[found].frame.Left - 1);
  for (std::size_t j = found + 1; j < items.Count(); ++j)
    SetLeft(items[j], std::min(items[j - 1].frame.Left + 2, maxLeft));
}

void TTabGroupViewLayout::stackLeft(TTabViewLayoutAttributeList* list, const Measures& m) const {
  TTabViewLayoutAttributeList& items = *list;
  const double S = function_->centerStartPoint.X;
  std::size_t found = 0;
  bool any = false;
  for (std::size_t i = items.Count(); i-- > 1;) {
    if (items[i].progress < S && items[i].frame.Left - items[i - 1].frame.Left <= 2) {
      found = i;
      any = true;
      break;
    }
  }
  if (!any) return;
  if (Odd(items[found].frame.Left)) SetLeft(items[found], items[found].frame.Left + 1);
  // Each tab further out sits 2 px to the left until contentLeft stops it: from 14 with
  // contentLeft 8 come 12, 10, 8 and 8.
  for (std::size_t j = found; j-- > 0;) SetLeft(items[j], std::max(items[j + 1].frame.Left - 2, m.contentLeft));
}

void TTabGroupViewLayout::updateHiddenTabs(TTabViewLayoutAttributeList* list, const Measures& m) const {
  TTabViewLayoutAttributeList& items = *list;
  const std::size_t count = items.Count();
  const double middle = m.contentLeft + m.W / 2;
  // This tab divides the strip: those before it are compared with their right neighbour, those
  // after it with their left one, so in a pile at one place the innermost stays shown. count / 2
  // serves when no tab is near the middle.
  std::size_t centre = count / 2;
  for (std::size_t i = 0; i < count; ++i) {
    if (std::fabs(items[i].center().X - middle) < m.tabWidth) {
      centre = i;
      break;
    }
  }
  for (std::size_t i = 0; i < centre && i + 1 < count; ++i)
    if (items[i + 1].frame.Left == items[i].frame.Left) items[i].hidden = true;
  for (std::size_t i = count; i-- > centre + 1;)
    if (items[i - 1].frame.Right == items[i].frame.Right) items[i].hidden = true;
  auto active = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.active; });
  if (active == items.end() || !active->hidden) return;
  // The active tab is shown again, and the nearest earlier visible tab with the same frame is
  // hidden in its place.
  active->hidden = false;
  for (auto twin = active; twin != items.begin();) {
    --twin;
    if (!SameRectD(twin->frame, active->frame)) break;
    if (twin->hidden) continue;
    twin->hidden = true;
    break;
  }
}

void TTabGroupViewLayout::updateVisibleFrames(TTabViewLayoutAttributeList* list) const {
  TTabViewLayoutAttributeList& items = *list;
  for (std::size_t i = 0; i < items.Count(); ++i) {
    TTabViewLayoutAttributes& item = items[i];
    TTabViewLayoutAttributes* previous = items.previousAttributes(i);
    TTabViewLayoutAttributes* next = items.nextAttributes(i);
    TRectD visible = item.frame;
    // The part under a higher neighbour is cut off: a tab from 494 to 592 behind one from 492 to
    // 590 shows only 590 to 592. A missing neighbour counts as zPosition 0.
    if ((previous ? previous->zPosition : 0) > item.zPosition) {
      const double edge = previous ? previous->frame.Right : 0;
      if (item.frame.Left < edge) {
        visible = RectD(edge, 0, item.frame.Right, item.frame.Bottom);
        if (previous) previous->rightStacking = true;
      }
    } else if ((next ? next->zPosition : 0) > item.zPosition) {
      const double edge = next ? next->frame.Left : 0;
      if (item.frame.Right > edge) {
        visible = RectD(item.frame.Left, 0, edge, item.frame.Bottom);
        if (next) next->leftStacking = true;
      }
    }
    item.visibleFrame = visible;
  }
}
