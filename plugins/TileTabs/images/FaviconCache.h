// Favicons for the strip and the cabinet icon bar: TFaviconCacheFMX answers a tab at once with
// its page's icon, or the default icon while the page's own is not known, asks the core's
// favicon store once per address for a missing one and reports its arrival; the decoded icons
// are shared per icon file by a TSharedFaviconManager, which drops the least recently used ones
// beyond 1000 (down to 800). UI thread; the cache owns its items, the views share the bitmaps.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "core_library/RefHolder.h"
#include "framework/ServiceCoreWrap.h"
#include "images/SharedBitmap.h"

class YzITab;

class ISharedFaviconManager : public IUnknown {
 public:
  STDMETHOD_(void, LoadFavicon)(const std::u16string& key, ComPtr<ISharedFMXBitmap>* bitmap) = 0;
  STDMETHOD_(void, RemoveFavicon)(const std::u16string& key) = 0;
};
TW_DECLARE_INTERFACE_ID(ISharedFaviconManager, "ED3ADEBE-C3D9-4A58-AAF1-6C7C58121449")

class TSharedFaviconManager final : public tw::ComObject<TSharedFaviconManager, ISharedFaviconManager> {
 public:
  static constexpr std::size_t kMostEntries = 1000, kTrimmedEntries = 800;
  explicit TSharedFaviconManager(int size) : Size(size) {}
  STDMETHODIMP_(void) LoadFavicon(const std::u16string& key, ComPtr<ISharedFMXBitmap>* bitmap) override;
  STDMETHODIMP_(void) RemoveFavicon(const std::u16string& key) override { Dict.erase(key); }
  std::size_t Count() const { return Dict.size(); }

 private:
  friend ComObject;
  ~TSharedFaviconManager() override = default;
  void Trim();

  const int Size;
  std::map<std::u16string, ComPtr<ISharedFMXBitmap>> Dict;
};

class TFaviconCacheFMX {
 public:
  TFaviconCacheFMX(IServiceCoreWrap* serviceCore, int faviconSize);
  TFaviconCacheFMX(const TFaviconCacheFMX&) = delete;
  TFaviconCacheFMX& operator=(const TFaviconCacheFMX&) = delete;

  // Listens to "FaviconManager.Changed" for the icons asked of the store, and stops.
  void InitializeEvents();
  void UnInitializeEvents();
  // The icon to show for the tab; null only without a default icon.
  ComPtr<ISharedFMXBitmap> GetFavicon(YzITab* tab, const std::u16string& tabId);
  bool IsDefaultFaviconBitmap(ISharedFMXBitmap* bitmap) const;
  // Raised with the page's address and its icon when a fetched icon has arrived.
  std::function<void(const std::u16string& uri, ISharedFMXBitmap* favicon)> OnNotifyUpdate;
  // What "FaviconManager.Changed" brings.
  void OnFaviconManagerChanged(YzIEvent* event);

 private:
  struct TFaviconDictItem {
    ComPtr<ISharedFMXBitmap> Favicon;
    bool Done = false;
    bool Requested = false;
  };
  ComPtr<ISharedFMXBitmap> LoadPageFavicon(const std::u16string& uri, bool reload);
  ComPtr<ISharedFMXBitmap> GetDefaultFavicon();
  bool IsDefaultFaviconPath(const std::u16string& path);

  ComPtr<IServiceCoreWrap> ServiceCore;
  const int FaviconSize;
  std::map<std::u16string, TFaviconDictItem> FaviconDict;
  ComPtr<ISharedFMXBitmap> DefaultFavicon;
  ComPtr<YzIEventListener> FaviconManagerChangedListener;
  std::u16string DefaultFaviconPath;
  ComPtr<TSharedFaviconManager> SharedFaviconManager;
};
