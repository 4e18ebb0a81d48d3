// The cabinet (plug-in "CabinetManager"): the overview page of the tab groups, shown over the
// main window, and its table of visited sites. Callers that find no plug-in act as if the
// cabinet were not shown. The object's destructor follows these operations in its table.
// UI thread only.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzITab;

class YzICabinetManager : public IUnknown {
 public:
  // S_OK when the tab's host is a top site (registered, or visited at least 3 times and not
  // black-listed), S_FALSE otherwise.
  STDMETHOD(IsTopSiteTab)(YzITab* tab) = 0;
  // E_FAIL when the tab's address has no host.
  STDMETHOD(GetTabHost)(YzITab* tab, YzIString** host) = 0;
  // The stored title of the tab's site, else the empty text; always S_OK.
  STDMETHOD(GetTabSiteTitle)(YzITab* tab, YzIString** title) = 0;
  // S_OK while the cabinet is shown, S_FALSE otherwise. Some callers know it as IsActive.
  STDMETHOD(IsCabinetActive)() = 0;
  // S_OK only for an address visited at least 3 times under a host visited at least 3 times.
  // Callers that read the answer as a truth value (0 false) know it as IsNotTopSitePage.
  STDMETHOD(IsFrequentPage)(LPCWSTR uri) = 0;
};
TW_DECLARE_INTERFACE_ID(YzICabinetManager, "E3A0F44C-9E36-446D-90AE-E5C7BB688433")
