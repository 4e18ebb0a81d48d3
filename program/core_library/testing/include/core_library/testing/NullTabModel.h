// Tab-model stand-ins for tests: every operation of the tab manager, its tab controller and a
// tab group answers E_NOTIMPL, and a test's class overrides what it plays. Test thread only.
#pragma once

#include "core_library/YzITabModel.h"

namespace core_library::testing {

// Base for a test's tab controller: the derived class overrides the calls its scenario reaches,
// and the rest fail without touching their arguments, so an out-parameter keeps whatever the
// caller put there. A call that falls through leaves no trace but its HRESULT, so code that
// ignores the result goes on unnoticed. The override on each method makes the compiler reject a
// signature that drifts from YzITabController. Nothing here counts references; that is left to the
// deriving class.
class NullTabController : public YzITabController {
 public:
  using ComInterface = YzITabController;
  STDMETHODIMP GetTabBrowser(YzITab*, IUnknown**) override { return E_NOTIMPL; }
  // Takes a number, while FindTabByBrowserId takes a string, so a test that plays both has to keep
  // the two forms of id in step itself.
  STDMETHODIMP FindBrowserById(INT, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP EnsureBrowserExists(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP LoadTabBrowserLater(YzITab*, INT) override { return E_NOTIMPL; }
  STDMETHODIMP UnloadTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP SuspendTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP ReservedCheck(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP NewGroupWithTab(YzITab*, LPCWSTR, YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP CreateTab(YzIStringDictionary*, YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP OpenUriDefault(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP OpenUri(LPCWSTR, YzITabGroup*, YzIStringDictionary*, YzITab**) override { return E_NOTIMPL; }
  // OpenTabs, at the end of the class, differs by one more BOOL. Overriding one leaves the other
  // failing, so a test whose code may take either path needs both.
  STDMETHODIMP OpenTabsAnnounced(YzITabGroup*, YzIArray*, INT) override { return E_NOTIMPL; }
  STDMETHODIMP FindTabByBrowserId(LPCWSTR, YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPreviousCreatedTab(YzITab*, YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP GetNextCreatedTab(YzITab*, YzITab**) override { return E_NOTIMPL; }
  // From here to CloseGroup the commands carry no argument. An override has to find the tab or
  // group it acts on in the test class's own state.
  STDMETHODIMP CloseAllTab() override { return E_NOTIMPL; }
  STDMETHODIMP CloseAllTabExceptTarget() override { return E_NOTIMPL; }
  STDMETHODIMP CloseReadTabs() override { return E_NOTIMPL; }
  STDMETHODIMP CloseLeftwardTabs() override { return E_NOTIMPL; }
  STDMETHODIMP CloseRightwardTabs() override { return E_NOTIMPL; }
  STDMETHODIMP SelectPreviousTab() override { return E_NOTIMPL; }
  STDMETHODIMP SelectNextTab() override { return E_NOTIMPL; }
  STDMETHODIMP SelectPreviousCreatedTab() override { return E_NOTIMPL; }
  STDMETHODIMP SelectNextCreatedTab() override { return E_NOTIMPL; }
  STDMETHODIMP CloseAllGroup() override { return E_NOTIMPL; }
  STDMETHODIMP CloseAllGroupExceptTarget() override { return E_NOTIMPL; }
  STDMETHODIMP CloseLeftwardGroups() override { return E_NOTIMPL; }
  STDMETHODIMP CloseRightwardGroups() override { return E_NOTIMPL; }
  STDMETHODIMP SelectPreviousGroup() override { return E_NOTIMPL; }
  STDMETHODIMP SelectNextGroup() override { return E_NOTIMPL; }
  STDMETHODIMP CloseGroup() override { return E_NOTIMPL; }
  STDMETHODIMP CreateGroup(YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP CreateGroupWithOptions(YzIStringDictionary*, YzITabGroup**) override { return E_NOTIMPL; }
  // Creates nothing here: a caller asking for a named group gets an error and an unwritten
  // pointer, not a new group.
  STDMETHODIMP FindOrCreateGroupByName(LPCWSTR, YzITabGroup**) override { return E_NOTIMPL; }
  // With no out-parameter, the answer to such a yes/no question is the HRESULT itself. E_NOTIMPL
  // is neither S_OK nor S_FALSE: code that compares with S_OK reads it as no, while code that
  // compares with S_FALSE does not see a no. Override it whenever the tested path depends on the
  // answer.
  STDMETHODIMP IsTabPinned(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP SetTabPinned(YzITab*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP IsTabIconized(YzITab*) override { return E_NOTIMPL; }
  // Has no BOOL, unlike SetTabPinned, so an override cannot tell from the arguments whether the
  // state is to be turned on or off.
  STDMETHODIMP SetTabIconized(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP ReservedQuery(IUnknown*, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP ReservedNotify(IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ReservedQuery2(IUnknown*, INT*) override { return E_NOTIMPL; }
  // The Is, Check and Set forms do not call each other here, for tabs or for groups. A test that
  // plays a locked tab overrides each form its code may ask.
  STDMETHODIMP IsNavigationLocked(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP CheckNavigationLock(YzITab*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP SetNavigationLock(YzITab*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP IsGroupLocked(YzITabGroup*) override { return E_NOTIMPL; }
  STDMETHODIMP CheckGroupLock(YzITabGroup*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP SetGroupLock(YzITabGroup*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetDelayLoading(YzITab*, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP IsTabClosing(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP IsGroupClosing(YzITabGroup*) override { return E_NOTIMPL; }
  STDMETHODIMP IsCloseProtected(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP GroupHasProtectedTab(YzITabGroup*) override { return E_NOTIMPL; }
  STDMETHODIMP RenameGroup(YzITabGroup*) override { return E_NOTIMPL; }
  STDMETHODIMP AddGroupToBookmarks(YzITabGroup*) override { return E_NOTIMPL; }
  STDMETHODIMP GetRecentlyClosedList(YzIArray**) override { return E_NOTIMPL; }
  // No field stands behind the mode or the option: a value given to SetControllerMode is dropped,
  // and a later GetControllerMode still fails. A round trip needs both overrides and a member to
  // hold the value.
  STDMETHODIMP GetControllerMode(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetControllerMode(INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetControllerOption(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetControllerOption(INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetGroupForNewTab(YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP OpenTabs(YzITabGroup*, YzIArray*, INT, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP IsNormalTab(YzITab*) override { return E_NOTIMPL; }
};

class NullTabManager : public YzITabManager {
 public:
  using ComInterface = YzITabManager;
  STDMETHODIMP FindTab(LPCWSTR, YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP FindGroup(LPCWSTR, YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP NewTab(YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP CloneTab(YzITab*, YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteTab(YzITab*) override { return E_NOTIMPL; }
  // Leaves the INT unwritten, so a caller that skips the result loops on whatever its variable
  // held. Override it together with GetTabAt, so that the count and the indexes that answer agree.
  STDMETHODIMP GetTabCount(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTabAt(INT, YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActiveTab(YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP ActivateTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP GetCurrentGroup(YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveGroup(YzITabGroup*) override { return E_NOTIMPL; }
  STDMETHODIMP GetGroupCount(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetGroupIndex(YzITabGroup*, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetGroupIndex(YzITabGroup*, INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetGroup(INT, YzITabGroup**) override { return E_NOTIMPL; }
  // Does not fall back on GetCurrentGroup or GetGroup here. The current, active, target and
  // default groups are separate questions, and overriding one changes no other.
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActiveGroup(YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActiveGroupTab(YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP SetCurrentGroup(YzITabGroup*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTargetGroup(YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP SetTargetGroup(YzITabGroup*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDefaultGroup(YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPlaceholderTab(YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP GetTabController(YzITabController**) override { return E_NOTIMPL; }
  STDMETHODIMP SetBrowserSource(IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP GetCabinetTab(YzITab**) override { return E_NOTIMPL; }
};

// Base for a test's tab. It stores nothing, so a browser passed to SetBrowser is neither kept nor
// returned by GetBrowser, and GetGroup does not know of a group that the tab was added to.
class NullTab : public YzITab {
 public:
  using ComInterface = YzITab;
  STDMETHODIMP GetId(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetGroup(YzITabGroup**) override { return E_NOTIMPL; }
  STDMETHODIMP GetBrowser(YzIBrowser**) override { return E_NOTIMPL; }
  STDMETHODIMP SetBrowser(YzIBrowser*) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved(IUnknown**) override { return E_NOTIMPL; }
  // Tab properties travel as YzIVariant objects and group properties as strings, so an override
  // written for NullTab does not fit NullTabGroup.
  STDMETHODIMP GetProperty(LPCWSTR, YzIVariant**) override { return E_NOTIMPL; }
  STDMETHODIMP SetProperty(LPCWSTR, YzIVariant*) override { return E_NOTIMPL; }
  STDMETHODIMP GetSection(YzITabSection**) override { return E_NOTIMPL; }
};

// Base for a test's tab group. It has no list behind it: AddTab keeps neither the tab nor a
// reference, and GetTabCount fails instead of answering 0, so code under test sees an error, not
// an empty group.
class NullTabGroup : public YzITabGroup {
 public:
  using ComInterface = YzITabGroup;
  STDMETHODIMP GetId(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP SetProperty(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP AddTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP AddTabAfterActive(YzITab*, INT) override { return E_NOTIMPL; }
  STDMETHODIMP InsertTabAt(INT, YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTabCount(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetLiveTabCount(INT*) override { return E_NOTIMPL; }
  // Separate from GetActiveTab: an override of SetActiveTab that records its tab affects neither
  // getter until that getter is overridden too.
  STDMETHODIMP GetActivatedTab(YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActiveTab(YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP SetActiveTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTabIndex(YzITab*, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTab(INT, YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP GetTargetTab(YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP SetTargetTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveTabSection(YzITabSection*) override { return E_NOTIMPL; }
  STDMETHODIMP GetSectionCount(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetSection(INT, YzITabSection**) override { return E_NOTIMPL; }
  STDMETHODIMP GetSectionIndex(YzITabSection*, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP AddTabSection(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP AddEmptyTabSection(YzITabSection**) override { return E_NOTIMPL; }
  STDMETHODIMP InsertTabSection(INT, YzITab*) override { return E_NOTIMPL; }
  // The index comes last here but first in InsertTabAt and InsertTabSection.
  STDMETHODIMP MoveTab(YzITab*, YzITabSection*, INT) override { return E_NOTIMPL; }
  STDMETHODIMP FindSectionOf(YzITab*, YzITabSection**) override { return E_NOTIMPL; }
  // Has the same parameters as InsertTabSection, so the compiler cannot tell when a test overrides
  // the wrong one of the two.
  STDMETHODIMP InsertTabSection2(INT, YzITab*) override { return E_NOTIMPL; }
};

}  // namespace core_library::testing
