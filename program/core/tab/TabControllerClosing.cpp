// Closing tabs and groups in two phases (marked, then deleted once the delayed loader has let
// go of their browsers), the next active tab by activation stamp, and the new tab of a group
// that was emptied. UI thread.
#include <algorithm>

#include "TabController.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzITaskService.h"

namespace tab {
namespace {

ULONGLONG ZOrderOf(YzITab* tab) { return ParseUnsigned(TabText(tab, u"z-order")); }

std::vector<ComPtr<YzITabGroup>> GroupsOf(const std::vector<ComPtr<TabGroup>>& owned) {
  std::vector<ComPtr<YzITabGroup>> groups;
  for (auto& group : owned) groups.push_back(ComPtr<YzITabGroup>(group.Get()));
  return groups;
}

std::vector<ComPtr<YzITab>> TabsOf(YzITabGroup* group) {
  std::vector<ComPtr<YzITab>> tabs;
  INT count = 0;
  if (!group) return tabs;
  group->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    if (SUCCEEDED(group->GetTab(i, tab.Put())) && tab) tabs.push_back(tab);
  }
  return tabs;
}

}  // namespace

INT TabController::ChooseNextActiveTab(INT index, YzITab* leaving, INT count, YzITabGroup* givenGroup) {
  ComPtr<YzITabGroup> group(givenGroup);
  if (!group && leaving) leaving->GetGroup(group.Put());
  if (!group || count < 2 || (index != -1 && index >= count)) return -1;
  struct Candidate {
    ULONGLONG stamp;
    INT index;
    YzITab* tab;
  };
  std::vector<Candidate> candidates;
  auto tabs = TabsOf(group.Get());
  for (INT i = 0; i < INT(tabs.size()); ++i)
    if (i != index) candidates.push_back({ZOrderOf(tabs[i].Get()), i, tabs[i].Get()});
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.stamp > b.stamp; });
  for (const auto& candidate : candidates) {
    if (candidate.tab == leaving || IsTabClosing(candidate.tab) == 1) continue;
    INT chosen = candidate.index;
    if (index != -1 && chosen >= index) --chosen;
    return chosen;
  }
  return -1;
}

HRESULT TabController::RenumberZOrder(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  if (!owner_) return E_FAIL;
  ComPtr<YzITab> active;
  group->GetActiveTab(active.Put());
  auto tabs = TabsOf(group);
  for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
    SetTabText(it->Get(), u"z-order", owner_->NextZOrder());
    if (it->Get() == active.Get()) break;
  }
  return S_OK;
}

HRESULT TabController::EnsureGroupHasTab(YzITabGroup* group, YzITab** out) {
  if (out) *out = nullptr;
  if (!group) return E_INVALIDARG;
  if (!owner_) return E_FAIL;
  if (ParseBoolText(GroupText(group, u"_no_ensure_tab_exists"), false)) return S_FALSE;
  INT live = 0;
  if (SUCCEEDED(group->GetLiveTabCount(&live)) && live > 0) return S_OK;
  ComPtr<YzITab> tab;
  if (GroupText(group, u"private") != u"true" && FAILED(owner_->TakeReservedTab(tab.Put()))) tab.Reset();
  if (!tab && (FAILED(owner_->NewTab(tab.Put())) || !tab)) return E_FAIL;
  group->AddTab(tab.Get());
  if (ReadBoolSetting(u"client.ClientSetting-OpenBlankWhenNewWindow", false)) {
    SetTabText(tab.Get(), u"uri", u"about:blank");
    SetTabText(tab.Get(), u"title", u"about:blank");
  } else {
    EnsureBrowserExists(tab.Get());
    if (auto browser = BrowserOf(tab.Get())) SetBrowserText(browser.Get(), u"uri", ReadSetting(u"app.tab.home-url"));
  }
  group->SetActiveTab(tab.Get());
  if (out) *out = tab.Detach();
  return S_OK;
}

HRESULT TabController::MarkTabClosing(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  if (IsCloseProtected(tab) == 1) return E_ABORT;
  return SetTabText(tab, u"status-delay-closing", u"closing");
}

HRESULT TabController::ReleaseTab(YzITab* tab) {
  if (!tab || !owner_) return E_INVALIDARG;
  ComPtr<YzITab> keep(tab);
  bool kept = false;
  ComPtr<YzITabGroup> group;
  if (SUCCEEDED(tab->GetGroup(group.Put())) && group && owner_->HasGroup(group.Get()))
    kept = group->RemoveTab(tab) == E_ABORT;
  UnloadTab(tab);
  UnregisterTabBrowser(tab);
  if (!kept) owner_->RemoveFromTabList(tab);
  return S_OK;
}

HRESULT TabController::FinishTabClose(YzITabGroup* group, LPCWSTR name) {
  auto parameters = MakeParameters({{u"event", name}, {u"timing", u"after"}, {u"group-id", IdOf(group)}});
  FireNow(u"TabController.Notify.StatusChanged", parameters.Get());
  DeleteClosingTabs(group, false);
  return S_OK;
}

void TabController::DeleteClosingTabs(YzITabGroup* group, bool all) {
  if (!group || !owner_) return;
  ComPtr<TabController> self(this);
  auto tabs = TabsOf(group);
  std::vector<ComPtr<YzITab>> collected;
  for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
    if (!all && IsTabClosing(it->Get()) != 1) continue;
    if (owner_->QueueBrowserUnload(it->Get(), 300) == S_FALSE) collected.push_back(*it);
  }
  // Deleted for good, not only taken out of the group: a tab left in the manager's list would
  // outlive its group and come back at the next shut-down.
  for (auto& tab : collected) ReleaseTab(tab.Get());
  if (all) return;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  std::u16string groupId = IdOf(group);
  // No reference: the controller cancels the task when it goes.
  TabController* controller = this;
  auto task = ComPtr<YzITask>::Adopt(MakeTask([controller, groupId] {
    ComPtr<TabController> self(controller);
    if (!self->owner_) return;
    ComPtr<YzITabGroup> found;
    ComPtr<YzITab> activated;
    if (FAILED(self->owner_->FindGroup(groupId.c_str(), found.Put())) || !found ||
        FAILED(found->GetActivatedTab(activated.Put())) || !activated || self->IsTabClosing(activated.Get()) != 1)
      return;
    INT count = 0;
    found->GetTabCount(&count);
    INT chosen = self->ChooseNextActiveTab(-1, activated.Get(), count, found.Get());
    ComPtr<YzITab> next;
    if (chosen >= 0 && SUCCEEDED(found->GetTab(chosen, next.Put())) && next) found->SetActiveTab(next.Get());
  }));
  if (task) tasks->PostDelayedTask(task.Get(), u"YzTabController.RegisterDelayDeleteTab", 0, false);
}

HRESULT TabController::CloseTargetTabs(LPCWSTR name, const std::function<bool(INT, INT, YzITab*)>& selected,
                                       bool backwards) {
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> target;
  if (!owner_ || FAILED(owner_->GetTargetGroup(group.Put())) || !group) return E_FAIL;
  if (FAILED(group->GetTargetTab(target.Put())) || !target) return E_FAIL;
  INT targetIndex = -1;
  group->GetTabIndex(target.Get(), &targetIndex);
  auto tabs = TabsOf(group.Get());
  auto visit = [&](INT i) {
    if (selected(i, targetIndex, tabs[i].Get())) MarkTabClosing(tabs[i].Get());
  };
  if (backwards)
    for (INT i = INT(tabs.size()) - 1; i >= 0; --i) visit(i);
  else
    for (INT i = 0; i < INT(tabs.size()); ++i) visit(i);
  return FinishTabClose(group.Get(), name);
}

STDMETHODIMP TabController::CloseAllTabExceptTarget() {
  return CloseTargetTabs(u"CloseAllTabExceptTarget", [](INT i, INT target, YzITab*) { return i != target; }, false);
}

STDMETHODIMP TabController::CloseLeftwardTabs() {
  return CloseTargetTabs(u"CloseLeftwardTabs", [](INT i, INT target, YzITab*) { return i < target; }, false);
}

STDMETHODIMP TabController::CloseRightwardTabs() {
  return CloseTargetTabs(u"CloseRightwardTabs", [](INT i, INT target, YzITab*) { return i > target; }, true);
}

STDMETHODIMP TabController::CloseReadTabs() {
  ComPtr<YzITabGroup> group;
  if (!owner_ || FAILED(owner_->GetTargetGroup(group.Put())) || !group) return E_INVALIDARG;
  for (auto& tab : TabsOf(group.Get()))
    if (TabBool(tab.Get(), u"read", false)) MarkTabClosing(tab.Get());
  return FinishTabClose(group.Get(), u"CloseReadTabs");
}

HRESULT TabController::CloseAllTabsOfGroup(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  ComPtr<TabController> self(this);
  bool lock = ParseBoolText(GroupText(group, u"_close_lock"), false);
  group->SetProperty(u"_close_lock", u"true");
  for (auto& tab : TabsOf(group)) {
    if (IsNavigationLocked(tab.Get()) == S_OK) continue;
    SuspendTab(tab.Get());
    group->RemoveTab(tab.Get());
  }
  FinishTabClose(group, u"CloseAllTab");
  group->SetProperty(u"_close_lock", lock ? u"true" : u"false");
  // The group itself stays: whoever asked for the close decides about it.
  return E_ABORT;
}

STDMETHODIMP TabController::CloseAllTab() {
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> target;
  if (!owner_ || FAILED(owner_->GetTargetGroup(group.Put())) || !group) return E_FAIL;
  if (FAILED(group->GetTargetTab(target.Put())) || !target) return E_FAIL;
  return CloseAllTabsOfGroup(group.Get());
}

void TabController::MarkGroupForClose(YzITabGroup* group, bool defaultGroupTabs) {
  ComPtr<YzITabGroup> defaultGroup;
  owner_->GetDefaultGroup(defaultGroup.Put());
  if (GroupHasProtectedTab(group) != 1 && group->SetProperty(u"status-delay-closing", u"closing") != E_ABORT) return;
  if (defaultGroupTabs && group == defaultGroup.Get())
    for (auto& tab : TabsOf(group)) MarkTabClosing(tab.Get());
}

HRESULT TabController::FinishGroupClose(LPCWSTR name) {
  if (!owner_) return E_FAIL;
  ComPtr<TabController> self(this);
  auto parameters = MakeParameters({{u"event", name}, {u"timing", u"after"}});
  FireNow(u"TabController.Notify.StatusChanged", parameters.Get());
  ComPtr<YzITabGroup> defaultGroup;
  owner_->GetDefaultGroup(defaultGroup.Put());
  auto groups = GroupsOf(owner_->Groups());
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    YzITabGroup* group = it->Get();
    if (IsGroupClosing(group) == 1) {
      // A group on its way out gets no new tab for the tabs it loses.
      group->SetProperty(u"_no_ensure_tab_exists", u"true");
      DeleteClosingTabs(group, true);
      owner_->RemoveGroup(group);
    } else if (group == defaultGroup.Get()) {
      DeleteClosingTabs(group, false);
    }
  }
  return S_OK;
}

STDMETHODIMP TabController::CloseAllGroup() {
  if (!owner_) return E_FAIL;
  auto groups = GroupsOf(owner_->Groups());
  for (auto& group : groups) MarkGroupForClose(group.Get(), true);
  return FinishGroupClose(u"CloseAllGroup");
}

STDMETHODIMP TabController::CloseAllGroupExceptTarget() {
  ComPtr<YzITabGroup> target;
  if (!owner_ || FAILED(owner_->GetTargetGroup(target.Put()))) return E_FAIL;
  auto groups = GroupsOf(owner_->Groups());
  for (auto& group : groups)
    if (group.Get() != target.Get()) MarkGroupForClose(group.Get(), true);
  return FinishGroupClose(u"CloseAllGroupExceptTarget");
}

STDMETHODIMP TabController::CloseLeftwardGroups() {
  ComPtr<YzITabGroup> target;
  INT index = -1;
  if (!owner_ || FAILED(owner_->GetTargetGroup(target.Put())) || FAILED(owner_->GetGroupIndex(target.Get(), &index)))
    return E_FAIL;
  auto groups = GroupsOf(owner_->Groups());
  for (INT i = 0; i < index; ++i) MarkGroupForClose(groups[i].Get(), false);
  return FinishGroupClose(u"CloseLeftwardGroups");
}

STDMETHODIMP TabController::CloseRightwardGroups() {
  ComPtr<YzITabGroup> target;
  INT index = -1;
  if (!owner_ || FAILED(owner_->GetTargetGroup(target.Put())) || FAILED(owner_->GetGroupIndex(target.Get(), &index)))
    return E_FAIL;
  auto groups = GroupsOf(owner_->Groups());
  for (INT i = index + 1; i < INT(groups.size()); ++i) MarkGroupForClose(groups[i].Get(), false);
  return FinishGroupClose(u"CloseRightwardGroups");
}

STDMETHODIMP TabController::CloseGroup() {
  ComPtr<YzITabGroup> group;
  if (!owner_ || FAILED(owner_->GetTargetGroup(group.Put())) || !group) return E_FAIL;
  if (IsGroupLocked(group.Get()) == S_OK) return E_ABORT;
  ComPtr<TabController> self(this);
  std::u16string id = IdOf(group.Get());
  auto parameters = MakeParameters({{u"event", u"CloseGroup"}, {u"timing", u"before"}, {u"group-id", id}});
  ComPtr<YzIStringArray> results;
  FireNow(u"TabController.Changed", parameters.Get(), &results);
  if (HasResult(results.Get(), u"cancel")) return E_ABORT;
  HRESULT hr = CloseAllTabsOfGroup(group.Get());
  auto after = MakeParameters({{u"event", u"CloseGroup"}, {u"timing", u"after"}, {u"group-id", id}});
  FireNow(u"TabController.Changed", after.Get());
  return hr;
}

}  // namespace tab
