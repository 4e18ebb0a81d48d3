// Test controls of the drawing area: the bundled test font, and a bitmap's or DC's pixels
// written as a PNG file for a look at what was drawn.
#pragma once

#include <string>

#include "platform/gdi.h"

namespace tw::testing {

// The font file bundled with the tests (DejaVu Sans), so text measures the same everywhere.
const std::string& TestFontPath();

// Maps every face to the test font for the current scope.
class ScopedTestFont {
 public:
  ScopedTestFont() { tw::SetFontFileOverride(TestFontPath()); }
  ~ScopedTestFont() { tw::SetFontFileOverride(std::string()); }
  ScopedTestFont(const ScopedTestFont&) = delete;
  ScopedTestFont& operator=(const ScopedTestFont&) = delete;
};

// Writes the pixels as a PNG file. GDI leaves the fourth byte of what it draws at 0, so by
// default the picture is written opaque; keepAlpha writes the bytes as premultiplied alpha.
bool SaveBitmapPng(HBITMAP bitmap, const std::string& path, bool keepAlpha = false);
bool SaveDcPng(HDC dc, const std::string& path, bool keepAlpha = false);
// Writes the window's picture as PrintWindow draws it (the windows of other processes inside it
// included), opaque.
bool SaveWindowPng(HWND window, const std::string& path);

}  // namespace tw::testing
