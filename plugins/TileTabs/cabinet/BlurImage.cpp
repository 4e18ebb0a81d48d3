#include "cabinet/BlurImage.h"

#include <algorithm>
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

std::vector<double> Kernel(double sigma) {
  const int radius = std::max(1, int(std::ceil(3 * sigma)));
  std::vector<double> weights(std::size_t(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += weights[std::size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
  for (double& weight : weights) weight /= sum;
  return weights;
}

// One pass along rows (step 1) or columns (step = the row's length) of 4-channel pixels.
void Pass(std::vector<BYTE>& pixels, int count, int length, int step, int lineStep, const std::vector<double>& weights) {
  const int radius = int(weights.size() / 2);
  std::vector<double> line(std::size_t(length) * 4);
  for (int n = 0; n < count; ++n) {
    BYTE* base = pixels.data() + std::size_t(n) * lineStep * 4;
    for (int i = 0; i < length; ++i)
      for (int c = 0; c < 4; ++c) {
        double value = 0;
        for (int k = -radius; k <= radius; ++k) {
          const int at = std::clamp(i + k, 0, length - 1);
          value += weights[std::size_t(k + radius)] * base[std::size_t(at) * step * 4 + c];
        }
        line[std::size_t(i) * 4 + c] = value;
      }
    for (int i = 0; i < length; ++i)
      for (int c = 0; c < 4; ++c) base[std::size_t(i) * step * 4 + c] = BYTE(std::clamp(std::lround(line[std::size_t(i) * 4 + c]), 0L, 255L));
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
  const std::vector<double> weights = Kernel(softness * kSigmaPerSoftness);
  Pass(pixels, height, width, 1, width, weights);
  Pass(pixels, width, height, width, 1, weights);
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
