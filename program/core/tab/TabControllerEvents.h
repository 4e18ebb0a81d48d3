// The tab controller's reactions to the client's events: options, close requests, the manager's
// and groups' announcements, the engines' events, the private switch, the end of the client,
// the addresses a second start hands over and multi-open mode. UI thread, inside the firing
// call; the watching tasks hold no reference on the controller, which cancels them when it goes.
#pragma once

#include <string>

#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"

namespace tab {

class TabController;

class TabControllerEvents {
 public:
  explicit TabControllerEvents(TabController& controller);
  TabControllerEvents(const TabControllerEvents&) = delete;
  TabControllerEvents& operator=(const TabControllerEvents&) = delete;

  void Subscribe();
  void Unsubscribe();
  // Cancels the multi-open and Internet option watches.
  void CancelWatches();
  bool BookmarksLoaded() const { return bookmarksLoaded_; }
  bool MultiOpenMode() const { return multiOpen_; }
  const std::u16string& MultiOpenGroupId() const { return multiOpenGroupId_; }
  // A tab's "auto-refresh" and "user-agent-id" reach the tab and its browser.
  HRESULT ApplyTabOption(LPCWSTR tabId, LPCWSTR key, LPCWSTR value);
  bool GroupHasNonBlankTab(YzITabGroup* group);

 private:
  // One announcement of the option and model events: what every branch reads of it.
  struct Announcement;
  HRESULT OnOptionOrTabEvent(LPCWSTR eventId, YzIEvent* event);
  void OnOptionEvent(const std::u16string& id);
  void OnTabCloseAction(const std::u16string& id, const Announcement& announcement);
  HRESULT OnManagerChanged(const Announcement& announcement);
  void OnControllerChanged(const Announcement& announcement);
  void OnTabChanged(const Announcement& announcement);
  HRESULT OnGroupChangedEvent(YzIEvent* event);
  void OnGroupChanged(const Announcement& announcement);
  HRESULT OnBrowserChanged(YzIEvent* event);
  HRESULT OnBrowserDestroy(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnExecuteJavascript(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnWidgetActivate(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnGetBrowserCount(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnChangeTabOrderActiveBack(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnCloseTabSegment(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnMoveGroup(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnTogglePrivate(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnInternetOptionTrident(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnEngineDead(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnEngineRestart(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientClosing(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnClientFinalize(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnSetMultiOpenMode(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnIsMultiOpenMode(LPCWSTR eventId, YzIEvent* event);
  void WatchMultiOpen();
  void WatchInternetOption(const std::u16string& tabId);
  void OpenCopyDataUris(const std::u16string& uris);

  TabController& controller_;
  ComPtr<EventSubscriptions> subscriptions_;
  bool bookmarksLoaded_ = false;
  std::u16string rememberedDefaultEngine_;
  bool multiOpen_ = false;
  bool multiOpenWatch_ = false;
  std::u16string multiOpenGroupId_;
  UINT internetOptionBusy_ = 0;
};

}  // namespace tab
