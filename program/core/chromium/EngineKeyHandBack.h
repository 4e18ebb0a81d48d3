// The keys that the engine's page window hands back to the core before its page sees them.
// UI thread: the page host's procedure calls it with the WM_COPYDATA the engine sent.
#pragma once

#include "platform/user.h"

// Offers the engine's key to the core's own key handling: the thread's get-message hooks see it
// as a key message of the page host, as they see every key the core's own windows get, and may
// take it. 1 when taken, 0 when the page may have it, and 0 for any other copy data.
LRESULT HandEngineKeyToCore(HWND host, LPARAM copyData);
