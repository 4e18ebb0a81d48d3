// The Bookmark Editor's drags onto its folder tree: rows of the list dropped into a folder, and a
// folder of the tree dropped before, into, after or as the first child of another, moved or (with
// Ctrl) copied. The window holds the mouse while a drag lasts; the tree shows where it would drop,
// a line between rows or the folder lit, and a folder the drag rests on opens.
#include <cstring>
#include <optional>

#include "editor/BookmarkEditorForm.h"
#include "platform/gdi.h"

namespace {

RECT TreeRowRect(HWND tree, HTREEITEM item) {
  RECT rect{};
  std::memcpy(&rect, &item, sizeof item);  // the item goes in where the rectangle comes out
  if (!SendMessageW(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&rect))) return RECT{};
  return rect;
}

bool IsPermanent(TBookmarkTreeViewNode* node) { return node && node->BookmarkItem() && node->BookmarkItem()->Get_Permanent(); }

}  // namespace

// A folder of the tree is dragged from where the button went down on it; built-in folders and
// the results node stay where they are.
void TBookmarkEditorForm::BeginTreeDrag(const NMTREEVIEWW& drag) {
  TBookmarkTreeViewNode* node = NodeAt(drag.itemNew.hItem);
  IBookmarkItem* item = node ? node->BookmarkItem() : nullptr;
  if (FEditor || FDragging || !item || item->Get_Permanent() || node->IsSearchFolder) return;
  if (TreeNext(nullptr, TVGN_CARET) != drag.itemNew.hItem)
    SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(drag.itemNew.hItem));
  FDragging = true;
  FDragFromTree = true;
  FDragSourceId = item->Get_GuidStr();
  SetCapture(FWindow);
}

TBookmarkEditorForm::TDropPosition TBookmarkEditorForm::DropPosition(LPARAM clientPoint) {
  TVHITTESTINFO hit{};
  hit.pt = POINT{GET_X_LPARAM(clientPoint), GET_Y_LPARAM(clientPoint)};
  MapWindowPoints(FWindow, FTree, &hit.pt, 1);
  auto target = reinterpret_cast<HTREEITEM>(SendMessageW(FTree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (!target || !(hit.flags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT | TVHT_ONITEMBUTTON))) return {};
  TBookmarkTreeViewNode* node = NodeAt(target);
  IBookmarkItem* targetItem = node ? node->BookmarkItem() : nullptr;
  if (!targetItem || !targetItem->AsFolder()) return {};
  if (FDragFromTree) {
    const TBookmarkTreeViewInsertionMode mode = TreeDropMode(target, node, hit.pt.y);
    return mode == btimNone ? TDropPosition{} : TDropPosition{target, mode};
  }
  for (int row = -1; (row = int(SendMessageW(FList, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))) >= 0;) {
    IBookmarkItem* item = RowItem(row);
    if (!item || item->Get_Permanent() || item->IsSame(targetItem) || item->Contains(targetItem)) return {};
  }
  return {target, btimMiddle};
}

// The top third of a row puts the dragged folder before the row's folder, the middle into it and
// the bottom third after it (or, for an open folder with children, as its first child). A line
// beside a built-in item becomes a drop into the folder, as built-in items keep their places.
TBookmarkEditorForm::TBookmarkTreeViewInsertionMode TBookmarkEditorForm::TreeDropMode(HTREEITEM target,
                                                                                    TBookmarkTreeViewNode* node, int y) {
  TBookmarkTreeViewNode* source = SelectedNode();
  IBookmarkItem* dragged = source ? source->BookmarkItem() : nullptr;
  IBookmarkItem* targetItem = node->BookmarkItem();
  if (!dragged || dragged->Get_Permanent() || source->IsSearchFolder || node->IsSearchFolder || source == node ||
      dragged->Contains(targetItem))
    return btimNone;
  const RECT row = TreeRowRect(FTree, target);
  const int top = row.top, height = row.bottom - row.top;
  HTREEITEM firstChild = TreeNext(target, TVGN_CHILD);
  const bool open = SendMessageW(FTree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(target), TVIS_EXPANDED) & TVIS_EXPANDED;
  TBookmarkTreeViewInsertionMode mode;
  if (targetItem->IsSeparator()) mode = y < top + height / 2 ? btimUpper : btimLowerSibling;
  else if (y < top + height / 3) mode = btimUpper;
  else if (y < row.bottom - height / 3) mode = btimMiddle;
  else mode = firstChild && open ? btimLowerChild : btimLowerSibling;
  if ((mode == btimUpper && targetItem->Get_Permanent()) ||
      (mode == btimLowerSibling && IsPermanent(NodeAt(TreeNext(target, TVGN_NEXT)))) ||
      (mode == btimLowerChild && IsPermanent(NodeAt(firstChild))))
    mode = btimMiddle;
  return mode == btimMiddle && targetItem->IsSeparator() ? btimNone : mode;
}

// The point in the list's client area when it lies over the list.
std::optional<POINT> TBookmarkEditorForm::ListPoint(LPARAM clientPoint) const {
  POINT at{GET_X_LPARAM(clientPoint), GET_Y_LPARAM(clientPoint)};
  MapWindowPoints(FWindow, FList, &at, 1);
  RECT client{};
  GetClientRect(FList, &client);
  if (!PtInRect(&client, at)) return std::nullopt;
  return at;
}

void TBookmarkEditorForm::DragOver(LPARAM clientPoint) {
  // Rows dragged over their own list show where they would go between its rows.
  if (const auto inList = FDragFromTree ? std::nullopt : ListPoint(clientPoint)) {
    SetInsertionMark({});
    FDragHoverNode = nullptr;
    KillTimer(FWindow, kDragHoverTimer);
    FListView->DragOver(*inList);
    return;
  }
  FListView->DragLeave();
  const TDropPosition at = DropPosition(clientPoint);
  if (at.mode == btimMiddle && at.node != FDragHoverNode) {
    FDragHoverNode = at.node;
    SetTimer(FWindow, kDragHoverTimer, kDragHoverDelay, nullptr);
  } else if (at.mode != btimMiddle) {
    FDragHoverNode = nullptr;
    KillTimer(FWindow, kDragHoverTimer);
  }
  SetInsertionMark(at);
  POINT inTree{GET_X_LPARAM(clientPoint), GET_Y_LPARAM(clientPoint)};
  MapWindowPoints(FWindow, FTree, &inTree, 1);
  if (at.mode != btimNone && DragScrollEdge(inTree)) SetTimer(FWindow, kDragScrollTimer, kDragScrollDelay, nullptr);
}

int TBookmarkEditorForm::DragScrollEdge(POINT treePoint) const {
  RECT client{};
  GetClientRect(FTree, &client);
  const int half = int(SendMessageW(FTree, TVM_GETITEMHEIGHT, 0, 0)) / 2;
  if (treePoint.x < 0 || treePoint.x >= client.right || half <= 0) return 0;
  if (treePoint.y >= 0 && treePoint.y < half) return -1;
  // The bottom row is the last one the client area shows whole or in part.
  const int rows = int(client.bottom) / (2 * half), cut = int(client.bottom) % (2 * half);
  const int bottomTop = cut ? rows * 2 * half : (rows - 1) * 2 * half;
  return treePoint.y >= bottomTop + half && treePoint.y < client.bottom ? 1 : 0;
}

// The row above the top one (or below the bottom one) comes into view, and the drop position
// follows the rows that moved under the pointer.
void TBookmarkEditorForm::DragScroll() {
  POINT at{};
  GetCursorPos(&at);
  POINT inTree = at;
  ScreenToClient(FTree, &inTree);
  const int edge = FDragging ? DragScrollEdge(inTree) : 0;
  if (!edge) {
    KillTimer(FWindow, kDragScrollTimer);
    return;
  }
  HTREEITEM first = TreeNext(nullptr, TVGN_FIRSTVISIBLE), target = nullptr;
  if (edge < 0) {
    target = first ? TreeNext(first, TVGN_PREVIOUSVISIBLE) : nullptr;
  } else {
    const int shown = int(SendMessageW(FTree, TVM_GETVISIBLECOUNT, 0, 0));
    target = first;
    for (int row = 0; target && row < shown; ++row) target = TreeNext(target, TVGN_NEXTVISIBLE);
  }
  if (target) SendMessageW(FTree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(target));
  ScreenToClient(FWindow, &at);
  DragOver(MAKELPARAM(at.x, at.y));
}

void TBookmarkEditorForm::SetInsertionMark(const TDropPosition& at) {
  if (at.node == FInsertion.node && at.mode == FInsertion.mode) return;
  FInsertion = at;
  InvalidateRect(FTree, nullptr, FALSE);
}

void TBookmarkEditorForm::ExpandDragHoverNode() {
  KillTimer(FWindow, kDragHoverTimer);
  if (!FDragging || !FDragHoverNode) return;
  SendMessageW(FTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(FDragHoverNode));
  InvalidateRect(FTree, nullptr, FALSE);
}

void TBookmarkEditorForm::EndDrag(bool drop, LPARAM clientPoint, bool copy) {
  const TDropPosition at = drop ? DropPosition(clientPoint) : TDropPosition{};
  const std::optional<POINT> inList = drop && !FDragFromTree ? ListPoint(clientPoint) : std::nullopt;
  const bool fromTree = FDragFromTree;
  FDragging = false;
  FDragFromTree = false;
  FDragHoverNode = nullptr;
  KillTimer(FWindow, kDragHoverTimer);
  KillTimer(FWindow, kDragScrollTimer);
  SetInsertionMark({});
  FListView->DragLeave();
  if (GetCapture() == FWindow) ReleaseCapture();
  if (inList) {
    if (!DeferWhileSearching([this, point = *inList, copy] { FListView->Drop(point, copy); })) FListView->Drop(*inList, copy);
    return;
  }
  if (at.mode == btimNone) return;
  if (!fromTree) {
    DropFromList(at.node, copy);
    return;
  }
  TBookmarkTreeViewNode* target = NodeAt(at.node);
  if (target && target->BookmarkItem()) DropFromTree(FDragSourceId, target->BookmarkItem()->Get_GuidStr(), at.mode, copy);
}

// The chosen rows go into the folder of the tree's row (copies with Ctrl): never into the
// folder they come from, never a folder into itself or below itself, never a built-in item.
bool TBookmarkEditorForm::DropFromList(HTREEITEM target, bool copy) {
  TBookmarkTreeViewNode* node = NodeAt(target);
  IBookmarkItem* targetItem = node ? node->BookmarkItem() : nullptr;
  ComPtr<IBookmarkFolder> folder = targetItem ? targetItem->AsFolder() : ComPtr<IBookmarkFolder>();
  if (!folder || folder->IsTemporary() || !FListItems || (FListFolder && folder->IsSame(FListFolder.Get()))) return false;
  const std::u16string targetId = targetItem->Get_GuidStr();
  if (DeferWhileSearching([this, targetId, copy] {
        if (HTREEITEM again = TreeItemOf(targetId)) DropFromList(again, copy);
      }))
    return false;
  BeginEdit();
  const bool results = ListShowsSearchResults();
  std::vector<ComPtr<IBookmarkItem>> moved;
  const ComPtr<IBookmarkItemList> items = FListItems;
  items->BeginUpdate();
  const std::vector<int> rows = ChosenEditableRows();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    const ComPtr<IBookmarkItem> item(RowItem(*row));
    if (!item || item->IsSame(folder.Get()) || item->Contains(folder.Get())) continue;
    if (copy) {
      if (auto clone = item->Clone()) moved.insert(moved.begin(), clone);
      continue;
    }
    moved.insert(moved.begin(), item);
    items->Delete(*row);
    // A search result leaves its real folder as well.
    if (results && item->Get_Parent()) item->Get_Parent()->Get_Items()->Remove(item.Get());
  }
  const ComPtr<IBookmarkItemList> destination = folder->Get_Items();
  destination->BeginUpdate();
  for (const auto& item : moved) destination->Add(item.Get());
  destination->EndUpdate();
  items->EndUpdate();
  EndEdit(!moved.empty());
  if (!copy && !moved.empty()) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(FList, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&none));
  }
  ResetList();
  return !moved.empty();
}

// The place is found before anything moves: a line beside a folder that has no folder above it
// (the root) has nowhere to go, and the dragged folder then stays where it was.
bool TBookmarkEditorForm::DropFromTree(const std::u16string& sourceId, const std::u16string& targetId,
                                       TBookmarkTreeViewInsertionMode mode, bool copy) {
  if (DeferWhileSearching([=, this] { DropFromTree(sourceId, targetId, mode, copy); })) return false;
  TBookmarkTreeViewNode* source = NodeAt(TreeItemOf(sourceId));
  TBookmarkTreeViewNode* target = NodeAt(TreeItemOf(targetId));
  const ComPtr<IBookmarkItem> dragged(source ? source->BookmarkItem() : nullptr);
  IBookmarkItem* targetItem = target ? target->BookmarkItem() : nullptr;
  IBookmarkItem* parentItem = source && source->Parent() ? source->Parent()->BookmarkItem() : nullptr;
  const ComPtr<IBookmarkFolder> from = parentItem ? parentItem->AsFolder() : ComPtr<IBookmarkFolder>();
  const ComPtr<IBookmarkFolder> targetFolder = targetItem ? targetItem->AsFolder() : ComPtr<IBookmarkFolder>();
  if (!dragged || !targetFolder || !from || dragged->Get_Permanent() || dragged->IsSame(targetItem) ||
      dragged->Contains(targetItem) || source->IsSearchFolder || target->IsSearchFolder)
    return false;
  const bool line = mode == btimUpper || mode == btimLowerSibling;
  IBookmarkContainer* targetParent = targetItem->Get_Parent();
  if (line && (!targetParent || targetParent->Get_Items()->IndexOf(targetItem) < 0)) return false;
  const ComPtr<IBookmarkItem> placed = copy ? dragged->Clone() : dragged;
  if (!placed) return false;
  BeginEdit();
  const ComPtr<IBookmarkItemList> fromItems = from->Get_Items();
  const ComPtr<IBookmarkItemList> into = line ? targetParent->Get_Items() : targetFolder->Get_Items();
  fromItems->BeginUpdate();
  into->BeginUpdate();
  if (!copy) fromItems->Remove(dragged.Get());
  // Found again after the removal, so that a folder moved down within its own folder lands
  // right beside the target.
  const int at = line ? into->IndexOf(targetItem) : 0;
  if (mode == btimMiddle) into->Add(placed.Get());
  else into->Insert(mode == btimLowerSibling ? at + 1 : at, placed.Get());
  into->EndUpdate();
  fromItems->EndUpdate();
  EndEdit(true);
  if (HTREEITEM node = TreeItemOf(placed->Get_GuidStr())) {
    SendMessageW(FTree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(node));
    SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node));
  }
  ResetList();
  return true;
}

// A line from the row's indent to its right edge, on the row's top edge (before) or bottom edge
// (after, or one indent further in for a first child).
void TBookmarkEditorForm::PaintInsertionMark(HDC dc) {
  if (FInsertionMark.Empty() || !FInsertion.node || FInsertion.mode == btimNone || FInsertion.mode == btimMiddle) return;
  const RECT row = TreeRowRect(FTree, FInsertion.node);
  if (row.bottom <= row.top) return;
  int level = 0;
  for (HTREEITEM parent = TreeNext(FInsertion.node, TVGN_PARENT); parent; parent = TreeNext(parent, TVGN_PARENT)) ++level;
  if (FInsertion.mode == btimLowerChild) ++level;
  const int indent = int(SendMessageW(FTree, TVM_GETINDENT, 0, 0));
  const int y = FInsertion.mode == btimUpper ? row.top : row.bottom;
  const int height = FInsertionMark.Height();
  FInsertionMark.StretchDraw(dc, RECT{row.left + level * indent + 4, y - height / 2, row.right, y - height / 2 + height});
}
