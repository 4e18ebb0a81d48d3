// Rows dragged within the list: where they would go at a point, the insertion mark that shows
// it, and the move (or copy) itself, told before and after, or as cancelled when nothing moved.
#include <algorithm>

#include "editor/BookmarkListView.h"
#include "platform/commctrl/listview.h"

// Over the middle three fifths of a folder row the rows go into the folder; elsewhere on a row
// before it (upper half) or after it (lower half); below the last row after all of them. Nothing
// is placed above a built-in item, which keeps its place.
TBookmarkListView::TDropPosition TBookmarkListView::DropPosition(POINT at, bool fromThisList) const {
  TDropPosition position{-1, fromThisList ? bimInsert : bimAdd};
  const int count = FItems ? FItems->Count() : 0;
  RECT client{};
  GetClientRect(FWindow, &client);
  const int row = RowAt(at);
  if (row >= 0 && row < count) {
    position.index = row;
    const RECT rect = RowRect(row);
    const int height = rect.bottom - rect.top;
    IBookmarkItem* item = Item(row);
    if (item && item->IsFolder() && !item->IsSeparator() && at.y > rect.top + height / 5 && at.y < rect.bottom - height / 5)
      position.mode = bimFolder;
    if (position.mode == bimInsert) {
      if (at.y >= rect.top + height / 2) ++position.index;
      for (int later = position.index; later < count; ++later)
        if (Item(later)->Get_Permanent()) return TDropPosition{-1, bimAdd};
    }
    return position;
  }
  if (count > 0 && PtInRect(&client, at) && at.y >= RowRect(count - 1).bottom) return TDropPosition{count, bimInsert};
  return position;
}

void TBookmarkListView::SetInsertion(const TDropPosition& at) {
  if (at == FInsertion) return;
  FInsertion = at;
  InvalidateRect(FWindow, nullptr, FALSE);
}

// Rows of this list are accepted where they may go: not while a built-in item is among them,
// nor onto a row that is itself dragged, nor into the search results.
bool TBookmarkListView::Accepts(POINT at, const TDropPosition& position) const {
  const int under = RowAt(at);
  return FItems && !(FBookmarkFolder && FBookmarkFolder->IsTemporary()) && !AnyPermanentSelected() && position.index >= 0 &&
         (under < 0 || !SendMessageW(FWindow, LVM_GETITEMSTATE, under, LVIS_SELECTED));
}

void TBookmarkListView::DragOver(POINT at) {
  FInDragOver = true;
  SetHover(RowAt(at));
  const TDropPosition position = DropPosition(at, true);
  SetInsertion(Accepts(at, position) ? position : TDropPosition{-1, bimFolder});
  if (DragScrollEdge(at)) SetTimer(FWindow, kDragScrollTimer, kDragScrollDelay, nullptr);
}

void TBookmarkListView::DragLeave() {
  FInDragOver = false;
  KillTimer(FWindow, kDragScrollTimer);
  SetInsertion({});
  SetHover(-1);
}

// -1 over the upper half of the top row shown, 1 over the lower half of the bottom one, else 0.
int TBookmarkListView::DragScrollEdge(POINT at) const {
  const int count = FItems ? FItems->Count() : 0;
  if (count == 0) return 0;
  RECT client{};
  GetClientRect(FWindow, &client);
  if (at.x < 0 || at.x >= client.right) return 0;
  const int top = int(SendMessageW(FWindow, LVM_GETTOPINDEX, 0, 0));
  const RECT first = RowRect(top);
  if (at.y >= first.top && at.y < (first.top + first.bottom) / 2) return -1;
  // The bottom row is the last one shown whole or in part; its half is of the part shown.
  int bottom = std::min(count - 1, top + int(SendMessageW(FWindow, LVM_GETCOUNTPERPAGE, 0, 0)));
  if (RowRect(bottom).top >= client.bottom) --bottom;
  const RECT last = RowRect(bottom);
  const int end = std::min(last.bottom, client.bottom);
  return at.y >= (last.top + end) / 2 && at.y < end ? 1 : 0;
}

// A tick of the drag at an edge: one row more comes into view while the pointer stays there.
void TBookmarkListView::DragScroll() {
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(FWindow, &at);
  const int edge = FInDragOver ? DragScrollEdge(at) : 0;
  if (!edge) {
    KillTimer(FWindow, kDragScrollTimer);
    return;
  }
  const int top = int(SendMessageW(FWindow, LVM_GETTOPINDEX, 0, 0));
  const int target = edge < 0 ? top - 1 : top + int(SendMessageW(FWindow, LVM_GETCOUNTPERPAGE, 0, 0));
  if (target >= 0 && target < FItems->Count()) SendMessageW(FWindow, LVM_ENSUREVISIBLE, target, FALSE);
  DragOver(at);
}

bool TBookmarkListView::AnyPermanentSelected() const {
  for (int row : SelectedRows())
    if (IBookmarkItem* item = Item(row); item && item->Get_Permanent()) return true;
  return false;
}

std::vector<int> TBookmarkListView::SelectedRows() const {
  std::vector<int> rows;
  for (int row = -1; (row = int(SendMessageW(FWindow, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))) >= 0;) rows.push_back(row);
  return rows;
}

void TBookmarkListView::ClearSelection() {
  LVITEMW none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(FWindow, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&none));
}

void TBookmarkListView::SelectRows(int first, int count) {
  for (int row = first; row < first + count; ++row) {
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | (row == first ? LVIS_FOCUSED : 0);
    SendMessageW(FWindow, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  }
}

bool TBookmarkListView::Drop(POINT at, bool copy) {
  if (OnBeforeBookmarkDataChange) OnBeforeBookmarkDataChange();
  bool changed = false;
  TDropPosition position = DropPosition(at, true);
  const std::vector<int> rows = SelectedRows();
  // Only where the drag was shown as accepted.
  const bool refused = rows.empty() || !Accepts(at, position);
  if (!refused) {
    const ComPtr<IBookmarkItemList> items = FItems;  // the rows' list, whatever the handlers show meanwhile
    items->BeginUpdate();
    std::vector<ComPtr<IBookmarkItem>> placed;
    for (int row : rows) {
      if (!copy && row < position.index) --position.index;
      const ComPtr<IBookmarkItem> item(Item(row));
      if (copy) {
        if (auto clone = item->Clone()) placed.push_back(clone);
      } else {
        placed.push_back(item);
      }
    }
    if (!copy)
      for (auto row = rows.rbegin(); row != rows.rend(); ++row) items->Delete(*row);
    changed = !placed.empty();
    PlaceDropped(position, placed);
    items->EndUpdate();
  }
  SetInsertion({});
  if (changed && OnAfterBookmarkDataChange) OnAfterBookmarkDataChange();
  if (!changed && OnBookmarkDataChangeCancel) OnBookmarkDataChangeCancel();
  return changed;
}

void TBookmarkListView::PlaceDropped(const TDropPosition& at, const std::vector<ComPtr<IBookmarkItem>>& placed) {
  ClearSelection();
  if (at.mode == bimFolder) {
    IBookmarkItem* target = Item(at.index);
    const ComPtr<IBookmarkFolder> folder = target ? target->AsFolder() : ComPtr<IBookmarkFolder>();
    if (!folder) return;
    const ComPtr<IBookmarkItemList> into = folder->Get_Items();
    into->BeginUpdate();
    for (const auto& item : placed) {
      item->Set_Selected(FBookmarkDataClientIndex, false);
      into->Add(item.Get());
      if (OnDropAddedToFolder) OnDropAddedToFolder(folder.Get(), item.Get());
    }
    into->EndUpdate();
    return;
  }
  const int first = at.mode == bimInsert ? std::clamp(at.index, 0, FItems->Count()) : FItems->Count();
  for (std::size_t i = 0; i < placed.size(); ++i) FItems->Insert(first + int(i), placed[i].Get());
  RefreshItemCount();
  SelectRows(first, int(placed.size()));
}
