// AnimateWindow's fade in. The window is shown at the end of the call, so that a caller that
// goes on to paint it (a popup menu redraws itself at once) paints a visible window.
#include "platform/user.h"

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL AnimateWindow(HWND hwnd, DWORD /*time*/, DWORD flags) {
  if (!IsWindow(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (flags != AW_BLEND) return Fail(ERROR_INVALID_PARAMETER);
  if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) return Fail(ERROR_INVALID_PARAMETER);
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) return Fail(ERROR_INVALID_PARAMETER);
  if (IsWindowVisible(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_SHOWNA);
  return TRUE;
}
