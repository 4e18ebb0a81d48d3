// Keys and pointer input for a window of another process: a key for one that holds the focus
// here, a button, move or wheel turn over one (or held by one since its press). They are queued
// on the thread of the top-level window like the process's own input, so that the thread's
// hooks see them in order and may keep them; what no hook kept goes on to the window's process
// when it is dispatched (a key with the character the display gave it, a button in the window's
// client coordinates at that moment). Any thread.
#pragma once

#include "platform/user.h"

namespace tw::user {

// A key message (not a character message) addressed to a window of another process.
bool IsKeyForForeignWindow(const MSG& message);
// A mouse message (0x200 to 0x20E) addressed to a window of another process; its point is the
// screen position.
bool IsPointerForForeignWindow(const MSG& message);
// Hands such a key or pointer message to its window's process; false for any other message.
bool DispatchInputToForeign(const MSG& message);

}  // namespace tw::user
