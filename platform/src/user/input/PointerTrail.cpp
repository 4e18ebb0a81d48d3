#include "user/input/PointerTrail.h"

#include <deque>
#include <mutex>

#include "platform/kernel/time.h"

namespace {

// As many positions as the call hands out at most.
constexpr std::size_t kKeptPoints = 64;

struct Trail {
  std::mutex lock;
  std::deque<MOUSEMOVEPOINT> points;  // oldest first
};

// Never destroyed: the display thread notes the pointer until the process is gone, also while
// exit() destroys the statics.
Trail& TheTrail() {
  static Trail* trail = new Trail;
  return *trail;
}

}  // namespace

void tw::user::NotePointerTrail(POINT screen) {
  const DWORD now = GetTickCount();
  Trail& trail = TheTrail();
  std::lock_guard<std::mutex> guard(trail.lock);
  if (!trail.points.empty() && trail.points.back().x == screen.x && trail.points.back().y == screen.y) return;
  trail.points.push_back(MOUSEMOVEPOINT{screen.x, screen.y, now, 0});
  if (trail.points.size() > kKeptPoints) trail.points.pop_front();
}

int GetMouseMovePointsEx(UINT size, LPMOUSEMOVEPOINT point, LPMOUSEMOVEPOINT points, int count, DWORD resolution) {
  if (size != sizeof(MOUSEMOVEPOINT) || !point || count < 0 || count > int(kKeptPoints) || (count > 0 && !points) ||
      (resolution != GMMP_USE_DISPLAY_POINTS && resolution != GMMP_USE_HIGH_RESOLUTION_POINTS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  Trail& trail = TheTrail();
  std::lock_guard<std::mutex> guard(trail.lock);
  for (auto it = trail.points.rbegin(); it != trail.points.rend(); ++it) {
    if (it->x != point->x || it->y != point->y || (point->time && it->time != point->time)) continue;
    int written = 0;
    for (; it != trail.points.rend() && written < count; ++it) points[written++] = *it;
    return written;
  }
  SetLastError(ERROR_POINT_NOT_FOUND);
  return -1;
}
