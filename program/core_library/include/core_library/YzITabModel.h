// The tab model's interfaces as other components reach them: the tab manager (plug-in
// "TabManager"), its tab groups, the tabs, and the per-tab browser object of the page engines.
// UI thread only; reference counts are atomic.
#pragma once

#include "core_library/YzIValueObjects.h"
#include "platform/com/unknown.h"

class YzITab;
class YzITabGroup;
class YzITabSection;

// The page of a tab as its engine shows it. Properties are value objects: texts as YzIString,
// flags as YzIVariant.
class YzIBrowser : public IUnknown {
 public:
  STDMETHOD(GetBrowserId)(YzIString** id) = 0;
  STDMETHOD(GetProperty)(LPCWSTR name, IUnknown** value) = 0;
  STDMETHOD(SetProperty)(LPCWSTR name, IUnknown* value) = 0;
  // 0 for success.
  STDMETHOD(ExecuteCommand)(LPCWSTR command, YzIStringDictionary* parameters, IUnknown** result) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIBrowser, "F1B0AA5B-127A-437F-A5EB-0D58DAE20069")

class YzITab : public IUnknown {
 public:
  STDMETHOD(GetId)(YzIString** id) = 0;
  STDMETHOD(GetGroup)(YzITabGroup** group) = 0;
  // Made through BrowserManager when the tab has none yet.
  STDMETHOD(GetBrowser)(YzIBrowser** browser) = 0;
  STDMETHOD(SetBrowser)(YzIBrowser* browser) = 0;
  STDMETHOD(Reserved)(IUnknown** out) = 0;
  STDMETHOD(GetProperty)(LPCWSTR key, YzIVariant** value) = 0;
  STDMETHOD(SetProperty)(LPCWSTR key, YzIVariant* value) = 0;
  STDMETHOD(GetSection)(YzITabSection** section) = 0;
};
TW_DECLARE_INTERFACE_ID(YzITab, "FACA76DF-5FD0-4FBA-A8F5-9740BAECE278")

class YzITabGroup : public IUnknown {
 public:
  STDMETHOD(GetId)(YzIString** id) = 0;
  STDMETHOD(GetProperty)(LPCWSTR key, YzIString** value) = 0;
  STDMETHOD(SetProperty)(LPCWSTR key, LPCWSTR value) = 0;
  STDMETHOD(AddTab)(YzITab* tab) = 0;
  STDMETHOD(AddTabAfterActive)(YzITab* tab, INT ignored) = 0;
  STDMETHOD(InsertTabAt)(INT index, YzITab* tab) = 0;
  STDMETHOD(RemoveTab)(YzITab* tab) = 0;
  STDMETHOD(GetTabCount)(INT* count) = 0;
  STDMETHOD(GetLiveTabCount)(INT* count) = 0;
  STDMETHOD(GetActivatedTab)(YzITab** tab) = 0;
  STDMETHOD(GetActiveTab)(YzITab** tab) = 0;
  STDMETHOD(SetActiveTab)(YzITab* tab) = 0;
  STDMETHOD(GetTabIndex)(YzITab* tab, INT* index) = 0;
  STDMETHOD(GetTab)(INT index, YzITab** tab) = 0;
  // The target tab, else the activated tab.
  STDMETHOD(GetTargetTab)(YzITab** tab) = 0;
  STDMETHOD(SetTargetTab)(YzITab* tab) = 0;
  STDMETHOD(RemoveTabSection)(YzITabSection* section) = 0;
  STDMETHOD(GetSectionCount)(INT* count) = 0;
  STDMETHOD(GetSection)(INT index, YzITabSection** section) = 0;
  STDMETHOD(GetSectionIndex)(YzITabSection* section, INT* index) = 0;
  STDMETHOD(AddTabSection)(YzITab* tab) = 0;
  STDMETHOD(AddEmptyTabSection)(YzITabSection** section) = 0;
  STDMETHOD(InsertTabSection)(INT index, YzITab* tab) = 0;
  STDMETHOD(MoveTab)(YzITab* tab, YzITabSection* section, INT index) = 0;
  STDMETHOD(FindSectionOf)(YzITab* tab, YzITabSection** section) = 0;
  STDMETHOD(InsertTabSection2)(INT index, YzITab* tab) = 0;
};
TW_DECLARE_INTERFACE_ID(YzITabGroup, "0466B966-A213-4E33-B3D8-F64DB8938A3B")

// What a browser host hands the tab manager so that new tabs get the host's per-tab browser
// objects. The legacy host's tab observer is the one implementation.
class YzIBrowserSource : public IUnknown {
 public:
  // E_POINTER for a null out; E_FAIL when the object cannot be initialised.
  STDMETHOD(CreateBrowser)(IUnknown** object) = 0;
  // The key under which BrowserManager's browser list holds the object's browser: the legacy
  // browser object itself, since a 32-bit number cannot carry a pointer here. E_INVALIDARG when
  // the object is not one of the host's browser objects.
  STDMETHOD(GetBrowserNumber)(IUnknown* object, IUnknown** legacyBrowser) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIBrowserSource, "38CAFE98-5116-4A3E-82BE-DB8CA2ABDC59")

class YzITabManager : public IUnknown {
 public:
  // E_NOINTERFACE when no tab has the id.
  STDMETHOD(FindTab)(LPCWSTR tabId, YzITab** tab) = 0;
  STDMETHOD(FindGroup)(LPCWSTR groupId, YzITabGroup** group) = 0;
  STDMETHOD(NewTab)(YzITab** tab) = 0;
  STDMETHOD(CloneTab)(YzITab* tab, YzITab** clone) = 0;
  STDMETHOD(DeleteTab)(YzITab* tab) = 0;
  STDMETHOD(GetTabCount)(INT* count) = 0;
  STDMETHOD(GetTabAt)(INT index, YzITab** tab) = 0;
  STDMETHOD(GetActiveTab)(YzITab** tab) = 0;
  STDMETHOD(ActivateTab)(YzITab* tab) = 0;
  STDMETHOD(GetCurrentGroup)(YzITabGroup** group) = 0;
  STDMETHOD(RemoveGroup)(YzITabGroup* group) = 0;
  STDMETHOD(GetGroupCount)(INT* count) = 0;
  STDMETHOD(GetGroupIndex)(YzITabGroup* group, INT* index) = 0;
  STDMETHOD(SetGroupIndex)(YzITabGroup* group, INT index) = 0;
  STDMETHOD(GetGroup)(INT index, YzITabGroup** group) = 0;
  STDMETHOD(GetCurrentGroupOrFirst)(YzITabGroup** group) = 0;
  STDMETHOD(GetActiveGroup)(YzITabGroup** group) = 0;
  STDMETHOD(GetActiveGroupTab)(YzITab** tab) = 0;
  STDMETHOD(SetCurrentGroup)(YzITabGroup* group) = 0;
  // The target group, else the current group (or the first).
  STDMETHOD(GetTargetGroup)(YzITabGroup** group) = 0;
  STDMETHOD(SetTargetGroup)(YzITabGroup* group) = 0;
  STDMETHOD(GetDefaultGroup)(YzITabGroup** group) = 0;
  STDMETHOD(GetPlaceholderTab)(YzITab** tab) = 0;
  STDMETHOD(GetTabController)(IUnknown** controller) = 0;
  STDMETHOD(SetBrowserSource)(IUnknown* source) = 0;
  STDMETHOD(GetCabinetTab)(YzITab** tab) = 0;
};
TW_DECLARE_INTERFACE_ID(YzITabManager, "A2D606F2-EE0F-401E-AE87-7BD5E5174F40")
