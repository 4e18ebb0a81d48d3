// The tab manager's reserved tabs: tabs made ahead with a blank page already in the engine, so
// that a new tab shows at once; a taken one is replaced a moment later. Part of TabManager,
// which owns it. UI thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Tab.h"

namespace tab {

class TabManager;

class ReservedTabs {
 public:
  explicit ReservedTabs(TabManager& owner) : owner_(owner) {}
  ReservedTabs(const ReservedTabs&) = delete;
  ReservedTabs& operator=(const ReservedTabs&) = delete;

  // Makes a reserved tab after the delay (a repeating task until one is ready).
  HRESULT ScheduleReservedTab(UINT delayMs);
  // The task's step: a tab with its browser, kept when the browser came.
  void AddReservedTab();
  // Hands a ready tab to the manager's tab list and schedules its replacement; E_FAIL when none
  // is ready.
  HRESULT TakeReservedTab(YzITab** tab);
  std::size_t ReadyReservedCount() const;
  Tab* Find(const std::u16string& id) const;
  // The engine process went: its reserved tabs are of no use.
  void ReleaseReservedTabs();
  // The manager ends: the tabs forget it and go.
  void Cancel();
  void ForgetOwner();

 private:
  struct Reserved {
    ComPtr<Tab> tab;
    bool ready;
  };
  TabManager& owner_;
  std::vector<Reserved> reserved_;
};

}  // namespace tab
