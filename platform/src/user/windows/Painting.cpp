// Invalidation and painting: what is due waits for WM_PAINT, and BeginPaint sends the pending
// frame and background first.
#include <mutex>

#include "user/remote/ForeignWindows.h"
#include "user/windows/UserState.h"

using namespace tw;
using namespace tw::user;

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  if (!hwnd) return TRUE;  // the whole desktop: nothing of ours to paint
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w->needsPaint = true;
    // The background waits for the next BeginPaint, which sends WM_ERASEBKGND.
    if (erase) w->needsErase = true;
  }
  WakeWaiters();
  return TRUE;
}

void tw::user::ValidateForPaint(Window& w) {
  std::lock_guard<std::mutex> guard(UserLock());
  w.needsPaint = false;
}

BOOL UpdateWindow(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return ForeignUpdateWindow(hwnd);
  bool paint;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    paint = w->needsPaint && !w->redrawOff && ShownWithParentsLocked(*w);
  }
  if (paint) {
    ValidateForPaint(*w);
    SendMessageW(hwnd, WM_PAINT, 0, 0);
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  auto w = LookupWindow(hwnd);
  if (!w || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  GetClientRect(hwnd, &paint->rcPaint);
  paint->fErase = SendPendingFrameAndErase(hwnd) ? TRUE : FALSE;
  ValidateForPaint(*w);
  paint->hdc = GetDC(hwnd);
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint && paint->hdc) ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}
