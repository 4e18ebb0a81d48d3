// What one Chromium browser hears of the rest of the core: tab switches (the extension list and
// the bookmark bar of the page shown), address changes of other browsers, the main window's
// showing and moves (pending commands, the engine window's place), navigation-lock changes of
// its tab, and user-agent updates. Owned by its ChromiumBrowser, which it holds plainly: Stop
// removes the listeners before the browser goes. UI thread.
#pragma once

#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "platform/com/unknown.h"

class ChromiumBrowser;
struct YzIEvent;

class BrowserTabListeners {
 public:
  explicit BrowserTabListeners(ChromiumBrowser& browser) : browser_(browser) {}
  BrowserTabListeners(const BrowserTabListeners&) = delete;
  BrowserTabListeners& operator=(const BrowserTabListeners&) = delete;

  void Start();
  void Stop();

 private:
  HRESULT OnTabSelectionChanged(LPCWSTR name, YzIEvent* event);
  HRESULT OnBrowserChanged(YzIEvent* event);
  HRESULT OnWindowWidgetChanged(YzIEvent* event);
  HRESULT OnTabChanged(YzIEvent* event);

  ChromiumBrowser& browser_;
  ComPtr<EventSubscriptions> subscriptions_;
};
