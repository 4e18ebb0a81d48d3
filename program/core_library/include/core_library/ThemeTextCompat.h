// DrawThemeTextEx of the visual-styles library, bound at run time so that the core loads and
// draws where that library or the function is missing. Called on the UI thread.
#pragma once

#include "platform/gdi.h"

// The options record of DrawThemeTextEx, with the system's layout and flag values.
using DTT_CALLBACK_PROC = int (*)(HDC dc, LPWSTR text, int length, LPRECT rect, UINT flags, LPARAM param);
struct DTTOPTS {
  DWORD dwSize;
  DWORD dwFlags;
  COLORREF crText;
  COLORREF crBorder;
  COLORREF crShadow;
  int iTextShadowType;
  POINT ptShadowOffset;
  int iBorderSize;
  int iFontPropId;
  int iColorPropId;
  int iStateId;
  BOOL fApplyOverlay;
  int iGlowSize;
  DTT_CALLBACK_PROC pfnDrawTextCallback;
  LPARAM lParam;
};
#define DTT_TEXTCOLOR (1UL << 0)
#define DTT_BORDERCOLOR (1UL << 1)
#define DTT_SHADOWCOLOR (1UL << 2)
#define DTT_SHADOWTYPE (1UL << 3)
#define DTT_SHADOWOFFSET (1UL << 4)
#define DTT_BORDERSIZE (1UL << 5)
#define DTT_FONTPROP (1UL << 6)
#define DTT_COLORPROP (1UL << 7)
#define DTT_STATEID (1UL << 8)
#define DTT_CALCRECT (1UL << 9)
#define DTT_APPLYOVERLAY (1UL << 10)
#define DTT_GLOWSIZE (1UL << 11)
#define DTT_CALLBACK (1UL << 12)
#define DTT_COMPOSITED (1UL << 13)

// DrawThemeTextEx of "uxtheme.dll", looked up on the first call; without the library or the
// function: E_NOTIMPL with the last error tw::kFunctionAbsentError.
HRESULT DrawThemeTextExCompat(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text, int length, DWORD flags,
                              LPRECT rect, const DTTOPTS* options);
