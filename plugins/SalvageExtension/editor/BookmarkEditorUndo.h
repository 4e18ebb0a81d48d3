// The editor's memory of its edits and of the folders it opened: each undo step keeps the whole
// document as JSON text with the state of the views around it (expanded folders, the chosen
// folder, the chosen rows, the folder history), the newest 20 kept; the folder history keeps the
// 30 folders opened last, with a position that Back and Forward move. UI thread.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Ids compared without regard to case, each once.
class TIdSet {
 public:
  void Add(const std::u16string& id);
  bool Contains(const std::u16string& id) const;
  bool Empty() const { return FIds.empty(); }

 private:
  std::vector<std::u16string> FIds;
};

struct TUndoItem {
  std::u16string JSONText;
  std::u16string SelectedFolderId;
  TIdSet ExpandedState;
  TIdSet SelectedItemList;
  std::vector<std::u16string> OpenFolderHistory;
  int OpenFolderPosition = -1;
};

class TUndoList {
 public:
  static constexpr std::size_t kKept = 20;
  // A step begins with the snapshot of the document before it; an empty document keeps none.
  void BeginEdit(TUndoItem item);
  // A step that changed nothing drops its snapshot. Answers `changed`.
  bool EndEdit(bool changed);
  // The newest snapshot, taken off the list.
  std::optional<TUndoItem> Take();
  std::size_t Count() const { return FItems.size(); }
  void Clear() { FItems.clear(); }

 private:
  std::deque<TUndoItem> FItems;  // oldest first
};

class TOpenFolderHistory {
 public:
  static constexpr std::size_t kKept = 30;
  // The folder opened now: the entries after the position go, the oldest beyond the limit too.
  // Nothing is added while a move through the history selects its folder.
  void Push(const std::u16string& id);
  bool CanGoBack() const { return FIds.size() >= 2 && FPosition > 0; }
  bool CanGoForward() const { return FIds.size() >= 2 && FPosition < int(FIds.size()) - 1; }
  // The entry `delta` steps away, which becomes the position; none outside the history.
  std::optional<std::u16string> Move(int delta);
  // Every entry of a folder that is gone; the position keeps to its entry.
  void Remove(const std::u16string& id);
  const std::vector<std::u16string>& Ids() const { return FIds; }
  int Position() const { return FPosition; }
  void Restore(std::vector<std::u16string> ids, int position);
  bool Stopped = false;

 private:
  std::vector<std::u16string> FIds;
  int FPosition = -1;
};
