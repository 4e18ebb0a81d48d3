// WindowOrderManager's interface: the stacking order of the shell's floating top-level windows
// by level. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIWindowOrderManager : public IUnknown {
 public:
  STDMETHOD(GetInsertAfter)(YzIHandle* window, YzIHandle** insertAfter) = 0;
  STDMETHOD(AddWindow)(YzIHandle* window, INT level) = 0;
  STDMETHOD(RemoveWindow)(YzIHandle* window) = 0;
  STDMETHOD(ClearWindows)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIWindowOrderManager, "2571770D-E7B5-4FF2-BF90-0B92673B3495")
