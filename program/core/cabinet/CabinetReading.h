// What the cabinet reads as a page the user read: the active tab's page once it has stayed in
// front for five seconds after its main frame loaded, or at once when the user navigates away
// from it before that (the page left, not the one the navigation brought). Private tabs and
// pages that are no web pages are never recorded. A record that changes the order of the top
// sites fires "YzCabinetDataManager.TopSites.Update".
// UI thread only; one read is pending at a time (the task's name cancels the one before).
#pragma once

#include <string>

#include "CabinetStore.h"
#include "CabinetTopSites.h"
#include "core_library/WeakSelf.h"
#include "core_library/YzITabModel.h"

namespace cabinet {

class CabinetReading {
 public:
  CabinetReading(CabinetCollections& store, HostVisitsMap& visits) : store_(store), visits_(visits) {}

  // After the active tab or the current group changed: a read of the active tab's page five
  // seconds from now, or none while its page still loads.
  HRESULT ScheduleRead();
  // The active tab's main frame loaded this page: a read of it five seconds from now. The notice
  // is posted, so the tab may have moved on by the time it comes; the page is the one it names.
  HRESULT ScheduleReadOf(const std::u16string& url, const std::u16string& title);
  // The active tab's browser reports a navigation the user asked for: a read that was still
  // waiting is made now.
  void OnUserNavigate();
  // Records the tab's page at once.
  void Record(YzITab* tab);
  // The program ends: a read whose five seconds are over is made, though its task, behind the
  // close on a busy thread, never ran.
  void RecordDueRead();

  bool ReadPending() const { return pendingReadTick_ != 0; }

 private:
  // The page whose read waits, as it was when its main frame loaded.
  struct Page {
    std::u16string tabId, url, title;
  };

  HRESULT StartWait(Page page);
  // The waiting read is made, unless another tab came to the front meanwhile.
  void ReadIfStillInFront();

  CabinetCollections& store_;
  HostVisitsMap& visits_;
  DWORD pendingReadTick_ = 0;
  Page pendingPage_;
  WeakSelf<CabinetReading> self_{this};
};

}  // namespace cabinet
