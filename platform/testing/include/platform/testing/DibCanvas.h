// A memory DC with a 32-bit DIB section selected, for drawing tests that read pixels back.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace tw::testing {

struct DibCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;

  DibCanvas(int w, int h, bool topDown = true, std::uint32_t fill = 0) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = topDown ? -h : h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<std::uint32_t*>(p);
    dc = CreateCompatibleDC(nullptr);
    previous = SelectObject(dc, bitmap);
    for (int i = 0; i < w * h; ++i) bits[i] = fill;
  }
  ~DibCanvas() {
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  // The pixel at column x, row y counted from the top, whatever the row order in memory.
  std::uint32_t& At(int x, int y) { return bits[(topDownRows() ? y : height - 1 - y) * width + x]; }
  bool topDownRows() const {
    DIBSECTION ds{};
    GetObjectW(bitmap, sizeof(ds), &ds);
    return ds.dsBmih.biHeight < 0;
  }
};

}  // namespace tw::testing
