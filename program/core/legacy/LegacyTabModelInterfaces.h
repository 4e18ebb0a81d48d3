// The parts of the tab model and of BrowserManager that the legacy host calls, in their
// interface order as far as the host uses them: the page-engine object that BrowserManager keeps
// per engine GUID, BrowserManager with its browser list, the tab controller, the per-tab browser
// object's end, CabinetManager and PageDataManager. These stand here until the tab model's own
// shared declarations carry them. UI thread only.
#pragma once

#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"

// A page engine: BrowserManager asks it for every new page view of its engine GUID.
class YzIBrowserEngine : public IUnknown {
 public:
  STDMETHOD(CreateBrowser)(LPCWSTR start, YzIDictionary* parameters, YzIBrowser** browser) = 0;
  STDMETHOD(GetValue)(LPCWSTR name, YzIVariant** value) = 0;
  STDMETHOD(Reserved)(IUnknown* first, IUnknown** second) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIBrowserEngine, "259D13EF-365F-4EB0-9B67-BB3368E34F6B")

// The pairs (core browser, old browser object) of the live browsers.
class YzIBrowserList : public IUnknown {
 public:
  // The old browser object of a core browser; E_INVALIDARG when it has none.
  STDMETHOD(GetLegacyBrowser)(YzIBrowser* browser, IUnknown** legacy) = 0;
  // The core browser recorded for an old browser object; E_INVALIDARG when there is none.
  STDMETHOD(GetBrowserOfLegacy)(IUnknown* legacy, YzIBrowser** browser) = 0;
  STDMETHOD(RebindLegacy)(IUnknown* legacy, YzIBrowser* browser) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIBrowserList, "5D859B5B-F50E-4853-86FD-27090356F0AE")

// The plug-in "BrowserManager".
class YzIBrowserManager : public IUnknown {
 public:
  STDMETHOD(RegisterEngine)(LPCWSTR engineGuid, IUnknown* engine) = 0;
  STDMETHOD(UnregisterEngine)(LPCWSTR engineGuid) = 0;
  STDMETHOD(GetEngineGuids)(YzIStringArray** guids) = 0;
  STDMETHOD(GetEngine)(LPCWSTR engineGuid, IUnknown** engine) = 0;
  // engineGuid may be "auto"; the new browser's old browser object is recorded in the list.
  STDMETHOD(OpenBrowser)(LPCWSTR engineGuid, LPCWSTR address, IUnknown* options, YzIBrowser** browser) = 0;
  STDMETHOD(GetBrowserList)(YzIBrowserList** list) = 0;
  STDMETHOD(RegisterBrowser)(LPCWSTR browserId, YzIBrowser* browser) = 0;
  // S_FALSE when the id is unknown.
  STDMETHOD(UnregisterBrowser)(LPCWSTR browserId) = 0;
  STDMETHOD(FindBrowser)(LPCWSTR browserId, YzIBrowser** browser) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIBrowserManager, "1ACE7FAD-43D0-4AA0-A055-D50C55B573AA")

// The tab controller, from TabManager::GetTabController.
class YzITabController : public IUnknown {
 public:
  // The browser object (the legacy window) registered for the tab; E_INVALIDARG when none.
  STDMETHOD(GetTabBrowser)(YzITab* tab, IUnknown** object) = 0;
  // The tab whose browser object is the given one; E_INVALIDARG when none.
  STDMETHOD(GetTabOfBrowserObject)(IUnknown* object, YzITab** tab) = 0;
  // The tab whose browser has the id; E_NOINTERFACE when none.
  STDMETHOD(FindTabByBrowserId)(LPCWSTR browserId, YzITab** tab) = 0;
  // Opens a tab with the options "new-group", "group-id", "link-open" and "active".
  STDMETHOD(CreateTab)(YzIStringDictionary* options, YzITab** tab) = 0;
};
TW_DECLARE_INTERFACE_ID(YzITabController, "5E5F652F-9EF2-401A-B57C-78E003D9E280")

// A per-tab browser object that the tab controller ends for good when the tab's registry entry
// goes: it drops its listeners and its browsers, so that the controller's release is its last.
class YzIEndableBrowserObject : public IUnknown {
 public:
  STDMETHOD(EndForGood)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIEndableBrowserObject, "6B0F4C52-2E1D-4D8A-9C51-3A7E0B9D4F21")

// The plug-in "CabinetManager": S_OK while the cabinet holds its page object, else S_FALSE.
class YzICabinetManager : public IUnknown {
 public:
  STDMETHOD(IsCabinetActive)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzICabinetManager, "E3A0F44C-9E36-446D-90AE-E5C7BB688433")

// The plug-in "PageDataManager": per-tab page values.
class YzIPageDataManager : public IUnknown {
 public:
  STDMETHOD(GetPageValue)(LPCWSTR tabId, LPCWSTR key, YzIString** value) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIPageDataManager, "D7F2C115-F96F-474A-A5E7-D340BAB134E2")
