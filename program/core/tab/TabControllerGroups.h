// The tab controller's group actions: a new group with its first tab, a group found by name,
// renaming a group through an input box, handing a group to the
// bookmark dialog, and the group a new tab goes to while the search-result group is current.
// UI thread.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabController;

class TabGroupActions {
 public:
  explicit TabGroupActions(TabController& controller) : controller_(controller) {}
  TabGroupActions(const TabGroupActions&) = delete;
  TabGroupActions& operator=(const TabGroupActions&) = delete;

  HRESULT CreateGroupWithOptions(YzIStringDictionary* options, YzITabGroup** group);
  HRESULT FindOrCreateGroupByName(LPCWSTR name, YzITabGroup** group);
  HRESULT RenameGroup(YzITabGroup* group);
  HRESULT AddGroupToBookmarks(YzITabGroup* group);
  HRESULT GetGroupForNewTab(YzITabGroup** group);

 private:
  TabController& controller_;
};

}  // namespace tab
