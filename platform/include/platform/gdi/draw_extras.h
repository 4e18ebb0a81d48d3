// Drawing beyond fills and blits: three-dimensional edges and the classic frame controls in the
// system colours, images drawn in a state (normal, disabled, monochrome), rounded rectangles,
// ellipses, polylines and polygons, focus rectangles, character widths, hatch brushes and the
// character set of a DC's font. Same rules as platform/gdi/functions.h: bad handles fail with the
// last error set, never crash. Any thread; a DC is used by one thread at a time.
#pragma once

#include "platform/gdi/types.h"

// --- DrawEdge ---
#define BDR_RAISEDOUTER 0x0001
// Each edge is two rings, outer and inner, and each ring is raised or sunken. The four bits let
// any pairing be built: EDGE_ETCHED is 0x0002 | 0x0004 = 0x0006, a sunken outer ring with a raised
// inner one.
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
// These go in DrawEdge's last argument, not with the BDR_ bits. Both arguments are UINT and the
// values overlap (BF_LEFT and BDR_RAISEDOUTER are both 1), so swapping them still compiles.
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// --- DrawFrameControl ---
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFC_POPUPMENU 5
// The low values have a meaning only together with the DFC_ type: 0x0001 is minimise for a
// caption, down for a scroll bar. The bits from 0x0100 up are modifiers to be OR-ed in.
#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_CAPTIONHELP 0x0004
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
// Not a combination of bits, although it contains DFCS_SCROLLDOWN's; the scroll kinds must be
// compared as whole values.
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIOIMAGE 0x0001
#define DFCS_BUTTONRADIOMASK 0x0002
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_TRANSPARENT 0x0800
#define DFCS_HOT 0x1000
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000

// --- DrawStateW ---
#define DST_COMPLEX 0x0000
// The DST_ kind is a number in the low four bits, the DSS_ state is bits above it: DST_BITMAP |
// DSS_DISABLED is 0x0024. DST_ICON (3) equals DST_TEXT | DST_PREFIXTEXT, so mask and compare,
// never test single bits.
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004
#define DSS_NORMAL 0x0000
#define DSS_UNION 0x0010
#define DSS_DISABLED 0x0020
#define DSS_MONO 0x0080
#define DSS_HIDEPREFIX 0x0200
#define DSS_PREFIXONLY 0x0400
#define DSS_RIGHT 0x8000
using DRAWSTATEPROC = BOOL (*)(HDC dc, LPARAM data, WPARAM extra, int cx, int cy);

// --- hatch brushes ---
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// --- character sets ---
#define SYMBOL_CHARSET 2
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
// Bit fields: fsUsb marks Unicode subranges, fsCsb code pages.
struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
using LPFONTSIGNATURE = FONTSIGNATURE*;

TW_PLATFORM_API BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
TW_PLATFORM_API BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);
TW_PLATFORM_API BOOL DrawStateW(HDC dc, HBRUSH foreground, DRAWSTATEPROC callback, LPARAM data, WPARAM extra, int x,
                                int y, int cx, int cy, UINT flags);
TW_PLATFORM_API BOOL DrawFocusRect(HDC dc, const RECT* rect);
// The last two arguments are the corner ellipse's full width and height, not radii: 10 by 10
// rounds with a radius of 5.
TW_PLATFORM_API BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
TW_PLATFORM_API BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
TW_PLATFORM_API BOOL Polyline(HDC dc, const POINT* points, int count);
TW_PLATFORM_API BOOL Polygon(HDC dc, const POINT* points, int count);
// Both ends are included, so widths needs last - first + 1 entries: 26 for 'A' to 'Z'.
TW_PLATFORM_API BOOL GetCharWidthW(HDC dc, UINT first, UINT last, LPINT widths);
TW_PLATFORM_API BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths);
TW_PLATFORM_API HBRUSH CreateHatchBrush(int hatch, COLORREF color);
TW_PLATFORM_API int GetTextCharsetInfo(HDC dc, LPFONTSIGNATURE signature, DWORD flags);
TW_PLATFORM_API int GetTextCharset(HDC dc);
// The Windows contract is a 64-bit product, rounded to nearest: MulDiv(11, 96, 72) is 14.67, so
// 15. A zero denominator or an overflow gives -1, which can also be a genuine result.
TW_PLATFORM_API int MulDiv(int number, int numerator, int denominator);
