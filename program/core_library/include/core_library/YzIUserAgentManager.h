// The user-agent store (plug-in "UserAgentManager"): the user's entries, each with an "id", a
// "name", a "user-agent" and an "embed" flag ("true"/"false"). The engines work with their own
// user agent when the plug-in is missing. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIUserAgentManager : public IUnknown {
 public:
  // Appends an entry under a new GUID id, saved at once.
  STDMETHOD(AddUserAgent)(LPCWSTR name, LPCWSTR userAgent, YzIString** id) = 0;
  // E_FAIL when no entry has the id.
  STDMETHOD(RemoveUserAgent)(LPCWSTR id) = 0;
  STDMETHOD(EditUserAgent)(LPCWSTR id, LPCWSTR name, LPCWSTR userAgent) = 0;
  // One YzIStringDictionary per entry, in list order.
  STDMETHOD(GetUserAgents)(YzIArray** entries) = 0;
  // The entry of the id; E_INVALIDARG for a null id, E_POINTER for a null out-pointer, E_FAIL
  // for an unknown id.
  STDMETHOD(GetUserAgent)(LPCWSTR id, YzIStringDictionary** entry) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIUserAgentManager, "4E24330C-063A-4708-B899-B2F6AB9A4D16")
