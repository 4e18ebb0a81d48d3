// Touch input as a touch screen would give it to a window: a WM_TOUCH sent on the window's
// thread, whose handle answers the records through GetTouchInputInfo while it is handled.
#pragma once

#include <vector>

#include "platform/user.h"

namespace tw::testing {

// One contact point in screen pixels (the records carry hundredths) and its TOUCHEVENTF_ flags.
struct TouchPoint {
  LONG x;
  LONG y;
  DWORD flags;
};

// Sends WM_TOUCH with the points to the window and closes its handle after; answers what the
// window answered. Call on any thread (the send waits for the window's thread).
LRESULT InjectTouch(HWND window, const std::vector<TouchPoint>& points);

}  // namespace tw::testing
