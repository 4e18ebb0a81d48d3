// The addresses the user opened by typing them (plug-in "UriHistoryManager"), newest first, at
// most 50 after an Add. Kept in memory and written to the user settings at "Client.Finalize".
// UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIUriHistoryManager : public IUnknown {
 public:
  // Moves the address to the front (adding it when new); E_INVALIDARG for null.
  STDMETHOD(Add)(LPCWSTR uri) = 0;
  // The entry at the decimal position (0 = newest); E_INVALIDARG for null or for a text that is
  // no number, E_OUTOFMEMORY for a position outside the list.
  STDMETHOD(RemoveAt)(LPCWSTR index) = 0;
  STDMETHOD(Clear)() = 0;
  // Every entry, newest first.
  STDMETHOD(GetAll)(YzIStringArray** uris) = 0;
  // One YzIStringDictionary {"id": position, "uri": entry} per entry containing the text
  // (without regard to case; an empty text matches all), in list order.
  STDMETHOD(Find)(LPCWSTR text, YzIArray** entries) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIUriHistoryManager, "258868B2-CE28-43CB-9AA5-0466EE2CF8E5")
