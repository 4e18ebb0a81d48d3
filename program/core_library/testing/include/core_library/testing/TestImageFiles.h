// Image files for tests, written through the platform's GDI+.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core_library/DibImage.h"
#include "platform/gdi.h"
#include "platform/utf16.h"

// Writes a PNG of one straight-alpha colour, creating its folders.
inline void WritePng(const std::string& path, int width, int height, DWORD argb = 0xFF3366CC) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  Gdiplus::Bitmap bitmap(width, height, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, Gdiplus::Color(argb));
  CLSID encoder{};
  ASSERT_TRUE(GetImageEncoderClsid(u"image/png", &encoder));
  ASSERT_EQ(bitmap.Save(tw::Utf8ToUtf16(path).c_str(), &encoder), Gdiplus::Ok);
}
