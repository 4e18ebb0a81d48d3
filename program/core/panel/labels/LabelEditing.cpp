// The label panel's editing commands.
#include "LabelEditing.h"

#include "BarSupport.h"
#include "BookmarkBarItems.h"
#include "LabelMenus.h"
#include "LabelSupport.h"
#include "LabelTrees.h"
#include "TreeTableWidget.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/InputBox.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ShellHelpers.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIEventService.h"

namespace panel_labels {
namespace {

// Turns menu and panel events into edits of the bookmark store. Each On… handler first fetches the
// store, gives E_FAIL without one, then reads its arguments as text from the event's dictionary.
// Names are asked for in a modal box here, while a label's details and a bookmark's properties go
// to dialogs opened by firing events. A cancelled prompt ends in S_OK with nothing written. Ribbon
// marks are the exception to direct writing: they sit in a pending set until CommitRibbonMarks
// applies them.
std::u16string Tr(const char16_t* text) { return TranslateText(text, "PanelWidget", 0); }

// The rename box over the active window; nothing when the user cancels.
bool AskName(const std::u16string& current, std::u16string& entered, bool ownButtons) {
  // On cancel the function leaves before entered is assigned, so callers must test the result
  // before using the text. An emptied box confirmed with OK still counts as an answer, and each
  // caller decides what an empty name means.
  InputBox box;
  box.SetCaption(Tr(u"名前の変更").c_str());
  box.SetMessage(Tr(u"新しい名前を入力してください。").c_str());
  // Without ownButtons the box keeps whatever button texts it has by default.
  if (ownButtons) box.SetButtonTexts(Tr(u"OK").c_str(), Tr(u"キャンセル").c_str());
  box.SetInput(true, current.c_str(), false, false);
  if (box.DoModal(GetActiveWindow()) != IDOK) return false;
  entered = box.GetInputText();
  return true;
}

void SetName(YzIBookmarkManagerV3* store, const std::u16string& id, const std::u16string& name) {
  store->SetProperty(id.c_str(), u"name", name.c_str());
}

}  // namespace

// Serves both creation and change: OnCreateNewLabel passes an empty itemId, OnChangeItem the
// label's own id. The host's window id goes along as the event's widget-id.
HRESULT RequestLabelDialog(LabelPanelState& state, const std::u16string& itemId, const std::u16string& selectGroupId) {
  return bookmark_bar::FireNow(
      u"OpenLabelDialog",
      {{u"item-id", itemId}, {u"select-group-id", selectGroupId}, {u"widget-id", state.host.HostWindowId()}});
}

HRESULT OnCreateNewLabel(LabelPanelState& state, YzIStringDictionary* parameters) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  const std::u16string create = bookmark_bar::Text(parameters, u"create-type");
  if (create == u"label") {
    // When the command came from a group's row, that group's id is passed as the one to select;
    // from other rows the selection is empty.
    const bool inGroup = bookmark_bar::Text(parameters, u"item-type") == u"group";
    return RequestLabelDialog(state, u"", inGroup ? bookmark_bar::Text(parameters, u"bookmark-guid") : u"");
  }
  if (create != u"group") return S_OK;
  std::u16string name;
  ShowInputBox(name, Tr(u"名前を入力してください。").c_str(), Tr(u"新規ラベルグループを作成").c_str(),
               BookmarkFacadeV3::MakeNewLabelGroupName().c_str(), Tr(u"OK").c_str(), Tr(u"キャンセル").c_str());
  // An empty name ends the command before the store is touched, so no nameless group is made.
  if (name.empty()) return S_OK;
  ComPtr<YzIString> id;
  // The store hands out the new id, so the group has to exist before it can be named. If creation
  // fails or gives no id, the naming is skipped.
  if (SUCCEEDED(store->CreateItem(kLabelRootId, 4, id.Put())) && id) {
    const std::u16string made = GetStdStringFromInterface(id.Get(), u"");
    if (!made.empty()) SetName(store.Get(), made, name);
  }
  return S_OK;
}

// Picks the editor by the row's type: a label goes to the label dialog, a group or bookmark to the
// name box, and other types are ignored with S_OK.
HRESULT OnChangeItem(LabelPanelState& state, YzIStringDictionary* parameters) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  const std::u16string type = bookmark_bar::Text(parameters, u"item-type");
  const std::u16string id = bookmark_bar::Text(parameters, u"bookmark-guid");
  if (type == u"label") return RequestLabelDialog(state, id, u"");
  if (type != u"group" && type != u"item") return S_OK;
  std::u16string entered;
  if (!AskName(StoreText(store.Get(), id, u"name"), entered, true)) return S_OK;
  // A group keeps its name when the text is emptied; a bookmark may go nameless.
  if (type == u"item" || !entered.empty()) SetName(store.Get(), id, entered);
  return S_OK;
}

HRESULT OnRenameItem(YzIStringDictionary* parameters) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  const std::u16string id = bookmark_bar::Text(parameters, u"bookmark-guid");
  const std::u16string current = StoreText(store.Get(), id, u"name");
  std::u16string entered;
  // An unchanged name is not written back. An emptied one differs from a non-empty current name
  // and is therefore stored, whatever the item's type, unlike in OnChangeItem.
  if (AskName(current, entered, false) && entered != current) SetName(store.Get(), id, entered);
  return S_OK;
}

// Labels and groups are confirmed first, with the item's name put into the message; bookmarks and
// folders go without a question. The name is read up front because the message needs it while the
// item still exists.
HRESULT OnDeleteItem(LabelPanelState& state, YzIStringDictionary* parameters) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  const std::u16string type = bookmark_bar::Text(parameters, u"item-type");
  const std::u16string id = bookmark_bar::Text(parameters, u"bookmark-guid");
  const std::u16string name = StoreText(store.Get(), id, u"name");
  const char16_t* message = nullptr;
  if (type == u"label")
    message = u"「%s」を削除しようとしています。\n削除すると、すべてのブックマークからこのラベルが削除されます。\n続行しますか？";
  if (type == u"group")
    message =
        u"「%s」を削除しようとしています。\n削除すると、このラベルグループ内のすべてのラベルが「グループなし」に移動します。\n続行しますか？";
  if (message) {
    const std::u16string text = bookmark_bar::Format(Tr(message).c_str(), {name});
    // Any answer other than Yes leaves both the store and the panel as they were.
    if (ShowMessageBox(text.c_str(), MB_YESNO | MB_ICONWARNING, 0, nullptr, 0, nullptr) != IDYES) return S_OK;
  }
  if (type == u"group") {
    // The confirmation promises that the labels outlive their group, so they are moved to the
    // label root before the group is deleted. The list of labels is fetched once, ahead of the
    // first move.
    for (const std::u16string& label : ItemsOf(store.Get(), id)) store->MoveItem(label.c_str(), kLabelRootId, 1.0);
    store->DeleteItem(id.c_str());
  } else if (type == u"item" || type == u"folder" || type == u"label") {
    store->RemoveItem(id.c_str());
  }
  // A hidden panel is not asked to redraw. For a shown one the layout is marked dirty before the
  // update is fired, so that the update finds the mark.
  if (state.host.IsShown()) {
    state.host.SetLayoutDirty();
    FireWidgetUpdate(PanelTarget(state), u"", false);
  }
  return S_OK;
}

HRESULT OnColor(YzIStringDictionary* parameters) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  // An unsigned decimal; anything else stores 0.
  const std::u16string text = bookmark_bar::Text(parameters, u"color-idx");
  unsigned long long color = 0;
  // A non-digit or an overflow turns the value into the all-ones marker, which fails the range
  // test on each later character and so sticks. "12" gives 12; "1x2" and "4294967296" both end as
  // 0. The test before multiplying also keeps the product within 64 bits.
  for (char16_t c : text) color = c >= u'0' && c <= u'9' && color <= 0xffffffffull ? color * 10 + (c - u'0') : ~0ull;
  if (text.empty() || color > 0xffffffffull) color = 0;
  const std::u16string id = bookmark_bar::Text(parameters, u"bookmark-guid");
  store->SetProperty(id.c_str(), u"color", DecimalText(static_cast<long long>(color)).c_str());
  return S_OK;
}

// An entry's position in the menu is its colour number: a label storing "3" gets the fourth entry
// checked and bold. The other entries are cleared in the same pass, which removes the marks left
// for another label. A colour beyond the last entry leaves them all unchecked.
void UpdateColorMenuChecks(YzIXmlDocument* menu, const std::u16string& labelId) {
  const int color = ParseDecimal(StoreText(bookmark_bar::Store().Get(), labelId, u"color"));
  ComPtr<YzIXmlElement> colors = FindById(menu, u"ColorChange");
  for (int i = 0, n = ChildCountOf(colors.Get()); i < n; ++i) {
    ComPtr<YzIXmlElement> entry = ChildAt(colors.Get(), i);
    SetFlag(entry.Get(), u"check", i == color);
    SetFlag(entry.Get(), u"bold", i == color);
  }
}

HRESULT OnFavoriteLabel(LabelPanelState& state, YzIStringDictionary* parameters) {
  if (!bookmark_bar::Store()) return E_FAIL;
  bookmark_bar::ToggleFavorite(bookmark_bar::Text(parameters, u"bookmark-guid"));
  // The tree model is rebuilt before the repaint is requested, so the repaint shows the row's new
  // mark.
  RebuildBreadcrumbTreeModel(state);
  state.breadcrumbTree.RequestUpdate();
  return S_OK;
}

void CommitRibbonMarks() {
  // Without a store the marks are not written: they wait for the next commit.
  if (FAILED(bookmark_bar::ApplyRibbonToggles())) return;
  // Clearing comes after the successful write; the other way round there would be nothing left to
  // apply.
  bookmark_bar::PendingFavorites().clear();
}

// Attaches the label given in "to" through the facade. The handler itself takes no other label off
// the bookmark.
HRESULT OnMoveItem(YzIStringDictionary* parameters) {
  if (!bookmark_bar::Store()) return E_FAIL;
  BookmarkFacadeV3::AddLabelToItem(bookmark_bar::Text(parameters, u"bookmark-guid").c_str(),
                                   bookmark_bar::Text(parameters, u"to").c_str());
  return S_OK;
}

// Archiving here means taking the work tray label off the bookmark; the bookmark itself is not
// deleted by this command.
HRESULT OnArchiveItem(YzIStringDictionary* parameters) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  store->RemoveLabel(bookmark_bar::Text(parameters, u"bookmark-guid").c_str(), kWorkTrayId);
  return S_OK;
}

HRESULT OnToggleLabel(YzIStringDictionary* parameters) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  const std::u16string item = bookmark_bar::Text(parameters, u"target-id");
  const std::u16string label = bookmark_bar::Text(parameters, u"label-id");
  // Whether the label is attached is asked from the store at this moment, not taken from the
  // event, so the same event switches it on and off in turn.
  if (BookmarkFacadeV3::IsChildOf(item.c_str(), label.c_str())) {
    // A bookmark whose label is taken away goes into the work tray first.
    store->AddLabel(item.c_str(), kWorkTrayId);
    store->RemoveLabel(item.c_str(), label.c_str());
  } else {
    store->AddLabel(item.c_str(), label.c_str());
  }
  // The bookmark's menu is rebuilt after the change, so that it is made from the new set of
  // labels.
  BuildBookItemMenu(item);
  return S_OK;
}

HRESULT OnCopyItemToClipboard(YzIStringDictionary* parameters) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  const std::u16string id = bookmark_bar::Text(parameters, u"bookmark-guid");
  const std::u16string mode = bookmark_bar::Text(parameters, u"mode");
  const std::u16string name = StoreText(store.Get(), id, u"name"), uri = StoreText(store.Get(), id, u"uri");
  std::u16string text;
  // For the name "News" the mode "both" gives "News", a line feed and the address. An unknown mode
  // returns without touching the clipboard.
  if (mode == u"title") text = name;
  else if (mode == u"uri") text = uri;
  else if (mode == u"both") text = name + u"\n" + uri;
  else return S_OK;
  SetClipboardText(GetWidgetHwnd(u"MainWindow"), text.c_str());
  return S_OK;
}

// The dialog's edits come back as the event's results: the item's properties go out as JSON, and
// the first result, if there is one, is written back to the same item. No result means no change
// to the store.
HRESULT OnShowProperty(LabelPanelState& state, YzIStringDictionary* parameters) {
  auto store = bookmark_bar::Store();
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!store || !events) return E_FAIL;
  const std::u16string id = bookmark_bar::Text(parameters, u"bookmark-guid");
  ComPtr<YzIString> json;
  // A failed export opens the dialog with empty JSON instead of ending the command.
  if (FAILED(store->ExportItemJson(id.c_str(), json.Put()))) json.Reset();
  // Display mode 2 is tested first, so it gives "panel-popup" even when the layout type is 103.
  const std::u16string widget = state.host.GetDisplayMode() == 2     ? u"panel-popup"
                                : state.host.GetLayoutType() == 103 ? u"subpanel-popup"
                                                                    : u"MainWindow";
  ComPtr<YzIStringArray> results;
  bookmark_bar::FireNow(u"OpenBookmarkPropertyDialog",
                        {{u"widget-id", widget}, {u"property-json", GetStdStringFromInterface(json.Get(), u"")}},
                        results.Put());
  UINT count = 0;
  ComPtr<YzIString> first;
  if (results && SUCCEEDED(results->GetCount(&count)) && count > 0 && SUCCEEDED(results->GetAt(0, first.Put())))
    store->SetPropertiesJson(id.c_str(), GetStdStringFromInterface(first.Get(), u"").c_str());
  return S_OK;
}

}  // namespace panel_labels
