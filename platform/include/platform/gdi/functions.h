// The GDI functions the system calls, with the Windows arguments, results and failures: a
// null or unknown handle gives 0/FALSE/null (GDI_ERROR or CLR_INVALID where Windows answers
// those) with the last error set, never a crash. Objects may be used from any thread; a DC is
// used by one thread at a time, as on Windows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/types.h"

// --- device contexts ---
TW_PLATFORM_API HDC CreateCompatibleDC(HDC dc);
TW_PLATFORM_API BOOL DeleteDC(HDC dc);
TW_PLATFORM_API HDC GetDC(HWND window);
TW_PLATFORM_API HDC GetWindowDC(HWND window);
TW_PLATFORM_API int ReleaseDC(HWND window, HDC dc);
TW_PLATFORM_API HWND WindowFromDC(HDC dc);
TW_PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
TW_PLATFORM_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);
TW_PLATFORM_API HGDIOBJ GetStockObject(int index);
TW_PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
TW_PLATFORM_API DWORD GetObjectType(HGDIOBJ object);
TW_PLATFORM_API int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
TW_PLATFORM_API int SaveDC(HDC dc);
TW_PLATFORM_API BOOL RestoreDC(HDC dc, int saved);
TW_PLATFORM_API int GetDeviceCaps(HDC dc, int index);
TW_PLATFORM_API BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
TW_PLATFORM_API BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
TW_PLATFORM_API BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
TW_PLATFORM_API BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
TW_PLATFORM_API BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
TW_PLATFORM_API BOOL GetWindowOrgEx(HDC dc, LPPOINT origin);
TW_PLATFORM_API BOOL LPtoDP(HDC dc, LPPOINT points, int count);
TW_PLATFORM_API BOOL DPtoLP(HDC dc, LPPOINT points, int count);
TW_PLATFORM_API int SetStretchBltMode(HDC dc, int mode);
TW_PLATFORM_API int GetStretchBltMode(HDC dc);
TW_PLATFORM_API int SetROP2(HDC dc, int mode);
TW_PLATFORM_API int GetROP2(HDC dc);
TW_PLATFORM_API COLORREF SetDCBrushColor(HDC dc, COLORREF color);
TW_PLATFORM_API COLORREF GetDCBrushColor(HDC dc);
TW_PLATFORM_API COLORREF SetDCPenColor(HDC dc, COLORREF color);
TW_PLATFORM_API COLORREF GetDCPenColor(HDC dc);

// --- clipping (rectangles in logical units; regions in device units) ---
TW_PLATFORM_API int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
TW_PLATFORM_API int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
TW_PLATFORM_API int SelectClipRgn(HDC dc, HRGN region);
TW_PLATFORM_API int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
TW_PLATFORM_API int GetClipBox(HDC dc, LPRECT box);
TW_PLATFORM_API int GetClipRgn(HDC dc, HRGN region);
TW_PLATFORM_API BOOL PtVisible(HDC dc, int x, int y);
TW_PLATFORM_API BOOL RectVisible(HDC dc, const RECT* rect);

// --- bitmaps ---
TW_PLATFORM_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                         DWORD offset);
TW_PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
TW_PLATFORM_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
TW_PLATFORM_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                              UINT usage);
TW_PLATFORM_API int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                              const BITMAPINFO* info, UINT usage);
TW_PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);
TW_PLATFORM_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
TW_PLATFORM_API BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
TW_PLATFORM_API BOOL GdiFlush();

// --- pens, brushes, colours ---
TW_PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color);
TW_PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
TW_PLATFORM_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
TW_PLATFORM_API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
TW_PLATFORM_API DWORD GetSysColor(int index);
TW_PLATFORM_API HBRUSH GetSysColorBrush(int index);

// --- fonts ---
TW_PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* font);
TW_PLATFORM_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face);

// --- regions ---
TW_PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
TW_PLATFORM_API HRGN CreateRectRgnIndirect(const RECT* rect);
// The rectangle with corners rounded by an ellipse `width` wide and `height` high; as with
// rectangles, the right and bottom edges lie outside.
TW_PLATFORM_API HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
TW_PLATFORM_API BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// A region of rectangles: the header (iType RDH_RECTANGLES) followed by nCount RECTs. A
// transform is not supported (null only); count is the size of the data in bytes.
struct XFORM;
#define RDH_RECTANGLES 1
struct RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};
TW_PLATFORM_API HRGN ExtCreateRegion(const XFORM* transform, DWORD count, const RGNDATA* data);
TW_PLATFORM_API int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
TW_PLATFORM_API int OffsetRgn(HRGN region, int dx, int dy);
TW_PLATFORM_API BOOL PtInRegion(HRGN region, int x, int y);
TW_PLATFORM_API BOOL RectInRegion(HRGN region, const RECT* rect);
TW_PLATFORM_API int GetRgnBox(HRGN region, LPRECT box);
TW_PLATFORM_API BOOL EqualRgn(HRGN a, HRGN b);
TW_PLATFORM_API BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);

// --- drawing ---
TW_PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
TW_PLATFORM_API int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
TW_PLATFORM_API BOOL InvertRect(HDC dc, const RECT* rect);
TW_PLATFORM_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
TW_PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
TW_PLATFORM_API BOOL LineTo(HDC dc, int x, int y);
TW_PLATFORM_API BOOL GetCurrentPositionEx(HDC dc, LPPOINT position);
TW_PLATFORM_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
TW_PLATFORM_API BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
TW_PLATFORM_API BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                                int sh, DWORD rop);
TW_PLATFORM_API BOOL AlphaBlend(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                                int sh, BLENDFUNCTION blend);
TW_PLATFORM_API BOOL GdiAlphaBlend(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                                   int sh, BLENDFUNCTION blend);
TW_PLATFORM_API BOOL TransparentBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                                    int sh, UINT transparent);
TW_PLATFORM_API BOOL GdiTransparentBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy,
                                       int sw, int sh, UINT transparent);

// --- text ---
TW_PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF color);
TW_PLATFORM_API COLORREF GetTextColor(HDC dc);
TW_PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF color);
TW_PLATFORM_API COLORREF GetBkColor(HDC dc);
TW_PLATFORM_API int SetBkMode(HDC dc, int mode);
TW_PLATFORM_API int GetBkMode(HDC dc);
TW_PLATFORM_API UINT SetTextAlign(HDC dc, UINT align);
TW_PLATFORM_API UINT GetTextAlign(HDC dc);
TW_PLATFORM_API BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
TW_PLATFORM_API BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length,
                                 const INT* dx);
TW_PLATFORM_API int DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format);
// DrawTextW with margins: the rectangle is narrowed by the parameters' left and right margins
// for the drawing, and uiLengthDrawn reports the characters taken. Null parameters draw as
// DrawTextW does. The text is only read.
struct DRAWTEXTPARAMS {
  UINT cbSize;
  int iTabLength;
  int iLeftMargin;
  int iRightMargin;
  UINT uiLengthDrawn;
};
using LPDRAWTEXTPARAMS = DRAWTEXTPARAMS*;
TW_PLATFORM_API int DrawTextExW(HDC dc, LPWSTR text, int length, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params);
TW_PLATFORM_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size);
TW_PLATFORM_API BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int length, int maxExtent, LPINT fit, LPINT dx,
                                           LPSIZE size);
TW_PLATFORM_API BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics);
TW_PLATFORM_API int GetTextFaceW(HDC dc, int capacity, LPWSTR face);
// The bytes of the DC's font file: of one table (its tag's four letters as they lie in memory,
// "name" = 0x656D616E), of the whole collection ("ttcf", a font of a collection only), or of the
// font itself (0), from `offset` on. Without a buffer or size, the whole length; otherwise the
// bytes copied (at most `size`). GDI_ERROR for a table the font lacks or an offset past its end.
TW_PLATFORM_API DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size);
// Each character's spacing, as the font's hinted glyph gives it: A from the pen to the ink, B
// the ink's width, C from the ink to the next pen (negative where the ink overhangs).
struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};
using LPABC = ABC*;
TW_PLATFORM_API BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, LPABC widths);

// Map modes. The platform's DCs map one logical unit to one pixel (MM_TEXT) and take no other
// mode; their window and viewport extents are therefore 1 by 1.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
TW_PLATFORM_API int GetMapMode(HDC dc);
TW_PLATFORM_API int SetMapMode(HDC dc, int mode);
TW_PLATFORM_API BOOL GetWindowExtEx(HDC dc, LPSIZE extent);
TW_PLATFORM_API BOOL GetViewportExtEx(HDC dc, LPSIZE extent);
// Only the display exists here: the driver "DISPLAY" without a device gives a DC over the
// screen that DeleteDC ends; any other device fails.
TW_PLATFORM_API BOOL PaintRgn(HDC dc, HRGN region);
TW_PLATFORM_API BOOL InvertRgn(HDC dc, HRGN region);
TW_PLATFORM_API BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
TW_PLATFORM_API int OffsetClipRgn(HDC dc, int dx, int dy);
struct DEVMODEW;
TW_PLATFORM_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* mode);

namespace tw {

// Pixels per logical inch that GetDeviceCaps reports (96 unless changed). Any thread.
TW_PLATFORM_API void SetLogicalDpi(int dpi);
TW_PLATFORM_API int LogicalDpi();
// The one monitor's size in pixels (1920 x 1080 unless changed). Any thread.
TW_PLATFORM_API void SetScreenSize(int width, int height);
TW_PLATFORM_API SIZE ScreenSize();

// Every face name maps to this font file while it is set (empty: through fontconfig), so that
// text measures the same everywhere. Any thread.
TW_PLATFORM_API void SetFontFileOverride(const std::string& path);

// A window's drawing surface as the window area provides it: a 32-bit bitmap, owned by the
// window, and the offset of the area drawn (client or whole window) inside it.
struct WindowSurface {
  HBITMAP bitmap = nullptr;
  POINT origin{0, 0};
  SIZE size{0, 0};
};
// The window area attaches its windows here; GetDC and GetWindowDC of a window it does not know
// (or before it attaches) draw into a surface of the screen's size. The provider answers false
// for an unknown window. Called on the thread that calls GetDC.
using WindowSurfaceProvider = std::function<bool(HWND window, bool wholeWindow, WindowSurface* surface)>;
TW_PLATFORM_API void SetWindowSurfaceProvider(WindowSurfaceProvider provider);

// A bitmap's pixels, top row first, as 0xAARRGGBB words (the bytes B, G, R, A in memory).
TW_PLATFORM_API bool ReadBitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<std::uint32_t>* pixels);
// The bitmap selected in a DC.
TW_PLATFORM_API HBITMAP SelectedBitmap(HDC dc);

}  // namespace tw
