// What the display backend adds to the window interfaces: layered-window attributes, the icons
// a window keeps (WM_SETICON), the remaining non-client mouse messages, and the backend's
// state for code and tests that must know whether windows are on a screen. Included by
// platform/user.h.
#pragma once

#include <string>

#include "platform/base.h"

#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9

#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002

// Records the constant opacity (LWA_ALPHA) and transparent colour (LWA_COLORKEY) of a window
// with WS_EX_LAYERED; a shown window takes the opacity on the screen.
TW_PLATFORM_API BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags);
// What SetLayeredWindowAttributes recorded; fails for a window it never set.
TW_PLATFORM_API BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* colorKey, BYTE* alpha, DWORD* flags);

namespace tw {

// Whether top-level windows are shown on an X server now: false headless, when the server
// could not be reached at start, when TARNWICK_HEADLESS forced headless, and after the
// connection broke. Any thread.
TW_PLATFORM_API bool DisplayActive();
// The name of the display in use (as DISPLAY named it); empty headless. Any thread.
TW_PLATFORM_API std::string DisplayName();

}  // namespace tw
