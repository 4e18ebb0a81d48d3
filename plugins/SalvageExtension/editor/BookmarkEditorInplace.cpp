// The Bookmark Editor's in-place editing of the list's cells: which cells may be changed, the
// editor's place over its cell as its text grows, its keys, and the edited text given to the item.
#include <algorithm>

#include "editor/BookmarkEditorForm.h"
#include "framework/WindowUtilities.h"
#include "model/ImageCache.h"
#include "platform/commctrl/listview.h"
#include "platform/user/edit_listbox.h"

namespace {

// Room the editor leaves beside the text, and the icon it leaves free in the title column.
constexpr int kEditorTextRoom = 15, kTitleIconRoom = 22;

// The high bit of GetKeyState means the key is down; the low bit is only its toggle state. The
// state is the one that goes with the message being handled.
bool KeyIsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

void TBookmarkEditorForm::BeginEditTitle() {
  BeginEditEx(int(SendMessageW(FList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED)), bcName);
}

void TBookmarkEditorForm::BeginEditEx(int row, TBookmarkColumn column) {
  if (FEditor) return;
  IBookmarkItem* item = RowItem(row);
  if (!item || item->Get_Permanent() || item->IsSeparator()) return;
  ComPtr<IBookmark> bookmark = item->AsBookmark();
  // Past this test `bookmark` is set whenever the column is bcUrl, which the read of the address
  // below relies on.
  if (!bookmark && !(item->IsFolder() && column != bcUrl)) return;
  std::u16string text;
  if (column == bcName) text = item->Get_Name();
  else if (column == bcUrl) text = bookmark->Get_URL();
  else text = item->Get_Comment();
  // Scrolled first, because PlaceEditor takes the row's rectangle as it stands on the screen.
  SendMessageW(FList, LVM_ENSUREVISIBLE, row, FALSE);
  FEditor = std::make_unique<TInplaceCompositeEditor>(FList, IDC_TITLE_EDITOR, column == bcComment, FFont);
  if (!FEditor->Window()) {
    FEditor.reset();
    return;
  }
  // Must come before PlaceEditor, which asks the list view for the row and column being edited.
  FListView->SetEditCell(row, column);
  // The text goes in before the handlers are attached, so filling the window does not run them;
  // the PlaceEditor call below sizes it once.
  SetWindowTextW(FEditor->Window(), text.c_str());
  FEditor->OnMessage = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
    return OnEditorMessage(message, wParam, lParam, answer);
  };
  FEditor->OnChange = [this] { PlaceEditor(); };
  FEditor->OnExit = [this] { EndEditTitle(true); };
  PlaceEditor();
  ShowWindow(FEditor->Window(), SW_SHOW);
  SetFocus(FEditor->Window());
  if (!text.empty()) SendMessageW(FEditor->Window(), EM_SETSEL, 0, LPARAM(text.size()));
}

void TBookmarkEditorForm::PlaceEditor() {
  if (!FEditor) return;
  // LVM_GETITEMRECT reads the wanted part of the row from `left` before it writes the rectangle.
  RECT row{LVIR_BOUNDS, 0, 0, 0};
  SendMessageW(FList, LVM_GETITEMRECT, FListView->EditItem(), reinterpret_cast<LPARAM>(&row));
  RECT work{};
  GetClientRect(FList, &work);
  int left = FListView->GetColumnLeft(FListView->EditColumn());
  if (FListView->EditColumn() == bcName) left += ScaleForDpi(kTitleIconRoom);
  // A text 100 wide asks for 115; in a cell starting at 300 of a list 380 wide it gets 80.
  const int width = std::max(0, std::min(FEditor->TextWidth() + kEditorTextRoom, int(work.right) - left));
  const int lineHeight = int(GetFontTextHeight(FFont)) + 4;
  int height = FEditor->MultiLine() ? std::max(FEditor->AdjustMultiLineHeight(), lineHeight) : lineHeight;
  const int rowHeight = int(row.bottom - row.top);
  // One line is centred on its row: 18 high on a row of 24, it starts 3 below the row's top. A
  // comment starts at the row's top and grows downwards until the list's lower edge cuts it.
  const int top = FEditor->MultiLine() ? int(row.top) : int(row.top) + (rowHeight - height) / 2;
  height = std::max(0, std::min(height, int(work.bottom) - top));
  // Taken before the move and turned into list coordinates, so that EditorMoved gets the old and
  // the new place in the same terms.
  RECT before{};
  GetWindowRect(FEditor->Window(), &before);
  MapWindowPoints(nullptr, FList, reinterpret_cast<POINT*>(&before), 2);
  MoveWindow(FEditor->Window(), left, top, width, height, TRUE);
  FListView->EditorMoved(before, RECT{left, top, left + width, top + height});
}

// Return keeps the text (Ctrl+Return breaks the line of a comment), Escape drops it, and leaving
// the editor keeps it.
bool TBookmarkEditorForm::OnEditorMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* answer) {
  *answer = 0;
  const bool lineBreak = FEditor && FEditor->MultiLine() && KeyIsDown(VK_CONTROL);
  switch (message) {
    case WM_KEYDOWN:
      if ((wParam != VK_RETURN || lineBreak) && wParam != VK_ESCAPE) return false;
      EndEditTitle(wParam == VK_RETURN);
      return true;
    // Return comes as a carriage return and Ctrl+Return as a line feed, so both characters are
    // tested along with Escape's.
    case WM_CHAR: return (wParam == u'\r' || wParam == u'\n' || wParam == 0x1B) && !lineBreak;
    default: return false;
  }
}

void TBookmarkEditorForm::EndEditTitle(bool keep) {
  if (!FEditor) return;
  // Emptying FEditor first makes a nested call, such as one set off by the focus change below,
  // return at once. Clearing the handlers keeps the ended editor from calling back.
  std::unique_ptr<TInplaceCompositeEditor> editor = std::move(FEditor);
  const std::u16string text = editor->Text();
  // Asked before the window is hidden. The list gets the keyboard only if the editor still had it,
  // so a click into another control keeps its effect.
  const bool hadFocus = GetFocus() == editor->Window();
  editor->OnMessage = nullptr;
  editor->OnChange = nullptr;
  editor->OnExit = nullptr;
  ShowWindow(editor->Window(), SW_HIDE);
  // Its window may be handling the message that ended it: it goes once that is done.
  FRetiredEditors.push_back(std::move(editor));
  PostMessageW(FWindow, kFreeEditors, 0, 0);
  if (hadFocus) SetFocus(FList);
  // The cell is read before SetEditCell clears it.
  const int row = FListView->EditItem();
  const TBookmarkColumn column = FListView->EditColumn();
  FListView->SetEditCell(-1, bcName);
  if (IBookmarkItem* item = RowItem(row); keep && item) ApplyEditedText(item, column, text);
  InvalidateRect(FList, nullptr, TRUE);
}

// Each column compares first and returns on equal text, so an unchanged cell leaves no undo step.
// BeginEdit has to precede the setter, since it takes the snapshot of the old state.
void TBookmarkEditorForm::ApplyEditedText(IBookmarkItem* item, TBookmarkColumn column, const std::u16string& text) {
  if (item->Get_Permanent() || item->IsSeparator()) return;
  if (column == bcName) {
    if (item->Get_Name() == text) return;
    BeginEdit();
    item->Set_Name(text);
    EndEdit(true);
    // An item with a row in the tree gets its node's text replaced in place, without rebuilding
    // the tree. The row's parameter holds a base class pointer, hence the cast to that type before
    // the one down to the bookmark node.
    if (HTREEITEM node = TreeItemOf(item->Get_GuidStr())) {
      TVITEMW read{};
      read.mask = TVIF_PARAM | TVIF_HANDLE;
      read.hItem = node;
      if (SendMessageW(FTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)) && read.lParam)
        static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(read.lParam))->Text = text;
      InvalidateRect(FTree, nullptr, TRUE);
    }
    return;
  }
  if (column == bcUrl) {
    ComPtr<IBookmark> bookmark = item->AsBookmark();
    if (!bookmark || bookmark->Get_URL() == text) return;
    BeginEdit();
    // Read while the old address is still set, or the comparison below would find no difference.
    const std::u16string icon = item->GetIconPath(false);
    bookmark->Set_URL(text);
    // Another address may have another icon: the one cached for the old goes.
    if (item->GetIconPath(false) != icon) item->Set_FaviconCache(false, nullptr);
    EndEdit(true);
    return;
  }
  if (item->Get_Comment() == text) return;
  BeginEdit();
  item->Set_Comment(text);
  EndEdit(true);
}
