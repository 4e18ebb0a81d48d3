/*
 * Connects events to the label panel: a constant table pairs event ids with handlers, and
 * constructing a LabelPanel subscribes each pair, so that an event reaches its handler together
 * with the panel's state_. Small templates adapt commands of two other signatures to the table's
 * single Handler type. The destructor removes the subscriptions, because the listeners hold a bare
 * pointer to the panel. The public methods forward to free functions of the namespace, and
 * LabelPanelPluginServices subscribes further events that need no panel state.
 */
#include "LabelPanel.h"

#include "BarSupport.h"
#include "LabelCommands.h"
#include "LabelEditing.h"
#include "LabelMenus.h"
#include "LabelTrees.h"
#include "PanelDrops.h"
#include "core_library/CallableAdapters.h"

namespace panel_labels {
namespace {

using Handler = HRESULT (*)(LabelPanelState&, YzIEvent*);

// Handlers that read only the event's parameters.
template <HRESULT (*Command)(YzIStringDictionary*)>
HRESULT WithParameters(LabelPanelState&, YzIEvent* event) {
  // The command is a template argument, so each instance is a plain function that fits Handler. A
  // temporary holds the parameters until the command returns, so a command that needs them longer
  // must take its own reference.
  return Command(bookmark_bar::Parameters(event).Get());
}
template <HRESULT (*Command)(LabelPanelState&, YzIStringDictionary*)>
HRESULT WithStateAndParameters(LabelPanelState& state, YzIEvent* event) {
  return Command(state, bookmark_bar::Parameters(event).Get());
}

HRESULT BookmarksUpdated(LabelPanelState& state, YzIEvent*) { return OnBookmarksUpdated(state); }

// Answers through the event: the page type is added as a result. With no active tab nothing is
// added, yet the call still succeeds.
HRESULT GetActivePage(LabelPanelState& state, YzIEvent* event) {
  const std::u16string page = state.host.ActivePageType();
  if (!page.empty()) event->AddResult(page.c_str());
  return S_OK;
}

struct Subscription {
  const char16_t* eventId;
  Handler handler;
};

// One row may set off another: "BookmarkTreeWidget.Sort" runs OnSort, which fires
// "PanelWidget.ChangeSortCondition" when the setting changed and so reaches
// OnSortConditionChanged. A new row needs the adapter that matches its command's parameters.
const Subscription kSubscriptions[] = {
    {u"TreeTableWidget.DragFeedback", &OnTreeTableDragFeedback},
    {u"TreeTableWidget.DropOnItem", &OnTreeTableDragFeedback},
    {kBookmarkFrameDropEvent, &OnBookmarkTreeFrameDrop},
    {kBreadcrumbFrameDropEvent, &OnBreadcrumbFrameDrop},
    {u"BookmarkTree.OnDropOnItem", &WithParameters<&OnDropOnBookmarkItem>},
    {u"BookmarkManagerV3.Update", &BookmarksUpdated},
    {u"Option.Closed", &BookmarksUpdated},
    {u"FaviconManager.Changed", &WithStateAndParameters<&OnFaviconChanged>},
    {u"Panel.GetActivePage", &GetActivePage},
    {u"BookmarkTree.ItemClicked", &OnItemClicked},
    {u"BookmarkTreeWidget.OpenURL", &WithStateAndParameters<&OnOpenUrl>},
    {u"OmbrixFSItem.ShowMenu", &WithStateAndParameters<&OnShowItemMenu>},
    {u"XmlWidgetPopup.ShowMenu", &WithStateAndParameters<&OnMenuShow>},
    {u"BasicToolBar.OnGetMenu", &WithStateAndParameters<&OnMenuShow>},
    {u"PanelWidget.LabelMenuOpen", &WithParameters<&OnLabelMenuOpen>},
    {u"TreeWidget.SubPanelCellEnter", &WithStateAndParameters<&OnSubPanelCellEnter>},
    {u"TreeWidget.SubPanelCellLeave", &WithStateAndParameters<&OnSubPanelCellLeave>},
    {u"BookmarkTreeWidget.CreateNewLabel", &WithStateAndParameters<&OnCreateNewLabel>},
    {u"BookmarkTreeWidget.FavoriteLabel", &WithStateAndParameters<&OnFavoriteLabel>},
    {u"BookmarkTreeWidget.DeleteItem", &WithStateAndParameters<&OnDeleteItem>},
    {u"BookmarkTreeWidget.MoveItem", &WithParameters<&OnMoveItem>},
    {u"BookmarkTreeWidget.ArchiveItem", &WithParameters<&OnArchiveItem>},
    {u"BookmarkTreeWidget.RenameItem", &WithParameters<&OnRenameItem>},
    {u"BookmarkTreeWidget.ChangeItem", &WithStateAndParameters<&OnChangeItem>},
    {u"BookmarkTreeWidget.Color", &WithParameters<&OnColor>},
    {u"BookmarkTreeWidget.ShowProperty", &WithStateAndParameters<&OnShowProperty>},
    {u"BookmarkTreeWidget.CopyItemToClipboard", &WithParameters<&OnCopyItemToClipboard>},
    {u"BookmarkTreeWidget.ToggleLabel", &WithParameters<&OnToggleLabel>},
    {u"BookmarkTreeWidget.Sort", &WithParameters<&OnSort>},
    {u"PanelWidget.ChangeSortCondition", &WithStateAndParameters<&OnSortConditionChanged>},
    {u"BreadcrumbLabelMenu.Select", &WithStateAndParameters<&OnBreadcrumbLabelSelect>},
};

// Adopt takes over the reference that MakeEventListener returns, so it isn't counted twice.
// Without a subscriptions object or a listener the event is left unsubscribed and no error is
// reported.
void AddListener(EventSubscriptions* subscriptions, const char16_t* eventId,
                 std::function<HRESULT(YzIEvent*)> handler) {
  auto listener = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([handler = std::move(handler)](LPCWSTR, YzIEvent* event) { return handler(event); }));
  if (subscriptions && listener) subscriptions->Add(eventId, listener.Get(), 1);
}

}  // namespace

// The listeners are added in the body, when state_ is already complete; they use it as soon as an
// event arrives.
LabelPanel::LabelPanel(LabelPanelHost& host) : state_(host), subscriptions_(EventSubscriptions::Make()) {
  SubscribeAll();
}

LabelPanel::~LabelPanel() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

void LabelPanel::Add(const char16_t* eventId, Handler handler) {
  // The listeners hold the panel plainly: the subscriptions go with it.
  AddListener(subscriptions_.Get(), eventId, [this, handler](YzIEvent* event) { return handler(state_, event); });
}

void LabelPanel::SubscribeAll() {
  for (TreeTableWidget* tree : {&state_.bookmarkTree, &state_.breadcrumbTree}) {
    tree->SubscribeScrollBarEvents();
    tree->SubscribeDragEvents();
  }
  for (const Subscription& subscription : kSubscriptions) Add(subscription.eventId, subscription.handler);
}

HRESULT LabelPanel::RunBookmarkEditorAction() { return OnBookmarkEditorAction(state_); }

// After a failed rebuild SetSource is not called. Redrawing, selection and scroll position are not
// handled here, unlike in OnSortConditionChanged.
HRESULT LabelPanel::RebuildLabelTree() {
  const HRESULT built = RebuildBookmarkTreeModel(state_);
  if (SUCCEEDED(built)) state_.bookmarkTree.SetSource(state_.bookmarkTreeModel.Get());
  return built;
}

void LabelPanel::OpenWorkTray() { panel_labels::OpenWorkTray(state_); }

// The qualified name is needed: a plain CommitRibbonMarks() would find this member and call itself
// without end.
void LabelPanel::CommitRibbonMarks() { panel_labels::CommitRibbonMarks(); }

void LabelPanel::BuildSubPanelToolbar(YzIXmlElement* parent) { panel_labels::BuildSubPanelToolbar(state_, parent); }

// These lambdas capture nothing, so the listeners depend on no LabelPanel and need none to exist.
LabelPanelPluginServices::LabelPanelPluginServices() : subscriptions_(EventSubscriptions::Make()) {
  AddListener(subscriptions_.Get(), u"Panel.ShowInputBox", [](YzIEvent* event) { return OnShowInputBox(event); });
  AddListener(subscriptions_.Get(), u"PanelWidget.RemoveHistory",
              [](YzIEvent* event) { return OnRemoveHistory(bookmark_bar::Parameters(event).Get()); });
  AddListener(subscriptions_.Get(), u"Panel.OpenBookmarkDialog",
              [](YzIEvent* event) { return OnOpenBookmarkDialog(bookmark_bar::Parameters(event).Get()); });
  AddListener(subscriptions_.Get(), u"Client.Initialized", [](YzIEvent*) { return OnClientInitialized(); });
}

LabelPanelPluginServices::~LabelPanelPluginServices() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

}  // namespace panel_labels
