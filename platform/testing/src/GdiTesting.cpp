#include "platform/testing/GdiTesting.h"

#include <vector>

#include "platform/utf16.h"

namespace tw::testing {

const std::string& TestFontPath() {
  static const std::string path = TARNWICK_TEST_FONT;
  return path;
}

bool SaveBitmapPng(HBITMAP bitmap, const std::string& path, bool keepAlpha) {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  if (!tw::ReadBitmapPixels(bitmap, &width, &height, &pixels) || width <= 0) return false;
  if (!keepAlpha)
    for (auto& p : pixels) p |= 0xFF000000u;
  Gdiplus::Bitmap image(width, height, width * 4, Gdiplus::PixelFormat32bppPARGB,
                        reinterpret_cast<BYTE*>(pixels.data()));
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  std::vector<BYTE> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (std::u16string_view(encoders[i].MimeType) == u"image/png")
      return image.Save(tw::Utf8ToUtf16(path).c_str(), &encoders[i].Clsid) == Gdiplus::Ok;
  return false;
}

bool SaveDcPng(HDC dc, const std::string& path, bool keepAlpha) {
  return SaveBitmapPng(tw::SelectedBitmap(dc), path, keepAlpha);
}

}  // namespace tw::testing
