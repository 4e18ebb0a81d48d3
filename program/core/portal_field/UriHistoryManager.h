// The built-in plug-in "UriHistoryManager": the addresses the user opened from the address field,
// newest first. Loaded from the user settings when made, written back at "Client.Finalize"
// ("before"), and emptied by "AddressBar.ClearHistory". UI thread, which delivers its events;
// owns its list, no lock.
#pragma once

#include <string>
#include <vector>

#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RecentTexts.h"
#include "core_library/YzIUriHistoryManager.h"
#include "platform/com/object.h"

namespace portal_field {

class UriHistoryManager final
    : public tw::ComObject<UriHistoryManager, YzIUriHistoryManager, CorePluginPart, YzIEventListener> {
 public:
  static constexpr std::size_t kMaxEntries = 50;

  UriHistoryManager();

  STDMETHODIMP Add(LPCWSTR uri) override;
  STDMETHODIMP RemoveAt(LPCWSTR index) override;
  STDMETHODIMP Clear() override;
  STDMETHODIMP GetAll(YzIStringArray** uris) override;
  STDMETHODIMP Find(LPCWSTR text, YzIArray** entries) override;

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;

 private:
  ~UriHistoryManager() override;

  void Load();

  RecentTexts entries_{u"AddresBarHistory", u"URLCount", kMaxEntries};
  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace portal_field

IUnknown* CreateUriHistoryManager();
