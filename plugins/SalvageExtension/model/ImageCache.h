// The icons of the recovery's and the editor's tree rows: each skin or favicon address resolved
// to its local file, decoded once to the module's icon size and kept while it is among the most
// recently used of the cache's limit (500 in every window of the module). A holder that drops out
// of the cache loses its bitmap but stays valid, so that a row that still holds it sees it must
// ask again. The thread that owns the cache's window.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "core_library/RefHolder.h"
#include "framework/Graphics.h"
#include "platform/com/object.h"

class INodeIconGraphicHolder : public IUnknown {
 public:
  // The bitmap, or null once released.
  STDMETHOD_(TBitmap*, GetGraphic)() = 0;
  STDMETHOD_(std::u16string, GetLocalPath)() = 0;
  STDMETHOD_(void, ReleaseGraphic)() = 0;
};
TW_DECLARE_INTERFACE_ID(INodeIconGraphicHolder, "AC5D3947-B8BF-49B9-A3C4-5863D0C7EA1F")

class ITarnwickImageCacheManager : public IUnknown {
 public:
  // The icon of an image address; null for an empty address, one that resolves to no file, or
  // a file that holds no picture.
  STDMETHOD_(ComPtr<INodeIconGraphicHolder>, GetImage)(const std::u16string& url) = 0;
};
TW_DECLARE_INTERFACE_ID(ITarnwickImageCacheManager, "F609EFB0-C1EF-445E-A1E2-19E6FA50C1C1")

// The local file of a "skin://" or "favicon://" address, as the core's graphic resources give
// it; empty when there is none.
using TImagePathResolver = std::function<std::u16string(const std::u16string& url)>;

class TTarnwickImageCacheManagerImpl final
    : public tw::ComObject<TTarnwickImageCacheManagerImpl, ITarnwickImageCacheManager> {
 public:
  TTarnwickImageCacheManagerImpl(TImagePathResolver resolve, int maxCacheCount)
      : FResolve(std::move(resolve)), FMaxCacheCount(maxCacheCount) {}
  STDMETHODIMP_(ComPtr<INodeIconGraphicHolder>) GetImage(const std::u16string& url) override;

 private:
  TImagePathResolver FResolve;
  int FMaxCacheCount;
  // The least recently used first.
  std::list<ComPtr<INodeIconGraphicHolder>> FNodeIconGraphicHolderStack;
  std::map<std::u16string, std::list<ComPtr<INodeIconGraphicHolder>>::iterator> FNodeIconGraphicHolderMap;
};

// The screen's logical DPI rounded up to 96, 120, 144 or 192 (at most 192), read once.
int GetLogicalDpi();
// A length at 96 DPI at the screen's DPI, truncated.
int ScaleForDpi(int length);

// The picture of a file fitted into width x height, keeping its aspect, with premultiplied
// alpha; null when the file holds no picture.
std::unique_ptr<TBitmap> LoadFittedBitmap(const std::u16string& fileName, int width, int height);
