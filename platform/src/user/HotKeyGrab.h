// The seam between the process's table of hot keys and the display: where a display shows the
// windows, a hot key is held only once the X server gave the key to this process, and the
// server's presses come back through tw::PressHotKey. Any thread; the grabber takes no lock of
// the table.
#pragma once

#include "platform/base.h"

namespace tw::user {

// grab: take (true) or give up (false) the key with the MOD_* modifiers; true when the display
// holds it for this process now (or has no display to ask).
using HotKeyGrabber = bool (*)(UINT modifiers, UINT vk, bool grab);
void SetHotKeyGrabber(HotKeyGrabber grabber);

}  // namespace tw::user
