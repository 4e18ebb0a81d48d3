// "jumplistextension.yx": keeps the task bar's jump list of the browser up to date: the sites
// visited most (from the history), the tabs closed lately and two user tasks. It rebuilds the
// list when the history changes, a tab is deleted, the client has initialised or its on/off
// setting changes, and offers the action "EnableJumpListAction" that switches it. Only NT 6.1
// and later have jump lists; elsewhere every member succeeds and does nothing. Owns the three
// cached collections, its event subscriptions and GraphicResourceService. UI thread.
#pragma once

#include <string>

#include "core_library/EventSubscriptions.h"
#include "core_library/YzIGraphicResourceService.h"
#include "modules/LegacyModule.h"
#include "modules/event_manager/EventManagerModule.h"
#include "ombrixlib/YIPluginKinds.h"
#include "platform/shell/destinationlist.h"

class YIJumpListManager : public YIPlugin {
 public:
  // Bit 0 refills the most-visited category, bit 1 the recently-closed one; a category never
  // built is filled either way.
  virtual HRESULT STDMETHODCALLTYPE Update(UINT flags) = 0;
};
TW_DECLARE_INTERFACE_ID(YIJumpListManager, "E01ED6E6-BFD6-4C26-85B9-DAFD76EB4654")

// The old-interface event that asks for the most-visited category anew; both notifications
// rebuild it.
class YIJumpListRefreshSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnRefresh() = 0;
  virtual bool STDMETHODCALLTYPE OnRefreshAll() = 0;
};
TW_DECLARE_INTERFACE_ID(YIJumpListRefreshSink, "B831D024-63F5-4A8D-B5BB-D7FE568F9952")

class JumpListListener;

// The refresh sink answers as the plain event sink too.
class JumpListManager final
    : public LegacyModule<JumpListManager, ModuleInterface<YIJumpListManager>,
                          tw::AlsoAnswers<NullDispatch<YIJumpListRefreshSink>, __uuidof(YIEventSink)>,
                          NullDispatch<YIActionProvider>> {
 public:
  JumpListManager();

  // One set of start and end hooks for the three interfaces.
  bool STDMETHODCALLTYPE InitializePlugin() override;
  bool STDMETHODCALLTYPE FinalizePlugin() override;
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { LegacyModule::GetPluginGuid(guid); }
  int STDMETHODCALLTYPE GetPluginVersion() override { return LegacyModule::GetPluginVersion(); }

  HRESULT STDMETHODCALLTYPE Update(UINT flags) override;

  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID eventId) override;
  bool STDMETHODCALLTYPE OnRefresh() override { return Update(1) == S_OK; }
  bool STDMETHODCALLTYPE OnRefreshAll() override { return Update(1) == S_OK; }

  int STDMETHODCALLTYPE GetActionCount() override { return 1; }
  YIActionData2* STDMETHODCALLTYPE CreateAction(int index) override;

  // The action's switch: inverts the list's on/off flag, drops the list and rebuilds it when
  // it is on again.
  void ToggleJumpList();
  bool IsJumpListEnabled() const { return enableJumpList_; }

  // The event handlers of the listeners.
  void OnOptionChanged();
  void OnHistoryChanged(const std::u16string& timing);
  void OnTabManagerChanged(const std::u16string& timing, const std::u16string& event);
  void OnClientInitialized();

 private:
  ~JumpListManager() override;

  struct Item {
    std::u16string arguments;
    std::u16string title;
    std::u16string iconPath;
    std::u16string description;
  };

  HRESULT FillMostVisited(IObjectCollection* collection, UINT limit, IObjectArray* removed);
  HRESULT FillRecentlyClosed(IObjectCollection* collection, UINT limit, IObjectArray* removed);
  HRESULT AddItem(IObjectCollection* collection, const Item& item, IObjectArray* removed);
  // The category is appended from its cached collection, which is built anew when asked to or
  // when there is none.
  template <class Fill>
  HRESULT AppendCategory(ICustomDestinationList* list, tw::ComRef<IObjectCollection>& cached, bool refill,
                         LPCWSTR title, Fill fill);
  HRESULT AddUserTasks(ICustomDestinationList* list, IObjectArray* removed);
  std::u16string FaviconPath(const std::u16string& address);
  void DeleteList();

  tw::ComRef<IObjectCollection> mostVisited_;
  tw::ComRef<IObjectCollection> recentlyClosed_;
  tw::ComRef<IObjectCollection> tasks_;
  std::u16string programPath_;
  std::u16string appId_;
  ComPtr<YzIGraphicResourceService> graphics_;
  bool enableJumpList_ = true;
  bool enableMostVisited_ = true;
  bool enableRecentlyClosed_ = true;
  bool enableTasks_ = true;
  ComPtr<EventSubscriptions> subscriptions_;
  // Each listener points back here until the destructor cuts it off.
  tw::ComRef<JumpListListener> listeners_[3];
};
