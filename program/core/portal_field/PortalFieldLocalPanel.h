// PortalFieldLocalPanel: the drop-down list under the address field while the user types. It
// shows the history entries, bookmarks and open tabs that match the text in one group per host,
// best groups first, and always ends with the address row that opens the text as it stands. It
// opens nothing itself: it tells its parent, the field window, by posted messages. Owned by the
// field window; UI thread only.
#pragma once

#include <string>
#include <vector>

#include "LocalResultSorting.h"
#include "core_library/YzWindow.h"

namespace portal_field {

// The field window's messages from its panel.
inline constexpr UINT kPanelSelectionChanged = 0x8CE4;
inline constexpr UINT kPanelRowClicked = 0x8CE5;
inline constexpr UINT kPanelLayoutChanged = 0x8CE6;
inline constexpr UINT kPanelLeftAtTop = 0x8CE7;
inline constexpr UINT kPanelLeftAtBottom = 0x8CE8;

class PortalFieldLocalPanel final : public YzWindow {
 public:
  // The selection: nothing, the address row, or result row n from 1.
  static constexpr int kNothing = -1, kAddressRow = 0;

  static ComPtr<PortalFieldLocalPanel> Make();

  bool CreatePanel(HWND owner, HFONT font);
  // Gathers the history, the bookmarks and the open tabs into host groups.
  void Reload();
  // The groups that show something for the text; nothing selected afterwards unless the text
  // has no words.
  void Filter(const std::u16string& text);
  void SelectAddressRow();
  // The first result row, or the address row when there is none.
  void SelectFirstRow();
  void SelectNextRow(bool groupsOnly);
  void SelectPreviousRow(bool groupsOnly);
  // Folds or unfolds the group of the selected head row.
  void ToggleSelectedGroup();
  void ClearSelection();
  int Selection() const { return selection_; }
  // The visible rows in order: each group's head, and its further items while unfolded.
  std::vector<const LocalResultItem*> Rows() const;
  const std::vector<LocalResultGroup>& VisibleGroups() const { return visible_; }
  bool IsHeadRow(int row) const;
  // The item of the selected result row; false on the address row or with nothing selected.
  bool GetSelectedItem(LocalResultItem* item) const;
  int GetHeight() const;

 private:
  friend ComObject;
  PortalFieldLocalPanel() = default;
  ~PortalFieldLocalPanel() override = default;
  void AddHandlers();
  void MoveSelection(int selection, bool down, bool groupsOnly);
  void Notify(UINT message, WPARAM wParam = 0);
  void Redraw();
  void Paint(HDC dc, const RECT& client);
  int RowHeight() const;
  // The row at the client point: result rows from 1, the address row 0, -1 for none.
  int RowAt(int y) const;

  std::vector<LocalResultGroup> groups_;
  std::vector<LocalResultGroup> visible_;
  std::u16string text_;
  int selection_ = kNothing;
  HFONT font_ = nullptr;
};

}  // namespace portal_field
