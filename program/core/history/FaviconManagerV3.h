// The built-in plug-in "FaviconManagerV3": the profile's favicons. It keeps the favicon address
// each page declared (in memory), the icon file downloaded for each favicon address (in
// "favicon3.json" of the favicon folder, icons expiring after 30 days), downloads missing icons
// through HttpNetworkService, stores them under the MD4 digest of their bytes, and resolves
// "favicon://" and "mono-favicon://" addresses (a grey variant) for GraphicResourceService.
// Everything runs on the UI thread (the HTTP completions are posted there); the tables and the
// store keep the locks their callers expect. Owns its tables and its listener.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "FaviconLinkTable.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIGraphicResourceHandler.h"
#include "platform/com/object.h"

class DibImage;

namespace history {

// The largest icon a download may bring; anything bigger is no favicon.
inline constexpr ULONG kMaxFaviconBytes = 1024 * 1024;
// Seconds after which an icon entry is no longer served.
inline constexpr std::int64_t kFaviconLifetime = 2592000;

class FaviconManagerV3 final
    : public tw::ComObject<FaviconManagerV3, YzIFaviconManagerV3, YzIGraphicResourceHandler, CorePluginPart> {
 public:
  FaviconManagerV3();

  STDMETHODIMP CreateLink(LPCWSTR uri, LPCWSTR faviconUri) override;
  STDMETHODIMP GetLink(LPCWSTR uri, YzIString** faviconUri) override;
  STDMETHODIMP GetPageFaviconPath(LPCWSTR uri, YzIString** path) override;
  STDMETHODIMP GetFaviconPath(LPCWSTR faviconUri, YzIString** path) override;
  STDMETHODIMP RequestFavicon(LPCWSTR uri) override;
  STDMETHODIMP DownloadFavicon(LPCWSTR faviconUri) override;
  STDMETHODIMP HashUri(LPCWSTR uri, YzIString** hash) override;

  STDMETHODIMP Resolve(LPCWSTR url, YzIString** path, BYTE request) override;
  STDMETHODIMP GetGUID(YzIString** guid) override;

  HRESULT StartDownload(const std::u16string& faviconUri, const std::u16string& pageKey, std::function<void()> callback);
  HRESULT StoreDownloadedIcon(const std::u16string& faviconUri, YzIMemory* body);
  HRESULT ClearCache();
  static HRESULT MakeGrayImage(LPCWSTR sourcePath, DibImage& target);

  const std::u16string& folder() const { return folder_; }
  const std::u16string& defaultIcon() const { return defaultIcon_; }
  bool ready() const { return ready_; }

 private:
  ~FaviconManagerV3() override;

  struct Lookup {
    HRESULT result;
    std::u16string path;
  };
  Lookup PagePath(const std::u16string& uri);
  Lookup FaviconPath(const std::u16string& faviconUri);
  void PrepareFolder();
  HRESULT OnEvent(const std::u16string& eventId, YzIEvent* event);
  void OnDownloadComplete(const std::u16string& requestId, const std::u16string& faviconUri,
                          const std::u16string& pageKey, const std::function<void()>& callback);
  HRESULT RaiseChanged(bool before, LPCWSTR event, bool result, const std::u16string& uri,
                       const std::u16string& faviconUri);
  std::u16string IconFile(const std::u16string& id, const char16_t* extension) const;
  // The icon's path: ".ico" when that file exists, else ".png".
  std::u16string IconPath(const std::u16string& id) const;
  // Deletes the icon's files unless another entry of the icon table still holds the id.
  void DropIconFilesIfUnused(const std::u16string& id, const std::u16string& exceptKey);

  ComPtr<EventSubscriptions> subscriptions_;
  ComPtr<YzIEventListener> listener_;
  std::u16string folder_;
  std::u16string defaultIcon_;
  FaviconLinkTable pageLinks_;
  FaviconLinkTable icons_;
  bool ready_ = false;
  std::recursive_mutex storeLock_;
};

}  // namespace history

IUnknown* CreateFaviconManagerV3();
