// The tab controller's start-up: what the window shows first (the restored session, a tab
// backup, the command-line addresses, the home page in every empty group, the first-start
// pages, or a DDE start's time-out tab), the home page setting it follows, and whether the
// start is over. UI thread.
#pragma once

#include <string>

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
  bool OpenStartupParameter(const std::u16string& item, YzIStringDictionary* options, YzITabGroup* group, bool& first);
  void ScheduleDdeTimeoutTab(const std::u16string& address);
  void FillEmptyGroups(const std::u16string& emptyGroupUri);
  void ShowFrontTab();

  TabController& controller_;
  bool initialized_ = false;
  bool startupDone_ = false;
};

}  // namespace tab
