// The tab model's interfaces as other components reach them: the tabs, their sections and
// groups, the tab manager (plug-in "TabManager") and its tab controller, the browser manager
// (plug-in "BrowserManager") with its page engines and browser list, and the per-tab browser
// object of the engines. The plug-in framework calls them by slot position, so every
// operation keeps its place, placeholders included.
// UI thread only; reference counts are atomic.
#pragma once

#include "core_library/YzIPageDataManager.h"
#include "core_library/YzIValueObjects.h"
#include "core_library/YzIWidget.h"
#include "platform/com/unknown.h"

class YzIBrowser;
class YzIBrowserEngine;
class YzIBrowserList;
class YzITab;
class YzITabController;
class YzITabGroup;
class YzITabSection;

class YzITab : public IUnknown {
 public:
  STDMETHOD(GetId)(YzIString** id) = 0;
  STDMETHOD(GetGroup)(YzITabGroup** group) = 0;
  // A tab without a browser takes the one its controller registered for it; E_NOINTERFACE
  // once its browser went away.
  STDMETHOD(GetBrowser)(YzIBrowser** browser) = 0;
  STDMETHOD(SetBrowser)(YzIBrowser* browser) = 0;
  STDMETHOD(Reserved)(IUnknown** out) = 0;
  STDMETHOD(GetProperty)(LPCWSTR key, YzIVariant** value) = 0;
  STDMETHOD(SetProperty)(LPCWSTR key, YzIVariant* value) = 0;
  STDMETHOD(GetSection)(YzITabSection** section) = 0;
};
TW_DECLARE_INTERFACE_ID(YzITab, "FACA76DF-5FD0-4FBA-A8F5-9740BAECE278")

// An ordered run of tabs inside one group; tabs are found by object identity.
class YzITabSection : public IUnknown {
 public:
  STDMETHOD(GetId)(YzIString** id) = 0;
  STDMETHOD(GetGroup)(YzITabGroup** group) = 0;
  // S_FALSE when the section already held the tab (announced all the same).
  STDMETHOD(AddTab)(YzITab* tab) = 0;
  // E_INVALIDARG past the count; the count itself appends.
  STDMETHOD(InsertTab)(INT index, YzITab* tab) = 0;
  // E_ABORT when a listener of "TabGroup.Changed" answers "canceled".
  STDMETHOD(RemoveTab)(YzITab* tab) = 0;
  STDMETHOD(GetTabIndex)(YzITab* tab, INT* index) = 0;
  STDMETHOD(ReservedOperation)(IUnknown* first, IUnknown* second) = 0;
  STDMETHOD(GetTabCount)(INT* count) = 0;
  STDMETHOD(GetLiveTabCount)(INT* count) = 0;
  // E_ACCESSDENIED past the count.
  STDMETHOD(GetTab)(INT index, YzITab** tab) = 0;
  STDMETHOD(ContainsTab)(YzITab* tab, bool* contains) = 0;
  STDMETHOD(Serialize)(YzIArray** tabs) = 0;
  // The five display keys: "pos-x", "pos-y", "title", "color", "search-word".
  STDMETHOD(GetSectionData)(YzIStringDictionary** data) = 0;
  STDMETHOD(SetSectionData)(YzIStringDictionary* data) = 0;
  STDMETHOD(GetProperty)(LPCWSTR key, YzIString** value) = 0;
  STDMETHOD(SetProperty)(LPCWSTR key, LPCWSTR value) = 0;
};
TW_DECLARE_INTERFACE_ID(YzITabSection, "38254C9F-7B73-4497-B89C-32846AA95733")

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

// A per-tab browser object that the tab controller ends for good when the tab's registry entry
// goes: it drops its listeners and its browsers, so that the controller's release is its last.
class YzIEndableBrowserObject : public IUnknown {
 public:
  STDMETHOD(EndForGood)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIEndableBrowserObject, "6B0F4C52-2E1D-4D8A-9C51-3A7E0B9D4F21")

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
  STDMETHOD(GetTabController)(YzITabController** controller) = 0;
  STDMETHOD(SetBrowserSource)(IUnknown* source) = 0;
  STDMETHOD(GetCabinetTab)(YzITab** tab) = 0;
};
TW_DECLARE_INTERFACE_ID(YzITabManager, "A2D606F2-EE0F-401E-AE87-7BD5E5174F40")

// The tab model's operations object, made by the tab manager (`GetTabController`). The
// predicates named Is... answer S_OK for yes and S_FALSE for no, except those marked "1 for
// yes", which answer 1 for yes and 0 for no.
class YzITabController : public IUnknown {
 public:
  // The browser object the registry keeps for the tab (the browser source's object).
  STDMETHOD(GetTabBrowser)(YzITab* tab, IUnknown** browserObject) = 0;
  // Always E_INVALIDARG: nothing fills the id table.
  STDMETHOD(FindBrowserById)(INT number, IUnknown** object) = 0;
  STDMETHOD(EnsureBrowserExists)(YzITab* tab) = 0;
  STDMETHOD(LoadTabBrowserLater)(YzITab* tab, INT delayMs) = 0;
  STDMETHOD(UnloadTab)(YzITab* tab) = 0;
  STDMETHOD(SuspendTab)(YzITab* tab) = 0;
  STDMETHOD(ReservedCheck)(IUnknown* first, IUnknown* second) = 0;
  // Group creation is off: E_FAIL.
  STDMETHOD(NewGroupWithTab)(YzITab* tab, LPCWSTR title, YzITabGroup** group) = 0;
  STDMETHOD(CreateTab)(YzIStringDictionary* options, YzITab** tab) = 0;
  STDMETHOD(OpenUriDefault)(LPCWSTR uri) = 0;
  // Group, options and out tab are optional.
  STDMETHOD(OpenUri)(LPCWSTR uri, YzITabGroup* group, YzIStringDictionary* options, YzITab** tab) = 0;
  // Saved tab records (YzIDictionary items); index -1 for no position.
  STDMETHOD(OpenTabsAnnounced)(YzITabGroup* group, YzIArray* tabs, INT index) = 0;
  // E_NOINTERFACE when no tab shows that browser.
  STDMETHOD(FindTabByBrowserId)(LPCWSTR browserId, YzITab** tab) = 0;
  STDMETHOD(GetPreviousCreatedTab)(YzITab* tab, YzITab** previous) = 0;
  STDMETHOD(GetNextCreatedTab)(YzITab* tab, YzITab** next) = 0;
  STDMETHOD(CloseAllTab)() = 0;
  STDMETHOD(CloseAllTabExceptTarget)() = 0;
  STDMETHOD(CloseReadTabs)() = 0;
  STDMETHOD(CloseLeftwardTabs)() = 0;
  STDMETHOD(CloseRightwardTabs)() = 0;
  STDMETHOD(SelectPreviousTab)() = 0;
  STDMETHOD(SelectNextTab)() = 0;
  STDMETHOD(SelectPreviousCreatedTab)() = 0;
  STDMETHOD(SelectNextCreatedTab)() = 0;
  STDMETHOD(CloseAllGroup)() = 0;
  STDMETHOD(CloseAllGroupExceptTarget)() = 0;
  STDMETHOD(CloseLeftwardGroups)() = 0;
  STDMETHOD(CloseRightwardGroups)() = 0;
  STDMETHOD(SelectPreviousGroup)() = 0;
  STDMETHOD(SelectNextGroup)() = 0;
  STDMETHOD(CloseGroup)() = 0;
  STDMETHOD(CreateGroup)(YzITabGroup** group) = 0;
  STDMETHOD(CreateGroupWithOptions)(YzIStringDictionary* options, YzITabGroup** group) = 0;
  STDMETHOD(FindOrCreateGroupByName)(LPCWSTR name, YzITabGroup** group) = 0;
  STDMETHOD(IsTabPinned)(YzITab* tab) = 0;
  STDMETHOD(SetTabPinned)(YzITab* tab, BOOL pinned) = 0;
  STDMETHOD(IsTabIconized)(YzITab* tab) = 0;
  STDMETHOD(SetTabIconized)(YzITab* tab) = 0;
  // Three placeholders: the queries write 0.
  STDMETHOD(ReservedQuery)(IUnknown* value, INT* result) = 0;
  STDMETHOD(ReservedNotify)(IUnknown* value) = 0;
  STDMETHOD(ReservedQuery2)(IUnknown* value, INT* result) = 0;
  STDMETHOD(IsNavigationLocked)(YzITab* tab) = 0;
  // Modes: 1 unlocked, 2 "locked", 4 "lock"; 0x10000 + mode also asks the lock setting.
  STDMETHOD(CheckNavigationLock)(YzITab* tab, DWORD mode) = 0;
  // Modes 1, 2 (or 0x10000), 4, and 0x80000000 to toggle between 2 and 1.
  STDMETHOD(SetNavigationLock)(YzITab* tab, DWORD mode) = 0;
  STDMETHOD(IsGroupLocked)(YzITabGroup* group) = 0;
  STDMETHOD(CheckGroupLock)(YzITabGroup* group, DWORD mode) = 0;
  STDMETHOD(SetGroupLock)(YzITabGroup* group, DWORD mode) = 0;
  // 1 for yes; the out text is optional.
  STDMETHOD(GetDelayLoading)(YzITab* tab, YzIString** state) = 0;
  // 1 for yes.
  STDMETHOD(IsTabClosing)(YzITab* tab) = 0;
  // 1 for yes.
  STDMETHOD(IsGroupClosing)(YzITabGroup* group) = 0;
  // 1 for yes.
  STDMETHOD(IsCloseProtected)(YzITab* tab) = 0;
  // 1 for yes.
  STDMETHOD(GroupHasProtectedTab)(YzITabGroup* group) = 0;
  STDMETHOD(RenameGroup)(YzITabGroup* group) = 0;
  STDMETHOD(AddGroupToBookmarks)(YzITabGroup* group) = 0;
  STDMETHOD(GetRecentlyClosedList)(YzIArray** entries) = 0;
  STDMETHOD(GetControllerMode)(INT* mode) = 0;
  STDMETHOD(SetControllerMode)(INT mode) = 0;
  STDMETHOD(GetControllerOption)(INT* option) = 0;
  STDMETHOD(SetControllerOption)(INT option) = 0;
  STDMETHOD(GetGroupForNewTab)(YzITabGroup** group) = 0;
  STDMETHOD(OpenTabs)(YzITabGroup* group, YzIArray* tabs, INT index, BOOL quiet) = 0;
  // 1 for yes: neither pinned nor iconized.
  STDMETHOD(IsNormalTab)(YzITab* tab) = 0;
};
TW_DECLARE_INTERFACE_ID(YzITabController, "5E5F652F-9EF2-401A-B57C-78E003D9E280")

// The registry of page engines by engine GUID and of live browsers by browser id.
class YzIBrowserManager : public IUnknown {
 public:
  // E_INVALIDARG when the GUID is registered already.
  STDMETHOD(RegisterEngine)(LPCWSTR engineGuid, YzIBrowserEngine* engine) = 0;
  STDMETHOD(UnregisterEngine)(LPCWSTR engineGuid) = 0;
  STDMETHOD(GetEngineGuids)(YzIStringArray** guids) = 0;
  STDMETHOD(GetEngine)(LPCWSTR engineGuid, YzIBrowserEngine** engine) = 0;
  // "auto" or the empty GUID: `client.ClientSetting-DefaultBrowserGuid`, else Trident. A rule
  // of UriAction for the address wins over any GUID.
  STDMETHOD(OpenBrowser)(LPCWSTR engineGuid, LPCWSTR uri, IUnknown* parameter, YzIBrowser** browser) = 0;
  STDMETHOD(GetBrowserList)(YzIBrowserList** list) = 0;
  // Holds no reference: a browser is unregistered before it goes.
  STDMETHOD(RegisterBrowser)(LPCWSTR browserId, YzIBrowser* browser) = 0;
  STDMETHOD(UnregisterBrowser)(LPCWSTR browserId) = 0;
  STDMETHOD(FindBrowser)(LPCWSTR browserId, YzIBrowser** browser) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIBrowserManager, "1ACE7FAD-43D0-4AA0-A055-D50C55B573AA")

// A page engine as BrowserManager holds it under its engine GUID.
class YzIBrowserEngine : public IUnknown {
 public:
  // The kind is the start text ("http://"); the parameter is the engine's own.
  STDMETHOD(CreateBrowser)(LPCWSTR kind, IUnknown* parameter, YzIBrowser** browser) = 0;
  // "downloading" is the one value engines answer.
  STDMETHOD(GetValue)(LPCWSTR name, YzIVariant** value) = 0;
  // Every engine answers E_INVALIDARG.
  STDMETHOD(ReservedOperation)(IUnknown* input, IUnknown** output) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIBrowserEngine, "259D13EF-365F-4EB0-9B67-BB3368E34F6B")

// The pairs of browsers and the legacy browser objects behind them; any thread.
class YzIBrowserList : public IUnknown {
 public:
  STDMETHOD(GetLegacyBrowser)(YzIBrowser* browser, IUnknown** legacy) = 0;
  // S_FALSE and no browser when the pair holds none.
  STDMETHOD(GetBrowserOfLegacy)(IUnknown* legacy, YzIBrowser** browser) = 0;
  STDMETHOD(RebindLegacy)(IUnknown* legacy, YzIBrowser* browser) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIBrowserList, "5D859B5B-F50E-4853-86FD-27090356F0AE")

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

// A browser's "__widget" object: the widget WidgetService holds under the browser id.
using YzIWidgetProvider = YzIWidget;
