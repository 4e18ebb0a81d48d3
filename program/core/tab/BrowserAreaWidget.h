// The built-in plug-in "BrowserAreaWidget": registers with WidgetService the factory of the
// page area, the main window's widget that shows the active tab's browser, and asks the main
// window to rebuild it when the active tab changes. UI thread; the factory owns its event
// subscriptions.
#pragma once

#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

namespace tab {

class BrowserAreaFactory final : public tw::ComObject<BrowserAreaFactory, YzIWidgetProvider> {
 public:
  static ComPtr<BrowserAreaFactory> Create();
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  // The area element with the browser widget of the tab to show.
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;

 private:
  friend ComObject;
  BrowserAreaFactory();
  ~BrowserAreaFactory() override;
  ComPtr<EventSubscriptions> subscriptions_;
};

class BrowserAreaWidget final : public tw::ComObject<BrowserAreaWidget, YzIPlugin> {
 public:
  static ComPtr<BrowserAreaWidget> Create();
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

 private:
  friend ComObject;
  BrowserAreaWidget();
  ComPtr<BrowserAreaFactory> factory_;
};

}  // namespace tab
