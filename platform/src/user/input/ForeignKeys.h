// Keys for a window of another process that holds the focus here. They are queued on the thread
// of the top-level window like the process's own keys, so that the thread's get-message hooks
// see them in order; what no hook swallowed goes on to the window's process when it is
// dispatched, with the character the display gave it. Any thread.
#pragma once

#include "platform/user.h"

namespace tw::user {

// A key message (not a character message) addressed to a window of another process.
bool IsKeyForForeignWindow(const MSG& message);
// Hands such a key to its window's process; false for any other message.
bool DispatchKeyToForeign(const MSG& message);

}  // namespace tw::user
