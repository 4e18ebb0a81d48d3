// The plug-in beside the tab model that the legacy host calls, CabinetManager, in its interface
// order as far as the host uses it. It stands here until its own shared declaration carries it;
// PageDataManager is declared with the tab model. UI thread only.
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

