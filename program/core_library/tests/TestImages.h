// Image files that the drawing tests make for themselves: PNG, JPEG and BMP through the GDI+
// encoders, GIF and ICO written byte by byte, and pixel helpers for DibImage.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core_library/DibImage.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace test_images {

// Straight-alpha pixels, 0xAARRGGBB, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline Picture Solid(int width, int height, std::uint32_t argb) {
  return Picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, argb)};
}

inline std::vector<BYTE> Encode(const Picture& picture, const char16_t* mimeType) {
  Gdiplus::Bitmap bitmap(picture.width, picture.height, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) bitmap.SetPixel(x, y, Gdiplus::Color(picture.At(x, y)));
  CLSID encoder{};
  std::vector<BYTE> bytes;
  if (GetImageEncoderClsid(mimeType, &encoder)) bitmap.SaveToMemory(&bytes, &encoder);
  return bytes;
}

// A GIF of up to four colours; pixels are palette indices. The LZW stream starts afresh every
// two pixels, so every code stays three bits wide.
inline std::vector<BYTE> MakeGif(int width, int height, const std::uint32_t (&palette)[4],
                                 const std::vector<int>& indices, int transparentIndex = -1) {
  std::vector<BYTE> out = {'G', 'I', 'F', '8', '9', 'a'};
  auto put16 = [&](int v) {
    out.push_back(static_cast<BYTE>(v & 0xFF));
    out.push_back(static_cast<BYTE>(v >> 8));
  };
  put16(width);
  put16(height);
  out.insert(out.end(), {0xF1, 0, 0});  // global table of 4 entries
  for (std::uint32_t c : palette) out.insert(out.end(), {BYTE(c >> 16), BYTE(c >> 8), BYTE(c)});
  if (transparentIndex >= 0) out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, BYTE(transparentIndex), 0});
  out.push_back(0x2C);
  put16(0);
  put16(0);
  put16(width);
  put16(height);
  out.push_back(0);
  out.push_back(2);  // minimum code size
  std::vector<BYTE> packed;
  std::uint32_t buffer = 0;
  int bits = 0;
  auto code = [&](int c) {
    buffer |= static_cast<std::uint32_t>(c) << bits;
    bits += 3;
    while (bits >= 8) {
      packed.push_back(static_cast<BYTE>(buffer & 0xFF));
      buffer >>= 8;
      bits -= 8;
    }
  };
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) code(4);  // clear
    code(indices[i]);
  }
  code(5);  // end
  if (bits > 0) packed.push_back(static_cast<BYTE>(buffer & 0xFF));
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    std::size_t n = std::min<std::size_t>(255, packed.size() - at);
    out.push_back(static_cast<BYTE>(n));
    out.insert(out.end(), packed.begin() + at, packed.begin() + at + n);
  }
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

// An icon file with one 32-bit entry per picture (alpha in the fourth byte, an all-zero mask).
inline std::vector<BYTE> MakeIco(const std::vector<Picture>& pictures) {
  std::vector<BYTE> out;
  auto put16 = [&](std::vector<BYTE>& v, std::uint32_t x) {
    v.push_back(BYTE(x));
    v.push_back(BYTE(x >> 8));
  };
  auto put32 = [&](std::vector<BYTE>& v, std::uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
  };
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<std::uint32_t>(pictures.size()));
  std::vector<std::vector<BYTE>> entries;
  for (const Picture& p : pictures) {
    std::vector<BYTE> e;
    put32(e, 40);
    put32(e, static_cast<std::uint32_t>(p.width));
    put32(e, static_cast<std::uint32_t>(p.height * 2));
    put16(e, 1);
    put16(e, 32);
    for (int i = 0; i < 6; ++i) put32(e, 0);
    for (int y = p.height - 1; y >= 0; --y)
      for (int x = 0; x < p.width; ++x) put32(e, p.At(x, y));
    const std::size_t maskStride = ((static_cast<std::size_t>(p.width) + 31) / 32) * 4;
    e.insert(e.end(), maskStride * p.height, 0);
    entries.push_back(std::move(e));
  }
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    out.push_back(BYTE(pictures[i].width));
    out.push_back(BYTE(pictures[i].height));
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<std::uint32_t>(entries[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(entries[i].size());
  }
  for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
  return out;
}

// Writes the bytes into the test's own root and answers the file's path.
inline std::u16string WriteTestFile(const std::string& name, const std::vector<BYTE>& bytes) {
  const std::string path = tw::testing::CurrentTestRoot() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return tw::Utf8ToUtf16(path);
}

inline std::uint32_t PixelAt(const DibImage& image, int x, int y) {
  return reinterpret_cast<const std::uint32_t*>(image.bits + static_cast<std::ptrdiff_t>(y) * image.stride)[x];
}
inline void SetPixelAt(DibImage& image, int x, int y, std::uint32_t value) {
  reinterpret_cast<std::uint32_t*>(image.bits + static_cast<std::ptrdiff_t>(y) * image.stride)[x] = value;
}

// Rounded premultiplication, as GDI+ draws a straight-alpha picture into a premultiplied one.
inline std::uint32_t Premultiplied(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  auto channel = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

}  // namespace test_images
