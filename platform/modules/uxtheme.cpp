// "uxtheme.dll": the visual-style functions for callers that bind them by name. The platform
// library holds them (see platform/gdi/absent.h): visual styles are off unless a test turns
// them on. Any thread.
#include "platform/gdi/absent.h"

// Each export carries the system's plain name; the C++ function of that name lives in the
// platform library, so the exports here are named through the assembler instead.
#define EXPORTED __attribute__((visibility("default")))
#define AS(name) __asm__(name)

EXPORTED BOOL ExportIsThemeActive() AS("IsThemeActive");
BOOL ExportIsThemeActive() { return IsThemeActive(); }

EXPORTED BOOL ExportIsAppThemed() AS("IsAppThemed");
BOOL ExportIsAppThemed() { return IsAppThemed(); }

EXPORTED HTHEME ExportOpenThemeData(HWND window, LPCWSTR classList) AS("OpenThemeData");
HTHEME ExportOpenThemeData(HWND window, LPCWSTR classList) { return OpenThemeData(window, classList); }

EXPORTED HRESULT ExportCloseThemeData(HTHEME theme) AS("CloseThemeData");
HRESULT ExportCloseThemeData(HTHEME theme) { return CloseThemeData(theme); }

EXPORTED HRESULT ExportDrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip)
    AS("DrawThemeBackground");
HRESULT ExportDrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
  return DrawThemeBackground(theme, dc, part, state, rect, clip);
}

EXPORTED HRESULT ExportDrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length, DWORD flags,
                            DWORD flags2, const RECT* rect) AS("DrawThemeText");
HRESULT ExportDrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length, DWORD flags,
                            DWORD flags2, const RECT* rect) {
  return DrawThemeText(theme, dc, part, state, text, length, flags, flags2, rect);
}

EXPORTED HRESULT ExportGetThemeBackgroundContentRect(HTHEME theme, HDC dc, int part, int state, const RECT* bounds,
                                            RECT* content) AS("GetThemeBackgroundContentRect");
HRESULT ExportGetThemeBackgroundContentRect(HTHEME theme, HDC dc, int part, int state, const RECT* bounds,
                                            RECT* content) {
  return GetThemeBackgroundContentRect(theme, dc, part, state, bounds, content);
}

EXPORTED HRESULT ExportGetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* colour)
    AS("GetThemeColor");
HRESULT ExportGetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* colour) {
  return GetThemeColor(theme, part, state, property, colour);
}
