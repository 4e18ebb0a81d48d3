// HiddenWindowService's interface: named, invisible, disabled windows that components share as
// parents and owners. UI thread only.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIHiddenWindowService : public IUnknown {
 public:
  STDMETHOD(CreateHiddenWindow)(LPCWSTR name) = 0;
  STDMETHOD(GetHiddenWindow)(LPCWSTR name, YzIHandle** window) = 0;
  STDMETHOD(DestroyHiddenWindow)(LPCWSTR name) = 0;
  STDMETHOD(Reserved)(void* first, void* second) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIHiddenWindowService, "E1C529B2-D557-41E3-A5EA-999B821FAB2D")
