/*
 * Implements the comparison, rounding and rectangle arithmetic of the layout's double coordinates.
 * The conversions to whole pixels go through RoundEven or a standard rounding function and then
 * Whole, and a rectangle converts corner by corner through its points. Intersect, Union of two
 * rectangles and Fit rest on the free functions further down, which in turn use IsEmpty and so
 * SameValue. Points and sizes round halves differently, so the two are not interchangeable.
 */
#include "layout/DoubleTypes.h"

#include <algorithm>
#include <cmath>

bool SameValue(double a, double b) {
  // The tolerance grows with the smaller magnitude but never falls below 1e-12. 2000 and
  // 2000.000000001 are the same, as 1e-9 is within 2e-9; 0 and 1e-9 are not.
  const double tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return std::fabs(a - b) <= tolerance;
}

double RoundEven(double value) { return std::nearbyint(value); }

namespace {

// The cast drops a fraction, so callers round first. The value must fit a LONG; the result is
// undefined otherwise.
LONG Whole(double value) { return static_cast<LONG>(value); }
// Much stricter than SameValue: 1e-13 equals 0 there but is not zero here.
bool IsZeroCoordinate(double value) { return std::fabs(value) <= 1e-16; }

}  // namespace

double TPointD::Distance(const TPointD& p) const { return std::hypot(X - p.X, Y - p.Y); }
bool TPointD::IsZero() const { return IsZeroCoordinate(X) && IsZeroCoordinate(Y); }
POINT TPointD::Ceiling() const { return {Whole(std::ceil(X)), Whole(std::ceil(Y))}; }
POINT TPointD::Truncate() const { return {Whole(std::trunc(X)), Whole(std::trunc(Y))}; }
POINT TPointD::Round() const { return {Whole(RoundEven(X)), Whole(RoundEven(Y))}; }

TPointD TPointD::Normalize() const {
  const double length = std::sqrt(X * X + Y * Y);
  // A zero vector has no direction and is returned as it is, which avoids dividing by 0.
  if (length == 0) return *this;
  return {X / length, Y / length};
}

SIZE TSizeD::Ceiling() const { return {Whole(std::ceil(cx)), Whole(std::ceil(cy))}; }
SIZE TSizeD::Truncate() const { return {Whole(std::trunc(cx)), Whole(std::trunc(cy))}; }
// 2.5 gives 3, where a point's Round gives 2; -2.7 becomes -2.2 and gives -2.
SIZE TSizeD::Round() const { return {Whole(std::trunc(cx + 0.5)), Whole(std::trunc(cy + 0.5))}; }

TRectD::TRectD(const TPointD& p1, const TPointD& p2, bool normalize) : Left(p1.X), Top(p1.Y), Right(p2.X), Bottom(p2.Y) {
  if (normalize) NormalizeRect();
}

TRectD::TRectD(const RECT& r, bool normalize) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {
  if (normalize) NormalizeRect();
}

void TRectD::NormalizeRect() {
  if (Top > Bottom) std::swap(Top, Bottom);
  if (Left > Right) std::swap(Left, Right);
}

bool TRectD::IsEmpty() const {
  // Sides that differ only within the tolerance count as no extent, and so do swapped sides.
  // Because the whole test is negated, a NaN edge makes the rectangle empty too.
  return !(Right >= Left && !SameValue(Right, Left) && Bottom >= Top && !SameValue(Bottom, Top));
}

bool TRectD::Contains(const TPointD& pt) const {
  // With the right edge exclusive, a point at x = 10 belongs to a rectangle over 10..20 but not to
  // its neighbour over 0..10.
  return (pt.X > Left || SameValue(pt.X, Left)) && pt.X < Right && (pt.Y > Top || SameValue(pt.Y, Top)) &&
         pt.Y < Bottom;
}

bool TRectD::IntersectsWith(const TRectD& r) const {
  // For 0..10 and 10..20 this is true, while Intersect gives an empty rectangle.
  return Right >= r.Left && Bottom >= r.Top && r.Right >= Left && r.Bottom >= Top;
}

TRectD TRectD::Intersect(const TRectD& a, const TRectD& b) {
  TRectD result;
  IntersectRectD(&result, a, b);
  return result;
}

TRectD TRectD::Union(const TRectD& a, const TRectD& b) {
  TRectD result;
  UnionRectD(&result, a, b);
  return result;
}

TRectD TRectD::Union(std::span<const TPointD> points) {
  if (points.empty()) return {};
  // Starts from the first point, since a default rectangle would pull the origin into the result.
  // Points on one line give a rectangle without width or height, and its position is kept.
  TRectD result(points[0], points[0]);
  for (const TPointD& p : points) {
    result.Left = std::min(result.Left, p.X);
    result.Top = std::min(result.Top, p.Y);
    result.Right = std::max(result.Right, p.X);
    result.Bottom = std::max(result.Bottom, p.Y);
  }
  return result;
}

void TRectD::Offset(double dx, double dy) {
  Left += dx, Right += dx;
  Top += dy, Bottom += dy;
}

void TRectD::Inflate(double dl, double dt, double dr, double db) {
  Left -= dl, Top -= dt;
  Right += dr, Bottom += db;
}

RECT TRectD::Ceiling() const {
  // Left and top are rounded up as well, so the result need not enclose the rectangle: 0.5..9.5
  // becomes 1..10.
  const POINT a = TopLeft().Ceiling(), b = BottomRight().Ceiling();
  return {a.x, a.y, b.x, b.y};
}

RECT TRectD::Truncate() const {
  const POINT a = TopLeft().Truncate(), b = BottomRight().Truncate();
  return {a.x, a.y, b.x, b.y};
}

RECT TRectD::Round() const {
  const POINT a = TopLeft().Round(), b = BottomRight().Round();
  return {a.x, a.y, b.x, b.y};
}

double TRectD::Fit(const TRectD& bounds) {
  if (bounds.Width() * bounds.Height() == 0) return 1;
  const double byWidth = Width() / bounds.Width(), byHeight = Height() / bounds.Height();
  // The tighter side decides. 200 x 100 in bounds of 100 x 100 gives ratios 2 and 1, so the size
  // becomes 100 x 50 and is placed 25 down. 50 x 50 gives 0.5 and keeps its size, but 0.5 is still
  // the answer.
  const double ratio = byWidth > byHeight ? byWidth : byHeight;
  TRectD fitted = ratio < 1 ? TRectD(0, 0, Width(), Height()) : TRectD(0, 0, Width() / ratio, Height() / ratio);
  RectCenterD(&fitted, bounds);
  *this = fitted;
  return ratio;
}

TRectD RectD(double left, double top, double right, double bottom) { return {left, top, right, bottom}; }
TRectD BoundsD(double left, double top, double width, double height) { return {{left, top}, width, height}; }

bool OffsetRectD(TRectD* r, double dx, double dy) {
  if (!r) return false;
  r->Offset(dx, dy);
  return true;
}

bool IntersectRectD(TRectD* r, const TRectD& r1, const TRectD& r2) {
  // Works on a copy and writes *r last, so r may point to either operand.
  TRectD result = r1;
  if (r2.Left > result.Left) result.Left = r2.Left;
  if (r2.Top > result.Top) result.Top = r2.Top;
  if (r2.Right < result.Right) result.Right = r2.Right;
  if (r2.Bottom < result.Bottom) result.Bottom = r2.Bottom;
  const bool filled = !result.IsEmpty();
  *r = filled ? result : TRectD();
  return filled;
}

bool UnionRectD(TRectD* r, const TRectD& r1, const TRectD& r2) {
  TRectD result = r1;
  // An empty r2 is left out, so that its coordinates do not stretch the result.
  if (!r2.IsEmpty()) {
    if (r2.Left < result.Left) result.Left = r2.Left;
    if (r2.Top < result.Top) result.Top = r2.Top;
    if (r2.Right > result.Right) result.Right = r2.Right;
    if (r2.Bottom > result.Bottom) result.Bottom = r2.Bottom;
  }
  const bool filled = !result.IsEmpty();
  *r = filled ? result : TRectD();
  return filled;
}

void RectCenterD(TRectD* r, const TRectD& bounds) {
  r->Offset(-r->Left, -r->Top);
  // The rectangle is at the origin here, so only the margin is rounded: height 50 in 101 leaves
  // 25.5, which becomes 26. The bounds' own fraction is added afterwards and kept. A rectangle
  // larger than the bounds gets a negative margin and overhangs on both sides.
  r->Offset(RoundEven((bounds.Width() - r->Width()) / 2), RoundEven((bounds.Height() - r->Height()) / 2));
  r->Offset(bounds.Left, bounds.Top);
}

bool SameRectD(const TRectD& a, const TRectD& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Defined even for lower > upper, unlike std::clamp.
double ClampD(double lower, double value, double upper) { return std::max(lower, std::min(value, upper)); }
