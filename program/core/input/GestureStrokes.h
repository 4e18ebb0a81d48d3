// The strokes of a pointer gesture: each recorded step's direction from its angle, the steps
// merged into runs of one direction as they come, and the cleaning that drops runs shorter than
// a third of the average (at most 100 pixels) before merging again. The first merge is kept as
// the steps arrive, so that a step costs a comparison and the cleaning only walks the runs.
// Not locked: its owner guards it.
#pragma once

#include <string>
#include <vector>

namespace input {

struct GesturePoint {
  int x = 0;
  int y = 0;
  int length = 0;
  double angle = 0;
  char16_t direction = 0;
};

struct Stroke {
  char16_t direction;
  long long length;
};

// "L", "U", "R", "D" (four directions), or with the diagonals "7", "9", "3", "1" (eight).
char16_t QuantizeDirection(double angle, bool eightDirections);

class GestureStrokes {
 public:
  void Add(const GesturePoint& point);
  void Clear();
  bool Empty() const { return count_ == 0; }
  std::vector<Stroke> Normalized() const;

 private:
  std::vector<Stroke> runs_;
  long long total_ = 0;
  std::size_t count_ = 0;
};

std::u16string StrokesToText(const std::vector<Stroke>& strokes);
// One arrow a direction letter ("↓", "↖"...); other characters are left out.
std::u16string FormatGestureArrows(const std::u16string& text);

}  // namespace input
