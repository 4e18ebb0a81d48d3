// What one layout pass of the tab strip says about each tab: where it goes, the part of it that
// stays visible, its depth and its flags. A pass gives one list in strip order (sections in
// order, the tabs of each in order); a tab's neighbours are the list's previous and next
// entries, across section borders, so the list is the chain and nothing outlives it.
#pragma once

#include <cstddef>
#include <vector>

#include "layout/DoubleTypes.h"

struct TTabViewLayoutAttributes {
  TRectD frame;            // strip coordinates: x from the strip's left content edge, y 0 at its top
  bool stacked = false;    // kept and reported; no part of the layout sets it
  bool leftSectionEdge = false;
  bool rightSectionEdge = false;
  double zPosition = 0;    // a greater value is drawn above a smaller one
  bool hidden = false;     // fully covered by a neighbour
  bool uniting = false;    // in the dragged tab's section, which holds more than one tab
  TRectD visibleFrame;     // the part of frame not covered by the neighbour drawn above it
  bool leftStacking = false;
  double progress = 0;     // the straight position: 0 for the first tab, 1 for the last
  bool active = false;
  bool rightStacking = false;
  double flatLeft = 0;     // the straight position as first computed in the pass

  TPointD center() const { return frame.CenterPoint(); }
};

class TTabViewLayoutAttributeList {
 public:
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  TTabViewLayoutAttributes& operator[](std::size_t index) { return items_[index]; }
  const TTabViewLayoutAttributes& operator[](std::size_t index) const { return items_[index]; }
  void Add(const TTabViewLayoutAttributes& item) { items_.push_back(item); }
  void Reserve(std::size_t count) { items_.reserve(count); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // The neighbours of an entry; null at the ends.
  TTabViewLayoutAttributes* previousAttributes(std::size_t index) { return index > 0 ? &items_[index - 1] : nullptr; }
  TTabViewLayoutAttributes* nextAttributes(std::size_t index) {
    return index + 1 < items_.size() ? &items_[index + 1] : nullptr;
  }
  // Steps to the left end (the entry's index) and to the right end.
  std::size_t leftCount(std::size_t index) const { return index; }
  std::size_t rightCount(std::size_t index) const { return items_.size() - 1 - index; }

 private:
  std::vector<TTabViewLayoutAttributes> items_;
};
