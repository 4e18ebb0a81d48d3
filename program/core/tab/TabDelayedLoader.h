// The tab manager's delayed browser loader: tabs waiting to get or lose their page, each after
// its delay from the last change, run one at a time from a repeating task so that a restored
// session of many tabs does not start all its pages at once. Part of TabManager, which owns it.
// UI thread, but for the queue, which is under its lock.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core_library/YzITabModel.h"

namespace tab {

class TabManager;

class DelayedBrowserLoader {
 public:
  explicit DelayedBrowserLoader(TabManager& owner) : owner_(owner) {}
  DelayedBrowserLoader(const DelayedBrowserLoader&) = delete;
  DelayedBrowserLoader& operator=(const DelayedBrowserLoader&) = delete;

  struct Entry {
    bool load;
    std::u16string tabId;
    UINT delayMs;
  };

  // Queues a tab of the manager to get (`load`) or lose its browser; S_FALSE when the loader is
  // off, the manager closed or the tab is already so. A tab queued for the other change is
  // moved behind the rest; beyond the eco mode's tab count the oldest loads are dropped.
  HRESULT AddDelayBrowserLoader(YzITab* tab, UINT delayMs, bool load);
  HRESULT QueueBrowserLoad(YzITab* tab, UINT delayMs) { return QueueBrowserChange(tab, delayMs, true); }
  HRESULT QueueBrowserUnload(YzITab* tab, UINT delayMs) { return QueueBrowserChange(tab, delayMs, false); }
  HRESULT QueueBrowserChange(YzITab* tab, UINT delayMs, bool load);
  HRESULT DropQueuedLoads();
  // The task's step: the first entry whose delay has passed.
  void RunDelayBrowserLoader();
  // Off while a session loads, which queues its own tabs.
  void SetOn(bool on) { on_ = on; }
  bool IsOn() const { return on_; }
  std::vector<Entry> QueuedEntries() const;
  // The manager shuts down: the task goes.
  void Cancel();

 private:
  TabManager& owner_;
  bool on_ = true;
  mutable std::mutex lock_;
  std::deque<Entry> queue_;  // under lock_
  DWORD stamp_ = 0;          // under lock_: when the queue last changed or ran
};

}  // namespace tab
