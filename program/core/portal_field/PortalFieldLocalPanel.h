// PortalFieldLocalPanel: the drop-down list under the address field while the user types. It
// shows the history entries and open tabs that match the text, and always ends with the address
// row that opens the text as it stands. It opens nothing itself: it tells its parent, the field
// window, by posted messages. Owned by the field window; UI thread only.
#pragma once

#include <string>
#include <vector>

#include "core_library/YzWindow.h"

namespace portal_field {

// The field window's messages from its panel.
inline constexpr UINT kPanelSelectionChanged = 0x8CE4;
inline constexpr UINT kPanelRowClicked = 0x8CE5;
inline constexpr UINT kPanelLayoutChanged = 0x8CE6;
inline constexpr UINT kPanelLeftAtTop = 0x8CE7;
inline constexpr UINT kPanelLeftAtBottom = 0x8CE8;

// One candidate row; the address loses a leading "http://" when the item is made.
struct LocalResultItem {
  std::u16string uri;
  std::u16string title;
  std::u16string favicon;
  std::u16string tabId;  // an open tab's id, empty for history rows
};

class PortalFieldLocalPanel final : public YzWindow {
 public:
  static constexpr int kMaxRows = 8;
  // The selection: nothing, the address row, or result row n from 1.
  static constexpr int kNothing = -1, kAddressRow = 0;

  static ComPtr<PortalFieldLocalPanel> Make();
  static LocalResultItem MakeItem(std::u16string uri, std::u16string title, std::u16string favicon,
                                  std::u16string tabId);

  bool CreatePanel(HWND owner, HFONT font);
  // Gathers the open tabs; the history is asked at each Filter.
  void Reload();
  // The rows that match the text; nothing selected afterwards.
  void Filter(const std::u16string& text);
  void SelectAddressRow() { Select(kAddressRow); }
  // The first result row, or the address row when there is none.
  void SelectFirstRow() { Select(items_.empty() ? kAddressRow : 1); }
  void SelectNextRow(bool byGroup);
  void SelectPreviousRow(bool byGroup);
  void ClearSelection() { selection_ = kNothing, Redraw(); }
  int Selection() const { return selection_; }
  const std::vector<LocalResultItem>& Items() const { return items_; }
  // The item of the selected result row; false on the address row or with nothing selected.
  bool GetSelectedItem(LocalResultItem* item) const;
  int GetHeight() const;

 private:
  friend ComObject;
  PortalFieldLocalPanel() = default;
  ~PortalFieldLocalPanel() override = default;
  void AddHandlers();
  void Select(int selection);
  void Notify(UINT message, WPARAM wParam = 0);
  void Redraw();
  void Paint(HDC dc, const RECT& client);
  int RowHeight() const;
  // The row index at the client point: result rows from 1, the address row 0, -1 for none.
  int RowAt(int y) const;

  std::vector<LocalResultItem> tabs_;
  std::vector<LocalResultItem> items_;
  std::u16string text_;
  int selection_ = kNothing;
  HFONT font_ = nullptr;
};

}  // namespace portal_field
