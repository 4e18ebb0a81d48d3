// The rows' context menus, the menus' preparation, a sub-panel row's label menu and hover icons,
// the bookmark-editor action and the panel plug-in's services.
#include "BarMenus.h"
#include "BarSupport.h"
#include "LabelCommands.h"
#include "LabelEditing.h"
#include "LabelMenus.h"
#include "LabelSupport.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/InputBox.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIRssManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace panel_labels {
namespace {

// Chooses, builds and opens the menus of the label panel and answers a few small service events. A
// right click on a row is resolved to an item id and type, a menu id is chosen, and an
// XmlWidget.MenuOpen event asks for the menu; OnMenuShow then sets the checks and enabled states
// before it appears. The two steps share state.menuLabelId, which the first must set for the
// second to mark the right colour. Pointer enter and leave on sub-panel rows show and hide the
// hover icons, and the hold on the label icon ties them to the label menu.
std::u16string Tr(const char16_t* text) { return TranslateText(text, "PanelWidget", 0); }

// Gives an empty pointer when the popup plug-in is absent, the id has no source or the source is
// not an XML document, so callers test the result before editing the menu.
ComPtr<YzIXmlDocument> RegisteredMenu(const std::u16string& menuId) {
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  UnknownPtr source;
  if (!popup || FAILED(popup->GetMenuSource(menuId.c_str(), source.Put())) || !source) return {};
  return source.As<YzIXmlDocument>();
}

// The work tray, the ribbon and the two views have menus of their own; any other id is taken as an
// ordinary label.
std::u16string LabelMenuId(const std::u16string& id) {
  if (id == kWorkTrayId) return u"ombrixfs-worktray-menu";
  if (id == kRibbonId) return u"ombrixfs-ribbon-menu";
  if (id == kAllItemsViewId) return u"ombrixfs-all-items-menu";
  if (id == kNoLabelViewId) return u"ombrixfs-unlabeld-items-group-menu";
  return u"ombrixfs-label-menu";
}

// The menu id for the row's item; empty for none, a failure when the menu could not be built.
HRESULT ChooseItemMenu(LabelPanelState& state, const std::u16string& id, const std::u16string& type, bool inSubPanel,
                       std::u16string& menuId) {
  // The store is used unchecked below: OnShowItemMenu has already returned if there is none.
  auto store = bookmark_bar::Store();
  if (type == u"item") {
    LONGLONG feed = 0;
    if (FAILED(store->GetIntProperty(id.c_str(), u"feed", &feed))) feed = 0;
    // A bookmark whose address is just "-" is a separator, and this is tested before the panel and
    // feed cases so that it gets its own menu in both trees.
    if (StoreText(store.Get(), id, u"uri") == u"-") {
      menuId = u"bookitem-separator-menu";
    } else if (inSubPanel) {
      // This menu has a fixed id but depends on the bookmark, so it is rebuilt before the id is
      // handed out.
      if (HRESULT built = BuildBookItemMenu(id); FAILED(built)) return built;
      menuId = u"ombrixfs-bookitem-menu";
    } else {
      // These builders return the id of the menu they made. A feed property that cannot be read
      // was set to 0 above and so counts as an ordinary bookmark.
      menuId = feed == 1 ? bookmark_bar::BuildFeedContextMenu(id) : bookmark_bar::BuildItemContextMenu(id);
    }
  } else if (type == u"folder" || type == u"OmbrixBookmark") {
    menuId = bookmark_bar::BuildFolderContextMenu(id);
  } else if (type == u"group") {
    ComPtr<YzIXmlDocument> menu = RegisteredMenu(u"ombrixfs-labelgroup-menu");
    if (!menu) return E_FAIL;
    // The "active-add" entry is enabled only for a group that contains something.
    if (auto add = FindById(menu.Get(), u"active-add")) SetFlag(add.Get(), u"enabled", !ItemsOf(store.Get(), id).empty());
    menuId = u"ombrixfs-labelgroup-menu";
  } else if (type == u"label" || type.empty()) {
    // Remembered for OnMenuShow, whose event carries the menu's id and not the label's. It has to
    // be set before the open event is fired. An id without a stored type also lands here, and
    // LabelMenuId then tells it apart by id alone.
    state.menuLabelId = id;
    menuId = LabelMenuId(id);
  }
  return S_OK;
}

// Enter and leave both take the window name from here, so the icons are cleared in the window they
// were set in as long as the display mode stays the same.
std::u16string RowWindow(LabelPanelState& state) {
  return state.host.GetDisplayMode() == 2 ? u"panel-popup" : u"subpanel-popup";
}

}  // namespace

// The row id's prefix tells which tree was clicked, and the rest is the item's id:
// "BreadcrumbTree-abc" gives "abc" in the sub-panel. Rows with neither prefix are ignored.
HRESULT OnShowItemMenu(LabelPanelState& state, YzIStringDictionary* parameters) {
  const std::u16string rowId = bookmark_bar::Text(parameters, u"id");
  std::u16string id;
  bool inSubPanel = false;
  if (rowId.rfind(u"BookmarkTree-", 0) == 0) {
    // 13 is the length of "BookmarkTree-" and 15 below that of "BreadcrumbTree-"; a changed prefix
    // needs its number changed too.
    id = rowId.substr(13);
  } else if (rowId.rfind(u"BreadcrumbTree-", 0) == 0) {
    id = rowId.substr(15);
    inSubPanel = true;
  } else {
    return S_OK;
  }
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  const std::u16string type = StoreText(store.Get(), id, u"type");
  std::u16string menuId;
  if (HRESULT chosen = ChooseItemMenu(state, id, type, inSubPanel, menuId); FAILED(chosen)) return chosen;
  if (!ServiceByName<YzIEventService>("EventService")) return E_FAIL;
  // The full row id, prefix included, serves as target, hold and parent, because those name the
  // element on screen; the store's id travels separately as bookmark-guid for the commands.
  return bookmark_bar::FireNow(u"XmlWidget.MenuOpen", {{u"window-id", bookmark_bar::Text(parameters, u"window-id")},
                                                       {u"target-id", rowId},
                                                       {u"bookmark-guid", id},
                                                       {u"menu-id", menuId},
                                                       {u"menu-hold-id", rowId},
                                                       {u"menu-parent-id", rowId},
                                                       {u"screen-x", bookmark_bar::Text(parameters, u"screen-x")},
                                                       {u"screen-y", bookmark_bar::Text(parameters, u"screen-y")},
                                                       {u"item-type", type}});
}

HRESULT OnMenuShow(LabelPanelState& state, YzIStringDictionary* parameters) {
  // The event also comes with other timings; the menus are prepared just at "before", while
  // changes can still show when the menu opens.
  if (bookmark_bar::Text(parameters, u"timing") != u"before") return S_OK;
  const std::u16string id = bookmark_bar::Text(parameters, u"id");
  if (id == u"subpanel-filter-menu") return BuildFilterMenu(state);
  ComPtr<YzIXmlDocument> menu;
  if (id == u"bookmark-settings-menu") {
    if (!(menu = RegisteredMenu(id))) return S_OK;
    // Both entries depend on the bookmark manager and are switched together. The flag is set
    // either way, so an entry disabled earlier is enabled again once the manager is available.
    for (const char16_t* entry : {u"ombrixfs", u"folder"})
      if (auto item = FindById(menu.Get(), entry)) SetFlag(item.Get(), u"enabled", IsBookmarkManagerAvailable());
    StoreMenu(id, menu.Get());
    return S_OK;
  }
  static const char16_t* const kSortedMenus[] = {
      u"ombrixfs-label-menu",  u"ombrixfs-worktray-menu", u"ombrixfs-all-items-menu",
      u"ombrixfs-labelgroup-menu", u"ombrixfs-ribbon-menu", u"ombrixfs-unlabeld-items-group-menu",
      u"ombrixfs-bookitem-menu"};
  for (const char16_t* sorted : kSortedMenus) {
    // The id matches at most one name in the table. A menu that is not registered is passed over
    // and the handler still returns S_OK.
    if (id != sorted || !(menu = RegisteredMenu(id))) continue;
    // The label comes from the last label row whose menu was chosen in ChooseItemMenu.
    if (id == u"ombrixfs-label-menu") UpdateColorMenuChecks(menu.Get(), state.menuLabelId);
    UpdateSortMenuChecks(menu.Get());
  }
  return S_OK;
}

// Builds the label menu anew on each opening: one folder per label group, a separator, then the
// labels fetched with an empty group id. With two groups under the root that makes two folders,
// the line and the remaining labels; with no group the line is left out.
HRESULT OnLabelMenuOpen(YzIStringDictionary* parameters) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  const std::u16string item = bookmark_bar::Text(parameters, u"bookmark-guid");
  const std::u16string opener = bookmark_bar::Text(parameters, u"id");
  ComPtr<YzIXmlDocument> menu = bookmark_bar::NewMenuDocument();
  ComPtr<YzIXmlElement> root = bookmark_bar::RootOf(menu.Get());
  if (!root) return E_FAIL;
  bool anyGroup = false;
  for (const std::u16string& group : ItemsOf(store.Get(), kLabelRootId)) {
    // The root's children can be of other types too; these are skipped here.
    if (StoreText(store.Get(), group, u"type") != u"group") continue;
    anyGroup = true;
    ComPtr<YzIXmlElement> folder = AppendChild(root.Get());
    SetAttr(folder.Get(), u"@tagname", u"folder");
    SetAttr(folder.Get(), u"name", StoreText(store.Get(), group, u"name"));
    SetAttr(folder.Get(), u"icon", kGroupImage);
    SetFlag(folder.Get(), u"dummy-icon", true);
    AddLabelMenuItems(folder.Get(), group, item, true);
  }
  if (anyGroup) bookmark_bar::AddMenuItem(root.Get(), u"", u"-", false, u"");
  AddLabelMenuItems(root.Get(), u"", item, true);
  // The open event names the menu by id alone, so the document must be stored under that id first.
  if (!StoreMenu(u"subpanel-label-menu", menu.Get())) return E_FAIL;
  // Holding the opener is what OnSubPanelCellLeave looks for: while the label icon is held, the
  // row's icons stay.
  return bookmark_bar::FireNow(u"XmlWidget.MenuOpen", {{u"id", opener},
                                                       {u"window-id", bookmark_bar::Text(parameters, u"window-id")},
                                                       {u"menu-id", u"subpanel-label-menu"},
                                                       {u"menu-owner-id", opener},
                                                       {u"menu-hold-id", opener},
                                                       {u"menu-pos", u"bottom"}});
}

// Rebuilds the row's element id from the bookmark id, the reverse of the split in OnShowItemMenu:
// "abc" gives "BreadcrumbTree-abc", with "-label-ic" and "-archive-ic" added for the icons. The
// hold set on the row lasts until the leave handler clears it.
HRESULT OnSubPanelCellEnter(LabelPanelState& state, YzIStringDictionary* parameters) {
  const std::u16string row = u"BreadcrumbTree-" + bookmark_bar::Text(parameters, u"bookmark-guid");
  const std::u16string window = RowWindow(state);
  state.host.SetElementSource(window, row + u"-label-ic", u"skin://widget/Panel/AddLabel.png");
  state.host.SetElementSource(window, row + u"-archive-ic", u"skin://widget/Panel/Archive.png");
  state.host.SetElementHold(window, row, true);
  return S_OK;
}

HRESULT OnSubPanelCellLeave(LabelPanelState& state, YzIStringDictionary* parameters) {
  const std::u16string row = u"BreadcrumbTree-" + bookmark_bar::Text(parameters, u"bookmark-guid");
  const std::u16string window = RowWindow(state);
  // The label menu is open while its icon is held: the row keeps its icons.
  if (state.host.IsElementHold(window, row + u"-label-ic")) return S_OK;
  // Undoes the three settings made on entering: both icon sources and the row's hold.
  state.host.SetElementSource(window, row + u"-label-ic", u"");
  state.host.SetElementSource(window, row + u"-archive-ic", u"");
  state.host.SetElementHold(window, row, false);
  return S_OK;
}

HRESULT OnBookmarkEditorAction(LabelPanelState& state) {
  auto store = bookmark_bar::Store();
  const bool installer = state.host.GetProductType() == u"installer";
  if (BookmarkFacadeV3::IsOmbrixFSMode()) {
    // Only this product keeps the file-organiser mirror (the installer's store never
    // synchronises), so here the command finds and starts the organiser; the installer, which
    // has no organiser to open, shows the work tray instead.
    if (!installer && store) return store->LocateOmbrixFS();
    return bookmark_bar::FireNow(u"Panel.OpenWorktray", {});
  }
  // The installer's bookmark editor works on the file: the store takes what it finds there.
  if (installer && store) store->ReloadFromFile();
  UnknownPtr recovery;
  // The plug-in is looked up just to learn whether it is present; the pointer itself is not used
  // afterwards.
  if (FAILED(GetPluginByContract(recovery.Put(), MakeContract("RecoveryManager").c_str())) || !recovery) {
    ShowNotInstalledMessage();
    return S_OK;
  }
  return bookmark_bar::FireNow(u"BookmarkEditor.Active", {});
}

// The answer goes back to the sender as a result on the event. After a cancel no result is added,
// while an emptied name confirmed with OK adds an empty one, so the two can be told apart. Without
// a "name" parameter no box appears.
HRESULT OnShowInputBox(YzIEvent* event) {
  auto parameters = bookmark_bar::Parameters(event);
  ComPtr<YzIString> name;
  if (!parameters || FAILED(parameters->GetValue(u"name", name.Put())) || !name) return S_OK;
  InputBox box;
  box.SetCaption(Tr(u"名前の変更").c_str());
  box.SetMessage(Tr(u"新しい名前を入力してください。").c_str());
  box.SetButtonTexts(Tr(u"OK").c_str(), Tr(u"キャンセル").c_str());
  box.SetInput(true, GetStdStringFromInterface(name.Get(), u"").c_str(), false, false);
  if (box.DoModal(GetActiveWindow()) == IDOK) event->AddResult(box.GetInputText().c_str());
  return S_OK;
}

HRESULT OnRemoveHistory(YzIStringDictionary* parameters) {
  // The event service is checked before the question, so the user is not asked to confirm
  // something that could not be sent.
  if (!ServiceByName<YzIEventService>("EventService")) return E_FAIL;
  InputBox box;
  box.SetCaption(Tr(u"履歴の消去").c_str());
  box.SetMessage(Tr(u"すべての履歴を消去しますか？").c_str());
  box.SetButtonTexts(Tr(u"はい(&Y)").c_str(), Tr(u"いいえ(&N)").c_str());
  // Input is switched off, which makes the box a plain question; its Yes button is the one that
  // returns IDOK. On Yes the caller's parameters are passed on unchanged.
  box.SetInput(false, u"", false, false);
  if (box.DoModal(GetWidgetHwnd(u"MainWindow")) != IDOK) return S_OK;
  return bookmark_bar::FireNow(u"HistoryManager.RemoveHistory", parameters);
}

// The dialog belongs to a tab, so the active tab's id is added to the event, and without an active
// tab the command fails. A missing "ombrixfs-dialog" flag counts as false and is sent as the text
// "false".
HRESULT OnOpenBookmarkDialog(YzIStringDictionary* parameters) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  ComPtr<YzIString> id;
  if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab || FAILED(tab->GetId(id.Put()))) return E_FAIL;
  const bool ombrixfs = bookmark_bar::Flag(parameters, u"ombrixfs-dialog", false);
  return bookmark_bar::FireNow(u"BookmarkStatusItem.OpenBookmarkDialog",
                               {{u"tab-id", GetStdStringFromInterface(id.Get(), u"")},
                                {u"ombrixfs-dialog", ombrixfs ? u"true" : u"false"}});
}

HRESULT OnClientInitialized() {
  // PluginService keeps the feed store once it has made it.
  PluginByName<YzIRssManager>("RssManager");
  return S_OK;
}

}  // namespace panel_labels
