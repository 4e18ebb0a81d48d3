// The words the user searched for (plug-in "SearchHistoryManager"), newest first. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzISearchHistoryManager : public IUnknown {
 public:
  // Moves the word to the front (adding it when new); E_INVALIDARG for null.
  STDMETHOD(AddWord)(LPCWSTR word) = 0;
  // The word at the decimal position; E_OUTOFMEMORY for a position outside the list.
  STDMETHOD(RemoveAt)(LPCWSTR index) = 0;
  STDMETHOD(Clear)() = 0;
  STDMETHOD(GetWords)(YzIStringArray** words) = 0;
  // One dictionary per word matching the text ("id", "uri" the word, "icon").
  STDMETHOD(GetSuggestions)(LPCWSTR text, YzIArray** suggestions) = 0;
};
TW_DECLARE_INTERFACE_ID(YzISearchHistoryManager, "CAD37AA2-9CD4-41DF-850E-40EC514250B4")
