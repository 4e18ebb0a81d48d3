#include "ombrixlib/YDCT.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/codepage.h"
#include "platform/kernel/module.h"

// --- holders ---

YBrushT::YBrushT() : m_hBrush(nullptr), m_hOldObject(nullptr), m_hDC(nullptr), m_bSelected(false) {}

YBrushT::~YBrushT() {
  if (!m_hBrush) return;
  if (m_hDC && m_hOldObject) ::SelectObject(m_hDC, m_hOldObject);
  ::DeleteObject(m_hBrush);
}

HBRUSH YBrushT::CreateSolidBrush(COLORREF color) {
  // A brush still selected into a DC would be deleted under it.
  Deselect();
  if (m_hBrush) ::DeleteObject(m_hBrush);
  m_hOldObject = nullptr;
  m_hBrush = ::CreateSolidBrush(color);
  return m_hBrush;
}

bool YBrushT::Deselect() {
  if (!m_bSelected) return true;
  if (m_hDC && m_hOldObject) ::SelectObject(m_hDC, m_hOldObject);
  m_hOldObject = nullptr;
  m_bSelected = false;
  return true;
}

HBRUSH YBrushT::SelectObject(HDC dc) {
  Deselect();
  m_hOldObject = ::SelectObject(dc, m_hBrush);
  m_hDC = dc;
  m_bSelected = true;
  return static_cast<HBRUSH>(m_hOldObject);
}

YPenT::YPenT() : m_hPen(nullptr), m_hOldObject(nullptr), m_hDC(nullptr), m_bSelected(false) {}

YPenT::~YPenT() {
  if (!m_hPen) return;
  if (m_hDC && m_hOldObject) ::SelectObject(m_hDC, m_hOldObject);
  ::DeleteObject(m_hPen);
}

HPEN YPenT::CreatePen(COLORREF color) {
  Deselect();
  if (m_hPen) ::DeleteObject(m_hPen);
  m_hPen = ::CreatePen(PS_SOLID, 0, color);
  return m_hPen;
}

bool YPenT::Deselect() {
  if (!m_bSelected) return true;
  if (m_hDC && m_hOldObject) ::SelectObject(m_hDC, m_hOldObject);
  m_hOldObject = nullptr;
  m_bSelected = false;
  return true;
}

HPEN YPenT::SelectObject(HDC dc) {
  Deselect();
  m_hOldObject = ::SelectObject(dc, m_hPen);
  m_hDC = dc;
  m_bSelected = true;
  return static_cast<HPEN>(m_hOldObject);
}

YBitmapT::YBitmapT() : m_hBitmap(nullptr), m_hOldObject(nullptr), m_hDC(nullptr), m_bSelected(false) {}
YBitmapT::YBitmapT(HBITMAP bitmap) : YBitmapT() { m_hBitmap = bitmap; }
YBitmapT::~YBitmapT() { DeleteBitmap(); }

void YBitmapT::DeleteBitmap() {
  if (!m_hBitmap) return;
  Deselect();
  ::DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
}

void YBitmapT::Attach(HBITMAP bitmap) {
  DeleteBitmap();
  m_hBitmap = bitmap;
}

HBITMAP YBitmapT::CreateBitmap(int width, int height) {
  DeleteBitmap();
  m_hBitmap = ::CreateBitmap(width, height, 1, 1, nullptr);
  return m_hBitmap;
}

HBITMAP YBitmapT::CreateCompatibleBitmap(HDC dc, int width, int height) {
  DeleteBitmap();
  m_hBitmap = ::CreateCompatibleBitmap(dc, width, height);
  return m_hBitmap;
}

bool YBitmapT::Deselect() {
  if (!m_bSelected) return true;
  if (m_hDC && m_hOldObject) ::SelectObject(m_hDC, m_hOldObject);
  m_hOldObject = nullptr;
  m_bSelected = false;
  return true;
}

HBITMAP YBitmapT::SelectObject(HDC dc) {
  Deselect();
  m_hOldObject = ::SelectObject(dc, m_hBitmap);
  m_hDC = dc;
  m_bSelected = true;
  return static_cast<HBITMAP>(m_hOldObject);
}

YRgnT<1>::YRgnT() : m_hRgn(nullptr), m_hDC(nullptr), m_bSelected(false) {}
YRgnT<1>::~YRgnT() { DeleteObject(); }

bool YRgnT<1>::Deselect() {
  if (!m_hRgn || !m_bSelected) return true;
  m_bSelected = false;
  return ::SelectClipRgn(m_hDC, nullptr) != ERROR;
}

void YRgnT<1>::DeleteObject() {
  if (!m_hRgn) return;
  Deselect();
  ::DeleteObject(m_hRgn);
  m_hRgn = nullptr;
}

HRGN YRgnT<1>::CreateRectRgnIndirect(const RECT* rect) {
  DeleteObject();
  m_hRgn = ::CreateRectRgnIndirect(rect);
  return m_hRgn;
}

HRGN YRgnT<1>::CreateRectRgn(int left, int top, int right, int bottom) {
  RECT rect{left, top, right, bottom};
  return CreateRectRgnIndirect(&rect);
}

int YRgnT<1>::SelectObject(HDC dc) {
  Deselect();
  m_hDC = dc;
  m_bSelected = true;
  return ::SelectClipRgn(dc, m_hRgn);
}

// --- YDCT<1> ---

YDCT<1>::YDCT(HDC dc) : m_hDC(dc) {}

YDCT<1>::~YDCT() {
  if (m_hDC) ::DeleteDC(m_hDC);
}

YDCT<1>& YDCT<1>::operator=(HDC dc) {
  m_hDC = dc;
  return *this;
}

void YDCT<1>::Attach(HDC dc) {
  if (m_hDC) ::DeleteDC(m_hDC);
  m_hDC = dc;
}

HDC YDCT<1>::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  return dc;
}

void YDCT<1>::Destroy() {
  if (m_hDC && ::DeleteDC(m_hDC)) m_hDC = nullptr;
}

HDC YDCT<1>::Create(const WCHAR* driver, const WCHAR* device, const WCHAR* port, const DEVMODEW* mode) {
  if (m_hDC) ::DeleteDC(m_hDC);
  m_hDC = ::CreateDCW(driver, device, port, mode);
  return m_hDC;
}

HDC YDCT<1>::CreateCompatibleDC(HDC dc) {
  if (m_hDC) ::DeleteDC(m_hDC);
  m_hDC = ::CreateCompatibleDC(dc);
  return m_hDC;
}

HWND YDCT<1>::GetWindowFromDC(HDC dc) { return ::WindowFromDC(dc); }
HWND YDCT<1>::GetWindowHandle() const { return ::WindowFromDC(m_hDC); }

HPEN YDCT<1>::GetCurrentPen() const { return static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN)); }
HPALETTE YDCT<1>::GetCurrentPalette() const {
  return static_cast<HPALETTE>(::GetCurrentObject(m_hDC, OBJ_PAL));
}
HBRUSH YDCT<1>::GetCurrentBrush() const { return static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)); }
HFONT YDCT<1>::GetCurrentFont() const { return static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)); }
HBITMAP YDCT<1>::GetCurrentBitmap() const { return static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)); }
HPEN YDCT<1>::SelectPenDC(HPEN pen) { return static_cast<HPEN>(::SelectObject(m_hDC, pen)); }
HBRUSH YDCT<1>::SelectBrushDC(HBRUSH brush) { return static_cast<HBRUSH>(::SelectObject(m_hDC, brush)); }
HFONT YDCT<1>::SelectFontDC(HFONT font) { return static_cast<HFONT>(::SelectObject(m_hDC, font)); }
HBITMAP YDCT<1>::SelectBitmapDC(HBITMAP bitmap) { return static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap)); }
int YDCT<1>::SelectRgnDC(HRGN region) {
  return static_cast<int>(reinterpret_cast<INT_PTR>(::SelectObject(m_hDC, region)));
}
HPEN YDCT<1>::SelectStockPen(int index) { return static_cast<HPEN>(::SelectObject(m_hDC, ::GetStockObject(index))); }
HBRUSH YDCT<1>::SelectStockBrush(int index) {
  return static_cast<HBRUSH>(::SelectObject(m_hDC, ::GetStockObject(index)));
}
HFONT YDCT<1>::SelectStockFont(int index) {
  return static_cast<HFONT>(::SelectObject(m_hDC, ::GetStockObject(index)));
}

int YDCT<1>::SaveDC() { return ::SaveDC(m_hDC); }
bool YDCT<1>::RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved) != 0; }
int YDCT<1>::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
COLORREF YDCT<1>::GetBkColor() const { return ::GetBkColor(m_hDC); }
COLORREF YDCT<1>::SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
int YDCT<1>::GetBkMode() const { return ::GetBkMode(m_hDC); }
int YDCT<1>::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
int YDCT<1>::GetROP2() const { return ::GetROP2(m_hDC); }
int YDCT<1>::SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
int YDCT<1>::GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
int YDCT<1>::SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
COLORREF YDCT<1>::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF YDCT<1>::SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
COLORREF YDCT<1>::GetDCPenColor() const { return ::GetDCPenColor(m_hDC); }
COLORREF YDCT<1>::SetDCPenColor(COLORREF color) { return ::SetDCPenColor(m_hDC, color); }
COLORREF YDCT<1>::GetDCBrushColor() const { return ::GetDCBrushColor(m_hDC); }
COLORREF YDCT<1>::SetDCBrushColor(COLORREF color) { return ::SetDCBrushColor(m_hDC, color); }

bool YDCT<1>::GetViewportOrg(POINT* point) const { return ::GetViewportOrgEx(m_hDC, point) != 0; }
bool YDCT<1>::SetViewportOrg(int x, int y, POINT* previous) { return ::SetViewportOrgEx(m_hDC, x, y, previous) != 0; }
bool YDCT<1>::OffsetViewportOrg(int dx, int dy, POINT* previous) {
  return ::OffsetViewportOrgEx(m_hDC, dx, dy, previous) != 0;
}
bool YDCT<1>::GetWindowOrg(POINT* point) const { return ::GetWindowOrgEx(m_hDC, point) != 0; }
bool YDCT<1>::SetWindowOrg(int x, int y, POINT* previous) { return ::SetWindowOrgEx(m_hDC, x, y, previous) != 0; }
bool YDCT<1>::OffsetWindowOrg(int dx, int dy, POINT* previous) {
  return ::OffsetWindowOrgEx(m_hDC, dx, dy, previous) != 0;
}
bool YDCT<1>::DPtoLP(POINT* points, int count) const { return ::DPtoLP(m_hDC, points, count) != 0; }
bool YDCT<1>::DPtoLP(RECT* rect) const { return ::DPtoLP(m_hDC, reinterpret_cast<POINT*>(rect), 2) != 0; }
bool YDCT<1>::LPtoDP(POINT* points, int count) const { return ::LPtoDP(m_hDC, points, count) != 0; }
bool YDCT<1>::LPtoDP(RECT* rect) const { return ::LPtoDP(m_hDC, reinterpret_cast<POINT*>(rect), 2) != 0; }

int YDCT<1>::GetMapMode() const { return ::GetMapMode(m_hDC); }
int YDCT<1>::SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
bool YDCT<1>::GetViewportExt(SIZE* extent) const { return ::GetViewportExtEx(m_hDC, extent) != 0; }
bool YDCT<1>::GetWindowExt(SIZE* extent) const { return ::GetWindowExtEx(m_hDC, extent) != 0; }

bool YDCT<1>::DPtoLP(SIZE* size) const {
  SIZE window{}, viewport{};
  if (!GetWindowExt(&window) || !GetViewportExt(&viewport)) return false;
  size->cx = ::MulDiv(size->cx, std::abs(window.cx), std::abs(viewport.cx));
  size->cy = ::MulDiv(size->cy, std::abs(window.cy), std::abs(viewport.cy));
  return true;
}

bool YDCT<1>::LPtoDP(SIZE* size) const {
  SIZE window{}, viewport{};
  if (!GetWindowExt(&window) || !GetViewportExt(&viewport)) return false;
  size->cx = ::MulDiv(size->cx, std::abs(viewport.cx), std::abs(window.cx));
  size->cy = ::MulDiv(size->cy, std::abs(viewport.cy), std::abs(window.cy));
  return true;
}

namespace {

constexpr int kHimetricPerInch = 2540;

// Modes whose logical unit is a pixel or follows the extents: the device's pixels per inch
// give the conversion; the metric and English modes go through MM_HIMETRIC itself.
bool ConvertsByPixelsPerInch(int mode) { return mode == MM_TEXT || mode > MM_TWIPS; }

}  // namespace

void YDCT<1>::DPtoHIMETRIC(SIZE* size) {
  const int mode = GetMapMode();
  if (ConvertsByPixelsPerInch(mode)) {
    size->cx = ::MulDiv(size->cx, kHimetricPerInch, GetDeviceCaps(LOGPIXELSX));
    size->cy = ::MulDiv(size->cy, kHimetricPerInch, GetDeviceCaps(LOGPIXELSY));
    return;
  }
  SetMapMode(MM_HIMETRIC);
  DPtoLP(size);
  SetMapMode(mode);
}

void YDCT<1>::HIMETRICtoDP(SIZE* size) {
  const int mode = GetMapMode();
  if (ConvertsByPixelsPerInch(mode)) {
    size->cx = ::MulDiv(size->cx, GetDeviceCaps(LOGPIXELSX), kHimetricPerInch);
    size->cy = ::MulDiv(size->cy, GetDeviceCaps(LOGPIXELSY), kHimetricPerInch);
    return;
  }
  SetMapMode(MM_HIMETRIC);
  LPtoDP(size);
  SetMapMode(mode);
}

void YDCT<1>::LPtoHIMETRIC(SIZE* size) {
  LPtoDP(size);
  DPtoHIMETRIC(size);
}

void YDCT<1>::HIMETRICtoLP(SIZE* size) {
  HIMETRICtoDP(size);
  DPtoLP(size);
}

bool YDCT<1>::FillRgn(HRGN region, HBRUSH brush) { return ::FillRgn(m_hDC, region, brush) != 0; }
bool YDCT<1>::FrameRgn(HRGN region, HBRUSH brush, int width, int height) {
  return ::FrameRgn(m_hDC, region, brush, width, height) != 0;
}
bool YDCT<1>::InvertRgn(HRGN region) { return ::InvertRgn(m_hDC, region) != 0; }
bool YDCT<1>::PaintRgn(HRGN region) { return ::PaintRgn(m_hDC, region) != 0; }
int YDCT<1>::GetClipBox(RECT* rect) const { return ::GetClipBox(m_hDC, rect); }

int YDCT<1>::GetClipRgn(YRgnT<1>& region) const {
  if (region.IsNull()) region.m_hRgn = ::CreateRectRgn(0, 0, 0, 0);
  const int result = ::GetClipRgn(m_hDC, region.m_hRgn);
  if (result != 1) region.DeleteObject();
  return result;
}

bool YDCT<1>::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y) != 0; }
bool YDCT<1>::RectVisible(const RECT* rect) const { return ::RectVisible(m_hDC, rect) != 0; }
int YDCT<1>::SelectClipRgn(HRGN region) { return ::SelectClipRgn(m_hDC, region); }
int YDCT<1>::SelectClipRgn(HRGN region, int mode) { return ::ExtSelectClipRgn(m_hDC, region, mode); }
int YDCT<1>::ExcludeClipRect(int left, int top, int right, int bottom) {
  return ::ExcludeClipRect(m_hDC, left, top, right, bottom);
}
int YDCT<1>::IntersectClipRect(int left, int top, int right, int bottom) {
  return ::IntersectClipRect(m_hDC, left, top, right, bottom);
}

int YDCT<1>::OffsetClipRgn(int dx, int dy) { return ::OffsetClipRgn(m_hDC, dx, dy); }
int YDCT<1>::OffsetClipRgn(SIZE offset) { return OffsetClipRgn(offset.cx, offset.cy); }

bool YDCT<1>::GetCurrentPosition(POINT* point) const { return ::GetCurrentPositionEx(m_hDC, point) != 0; }
bool YDCT<1>::MoveTo(int x, int y, POINT* previous) { return ::MoveToEx(m_hDC, x, y, previous) != 0; }
bool YDCT<1>::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y) != 0; }
bool YDCT<1>::Rectangle(int left, int top, int right, int bottom) {
  return ::Rectangle(m_hDC, left, top, right, bottom) != 0;
}
bool YDCT<1>::Rectangle(const RECT* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
bool YDCT<1>::FillRect(const RECT* rect, HBRUSH brush) { return ::FillRect(m_hDC, rect, brush) != 0; }
bool YDCT<1>::FillRect(const RECT* rect, int colorIndex) {
  return ::FillRect(m_hDC, rect, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(colorIndex) + 1)) != 0;
}
bool YDCT<1>::FrameRect(const RECT* rect, HBRUSH brush) { return ::FrameRect(m_hDC, rect, brush) != 0; }
bool YDCT<1>::InvertRect(const RECT* rect) { return ::InvertRect(m_hDC, rect) != 0; }

bool YDCT<1>::Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count) != 0; }
bool YDCT<1>::Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count) != 0; }
bool YDCT<1>::Ellipse(int left, int top, int right, int bottom) {
  return ::Ellipse(m_hDC, left, top, right, bottom) != 0;
}
bool YDCT<1>::Ellipse(const RECT* rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
bool YDCT<1>::RoundRect(int left, int top, int right, int bottom, int width, int height) {
  return ::RoundRect(m_hDC, left, top, right, bottom, width, height) != 0;
}
bool YDCT<1>::RoundRect(const RECT* rect, POINT corner) {
  return RoundRect(rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y);
}
bool YDCT<1>::DrawFocusRect(const RECT* rect) { return ::DrawFocusRect(m_hDC, rect) != 0; }
bool YDCT<1>::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon) != 0; }
bool YDCT<1>::DrawIcon(POINT point, HICON icon) { return DrawIcon(point.x, point.y, icon); }
bool YDCT<1>::DrawIconEx(int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFreeBrush, UINT flags) {
  return ::DrawIconEx(m_hDC, x, y, icon, cx, cy, step, flickerFreeBrush, flags) != 0;
}
bool YDCT<1>::DrawIconEx(POINT point, HICON icon, SIZE size, UINT step, HBRUSH flickerFreeBrush, UINT flags) {
  return DrawIconEx(point.x, point.y, icon, size.cx, size.cy, step, flickerFreeBrush, flags);
}
bool YDCT<1>::DrawStateW(POINT point, SIZE size, DRAWSTATEPROC callback, LPARAM data, UINT flags, HBRUSH brush) {
  return ::DrawStateW(m_hDC, brush, callback, data, 0, point.x, point.y, size.cx, size.cy, flags) != 0;
}
bool YDCT<1>::DrawStateW(POINT point, SIZE size, const WCHAR* text, UINT flags, bool prefixText, int length,
                         HBRUSH brush) {
  return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(text), static_cast<WPARAM>(length), point.x,
                      point.y, size.cx, size.cy, flags | (prefixText ? DST_PREFIXTEXT : DST_TEXT)) != 0;
}
bool YDCT<1>::DrawStateW(POINT point, SIZE size, HICON icon, UINT flags, HBRUSH brush) {
  return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, point.x, point.y, size.cx, size.cy,
                      flags | DST_ICON) != 0;
}
bool YDCT<1>::DrawStateW(POINT point, SIZE size, HBITMAP bitmap, UINT flags, HBRUSH brush) {
  return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, point.x, point.y, size.cx,
                      size.cy, flags | DST_BITMAP) != 0;
}
bool YDCT<1>::DrawEdge(RECT* rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags) != 0; }
bool YDCT<1>::DrawFrameControl(RECT* rect, UINT type, UINT state) {
  return ::DrawFrameControl(m_hDC, rect, type, state) != 0;
}

bool YDCT<1>::PatBlt(int x, int y, int width, int height, DWORD rop) {
  return ::PatBlt(m_hDC, x, y, width, height, rop) != 0;
}
bool YDCT<1>::BitBlt(int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, width, height, source, sx, sy, rop) != 0;
}
bool YDCT<1>::StretchBlt(int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                         DWORD rop) {
  return ::StretchBlt(m_hDC, x, y, width, height, source, sx, sy, sw, sh, rop) != 0;
}
COLORREF YDCT<1>::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF YDCT<1>::SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }
bool YDCT<1>::SetPixelV(int x, int y, COLORREF color) { return ::SetPixelV(m_hDC, x, y, color) != 0; }

bool YDCT<1>::TextOutW(int x, int y, const WCHAR* text, int length) {
  if (length == -1) length = ::lstrlenW(text);
  return ::TextOutW(m_hDC, x, y, text, length) != 0;
}
bool YDCT<1>::ExtTextOutW(int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT length,
                          const int* dx) {
  if (length == UINT(-1)) length = text ? static_cast<UINT>(::lstrlenW(text)) : 0;
  return ::ExtTextOutW(m_hDC, x, y, options, rect, text, length, dx) != 0;
}
int YDCT<1>::DrawTextW(const WCHAR* text, int length, RECT* rect, UINT format) {
  return ::DrawTextW(m_hDC, text, length, rect, format);
}
int YDCT<1>::DrawTextW(const YString& text, RECT* rect, UINT format) {
  return ::DrawTextW(m_hDC, text.c_str(), -1, rect, format);
}
bool YDCT<1>::GetTextExtent(const WCHAR* text, int length, SIZE* size) const {
  if (length == -1) length = ::lstrlenW(text);
  return ::GetTextExtentPoint32W(m_hDC, text, length, size) != 0;
}
bool YDCT<1>::GetTextExtentExPointW(const WCHAR* text, int length, int maxExtent, int* fit, int* dx,
                                    SIZE* size) const {
  return ::GetTextExtentExPointW(m_hDC, text, length, maxExtent, fit, dx, size) != 0;
}
UINT YDCT<1>::GetTextAlign() const { return ::GetTextAlign(m_hDC); }
UINT YDCT<1>::SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
int YDCT<1>::GetTextFaceW(WCHAR* face, int capacity) const { return ::GetTextFaceW(m_hDC, capacity, face); }
int YDCT<1>::GetTextFaceLen() const { return ::GetTextFaceW(m_hDC, 0, nullptr); }
bool YDCT<1>::GetTextFaceW(YString& face) const {
  const int length = GetTextFaceLen();
  if (length <= 0) return false;
  std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1, 0);
  ::GetTextFaceW(m_hDC, length + 1, buffer.data());
  face = YString(buffer.data());
  return true;
}
bool YDCT<1>::GetTextMetricsW(TEXTMETRICW* metrics) const { return ::GetTextMetricsW(m_hDC, metrics) != 0; }

bool YDCT<1>::GetCharWidthW(UINT first, UINT last, int* widths) const {
  return ::GetCharWidthW(m_hDC, first, last, widths) != 0;
}
bool YDCT<1>::GetCharWidth32W(UINT first, UINT last, int* widths) const {
  return ::GetCharWidth32W(m_hDC, first, last, widths) != 0;
}

int YDCT<1>::DrawShadowText(const WCHAR* text, UINT length, RECT* rect, DWORD flags, COLORREF textColor,
                            COLORREF shadowColor, int xOffset, int yOffset) {
  using Signature = int(HDC, const WCHAR*, UINT, RECT*, DWORD, COLORREF, COLORREF, int, int);
  // Loaded for this call and freed after it.
  const tw::ScopedLibrary library(u"comctl32.dll");
  auto* draw = library.Function<Signature>("DrawShadowText");
  return draw ? draw(m_hDC, text, length, rect, flags, textColor, shadowColor, xOffset, yOffset) : 0;
}

void YDCT<1>::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  const COLORREF old = ::SetBkColor(m_hDC, color);
  if (old == CLR_INVALID) return;
  // Ordered corners: Draw3dRect reaches back from the right and bottom edges with negative
  // widths, and the opaque fill paints nothing for an inverted rectangle.
  RECT rect{std::min(x, x + cx), std::min(y, y + cy), std::max(x, x + cx), std::max(y, y + cy)};
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void YDCT<1>::FillSolidRect(const RECT* rect, COLORREF color) {
  FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

void YDCT<1>::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx, y, -1, cy, bottomRight);
  FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

void YDCT<1>::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight) {
  Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

HBRUSH YDCT<1>::GetHalftoneBrush() {
  WORD rows[8];
  for (int i = 0; i < 8; ++i) rows[i] = static_cast<WORD>((i % 2) ? 0xAAAA : 0x5555);
  HBITMAP bitmap = ::CreateBitmap(8, 8, 1, 1, rows);
  if (!bitmap) return nullptr;
  HBRUSH brush = ::CreatePatternBrush(bitmap);
  ::DeleteObject(bitmap);
  return brush;
}

namespace {

// The frame of the rectangle: the rectangle without its inside shrunk by the frame size.
HRGN FrameRegion(const RECT& rect, SIZE size) {
  HRGN outer = ::CreateRectRgnIndirect(&rect);
  RECT inner{rect.left + size.cx, rect.top + size.cy, rect.right - size.cx, rect.bottom - size.cy};
  if (inner.right < inner.left) inner.right = inner.left;
  if (inner.bottom < inner.top) inner.bottom = inner.top;
  HRGN hole = ::CreateRectRgnIndirect(&inner);
  ::CombineRgn(hole, hole, outer, RGN_AND);
  ::CombineRgn(outer, outer, hole, RGN_XOR);
  ::DeleteObject(hole);
  return outer;
}

}  // namespace

void YDCT<1>::DrawDragRect(const RECT* rect, SIZE size, const RECT* lastRect, SIZE lastSize, HBRUSH brush,
                           HBRUSH lastBrush) {
  HRGN frame = FrameRegion(*rect, size);
  HBRUSH halftone = nullptr;
  if (!brush) brush = halftone = GetHalftoneBrush();
  if (!lastBrush) lastBrush = brush;
  HRGN lastFrame = nullptr;
  HRGN update = nullptr;
  if (lastRect) {
    lastFrame = FrameRegion(*lastRect, lastSize);
    if (brush == lastBrush) {
      update = ::CreateRectRgn(0, 0, 0, 0);
      ::CombineRgn(update, lastFrame, frame, RGN_XOR);
    }
  }
  HGDIOBJ oldBrush = nullptr;
  RECT box{};
  if (brush != lastBrush && lastRect) {
    ::SelectClipRgn(m_hDC, lastFrame);
    ::GetClipBox(m_hDC, &box);
    oldBrush = ::SelectObject(m_hDC, lastBrush);
    ::PatBlt(m_hDC, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
    ::SelectObject(m_hDC, oldBrush);
  }
  ::SelectClipRgn(m_hDC, update ? update : frame);
  ::GetClipBox(m_hDC, &box);
  oldBrush = ::SelectObject(m_hDC, brush);
  ::PatBlt(m_hDC, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
  ::SelectObject(m_hDC, oldBrush);
  ::SelectClipRgn(m_hDC, nullptr);
  ::DeleteObject(frame);
  if (lastFrame) ::DeleteObject(lastFrame);
  if (update) ::DeleteObject(update);
  if (halftone) ::DeleteObject(halftone);
}
