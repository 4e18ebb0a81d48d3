// The tab controller's stepping: the tab before or after the target tab by position or by
// creation, wrapping at either end, and the group before or after the current one. UI thread.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabController;

class TabSelection {
 public:
  explicit TabSelection(TabController& controller) : controller_(controller) {}
  TabSelection(const TabSelection&) = delete;
  TabSelection& operator=(const TabSelection&) = delete;

  // The tab of the same group made next after (or before) the tab, wrapping at either end; the
  // tab itself, with S_FALSE, when it is the group's only one.
  HRESULT NeighbourByCreation(YzITab* tab, bool next, YzITab** neighbour);
  HRESULT SelectNeighbour(bool next);
  HRESULT SelectNeighbourByCreation(bool next);
  // Makes the group `step` places from the current one current, wrapping at either end.
  HRESULT SelectGroupBy(int step);

 private:
  TabController& controller_;
};

}  // namespace tab
