// PortalFieldLocalPanel: the drop-down list under the address field while the user types. It
// shows the history entries, bookmarks and open tabs that match the text in one group per host,
// best groups first, and always ends with the address row that opens the text as it stands. It
// opens nothing itself: it tells its parent, the field window, by posted messages. Owned by the
// field window; owns its frame window and the small font; UI thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LocalResultSorting.h"
#include "PortalFieldLocalPanelFrame.h"
#include "core_library/YzWindow.h"

namespace portal_field {

// The field window's messages from its panel.
inline constexpr UINT kPanelSelectionChanged = 0x8CE4;
inline constexpr UINT kPanelRowClicked = 0x8CE5;
inline constexpr UINT kPanelLayoutChanged = 0x8CE6;
inline constexpr UINT kPanelLeftAtTop = 0x8CE7;
inline constexpr UINT kPanelLeftAtBottom = 0x8CE8;

// The columns of one result row, each as high as the row; a sub-row has no fold button, so its
// `fold` is empty.
struct LocalPanelRowRects {
  RECT row, mark, icon, title, fold, address, iconPair;
};

class PortalFieldLocalPanel final : public YzWindow {
 public:
  // The selection: nothing, the address row, or result row n from 1.
  static constexpr int kNothing = -1, kAddressRow = 0;

  static ComPtr<PortalFieldLocalPanel> Make();

  // The popup under the field window, owned by it, with the field's font (WM_SETFONT).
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
  bool ToggleHot() const { return toggleHot_; }
  // The visible rows in order: each group's head, and its further items while unfolded.
  std::vector<const LocalResultItem*> Rows() const;
  const std::vector<LocalResultGroup>& VisibleGroups() const { return visible_; }
  bool IsHeadRow(int row) const;
  // The item of the selected result row; false on the address row or with nothing selected.
  bool GetSelectedItem(LocalResultItem* item) const;
  int GetHeight() const;
  int RowHeight() const { return rowHeight_; }
  // The columns of a row whose top is `top`, laid out from the left of `rows`.
  static LocalPanelRowRects GetRowRects(const RECT& rows, int top, int height, bool headRow);
  // The row under a client point: result rows from 1, the address row 0, -1 for none; `onFold`
  // tells whether the point lies on a head row's fold button.
  int HitTest(POINT client, bool* onFold) const;
  PortalFieldLocalPanelFrame* Frame() const { return frame_.Get(); }
  // What the address row opens for the typed text.
  static std::u16string AddressRowText(const std::u16string& typed);

 private:
  friend ComObject;
  PortalFieldLocalPanel();
  ~PortalFieldLocalPanel() override;
  void AddHandlers();
  void AddPointerHandlers();
  void SetFont(HFONT font);
  void OnMouseMove(POINT client);
  void OnWindowPosChanged();
  void MoveSelection(int selection, bool down, bool groupsOnly);
  void Notify(UINT message, WPARAM wParam = 0);
  void Redraw(bool erase = false);
  // The group that holds result row `row` (from 1) and whether the row is its head.
  LocalResultGroup* GroupOfRow(int row);
  void Paint(HDC dc, const RECT& client);
  void PaintRow(HDC dc, const LocalResultGroup& group, std::size_t index, const RECT& rows, int top, bool selected);
  void PaintFoldButton(HDC dc, const LocalResultGroup& group, const RECT& column, bool selected);
  void PaintMoveToTabLabel(HDC dc, const LocalResultItem& item, RECT* address);
  void PaintAddressRow(HDC dc, const RECT& rows, int rowCount);

  std::vector<LocalResultGroup> groups_;
  std::vector<LocalResultGroup> visible_;
  std::u16string text_;
  int selection_ = kNothing;
  bool toggleHot_ = false;
  std::optional<POINT> lastCursor_;
  std::optional<SIZE> regionSize_;  // the client size the window region was made for
  HFONT font_ = nullptr;       // the field's
  HFONT smallFont_ = nullptr;  // ours: the addresses and the move-to-tab label
  int textHeight_ = 0;
  int rowHeight_ = 0;
  ComPtr<PortalFieldLocalPanelFrame> frame_;
};

}  // namespace portal_field
