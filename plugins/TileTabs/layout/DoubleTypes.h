// Double-precision points, sizes and rectangles of the tab strip's layout, with the free
// functions over them. Plain values: no ownership, no failure beyond what the formulas give.
// Equality of points, sizes and rectangles is tolerant (SameValue); SameRectD is exact.
#pragma once

#include <span>

#include "platform/base.h"

// |a - b| <= max(min(|a|, |b|) * 1e-12, 1e-12).
bool SameValue(double a, double b);
// The value rounded to single precision and back, as the layout stores some of its results.
inline double SingleD(double value) { return static_cast<double>(static_cast<float>(value)); }
// Rounds to the nearest whole number, ties to even.
double RoundEven(double value);

struct TSizeD;

struct TPointD {
  double X = 0;
  double Y = 0;

  TPointD() = default;
  TPointD(double x, double y) : X(x), Y(y) {}
  explicit TPointD(const POINT& p) : X(p.x), Y(p.y) {}
  TPointD(const TSizeD& s);

  friend bool operator==(const TPointD& a, const TPointD& b) { return SameValue(a.X, b.X) && SameValue(a.Y, b.Y); }
  friend TPointD operator+(const TPointD& a, const TPointD& b) { return {a.X + b.X, a.Y + b.Y}; }
  friend TPointD operator-(const TPointD& a, const TPointD& b) { return {a.X - b.X, a.Y - b.Y}; }
  // Component-wise, not a dot product.
  friend TPointD operator*(const TPointD& a, const TPointD& b) { return {a.X * b.X, a.Y * b.Y}; }

  double Distance(const TPointD& p) const;
  void SetLocation(double x, double y) { X = x, Y = y; }
  void Offset(double dx, double dy) { X += dx, Y += dy; }
  TPointD Add(const TPointD& p) const { return *this + p; }
  TPointD Subtract(const TPointD& p) const { return *this - p; }
  bool IsZero() const;
  POINT Ceiling() const;
  POINT Truncate() const;
  POINT Round() const;  // ties to even
  TPointD Scale(double factor) const { return {X * factor, Y * factor}; }
  TPointD Normalize() const;
};

struct TSizeD {
  double cx = 0;
  double cy = 0;

  TSizeD() = default;
  TSizeD(double w, double h) : cx(w), cy(h) {}
  TSizeD(const SIZE& s) : cx(s.cx), cy(s.cy) {}
  TSizeD(const TPointD& p) : cx(p.X), cy(p.Y) {}

  friend bool operator==(const TSizeD& a, const TSizeD& b) { return SameValue(a.cx, b.cx) && SameValue(a.cy, b.cy); }
  friend TSizeD operator+(const TSizeD& a, const TSizeD& b) { return {a.cx + b.cx, a.cy + b.cy}; }
  friend TSizeD operator-(const TSizeD& a, const TSizeD& b) { return {a.cx - b.cx, a.cy - b.cy}; }

  SIZE Ceiling() const;
  SIZE Truncate() const;
  // Truncates value + 0.5: -2.5 gives -2, unlike TPointD::Round.
  SIZE Round() const;
  double Distance(const TSizeD& s) const { return TPointD(*this).Distance(s); }
  bool IsZero() const { return TPointD(*this).IsZero(); }
};

inline TPointD::TPointD(const TSizeD& s) : X(s.cx), Y(s.cy) {}

struct TRectD {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;

  TRectD() = default;
  TRectD(double left, double top, double right, double bottom) : Left(left), Top(top), Right(right), Bottom(bottom) {}
  TRectD(const TPointD& origin, double width, double height)
      : Left(origin.X), Top(origin.Y), Right(origin.X + width), Bottom(origin.Y + height) {}
  TRectD(const TPointD& p1, const TPointD& p2, bool normalize = false);
  explicit TRectD(const RECT& r, bool normalize = false);

  static TRectD Empty() { return {}; }
  TPointD TopLeft() const { return {Left, Top}; }
  TPointD BottomRight() const { return {Right, Bottom}; }
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  void SetWidth(double value) { Right = Left + value; }
  void SetHeight(double value) { Bottom = Top + value; }
  TSizeD Size() const { return {Width(), Height()}; }

  void NormalizeRect();
  bool IsEmpty() const;
  friend bool operator==(const TRectD& a, const TRectD& b) {
    return a.TopLeft() == b.TopLeft() && a.BottomRight() == b.BottomRight();
  }
  // Left and top edges inclusive (with tolerance), right and bottom exclusive.
  bool Contains(const TPointD& pt) const;
  bool Contains(const TRectD& r) const { return Contains(r.TopLeft()) && Contains(r.BottomRight()); }
  // Inclusive: rectangles that only touch intersect.
  bool IntersectsWith(const TRectD& r) const;
  static TRectD Intersect(const TRectD& a, const TRectD& b);
  static TRectD Union(const TRectD& a, const TRectD& b);
  static TRectD Union(std::span<const TPointD> points);
  void Offset(double dx, double dy);
  void SetLocation(double x, double y) { Offset(x - Left, y - Top); }
  void Inflate(double dx, double dy) { Inflate(dx, dy, dx, dy); }
  void Inflate(double dl, double dt, double dr, double db);
  TPointD CenterPoint() const { return {Left + (Right - Left) / 2, Top + (Bottom - Top) / 2}; }
  RECT Ceiling() const;
  RECT Truncate() const;
  RECT Round() const;
  // Scales down (never up) to fit into the bounds, keeping the aspect ratio, centred on whole
  // pixels; answers the ratio, 1 for bounds of no area.
  double Fit(const TRectD& bounds);
};

TRectD RectD(double left, double top, double right, double bottom);
TRectD BoundsD(double left, double top, double width, double height);
inline TPointD PointD(double x, double y) { return {x, y}; }
inline double RectWidthD(const TRectD& r) { return r.Right - r.Left; }
inline double RectHeightD(const TRectD& r) { return r.Bottom - r.Top; }
bool OffsetRectD(TRectD* r, double dx, double dy);
// Both leave all four fields 0 and answer false when the result is empty.
bool IntersectRectD(TRectD* r, const TRectD& r1, const TRectD& r2);
bool UnionRectD(TRectD* r, const TRectD& r1, const TRectD& r2);
// Moves r to the centre of bounds by a whole-pixel offset.
void RectCenterD(TRectD* r, const TRectD& bounds);
bool SameRectD(const TRectD& a, const TRectD& b);
// max(lower, min(value, upper)): lower when lower > upper.
double ClampD(double lower, double value, double upper);
