// Gives the active tab's page the keyboard focus once its browser exists and the user is not
// typing elsewhere: a 20 ms thread timer retries until the tab is still its group's active
// tab, the main window is in front and holds the focus itself. Remembers the tab that last got
// the focus and tells its browser to let go when another takes over. One per tab controller;
// UI thread; holds a reference of the pending tab.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabManager;
class TabController;

class TabFocusManager {
 public:
  TabFocusManager(TabManager* manager, TabController* controller);
  virtual ~TabFocusManager();
  TabFocusManager(const TabFocusManager&) = delete;
  TabFocusManager& operator=(const TabFocusManager&) = delete;

  virtual HRESULT SetFocusedTab(YzITab* tab);
  virtual HRESULT RequestFocus(YzITab* tab);
  virtual HRESULT GetPendingTab(YzITab** tab);
  virtual HRESULT GetFocusedTab(YzITab** tab);
  void Cancel();
  // One timer tick; the timer procedure runs it on the registered instance.
  HRESULT Tick();
  UINT RetryCount() const { return retries_; }
  bool TimerRunning() const { return timer_ != 0; }

 private:
  void KillFocusTimer();

  TabManager* manager_;
  TabController* controller_;
  UINT_PTR timer_ = 0;
  ComPtr<YzITab> pending_;
  std::u16string focusedId_;
  UINT retries_ = 0;
};

}  // namespace tab
