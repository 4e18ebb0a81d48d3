#include "MainWindowPlacement.h"

#include <cstdlib>

namespace client {

namespace {

bool InRect(const RECT& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The shorter of the two moves; the second on a tie.
LONG Shorter(LONG a, LONG b) { return std::labs(a) < std::labs(b) ? a : b; }

}  // namespace

RECT CorrectMainWindowRect(RECT rect, const RECT& work, bool firstStart, SIZE initMinSize) {
  if (firstStart) {
    if (rect.right >= work.right || rect.bottom >= work.bottom) {
      rect.right = rect.left + initMinSize.cx;
      rect.bottom = rect.top + initMinSize.cy;
    }
    return rect;
  }
  if (InRect(work, rect.left, rect.top) || InRect(work, rect.right, rect.top)) return rect;
  LONG dx = 0, dy = 0;
  if (rect.left < work.left || rect.left >= work.right || rect.right < work.left || rect.right >= work.right)
    dx = Shorter(work.left - rect.left, work.right - rect.right);
  // Only the top edge decides a vertical move: the caption must be reachable.
  if (rect.top < work.top || rect.top >= work.bottom) dy = Shorter(work.top - rect.top, work.bottom - rect.bottom);
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
  return rect;
}

}  // namespace client
