// LegacyTabObserver: the browser source the host hands the tab manager. It makes each tab's
// old-interface window on the tab controller's first request, answers the old browser of such a
// window, and re-binds a tab to its engine when the controller reports a changed browser
// ("TabController.BrowserChanged"). Kept by the tab manager. UI thread; the count is atomic.
#pragma once

#include "base/LegacyTabModelInterfaces.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

class LegacyHost;

class LegacyTabObserver final : public tw::ComObject<LegacyTabObserver, YzIBrowserSource> {
 public:
  LegacyTabObserver(LegacyHost* host, HWND mainWindow);
  LegacyTabObserver(const LegacyTabObserver&) = delete;
  LegacyTabObserver& operator=(const LegacyTabObserver&) = delete;

  // Subscribes the "TabController.BrowserChanged" listener.
  void Subscribe();

  // A new, initialised LegacyWindow with the controller's one reference.
  STDMETHODIMP CreateBrowser(IUnknown** object) override;
  // The window's current old browser; E_INVALIDARG for an object that is no LegacyWindow.
  STDMETHODIMP GetBrowserNumber(IUnknown* object, IUnknown** legacyBrowser) override;

  HRESULT OnBrowserChanged(YzIEvent* event);

 private:
  friend ComObject;
  ~LegacyTabObserver() override;

  LegacyHost* const host_;  // not counted
  const HWND mainWindow_;
  tw::ComRef<EventSubscriptions> subscriptions_;
};
