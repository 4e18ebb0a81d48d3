// The Bookmark Editor's commands as the context menu, the settings drop-down and the tool bar
// reach them: when each is enabled, what it runs, the property dialog, and the walk to the
// previous and next folder of the whole tree.
#include <algorithm>
#include <string>

#include "core_library/YzIEventService.h"
#include "core_library/YzIValueObjects.h"
#include "editor/BookmarkEditorForm.h"
#include "platform/commctrl/listview.h"
#include "platform/user/menu.h"
#include "platform/utf16.h"

namespace {

using TAction = TBookmarkEditorForm::TEditorAction;

// The context menu both views share, in its order; 0 is a separator line.
constexpr TAction kNone = TAction::Count;
// Both the order and the separators are taken from here as they stand; ShowContextMenu greys out
// commands but never leaves one out.
constexpr TAction kContextMenu[] = {
    TAction::CreateFolder, TAction::CreateBookmark, TAction::CreateSeparator, kNone,         TAction::Cut,
    TAction::Copy,         TAction::Paste,          TAction::Delete,          kNone,         TAction::EditTitle,
    TAction::EditURL,      TAction::EditComment,    kNone,                    TAction::NavigateSelected, kNone,
    TAction::SelectAll,    kNone,                   TAction::Option};

// Menu ids start at 100 so that none of them is 0, the value TrackPopupMenu returns when the menu
// is dismissed. An action with the value 5 gets the id 105.
UINT CommandOf(TAction action) { return 100 + UINT(action); }

// The item is null for TVGN_ROOT and TVGN_CARET, which start from the tree itself; the other
// relations start from the given row.
HTREEITEM Next(HWND tree, HTREEITEM item, UINT how) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// Every row of the tree, parents before their children and each folder's rows before the next
// folder's, whether open or not.
std::vector<HTREEITEM> WholeTreeOrder(HWND tree) {
  std::vector<HTREEITEM> order;
  std::vector<HTREEITEM> pending;
  std::vector<HTREEITEM> roots;
  for (HTREEITEM item = Next(tree, nullptr, TVGN_ROOT); item; item = Next(tree, item, TVGN_NEXT)) roots.push_back(item);
  // The stack is popped from its back, so siblings go in reversed. With roots A and B, and A1 and
  // A2 under A, it holds B, A; popping A leaves B, A2, A1, and the order becomes A, A1, A2, B.
  pending.assign(roots.rbegin(), roots.rend());
  while (!pending.empty()) {
    HTREEITEM item = pending.back();
    pending.pop_back();
    order.push_back(item);
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = Next(tree, item, TVGN_CHILD); child; child = Next(tree, child, TVGN_NEXT)) children.push_back(child);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return order;
}

}  // namespace

// Captions come from the language object at each call, so nothing is cached here. Without a
// language object, or for a value that is not listed, the result is empty.
std::u16string TBookmarkEditorForm::ActionCaption(TEditorAction action) const {
  if (!FLang) return {};
  switch (action) {
    case TAction::Undo: return FLang->GetBOOKMARK_EDITOR_CAPTION_UNDO();
    case TAction::Cut: return FLang->GetBOOKMARK_EDITOR_CAPTION_CUT();
    case TAction::Copy: return FLang->GetBOOKMARK_EDITOR_CAPTION_COPY();
    case TAction::Paste: return FLang->GetBOOKMARK_EDITOR_CAPTION_PASTE();
    case TAction::Delete: return FLang->GetBOOKMARK_EDITOR_CAPTION_DELETE();
    case TAction::SelectAll: return FLang->GetBOOKMARK_EDITOR_CAPTION_SELECTALL();
    case TAction::Search: return FLang->GetBOOKMARK_EDITOR_CAPTION_SEARCH();
    case TAction::CreateFolder: return FLang->GetBOOKMARK_EDITOR_CAPTION_CREATE_FOLDER();
    case TAction::CreateBookmark: return FLang->GetBOOKMARK_EDITOR_CAPTION_CREATE_BOOKMARK();
    case TAction::CreateSeparator: return FLang->GetBOOKMARK_EDITOR_CAPTION_CREATE_SEPARATOR();
    case TAction::Option: return FLang->GetBOOKMARK_EDITOR_CAPTION_OPTION();
    case TAction::EditTitle: return FLang->GetBOOKMARK_EDITOR_CAPTION_EDIT_TITLE();
    case TAction::EditURL: return FLang->GetBOOKMARK_EDITOR_CAPTION_EDIT_URL();
    case TAction::EditComment: return FLang->GetBOOKMARK_EDITOR_CAPTION_EDIT_COMMENT();
    case TAction::MoveToPrevFolder: return FLang->GetBOOKMARK_EDITOR_CAPTION_MOVE_PREV_FOLDER();
    case TAction::MoveToNextFolder: return FLang->GetBOOKMARK_EDITOR_CAPTION_MOVE_NEXT_FOLDER();
    case TAction::NavigateSelected: return FLang->GetBOOKMARK_EDITOR_CAPTION_NAVIGATE_SELECTED();
    case TAction::GoBack: return FLang->GetBOOKMARK_EDITOR_CAPTION_GOBACK();
    case TAction::GoForward: return FLang->GetBOOKMARK_EDITOR_CAPTION_GOFORWARD();
    case TAction::Setting: return FLang->GetBOOKMARK_EDITOR_CAPTION_SETTING();
    case TAction::DblClickNavigate: return FLang->GetBOOKMARK_EDITOR_CAPTION_DBLCLICK_NAVIGATE();
    case TAction::ConfirmOnDelete: return FLang->GetBOOKMARK_EDITOR_CAPTION_CONFIRM_ON_DELETE();
    default: return {};
  }
}

// The words of the caption without its accelerator, as tool tips show them.
std::u16string TBookmarkEditorForm::ActionHint(TEditorAction action) const {
  if (!FLang) return {};
  // Not every action has a hint: CreateSeparator, the three in-place edits and the two settings
  // toggles fall through to the empty string.
  switch (action) {
    case TAction::Undo: return FLang->GetBOOKMARK_EDITOR_HINT_UNDO();
    case TAction::Cut: return FLang->GetBOOKMARK_EDITOR_HINT_CUT();
    case TAction::Copy: return FLang->GetBOOKMARK_EDITOR_HINT_COPY();
    case TAction::Paste: return FLang->GetBOOKMARK_EDITOR_HINT_PASTE();
    case TAction::Delete: return FLang->GetBOOKMARK_EDITOR_HINT_DELETE();
    case TAction::SelectAll: return FLang->GetBOOKMARK_EDITOR_HINT_SELECTALL();
    case TAction::Search: return FLang->GetBOOKMARK_EDITOR_HINT_SEARCH();
    case TAction::CreateFolder: return FLang->GetBOOKMARK_EDITOR_HINT_CREATE_FOLDER();
    case TAction::CreateBookmark: return FLang->GetBOOKMARK_EDITOR_HINT_CREATE_BOOKMARK();
    case TAction::Option: return FLang->GetBOOKMARK_EDITOR_HINT_OPTION();
    case TAction::MoveToPrevFolder: return FLang->GetBOOKMARK_EDITOR_HINT_MOVE_PREV_FOLDER();
    case TAction::MoveToNextFolder: return FLang->GetBOOKMARK_EDITOR_HINT_MOVE_NEXT_FOLDER();
    case TAction::NavigateSelected: return FLang->GetBOOKMARK_EDITOR_HINT_NAVIGATE_SELECTED();
    case TAction::GoBack: return FLang->GetBOOKMARK_EDITOR_HINT_GOBACK();
    case TAction::GoForward: return FLang->GetBOOKMARK_EDITOR_HINT_GOFORWARD();
    case TAction::Setting: return FLang->GetBOOKMARK_EDITOR_HINT_SETTING();
    default: return {};
  }
}

// The node behind the tree's caret row, whether or not the tree has the focus. Callers must expect
// null when no row is selected or the row cannot be read.
TBookmarkTreeViewNode* TBookmarkEditorForm::SelectedNode() const {
  HTREEITEM item = Next(FTree, nullptr, TVGN_CARET);
  if (!item) return nullptr;
  TVITEMW read{};
  read.mask = TVIF_PARAM | TVIF_HANDLE;
  read.hItem = item;
  if (!SendMessageW(FTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read))) return nullptr;
  // The row's parameter is turned back into the base class pointer first and only then cast down,
  // so the compiler can adjust the address if the base does not lie at the start of the node.
  return static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(read.lParam));
}

// Searching from -1 finds the first selected row, not the focused one. With rows 2 and 5 selected
// the result is 2, and with none it is -1.
int TBookmarkEditorForm::ItemIndex() const {
  return int(SendMessageW(FList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

// New and pasted items go by the folder selected in the tree, so the focus plays no part. Search
// folders are refused, as are nodes without an item.
bool TBookmarkEditorForm::CanCreateItem() const {
  TBookmarkTreeViewNode* node = SelectedNode();
  return node && node->BookmarkItem() && !node->IsSearchFolder;
}

namespace {

// Accepts null, so callers can pass on the result of a lookup unchecked; the type tests after it
// run only when this one has passed.
bool IsEditableItem(IBookmarkItem* item) { return item && !item->Get_Permanent() && !item->IsSeparator(); }

}  // namespace

bool TBookmarkEditorForm::CanEditSelectedBookmark() {
  IBookmarkItem* item = ListFocused() ? RowItem(ItemIndex()) : nullptr;
  return IsEditableItem(item) && item->IsBookmark();
}

// The focus decides which view is asked: the first selected row of the list, or else the tree's
// node. With the focus elsewhere, such as in the search box, there is no item and the answer is
// false.
bool TBookmarkEditorForm::CanEditSelectedFolder() {
  IBookmarkItem* item = nullptr;
  if (ListFocused()) item = RowItem(ItemIndex());
  else if (GetFocus() == FTree && SelectedNode()) item = SelectedNode()->BookmarkItem();
  return IsEditableItem(item) && item->IsFolder();
}

// In the tree the one selected node counts and must not be permanent. In the list it is enough
// that one of the selected rows is editable.
bool TBookmarkEditorForm::CanCutOrDelete() {
  if (GetFocus() == FTree) {
    TBookmarkTreeViewNode* node = SelectedNode();
    return node && node->BookmarkItem() && !node->BookmarkItem()->Get_Permanent();
  }
  return ListFocused() && !ChosenEditableRows().empty();
}

// Works from the live focus and selection, so an answer holds only for the moment it is given.
// Actions not listed, among them SelectAll, Search and the settings, are always enabled.
bool TBookmarkEditorForm::ActionEnabled(TEditorAction action) {
  switch (action) {
    case TAction::Undo: return FUndoList.Count() > 0;
    case TAction::Cut:
    case TAction::Copy:
    case TAction::Delete: return CanCutOrDelete();
    case TAction::Paste: return CanCreateItem() && !FClipItemList.empty();
    case TAction::CreateFolder:
    case TAction::CreateBookmark:
    case TAction::CreateSeparator: return CanCreateItem();
    case TAction::Option:
      // The property dialog takes a single item, so a list selection must be exactly one row. The
      // in-place edits below have no such limit: with three rows selected they stay enabled and
      // start on the first.
      return (CanEditSelectedBookmark() || CanEditSelectedFolder()) &&
             (!ListFocused() || SendMessageW(FList, LVM_GETSELECTEDCOUNT, 0, 0) == 1);
    case TAction::EditTitle:
    case TAction::EditComment: return CanEditSelectedBookmark() || CanEditSelectedFolder();
    case TAction::EditURL: return CanEditSelectedBookmark();
    case TAction::MoveToPrevFolder:
    case TAction::MoveToNextFolder: return NeighbourFolder(action == TAction::MoveToPrevFolder ? -1 : 1) != nullptr;
    case TAction::NavigateSelected: {
      if (!ListFocused()) return false;
      // Each search resumes after the row found last, and -1 ends it. With a folder in row 0 and a
      // bookmark in row 2 both selected, the calls give 0, then 2, and the second settles it: one
      // bookmark is enough.
      for (int row = -1; (row = int(SendMessageW(FList, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))) >= 0;)
        if (IBookmarkItem* item = RowItem(row); item && item->IsBookmark()) return true;
      return false;
    }
    case TAction::GoBack: return FOpenFolderHistory.CanGoBack();
    case TAction::GoForward: return FOpenFolderHistory.CanGoForward();
    default: return true;
  }
}

// Does not ask ActionEnabled itself; a caller that needs the check makes it first, as
// ShowContextMenu does.
void TBookmarkEditorForm::RunAction(TEditorAction action) {
  switch (action) {
    case TAction::Undo: Undo(); break;
    case TAction::Cut: Cut(); break;
    case TAction::Copy: Copy(); break;
    case TAction::Paste: Paste(); break;
    case TAction::Delete: DeleteSelected(); break;
    case TAction::SelectAll: SelectAll(); break;
    case TAction::Search:
      // A hidden window cannot take the keyboard focus, so the search box is left alone while the
      // form is not shown.
      if (Visible()) SetFocus(FSearch);
      break;
    case TAction::CreateFolder: AddNewItem(TNewItem::Folder); break;
    case TAction::CreateBookmark: AddNewItem(TNewItem::Bookmark); break;
    case TAction::CreateSeparator: AddNewItem(TNewItem::Separator); break;
    case TAction::Option: OpenProperties(); break;
    case TAction::EditTitle:
      // The list opens its own editor over the row, while the tree uses the control's built-in
      // label editing on the caret row.
      if (ListFocused()) BeginEditEx(ItemIndex(), bcName);
      else if (GetFocus() == FTree) SendMessageW(FTree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(Next(FTree, nullptr, TVGN_CARET)));
      break;
    case TAction::EditURL:
      if (ListFocused()) BeginEditEx(ItemIndex(), bcUrl);
      break;
    case TAction::EditComment:
      if (ListFocused()) BeginEditEx(ItemIndex(), bcComment);
      break;
    case TAction::MoveToPrevFolder:
    case TAction::MoveToNextFolder:
      if (HTREEITEM target = NeighbourFolder(action == TAction::MoveToPrevFolder ? -1 : 1)) {
        // The neighbour may lie inside a closed folder, so its parents are opened and it is
        // scrolled into view before it becomes the caret.
        SendMessageW(FTree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(target));
        SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(target));
      }
      break;
    case TAction::NavigateSelected: OpenSelection(); break;
    case TAction::GoBack:
    case TAction::GoForward:
      // Both kinds of in-place edit are ended before the history moves to another folder; TRUE
      // makes the tree discard the label being typed.
      SendMessageW(FTree, TVM_ENDEDITLABELNOW, TRUE, 0);
      EndEditTitle(false);
      MoveInHistory(action == TAction::GoBack ? -1 : 1);
      break;
    case TAction::Setting: ShowSettingsMenu(); break;
    // Only the flag changes here; ShowSettingsMenu reads it the next time it builds the check
    // marks.
    case TAction::DblClickNavigate: FDblClickNavigate = !FDblClickNavigate; break;
    case TAction::ConfirmOnDelete: FConfirmOnDelete = !FConfirmOnDelete; break;
    default: break;
  }
}

// Steps through the flattened tree without wrapping round. In a tree of four rows, going forward
// from index 3 gives 4, which is out of range, so the result is null. The index is signed, so
// going back from 0 gives -1 and is caught too. The order is rebuilt at each call, because rows
// may have come or gone.
HTREEITEM TBookmarkEditorForm::NeighbourFolder(int delta) const {
  HTREEITEM caret = Next(FTree, nullptr, TVGN_CARET);
  if (!caret) return nullptr;
  const std::vector<HTREEITEM> order = WholeTreeOrder(FTree);
  const auto at = std::find(order.begin(), order.end(), caret);
  if (at == order.end()) return nullptr;
  const auto index = (at - order.begin()) + delta;
  return index >= 0 && index < std::ptrdiff_t(order.size()) ? order[std::size_t(index)] : nullptr;
}

// The menu of both views at a point of the screen: the commands that cannot run now are grey.
void TBookmarkEditorForm::ShowContextMenu(POINT screen) {
  // An open row editor is finished first, before ActionEnabled looks at the focus and the rows.
  if (FEditor) EndEditTitle(true);
  HMENU menu = CreatePopupMenu();
  for (TAction action : kContextMenu) {
    if (action == kNone) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else AppendMenuW(menu, MF_STRING | (ActionEnabled(action) ? 0 : MF_GRAYED), CommandOf(action), ActionCaption(action).c_str());
  }
  // With TPM_RETURNCMD the call waits until the menu closes and returns the chosen id instead of
  // sending a command message to the window.
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, 0, FWindow, nullptr));
  DestroyMenu(menu);
  // Turns away the 0 of a dismissed menu and whatever lies outside the range of actions.
  if (chosen < CommandOf(TAction::Undo) || chosen >= CommandOf(TAction::Count)) return;
  // Taking off Undo's id gives the action back only while Undo has the value 0, so it has to stay
  // first in the enumeration.
  const auto action = TAction(chosen - CommandOf(TAction::Undo));
  // The state may have changed while the menu was open.
  if (ActionEnabled(action)) RunAction(action);
}

// The two options under the settings button, each with its check mark; a click on the button that
// closes the open menu does not open it again.
void TBookmarkEditorForm::ShowSettingsMenu() {
  constexpr DWORD kReopenPause = 500;
  // Zero means that no menu has been shown yet. If the menu closed at tick 10000, a click at 10300
  // is ignored and one at 10600 opens it. The unsigned subtraction stays right when the tick count
  // wraps round.
  if (FLastPopup && GetTickCount() - FLastPopup < kReopenPause) return;
  HWND button = ToolButton(TAction::Setting);
  RECT below{};
  if (button) GetWindowRect(button, &below);
  HMENU menu = CreatePopupMenu();
  for (TAction option : {TAction::DblClickNavigate, TAction::ConfirmOnDelete}) {
    const bool on = option == TAction::DblClickNavigate ? FDblClickNavigate : FConfirmOnDelete;
    AppendMenuW(menu, MF_STRING | (on ? MF_CHECKED : 0), CommandOf(option), ActionCaption(option).c_str());
  }
  // The flag is set and the button invalidated before the menu opens, because TrackPopupMenu does
  // not return until it closes but still lets the window's messages through, so the button can be
  // repainted meanwhile.
  FSettingButtonDown = true;
  if (button) InvalidateRect(button, nullptr, FALSE);
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, below.left, below.bottom, 0, FWindow, nullptr));
  DestroyMenu(menu);
  // The time is taken after the menu has closed, since the pause counts from there. A tick count
  // of 0 is stored as 1, so that it is not taken for "never shown".
  FLastPopup = std::max<DWORD>(GetTickCount(), 1);
  FSettingButtonDown = false;
  if (button) InvalidateRect(button, nullptr, FALSE);
  // A dismissed menu gives 0 and matches neither id, so both options stay as they were.
  if (chosen == CommandOf(TAction::DblClickNavigate) || chosen == CommandOf(TAction::ConfirmOnDelete))
    RunAction(TAction(chosen - CommandOf(TAction::Undo)));
}

// The property dialog of the chosen item; its answer changes the item, and an icon cached for an
// address or icon the item no longer has is dropped.
void TBookmarkEditorForm::OpenProperties() {
  // The lambda starts the whole method over, so a deferred call reads the focus and selection
  // afresh and not as they are now.
  if (DeferWhileSearching([this] { OpenProperties(); })) return;
  const bool list = ListFocused();
  IBookmarkItem* item = list ? RowItem(ItemIndex()) : (GetFocus() == FTree && SelectedNode() ? SelectedNode()->BookmarkItem() : nullptr);
  if (!item) return;
  // RowItem and BookmarkItem give plain pointers. This reference keeps the item alive while the
  // dialog is open, even if the list or tree lets go of it.
  const ComPtr<IBookmarkItem> kept(item);
  // No return stands between here and EndEdit, so the two always pair up; EndEdit is told whether
  // anything changed.
  BeginEdit();
  const bool changed = OpenPropertyDialog(kept.Get());
  if (changed) {
    // An item that has a row in the tree also has its name copied in the node, which must follow
    // the new one. An item without such a row needs only the list repainted.
    if (HTREEITEM node = TreeItemOf(kept->Get_GuidStr())) {
      TVITEMW read{};
      read.mask = TVIF_PARAM | TVIF_HANDLE;
      read.hItem = node;
      if (SendMessageW(FTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)) && read.lParam)
        static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(read.lParam))->Text = kept->Get_Name();
      InvalidateRect(FTree, nullptr, TRUE);
    }
    InvalidateRect(FList, nullptr, TRUE);
  }
  EndEdit(changed);
}

// Hands the item out as JSON with an event and applies the first answer to it. False means that
// the item was not touched: a service is missing, the event failed, or there was no answer or an
// empty one.
bool TBookmarkEditorForm::OpenPropertyDialog(IBookmarkItem* item) {
  ComPtr<YzIEventService> events;
  FServiceCore->GetEventService(events.Put());
  ComPtr<YzIStringDictionary> parameters;
  FServiceCore->CreateStringDictionary(parameters.Put());
  if (!events || !parameters) return false;
  // The dictionary carries text only, so the window handle travels as a decimal number.
  parameters->SetValue(u"hwnd", tw::Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(FWindow))).c_str());
  parameters->SetValue(u"property-json", item->GetJSONText().c_str());
  ComPtr<YzIStringArray> results;
  if (FAILED(events->FireEventNow(u"OpenBookmarkPropertyDialog", parameters.Get(), results.Put())) || !results) return false;
  UINT count = 0;
  ComPtr<YzIString> first;
  // Only the first result is read, even if several handlers answered.
  if (FAILED(results->GetCount(&count)) || count == 0 || FAILED(results->GetAt(0, first.Put())) || !first) return false;
  LPCWSTR text = nullptr;
  if (FAILED(first->GetBuffer(&text)) || !text || !*text) return false;
  // The icon paths are noted before SetJSONText overwrites them. The array is indexed by the
  // expanded flag, so the closed icon must come first. If only the expanded path differs
  // afterwards, only that cached icon is cleared and the other is kept.
  const std::u16string icons[] = {item->GetIconPath(false), item->GetIconPath(true)};
  item->SetJSONText(text);
  for (bool expanded : {false, true})
    if (item->GetIconPath(expanded) != icons[expanded]) item->Set_FaviconCache(expanded, nullptr);
  return true;
}
