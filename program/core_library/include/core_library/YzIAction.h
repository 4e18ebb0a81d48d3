// An executable action: the action manager runs it by name with its argument dictionary.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIAction : public IUnknown {
 public:
  STDMETHOD(Execute)(YzIStringDictionary* parameters) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIAction, "F55C06E1-D408-46A0-A2DC-F7948CDB14CE")
