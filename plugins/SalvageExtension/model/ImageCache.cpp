/*
 * Turns image addresses into small premultiplied bitmaps and keeps the recently used ones.
 * GetImage resolves an address to a path, looks the path up, and on a miss has LoadFittedBitmap
 * read, decode and scale the file. A list holds the holders in order of use, and a map from path
 * to list position finds them, so the two must change together. The icon size comes from the
 * screen's DPI, which is measured once for the process.
 */
#include "model/ImageCache.h"

#include <atomic>
#include <string>

#include "framework/WICImage.h"
#include "platform/com/stream.h"
#include "platform/gdi.h"
#include "platform/kernel/file.h"

namespace {

// Releasing drops the bitmap but keeps the path, which the cache still needs to erase its map
// entry. A pointer from GetGraphic is owned by the holder and dies with that release.
class TNodeIconGraphicHolderImpl final : public tw::ComObject<TNodeIconGraphicHolderImpl, INodeIconGraphicHolder> {
 public:
  TNodeIconGraphicHolderImpl(std::unique_ptr<TBitmap> graphic, std::u16string localPath)
      : FGraphic(std::move(graphic)), FLocalPath(std::move(localPath)) {}
  STDMETHODIMP_(TBitmap*) GetGraphic() override { return FGraphic.get(); }
  STDMETHODIMP_(std::u16string) GetLocalPath() override { return FLocalPath; }
  STDMETHODIMP_(void) ReleaseGraphic() override { FGraphic.reset(); }

 private:
  std::unique_ptr<TBitmap> FGraphic;
  std::u16string FLocalPath;
};

ComPtr<IStream> StreamOf(const std::string& bytes) {
  ComPtr<IStream> stream;
  // TRUE makes the stream own its memory block and free it on the last release.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || !stream) return {};
  ULONG written = 0;
  if (!bytes.empty() && FAILED(stream->Write(bytes.data(), ULONG(bytes.size()), &written))) return {};
  LARGE_INTEGER zero{};
  // Writing leaves the position at the end; without the rewind a reader would start there and find
  // no data.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

// Each pixel's colours scaled by its alpha, as AlphaBlend takes them.
void Premultiply(TBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    DWORD* row = bitmap.ScanLine(y);
    for (int x = 0; row && x < bitmap.Width(); ++x) {
      const DWORD pixel = row[x], alpha = pixel >> 24;
      // At alpha 128 a channel of 200 becomes 200 * 128 / 255 = 100. This must run once per
      // bitmap, as a second pass would darken it again.
      const auto scaled = [&](int shift) { return (((pixel >> shift) & 0xFF) * alpha / 255) << shift; };
      row[x] = (alpha << 24) | scaled(16) | scaled(8) | scaled(0);
    }
  }
}

}  // namespace

int GetLogicalDpi() {
  // 0 means not measured yet. Threads that arrive together may both measure, but each stores a
  // finished value.
  static std::atomic<int> dpi{0};
  if (dpi.load() == 0) {
    HDC screen = GetDC(nullptr);
    const int read = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // The default for readings above the last step: 110 becomes 120, while 288 stays at 192.
    int rounded = 192;
    for (int step : {96, 120, 144, 192})
      if (read <= step) {
        rounded = step;
        break;
      }
    dpi.store(rounded);
  }
  return dpi.load();
}

// At 144 DPI a length of 16 gives 16 * 144 / 96 = 24. The product is widened so that it can't
// overflow an int.
int ScaleForDpi(int length) { return static_cast<int>(static_cast<long long>(length) * GetLogicalDpi() / 96); }

std::unique_ptr<TBitmap> LoadFittedBitmap(const std::u16string& fileName, int width, int height) {
  std::string bytes;
  if (!tw::ReadWholeFile(fileName.c_str(), bytes) || bytes.empty()) return nullptr;
  ComPtr<IStream> stream = StreamOf(bytes);
  if (!stream) return nullptr;
  TWICShellImageFromIStream image(stream.Get(), wioTopLeft);
  if (image.Empty() || image.OriginalWidth() <= 0) return nullptr;
  std::unique_ptr<TBitmap> fitted = image.CreateAdjustedBitmap(width, height, true, true);
  if (!fitted || fitted->Empty()) return nullptr;
  Premultiply(*fitted);
  return fitted;
}

ComPtr<INodeIconGraphicHolder> TTarnwickImageCacheManagerImpl::GetImage(const std::u16string& url) {
  if (url.empty() || !FResolve) return {};
  const std::u16string path = FResolve(url);
  if (path.empty()) return {};
  // The key is the resolved path, so addresses that lead to the same file share one holder. Failed
  // loads are not stored and are tried again on the next call.
  if (auto found = FNodeIconGraphicHolderMap.find(path); found != FNodeIconGraphicHolderMap.end()) {
    // splice moves the node to the recently used end without invalidating the iterator kept in the
    // map.
    FNodeIconGraphicHolderStack.splice(FNodeIconGraphicHolderStack.end(), FNodeIconGraphicHolderStack, found->second);
    return *found->second;
  }
  const int side = ScaleForDpi(16);
  std::unique_ptr<TBitmap> bitmap = LoadFittedBitmap(path, side, side);
  if (!bitmap) return {};
  ComPtr<INodeIconGraphicHolder> holder(TNodeIconGraphicHolderImpl::Make(std::move(bitmap), path));
  if (!holder) return {};
  FNodeIconGraphicHolderMap[path] = FNodeIconGraphicHolderStack.insert(FNodeIconGraphicHolderStack.end(), holder);
  if (int(FNodeIconGraphicHolderMap.size()) > FMaxCacheCount && !FNodeIconGraphicHolderStack.empty()) {
    // This reference keeps the holder alive after pop_front, since its path is still needed for
    // the erase below.
    ComPtr<INodeIconGraphicHolder> oldest = FNodeIconGraphicHolderStack.front();
    FNodeIconGraphicHolderStack.pop_front();
    oldest->ReleaseGraphic();
    FNodeIconGraphicHolderMap.erase(oldest->GetLocalPath());
  }
  return holder;
}
