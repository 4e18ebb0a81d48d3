#include "user/input/PointerTrail.h"

#include <deque>
#include <mutex>

#include "platform/kernel/time.h"

namespace {

// As many positions as the call hands out at most.
constexpr std::size_t kKeptPoints = 64;

std::mutex g_trailLock;
std::deque<MOUSEMOVEPOINT> g_trail;  // oldest first

}  // namespace

void tw::user::NotePointerTrail(POINT screen) {
  const DWORD now = GetTickCount();
  std::lock_guard<std::mutex> guard(g_trailLock);
  if (!g_trail.empty() && g_trail.back().x == screen.x && g_trail.back().y == screen.y) return;
  g_trail.push_back(MOUSEMOVEPOINT{screen.x, screen.y, now, 0});
  if (g_trail.size() > kKeptPoints) g_trail.pop_front();
}

int GetMouseMovePointsEx(UINT size, LPMOUSEMOVEPOINT point, LPMOUSEMOVEPOINT points, int count, DWORD resolution) {
  if (size != sizeof(MOUSEMOVEPOINT) || !point || count < 0 || count > int(kKeptPoints) || (count > 0 && !points) ||
      (resolution != GMMP_USE_DISPLAY_POINTS && resolution != GMMP_USE_HIGH_RESOLUTION_POINTS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::lock_guard<std::mutex> guard(g_trailLock);
  for (auto it = g_trail.rbegin(); it != g_trail.rend(); ++it) {
    if (it->x != point->x || it->y != point->y || (point->time && it->time != point->time)) continue;
    int written = 0;
    for (; it != g_trail.rend() && written < count; ++it) points[written++] = *it;
    return written;
  }
  SetLastError(ERROR_POINT_NOT_FOUND);
  return -1;
}
