/*
 * Lays out a tree of boxes in four recursive passes that hand results on through fields of the
 * boxes. Margins are merged and old assignments cleared, sizes are measured from the leaves up,
 * free space is shared out from the root down, and positions come last. Axis maps main and cross
 * to width or height, so the passes are written once for both directions. The attribute methods
 * fill the input fields beforehand, with -1 for a size that is not given.
 */
#include "LayoutBox.h"

#include <algorithm>
#include <string_view>

#include "AttributeTable.h"
#include "AttributeValue.h"

namespace {

// Other text gives kOrientNone, which AxisOf then treats as horizontal.
LayoutBox::Orientation OrientationOf(std::u16string_view text) {
  if (text == u"horizontal") return LayoutBox::kHorizontal;
  if (text == u"vertical") return LayoutBox::kVertical;
  return LayoutBox::kOrientNone;
}

// Serves both align and pack; other text gives kAlignNone, which PositionBoxes places like kStart.
LayoutBox::Alignment AlignmentOf(std::u16string_view text) {
  if (text == u"start") return LayoutBox::kStart;
  if (text == u"center") return LayoutBox::kCenter;
  if (text == u"end") return LayoutBox::kEnd;
  return LayoutBox::kAlignNone;
}

// Axis helpers: index 0 is horizontal (left/right, width), 1 vertical (top/bottom, height).
struct Axis {
  bool vertical;
  // The edge numbers follow the left, top, right, bottom order of the margin arrays: a vertical
  // box leads with 1 (top) and trails with 3 (bottom), and its cross edges are 0 and 2.
  int Lead() const { return vertical ? 1 : 0; }
  int Trail() const { return vertical ? 3 : 2; }
  int CrossLead() const { return vertical ? 0 : 1; }
  int CrossTrail() const { return vertical ? 2 : 3; }
  float& Main(LayoutBox& b) const { return vertical ? b.height : b.width; }
  float& Cross(LayoutBox& b) const { return vertical ? b.width : b.height; }
  float& AssignedMain(LayoutBox& b) const { return vertical ? b.assignedHeight : b.assignedWidth; }
  float& AssignedCross(LayoutBox& b) const { return vertical ? b.assignedWidth : b.assignedHeight; }
  float SizeMain(const LayoutBox& b) const { return vertical ? b.sizeHeight : b.sizeWidth; }
  float SizeCross(const LayoutBox& b) const { return vertical ? b.sizeWidth : b.sizeHeight; }
  float MinMain(const LayoutBox& b) const { return vertical ? b.minHeight : b.minWidth; }
  float MinCross(const LayoutBox& b) const { return vertical ? b.minWidth : b.minHeight; }
  float MaxMain(const LayoutBox& b) const { return vertical ? b.maxHeight : b.maxWidth; }
  float MaxCross(const LayoutBox& b) const { return vertical ? b.maxWidth : b.maxHeight; }
  float WeightMain(const LayoutBox& b) const { return vertical ? b.weightVertical : b.weightHorizontal; }
  float WeightCross(const LayoutBox& b) const { return vertical ? b.weightHorizontal : b.weightVertical; }
  float& PosMain(LayoutBox& b) const { return vertical ? b.y : b.x; }
  float& PosCross(LayoutBox& b) const { return vertical ? b.x : b.y; }
};

Axis AxisOf(const LayoutBox& box) { return Axis{box.orientation == LayoutBox::kVertical}; }

// Two margins meeting: the larger when both are positive, else their sum.
float Collapse(float a, float b) { return (a > 0 && b > 0) ? std::max(a, b) : a + b; }

// Margins of 8 and 5 between two neighbours give a gap of 8, while 8 and -3 give 5. The gap is
// stored twice, as trailing margin of one child and leading margin of the next, so later passes
// must count it once. At the box's edges a child's margin merges with the padding, which is how
// padding enters the layout.
void CollapseMargins(LayoutBox& box) {
  const Axis axis = AxisOf(box);
  const size_t count = box.children.size();
  for (size_t i = 0; i < count; ++i) {
    LayoutBox& child = *box.children[i];
    float leading = i == 0 ? box.padding[axis.Lead()] : box.children[i - 1]->margin[axis.Trail()];
    float trailing =
        i + 1 == count ? box.padding[axis.Trail()] : box.children[i + 1]->margin[axis.Lead()];
    child.effectiveMargin[axis.Lead()] = Collapse(child.margin[axis.Lead()], leading);
    child.effectiveMargin[axis.Trail()] = Collapse(child.margin[axis.Trail()], trailing);
    child.effectiveMargin[axis.CrossLead()] =
        Collapse(child.margin[axis.CrossLead()], box.padding[axis.CrossLead()]);
    child.effectiveMargin[axis.CrossTrail()] =
        Collapse(child.margin[axis.CrossTrail()], box.padding[axis.CrossTrail()]);
    // Forgets sizes fixed by an earlier run, since DistributeSpace skips a child that has one. The
    // root's own assigned size is not cleared, so MeasureBox still honours it when the root has
    // children.
    child.assignedWidth = -1;
    child.assignedHeight = -1;
    CollapseMargins(child);
  }
}

void MeasureBox(LayoutBox& box) {
  const Axis axis = AxisOf(box);
  if (box.children.empty()) {
    box.width = box.sizeWidth >= 0 ? box.sizeWidth : box.minWidth;
    box.height = box.sizeHeight >= 0 ? box.sizeHeight : box.minHeight;
  } else {
    float sum = 0, largestCross = 0, marginTotal = 0;
    for (size_t i = 0; i < box.children.size(); ++i) {
      LayoutBox& child = *box.children[i];
      MeasureBox(child);
      // The leading margin counts for the first child alone; later gaps are in the trailing margin
      // of the child before. Three children with margins of 5 in a padding of 10 give 10 + 5 + 5 +
      // 10 = 30.
      if (i == 0) marginTotal += child.effectiveMargin[axis.Lead()];
      marginTotal += child.effectiveMargin[axis.Trail()];
      sum += axis.Main(child);
      largestCross = std::max(largestCross, child.effectiveMargin[axis.CrossLead()] +
                                                axis.Cross(child) +
                                                child.effectiveMargin[axis.CrossTrail()]);
    }
    box.marginTotal = marginTotal;
    float assignedMain = axis.AssignedMain(box), assignedCross = axis.AssignedCross(box);
    // An assigned size wins over the size attribute, which wins over the content. The tests are
    // for negative values, so 0 is a valid size.
    axis.Main(box) = assignedMain >= 0            ? assignedMain
                     : axis.SizeMain(box) >= 0    ? axis.SizeMain(box)
                                                  : sum + marginTotal;
    axis.Cross(box) = assignedCross >= 0          ? assignedCross
                      : axis.SizeCross(box) >= 0  ? axis.SizeCross(box)
                                                  : largestCross;
  }
  axis.Main(box) = ClampBetween(axis.MinMain(box), axis.Main(box), axis.MaxMain(box));
  axis.Cross(box) = ClampBetween(axis.MinCross(box), axis.Cross(box), axis.MaxCross(box));
}

// Shares what fixed children and margins leave of the main axis by weight; a flexible child's
// measured size is replaced by its share. When a share breaks a limit, that child is fixed at the
// limit and the sharing starts again. With 300 to share, equal weights and a maximum of 100 on the
// first child, the shares begin as 150 and 150 and end as 100 and 200.
void DistributeSpace(LayoutBox& box) {
  if (box.children.empty()) return;
  const Axis axis = AxisOf(box);
  // A child fixed by a clamp stays fixed even when the clamped size is negative (a skin's
  // "max-size" below zero), which the assigned size alone would not show; otherwise the walk
  // would restart for ever.
  std::vector<bool> clampedChild(box.children.size(), false);
  auto flexible = [&](size_t i) {
    LayoutBox& child = *box.children[i];
    return !clampedChild[i] && axis.WeightMain(child) > 0 && axis.AssignedMain(child) < 0;
  };
  bool restart = true;
  while (restart) {
    restart = false;
    float weights = 0, fixed = 0;
    for (size_t i = 0; i < box.children.size(); ++i) {
      if (flexible(i)) {
        weights += axis.WeightMain(*box.children[i]);
      } else {
        fixed += axis.Main(*box.children[i]);
      }
    }
    // Not below zero: when the fixed children already overflow, flexible ones get a share of 0, or
    // a minimum above it.
    float free = std::max(0.0f, axis.Main(box) - fixed - box.marginTotal);
    for (size_t i = 0; i < box.children.size(); ++i) {
      LayoutBox* child = box.children[i];
      if (flexible(i)) {
        // weights is above zero here, because this child's own positive weight was added in the
        // loop above.
        float share = free * axis.WeightMain(*child) / weights;
        float clamped = ClampBetween(axis.MinMain(*child), share, axis.MaxMain(*child));
        axis.Main(*child) = share;
        if (clamped != share) {
          axis.AssignedMain(*child) = clamped;
          axis.Main(*child) = clamped;
          // The free space and weights are stale once a child is fixed, so the pass is dropped. A
          // restart fixes one more child, so n children cause at most n restarts.
          clampedChild[i] = true;
          restart = true;
          break;
        }
      }
      // Nothing is shared across the axis: a child with cross weight fills the box less its own
      // margins, so 50 with margins of 5 and 5 gives 40.
      if (axis.WeightCross(*child) > 0 && axis.AssignedCross(*child) < 0) {
        float cross = ClampBetween(axis.MinCross(*child),
                                   axis.Cross(box) - child->effectiveMargin[axis.CrossLead()] -
                                       child->effectiveMargin[axis.CrossTrail()],
                                   axis.MaxCross(*child));
        axis.Cross(*child) = cross;
        axis.AssignedCross(*child) = cross;
      }
      DistributeSpace(*child);
    }
  }
}

// Child positions build on the parent's, so a box must have its final x and y before the recursion
// places its children.
void PositionBoxes(LayoutBox& box) {
  if (box.children.empty()) return;
  const Axis axis = AxisOf(box);
  float running = axis.PosMain(box) + box.children.front()->effectiveMargin[axis.Lead()];
  for (LayoutBox* child : box.children) {
    axis.PosMain(*child) = running;
    running += axis.Main(*child) + child->effectiveMargin[axis.Trail()];
  }
  // running now lies past the last trailing margin, so free is the size less children and margins:
  // 100 with 60 used leaves 40, and kCenter shifts by 20. When free is negative, kCenter and kEnd
  // shift back past the leading edge.
  float free = axis.Main(box) - (running - axis.PosMain(box));
  box.overflowed = free < 0;
  float shift = box.pack == LayoutBox::kCenter ? free / 2 : box.pack == LayoutBox::kEnd ? free : 0;
  for (LayoutBox* child : box.children) {
    axis.PosMain(*child) += shift;
    float lead = child->effectiveMargin[axis.CrossLead()];
    axis.PosCross(*child) = axis.PosCross(box) + lead;
    float extra = axis.Cross(box) - axis.Cross(*child) - lead -
                  child->effectiveMargin[axis.CrossTrail()];
    if (box.align == LayoutBox::kCenter) axis.PosCross(*child) += extra / 2;
    if (box.align == LayoutBox::kEnd) axis.PosCross(*child) += extra;
    PositionBoxes(*child);
  }
}

}  // namespace

// The limits are sorted first, so a minimum above the maximum still gives a range: 0, 10, -5
// yields 0.
float ClampBetween(float minimum, float value, float maximum) {
  return std::max(std::min(minimum, maximum), std::min(std::max(minimum, maximum), value));
}

void RunBoxLayout(LayoutBox& root) {
  CollapseMargins(root);
  MeasureBox(root);
  DistributeSpace(root);
  PositionBoxes(root);
}

void LayoutBox::ApplyAttribute(int code, AttributeValue& value) {
  switch (code) {
    case attr::kMinSize: {
      SIZE s = value.Size();
      minWidth = static_cast<float>(s.cx);
      minHeight = static_cast<float>(s.cy);
      break;
    }
    case attr::kMaxSize: {
      SIZE s = value.Size();
      maxWidth = static_cast<float>(s.cx);
      maxHeight = static_cast<float>(s.cy);
      break;
    }
    case attr::kMarginRect:
    case attr::kPaddingRect: {
      RECT r = value.Rect();
      float* target = code == attr::kMarginRect ? margin : padding;
      target[0] = static_cast<float>(r.left);
      target[1] = static_cast<float>(r.top);
      target[2] = static_cast<float>(r.right);
      target[3] = static_cast<float>(r.bottom);
      break;
    }
    case attr::kSize: {
      SIZE s = value.Size();
      sizeWidth = static_cast<float>(s.cx);
      sizeHeight = static_cast<float>(s.cy);
      break;
    }
    case attr::kWeight: {
      SIZE s = value.Size();
      weightHorizontal = static_cast<float>(s.cx);
      weightVertical = static_cast<float>(s.cy);
      break;
    }
    case attr::kBoxOrient:
      orientation = OrientationOf(value.Text());
      break;
    case attr::kBoxAlign:
      align = AlignmentOf(value.Text());
      break;
    case attr::kBoxPack:
      pack = AlignmentOf(value.Text());
      break;
    default:
      break;
  }
}

void LayoutBox::ResetAttribute(int code) {
  switch (code) {
    case attr::kSize:
      // MeasureBox reads a negative size as not given; 0 would fix the box at nothing.
      sizeWidth = sizeHeight = -1;
      break;
    case attr::kWeight:
      weightHorizontal = weightVertical = 0;
      break;
    case attr::kBoxOrient:
      orientation = kOrientNone;
      break;
    case attr::kBoxAlign:
      align = kAlignNone;
      break;
    case attr::kBoxPack:
      pack = kAlignNone;
      break;
    default:
      break;
  }
}
