// The core service "WindowService": hands plug-ins the main window, which it finds by name
// among WidgetService's windows at each request. No state of its own. UI thread only; the
// reference count is atomic.
#pragma once

#include "ServiceParts.h"
#include "core_library/YzIWindowService.h"
#include "platform/com/object.h"

class WindowService final : public tw::ComObject<WindowService, YzIWindowService, CoreServicePart> {
 public:
  static ComPtr<WindowService> Create();

  STDMETHODIMP GetMainWindow(YzIWindow** window) override;

 private:
  friend ComObject;
  WindowService() = default;
  ~WindowService() override = default;
};
