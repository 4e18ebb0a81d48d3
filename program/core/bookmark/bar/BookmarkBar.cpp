/*
 * Connects the bookmark bar to the client's events and decides when it is rebuilt. The constructor
 * subscribes to a few lasting events; once the client is loaded, SwitchManagementMode replaces the
 * subscriptions with the common set plus that of the folder or the OmbrixFS mode. Handlers either
 * rebuild at once or set state_.rebuildPending, which OnGetConstruction answers when the toolbar
 * next asks for its content. The commands and drag handlers are functions defined elsewhere, and
 * state_ is what the drag handlers and Rebuild share.
 */
#include "BookmarkBar.h"

#include "BarCommands.h"
#include "BarDragDrop.h"
#include "BarMenus.h"
#include "BarSupport.h"
#include "BookmarkBarItems.h"
#include "TitleMenuBuilders.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIServices.h"

namespace bookmark_bar {
namespace {

constexpr char16_t kFeedReaderDock[] = u"{57FE1EF6-04CD-4036-A532-30BF1223A7D9}";
// The popup request and the answer to Panel.GetPopupWidget must name the same widget, so both use
// this constant.
constexpr char16_t kPopupWidget[] = u"BookmarkBarWidget-item-0";

// Compares with S_OK, not SUCCEEDED: S_FALSE is a success code too and must not count as visible.
// Without the factory the bar counts as hidden.
bool IsBarVisible() {
  auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  return factory && factory->IsWidgetVisible(kBarWidget) == S_OK;
}

// The parameters' command, with the event's parameters.
template <HRESULT (*Command)(YzIStringDictionary*)>
HRESULT Run(YzIEvent* event) {
  // The command is a template argument, so each Run is a plain function that needs no captured
  // state. The temporary dictionary lives until the command returns; a command must not keep the
  // bare pointer.
  return Command(Parameters(event).Get());
}

}  // namespace

// Sets up what must work before the mode is known. The three listeners kept as members are
// subscribed again at each mode switch; the one for Client.Loaded is not kept, so it goes with the
// first switch.
BookmarkBar::BookmarkBar() : subscriptions_(EventSubscriptions::Make()) {
  modeListener_ = Listener(&BookmarkBar::OnChangeManagement);
  panelListener_ = Listener(&BookmarkBar::OnPanelVisibleChange);
  dockListener_ = Listener(&BookmarkBar::OnDockChanged);
  Add(u"Client.Loaded", &BookmarkBar::OnClientLoaded);
  Add(u"PanelWidget.ChangeBookmarkManagement", modeListener_.Get());
  Add(u"BookmarkPanel.VisibleChage", panelListener_.Get());
  Add(u"YzDockManager.Changed", dockListener_.Get());
  // The toolbar is registered with an empty document, which gives it a place before the first
  // rebuild.
  ComPtr<YzIXmlDocument> empty = NewDocument();
  if (auto bars = PluginByName<YzIBasicToolBarManager>("BasicToolBarManager"); bars && empty)
    bars->RegisterToolBar(kBarWidget, empty.Get());
  // The title menu's bookmark part is ours in both modes.
  client::SetBookmarkFolderItemsBuilder([](YzIXmlElement* element) { BuildBookmarkMenu(element); });
  client::SetBookmarksMenuBuilder([] { BuildBookmarksMenu(); });
}

// The menu builders are withdrawn and the subscriptions removed while the object still exists,
// since the listeners hold a bare pointer to it.
BookmarkBar::~BookmarkBar() {
  client::SetBookmarkFolderItemsBuilder(nullptr);
  client::SetBookmarksMenuBuilder(nullptr);
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP BookmarkBar::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(u"{21a057f0-c16c-11df-bdeb-001ec20a914a}");
  return S_OK;
}

STDMETHODIMP BookmarkBar::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return S_OK;
}

// The listeners hold the bar plainly: the subscriptions go with it.
ComPtr<YzIEventListener> BookmarkBar::Listener(Handler handler) {
  return ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this, handler](LPCWSTR, YzIEvent* event) { return (this->*handler)(event); }));
}

// A null listener or a missing subscription list is passed over in silence.
void BookmarkBar::Add(const char16_t* eventId, YzIEventListener* listener) {
  if (subscriptions_ && listener) subscriptions_->Add(eventId, listener, 0);
}

// Nothing in this class holds the new listener after the call, unlike the three member listeners.
void BookmarkBar::Add(const char16_t* eventId, Handler handler) { Add(eventId, Listener(handler).Get()); }

// Any mode other than "folder", including an empty one, selects the OmbrixFS events. Everything is
// removed first, so switching to the mode already in use does not subscribe handlers twice.
void BookmarkBar::SwitchManagementMode(const std::u16string& mode) {
  if (subscriptions_) subscriptions_->RemoveAll();
  // These must come back after RemoveAll; without the first one the bar could not notice the next
  // change of mode.
  Add(u"PanelWidget.ChangeBookmarkManagement", modeListener_.Get());
  Add(u"BookmarkPanel.VisibleChage", panelListener_.Get());
  Add(u"YzDockManager.Changed", dockListener_.Get());
  RegisterCommonEvents();
  if (mode == u"folder")
    RegisterFolderModeEvents();
  else
    RegisterOmbrixFSModeEvents();
  // Comes last, so the new mode's handlers are in place when the bar is rebuilt.
  RebuildNow();
}

// Subscribes what both modes need. SwitchManagementMode calls it after RemoveAll and before the
// mode's own events.
void BookmarkBar::RegisterCommonEvents() {
  // One listener serves the three events, as they all lead to the same handling.
  ComPtr<YzIEventListener> changed = Listener(&BookmarkBar::OnStoreOrLayoutChanged);
  for (const char16_t* id : {u"BookmarkManagerV3.Update", u"Option.Changed", u"LayoutCustomize.Changed"})
    Add(id, changed.Get());
  Add(u"FaviconManager.Changed", &BookmarkBar::OnFaviconChanged);
  // Takes a plain function pointer, which is enough because these commands need nothing from the
  // bar.
  auto command = [this](const char16_t* id, HRESULT (*run)(YzIEvent*)) {
    Add(id, ComPtr<YzIEventListener>::Adopt(MakeEventListener([run](LPCWSTR, YzIEvent* event) { return run(event); })).Get());
  };
  command(u"BookmarkBar.OpenLink", &Run<OpenLink>);
  command(u"BookmarkBar.DazudUved", &Run<OpenInPopupFrame>);
  command(u"BookmarkBar.OpenAll", &Run<OpenAllItems>);
  Add(u"XmlWidgetPopup.ShowMenu", &BookmarkBar::OnShowMenu);
  Add(u"BasicToolBar.OnGetMenu", &BookmarkBar::OnGetMenu);
  Add(u"XmlWidget.DelayMenu", &BookmarkBar::OnDelayMenu);
  Add(u"Panel.RequestPopup", &BookmarkBar::OnRequestPopup);
  Add(u"Panel.GetPopupWidget", &BookmarkBar::OnGetPopupWidget);
  Add(u"Panel.NotifyState", &BookmarkBar::OnNotifyState);
  Add(u"BookmarkBarWidget.Invalidate", &BookmarkBar::OnInvalidate);
  Add(u"MainWindow.ActiveChanged", &BookmarkBar::OnActiveChanged);
  Add(u"BookmarkBar.ItemEnterLeave", &BookmarkBar::OnItemEnterLeave);
}

// Subscribes the events for editing and dragging store items, used only in the folder mode.
void BookmarkBar::RegisterFolderModeEvents() {
  // Takes a std::function because the drag handlers capture this to reach state_. The listener
  // owns the moved function.
  auto command = [this](const char16_t* id, std::function<HRESULT(YzIEvent*)> run) {
    Add(id, ComPtr<YzIEventListener>::Adopt(
                MakeEventListener([run = std::move(run)](LPCWSTR, YzIEvent* event) { return run(event); }))
                .Get());
  };
  command(u"BookmarkBar.AddToBookmarkBar", [](YzIEvent*) { return AddToBookmarkBar(); });
  command(u"BookmarkBar.OpenFolderItems", &Run<OpenFolderItems>);
  command(u"BookmarkBar.AddFolder", &Run<AddFolder>);
  command(u"BookmarkBar.DeleteItem", &Run<DeleteItem>);
  command(u"BookmarkBar.UpdateRssItem", &Run<UpdateFeed>);
  command(u"BookmarkBar.Rename", &Run<RenameItem>);
  command(u"BookmarkBar.DragEvent", [this](YzIEvent* event) { return OnItemDrag(state_, event); });
  command(u"BookmarkBarWidget.DragEvent", [this](YzIEvent* event) { return OnBarDrag(state_, event); });
  // Dragging within a folder menu does not use the bar's state, unlike the two drag handlers
  // above.
  command(u"BookmarkBar.FolderMenu.DragEvent", [](YzIEvent* event) { return OnFolderMenuDrag(event); });
  Add(u"EnableTabGroup.Change", &BookmarkBar::OnEnableTabGroupChange);
  Add(u"BasicToolBar.OnGetConstruction", &BookmarkBar::OnGetConstruction);
  Add(u"Option.Closed", &BookmarkBar::OnOptionClosed);
  Add(u"Client.Initialized", &BookmarkBar::OnClientInitialized);
  Add(u"PanelWidget.ChangeSortCondition", &BookmarkBar::OnSortConditionChanged);
}

// Subscribes the label bar's events, used in every mode but "folder".
void BookmarkBar::RegisterOmbrixFSModeEvents() {
  auto command = [this](const char16_t* id, std::function<HRESULT(YzIEvent*)> run) {
    Add(id, ComPtr<YzIEventListener>::Adopt(
                MakeEventListener([run = std::move(run)](LPCWSTR, YzIEvent* event) { return run(event); }))
                .Get());
  };
  command(u"OmbrixFSToolBarWidget.Navigate", &Run<OpenOmbrixFSLink>);
  command(u"OmbrixFSToolBarWidget.ToggleFavorite",
          [](YzIEvent* event) { return ToggleFavorite(Text(Parameters(event).Get(), u"item-id")); });
  // Comes on top of the OnShowMenu handler that RegisterCommonEvents adds for the same event; it
  // does not replace it.
  Add(u"XmlWidgetPopup.ShowMenu", &BookmarkBar::OnOmbrixFSShowMenu);
  Add(u"XmlWidgetPopup.DoModal", &BookmarkBar::OnPopupDoModal);
  // The folder mode sends this event straight to OnGetConstruction; here a wrapper also keeps the
  // bar visible.
  Add(u"BasicToolBar.OnGetConstruction", &BookmarkBar::OnOmbrixFSGetConstruction);
  Add(u"OmbrixFSToolBarWidget.ShowRMenu", &BookmarkBar::OnShowItemMenu);
  command(u"OmbrixFSToolBarWidget.DragEvent", [this](YzIEvent* event) { return OnLabelDrag(state_, event); });
  command(u"OmbrixFSToolBarWidget.DragOnWidgetEvent", [this](YzIEvent* event) { return OnLabelBarDrag(state_, event); });
}

// Runs Rebuild now instead of waiting for the next construction request. The mark is set first, so
// Rebuild sees a pending rebuild.
HRESULT BookmarkBar::RebuildNow() {
  state_.rebuildPending = true;
  return Rebuild(state_);
}

HRESULT BookmarkBar::OnClientLoaded(YzIEvent*) {
  SwitchManagementMode(BookmarkFacadeV3::IsOmbrixFSMode() ? u"ombrixfs" : u"folder");
  return S_OK;
}

HRESULT BookmarkBar::OnChangeManagement(YzIEvent* event) {
  // Must come before the switch, which ends in a rebuild: a layout cached under the former mode
  // must not be used there.
  state_.cachedLayout.Reset();
  SwitchManagementMode(Text(Parameters(event).Get(), u"mode"));
  return S_OK;
}

// The outcome of the rebuild is not reported; the event itself counts as handled.
HRESULT BookmarkBar::OnPanelVisibleChange(YzIEvent*) {
  RebuildNow();
  return S_OK;
}

HRESULT BookmarkBar::OnDockChanged(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  if (!parameters) return E_INVALIDARG;
  // Only the feed reader's dock matters, and only once its visibility has changed; the notice sent
  // before the change is ignored.
  if (Text(parameters.Get(), u"event") == u"SetDockVisible" && Text(parameters.Get(), u"timing") == u"after" &&
      Text(parameters.Get(), u"guid") == kFeedReaderDock)
    RebuildNow();
  return S_OK;
}

// Marks first and then asks for an update, so that a construction request made during the update
// already finds the mark. The empty id names no single widget, whereas OnNotifyState names the
// bar.
HRESULT BookmarkBar::OnEnableTabGroupChange(YzIEvent*) {
  state_.rebuildPending = true;
  FireWidgetUpdate(u"", u"");
  return S_OK;
}

// Rebuilds only if something marked the bar since the last request, so repeated requests cost
// little. Several marks in a row lead to one rebuild.
HRESULT BookmarkBar::OnGetConstruction(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  // A null event or one without parameters fails the id test, so AddResult below is reached only
  // with a real event.
  if (Text(parameters.Get(), u"id") != kBarWidget || Text(parameters.Get(), u"timing") != u"before" ||
      !state_.rebuildPending)
    return S_OK;
  // Cleared before the rebuild, so a mark set while it runs survives and is answered by the next
  // request.
  state_.rebuildPending = false;
  const HRESULT rebuilt = Rebuild(state_);
  if (FAILED(rebuilt)) return rebuilt;
  // The answer is added only after a successful rebuild; requests that changed nothing get none.
  return event->AddResult(u"updated");
}

// Handles the bar's own request as the folder mode does, then makes the bar visible. The second
// step also runs for requests about other toolbars or other timings, but not when the rebuild
// failed.
HRESULT BookmarkBar::OnOmbrixFSGetConstruction(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  if (Text(parameters.Get(), u"id") == kBarWidget && Text(parameters.Get(), u"timing") == u"before") {
    const HRESULT answered = OnGetConstruction(event);
    if (FAILED(answered)) return answered;
  }
  auto bars = PluginByName<YzIBasicToolBarManager>("BasicToolBarManager");
  if (!bars) return E_FAIL;
  bars->SetToolBarVisible(kBarWidget, true);
  return S_OK;
}

HRESULT BookmarkBar::OnOptionClosed(YzIEvent*) {
  // Closing the options shows their changes at once without answering a rebuild another event
  // asked for: the next construction request still rebuilds when one was pending.
  const bool pending = state_.rebuildPending;
  Rebuild(state_);
  state_.rebuildPending = pending;
  return S_OK;
}

// Subscribed in the folder mode only. It looks up RssManager without using the result and turns on
// layout caching in state_.
HRESULT BookmarkBar::OnClientInitialized(YzIEvent*) {
  PluginByName<IUnknown>("RssManager");
  state_.layoutCaching = true;
  return S_OK;
}

// The bar is rebuilt first, then the popup named by menu-id is told to update. The result is that
// of the popup event, not of the rebuild.
HRESULT BookmarkBar::OnSortConditionChanged(YzIEvent* event) {
  RebuildNow();
  return FireNow(u"XmlWidgetPopup.Update", {{u"target-id", Text(Parameters(event).Get(), u"menu-id")}});
}

// A hidden bar is neither marked nor updated, so this event costs nothing then.
HRESULT BookmarkBar::OnNotifyState(YzIEvent*) {
  if (!IsBarVisible()) return S_OK;
  state_.rebuildPending = true;
  FireWidgetUpdate(kBarWidget, u"");
  return S_OK;
}

// Only marks; nothing is drawn until the toolbar asks for its content.
HRESULT BookmarkBar::OnInvalidate(YzIEvent*) {
  state_.rebuildPending = true;
  return S_OK;
}

// A missing or odd "active" value counts as inactive. The rebuild waits for the next construction
// request.
HRESULT BookmarkBar::OnActiveChanged(YzIEvent* event) {
  state_.active = Flag(Parameters(event).Get(), u"active", false);
  state_.rebuildPending = true;
  return S_OK;
}

// Sends the request on as Panel.ShowChanged. The event's own dictionary is reused, so its other
// values travel along while these three keys are overwritten.
HRESULT BookmarkBar::OnRequestPopup(YzIEvent* event) {
  if (!IsBarVisible()) return S_OK;
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  if (!parameters) parameters = YziStringDictionary::Create();
  parameters->SetValue(u"event", u"Panel.ShowChanged");
  parameters->SetValue(u"id", kPopupWidget);
  parameters->SetValue(u"window-id", u"MainWindow");
  return FireNow(u"Panel.ShowChanged", parameters.Get());
}

HRESULT BookmarkBar::OnGetPopupWidget(YzIEvent* event) {
  if (!IsBarVisible()) return S_OK;
  return event->AddResult(kPopupWidget);
}

HRESULT BookmarkBar::OnPopupDoModal(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  // Waits until the top-level popup has finished; the end of a nested popup leaves the pending
  // toggles alone. They are applied before the list is cleared, as they would be lost the other
  // way round.
  if (Text(parameters.Get(), u"timing") == u"after" && Text(parameters.Get(), u"top-level") == u"true") {
    ApplyRibbonToggles();
    PendingFavorites().clear();
  }
  return S_OK;
}

// Turns a right click on an item into a request for its menu. Without a store nothing is fired and
// the event still counts as handled.
HRESULT BookmarkBar::OnShowItemMenu(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = Parameters(event);
  auto store = Store();
  if (!store) return S_OK;
  const std::u16string id = Text(parameters.Get(), u"item-id");
  const std::u16string type = StringProperty(store.Get(), id, u"type");
  // An item X of type "item" gives "BreadcrumbTree-X"; any other type, even an empty one, gives
  // "BookmarkTree-X".
  const std::u16string menu = (type == u"item" ? u"BreadcrumbTree-" : u"BookmarkTree-") + id;
  return FireNow(u"OmbrixFSItem.ShowMenu", {{u"window-id", Text(parameters.Get(), u"window-id")},
                                             {u"screen-x", Text(parameters.Get(), u"screen-x")},
                                             {u"screen-y", Text(parameters.Get(), u"screen-y")},
                                             {u"id", menu},
                                             {u"item-type", type}});
}

}  // namespace bookmark_bar

// The cast picks the YzIPlugin base as the way to IUnknown. Detach gives up the reference without
// releasing it, so the caller owns the object and must release it.
IUnknown* CreateBookmarkBar() { return static_cast<YzIPlugin*>(bookmark_bar::BookmarkBar::Make().Detach()); }
