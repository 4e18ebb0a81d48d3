// The label mode of the edit bookmark popup: the list of labels under their groups, the label
// text box with its placeholder, and the two kept in step.
#include "DialogButtons.h"
#include "EditBookmarkDialog.h"
#include "StoreAccess.h"
#include "core_library/TimedMessageBox.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/TextTranslation.h"
#include "platform/gdi.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "EditBookmarkLabels.cpp", __LINE__)

// The multiple-selection messages of list boxes.
constexpr UINT kSetSelection = 0x0185;
constexpr UINT kGetSelected = 0x0187;

}  // namespace

// Adds the labels below one parent. Each goes into the list box and into rows_ in the same step,
// because the rest of the label mode uses one index for both; a row added to just one of them
// would shift all later selections. checkType is for the label root, whose children also include
// groups and the two reserved labels.
void EditBookmarkDialog::AddLabelRows(const std::u16string& parentId, bool checkType) {
  auto store = Store();
  const HWND list = GetDlgItem(window_, kLabelList);
  for (const std::u16string& id : ChildIds(store.Get(), parentId)) {
    if (checkType && (IntProperty(store.Get(), id, u"type") != 3 || id == kRibbonId || id == kWorkTrayId)) continue;
    LabelRow row{false, StringProperty(store.Get(), id, u"name"), IntProperty(store.Get(), id, u"color")};
    const int index = int(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.text.c_str())));
    // Labels the bookmark already has start out selected and are remembered in initialLabels_,
    // from which StoreLabels works out what to remove.
    if (!itemId_.empty() && BookmarkFacadeV3::IsChildOf(itemId_.c_str(), id.c_str())) {
      SendMessageW(list, kSetSelection, TRUE, index);
      initialLabels_.emplace_back(id, row.text);
    }
    rows_.push_back(std::move(row));
  }
}

// Fills the list with a header and labels for each group, the ungrouped ones first. Headers take
// up an index too: with label A outside any group and label B in group G, the rows are 0 the first
// header, 1 A, 2 G and 3 B.
void EditBookmarkDialog::FillLabelList() {
  auto store = Store();
  if (!store) return;
  workTray_ = itemId_.empty() || BookmarkFacadeV3::IsChildOf(itemId_.c_str(), kWorkTrayId);
  const HWND list = GetDlgItem(window_, kLabelList);
  auto header = [&](std::u16string text) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    rows_.push_back(LabelRow{true, std::move(text), 0});
  };
  header(TR(u"グループなし"));
  AddLabelRows(kLabelRootId, true);
  for (const std::u16string& id : ChildIds(store.Get(), kLabelRootId)) {
    if (IntProperty(store.Get(), id, u"type") != 4) continue;
    header(StringProperty(store.Get(), id, u"name"));
    AddLabelRows(id, false);
  }
  // The starting point against which OnListSelectionChange compares the first click.
  selection_ = ListSelection();
}

// Reads the selection row by row. The test for more than 0 leaves out both an unselected row (0)
// and the error value (-1).
std::vector<int> EditBookmarkDialog::ListSelection() const {
  std::vector<int> selected;
  const HWND list = GetDlgItem(window_, kLabelList);
  for (int i = 0; i < int(rows_.size()); ++i)
    if (SendMessageW(list, kGetSelected, WPARAM(i), 0) > 0) selected.push_back(i);
  return selected;
}

void EditBookmarkDialog::ShowLabelText(const std::vector<std::u16string>& names) {
  const std::u16string text = JoinLabelNames(names);
  showsPlaceholder_ = text.empty();
  SetDlgItemTextW(window_, kLabelText, showsPlaceholder_ ? placeholder_.c_str() : text.c_str());
}

// Carries a click in the list over to the text box. It works from the difference between
// selection_ and the present selection, applied to the names already in the box, so selection_ has
// to be brought up to date before the next click.
void EditBookmarkDialog::OnListSelectionChange() {
  const std::vector<int> now = ListSelection();
  std::vector<std::u16string> names = ParseLabelText(GetWindowTextString(GetDlgItem(window_, kLabelText)), placeholder_);
  ApplySelectionChange(rows_, selection_, now, names);
  selection_ = now;
  ShowLabelText(names);
}

// Carries typed text over to the list, the opposite way to OnListSelectionChange. The focus test
// keeps out text that ShowLabelText writes while the user is in the list, which would otherwise
// feed back into the selection.
void EditBookmarkDialog::OnLabelTextUpdate() {
  const HWND box = GetDlgItem(window_, kLabelText);
  if (GetFocus() != box) return;
  const std::vector<int> chosen = RowsNamed(rows_, ParseLabelText(GetWindowTextString(box), placeholder_));
  const HWND list = GetDlgItem(window_, kLabelList);
  // Each row is set or cleared, so erasing a name from the text also deselects its row.
  for (int i = 0; i < int(rows_.size()); ++i)
    SendMessageW(list, kSetSelection, std::find(chosen.begin(), chosen.end(), i) != chosen.end(), i);
  selection_ = ListSelection();
}

// Takes the placeholder away when the box gains the focus and puts it back when an empty box loses
// it. The flag changes before the text, so whatever runs while the text is being set already sees
// the new state.
void EditBookmarkDialog::OnLabelFocus(bool gained) {
  const HWND box = GetDlgItem(window_, kLabelText);
  if (gained && GetWindowTextString(box) == placeholder_) {
    showsPlaceholder_ = false;
    SetWindowTextW(box, u"");
  } else if (!gained && GetWindowTextString(box).empty()) {
    showsPlaceholder_ = true;
    SetWindowTextW(box, placeholder_.c_str());
  }
}

LRESULT EditBookmarkDialog::LabelTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                   DWORD_PTR self) {
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS)
    reinterpret_cast<EditBookmarkDialog*>(self)->OnLabelFocus(message == WM_SETFOCUS);
  // Focus messages are passed on as well; without that the edit box would not do its own focus
  // handling, such as showing its caret.
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace bookmark_dialogs
