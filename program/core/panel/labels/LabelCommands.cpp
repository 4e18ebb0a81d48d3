// Opening bookmarks and labels, row clicks and the open-with-group button.
#include "LabelCommands.h"

#include <ctime>

#include "BarSupport.h"
#include "LabelEditing.h"
#include "LabelSupport.h"
#include "LabelTrees.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITabModel.h"

namespace panel_labels {
namespace {

constexpr char16_t kToolBar[] = u"BookmarkToolBarNoSync";

// Null for a null manager as well as for a failed call, so a caller that has tested the controller
// may also use the manager pointer it passed in.
ComPtr<YzITabController> Controller(YzITabManager* tabs) {
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put()))) controller.Reset();
  return controller;
}

const char16_t* BoolText(bool value) { return value ? u"true" : u"false"; }

// A tab the controller opens from the list: it reads the entries as records of value objects,
// so a dictionary of plain texts would be passed over and no tab made.
ComPtr<YziDictionary> TabEntry(const std::u16string& title, const std::u16string& uri, const std::u16string& individual) {
  auto entry = YziDictionary::Create();
  auto text = [](const std::u16string& value) { return ComPtr<YzIString>::Adopt(YziString::FromStdString(value)); };
  entry->SetValue(u"title", text(title).Get());
  entry->SetValue(u"uri", text(uri).Get());
  entry->SetValue(u"individual", text(individual).Get());
  // Loaded when the tab is first shown.
  entry->SetValue(u"delay-loader", MakeBoolVariant(true).Get());
  return entry;
}

// Empties the sub-panel, which shows the items of the label last clicked.
void EmptySubPanel(LabelPanelState& state) {
  // Layout type 101 is the closed sub-panel; there is nothing on show to empty then, and the items
  // are left as they are.
  if (state.host.GetLayoutType() == 101 || !state.breadcrumbTreeModel) return;
  state.breadcrumbTreeModel->Clear();
  state.breadcrumbTree.SetSource(state.breadcrumbTreeModel.Get());
  state.breadcrumbTree.Refresh(0);
  ClearSubPanelItems(state);
}

void UpdatePanelNow(LabelPanelState& state) {
  state.host.SetLayoutDirty();
  state.bookmarkTree.Refresh(0);
  state.bookmarkTree.RequestUpdate();
  state.host.SetLayoutDirty();
  FireWidgetUpdate(PanelTarget(state), u"", true);
}

// Toggles a folder row. The expansion state is read before it is changed, because that earlier
// value steers the rest: whether children are filled in, which way the tree moves and whether the
// children are revealed.
void ClickFolder(LabelPanelState& state, YzIXmlElement* row, const std::u16string& id, const std::u16string& tag) {
  UpdateOpenWithGroupButton(state, true, tag == u"rssfolder");
  const std::u16string rowName = std::u16string(kBookmarkTreeName) + u"-" + id;
  const bool wasCollapsed = !IsFolderExpanded(rowName);
  if (wasCollapsed) {
    SetFolderExpanded(rowName, true);
    auto store = bookmark_bar::Store();
    // Feed folders get their entries on each expansion, other folders just when the row has no
    // children yet. Type 4 has its labels appended to this row and type 2 gets nothing; the other
    // types, including one that cannot be read and counts as 0, rebuild the whole model.
    if (tag == u"rssfolder") {
      FillFeedEntries(state, id);
      GetFaviconUri(StoreText(store.Get(), id, u"uri"), 1);
    } else if (ChildCountOf(row) == 0) {
      LONGLONG type = 0;
      if (!store || FAILED(store->GetIntProperty(id.c_str(), u"type", &type))) type = 0;
      if (type == 4)
        AppendGroupLabels(row, id);
      else if (type != 2)
        RebuildBookmarkTreeModel(state);
    }
  }
  state.bookmarkTree.ExpandFolder(id, wasCollapsed);
  // Expanding may have added rows or rebuilt the model, so the tree is handed the current one
  // before it is updated.
  if (wasCollapsed) state.bookmarkTree.SetSource(state.bookmarkTreeModel.Get());
  EmptySubPanel(state);
  UpdatePanelNow(state);
  // A collapse is finished here. An expansion goes on to reveal the new children, which needs a
  // second update to show.
  if (!wasCollapsed) return;
  state.bookmarkTree.RevealChildren(row);
  UpdatePanelNow(state);
}

// Toggles the sub-panel for a label: a second click on the label it shows closes it, while another
// label replaces its contents. The closing path applies to display mode 3 alone and is skipped
// when the event carries "keep-open".
HRESULT ClickLabel(LabelPanelState& state, YzIXmlElement* row, YzIEvent* event) {
  CommitRibbonMarks();
  const std::u16string label = Attr(row, u"id");
  // Only a sub-panel that is up closes: once closed otherwise (its own button, "Open all"), the
  // label it showed is still the last one clicked, and a click on it opens it again.
  const bool keepOpen = bookmark_bar::Flag(bookmark_bar::Parameters(event).Get(), u"keep-open", false);
  if (!keepOpen && state.host.GetDisplayMode() == 3 && state.subPanelItemId == label &&
      state.host.GetLayoutType() != 101) {
    state.subPanelItemId.clear();
    state.host.SetLayoutType(101);
    return S_OK;
  }
  ClearSubPanelItems(state);
  state.subPanelItemId = state.subPanelLabelId = label;
  SetBreadcrumbLabel(state, label);
  auto store = bookmark_bar::Store();
  ComPtr<YzIStringArray> items;
  // This read just tests that the label's children are available; the rows themselves come from
  // ItemsOf below.
  if (!store || FAILED(store->GetChildren(label.c_str(), u"_children", items.Put()))) return E_FAIL;
  AddSubPanelItems(state, ItemsOf(store.Get(), label));
  RebuildBreadcrumbTreeModel(state);
  // A sub-panel that is already up keeps its layout type. From the closed type 101, display mode 2
  // opens as 102 and the other modes as 103.
  if (state.host.GetLayoutType() == 101) state.host.SetLayoutType(state.host.GetDisplayMode() == 2 ? 102 : 103);
  event->AddResult(u"no-redraw");
  return S_OK;
}

}  // namespace

// An absent individual setting leaves the option out, whereas an empty one is still passed on as
// empty text. The controller's result is returned, but the tab it hands back is dropped.
HRESULT OpenUriInTab(const std::u16string& uri, const std::optional<std::u16string>& individual, bool newTab,
                     bool reuseBlank) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller = Controller(tabs.Get());
  if (!properties || !controller) return E_FAIL;
  auto options = YziStringDictionary::Create();
  options->SetValue(u"new", BoolText(newTab));
  options->SetValue(u"reuseblank", BoolText(reuseBlank));
  options->SetValue(u"activate",
                    ReadSettingText(properties.Get(), u"client.BookmarkPanelSetting-ActivateNewWindow").c_str());
  if (individual) options->SetValue(u"individual", individual->c_str());
  ComPtr<YzITabGroup> group;
  // A group is looked up for new tabs alone. If that fails, the page is still opened, with a null
  // group.
  if (newTab && FAILED(controller->GetGroupForNewTab(group.Put()))) group.Reset();
  ComPtr<YzITab> tab;
  const HRESULT result = controller->OpenUri(uri.c_str(), group.Get(), options.Get(), tab.Put());
  // The group chosen for the new tab becomes the current one whatever OpenUri returned.
  if (group) tabs->SetCurrentGroup(group.Get());
  return result;
}

HRESULT OpenBookmarkInTab(const std::u16string& itemId, bool newTab, bool reuseBlank) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  const std::u16string uri = StoreText(store.Get(), itemId, u"uri");
  const std::u16string individual = BookmarkFacadeV3::GetIndividualSettings(itemId.c_str());
  // The visit is counted before the page is opened, so a failed open counts too. The time of the
  // last visit is left to the caller.
  BookmarkFacadeV3::IncrementVisitedCount(itemId.c_str());
  return OpenUriInTab(uri, individual, newTab, reuseBlank);
}

// Opens the listed bookmarks as one batch of tabs and records a visit for those that have an
// address. The result is S_OK once a controller is found, whatever OpenTabs answers.
HRESULT OpenItemsInCurrentGroup(const std::vector<std::u16string>& items) {
  auto store = bookmark_bar::Store();
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller = Controller(tabs.Get());
  if (!controller) return E_FAIL;
  ComPtr<YzITabGroup> group;
  INT count = 0;
  // The tab count is later passed to OpenTabs along with the group; it falls back to 0 when there
  // is no group or its tabs cannot be counted.
  if (FAILED(tabs->GetCurrentGroupOrFirst(group.Put())) || !group || FAILED(group->GetTabCount(&count))) count = 0;
  auto array = YziArray::Create();
  std::vector<std::u16string> opened;
  for (const std::u16string& id : items) {
    const std::u16string uri = StoreText(store.Get(), id, u"uri");
    // Bookmarks without an address get neither a tab nor a visit, which is why the opened ids are
    // kept in a list of their own.
    if (uri.empty()) continue;
    array->Add(static_cast<YzIDictionary*>(
        TabEntry(StoreText(store.Get(), id, u"name"), uri, BookmarkFacadeV3::GetIndividualSettings(id.c_str())).Get()));
    opened.push_back(id);
  }
  // One second apart, so that the recorded visits keep the list's order.
  LONGLONG now = LONGLONG(std::time(nullptr));
  // With A, B and C listed, B without an address and the clock at 1000, A is stamped 1000 and C
  // 1001.
  for (const std::u16string& id : opened) {
    BookmarkFacadeV3::UpdateLastVisitedTime(id.c_str(), now++);
    BookmarkFacadeV3::IncrementVisitedCount(id.c_str());
  }
  controller->OpenTabs(group.Get(), array.Get(), count, FALSE);
  return S_OK;
}

// Edits the button in the tool bar's document and registers the bar again. To enable it, the
// folder's row must already be selected, since the command is built from the tree's selection and
// not from an argument.
void UpdateOpenWithGroupButton(LabelPanelState& state, bool enabled, bool isFeed) {
  auto bars = PluginByName<YzIBasicToolBarManager>("BasicToolBarManager");
  ComPtr<YzIXmlDocument> document;
  if (!bars || FAILED(bars->GetToolBarDocument(kToolBar, document.Put())) || !document) return;
  ComPtr<YzIXmlElement> button = FindById(document.Get(), u"OpenWithGroup");
  if (!button) return;
  button->SetBool(308, enabled);
  button->SetBool(360, enabled);
  const std::vector<std::u16string> selected = state.bookmarkTree.GetSelectedIds();
  if (enabled && !selected.empty()) {
    // Drops the 13 characters in front of the item id. The number depends on how row names are
    // built, so a change to the tree's name must be matched here; substr throws on a shorter text.
    // For a feed with the id X the command becomes
    // BookmarkBar.OpenAll({'item-id':'X','type':'rss'}).
    const std::u16string item = selected.front().substr(13);
    button->SetText(593, bookmark_bar::Format(u"BookmarkBar.OpenAll({'item-id':'%s','type':'%s'})",
                                              {item, isFeed ? u"rss" : u"folder"})
                             .c_str());
  } else if (!enabled) {
    button->RemoveAttribute(593);
  }
  // The manager rebuilds a bar when it is registered again.
  bars->RemoveToolBar(kToolBar);
  // The document is still held by this method, so it outlives the removal of the bar and can be
  // registered again.
  bars->RegisterToolBar(kToolBar, document.Get());
}

// Handles a click on a row of either tree: it selects the row, then acts on the row's tag. Clicks
// that arrive while a scroll knob is being dragged are ignored.
HRESULT OnItemClicked(LabelPanelState& state, YzIEvent* event) {
  if (state.bookmarkTree.KnobDragging() || state.breadcrumbTree.KnobDragging()) return S_OK;
  auto parameters = bookmark_bar::Parameters(event);
  const std::u16string windowId = bookmark_bar::Text(parameters.Get(), u"window-id");
  const std::u16string id = bookmark_bar::Text(parameters.Get(), u"target-id");
  const bool forceNewTab = bookmark_bar::Flag(parameters.Get(), u"force-new-tab", false);
  if (id.empty() || !bookmark_bar::Store()) return S_OK;
  ComPtr<YzIXmlElement> row = FindById(state.bookmarkTreeModel.Get(), id);
  // The main tree is searched first, so an id present in both models is treated as a row of the
  // main tree.
  const bool inMain = row.Get() != nullptr;
  if (!row) row = FindById(state.breadcrumbTreeModel.Get(), id);
  TreeTableWidget& tree = inMain ? state.bookmarkTree : state.breadcrumbTree;
  const std::u16string rowName = tree.TreeName() + u"-" + id;
  tree.ClearSelection();
  tree.SelectRow(rowName);
  FireWidgetRedraw(rowName, windowId);
  if (!row) return E_FAIL;
  // The button is switched off for every row found; ClickFolder switches it on again. This has to
  // follow the selection above, which ClickFolder's call reads.
  UpdateOpenWithGroupButton(state, false, false);
  const std::u16string tag = Attr(row.Get(), u"@tagname");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  // Without the property service the click opens a new tab; with it, a missing setting counts as
  // false.
  const bool newTab = forceNewTab || !properties ||
                      ReadSettingFlag(properties.Get(), u"client.BookmarkPanelSetting-CreateNewWindow", false);
  // In the sub-panel a feed opens as a menu instead of expanding. The click's own parameters are
  // reused for the menu event, with the feed's id and a menu id added.
  if (tag == u"rssfolder" && !inMain && parameters) {
    GetFaviconUri(StoreText(bookmark_bar::Store().Get(), id, u"uri"), 1);
    parameters->SetValue(u"id", id.c_str());
    parameters->SetValue(u"menu-id", (u"Bookmarkbar-lmenu-" + id).c_str());
    bookmark_bar::FireNow(u"XmlWidget.MenuOpen", parameters.Get());
  } else if (tag == u"folder" || tag == u"rssfolder") {
    ClickFolder(state, row.Get(), id, tag);
  } else if (tag == u"label") {
    return ClickLabel(state, row.Get(), event);
  } else if (tag == u"rssitem") {
    // A feed entry's address comes from the row and not from the store, and no visit is recorded
    // here.
    OpenUriInTab(Attr(row.Get(), u"uri"), Attr(row.Get(), u"individual"), newTab, true);
  } else if (tag == u"item" && !Attr(row.Get(), u"id").empty()) {
    OpenBookmarkInTab(id, newTab, true);
    BookmarkFacadeV3::UpdateLastVisitedTime(id.c_str(), 0);
  }
  return S_OK;
}

// Opens a group, a label or a single bookmark as the parameters ask. Finding nothing to open is no
// error: the result is S_OK on every path.
HRESULT OnOpenUrl(LabelPanelState& state, YzIStringDictionary* parameters) {
  const std::u16string id = bookmark_bar::Text(parameters, u"bookmark-guid");
  const std::u16string type = bookmark_bar::Text(parameters, u"item-type");
  const std::u16string openType = bookmark_bar::Text(parameters, u"open-type");
  const std::u16string refine = bookmark_bar::Text(parameters, u"refine");
  // Closing comes first and does not depend on anything being opened. Display mode 3 closes just
  // the sub-panel; in the other modes the whole host is hidden if it is shown.
  if (bookmark_bar::Flag(parameters, u"close-panel", false)) {
    if (state.host.GetDisplayMode() == 3)
      state.host.SetLayoutType(101);
    else if (state.host.IsShown())
      state.host.SetShown(false);
  }
  auto store = bookmark_bar::Store();
  if (!store) return S_OK;
  std::vector<std::u16string> items;
  if (type == u"group") {
    // The items of all the group's labels are gathered into one list first, so they open in a
    // single batch with consecutive visit times.
    for (const std::u16string& label : ItemsOf(store.Get(), id)) CollectLabelItems(items, label, refine);
    if (!items.empty()) OpenItemsInCurrentGroup(items);
  } else if (type == u"label") {
    CollectLabelItems(items, id, refine);
    // The excluded labels are applied for a single label on request; the group branch above does
    // not look at "apply-filter".
    if (bookmark_bar::Flag(parameters, u"apply-filter", false)) items = DropExcludedItems(items, state.excludedLabels);
    if (!items.empty()) OpenItemsInCurrentGroup(items);
  } else if (type == u"item" && !StoreText(store.Get(), id, u"uri").empty()) {
    // This choice goes through the batch path with a one-item list, which also stamps the time of
    // the visit; OpenBookmarkInTab counts the visit without stamping it.
    if (openType == u"new-group")
      OpenItemsInCurrentGroup({id});
    else
      OpenBookmarkInTab(id, openType == u"new-tab", true);
  }
  return S_OK;
}

}  // namespace panel_labels
