// The display backend's surfaces under the window area's: a window DC draws into the surface
// the window area attached (SetWindowSurfaceProvider), else into the backing store the display
// keeps for the window's top-level window, else into the screen-sized bitmap of headless
// windows. The backend also hears when drawing through a window DC ends, to put it on the
// screen. Set once when the display starts; called on the thread that draws.
#pragma once

#include <functional>
#include <vector>

#include "platform/gdi/functions.h"

namespace tw::gdi {

struct DisplaySurfaceHooks {
  WindowSurfaceProvider surface;      // answers false for a window the display does not show
  std::function<void(HWND)> drawn;    // a window DC of the window was released
  // The parts of such a surface that the window's DC leaves alone (its children, for a window
  // with WS_CLIPCHILDREN), in the DC's coordinates.
  std::function<std::vector<RECT>(HWND, bool wholeWindow)> clippedOut;
};
void SetDisplaySurfaceHooks(DisplaySurfaceHooks hooks);

// The surface the window area attached for the window, if any (its provider's answer).
bool AttachedWindowSurface(HWND window, bool wholeWindow, WindowSurface* surface);

// The rectangles a region covers, for a window's shape on the screen; empty for a bad handle.
std::vector<RECT> RegionRectangles(HRGN region);

}  // namespace tw::gdi
