// YDCT<1>: the framework's owning device-context wrapper. It holds one HDC, deletes it when it
// is destroyed or replaced (Attach, Create, CreateCompatibleDC) and offers one member per GDI
// call on it, plus the composite drawings of the framework (solid and three-dimensional
// rectangles, drag frames). The scoped DCs of YDC.h derive from it.
//
// The GDI object holders remember the DC they selected their object into, so that the object
// is deselected before it is replaced or deleted: YBrushT, YPenT, YBitmapT and the region
// holder YRgnT<1>. Each owns its object.
//
// All of them belong to the thread that draws with them.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"
#include "platform/gdi.h"
#include "platform/user.h"

template <int t_bManaged>
class YRgnT;
template <int t_bManaged>
class YDCT;

class YYX_API YBrushT {
 public:
  YBrushT();
  virtual ~YBrushT();
  YBrushT(const YBrushT&) = delete;
  YBrushT& operator=(const YBrushT&) = delete;

  // Deletes the brush held before (it must not be selected anywhere then).
  HBRUSH CreateSolidBrush(COLORREF color);
  // Selects back what the holder's brush replaced, when it is selected.
  bool Deselect();
  // Deselects from any earlier DC first; remembers what the brush replaced.
  HBRUSH SelectObject(HDC dc);
  HBRUSH GetHandle() const { return m_hBrush; }
  bool IsSelected() const { return m_bSelected; }

 protected:
  HBRUSH m_hBrush;
  HGDIOBJ m_hOldObject;
  HDC m_hDC;
  bool m_bSelected;
};

class YYX_API YPenT {
 public:
  YPenT();
  virtual ~YPenT();
  YPenT(const YPenT&) = delete;
  YPenT& operator=(const YPenT&) = delete;

  // A solid pen of width 0; a selected earlier pen is deselected and deleted first.
  HPEN CreatePen(COLORREF color);
  bool Deselect();
  HPEN SelectObject(HDC dc);
  HPEN GetHandle() const { return m_hPen; }
  bool IsSelected() const { return m_bSelected; }

 protected:
  HPEN m_hPen;
  HGDIOBJ m_hOldObject;
  HDC m_hDC;
  bool m_bSelected;
};

class YYX_API YBitmapT {
 public:
  YBitmapT();
  // Takes over an existing bitmap.
  explicit YBitmapT(HBITMAP bitmap);
  virtual ~YBitmapT();
  YBitmapT(const YBitmapT&) = delete;
  YBitmapT& operator=(const YBitmapT&) = delete;

  void Attach(HBITMAP bitmap);
  HBITMAP CreateBitmap(int width, int height);  // monochrome: one plane, one bit per pixel
  HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
  bool Deselect();
  HBITMAP SelectObject(HDC dc);
  HBITMAP GetHandle() const { return m_hBitmap; }
  bool IsSelected() const { return m_bSelected; }

 protected:
  void DeleteBitmap();

  HBITMAP m_hBitmap;
  HGDIOBJ m_hOldObject;
  HDC m_hDC;
  bool m_bSelected;
};

template <>
class YYX_API YRgnT<1> {
 public:
  YRgnT();
  virtual ~YRgnT();
  YRgnT(const YRgnT&) = delete;
  YRgnT& operator=(const YRgnT&) = delete;

  // Clears a selection (the DC's clipping) and deletes the old region first.
  HRGN CreateRectRgnIndirect(const RECT* rect);
  HRGN CreateRectRgn(int left, int top, int right, int bottom);
  // Makes the region the DC's clipping region.
  int SelectObject(HDC dc);
  // True without a region or when the DC's clipping could be cleared.
  bool Deselect();
  void DeleteObject();
  HRGN GetHandle() const { return m_hRgn; }
  bool IsNull() const { return m_hRgn == nullptr; }

 protected:
  friend class YDCT<1>;
  HRGN m_hRgn;
  HDC m_hDC;
  bool m_bSelected;
};

template <>
class YYX_API YDCT<1> {
 public:
  YDCT(HDC dc = nullptr);
  virtual ~YDCT();
  // Two owners would delete one DC.
  YDCT(const YDCT&) = delete;
  YDCT& operator=(const YDCT&) = delete;
  // Stores the handle without deleting the one held.
  YDCT& operator=(HDC dc);

  void Attach(HDC dc);
  HDC Detach();
  // The handle becomes null only when DeleteDC succeeds.
  void Destroy();
  void InnerDestroy() { Destroy(); }
  bool IsNull() const { return m_hDC == nullptr; }
  bool operator!() const { return m_hDC == nullptr; }
  bool operator==(HDC dc) const { return m_hDC == dc; }
  bool operator!=(HDC dc) const { return m_hDC != dc; }
  operator HDC() const { return m_hDC; }
  HDC GetHandle() const { return m_hDC; }
  HDC Create(const WCHAR* driver, const WCHAR* device, const WCHAR* port, const DEVMODEW* mode);
  HDC CreateCompatibleDC(HDC dc);
  static HWND GetWindowFromDC(HDC dc);
  HWND GetWindowHandle() const;

  // Current objects and selection.
  HPEN GetCurrentPen() const;
  HPALETTE GetCurrentPalette() const;
  HBRUSH GetCurrentBrush() const;
  HFONT GetCurrentFont() const;
  HBITMAP GetCurrentBitmap() const;
  HPEN SelectPenDC(HPEN pen);
  HBRUSH SelectBrushDC(HBRUSH brush);
  HFONT SelectFontDC(HFONT font);
  HBITMAP SelectBitmapDC(HBITMAP bitmap);
  int SelectRgnDC(HRGN region);
  HPEN SelectStockPen(int index);
  HBRUSH SelectStockBrush(int index);
  HFONT SelectStockFont(int index);

  // DC state.
  int SaveDC();
  bool RestoreDC(int saved);
  int GetDeviceCaps(int index) const;
  COLORREF GetBkColor() const;
  COLORREF SetBkColor(COLORREF color);
  int GetBkMode() const;
  int SetBkMode(int mode);
  int GetROP2() const;
  int SetROP2(int mode);
  int GetStretchBltMode() const;
  int SetStretchBltMode(int mode);
  COLORREF GetTextColor() const;
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetDCPenColor() const;
  COLORREF SetDCPenColor(COLORREF color);
  COLORREF GetDCBrushColor() const;
  COLORREF SetDCBrushColor(COLORREF color);

  // Mapping.
  bool GetViewportOrg(POINT* point) const;
  bool SetViewportOrg(int x, int y, POINT* previous = nullptr);
  bool OffsetViewportOrg(int dx, int dy, POINT* previous = nullptr);
  bool GetWindowOrg(POINT* point) const;
  bool SetWindowOrg(int x, int y, POINT* previous = nullptr);
  bool OffsetWindowOrg(int dx, int dy, POINT* previous = nullptr);
  bool DPtoLP(POINT* points, int count = 1) const;
  bool DPtoLP(RECT* rect) const;
  bool LPtoDP(POINT* points, int count = 1) const;
  bool LPtoDP(RECT* rect) const;
  int GetMapMode() const;
  int SetMapMode(int mode);
  bool GetViewportExt(SIZE* extent) const;
  bool GetWindowExt(SIZE* extent) const;
  // Sizes scale by the ratio of the window and viewport extents; false when one cannot be read.
  bool DPtoLP(SIZE* size) const;
  bool LPtoDP(SIZE* size) const;
  // HIMETRIC units are 0.01 mm, 2540 to the inch.
  void DPtoHIMETRIC(SIZE* size);
  void HIMETRICtoDP(SIZE* size);
  void LPtoHIMETRIC(SIZE* size);
  void HIMETRICtoLP(SIZE* size);

  // Regions and clipping.
  bool FillRgn(HRGN region, HBRUSH brush);
  bool FrameRgn(HRGN region, HBRUSH brush, int width, int height);
  bool InvertRgn(HRGN region);
  bool PaintRgn(HRGN region);
  int GetClipBox(RECT* rect) const;
  // An empty region is made in the holder when it has none, and deleted again when the DC has
  // no clipping region.
  int GetClipRgn(YRgnT<1>& region) const;
  bool PtVisible(int x, int y) const;
  bool RectVisible(const RECT* rect) const;
  int SelectClipRgn(HRGN region);
  int SelectClipRgn(HRGN region, int mode);
  int ExcludeClipRect(int left, int top, int right, int bottom);
  int IntersectClipRect(int left, int top, int right, int bottom);
  int OffsetClipRgn(int dx, int dy);
  int OffsetClipRgn(SIZE offset);

  // Lines and shapes.
  bool GetCurrentPosition(POINT* point) const;
  bool MoveTo(int x, int y, POINT* previous = nullptr);
  bool LineTo(int x, int y);
  bool Rectangle(int left, int top, int right, int bottom);
  bool Rectangle(const RECT* rect);
  bool FillRect(const RECT* rect, HBRUSH brush);
  // A system colour index: its brush value is index + 1.
  bool FillRect(const RECT* rect, int colorIndex);
  bool FrameRect(const RECT* rect, HBRUSH brush);
  bool InvertRect(const RECT* rect);
  bool Polyline(const POINT* points, int count);
  bool Polygon(const POINT* points, int count);
  bool Ellipse(int left, int top, int right, int bottom);
  bool Ellipse(const RECT* rect);
  bool RoundRect(int left, int top, int right, int bottom, int width, int height);
  bool RoundRect(const RECT* rect, POINT corner);
  bool DrawFocusRect(const RECT* rect);
  bool DrawIcon(int x, int y, HICON icon);
  bool DrawIcon(POINT point, HICON icon);
  bool DrawIconEx(int x, int y, HICON icon, int cx, int cy, UINT step = 0, HBRUSH flickerFreeBrush = nullptr,
                  UINT flags = DI_NORMAL);
  bool DrawIconEx(POINT point, HICON icon, SIZE size, UINT step = 0, HBRUSH flickerFreeBrush = nullptr,
                  UINT flags = DI_NORMAL);
  // The callback form passes the flags unchanged; the others add their DST_ kind.
  bool DrawStateW(POINT point, SIZE size, DRAWSTATEPROC callback, LPARAM data, UINT flags, HBRUSH brush = nullptr);
  bool DrawStateW(POINT point, SIZE size, const WCHAR* text, UINT flags, bool prefixText = true, int length = 0,
                  HBRUSH brush = nullptr);
  bool DrawStateW(POINT point, SIZE size, HICON icon, UINT flags, HBRUSH brush = nullptr);
  bool DrawStateW(POINT point, SIZE size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr);
  bool DrawEdge(RECT* rect, UINT edge, UINT flags);
  bool DrawFrameControl(RECT* rect, UINT type, UINT state);

  // Bitmaps and pixels.
  bool PatBlt(int x, int y, int width, int height, DWORD rop);
  bool BitBlt(int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
  bool StretchBlt(int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD rop);
  COLORREF GetPixel(int x, int y) const;
  COLORREF SetPixel(int x, int y, COLORREF color);
  bool SetPixelV(int x, int y, COLORREF color);

  // Text; a length of -1 is the whole text.
  bool TextOutW(int x, int y, const WCHAR* text, int length = -1);
  bool ExtTextOutW(int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT length = UINT(-1),
                   const int* dx = nullptr);
  int DrawTextW(const WCHAR* text, int length, RECT* rect, UINT format);
  int DrawTextW(const YString& text, RECT* rect, UINT format);
  bool GetTextExtent(const WCHAR* text, int length, SIZE* size) const;
  bool GetTextExtentExPointW(const WCHAR* text, int length, int maxExtent, int* fit, int* dx, SIZE* size) const;
  UINT GetTextAlign() const;
  UINT SetTextAlign(UINT align);
  int GetTextFaceW(WCHAR* face, int capacity) const;
  int GetTextFaceLen() const;
  bool GetTextFaceW(YString& face) const;
  bool GetTextMetricsW(TEXTMETRICW* metrics) const;
  bool GetCharWidthW(UINT first, UINT last, int* widths) const;
  bool GetCharWidth32W(UINT first, UINT last, int* widths) const;
  // Through the common controls' DrawShadowText, looked up by name on each call; 0 without it.
  int DrawShadowText(const WCHAR* text, UINT length, RECT* rect, DWORD flags, COLORREF textColor,
                     COLORREF shadowColor, int xOffset, int yOffset);

  // Composites.
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FillSolidRect(const RECT* rect, COLORREF color);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
  // A new 8 by 8 checker pattern brush for the caller; null when its bitmap cannot be made.
  static HBRUSH GetHalftoneBrush();
  // Draws the frame of a dragged rectangle inverted and erases the last one.
  void DrawDragRect(const RECT* rect, SIZE size, const RECT* lastRect, SIZE lastSize, HBRUSH brush = nullptr,
                    HBRUSH lastBrush = nullptr);

  HDC m_hDC;
};

using YDC = YDCT<1>;
