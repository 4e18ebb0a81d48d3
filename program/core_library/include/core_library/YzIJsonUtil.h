// The JSON parser plug-in's interface (contract "JsonUtilPlugin"), which the core prefers to
// its own parser when the plug-in is installed.
#pragma once

#include "core_library/YzIValueObjects.h"
#include "platform/com/unknown.h"

class YzIJsonUtil : public IUnknown {
 public:
  STDMETHOD(IsAvailable)(bool* available) = 0;
  // The out pointer is null when the text is no JSON or its top value is of the other kind.
  STDMETHOD(ParseDictionary)(LPCWSTR text, bool localDictionaries, YzIDictionary** dictionary) = 0;
  STDMETHOD(ParseArray)(LPCWSTR text, bool localDictionaries, YzIArray** array) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIJsonUtil, "852DF616-3A0C-401C-B1F6-F43BD61CA126")
