/*
 * Keeps one module-wide DPI, measured from the screen on first use or set by a caller, and scales
 * sizes by it; both scaling functions read it through GetModuleDpi(), so either can trigger the
 * measurement.
 */
#include "layout/ModuleDpi.h"

#include <cmath>

#include "platform/gdi.h"
#include "platform/user.h"

namespace {

int moduleDpi = 0;

int MeasureScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return DpiStepFor(pixelsPerInch);
}

}  // namespace

int DpiStepFor(int pixelsPerInch) {
  for (int step : {96, 120, 144, 192})
    if (pixelsPerInch <= step) return step;
  return 192;
}

int GetModuleDpi() {
  if (moduleDpi == 0) moduleDpi = MeasureScreenDpi();
  return moduleDpi;
}

void SetModuleDpi(int dpi) { moduleDpi = dpi; }

int ScaleInt(int n) {
  const int dpi = GetModuleDpi();
  if (dpi == 96) return n;
  // The fraction is dropped: 98 at 120 DPI is 122.5 and gives 122.
  return static_cast<int>(std::trunc(static_cast<double>(n) * dpi / 96.0));
}

int ScaleFloat(double x) { return static_cast<int>(std::trunc(x * GetModuleDpi() / 96.0)); }
