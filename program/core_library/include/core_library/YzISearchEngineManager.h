// The small search entry point of the plug-in "SearchEngineManager": runs one engine of the
// stored engine list, chosen by its Guid, with the typed words. The list is its own copy of the
// user settings' engines, renewed whenever the option dialog closes. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzISearchEngineManager : public IUnknown {
 public:
  // Not offered: E_INVALIDARG for a null input, E_POINTER for a null out-pointer, else
  // E_NOTIMPL.
  STDMETHOD(ReservedQuery)(IUnknown* input, IUnknown** result) = 0;
  // Not offered: E_POINTER for a null out-pointer, else E_NOTIMPL.
  STDMETHOD(ReservedGet)(IUnknown** result) = 0;
  // parameters: "searchid" (the engine's Guid, exact text) and "keyword" (the words as typed).
  // S_FALSE when no engine has the Guid; E_INVALIDARG for null parameters.
  STDMETHOD(RunSearch)(YzIStringDictionary* parameters) = 0;
};
TW_DECLARE_INTERFACE_ID(YzISearchEngineManager, "BFADA68C-051D-4690-8DA8-F93EAF9B562D")
