// The folder mode of the edit bookmark popup: the folder tree and the folders made with the
// new-folder button, which are stored only on OK.
#include "EditBookmarkDialog.h"
#include "StoreAccess.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/WindowHelpers.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "EditBookmarkFolders.cpp", __LINE__)


// Asks the tree for a row by its relation to another. With a null item and TVGN_CARET it gives the
// selected row, and with TVGN_PARENT it gives null for a top-level row, which is what ends the
// upward walk in FillFolderTree.
HTREEITEM Next(HWND tree, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

// Inserts a row and, when an id is given, records it in folders_. A row with an empty id stays out
// of that map, and this absence is how StorePendingFolders and SelectedFolder recognise a folder
// that the store does not hold yet.
HTREEITEM EditBookmarkDialog::AddFolderRow(HTREEITEM parent, const std::u16string& text, int image, const std::u16string& id) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<LPWSTR>(text.c_str());
  // Both images are set so that a row keeps its folder picture while it is selected.
  insert.item.iImage = insert.item.iSelectedImage = image;
  const auto row = reinterpret_cast<HTREEITEM>(
      SendDlgItemMessageW(window_, kFolderTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (row && !id.empty()) folders_[row] = id;
  return row;
}

// Builds the tree in two halves, the bookmark bar and the folder root, then makes sure that one
// row is selected and in view. The folder to select is the one remembered from the last OK, or the
// present parent when a stored bookmark is edited.
void EditBookmarkDialog::FillFolderTree() {
  auto store = Store();
  if (!store) return;
  std::u16string selected = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.BookmarkDialog-LastFolder");
  if (!itemId_.empty()) selected = StringProperty(store.Get(), itemId_, u"_parent");
  const HWND tree = GetDlgItem(window_, kFolderTree);
  const HTREEITEM bar = AddFolderRow(TVI_ROOT, StringProperty(store.Get(), kBookmarkBarId, u"_displayname"), 5, kBookmarkBarId);
  FillFolderChildren(bar, kBookmarkBarId, selected);
  const HTREEITEM root = AddFolderRow(TVI_ROOT, StringProperty(store.Get(), kFolderRootId, u"_displayname"), 5, kFolderRootId);
  // The root row carries kFolderRootId, but the rows below it are the children of kFolderMenuId.
  // Choosing the row itself therefore stores into kFolderRootId.
  FillFolderChildren(root, kFolderMenuId, selected);
  // The two roots can be chosen like any folder: otherwise a bookmark of the bar, or the bar
  // remembered from the last add, would silently move to the folder root on OK.
  for (const auto& [row, id] : {std::pair{bar, kBookmarkBarId}, std::pair{root, kFolderRootId}})
    if (row && selected == id && !Next(tree, nullptr, TVGN_CARET))
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(row));
  SendMessageW(tree, TVM_SETITEMHEIGHT, WPARAM(ScaleByDpi(20)), 0);
  HTREEITEM chosen = Next(tree, nullptr, TVGN_CARET);
  // Nothing is selected when the wanted folder has no row, for instance because it is gone or
  // nothing was remembered. The folder root then takes its place, as it also does in
  // SelectedFolder.
  if (!chosen) {
    chosen = root;
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chosen));
  }
  // Opens the chosen row and then its ancestors up to the top level, so a deeply nested folder is
  // not left inside a closed branch.
  for (HTREEITEM row = chosen; row; row = Next(tree, row, TVGN_PARENT))
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(row));
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(chosen));
}

// Adds the subfolders of one folder depth first, in the order in which the store lists them. A
// match with the wanted id is selected on the way, and FillFolderTree later finds it by asking for
// the caret row.
void EditBookmarkDialog::FillFolderChildren(HTREEITEM row, const std::u16string& id, const std::u16string& selected) {
  auto store = Store();
  for (const std::u16string& child : ChildIds(store.Get(), id)) {
    if (IntProperty(store.Get(), child, u"type") != 2) continue;
    // The unclassified folder gets a row only while it holds something; a bookmark in it counts as
    // much as a folder does.
    if (child == kUnclassifiedId && ChildIds(store.Get(), child).empty()) continue;
    const int image = FolderImageIndex(StringProperty(store.Get(), child, u"foldercolor"));
    const HTREEITEM made = AddFolderRow(row, StringProperty(store.Get(), child, u"_displayname"), image, child);
    if (!made) continue;
    if (child == selected)
      SendDlgItemMessageW(window_, kFolderTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(made));
    FillFolderChildren(made, child, selected);
  }
}

// Adds a row under the selected one without touching the store, so leaving the popup without OK
// leaves no folder behind. An empty answer from the input box adds nothing.
void EditBookmarkDialog::OnNewFolder() {
  const HWND tree = GetDlgItem(window_, kFolderTree);
  const HTREEITEM parent = Next(tree, nullptr, TVGN_CARET);
  if (!parent) return;
  innerDialog_ = true;
  std::u16string entered;
  ShowInputBox(entered, TR(u"フォルダの名前(&N):"), TR(u"新規フォルダ"), TR(u"新規フォルダ"), TR(u"OK"), TR(u"キャンセル"));
  innerDialog_ = false;
  if (entered.empty()) return;
  const HTREEITEM made = AddFolderRow(parent, entered, 0, u"");
  if (!made) return;
  pendingFolders_.push_back(made);
  // The new row becomes the selection, so it is the target on OK and also the parent of the next
  // new folder. Two presses in a row thus nest the second folder in the first.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(made));
}

// Parents before children: a row whose parent is still pending waits for a later pass.
void EditBookmarkDialog::StorePendingFolders() {
  const HWND tree = GetDlgItem(window_, kFolderTree);
  // The count is taken before the loop because the list shrinks while it runs, and it bounds the
  // retries when a folder cannot be made. With A and its child B pending, one pass is enough if
  // both succeed; if A keeps failing, B waits with it and the loop gives up after two passes.
  const std::size_t passes = pendingFolders_.size();
  for (std::size_t pass = 0; pass < passes && !pendingFolders_.empty(); ++pass) {
    std::vector<HTREEITEM> waiting;
    for (HTREEITEM row : pendingFolders_) {
      const auto parent = folders_.find(Next(tree, row, TVGN_PARENT));
      if (parent == folders_.end()) {
        waiting.push_back(row);
        continue;
      }
      std::vector<char16_t> text(1024);
      TVITEMW item{};
      item.mask = TVIF_TEXT;
      item.hItem = row;
      item.pszText = text.data();
      item.cchTextMax = int(text.size());
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      const std::u16string made = BookmarkFacadeV3::AddFolder(parent->second.c_str(), 1.0, text.data());
      // The id is recorded at once, so a child further on in the same pass already finds its
      // parent.
      if (!made.empty()) folders_[row] = made;
      else waiting.push_back(row);
    }
    pendingFolders_ = std::move(waiting);
  }
}

// Gives the store id of the selected row. With no selection, or with a new folder that could not
// be stored, the answer is kFolderRootId. OnOk has to call StorePendingFolders first, or a new
// folder would still be without its id here.
std::u16string EditBookmarkDialog::SelectedFolder() const {
  const auto found = folders_.find(Next(GetDlgItem(window_, kFolderTree), nullptr, TVGN_CARET));
  return found == folders_.end() ? kFolderRootId : found->second;
}

}  // namespace bookmark_dialogs
