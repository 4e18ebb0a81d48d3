// The dialog that adds every tab of one tab group to the bookmarks: as bookmarks in a named
// folder (folder mode) or as labels on the bookmarks of the tabs' addresses (label mode). Made
// by the BookmarkDialog plug-in for one modal run on the UI thread; it owns its font and tables.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LabelText.h"
#include "SkinImages.h"
#include "platform/commctrl.h"
#include "platform/user.h"

namespace bookmark_dialogs {

class AddToBookmarksDialog {
 public:
  static constexpr int kIcon = 1001;
  static constexpr int kHeading = 1002;
  static constexpr int kCaption = 1004;
  static constexpr int kNames = 1005;
  static constexpr int kLabelList = 1007;
  static constexpr int kFolderTree = 1008;
  static constexpr int kSizeGrip = 1099;  // made at start-up, not in the template

  explicit AddToBookmarksDialog(bool labelMode) : labelMode_(labelMode) {}
  ~AddToBookmarksDialog();
  AddToBookmarksDialog(const AddToBookmarksDialog&) = delete;
  AddToBookmarksDialog& operator=(const AddToBookmarksDialog&) = delete;

  void SetGroup(std::u16string groupId, std::u16string title, long long colorIndex);
  INT_PTR DoModal(HWND owner);

 private:
  using Tabs = std::vector<std::pair<std::u16string, std::u16string>>;  // (address, title)

  friend struct DialogHost;
  INT_PTR OnInitDialog(HWND window);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void BuildImages();
  void FillFolderTree();
  HTREEITEM InsertRow(HTREEITEM parent, const std::u16string& text, const std::u16string& id);
  void AddSubFolders(HTREEITEM row, const std::u16string& id, const std::u16string& remembered);
  void FillLabelList();
  void OnNamesChanged();
  void OnListSelectionChange();
  void OnResize(int width, int height);
  void AddToFolder();
  void AddAsLabels();
  // The distinct addresses of the group's tabs with their first titles; false without the group.
  bool CollectTabs(Tabs& tabs) const;
  std::vector<int> ListSelection() const;
  std::vector<std::u16string> Names() const;

  HWND window_ = nullptr;
  bool labelMode_;
  std::u16string groupId_, title_;
  long long colorIndex_ = -1;
  std::map<HTREEITEM, std::u16string> folders_;
  std::vector<LabelRow> rows_;
  HFONT font_ = nullptr;
  ImageListHolder iconImages_;  // 24 x 24: the heading's icon
  ImageListHolder images_;      // 16 x 16: the folder pictures, then the label colours
  HICON icon_ = nullptr;
  SIZE initial_{};
  SIZE last_{};
};

// The bookmark name for a title that entries already carry: the title, else the first of
// "title (2)", "title (3)" ... that none carries.
std::u16string FreeBookmarkName(const std::u16string& title, const std::vector<std::u16string>& taken);

}  // namespace bookmark_dialogs
