// The tab controller's start-up: what the window shows first (the restored session, a tab
// backup, the command-line addresses, the home page in every empty group, the first-start
// pages, or a DDE start's time-out tab), the home page setting it follows, and whether the
// start is over. UI thread.
#pragma once

#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabController;

class TabStartup {
 public:
  explicit TabStartup(TabController& controller) : controller_(controller) {}
  TabStartup(const TabStartup&) = delete;
  TabStartup& operator=(const TabStartup&) = delete;

  HRESULT OnClientInitialize(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientInitialized(LPCWSTR eventId, YzIEvent* event);
  void UpdateHomeUrl();
  static std::u16string ResolveNewTabUri(const std::u16string& kind);
  // The client has finished starting: a blank tab opened and activated now takes the focus to
  // the search bar.
  bool IsInitialized() const { return initialized_; }
  // The first tabs are shown: from here on the periodic save may write the session.
  bool StartupDone() const { return startupDone_; }
  // Opens addresses handed to the browser (the command line, another start) as tabs of `group`,
  // in order. Only a page the user is shown loads: the first address may take the blank tab
  // shown now, with `activate` the last opens in front and loads at once, and every other tab
  // waits for its page until it is first shown, as a restored session's tabs do, so that a
  // start with hundreds of addresses does not start hundreds of pages. The tab opened last,
  // if any. Empty addresses are left out (an empty first one keeps the blank tab as it is). UI
  // thread.
  ComPtr<YzITab> OpenAddresses(const std::vector<std::u16string>& addresses, YzITabGroup* group, bool activate);

 private:
  // The addresses another start or the command line handed over, and whether a DDE start did.
  struct Handover {
    ComPtr<YzIStringArray> parameters;
    UINT count = 0;
    bool ddeStart = false;
  };
  static Handover TakeHandover();
  // Copies the named tab backup over the session file; true when the session is to be loaded.
  bool RestoreTabBackup(YzIPropertyService* properties);
  void LoadSession(bool loadSession, bool clearMemoryRestart, YzIPropertyService* properties);
  void OpenHandedOver(const Handover& handover, YzITabGroup* defaultGroup);
  // The address a start-up item names: the target of an Internet shortcut, else the item;
  // empty for a script address, which would run in whatever page is active.
  static std::u16string StartupParameterAddress(const std::u16string& item);
  // A tab at the end of the group that keeps the address until it is first shown.
  ComPtr<YzITab> OpenWaitingTab(const std::u16string& address, YzITabGroup* group);
  bool TakesBlankTab(YzITabGroup* group);
  void ScheduleDdeTimeoutTab(const std::u16string& address);
  void FillEmptyGroups(const std::u16string& emptyGroupUri);
  void ShowFrontTab();

  TabController& controller_;
  bool initialized_ = false;
  bool startupDone_ = false;
};

}  // namespace tab
