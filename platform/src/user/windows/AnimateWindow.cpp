// AnimateWindow's fade in. Without a display the window is shown at the end of the call, so
// that a caller that goes on to paint it (a popup menu redraws itself at once) paints a visible
// window. On a screen the window is shown transparent and its opacity rises to full over the
// time asked, in steps, before the call returns: the caller's thread is the one that would
// paint, and a fade that ran on after the call would race its painting.
#include <algorithm>
#include <cstdint>

#include "platform/kernel/time.h"
#include "platform/user.h"
#include "user/controls/ControlState.h"
#include "user/display/Display.h"

namespace {

// Steps of about a screen refresh or two: smooth enough, and few property changes.
constexpr DWORD kFadeStepMillis = 10;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

void SetFade(HWND hwnd, BYTE alpha) {
  tw::user::ControlState<tw::user::FadeOpacity>::Create(hwnd, tw::user::FadeOpacity{alpha});
  tw::user::display::LayeredChanged(hwnd);
}

void FadeIn(HWND hwnd, DWORD time) {
  SetFade(hwnd, 0);
  ShowWindow(hwnd, SW_SHOWNA);
  const std::uint64_t start = GetTickCount64();
  for (;;) {
    const std::uint64_t elapsed = GetTickCount64() - start;
    if (elapsed >= time || !IsWindow(hwnd)) break;
    SetFade(hwnd, BYTE(elapsed * 255 / time));
    Sleep(DWORD(std::min<std::uint64_t>(kFadeStepMillis, time - elapsed)));
  }
  if (IsWindow(hwnd)) SetFade(hwnd, 255);
}

}  // namespace

BOOL AnimateWindow(HWND hwnd, DWORD time, DWORD flags) {
  if (!IsWindow(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (flags != AW_BLEND) return Fail(ERROR_INVALID_PARAMETER);
  if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) return Fail(ERROR_INVALID_PARAMETER);
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) return Fail(ERROR_INVALID_PARAMETER);
  if (IsWindowVisible(hwnd)) return FALSE;
  if (tw::user::display::Active() && time > 0) {
    FadeIn(hwnd, time);
  } else {
    ShowWindow(hwnd, SW_SHOWNA);
  }
  return TRUE;
}
