// Window and thread timers: due on the platform clock, one WM_TIMER at a time per timer.
#include <algorithm>
#include <mutex>

#include "user/windows/UserState.h"

using namespace tw;
using namespace tw::user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  std::shared_ptr<Queue> q;
  if (hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w) return 0;
    if (w->thread != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  q = CurrentQueue();
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  if (!hwnd) {
    auto existing = std::find_if(q->timers.begin(), q->timers.end(),
                                 [id](const Timer& t) { return !t.hwnd && t.id == id && id != 0; });
    if (existing == q->timers.end()) {
      // A thread timer gets an id of its own, distinct from every other timer of the thread.
      do {
        id = s.nextThreadTimer++;
        if (s.nextThreadTimer > 0xFFFF) s.nextThreadTimer = 0x7FFF;
      } while (std::any_of(q->timers.begin(), q->timers.end(), [id](const Timer& t) { return !t.hwnd && t.id == id; }));
      q->timers.push_back(Timer{nullptr, id, elapse, proc, NowMillis() + elapse});
    } else {
      *existing = Timer{nullptr, id, elapse, proc, NowMillis() + elapse};
    }
    return id;
  }
  for (Timer& t : q->timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t = Timer{hwnd, id, elapse, proc, NowMillis() + elapse};
      return id == 0 ? 1 : id;
    }
  }
  q->timers.push_back(Timer{hwnd, id, elapse, proc, NowMillis() + elapse});
  return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q->timers.end()) {
    SetLastError(hwnd && !FindWindowLocked(hwnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  q->timers.erase(it);
  // A WM_TIMER already taken from the queue by a peek stays; nothing else is pending.
  return TRUE;
}
