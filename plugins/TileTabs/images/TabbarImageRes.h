// Skin images as bitmaps: TTarnwickBitmapResourceManager turns an image name into a bitmap,
// through the graphic resource service's skin address (base address + name + ".png") when it
// has a service core, else from a folder; TTabbarImageRes is the tab bar's set of 149 images,
// each loaded on first read and kept, a slice cut from its three-column strip once. A slot
// whose image is missing stays empty and is tried again on every read. UI thread; the set owns
// its bitmaps.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ServiceCoreWrap.h"
#include "platform/gdi/gdiplus.h"

using TBitmap = Gdiplus::Bitmap;

class TBitmapResourceManagerNoRTTI {
 public:
  TBitmapResourceManagerNoRTTI() : Extension(GetDefaultExtension()) {}
  virtual ~TBitmapResourceManagerNoRTTI() = default;

 protected:
  static std::u16string GetDefaultExtension() { return u".png"; }
  const std::u16string Extension;
};

class TTarnwickBitmapResourceManager : public TBitmapResourceManagerNoRTTI {
 public:
  // Images by the skin address BaseImageId + name (ending with a slash), resolved by the service.
  TTarnwickBitmapResourceManager(IServiceCoreWrap* serviceCore, std::u16string baseImageId);
  // Images from a folder.
  explicit TTarnwickBitmapResourceManager(std::u16string baseDir);

  const std::u16string& BaseDir() const { return BaseDir_; }

 protected:
  // Loads the named image into the slot; a missing or undecodable file leaves it empty.
  void LoadBitmap(std::unique_ptr<TBitmap>& slot, std::u16string_view name);
  // One column of a strip of columnCount columns, as a new bitmap; null without a source.
  static std::unique_ptr<TBitmap> SliceBitmap(TBitmap* source, int columnCount, int index);

 private:
  std::u16string FileOf(std::u16string_view name) const;

  std::u16string BaseDir_;
  std::u16string BaseImageId_;
  ComPtr<IServiceCoreWrap> ServiceCore_;
};

class TTabbarImageRes : public TTarnwickBitmapResourceManager {
 public:
  static constexpr std::size_t kImageCount = 149;

  using TTarnwickBitmapResourceManager::TTarnwickBitmapResourceManager;

  // The image of a property ("TabClose", "TabNameBackgroundLeft3", "TabbarBack", ...); null for
  // an unknown property or an image the skin lacks.
  TBitmap* Image(std::u16string_view property);
  // The properties in slot order, with the image each loads: a file name, or for a slice the
  // strip's slot and its column.
  struct Slot {
    std::u16string property;
    std::u16string image;   // the file's name; empty for a slice
    int strip = -1;         // the slot a slice is cut from
    int column = -1;
  };
  static const std::vector<Slot>& Slots();

 private:
  TBitmap* Load(std::size_t slot);

  std::array<std::unique_ptr<TBitmap>, kImageCount> bitmaps_;
};
