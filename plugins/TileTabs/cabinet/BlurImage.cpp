#include "cabinet/BlurImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

#include "images/SharedBitmap.h"
#include "platform/kernel.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace {

constexpr double kSigmaPerSoftness = 2.5;
constexpr int kLoadTries = 100;
constexpr DWORD kLoadRetryMs = 20;

// The radii of three box blurs that together come within a few per cent of a Gaussian of the
// deviation: each pixel costs the same whatever the deviation, which a page-sized picture on the
// UI thread needs.
std::array<int, 3> BoxRadii(double sigma) {
  constexpr int n = 3;
  const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
  int lower = int(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const int m = int(std::lround((12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4)));
  std::array<int, 3> radii{};
  for (int i = 0; i < n; ++i) radii[std::size_t(i)] = ((i < m ? lower : upper) - 1) / 2;
  return radii;
}

// One box blur along `count` lines of `length` 4-channel pixels, `step` pixels apart within a
// line and `lineStep` from line to line; the outer pixels repeat beyond the ends.
void BoxPass(std::vector<BYTE>& pixels, int count, int length, int step, int lineStep, int radius) {
  if (radius <= 0) return;
  std::vector<BYTE> line(std::size_t(length) * 4);
  const int width = 2 * radius + 1;
  for (int n = 0; n < count; ++n) {
    BYTE* base = pixels.data() + std::size_t(n) * lineStep * 4;
    auto at = [&](int i, int c) { return int(base[std::size_t(std::clamp(i, 0, length - 1)) * step * 4 + c]); };
    for (int c = 0; c < 4; ++c) {
      int sum = 0;
      for (int k = -radius; k <= radius; ++k) sum += at(k, c);
      for (int i = 0; i < length; ++i) {
        line[std::size_t(i) * 4 + c] = BYTE((sum + width / 2) / width);
        sum += at(i + radius + 1, c) - at(i - radius, c);
      }
    }
    for (int i = 0; i < length; ++i)
      for (int c = 0; c < 4; ++c) base[std::size_t(i) * step * 4 + c] = line[std::size_t(i) * 4 + c];
  }
}

}  // namespace

void BlurBitmap(TBitmap& bitmap, double softness) {
  const int width = int(bitmap.GetWidth()), height = int(bitmap.GetHeight());
  if (width <= 0 || height <= 0 || softness <= 0) return;
  Gdiplus::BitmapData data{};
  const Gdiplus::Rect all(0, 0, width, height);
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data) !=
      Gdiplus::Ok)
    return;
  std::vector<BYTE> pixels(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    std::copy_n(static_cast<BYTE*>(data.Scan0) + std::ptrdiff_t(y) * data.Stride, width * 4, pixels.data() + std::size_t(y) * width * 4);
  for (const int radius : BoxRadii(softness * kSigmaPerSoftness)) {
    BoxPass(pixels, height, width, 1, width, radius);
    BoxPass(pixels, width, height, width, 1, radius);
  }
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels.data() + std::size_t(y) * width * 4, width * 4, static_cast<BYTE*>(data.Scan0) + std::ptrdiff_t(y) * data.Stride);
  bitmap.UnlockBits(&data);
}

bool IsBlurDestination(const std::u16string& dest, const std::u16string& cachesFolder) {
  namespace fs = std::filesystem;
  if (dest.size() < 4 || tw::WideCompareNoCase(dest.substr(dest.size() - 4), u".png") != 0 || cachesFolder.empty())
    return false;
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(fs::path(tw::Utf16ToUtf8(cachesFolder)), error);
  if (error) return false;
  const fs::path target = fs::weakly_canonical(fs::path(tw::Utf16ToUtf8(dest)), error);
  if (error || !fs::is_directory(target.parent_path(), error)) return false;
  const auto [end, inside] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
  return end == folder.end() && inside != target.end() && !folder.empty();
}

bool CreateBlurImage(const std::u16string& source, const std::u16string& dest, const std::u16string& cachesFolder) {
  if (!IsBlurDestination(dest, cachesFolder) || GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  std::unique_ptr<TBitmap> picture;
  for (int attempt = 0; attempt < kLoadTries && !picture; ++attempt) {
    if (attempt) Sleep(kLoadRetryMs);
    auto loaded = std::make_unique<TBitmap>(reinterpret_cast<const WCHAR*>(source.c_str()));
    if (loaded->GetLastStatus() == Gdiplus::Ok && loaded->GetWidth() > 0 && loaded->GetHeight() > 0) picture = std::move(loaded);
  }
  if (!picture || picture->GetWidth() <= 2) return false;
  const int width = int(picture->GetWidth()) - 2, height = int(picture->GetHeight());
  TBitmap blurred(width, height, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics canvas(&blurred);
    canvas.Clear(Gdiplus::Color(255, 255, 255, 255));
    canvas.DrawImage(picture.get(), Gdiplus::Rect(0, 0, int(picture->GetWidth()), height));
  }
  BlurBitmap(blurred, 2);
  BlurBitmap(blurred, 1.94);
  CLSID png{};
  std::vector<BYTE> bytes;
  if (!PngEncoder(&png) || blurred.SaveToMemory(&bytes, &png) != Gdiplus::Ok) return false;
  return tw::ReplaceFileContents(dest.c_str(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
