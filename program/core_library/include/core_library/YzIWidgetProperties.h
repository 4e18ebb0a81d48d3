// The named properties of a widget that wraps a native control (the address fields of the tool
// bars and of the full-screen bar): a dictionary of texts, changed with notification and pushed
// to the control by ApplyProperties. UI thread only; reference counts are atomic.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIWidgetProperties : public IUnknown {
 public:
  STDMETHOD(ApplyProperties)() = 0;
  // E_ABORT when a listener of the widget's change event vetoed the change.
  STDMETHOD(SetPropertyValue)(LPCWSTR name, LPCWSTR value) = 0;
  STDMETHOD(GetPropertyValue)(LPCWSTR name, YzIString** value) = 0;
  // S_FALSE when the property was not set; E_ABORT when vetoed.
  STDMETHOD(EraseProperty)(LPCWSTR name) = 0;
  // The values are optional.
  STDMETHOD(GetPropertyNames)(YzIStringArray** names, YzIStringArray** values) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIWidgetProperties, "73C6D519-036D-4390-B1D7-3788EFF6766A")
