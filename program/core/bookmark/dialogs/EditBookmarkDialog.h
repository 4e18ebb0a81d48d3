// The edit bookmark popup: adds the current page to the bookmarks, or changes the bookmark that
// already has its address: its name and either its folder (folder mode) or its labels (label
// mode). It lives on its opener's stack for one modal run on the UI thread; everything it stores
// goes through the bookmark store and is committed on OK. It owns its fonts and tables.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "LabelText.h"
#include "SkinImages.h"
#include "platform/commctrl.h"
#include "platform/user.h"

namespace bookmark_dialogs {

class EditBookmarkDialog {
 public:
  static constexpr int kHeading = 1009;
  static constexpr int kName = 1011;
  static constexpr int kLabelText = 1013;
  static constexpr int kFolderTree = 1020;
  static constexpr int kLabelList = 1012;
  static constexpr int kNewFolder = 1005;
  static constexpr int kDelete = 1006;

  EditBookmarkDialog(int x, int y, bool labelMode, std::u16string name, std::u16string uri, std::u16string comment,
                     std::u16string itemId);
  ~EditBookmarkDialog();
  EditBookmarkDialog(const EditBookmarkDialog&) = delete;
  EditBookmarkDialog& operator=(const EditBookmarkDialog&) = delete;

  void SetPositionAlign(std::u16string align) { align_ = std::move(align); }
  INT_PTR DoModal(HWND owner);

 private:
  friend struct DialogHost;
  INT_PTR OnInitDialog(HWND window);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Place();
  void FixOldLayout();
  void BuildImages();
  void OnCommand(WORD id, WORD code);
  void OnPaint();
  INT_PTR OnColourEdit(HDC dc, HWND control);

  // Folder mode (EditBookmarkFolders.cpp).
  void FillFolderTree();
  void FillFolderChildren(HTREEITEM row, const std::u16string& id, const std::u16string& selected);
  HTREEITEM AddFolderRow(HTREEITEM parent, const std::u16string& text, int image, const std::u16string& id);
  void OnNewFolder();
  void StorePendingFolders();
  std::u16string SelectedFolder() const;
  // Label mode (EditBookmarkLabels.cpp).
  void FillLabelList();
  void AddLabelRows(const std::u16string& parentId, bool checkType);
  std::vector<int> ListSelection() const;
  void ShowLabelText(const std::vector<std::u16string>& names);
  void OnListSelectionChange();
  void OnLabelTextUpdate();
  void OnLabelFocus(bool gained);
  void StoreLabels();
  // OK and delete (EditBookmarkStore.cpp).
  void OnOk();
  void OnDelete();
  void StoreFavicon();
  void RegisterFeed();

  static LRESULT LabelTextProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

  HWND window_ = nullptr;
  int x_, y_;
  bool labelMode_;
  std::u16string name_, uri_, comment_, itemId_, align_;
  std::u16string placeholder_;
  std::vector<LabelRow> rows_;
  std::vector<std::pair<std::u16string, std::u16string>> initialLabels_;
  std::vector<int> selection_;
  std::map<HTREEITEM, std::u16string> folders_;
  std::vector<HTREEITEM> pendingFolders_;
  bool workTray_ = true;
  bool showsPlaceholder_ = false;
  bool innerDialog_ = false;
  HFONT menuFont_ = nullptr;
  ImageListHolder images_;
};

// The tree images of a folder colour ("gray" ... "black" give 5 to 13; any other, the plain
// folder 0) and of a label colour (23 + colour for 0 to 19; -1, no image, for any other).
int FolderImageIndex(const std::u16string& folderColor);
int LabelImageIndex(long long color);

}  // namespace bookmark_dialogs
