// The core service "FaviconManager", the older favicon store: the favicon address of each page
// (in memory), the icons it downloaded (in "favicon.json" of the favicon folder it shares with
// the plug-in "FaviconManagerV3"), and its download worker, stopped at "Client.Finalize" with a
// wait of at most 30 seconds. The interface runs on the UI thread; the worker and the tables it
// shares with it live in a FaviconCommunication that both hold.
#pragma once

#include <memory>
#include <string>

#include "FaviconCommunication.h"
#include "FaviconLinkTable.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIFaviconManager.h"
#include "platform/com/object.h"

namespace history {

inline constexpr DWORD kFaviconWorkerStopWait = 30000;

class FaviconManager final : public tw::ComObject<FaviconManager, YzIFaviconManager, CoreServicePart> {
 public:
  static ComPtr<FaviconManager> Create();

  STDMETHODIMP GetPageFaviconPath(LPCWSTR uri, YzIString** path) override;
  STDMETHODIMP RequestFavicon(LPCWSTR uri, YzIString** path) override;
  STDMETHODIMP CreateLink(LPCWSTR uri, LPCWSTR faviconHref, YzIString** faviconUri) override;
  STDMETHODIMP GetLink(LPCWSTR uri, YzIString** faviconUri) override;
  STDMETHODIMP RemoveLink(LPCWSTR uri) override;
  STDMETHODIMP UpdateFavicon(LPCWSTR faviconUri, YzIString** path) override;
  STDMETHODIMP GetFaviconPath(LPCWSTR faviconUri, YzIString** path) override;
  STDMETHODIMP RemoveFavicon(LPCWSTR faviconUri) override;

  // The privacy clean-up of the old icon cache; E_FAIL without DirectoryService.
  HRESULT ClearCache();
  FaviconCommunication& communication() { return *communication_; }
  const std::u16string& defaultPageIcon() const { return defaultPageIcon_; }

 private:
  friend ComObject;
  FaviconManager();
  ~FaviconManager() override;
  void Queue(const std::u16string& page, const std::u16string& favicon);
  void StartWorker();
  HRESULT OnFinalize(YzIEvent* event);
  std::u16string LinkOf(const std::u16string& uri) const;

  std::shared_ptr<FaviconCommunication> communication_;
  BoundedLinkMap pageLinks_;
  std::u16string defaultPageIcon_;
  ComPtr<EventSubscriptions> subscriptions_;
  ComPtr<YzIEventListener> listener_;
  bool workerPosted_ = false;
};

}  // namespace history
