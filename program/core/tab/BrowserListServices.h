// The browser list's services between the browsers and the rest of the system: tab thumbnails
// for "widget://browser_thumbnail/" image keys, the page script's private calls
// ("BrowserExternalAPI.ombrixPrivateAPI") and the action "Open", which opens a local page file
// in a tab. UI thread; owns its event subscriptions.
#pragma once

#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "platform/com/object.h"

namespace tab {

class BrowserListServices final : public tw::ComObject<BrowserListServices, IUnknown> {
 public:
  static ComPtr<BrowserListServices> Create();

  HRESULT OnGetDynamicImage(YzIEvent* event);
  HRESULT OnPrivateApi(LPCWSTR eventId, YzIEvent* event);
  // The action "Open": the open-file dialog over the main window, then the chosen file in a tab.
  static void OpenLocalFile();

 private:
  friend ComObject;
  BrowserListServices();
  ~BrowserListServices() override;

  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace tab
