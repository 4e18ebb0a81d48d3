// The tab model's operations object, one per tab manager. It answers the tab controller
// interface and hands each kind of work to the part that owns its state: the browser registry,
// opening addresses and saved tabs, closing, the group actions, stepping tabs and groups, the
// start-up, the reactions to the client's events and eco mode; what is left here reads and
// writes the tabs' and groups' own states (pins, locks, closing marks). UI thread; holds no
// reference on its manager.
#pragma once

#include <memory>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

namespace tab {

class TabManager;
class TabFocusManager;
class TabBrowserRegistry;
class TabOpener;
class SavedTabOpener;
class TabCloser;
class TabGroupActions;
class TabSelection;
class TabStartup;
class TabControllerEvents;
class TabEcoMode;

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

  // The parts, each owning its state; they live as long as the controller.
  TabBrowserRegistry& Registry() { return *registry_; }
  TabOpener& Opener() { return *opener_; }
  SavedTabOpener& SavedTabs() { return *savedTabs_; }
  TabCloser& Closer() { return *closer_; }
  TabGroupActions& GroupActions() { return *groupActions_; }
  TabSelection& Selection() { return *selection_; }
  TabStartup& Startup() { return *startup_; }
  TabControllerEvents& Events() { return *events_; }
  TabEcoMode& Eco() { return *eco_; }
  TabFocusManager* FocusManager() const { return focus_.get(); }
  // Null once the manager has gone; every part asks here instead of keeping its own copy.
  TabManager* Owner() const { return owner_; }
  // The manager is going: nothing may reach it from here on.
  void ForgetOwner();
  // Cancels the delayed work of closing, eco mode and the periodic save.
  void CancelTasks();

  // What the groups and sections call.
  INT ChooseNextActiveTab(INT index, YzITab* closing, INT count, YzITabGroup* group = nullptr);
  HRESULT EnsureGroupHasTab(YzITabGroup* group, YzITab** tab);
  HRESULT MarkTabClosing(YzITab* tab);
  void RequestFocus(YzITab* tab);
  bool BookmarksLoaded() const;

 private:
  friend ComObject;
  explicit TabController(TabManager* owner);
  ~TabController() override;

  // Enters the controller's actions with ActionManager; E_FAIL without it.
  HRESULT RegisterActions();

  TabManager* owner_;
  std::unique_ptr<TabBrowserRegistry> registry_;
  std::unique_ptr<TabOpener> opener_;
  std::unique_ptr<SavedTabOpener> savedTabs_;
  std::unique_ptr<TabCloser> closer_;
  std::unique_ptr<TabGroupActions> groupActions_;
  std::unique_ptr<TabSelection> selection_;
  std::unique_ptr<TabStartup> startup_;
  std::unique_ptr<TabEcoMode> eco_;
  std::unique_ptr<TabFocusManager> focus_;
  // Last: its listeners reach every other part.
  std::unique_ptr<TabControllerEvents> events_;
  INT controllerMode_ = 1;
  INT controllerOption_ = 1;
};

}  // namespace tab
