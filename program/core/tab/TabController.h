// The tab model's operations object, one per tab manager: opens addresses in tabs, keeps the
// tab and group states, the registry that binds each tab to its browser object, the start-up
// and the reactions to the client's events. UI thread; holds no reference on its manager; the
// registry holds references on its tabs and their browser objects.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

namespace tab {

class TabManager;
class TabFocusManager;

// The controller's second face: the periodic snapshot save.
class YzITabControllerSnapshot : public IUnknown {
 public:
  STDMETHOD(SaveSnapshotTask)() = 0;
};

}  // namespace tab
TW_DECLARE_INTERFACE_ID(tab::YzITabControllerSnapshot, "A44107F8-DF69-4A62-9E2D-7671FE01A838")

namespace tab {

class TabController final : public tw::ComObject<TabController, YzITabController, YzITabControllerSnapshot> {
 public:
  static ComPtr<TabController> Create(TabManager* owner);

  // YzITabController
  STDMETHODIMP GetTabBrowser(YzITab* tab, IUnknown** browserObject) override;
  STDMETHODIMP FindBrowserById(INT number, IUnknown** object) override;
  STDMETHODIMP EnsureBrowserExists(YzITab* tab) override;
  STDMETHODIMP LoadTabBrowserLater(YzITab* tab, INT delayMs) override;
  STDMETHODIMP UnloadTab(YzITab* tab) override;
  STDMETHODIMP SuspendTab(YzITab* tab) override;
  STDMETHODIMP ReservedCheck(IUnknown* first, IUnknown* second) override;
  STDMETHODIMP NewGroupWithTab(YzITab* tab, LPCWSTR title, YzITabGroup** group) override;
  STDMETHODIMP CreateTab(YzIStringDictionary* options, YzITab** tab) override;
  STDMETHODIMP OpenUriDefault(LPCWSTR uri) override;
  STDMETHODIMP OpenUri(LPCWSTR uri, YzITabGroup* group, YzIStringDictionary* options, YzITab** tab) override;
  STDMETHODIMP OpenTabsAnnounced(YzITabGroup* group, YzIArray* tabs, INT index) override;
  STDMETHODIMP FindTabByBrowserId(LPCWSTR browserId, YzITab** tab) override;
  STDMETHODIMP GetPreviousCreatedTab(YzITab* tab, YzITab** previous) override;
  STDMETHODIMP GetNextCreatedTab(YzITab* tab, YzITab** next) override;
  STDMETHODIMP CloseAllTab() override;
  STDMETHODIMP CloseAllTabExceptTarget() override;
  STDMETHODIMP CloseReadTabs() override;
  STDMETHODIMP CloseLeftwardTabs() override;
  STDMETHODIMP CloseRightwardTabs() override;
  STDMETHODIMP SelectPreviousTab() override;
  STDMETHODIMP SelectNextTab() override;
  STDMETHODIMP SelectPreviousCreatedTab() override;
  STDMETHODIMP SelectNextCreatedTab() override;
  STDMETHODIMP CloseAllGroup() override;
  STDMETHODIMP CloseAllGroupExceptTarget() override;
  STDMETHODIMP CloseLeftwardGroups() override;
  STDMETHODIMP CloseRightwardGroups() override;
  STDMETHODIMP SelectPreviousGroup() override;
  STDMETHODIMP SelectNextGroup() override;
  STDMETHODIMP CloseGroup() override;
  STDMETHODIMP CreateGroup(YzITabGroup** group) override;
  STDMETHODIMP CreateGroupWithOptions(YzIStringDictionary* options, YzITabGroup** group) override;
  STDMETHODIMP FindOrCreateGroupByName(LPCWSTR name, YzITabGroup** group) override;
  STDMETHODIMP IsTabPinned(YzITab* tab) override;
  STDMETHODIMP SetTabPinned(YzITab* tab, BOOL pinned) override;
  STDMETHODIMP IsTabIconized(YzITab* tab) override;
  STDMETHODIMP SetTabIconized(YzITab* tab) override;
  STDMETHODIMP ReservedQuery(IUnknown* value, INT* result) override;
  STDMETHODIMP ReservedNotify(IUnknown* value) override;
  STDMETHODIMP ReservedQuery2(IUnknown* value, INT* result) override;
  STDMETHODIMP IsNavigationLocked(YzITab* tab) override;
  STDMETHODIMP CheckNavigationLock(YzITab* tab, DWORD mode) override;
  STDMETHODIMP SetNavigationLock(YzITab* tab, DWORD mode) override;
  STDMETHODIMP IsGroupLocked(YzITabGroup* group) override;
  STDMETHODIMP CheckGroupLock(YzITabGroup* group, DWORD mode) override;
  STDMETHODIMP SetGroupLock(YzITabGroup* group, DWORD mode) override;
  STDMETHODIMP GetDelayLoading(YzITab* tab, YzIString** state) override;
  STDMETHODIMP IsTabClosing(YzITab* tab) override;
  STDMETHODIMP IsGroupClosing(YzITabGroup* group) override;
  STDMETHODIMP IsCloseProtected(YzITab* tab) override;
  STDMETHODIMP GroupHasProtectedTab(YzITabGroup* group) override;
  STDMETHODIMP RenameGroup(YzITabGroup* group) override;
  STDMETHODIMP AddGroupToBookmarks(YzITabGroup* group) override;
  STDMETHODIMP GetRecentlyClosedList(YzIArray** entries) override;
  STDMETHODIMP GetControllerMode(INT* mode) override;
  STDMETHODIMP SetControllerMode(INT mode) override;
  STDMETHODIMP GetControllerOption(INT* option) override;
  STDMETHODIMP SetControllerOption(INT option) override;
  STDMETHODIMP GetGroupForNewTab(YzITabGroup** group) override;
  STDMETHODIMP OpenTabs(YzITabGroup* group, YzIArray* tabs, INT index, BOOL quiet) override;
  STDMETHODIMP IsNormalTab(YzITab* tab) override;
  // YzITabControllerSnapshot
  STDMETHODIMP SaveSnapshotTask() override;

  // What OpenTabs hands to each of its steps.
  struct SavedTabContext {
    ComPtr<YzITabGroup> group;
    ComPtr<YzITabSection> section;
    std::u16string targetTabId;
    INT index = -1;
    bool reuse = false;
    std::u16string blankTabId;
    UINT limit = 0;
    UINT browsers = 0;
  };
  void OpenSavedTab(YzIDictionary* record, UINT position, SavedTabContext& context);
  std::u16string GetTabSecurity(YzITab* tab);
  std::u16string GetTabZoomRatio(YzITab* tab);

  // The browser registry.
  void RegisterTabBrowser(YzITab* tab, IUnknown* browserObject);
  void UnregisterTabBrowser(YzITab* tab);
  bool HasRegisteredBrowser(YzITab* tab) const;
  void ReleaseRegistry();
  static void EndBrowserObject(UnknownPtr& browser);

  // Hooks of the closing rules, the focus handling and eco mode.
  INT ChooseNextActiveTab(INT index, YzITab* closing, INT count, YzITabGroup* group = nullptr);
  HRESULT EnsureGroupHasTab(YzITabGroup* group, YzITab** tab);
  HRESULT MarkTabClosing(YzITab* tab);
  HRESULT ReleaseTab(YzITab* tab);
  HRESULT RenumberZOrder(YzITabGroup* group);
  void RequestFocus(YzITab* tab);
  TabFocusManager* FocusManager() const { return focus_.get(); }
  bool BookmarksLoaded() const { return bookmarksLoaded_; }
  void SetBookmarksLoaded() { bookmarksLoaded_ = true; }
  UINT GetEcoModeMaxTabCount();
  void RequestEcoMode();

  // Options and settings.
  void ReadTabDockSettings();
  static INT ParseTabAddPosition(const std::u16string& word, INT current);
  static std::u16string BuildSecurityValue(const std::map<std::u16string, std::u16string>& individual);
  static std::u16string EngineGuidFromIndividual(const std::map<std::u16string, std::u16string>& individual);
  HRESULT ApplyTabOption(LPCWSTR tabId, LPCWSTR key, LPCWSTR value);
  bool IsBlankReusable(YzITab* tab);
  bool IsOldEnoughToReuse(YzITab* tab, YzITabGroup* group);
  static bool IsSiteUpdatesPage(const std::u16string& uri);

  // Start-up.
  HRESULT OnClientInitialize(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientInitialized(LPCWSTR eventId, YzIEvent* event);
  void UpdateHomeUrl();
  static std::u16string ResolveNewTabUri(const std::u16string& kind);
  void UpdateBrowserArea();

  // Event reactions (TabControllerEvents.cpp).
  HRESULT OnOptionOrTabEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnBrowserDestroy(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnExecuteJavascript(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnWidgetActivate(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnGetBrowserCount(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnChangeTabOrderActiveBack(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnCloseTabSegment(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnMoveGroup(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnTogglePrivate(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnInternetOptionTrident(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnEngineDead(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnEngineRestart(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientClosing(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientFinalize(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnSetMultiOpenMode(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnIsMultiOpenMode(LPCWSTR eventId, YzIEvent* event);
  void WatchMultiOpen();
  void WatchInternetOption(const std::u16string& tabId);
  void OpenCopyDataUris(const std::u16string& uris);
  void CancelControllerTasks();
  bool GroupHasNonBlankTab(YzITabGroup* group);
  bool MultiOpenMode() const { return multiOpen_; }
  const std::u16string& MultiOpenGroupId() const { return multiOpenGroupId_; }

  // Eco mode and the periodic save (TabControllerEco.cpp).
  HRESULT EnterEcoMode(bool destroyExtra, bool estimateOnly);
  HRESULT EnterMemoryEcoMode();
  bool IsMemoryBelowWarning();
  void ScheduleMemoryEcoMode();
  void ScheduleSnapshotSave();
  static UINT MemoryEcoModeInterval();
  // Tests replace what the process's working set reads.
  using WorkingSetReader = SIZE_T (*)();
  static void SetWorkingSetReaderForTesting(WorkingSetReader reader);

  INT TabAddPosition() const { return tabAddPosition_; }
  bool IsInitialized() const { return initialized_; }
  bool StartupDone() const { return startupDone_; }
  // The manager is going: nothing may reach it from here on.
  void ForgetOwner();

 private:
  friend ComObject;
  // The work of the operations that other modules call; the operation answers what it throws
  // as an HRESULT.
  HRESULT EnsureBrowserExistsUnguarded(YzITab* tab);
  HRESULT OpenTabsUnguarded(YzITabGroup* givenGroup, YzIArray* tabs, INT index, BOOL quiet);
  HRESULT CreateTabUnguarded(YzIStringDictionary* options, YzITab** tab);
  HRESULT OpenUriUnguarded(LPCWSTR uriText, YzITabGroup* givenGroup, YzIStringDictionary* options, YzITab** out);
  explicit TabController(TabManager* owner);
  ~TabController() override;
  void SubscribeEvents();
  HRESULT OnBrowserChanged(YzIEvent* event);
  void RegisterActions();
  HRESULT BindSourceBrowser(YzITab* tab);
  void FireBrowserChanged(YzITab* tab);
  HRESULT NeighbourByCreation(YzITab* tab, bool next, YzITab** neighbour);
  HRESULT SelectNeighbour(bool next);
  HRESULT SelectNeighbourByCreation(bool next);
  // Makes the group `step` places from the current one current, wrapping at either end.
  HRESULT SelectGroupBy(int step);
  HRESULT SelectGroupNeighbour(bool next);
  // Closing (TabControllerClosing.cpp).
  HRESULT FinishTabClose(YzITabGroup* group, LPCWSTR name);
  void DeleteClosingTabs(YzITabGroup* group, bool all);
  HRESULT CloseAllTabsOfGroup(YzITabGroup* group);
  HRESULT FinishGroupClose(LPCWSTR name);
  void MarkGroupForClose(YzITabGroup* group, bool defaultGroupTabs);
  HRESULT CloseTargetTabs(LPCWSTR name, const std::function<bool(INT index, INT targetIndex, YzITab* tab)>& selected,
                          bool backwards);
  bool OpenStartupParameter(const std::u16string& item, YzIStringDictionary* options, YzITabGroup* group,
                            bool& first);

  TabManager* owner_;
  struct Binding {
    ComPtr<YzITab> tab;
    UnknownPtr browser;
  };
  std::map<YzITab*, Binding> registry_;
  ComPtr<EventSubscriptions> subscriptions_;
  INT tabAddPosition_ = 3;
  INT nextActiveRule_ = 4;
  bool openInNewTab_ = true;
  bool activateNewTab_ = true;
  INT controllerMode_ = 1;
  INT controllerOption_ = 1;
  bool initialized_ = false;
  bool startupDone_ = false;
  bool bookmarksLoaded_ = false;
  std::unique_ptr<TabFocusManager> focus_;
  std::u16string rememberedDefaultEngine_;
  bool multiOpen_ = false;
  bool multiOpenWatch_ = false;
  std::u16string multiOpenGroupId_;
  UINT internetOptionBusy_ = 0;
};

}  // namespace tab
