// Scoped device contexts for painting: each acquires its DC in the constructor and gives it
// back in the destructor. YPaintDC, YClientDC, YWindowDC and YMemoryDC draw through the
// YDCT<1> members; YMemDC is an off-screen 32-bit DIB section with direct pixel access
// (bottom-up rows, 0x00RRGGBB words). YGdi::TransparentBlt serves the host's skin drawing.
// UI thread; each object lives for one paint or drawing step.
#pragma once

#include "ombrixlib/YDCT.h"

class YYX_API YPaintDC : public YDCT<1> {
 public:
  explicit YPaintDC(HWND window);
  ~YPaintDC() override;

  HWND m_hWnd;
  PAINTSTRUCT m_ps;
};

class YYX_API YClientDC : public YDCT<1> {
 public:
  explicit YClientDC(HWND window);
  ~YClientDC() override;

  HWND m_hWnd;
};

class YYX_API YWindowDC : public YDCT<1> {
 public:
  explicit YWindowDC(HWND window);
  ~YWindowDC() override;

  HWND m_hWnd;
};

// Draws off-screen with the target's coordinates and copies the rectangle back when it goes.
class YYX_API YMemoryDC : public YDCT<1> {
 public:
  YMemoryDC(HDC target, const RECT& rect);
  ~YMemoryDC() override;

  HDC m_hDCOriginal;
  RECT m_rcPaint;
  YBitmapT m_bitmap;
  HBITMAP m_hBmpOld;
};

class YYX_API YMemDC {
 public:
  YMemDC();
  ~YMemDC();
  YMemDC(const YMemDC&) = delete;
  YMemDC& operator=(const YMemDC&) = delete;

  // Replaces whatever exists with a width by height DIB section selected into a memory DC;
  // false when the section could not be made (the object still counts as created).
  bool Create(int width, int height);
  void Destroy();
  bool IsCreated() const { return m_bCreated; }
  HDC GetHdc() const { return m_hDC; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  DWORD* GetBitsPtr() const { return m_pBits; }
  // Row y counted from the top; x and y must lie inside the surface.
  void SetPixel(int x, int y, COLORREF color);
  COLORREF GetPixel(int x, int y) const;

 private:
  bool m_bCreated;
  HDC m_hDC;
  HGDIOBJ m_hOldBitmap;
  HBITMAP m_hBitmap;
  DWORD* m_pBits;
  int m_nWidth;
  int m_nHeight;
};

class YYX_API YGdi {
 public:
  // A destination width or height of -1 takes the source's.
  static bool TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                             int sh, UINT transparent);
};
