/*
 * Writes bitmaps, device contexts and windows to PNG files through GDI+. SaveWindowPng prints the
 * window into a 32-bit bitmap, SaveDcPng picks the bitmap selected into a context, and both end in
 * SaveBitmapPng, which finds the encoder and saves.
 */
#include "platform/testing/GdiTesting.h"

#include <vector>

#include "platform/user.h"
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
  // GDI drawing commonly leaves the alpha byte at 0, which would make the picture transparent, so
  // it is set to 255 unless the caller wants it kept.
  if (!keepAlpha)
    for (auto& p : pixels) p |= 0xFF000000u;
  // The image uses the memory of pixels rather than a copy, so the vector must outlive it.
  Gdiplus::Bitmap image(width, height, width * 4, Gdiplus::PixelFormat32bppPARGB,
                        reinterpret_cast<BYTE*>(pixels.data()));
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  // Sized by the reported bytes, not by count: the encoders' strings lie behind the array.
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

bool SaveWindowPng(HWND window, const std::string& path) {
  RECT r{};
  if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = r.right - r.left;
  // A negative height puts the top row first.
  info.bmiHeader.biHeight = -(r.bottom - r.top);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  const bool saved = PrintWindow(window, dc, PW_RENDERFULLCONTENT) && SaveDcPng(dc, path);
  // A bitmap must be deselected before it can be deleted.
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return saved;
}

}  // namespace tw::testing
