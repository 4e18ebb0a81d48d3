// GraphicResourceService: resolves resource addresses to files (providers of registered
// schemes first, then the user's skin and the base skin with their scale variants, menu files
// of the installation) and keeps dynamic images by address (favicons, extension icons, tab
// thumbnails, tinted skin pictures) that other components fill and read. It owns one reference
// of each provider and of each cached object and never looks inside the objects. UI thread
// only; no lock.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "ServiceParts.h"
#include "core_library/DibImage.h"
#include "core_library/YzIGraphicResourceService.h"
#include "platform/com/object.h"

class GraphicResourceService final
    : public tw::ComObject<GraphicResourceService, YzIGraphicResourceService, CoreServicePart> {
 public:
  static ComPtr<GraphicResourceService> Create();

  STDMETHODIMP RegisterSchemeHandler(LPCWSTR scheme, YzIGraphicResourceHandler* provider) override;
  STDMETHODIMP UnregisterSchemeHandler(LPCWSTR scheme) override;
  STDMETHODIMP GetResourcePath(LPCWSTR url, YzIString** path, BYTE flag) override;
  STDMETHODIMP GetImage(LPCWSTR url, IUnknown** image) override;
  STDMETHODIMP CacheImage(LPCWSTR key, IUnknown* image) override;
  STDMETHODIMP CacheImageFor(LPCWSTR key, IUnknown* image, UINT milliseconds) override;
  STDMETHODIMP RemoveCachedImage(LPCWSTR key) override;
  STDMETHODIMP ClearAll() override;
  STDMETHODIMP DiscardGeneratedFiles() override;

  // How many objects the cache holds.
  std::size_t CachedCount() const { return cache_.size(); }

 private:
  friend ComObject;
  static constexpr DWORD kNoExpiry = 0xFFFFFFFFu;
  // The timed entries by expiry (the key of each is its cache key), so that those whose time
  // has passed are found without a scan of the whole cache.
  using ExpiryIndex = std::multimap<DWORD, const std::u16string*>;
  struct Entry {
    DWORD expiry = kNoExpiry;
    UnknownPtr object;
    ExpiryIndex::iterator expiryPosition;  // in byExpiry_ when the entry has an expiry
  };
  using Cache = std::unordered_map<std::u16string, Entry>;

  GraphicResourceService() = default;
  ~GraphicResourceService() override;

  HRESULT Store(LPCWSTR key, IUnknown* image, DWORD expiry);
  // Takes the entry out of the cache and its index; its object goes to `dropped`, to be
  // released once the tables are consistent again.
  void Erase(Cache::iterator entry, std::vector<UnknownPtr>& dropped);
  void DropExpired(DWORD now, std::vector<UnknownPtr>& dropped);
  HRESULT CacheTintedSkinPicture(const std::u16string& url, const std::u16string& rest, bool scaling);
  void FireGetDynamicImage(LPCWSTR url);

  std::unordered_map<std::u16string, ComPtr<YzIGraphicResourceHandler>> providers_;
  Cache cache_;
  ExpiryIndex byExpiry_;
};

// The file of a skin picture in `folder` for the screen's scale: the target scale's variant
// folder, then "@125", then "default"; with scaling on, a PNG found in a variant of another
// scale is answered by its scaled copy "<file>@x<percent>.png", written beside it when missing.
// Empty when no variant holds the picture.
std::u16string ResolveSkinFile(const std::u16string& folder, const std::u16string& relativePath, bool scaling);

// Draws the picture of `path` into `target` at its own size with its alpha multiplied by the
// two hexadecimal digits of `value` / 255. E_INVALIDARG for anything but two digits, E_FAIL
// when the picture cannot be read.
HRESULT ApplyAlphaToImageFile(LPCWSTR value, LPCWSTR path, DibImage* target);
