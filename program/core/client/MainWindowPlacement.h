// Where the main window opens: the saved rectangle, corrected so that the window stays
// reachable on the work area of its monitor. Pure arithmetic; any thread.
#pragma once

#include "platform/base.h"

namespace client {

// firstStart: the profile's first start, when only the size may change (to initMinSize) and only
// when the rectangle reaches the work area's right or bottom edge. Later starts leave a window
// whose top-left or top-right corner lies in the work area alone and otherwise move it by the
// shorter way back onto the work area.
RECT CorrectMainWindowRect(RECT rect, const RECT& work, bool firstStart, SIZE initMinSize);

}  // namespace client
