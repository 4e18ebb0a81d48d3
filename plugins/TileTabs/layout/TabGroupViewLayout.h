// The thumbnail strip's layout on a warped axis. Every tab has a straight position s (its left
// edge's fraction of the strip if all tabs stood side by side at full width) and a monotonic
// warp maps s to a curve position c; the tab's left edge goes to contentLeft + c * range. The
// warp is linear with the pixel-preserving slope in the middle (the flat zone) and follows a
// cubic Bezier curve on each side, where the tabs that do not fit overlap like cards, 2 px apart
// at the ends. Scrolling, hover pinning and dragging change the state between passes. A pure
// computation over the strip's sections and the size its owner reports; it touches no control.
// UI thread.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "layout/DoubleTypes.h"
#include "layout/TabViewLayoutAttributes.h"

// What the layout reads of the strip's sections (tab groups' sections, in order).
class ITabLayoutSections {
 public:
  virtual int SectionCount() const = 0;
  virtual int TabCount(int section) const = 0;
  virtual bool IsTabActive(int section, int tab) const = 0;

 protected:
  ~ITabLayoutSections() = default;
};

// Sections as tab counts with the active tab's flat index; for owners that keep no list of
// their own, and for tests.
class TTabLayoutSectionCounts final : public ITabLayoutSections {
 public:
  TTabLayoutSectionCounts(std::vector<int> counts = {}, int activeIndex = -1)
      : counts_(std::move(counts)), activeIndex_(activeIndex) {}
  int SectionCount() const override { return static_cast<int>(counts_.size()); }
  int TabCount(int section) const override { return counts_[section]; }
  bool IsTabActive(int section, int tab) const override;
  void SetActiveIndex(int index) { activeIndex_ = index; }

 private:
  std::vector<int> counts_;
  int activeIndex_;
};

struct TTabGroupViewLayoutBezier {
  TPointD startPoint, endPoint, controlPoint1, controlPoint2;

  TPointD PointAt(double t) const;
};

// The warp function of one pass: its two curves and its flat zone.
struct TTabLayoutCalculationParameters {
  TTabGroupViewLayoutBezier leftBezier, rightBezier;
  TPointD centerStartPoint, centerEndPoint;  // the ends of the flat zone as (straight, curve)
  double centerSlope = 0;                    // curve per straight in the flat zone
  double flatRatio = 0;                      // the flat zone's width in straight units
  bool isEmpty = false;
};

// A point of the warp held fixed while the pointer hovers over a squeezed end, with the slope
// there (0 until known) and, optionally, the curve of that end when the pin was made.
struct TTabGroupViewLayoutPin {
  TPointD point;
  double slope = 0;
  std::optional<TTabGroupViewLayoutBezier> leftBezier, rightBezier;
};

class TTabGroupViewLayout {
 public:
  TTabGroupViewLayout();

  // The size available to the strip; (0, 0) without a handler.
  std::function<TSizeD()> OnGetTargetViewSize;
  // Set by the owner before the first pass; not owned.
  const ITabLayoutSections* Sections = nullptr;

  // One pass: an entry per tab in strip order.
  TTabViewLayoutAttributeList layoutAttributes();

  double sumWidth() const;
  double contentWidth() const;
  double width() const;
  TRectD drawViewFrame() const;
  double curvePositionFromStraightPosition(double straightPosition) const;
  double straightPositionFromCurvePosition(double curvePosition) const;

  // Scrolling, hovering and dragging (TabGroupViewScrolling.cpp).
  void moveActiveCenter();
  bool move(double offset);
  bool mouseEntered(const TPointD& pt);
  bool mouseMoved(const TPointD& pt);
  bool mouseExited();
  // The tab being dragged, by its index in the whole strip; -1 for none.
  void startDragging(int tabIndex) { dragTarget = tabIndex; }
  void stopDragging() { dragTarget = -1; }
  TPointD dragged(const TPointD& point) const;
  bool shouldScrollLeft(const TRectD& frame) const;
  bool shouldScrollRight(const TRectD& frame) const;

  double progress = 0;  // the straight position at the centre of the flat zone
  double mouseProgress = 0;
  double sideMargin;
  int dragTarget = -1;
  bool hoverScrollLocked = false;
  const std::optional<TTabLayoutCalculationParameters>& functionParameters() const { return function_; }
  const std::optional<TTabGroupViewLayoutPin>& pin() const { return pin_; }

 private:
  struct Measures {
    TRectD view;
    double contentLeft, W, range, tabWidth, tabHeight, gap, sumWidth;
  };
  Measures Measure() const;
  double MarginRatio(const Measures& m) const;
  void updateFunctionParameters();
  void createAttributes(TTabViewLayoutAttributeList* list) const;
  bool atLeftEnd(const Measures& m) const;
  bool atRightEnd(const Measures& m) const;
  void alignTabs(TTabViewLayoutAttributeList* list, const Measures& m) const;
  void alignFlatZone(TTabViewLayoutAttributeList* list, const Measures& m) const;
  void stackLeft(TTabViewLayoutAttributeList* list, const Measures& m) const;
  void stackRight(TTabViewLayoutAttributeList* list, const Measures& m) const;
  void updateHiddenTabs(TTabViewLayoutAttributeList* list, const Measures& m) const;
  void updateVisibleFrames(TTabViewLayoutAttributeList* list) const;
  bool curveInactive() const;
  double mouseRatio(const TPointD& pt, const Measures& m) const;
  void recenter();
  double pinSlope(const TPointD& point) const;
  void scroll(double d);
  bool hoverInSqueezedEnd(double c, double sc, double delta, double previousMouse, double dd, const Measures& m);

  std::optional<TTabLayoutCalculationParameters> function_;
  std::optional<TTabGroupViewLayoutPin> pin_;
};
