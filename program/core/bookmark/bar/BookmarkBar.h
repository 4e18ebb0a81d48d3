// The built-in plug-in "BookmarkBar": it gives the tool bar "BookmarkBarWidget" its buttons
// (the bar folder's items, or the labels of the file-organiser mode), registers the bar's menus
// with XmlWidgetPopup and answers the commands of both. It owns no window: its state is the
// rebuild-pending flag, the cached layout and the drop target; its listeners are in one
// subscriptions object, re-made for the mode at every mode switch. UI thread only; PluginService
// keeps the one object until the services end.
#pragma once

#include <string>

#include "BarContent.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIEventService.h"
#include "platform/com/object.h"

namespace bookmark_bar {

class BookmarkBar final : public tw::ComObject<BookmarkBar, YzIPlugin> {
 public:
  BookmarkBar();

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  // Re-registers the listeners for the mode ("folder", else the file-organiser set) and rebuilds.
  void SwitchManagementMode(const std::u16string& mode);
  const BarState& State() const { return state_; }
  std::size_t SubscriptionCount() const { return subscriptions_ ? subscriptions_->Count() : 0; }

 private:
  using Handler = HRESULT (BookmarkBar::*)(YzIEvent* event);
  ~BookmarkBar() override;

  ComPtr<YzIEventListener> Listener(Handler handler);
  void Add(const char16_t* eventId, YzIEventListener* listener);
  void Add(const char16_t* eventId, Handler handler);
  void RegisterCommonEvents();
  void RegisterFolderModeEvents();
  void RegisterOmbrixFSModeEvents();
  HRESULT RebuildNow();

  HRESULT OnClientLoaded(YzIEvent* event);
  HRESULT OnChangeManagement(YzIEvent* event);
  HRESULT OnPanelVisibleChange(YzIEvent* event);
  HRESULT OnDockChanged(YzIEvent* event);
  HRESULT OnStoreOrLayoutChanged(YzIEvent* event);
  HRESULT OnFaviconChanged(YzIEvent* event);
  HRESULT OnShowMenu(YzIEvent* event);
  HRESULT OnGetMenu(YzIEvent* event);
  HRESULT OnDelayMenu(YzIEvent* event);
  HRESULT OnRequestPopup(YzIEvent* event);
  HRESULT OnGetPopupWidget(YzIEvent* event);
  HRESULT OnNotifyState(YzIEvent* event);
  HRESULT OnInvalidate(YzIEvent* event);
  HRESULT OnActiveChanged(YzIEvent* event);
  HRESULT OnItemEnterLeave(YzIEvent* event);
  HRESULT OnEnableTabGroupChange(YzIEvent* event);
  HRESULT OnGetConstruction(YzIEvent* event);
  HRESULT OnOmbrixFSGetConstruction(YzIEvent* event);
  HRESULT OnOptionClosed(YzIEvent* event);
  HRESULT OnClientInitialized(YzIEvent* event);
  HRESULT OnSortConditionChanged(YzIEvent* event);
  HRESULT OnOmbrixFSShowMenu(YzIEvent* event);
  HRESULT OnPopupDoModal(YzIEvent* event);
  HRESULT OnShowItemMenu(YzIEvent* event);

  ComPtr<EventSubscriptions> subscriptions_;
  ComPtr<YzIEventListener> modeListener_, panelListener_, dockListener_;
  BarState state_;
};

}  // namespace bookmark_bar

IUnknown* CreateBookmarkBar();
