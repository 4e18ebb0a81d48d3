// The flexible box of one visible element for one layout run: its box attributes as numbers,
// and after RunBoxLayout its position and size in client pixels. Children are laid one after
// another along the main axis, share the free space by weight and are aligned across it.
// An element owns its box until the next run replaces it; the child list does not own.
#pragma once

#include <cstdint>
#include <vector>

class XmlElement;
class AttributeValue;

class LayoutBox {
 public:
  enum Orientation : int32_t { kOrientNone = 0, kHorizontal = 1, kVertical = 2 };
  enum Alignment : int32_t { kAlignNone = 0, kStart = 1, kCenter = 2, kEnd = 3 };

  LayoutBox() { children.reserve(32); }

  float width = 0, height = 0;
  float effectiveMargin[4] = {0, 0, 0, 0};  // left, top, right, bottom
  float assignedWidth = -1, assignedHeight = -1;
  float marginTotal = 0;
  float x = 0, y = 0;
  float margin[4] = {0, 0, 0, 0};
  float padding[4] = {0, 0, 0, 0};
  float sizeWidth = -1, sizeHeight = -1;
  float minWidth = 0, minHeight = 0;
  float maxWidth = 100000, maxHeight = 100000;
  float weightHorizontal = 0, weightVertical = 0;
  Orientation orientation = kOrientNone;
  Alignment align = kAlignNone;
  Alignment pack = kAlignNone;
  bool overflowed = false;
  bool builtFromElement = false;
  std::vector<LayoutBox*> children;
  XmlElement* element = nullptr;

  // Mirrors a stored attribute (code without the twin bit) into the box; other codes are
  // ignored.
  void ApplyAttribute(int code, AttributeValue& value);
  // Resets the field of a removed attribute where a removal reaches the box.
  void ResetAttribute(int code);
};

// The median of the three: the ordinary clamp while minimum does not exceed maximum.
float ClampBetween(float minimum, float value, float maximum);

// Runs the four passes on the root and its whole tree. The caller sets the root's size and
// position and links the children.
void RunBoxLayout(LayoutBox& root);
