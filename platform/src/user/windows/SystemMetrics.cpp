// The one monitor, system metrics and the system parameters that callers read: the work area
// and the non-client metrics with the UI font.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "user/windows/UserState.h"

using namespace tw;
using namespace tw::user;

namespace {
// The one monitor is the screen (the X screen with a display), as SetScreenSize leaves it.
int ScreenWidth() { return ScreenSize().cx; }
int ScreenHeight() { return ScreenSize().cy; }
HMONITOR const kMonitor = reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x10001));
}  // namespace

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r{};
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : kMonitor;
  if (flags == MONITOR_DEFAULTTONULL && (r.right <= 0 || r.bottom <= 0 || r.left >= ScreenWidth() || r.top >= ScreenHeight()))
    return nullptr;
  return kMonitor;
}

HMONITOR MonitorFromPoint(POINT p, DWORD flags) {
  const bool inside = p.x >= 0 && p.y >= 0 && p.x < ScreenWidth() && p.y < ScreenHeight();
  return inside || flags != MONITOR_DEFAULTTONULL ? kMonitor : nullptr;
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
  if (monitor != kMonitor || !info || info->cbSize < sizeof(MONITORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = RECT{0, 0, ScreenWidth(), ScreenHeight()};
  info->rcWork = WorkArea();
  info->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return ScreenWidth();
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return ScreenHeight();
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    // The menu bar's buttons, as the default desktop at 96 DPI sizes them.
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CMONITORS: return 1;
    // A headless window has no frame or caption buttons to keep room for: no minimum, and at
    // most the screen.
    case SM_CXMINTRACK:
    case SM_CYMINTRACK: return 0;
    case SM_CXMAXTRACK: return ScreenWidth() + 2 * GetSystemMetrics(SM_CXFRAME);
    case SM_CYMAXTRACK: return ScreenHeight() + 2 * GetSystemMetrics(SM_CYFRAME);
    default: return 0;
  }
}

namespace {

LOGFONTW UiFont() {
  LOGFONTW font{};
  font.lfHeight = -12;  // 9 points at 96 DPI
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = SHIFTJIS_CHARSET;
  const std::u16string face = u"Yu Gothic UI";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return font;
}

// Callers written before iPaddedBorderWidth pass the record without it.
bool FillNonClientMetrics(NONCLIENTMETRICSW* metrics) {
  const UINT full = sizeof(NONCLIENTMETRICSW);
  const UINT older = full - sizeof(int);
  if (!metrics || (metrics->cbSize != full && metrics->cbSize != older)) return false;
  const UINT size = metrics->cbSize;
  NONCLIENTMETRICSW m{};
  m.cbSize = size;
  m.iBorderWidth = 1;
  m.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  m.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  m.iCaptionWidth = m.iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
  m.iSmCaptionWidth = m.iSmCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
  m.iMenuWidth = m.iMenuHeight = 19;
  m.lfCaptionFont = m.lfSmCaptionFont = m.lfMenuFont = m.lfStatusFont = m.lfMessageFont = UiFont();
  std::memcpy(metrics, &m, size);
  return true;
}

}  // namespace

BOOL SystemParametersInfoW(UINT action, UINT, PVOID param, UINT) {
  if (action == SPI_GETWORKAREA) {
    if (!param) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *static_cast<RECT*>(param) = WorkArea();
    return TRUE;
  }
  if (action == SPI_GETNONCLIENTMETRICS) {
    if (FillNonClientMetrics(static_cast<NONCLIENTMETRICSW*>(param))) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
