#include "core_library/ScreenDpi.h"

#include <algorithm>
#include <climits>

#include "platform/gdi.h"

namespace {

constexpr int kDesignDpi = 96;

int RoundUpToSkinStep(int dpi) {
  for (int step : {96, 120, 144, 192})
    if (dpi <= step) return step;
  return 192;
}

ScreenDpi& Queried() {
  ScreenDpi& dpi = ScreenDpi::Instance();
  dpi.Query();
  return dpi;
}

int LogicalDpi() { return Queried().logicalX; }

}  // namespace

ScreenDpi& ScreenDpi::Instance() {
  static ScreenDpi record;
  return record;
}

void ScreenDpi::Query() {
  if (queried) return;
  if (HDC screen = GetDC(nullptr)) {
    rawX = logicalX = GetDeviceCaps(screen, LOGPIXELSX);
    rawY = logicalY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    queried = true;
  }
  logicalX = logicalY = RoundUpToSkinStep(logicalX);
}

int GetScreenDpi() { return LogicalDpi(); }

int GetRawScreenDpi() { return Queried().rawX; }

int GetDpiPercent() { return LogicalDpi() * 100 / kDesignDpi; }

namespace {

// Truncated toward zero; a length scaled past the int range keeps the range's end.
int TruncateToInt(double value) {
  return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

int ScaleByDpi(int length) {
  const int dpi = LogicalDpi();
  if (dpi == kDesignDpi) return length;
  return TruncateToInt(static_cast<double>(dpi) / kDesignDpi * length);
}

int UnscaleByDpi(int length) {
  const int dpi = LogicalDpi();
  if (dpi == kDesignDpi) return length;
  return TruncateToInt(static_cast<double>(kDesignDpi) / dpi * length);
}

void SetScreenDpiOverride(int dpi) {
  if (dpi == 0) return;
  ScreenDpi& record = ScreenDpi::Instance();
  record.queried = true;
  record.logicalX = record.logicalY = dpi;
}
