// The per-site page-engine rules (plug-in "UriAction"): a site's registrable domain to the GUID
// of the engine it is shown with. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIUriAction : public IUnknown {
 public:
  STDMETHOD(ReservedOperation)(IUnknown* value) = 0;
  STDMETHOD(GetReservedValue)(LONG* value) = 0;
  // S_OK when the site's rule was removed, S_FALSE when it had none.
  STDMETHOD(RemoveRuleForUri)(LPCWSTR uri) = 0;
  // S_FALSE, out untouched, when the address has no rule; a rule answers S_OK with a
  // dictionary whose "browser-guid" names the engine.
  STDMETHOD(GetRuleForUri)(LPCWSTR uri, YzIStringDictionary** rule) = 0;
  // Records the engine for the address's site; E_ABORT while recording is switched off.
  STDMETHOD(RecordRule)(LPCWSTR uri, LPCWSTR browserGuid) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIUriAction, "10392D11-657E-4C27-9A75-45EE9C0E6161")
