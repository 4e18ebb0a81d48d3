// SearchServicesList: the strip of search engines in the field window, one cell for each engine
// of the search manager but the default one (kept apart as the default entry), then the cell of
// the search options. The selected cell is the engine the field searches with; the first nine
// engines carry their "ctrl+N" label. It runs nothing itself: it posts `ServicesSelectionChanged`
// and `ServicesClicked` to the field window. Owned by the field window; UI thread only.
#pragma once

#include <string>
#include <vector>

#include "core_library/YzWindow.h"

namespace portal_field {

inline constexpr UINT kServicesSelectionChanged = 0x8C80;
inline constexpr UINT kServicesClicked = 0x8C81;

struct SearchServiceEntry {
  static constexpr int kNone = 0, kEngine = 1, kOptions = 2;
  int kind = kNone;
  std::u16string engineId;
  std::u16string displayName;
  std::u16string action;
  std::u16string keyword;
  std::u16string icon;
  std::u16string request;
};

class SearchServicesList final : public YzWindow {
 public:
  static constexpr int kVisibleCells = 7;

  static ComPtr<SearchServicesList> Make();

  bool CreateStrip(HWND parent, HFONT font);
  // The entries from the search manager's engines; nothing changes without it.
  void Rebuild();
  void SelectNext();
  void SelectPrevious();
  void ResetSelection();
  SearchServiceEntry GetSelectedEntry() const { return GetEntry(selection_); }
  SearchServiceEntry GetEntry(int index) const;
  const SearchServiceEntry& GetDefaultEntry() const { return defaultEntry_; }
  const std::vector<SearchServiceEntry>& Entries() const { return entries_; }
  int Selection() const { return selection_; }
  // The entries' shortcut words, in display order.
  std::vector<std::u16string> Keywords() const;

 private:
  friend ComObject;
  SearchServicesList() = default;
  ~SearchServicesList() override = default;
  void AddHandlers();
  void Paint(HDC dc, const RECT& client);
  int CellWidth() const;
  int HitTest(int x) const;
  void Notify(UINT message);

  std::vector<SearchServiceEntry> entries_;
  SearchServiceEntry defaultEntry_;
  int selection_ = -1;
  int firstVisible_ = 0;
  HFONT font_ = nullptr;
};

}  // namespace portal_field
