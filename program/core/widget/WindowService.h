// The core service "WindowService": hands plug-ins the main window, which it finds by name
// among WidgetService's windows at each request. No state of its own. UI thread only; the
// reference count is atomic.
#pragma once

#include "CoreService.h"
#include "core_library/YzIWindowService.h"

class WindowService final : public CoreService<YzIWindowService> {
 public:
  static WindowService* Create();

  STDMETHODIMP GetMainWindow(YzIWindow** window) override;

 private:
  WindowService() = default;
  ~WindowService() override = default;
};
