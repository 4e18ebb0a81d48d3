// The tab controller's closing of tabs and groups, in two phases: marked, then deleted once the
// delayed loader has let go of their browsers; the next active tab by activation stamp, and the
// new tab of a group that was emptied. UI thread.
#pragma once

#include <functional>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabController;

class TabCloser {
 public:
  explicit TabCloser(TabController& controller) : controller_(controller) {}
  TabCloser(const TabCloser&) = delete;
  TabCloser& operator=(const TabCloser&) = delete;

  HRESULT CloseAllTab();
  HRESULT CloseAllTabExceptTarget();
  HRESULT CloseReadTabs();
  HRESULT CloseLeftwardTabs();
  HRESULT CloseRightwardTabs();
  HRESULT CloseAllGroup();
  HRESULT CloseAllGroupExceptTarget();
  HRESULT CloseLeftwardGroups();
  HRESULT CloseRightwardGroups();
  HRESULT CloseGroup();

  INT ChooseNextActiveTab(INT index, YzITab* closing, INT count, YzITabGroup* group = nullptr);
  HRESULT EnsureGroupHasTab(YzITabGroup* group, YzITab** tab);
  HRESULT MarkTabClosing(YzITab* tab);
  // Takes the tab out of its group, unloads it and deletes it from the manager for good.
  HRESULT ReleaseTab(YzITab* tab);
  // Stamps the group's tabs from the last one up to the active one as the latest activated.
  HRESULT RenumberZOrder(YzITabGroup* group);
  void CancelTasks();

 private:
  HRESULT FinishTabClose(YzITabGroup* group, LPCWSTR name);
  void DeleteClosingTabs(YzITabGroup* group, bool all);
  // The delayed step of a close: a group whose activated tab is closing activates the next one.
  void ActivateAfterClose(const std::u16string& groupId);
  HRESULT CloseAllTabsOfGroup(YzITabGroup* group);
  HRESULT FinishGroupClose(LPCWSTR name);
  void MarkGroupForClose(YzITabGroup* group, bool defaultGroupTabs);
  HRESULT CloseTargetTabs(LPCWSTR name, const std::function<bool(INT index, INT targetIndex, YzITab* tab)>& selected,
                          bool backwards);

  TabController& controller_;
};

}  // namespace tab
