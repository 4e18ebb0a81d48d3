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

// The "/favicon.ico" address of the request address's scheme and host; empty for no URL.
std::u16string FaviconUrlFromRequest(const std::u16string& request);
// The favicon address of an engine without a skin icon: its icon when that is a web address,
// else the favicon of its request's host.
std::u16string EngineFaviconAddress(const SearchServiceEntry& entry);
// The engine's icon file in the skin's "widget/module/SearchEngine/" folder; empty when it has
// none there.
std::u16string SkinEngineIcon(const std::u16string& skins, const SearchServiceEntry& entry);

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
  int FirstVisible() const { return firstVisible_; }
  int ScrollOffset() const { return scrollOffset_; }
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
  void DrawEntry(HDC dc, const SearchServiceEntry& entry, const RECT& cell, int position, bool selected);
  std::u16string IconFile(const SearchServiceEntry& entry, bool selected) const;
  void StartScroll(int offset);
  void OnScrollStep();
  void OnWheel(int steps);
  void EdgeScroll(POINT point);
  int CellWidth() const;
  int HitTest(int x) const;
  void Notify(UINT message);

  std::vector<SearchServiceEntry> entries_;
  SearchServiceEntry defaultEntry_;
  int selection_ = -1;
  int firstVisible_ = 0;
  int scrollOffset_ = 0;  // pixels the cells still lie off their place while a scroll animates
  POINT lastCursor_{-1, -1};
  HFONT font_ = nullptr;
};

}  // namespace portal_field
