#include "TabControllerClosing.h"

#include <algorithm>

#include "TabController.h"
#include "TabControllerRegistry.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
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

INT TabCloser::ChooseNextActiveTab(INT index, YzITab* leaving, INT count, YzITabGroup* givenGroup) {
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
    if (candidate.tab == leaving || controller_.IsTabClosing(candidate.tab) == 1) continue;
    INT chosen = candidate.index;
    if (index != -1 && chosen >= index) --chosen;
    return chosen;
  }
  return -1;
}

HRESULT TabCloser::RenumberZOrder(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  if (!controller_.Owner()) return E_FAIL;
  ComPtr<YzITab> active;
  group->GetActiveTab(active.Put());
  auto tabs = TabsOf(group);
  for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
    SetTabText(it->Get(), u"z-order", controller_.Owner()->NextZOrder());
    if (it->Get() == active.Get()) break;
  }
  return S_OK;
}

HRESULT TabCloser::EnsureGroupHasTab(YzITabGroup* group, YzITab** out) {
  if (out) *out = nullptr;
  if (!group) return E_INVALIDARG;
  if (!controller_.Owner()) return E_FAIL;
  if (ParseBoolText(GroupText(group, u"_no_ensure_tab_exists"), false)) return S_FALSE;
  INT live = 0;
  if (SUCCEEDED(group->GetLiveTabCount(&live)) && live > 0) return S_OK;
  ComPtr<YzITab> tab;
  if (GroupText(group, u"private") != u"true" && FAILED(controller_.Owner()->Reserve().TakeReservedTab(tab.Put()))) tab.Reset();
  if (!tab && (FAILED(controller_.Owner()->NewTab(tab.Put())) || !tab)) return E_FAIL;
  group->AddTab(tab.Get());
  if (ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                      u"client.ClientSetting-OpenBlankWhenNewWindow", false)) {
    SetTabText(tab.Get(), u"uri", u"about:blank");
    SetTabText(tab.Get(), u"title", u"about:blank");
  } else {
    controller_.Registry().EnsureBrowserExists(tab.Get());
    if (auto browser = BrowserOf(tab.Get()))
      SetBrowserText(browser.Get(), u"uri",
                     ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"app.tab.home-url"));
  }
  group->SetActiveTab(tab.Get());
  if (out) *out = tab.Detach();
  return S_OK;
}

HRESULT TabCloser::MarkTabClosing(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  if (controller_.IsCloseProtected(tab) == 1) return E_ABORT;
  return SetTabText(tab, u"status-delay-closing", u"closing");
}

HRESULT TabCloser::ReleaseTab(YzITab* tab) {
  if (!tab || !controller_.Owner()) return E_INVALIDARG;
  ComPtr<YzITab> keep(tab);
  bool kept = false;
  ComPtr<YzITabGroup> group;
  if (SUCCEEDED(tab->GetGroup(group.Put())) && group && controller_.Owner()->HasGroup(group.Get()))
    kept = group->RemoveTab(tab) == E_ABORT;
  controller_.Registry().UnloadTab(tab);
  controller_.Registry().UnregisterTabBrowser(tab);
  if (!kept) controller_.Owner()->RemoveFromTabList(tab);
  return S_OK;
}

HRESULT TabCloser::FinishTabClose(YzITabGroup* group, LPCWSTR name) {
  auto parameters = MakeParameters({{u"event", name}, {u"timing", u"after"}, {u"group-id", IdOf(group)}});
  FireNow(u"TabController.Notify.StatusChanged", parameters.Get());
  DeleteClosingTabs(group, false);
  return S_OK;
}

void TabCloser::DeleteClosingTabs(YzITabGroup* group, bool all) {
  if (!group || !controller_.Owner()) return;
  ComPtr<TabController> self(&controller_);
  auto tabs = TabsOf(group);
  std::vector<ComPtr<YzITab>> collected;
  for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
    if (!all && controller_.IsTabClosing(it->Get()) != 1) continue;
    if (controller_.Owner()->Loader().QueueBrowserUnload(it->Get(), 300) == S_FALSE) collected.push_back(*it);
  }
  // Deleted for good, not only taken out of the group: a tab left in the manager's list would
  // outlive its group and come back at the next shut-down.
  for (auto& tab : collected) ReleaseTab(tab.Get());
  if (all) return;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  std::u16string groupId = IdOf(group);
  // No reference: the controller cancels the task when it goes.
  auto task = ComPtr<YzITask>::Adopt(MakeTask([this, groupId] { ActivateAfterClose(groupId); }));
  if (task) tasks->PostDelayedTask(task.Get(), u"YzTabController.RegisterDelayDeleteTab", 0, false);
}

void TabCloser::ActivateAfterClose(const std::u16string& groupId) {
  ComPtr<TabController> self(&controller_);
  TabManager* owner = controller_.Owner();
  if (!owner) return;
  ComPtr<YzITabGroup> found;
  ComPtr<YzITab> activated;
  if (FAILED(owner->FindGroup(groupId.c_str(), found.Put())) || !found || FAILED(found->GetActivatedTab(activated.Put())) ||
      !activated || controller_.IsTabClosing(activated.Get()) != 1)
    return;
  INT count = 0;
  found->GetTabCount(&count);
  INT chosen = ChooseNextActiveTab(-1, activated.Get(), count, found.Get());
  ComPtr<YzITab> next;
  if (chosen >= 0 && SUCCEEDED(found->GetTab(chosen, next.Put())) && next) found->SetActiveTab(next.Get());
}

void TabCloser::CancelTasks() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(u"YzTabController.RegisterDelayDeleteTab");
}

HRESULT TabCloser::CloseTargetTabs(LPCWSTR name, const std::function<bool(INT, INT, YzITab*)>& selected,
                                       bool backwards) {
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> target;
  if (!controller_.Owner() || FAILED(controller_.Owner()->GetTargetGroup(group.Put())) || !group) return E_FAIL;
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

HRESULT TabCloser::CloseAllTabExceptTarget() {
  return CloseTargetTabs(u"CloseAllTabExceptTarget", [](INT i, INT target, YzITab*) { return i != target; }, false);
}

HRESULT TabCloser::CloseLeftwardTabs() {
  return CloseTargetTabs(u"CloseLeftwardTabs", [](INT i, INT target, YzITab*) { return i < target; }, false);
}

HRESULT TabCloser::CloseRightwardTabs() {
  return CloseTargetTabs(u"CloseRightwardTabs", [](INT i, INT target, YzITab*) { return i > target; }, true);
}

HRESULT TabCloser::CloseReadTabs() {
  ComPtr<YzITabGroup> group;
  if (!controller_.Owner() || FAILED(controller_.Owner()->GetTargetGroup(group.Put())) || !group) return E_INVALIDARG;
  for (auto& tab : TabsOf(group.Get()))
    if (TabBool(tab.Get(), u"read", false)) MarkTabClosing(tab.Get());
  return FinishTabClose(group.Get(), u"CloseReadTabs");
}

HRESULT TabCloser::CloseAllTabsOfGroup(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  ComPtr<TabController> self(&controller_);
  bool lock = ParseBoolText(GroupText(group, u"_close_lock"), false);
  group->SetProperty(u"_close_lock", u"true");
  for (auto& tab : TabsOf(group)) {
    if (controller_.IsNavigationLocked(tab.Get()) == S_OK) continue;
    controller_.Registry().SuspendTab(tab.Get());
    group->RemoveTab(tab.Get());
  }
  FinishTabClose(group, u"CloseAllTab");
  group->SetProperty(u"_close_lock", lock ? u"true" : u"false");
  // The group itself stays: whoever asked for the close decides about it.
  return E_ABORT;
}

HRESULT TabCloser::CloseAllTab() {
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> target;
  if (!controller_.Owner() || FAILED(controller_.Owner()->GetTargetGroup(group.Put())) || !group) return E_FAIL;
  if (FAILED(group->GetTargetTab(target.Put())) || !target) return E_FAIL;
  return CloseAllTabsOfGroup(group.Get());
}

void TabCloser::MarkGroupForClose(YzITabGroup* group, bool defaultGroupTabs) {
  ComPtr<YzITabGroup> defaultGroup;
  controller_.Owner()->GetDefaultGroup(defaultGroup.Put());
  if (controller_.GroupHasProtectedTab(group) != 1 && group->SetProperty(u"status-delay-closing", u"closing") != E_ABORT) return;
  if (defaultGroupTabs && group == defaultGroup.Get())
    for (auto& tab : TabsOf(group)) MarkTabClosing(tab.Get());
}

HRESULT TabCloser::FinishGroupClose(LPCWSTR name) {
  if (!controller_.Owner()) return E_FAIL;
  ComPtr<TabController> self(&controller_);
  auto parameters = MakeParameters({{u"event", name}, {u"timing", u"after"}});
  FireNow(u"TabController.Notify.StatusChanged", parameters.Get());
  ComPtr<YzITabGroup> defaultGroup;
  controller_.Owner()->GetDefaultGroup(defaultGroup.Put());
  auto groups = GroupsOf(controller_.Owner()->Groups());
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    YzITabGroup* group = it->Get();
    if (controller_.IsGroupClosing(group) == 1) {
      // A group on its way out gets no new tab for the tabs it loses.
      group->SetProperty(u"_no_ensure_tab_exists", u"true");
      DeleteClosingTabs(group, true);
      controller_.Owner()->RemoveGroup(group);
    } else if (group == defaultGroup.Get()) {
      DeleteClosingTabs(group, false);
    }
  }
  return S_OK;
}

HRESULT TabCloser::CloseAllGroup() {
  if (!controller_.Owner()) return E_FAIL;
  auto groups = GroupsOf(controller_.Owner()->Groups());
  for (auto& group : groups) MarkGroupForClose(group.Get(), true);
  return FinishGroupClose(u"CloseAllGroup");
}

HRESULT TabCloser::CloseAllGroupExceptTarget() {
  ComPtr<YzITabGroup> target;
  if (!controller_.Owner() || FAILED(controller_.Owner()->GetTargetGroup(target.Put()))) return E_FAIL;
  auto groups = GroupsOf(controller_.Owner()->Groups());
  for (auto& group : groups)
    if (group.Get() != target.Get()) MarkGroupForClose(group.Get(), true);
  return FinishGroupClose(u"CloseAllGroupExceptTarget");
}

HRESULT TabCloser::CloseLeftwardGroups() {
  ComPtr<YzITabGroup> target;
  INT index = -1;
  if (!controller_.Owner() || FAILED(controller_.Owner()->GetTargetGroup(target.Put())) || FAILED(controller_.Owner()->GetGroupIndex(target.Get(), &index)))
    return E_FAIL;
  auto groups = GroupsOf(controller_.Owner()->Groups());
  for (INT i = 0; i < index; ++i) MarkGroupForClose(groups[i].Get(), false);
  return FinishGroupClose(u"CloseLeftwardGroups");
}

HRESULT TabCloser::CloseRightwardGroups() {
  ComPtr<YzITabGroup> target;
  INT index = -1;
  if (!controller_.Owner() || FAILED(controller_.Owner()->GetTargetGroup(target.Put())) || FAILED(controller_.Owner()->GetGroupIndex(target.Get(), &index)))
    return E_FAIL;
  auto groups = GroupsOf(controller_.Owner()->Groups());
  for (INT i = index + 1; i < INT(groups.size()); ++i) MarkGroupForClose(groups[i].Get(), false);
  return FinishGroupClose(u"CloseRightwardGroups");
}

HRESULT TabCloser::CloseGroup() {
  ComPtr<YzITabGroup> group;
  if (!controller_.Owner() || FAILED(controller_.Owner()->GetTargetGroup(group.Put())) || !group) return E_FAIL;
  if (controller_.IsGroupLocked(group.Get()) == S_OK) return E_ABORT;
  ComPtr<TabController> self(&controller_);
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
