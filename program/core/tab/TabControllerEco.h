// The tab controller's eco mode: the browsers of the tabs used least recently are unloaded, by
// count after a tab got its browser, and one per run of a repeating task while the working set
// is above the warning size. Also the periodic save of the session file. UI thread; the
// repeating tasks hold no reference on the controller, which cancels them when it goes.
#pragma once

#include <optional>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabController;

class TabEcoMode {
 public:
  // While one is open the machine's memory size is read once and kept: a session load asks for
  // the tab count once per restored section, and the size does not change within it. Holds
  // nest; UI thread.
  class MemorySizeHold {
   public:
    explicit MemorySizeHold(TabController* controller);
    ~MemorySizeHold();
    MemorySizeHold(const MemorySizeHold&) = delete;
    MemorySizeHold& operator=(const MemorySizeHold&) = delete;

   private:
    ComPtr<TabController> controller_;  // null when there is none
  };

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
  DWORD TotalMemoryMb();

  TabController& controller_;
  int memoryHolds_ = 0;
  std::optional<DWORD> heldMemoryMb_;
};

}  // namespace tab
