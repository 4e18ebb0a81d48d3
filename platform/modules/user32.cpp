// "user32.dll": the window functions that callers bind by name because older systems lack them.
// The platform library holds them; only those such callers ask for are exported here, so a
// function missing from the system (touch registration) stays missing. Any thread.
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

// Touch records, which WM_TOUCH handlers bind by name on systems that have them.
EXPORTED BOOL ExportGetTouchInputInfo(HTOUCHINPUT touch, UINT count, PTOUCHINPUT inputs, int size)
    AS("GetTouchInputInfo");
BOOL ExportGetTouchInputInfo(HTOUCHINPUT touch, UINT count, PTOUCHINPUT inputs, int size) {
  return GetTouchInputInfo(touch, count, inputs, size);
}
