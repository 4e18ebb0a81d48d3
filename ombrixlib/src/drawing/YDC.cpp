#include "ombrixlib/YDC.h"

YPaintDC::YPaintDC(HWND window) : m_hWnd(window), m_ps{} { m_hDC = ::BeginPaint(window, &m_ps); }

YPaintDC::~YPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  // The paint's DC is not ours to delete.
  m_hDC = nullptr;
}

YClientDC::YClientDC(HWND window) : m_hWnd(window) { m_hDC = ::GetDC(window); }

YClientDC::~YClientDC() {
  ::ReleaseDC(m_hWnd, m_hDC);
  m_hDC = nullptr;
}

YWindowDC::YWindowDC(HWND window) : m_hWnd(window) { m_hDC = ::GetWindowDC(window); }

YWindowDC::~YWindowDC() {
  ::ReleaseDC(m_hWnd, m_hDC);
  m_hDC = nullptr;
}

YMemoryDC::YMemoryDC(HDC target, const RECT& rect) : m_hDCOriginal(target), m_rcPaint(rect), m_hBmpOld(nullptr) {
  CreateCompatibleDC(target);
  m_bitmap.CreateCompatibleBitmap(target, rect.right - rect.left, rect.bottom - rect.top);
  m_hBmpOld = static_cast<HBITMAP>(::SelectObject(m_hDC, m_bitmap.GetHandle()));
  ::SetViewportOrgEx(m_hDC, -rect.left, -rect.top, nullptr);
}

YMemoryDC::~YMemoryDC() {
  const RECT& r = m_rcPaint;
  ::BitBlt(m_hDCOriginal, r.left, r.top, r.right - r.left, r.bottom - r.top, m_hDC, r.left, r.top, SRCCOPY);
  ::SelectObject(m_hDC, m_hBmpOld);
  // The bitmap holder deletes the bitmap when it goes, after the DC below.
  ::DeleteDC(m_hDC);
  m_hDC = nullptr;
}

YMemDC::YMemDC()
    : m_bCreated(false), m_hDC(nullptr), m_hOldBitmap(nullptr), m_hBitmap(nullptr), m_pBits(nullptr), m_nWidth(0),
      m_nHeight(0) {}

YMemDC::~YMemDC() { Destroy(); }

bool YMemDC::Create(int width, int height) {
  Destroy();
  YClientDC screen(nullptr);
  m_hDC = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // positive: bottom-up rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
  void* bits = nullptr;
  m_hBitmap = ::CreateDIBSection(m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  m_pBits = static_cast<DWORD*>(bits);
  m_hOldBitmap = ::SelectObject(m_hDC, m_hBitmap);
  m_nWidth = width;
  m_nHeight = height;
  m_bCreated = true;
  return m_hBitmap != nullptr;
}

void YMemDC::Destroy() {
  if (!m_bCreated) return;
  ::SelectObject(m_hDC, m_hOldBitmap);
  ::DeleteDC(m_hDC);
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
  m_hDC = nullptr;
  m_hBitmap = nullptr;
  m_hOldBitmap = nullptr;
  m_pBits = nullptr;
  m_bCreated = false;
}

void YMemDC::SetPixel(int x, int y, COLORREF color) {
  const DWORD swapped = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  m_pBits[x + (m_nHeight - y - 1) * m_nWidth] = swapped;
}

COLORREF YMemDC::GetPixel(int x, int y) const {
  const DWORD word = m_pBits[x + (m_nHeight - y - 1) * m_nWidth];
  return ((word & 0xFF) << 16) | (word & 0xFF00) | ((word >> 16) & 0xFF);
}

bool YGdi::TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                          UINT transparent) {
  if (width == -1) width = sw;
  if (height == -1) height = sh;
  return ::TransparentBlt(dest, x, y, width, height, source, sx, sy, sw, sh, transparent) != 0;
}
