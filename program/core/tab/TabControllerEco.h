// The tab controller's eco mode: the browsers of the tabs used least recently are unloaded, by
// count after a tab got its browser, and one per run of a repeating task while the working set
// is above the warning size. Also the periodic save of the session file. UI thread; the
// repeating tasks hold no reference on the controller, which cancels them when it goes.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabController;

class TabEcoMode {
 public:
  explicit TabEcoMode(TabController& controller) : controller_(controller) {}
  TabEcoMode(const TabEcoMode&) = delete;
  TabEcoMode& operator=(const TabEcoMode&) = delete;

  // How many tabs keep their browsers: the setting, lowered on a machine with little memory.
  UINT GetEcoModeMaxTabCount();
  // Announces "TabManager.Action.EnterEcoMode" when eco mode is on.
  void RequestEcoMode();
  HRESULT EnterEcoMode(bool destroyExtra, bool estimateOnly);
  HRESULT EnterMemoryEcoMode();
  bool IsMemoryBelowWarning();
  void ScheduleMemoryEcoMode();
  static UINT MemoryEcoModeInterval();
  void ScheduleSnapshotSave();
  HRESULT SaveSnapshotTask();
  // Cancels the eco-mode run and the periodic save.
  void CancelTasks();
  void CancelMemoryEcoMode();

  // Tests replace what the process's working set reads.
  using WorkingSetReader = SIZE_T (*)();
  static void SetWorkingSetReaderForTesting(WorkingSetReader reader);

 private:
  TabController& controller_;
};

}  // namespace tab
