// WindowService's interface: how plug-ins reach the shell's main window. UI thread only.
#pragma once

#include "core_library/YzIWindow.h"

class YzIWindowService : public IUnknown {
 public:
  // E_FAIL while there is no main window (or no WidgetService to find it through).
  STDMETHOD(GetMainWindow)(YzIWindow** window) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIWindowService, "5386CC64-524B-41A0-9F1A-9B7AF277999F")
