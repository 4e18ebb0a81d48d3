// The recovery dialog: a page for the session backups and one for the bookmark backups, each
// with its dated backups newest first and the chosen one's tab groups and tabs, or folders and
// bookmarks, in a drawn tree; 復元 hands the chosen backup's name to the core
// ("ClientWidgetFactory.RecoveryUserData", queued), which restores it at the next start. The
// dialog never writes a file. Backups are read on worker threads; a result is shown only while it
// is still its list's choice. Lives on the UI thread for one modal run; owns its loads, its
// trees' rows and its icon cache.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/ServiceCoreWrap.h"
#include "model/BookmarkDataUnit.h"
#include "model/ImageCache.h"
#include "model/TabGroupDataUnit.h"
#include "recovery/BackupDropDown.h"
#include "recovery/BackupFileList.h"
#include "recovery/BackupLoads.h"
#include "recovery/RecoveryManLang.h"
#include "recovery/RecoveryRequest.h"
#include "views/BookmarkTreeNodes.h"
#include "views/TarnwickTreeView.h"

class TRecoveryDialog {
 public:
  TRecoveryDialog(IServiceCoreWrap* serviceCore, TRecoveryManLangEx* lang, const TRecoveryDialogArguments& arguments,
                  IBookmarkItemLang* bookmarkLang, ITabItemLang* tabLang);
  ~TRecoveryDialog();
  TRecoveryDialog(const TRecoveryDialog&) = delete;
  TRecoveryDialog& operator=(const TRecoveryDialog&) = delete;

  // Centred over its owner and kept on the desktop, shown modally; returns once it closed.
  void Execute();

  // The control ids, for the module's tests.
  enum : int {
    IDC_PAGES = 100,
    IDC_BOOKMARK_TITLE = 101,
    IDC_BOOKMARK_LIST = 102,
    IDC_BOOKMARK_TREE = 103,
    IDC_RB_FOLDER = 104,
    IDC_RB_LABEL = 105,
    IDC_BOOKMARK_RECOVERY = 106,
    IDC_TAB_TITLE = 111,
    IDC_TAB_LIST = 112,
    IDC_TAB_TREE = 113,
    IDC_TAB_RECOVERY = 114,
  };

 private:
  struct Page {
    TBackupList kind;
    std::u16string caption;
    std::vector<int> controls;
    int list = 0, tree = 0;
    std::vector<TBackupFileItem> backups;
    std::unique_ptr<TBackupDropDown> dropDown;
  };

  static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer);
  void FormCreate();
  void CreateControls();
  void FillBackupList(Page& page);
  void ShowPage(int index);
  Page* ShownPage();
  void LoadSelected(Page& page);
  void ConsumeFinishedLoad();
  void ApplyLoad(TBackupLoadResult& result);
  void ShowTabTree();
  void ShowBookmarkTree();
  void InsertBookmarkNodes(HWND tree, HTREEITEM parent, std::vector<std::unique_ptr<TBookmarkTreeViewNode>>& nodes);
  void SwitchBookmarkView();
  void Recover(Page& page);
  LRESULT TreeCustomDraw(const NMTVCUSTOMDRAW& draw);
  ITarnwickImageCacheManager* IconCache();

  IServiceCoreWrap* FServiceCore;  // the plug-in's
  TRecoveryManLangEx* FLang;       // the language factory's
  TRecoveryDialogArguments FArguments;
  ComPtr<IBookmarkItemLang> FBookmarkLang;
  ComPtr<ITabItemLang> FTabLang;
  HWND FWindow = nullptr;
  HFONT FFont = nullptr;
  bool FFirstShow = true;
  std::vector<Page> FPages;  // the shown pages, in the tab control's order
  std::unique_ptr<TBackupLoads> FLoads;
  ComPtr<ITabManager> FTabManager;
  ComPtr<IBookmarkData> FBookmarkData;
  std::vector<TTabTreeRow> FTabRows;
  TBookmarkTreeNodes FBookmarkNodes;
  TTarnwickTreeViewLook FTabLook, FBookmarkLook;
  ComPtr<ITarnwickImageCacheManager> FTarnwickImageCacheManager;
};
