// What every plug-in object answers: its GUID text and version text.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIPlugin : public IUnknown {
 public:
  STDMETHOD(GetGUID)(YzIString** guid) = 0;
  STDMETHOD(GetVersion)(YzIString** version) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIPlugin, "222611B3-0848-419A-A382-B2FE7313C25A")
