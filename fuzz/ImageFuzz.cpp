// The image decoders behind Gdiplus::Bitmap::FromMemory (PNG, JPEG and GIF through their
// libraries, BMP and ICO read by hand). A picture that decodes, saved as PNG or BMP, must
// decode again to the same size and the same colours.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "platform/gdi.h"

namespace {

using namespace Gdiplus;

// Pictures up to this many pixels are saved and read back; larger ones are only decoded.
constexpr unsigned long long kRoundTripPixels = 1 << 20;

CLSID EncoderOf(const char16_t* mimeType) {
  UINT count = 0, size = 0;
  fuzz::Check(GetImageEncodersSize(&count, &size) == Ok, "no encoder list");
  std::vector<BYTE> buffer(size);
  auto* encoders = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  fuzz::Check(GetImageEncoders(count, size, encoders) == Ok, "no encoder list");
  for (UINT i = 0; i < count; ++i)
    if (std::u16string_view(encoders[i].MimeType) == mimeType) return encoders[i].Clsid;
  fuzz::Fail("no encoder for a format");
}

std::vector<std::uint32_t> Pixels(Bitmap& bitmap) {
  const UINT width = bitmap.GetWidth(), height = bitmap.GetHeight();
  BitmapData locked{};
  const Rect all(0, 0, INT(width), INT(height));
  fuzz::Check(bitmap.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &locked) == Ok, "a decoded picture does not lock");
  std::vector<std::uint32_t> pixels;
  pixels.reserve(std::size_t(width) * height);
  for (UINT y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.Scan0) + std::ptrdiff_t(y) * locked.Stride);
    pixels.insert(pixels.end(), row, row + width);
  }
  bitmap.UnlockBits(&locked);
  return pixels;
}

// Saving goes through premultiplied alpha, so colours are compared where a pixel is opaque;
// `keepsAlpha` says whether the format must carry the alpha itself.
void CheckSavedAs(Bitmap& bitmap, const std::vector<std::uint32_t>& pixels, const char16_t* mimeType, bool keepsAlpha) {
  const CLSID encoder = EncoderOf(mimeType);
  std::vector<BYTE> saved;
  fuzz::Check(bitmap.SaveToMemory(&saved, &encoder) == Ok, "a decoded picture does not save");
  std::unique_ptr<Bitmap> again(Bitmap::FromMemory(saved.data(), saved.size()));
  fuzz::Check(again && again->GetLastStatus() == Ok, "a saved picture does not decode");
  fuzz::Check(again->GetWidth() == bitmap.GetWidth() && again->GetHeight() == bitmap.GetHeight(),
              "a saved picture decodes to another size");
  const std::vector<std::uint32_t> back = Pixels(*again);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t alpha = pixels[i] >> 24;
    if (keepsAlpha) fuzz::Check(back[i] >> 24 == alpha, "a saved picture decodes to another alpha");
    if (alpha == 0xFF) fuzz::Check((back[i] & 0xFFFFFF) == (pixels[i] & 0xFFFFFF), "a saved picture decodes to other colours");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<Bitmap> bitmap(Bitmap::FromMemory(data, size));
  fuzz::Check(bitmap != nullptr, "no bitmap object");
  if (bitmap->GetLastStatus() != Ok) return 0;
  const unsigned long long pixels = 1ULL * bitmap->GetWidth() * bitmap->GetHeight();
  fuzz::Check(pixels > 0 && pixels <= (1ULL << 26), "a decoded picture of an impossible size");
  if (pixels > kRoundTripPixels) return 0;
  const std::vector<std::uint32_t> decoded = Pixels(*bitmap);
  CheckSavedAs(*bitmap, decoded, u"image/png", true);
  CheckSavedAs(*bitmap, decoded, u"image/bmp", false);
  return 0;
}
