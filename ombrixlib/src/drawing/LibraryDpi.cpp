#include "drawing/LibraryDpi.h"

#include <climits>
#include <string>

#include "platform/kernel/module.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ThemeTextCompat.h"
#include "ombrixlib/YDC.h"
#include "platform/gdi/functions.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace ombrixlib {

namespace {

struct LibraryDpi {
  bool initialized = false;
  int workingX = 0;
  int workingY = 0;
  int rawX = 0;
  int rawY = 0;
};

LibraryDpi& Record() {
  static LibraryDpi record;
  return record;
}

using tw::AbsentFunction;
using tw::OptionalFunction;

tw::OptionalLibrary g_uxtheme{u"uxtheme.dll"};

int ParseDecimal(const std::u16string& text) {
  if (text.empty()) return 0;
  char16_t* end = nullptr;
  long long value = tw::WideToInt64(text.c_str(), &end, 10);
  if (!end || *end != 0 || value < INT_MIN || value > INT_MAX) return 0;
  return int(value);
}

}  // namespace

void InitLibraryDpi() {
  LibraryDpi& dpi = Record();
  if (dpi.initialized) return;
  if (YClientDC screen(nullptr); !screen.IsNull()) {
    dpi.workingX = dpi.rawX = GetDeviceCaps(screen, LOGPIXELSX);
    dpi.workingY = dpi.rawY = GetDeviceCaps(screen, LOGPIXELSY);
    dpi.initialized = true;
  }
  // The skins have pictures for these steps only.
  int rounded = 192;
  for (int step : {96, 120, 144, 192}) {
    if (dpi.workingX <= step) {
      rounded = step;
      break;
    }
  }
  dpi.workingX = dpi.workingY = rounded;
}

int ScaleByLibraryDpi(int value) {
  InitLibraryDpi();
  int dpi = Record().workingX;
  if (dpi == 96) return value;
  // The DPI may come from a client setting of any size: a product beyond int's range settles
  // at its limit instead of an undefined conversion.
  double scaled = double(dpi) / 96.0 * double(value);
  if (scaled >= double(INT_MAX)) return INT_MAX;
  if (scaled <= double(INT_MIN)) return INT_MIN;
  return int(scaled);
}

void SetLibraryDpi(int dpi) {
  InitLibraryDpi();
  if (!dpi) return;
  LibraryDpi& record = Record();
  record.workingX = record.workingY = dpi;
  record.initialized = true;
}

void ApplyClientDpiSetting() {
  PropertyServicePtr properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  SetLibraryDpi(ParseDecimal(ReadSettingText(properties.Get(), u"client.ClientSetting-DPI")));
}

void ResetLibraryDpi() { Record() = LibraryDpi(); }

bool CenterDialog(HWND window) {
  RECT area{};
  RECT reference{};
  if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) {
    HWND parent = GetParent(window);
    GetClientRect(parent, &area);
    reference = area;
  } else {
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner && (!IsWindowVisible(owner) || IsIconic(owner))) owner = nullptr;
    HMONITOR monitor = MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return false;
    area = info.rcWork;
    if (owner)
      GetWindowRect(owner, &reference);
    else
      reference = area;
  }
  RECT own{};
  GetWindowRect(window, &own);
  int width = own.right - own.left;
  int height = own.bottom - own.top;
  int x = (reference.left + reference.right) / 2 - width / 2;
  int y = (reference.top + reference.bottom) / 2 - height / 2;
  if (x + width > area.right) x = area.right - width;
  if (x < area.left) x = area.left;
  if (y + height > area.bottom) y = area.bottom - height;
  if (y < area.top) y = area.top;
  return SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

HRESULT DrawThemeTextEx(HTHEME theme, HDC dc, const WCHAR* text, int length, DWORD flags, RECT* rect,
                        const DTTOPTS* options) {
  return DrawThemeTextExCompat(theme, dc, 0, 0, text, length, flags, rect, options);
}

HPAINTBUFFER BeginBufferedPaint(HDC target, const RECT* rect, BP_PAINTPARAMS* parameters, HDC* paintDc) {
  using Signature = HPAINTBUFFER(HDC, const RECT*, int, BP_PAINTPARAMS*, HDC*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_uxtheme}, "BeginBufferedPaint", &AbsentFunction<Signature>::Answer<nullptr>)(
      target, rect, 2 /* BPBF_TOPDOWNDIB */, parameters, paintDc);
}

HRESULT EndBufferedPaint(HPAINTBUFFER buffer) {
  using Signature = HRESULT(HPAINTBUFFER, BOOL);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_uxtheme}, "EndBufferedPaint", &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(buffer, TRUE);
}

}  // namespace ombrixlib
