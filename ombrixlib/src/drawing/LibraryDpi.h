// The window framework's DPI, by which the controls scale their pixel sizes: the screen's DPI
// rounded up to 96, 120, 144 or 192, unless the host's client setting fixed it. Also the
// centring of dialogs over their owner and the run-time bound visual-styles text and buffered
// paint functions for glowing text. One process-wide record; UI thread.
#pragma once

#include "platform/gdi/absent.h"

#include "runtime/InternalApi.h"
struct DTTOPTS;
struct BP_PAINTPARAMS;
using HPAINTBUFFER = HANDLE;

namespace ombrixlib {

// Reads the screen DPI once (again later while no screen DC can be had).
OMBRIXLIB_INTERNAL_API void InitLibraryDpi();
// value × DPI / 96, truncated toward zero.
OMBRIXLIB_INTERNAL_API int ScaleByLibraryDpi(int value);
// A non-zero DPI replaces the screen's, unrounded; 0 changes nothing.
OMBRIXLIB_INTERNAL_API void SetLibraryDpi(int dpi);
// Hands the property "client.ClientSetting-DPI" of PropertyService to SetLibraryDpi (0 when it
// is missing or not a decimal number in range); nothing without the service.
OMBRIXLIB_INTERNAL_API void ApplyClientDpiSetting();
// Forgets the record, so that the next use reads the screen again (tests).
OMBRIXLIB_INTERNAL_API void ResetLibraryDpi();

// Centres the window over its parent (child windows) or its visible owner, kept inside the
// limiting area; true when the window was moved.
OMBRIXLIB_INTERNAL_API bool CenterDialog(HWND window);

// "uxtheme.dll"'s functions with part and state 0, the top-down DIB format and the
// update-target flag fixed; a missing library answers E_NOTIMPL or a null buffer.
OMBRIXLIB_INTERNAL_API HRESULT DrawThemeTextEx(HTHEME theme, HDC dc, const WCHAR* text, int length, DWORD flags, RECT* rect,
                        const DTTOPTS* options);
OMBRIXLIB_INTERNAL_API HPAINTBUFFER BeginBufferedPaint(HDC target, const RECT* rect, BP_PAINTPARAMS* parameters, HDC* paintDc);
OMBRIXLIB_INTERNAL_API HRESULT EndBufferedPaint(HPAINTBUFFER buffer);

}  // namespace ombrixlib
