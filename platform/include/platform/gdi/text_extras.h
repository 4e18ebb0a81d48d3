// Text calls that drawing modules of their own use: a DC's world transform, its font's outline
// metrics, the enumeration of the installed font families and the kind of device a DC draws on.
// Failures as in functions.h.
#pragma once

#include "platform/gdi/draw_extras.h"
#include "platform/gdi/functions.h"

// --- text output ---
#ifndef ETO_PDY
#define ETO_PDY 0x2000  // the dx array holds an x and a y step for each character
#endif

// --- the device ---
#define TECHNOLOGY 2
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

// --- world transforms ---
// A DC keeps the transform it is given and answers it; the platform's own drawing maps logical
// units to pixels one to one whatever it holds, so a caller that must see it scaled or turned
// reads it and draws by other means.
struct XFORM {
  float eM11;
  float eM12;
  float eM21;
  float eM22;
  float eDx;
  float eDy;
};
using LPXFORM = XFORM*;
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3
TW_PLATFORM_API int SetGraphicsMode(HDC dc, int mode);
TW_PLATFORM_API int GetGraphicsMode(HDC dc);
// Only in GM_ADVANCED; going back to GM_COMPATIBLE needs the identity first, as on Windows.
TW_PLATFORM_API BOOL SetWorldTransform(HDC dc, const XFORM* transform);
TW_PLATFORM_API BOOL ModifyWorldTransform(HDC dc, const XFORM* transform, DWORD mode);
TW_PLATFORM_API BOOL GetWorldTransform(HDC dc, LPXFORM transform);

// --- outline metrics ---
struct PANOSE {
  BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle, bLetterform,
      bMidline, bXHeight;
};
struct OUTLINETEXTMETRICW {
  UINT otmSize;
  TEXTMETRICW otmTextMetrics;
  BYTE otmFiller;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection;
  UINT otmfsType;
  int otmsCharSlopeRise;
  int otmsCharSlopeRun;
  int otmItalicAngle;
  UINT otmEMSquare;
  int otmAscent;
  int otmDescent;
  UINT otmLineGap;
  UINT otmsCapEmHeight;
  UINT otmsXHeight;
  RECT otmrcFontBox;
  int otmMacAscent;
  int otmMacDescent;
  UINT otmMacLineGap;
  UINT otmusMinimumPPEM;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  UINT otmsStrikeoutSize;
  int otmsStrikeoutPosition;
  int otmsUnderscoreSize;
  int otmsUnderscorePosition;
  // Offsets from the structure's start of the family, face, style and full names, which follow
  // it as zero-terminated texts.
  LPSTR otmpFamilyName;
  LPSTR otmpFaceName;
  LPSTR otmpStyleName;
  LPSTR otmpFullName;
};
using LPOUTLINETEXTMETRICW = OUTLINETEXTMETRICW*;
// Without a buffer, the bytes the metrics with their names take; otherwise the bytes written
// (0 when `size` is too small for them all). Sizes are in pixels of the DC's font.
TW_PLATFORM_API UINT GetOutlineTextMetricsW(HDC dc, UINT size, LPOUTLINETEXTMETRICW metrics);

// --- font families ---
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
#define LF_FULLFACESIZE 64
struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
};
struct NEWTEXTMETRICW {
  TEXTMETRICW tm;  // the text metrics' fields, in their order
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
struct NEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE ntmFontSig;
};
// Called with an ENUMLOGFONTEXW and a NEWTEXTMETRICEXW behind the two pointers; 0 stops.
using FONTENUMPROCW = int (*)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data);
// Each installed family once (an empty face name), or the styles of the family named; every
// family here is an outline font of the charset asked for (DEFAULT_CHARSET: ANSI_CHARSET). The
// last answer of the callback, 1 when it was not called.
TW_PLATFORM_API int EnumFontFamiliesExW(HDC dc, LPLOGFONTW font, FONTENUMPROCW callback, LPARAM data, DWORD flags);
