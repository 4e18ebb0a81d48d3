// The plug-ins beside the tab model that the legacy host calls, in their interface order as far
// as the host uses them: CabinetManager and PageDataManager. These stand here until their own
// shared declarations carry them. UI thread only.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"

// The plug-in "CabinetManager": S_OK while the cabinet holds its page object, else S_FALSE.
class YzICabinetManager : public IUnknown {
 public:
  STDMETHOD(IsCabinetActive)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzICabinetManager, "E3A0F44C-9E36-446D-90AE-E5C7BB688433")
using CabinetManagerPtr = ComPtr<YzICabinetManager>;

// The plug-in "PageDataManager": per-tab page values.
class YzIPageDataManager : public IUnknown {
 public:
  STDMETHOD(GetPageValue)(LPCWSTR tabId, LPCWSTR key, YzIString** value) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIPageDataManager, "D7F2C115-F96F-474A-A5E7-D340BAB134E2")
