// "user32.dll": the window functions that callers bind by name because older systems lack them.
// The platform library holds them; only those such callers ask for are exported here, so a
// function missing from the system (touch input) stays missing. Any thread.
#include "platform/user.h"

// Each export carries the system's plain name; the C++ function of that name lives in the
// platform library, so the exports here are named through the assembler instead.
#define EXPORTED __attribute__((visibility("default")))
#define AS(name) __asm__(name)

EXPORTED BOOL ExportSetLayeredWindowAttributes(HWND window, COLORREF colorKey, BYTE alpha, DWORD flags)
    AS("SetLayeredWindowAttributes");
BOOL ExportSetLayeredWindowAttributes(HWND window, COLORREF colorKey, BYTE alpha, DWORD flags) {
  return SetLayeredWindowAttributes(window, colorKey, alpha, flags);
}
