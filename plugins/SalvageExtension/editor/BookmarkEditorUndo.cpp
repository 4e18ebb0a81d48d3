#include "editor/BookmarkEditorUndo.h"

#include <algorithm>

#include "platform/utf16.h"

void TIdSet::Add(const std::u16string& id) {
  if (!Contains(id)) FIds.push_back(id);
}

bool TIdSet::Contains(const std::u16string& id) const {
  return std::any_of(FIds.begin(), FIds.end(), [&](const std::u16string& kept) { return tw::WideCompareNoCase(kept, id) == 0; });
}

void TUndoList::BeginEdit(TUndoItem item) {
  if (item.JSONText.empty()) return;
  FItems.push_back(std::move(item));
  while (FItems.size() > kKept + 1) FItems.pop_front();
}

bool TUndoList::EndEdit(bool changed) {
  if (!changed && !FItems.empty()) FItems.pop_back();
  while (FItems.size() > kKept) FItems.pop_front();
  return changed;
}

std::optional<TUndoItem> TUndoList::Take() {
  if (FItems.empty()) return std::nullopt;
  TUndoItem item = std::move(FItems.back());
  FItems.pop_back();
  return item;
}

void TOpenFolderHistory::Push(const std::u16string& id) {
  if (Stopped) return;
  if (FPosition >= 0 && FPosition + 1 < int(FIds.size())) FIds.erase(FIds.begin() + FPosition + 1, FIds.end());
  if (FIds.size() >= kKept) FIds.erase(FIds.begin());
  if (id.empty()) return;
  FIds.push_back(id);
  FPosition = int(FIds.size()) - 1;
}

std::optional<std::u16string> TOpenFolderHistory::Move(int delta) {
  if (FIds.size() > 1) FPosition = std::clamp(FPosition, 0, int(FIds.size()) - 1);
  const int target = FPosition + delta;
  if (target < 0 || target >= int(FIds.size())) return std::nullopt;
  FPosition = target;
  return FIds[std::size_t(target)];
}

void TOpenFolderHistory::Remove(const std::u16string& id) {
  if (id.empty()) return;
  for (int i = int(FIds.size()) - 1; i >= 0; --i) {
    if (FIds[std::size_t(i)] != id) continue;
    FIds.erase(FIds.begin() + i);
    if (i < FPosition) --FPosition;
  }
}

void TOpenFolderHistory::Restore(std::vector<std::u16string> ids, int position) {
  FIds = std::move(ids);
  FPosition = position;
}
