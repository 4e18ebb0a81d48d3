/*
 * Checks the box layout by building small trees of LayoutBox, running RunBoxLayout on the root and
 * comparing the sizes and positions it writes back into the boxes. Inputs have to be set before
 * the run, since inputs and results are fields of the same boxes. Positions are measured from the
 * root, not from the parent, and the expected numbers follow by hand from the sizes, margins and
 * weights.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LayoutBox.h"

namespace {

// A tree of boxes that the test owns.
struct Tree {
  // Held by pointer so that a growing vector does not move the boxes: parents and tests keep raw
  // pointers to them.
  std::vector<std::unique_ptr<LayoutBox>> boxes;
  LayoutBox* Add(LayoutBox* parent) {
    boxes.push_back(std::make_unique<LayoutBox>());
    if (parent) parent->children.push_back(boxes.back().get());
    return boxes.back().get();
  }
  LayoutBox* Root(float width, float height) {
    LayoutBox* root = Add(nullptr);
    root->sizeWidth = width;
    root->sizeHeight = height;
    return root;
  }
};

void SetAll(float* four, float value) { four[0] = four[1] = four[2] = four[3] = value; }

TEST(BoxLayout, MarginsCollapseWithPaddingAndBetweenSiblings) {
  Tree t;
  LayoutBox* box = t.Root(300, 50);
  SetAll(box->padding, 10);
  LayoutBox* a = t.Add(box);
  LayoutBox* b = t.Add(box);
  for (LayoutBox* c : {a, b}) {
    SetAll(c->margin, 5);
    c->weightHorizontal = 1;
  }
  RunBoxLayout(*box);
  EXPECT_FLOAT_EQ(a->effectiveMargin[0], 10);
  EXPECT_FLOAT_EQ(a->effectiveMargin[2], 5);
  EXPECT_FLOAT_EQ(b->effectiveMargin[0], 5);
  EXPECT_FLOAT_EQ(b->effectiveMargin[2], 10);
  // Padding 10 and margin 5 collapse to 10 at each outer end, and the two margins of 5 between the
  // siblings to 5, so the total is 10 + 5 + 10 = 25. The remaining 275 is halved into 137.5, and b
  // starts at 10 + 137.5 + 5 = 152.5.
  EXPECT_FLOAT_EQ(box->marginTotal, 25);
  EXPECT_FLOAT_EQ(a->width, 137.5f);
  EXPECT_FLOAT_EQ(b->width, 137.5f);
  EXPECT_FLOAT_EQ(a->x, 10);
  EXPECT_FLOAT_EQ(b->x, 152.5f);
  EXPECT_FLOAT_EQ(a->y, 10);
  EXPECT_FALSE(box->overflowed);
}

TEST(BoxLayout, MixedSignMarginsAdd) {
  Tree t;
  LayoutBox* box = t.Root(100, 10);
  LayoutBox* a = t.Add(box);
  LayoutBox* b = t.Add(box);
  a->margin[2] = 4;
  b->margin[0] = -2;
  a->sizeWidth = b->sizeWidth = 10;
  RunBoxLayout(*box);
  // 4 and -2 add up to 2, where two positive margins would collapse to the larger one. Both sides
  // of the gap report the result, and b starts at 10 + 2.
  EXPECT_FLOAT_EQ(a->effectiveMargin[2], 2);
  EXPECT_FLOAT_EQ(b->effectiveMargin[0], 2);
  EXPECT_FLOAT_EQ(b->x, 12);
}

TEST(BoxLayout, ClampedFlexibleChildRestartsTheShare) {
  Tree t;
  LayoutBox* box = t.Root(300, 10);
  LayoutBox* a = t.Add(box);
  LayoutBox* b = t.Add(box);
  a->weightHorizontal = b->weightHorizontal = 1;
  a->maxWidth = 50;
  RunBoxLayout(*box);
  // Equal shares would be 150 each. The limit holds a at 50, so the share is worked out again and
  // b gets the remaining 250.
  EXPECT_FLOAT_EQ(a->width, 50);
  EXPECT_FLOAT_EQ(b->width, 250);
  EXPECT_FLOAT_EQ(b->x, 50);
}

TEST(BoxLayout, CrossWeightStretchesElseAlignPlaces) {
  struct Case {
    float crossWeight;
    LayoutBox::Alignment align;
    float height, y;
  } cases[] = {{1, LayoutBox::kStart, 40, 0},
               {0, LayoutBox::kStart, 10, 0},
               {0, LayoutBox::kCenter, 10, 15},
               {0, LayoutBox::kEnd, 10, 30},
               {0, LayoutBox::kAlignNone, 10, 0}};
  // A cross weight of 1 stretches the child to the full 40. Without a weight it keeps its height
  // of 10, and the free 30 puts it at 15 for centre and at 30 for end.
  for (const auto& c : cases) {
    Tree t;
    LayoutBox* box = t.Root(100, 40);
    box->align = c.align;
    LayoutBox* child = t.Add(box);
    child->sizeWidth = 20;
    child->sizeHeight = 10;
    child->weightVertical = c.crossWeight;
    RunBoxLayout(*box);
    EXPECT_FLOAT_EQ(child->height, c.height) << c.crossWeight << " " << c.align;
    EXPECT_FLOAT_EQ(child->y, c.y) << c.crossWeight << " " << c.align;
  }
}

TEST(BoxLayout, LeafMeasuresFromSizeOrMinimum) {
  struct Case {
    float size, min, expected;
  } cases[] = {{-1, 16, 16}, {0, 0, 0}, {0, 16, 16}, {30, 0, 30}};
  for (const auto& c : cases) {
    Tree t;
    LayoutBox* leaf = t.Root(c.size, c.size);
    leaf->minWidth = leaf->minHeight = c.min;
    RunBoxLayout(*leaf);
    EXPECT_FLOAT_EQ(leaf->width, c.expected) << c.size << "/" << c.min;
    EXPECT_FLOAT_EQ(leaf->height, c.expected) << c.size << "/" << c.min;
  }
}

TEST(BoxLayout, PackEndWithTooLittleRoomOverflowsBeforeTheLeadingEdge) {
  Tree t;
  LayoutBox* box = t.Root(100, 10);
  box->pack = LayoutBox::kEnd;
  LayoutBox* a = t.Add(box);
  LayoutBox* b = t.Add(box);
  a->sizeWidth = b->sizeWidth = 60;
  RunBoxLayout(*box);
  EXPECT_TRUE(box->overflowed);
  // Two children of 60 are 20 too wide for 100; packing at the end moves that shortage in front of
  // the start, so a begins at -20 and b at 40.
  EXPECT_FLOAT_EQ(a->x, -20);
  EXPECT_FLOAT_EQ(b->x, 40);
}

TEST(BoxLayout, PackCenterAndVerticalBoxes) {
  Tree t;
  LayoutBox* box = t.Root(40, 100);
  box->orientation = LayoutBox::kVertical;
  box->pack = LayoutBox::kCenter;
  LayoutBox* a = t.Add(box);
  a->sizeWidth = 10;
  a->sizeHeight = 20;
  LayoutBox* b = t.Add(box);
  b->sizeHeight = 10;
  b->weightHorizontal = 1;  // across a vertical box
  RunBoxLayout(*box);
  // The children use 30 of 100; half of the free 70 puts a at 35, and b follows at 35 + 20 = 55.
  EXPECT_FLOAT_EQ(a->y, 35);
  EXPECT_FLOAT_EQ(b->y, 55);
  EXPECT_FLOAT_EQ(b->width, 40);
}

TEST(BoxLayout, ClampBetweenIsTheMedian) {
  EXPECT_FLOAT_EQ(ClampBetween(50, 30, 10), 30);
  EXPECT_FLOAT_EQ(ClampBetween(50, 5, 10), 10);
  EXPECT_FLOAT_EQ(ClampBetween(50, 70, 10), 50);
  EXPECT_FLOAT_EQ(ClampBetween(0, 70, 10), 10);
}

TEST(BoxLayout, NestedBoxesPositionAbsolutely) {
  Tree t;
  LayoutBox* root = t.Root(200, 50);
  LayoutBox* left = t.Add(root);
  left->sizeWidth = 50;
  LayoutBox* right = t.Add(root);
  right->weightHorizontal = 1;
  right->weightVertical = 1;
  SetAll(right->padding, 4);
  LayoutBox* inner = t.Add(right);
  inner->weightHorizontal = 1;
  inner->sizeHeight = 8;
  RunBoxLayout(*root);
  EXPECT_FLOAT_EQ(right->x, 50);
  EXPECT_FLOAT_EQ(right->width, 150);
  EXPECT_FLOAT_EQ(right->height, 50);
  // The parent starts at 50 and has padding 4, which gives 54; the width is 150 less 4 on both
  // sides.
  EXPECT_FLOAT_EQ(inner->x, 54);
  EXPECT_FLOAT_EQ(inner->y, 4);
  EXPECT_FLOAT_EQ(inner->width, 142);
}

TEST(BoxLayout, FlexibleChildClampedBelowZeroStaysFixed) {
  // A skin's negative "max-size" clamps the share to a negative size; the walk must still end.
  Tree t;
  LayoutBox* box = t.Root(100, 20);
  LayoutBox* a = t.Add(box);
  LayoutBox* b = t.Add(box);
  a->weightHorizontal = b->weightHorizontal = 1;
  a->minWidth = -10;
  a->maxWidth = -5;
  RunBoxLayout(*box);
  // The equal share of 50 is clamped to -5, and b then gets 100 - (-5) = 105.
  EXPECT_FLOAT_EQ(a->width, -5);
  EXPECT_FLOAT_EQ(b->width, 105);
}

}  // namespace
