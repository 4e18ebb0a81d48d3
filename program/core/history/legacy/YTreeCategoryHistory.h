// The tree of the legacy history panel below its root "インターネットの履歴": one folder per
// age of visit (today, this week's earlier days, then weeks back to five) with the pages whose
// last visit fell on its days, newest day first. It opens pages in tabs, deletes pages, folders
// or the whole history, and answers info tips. The store is the plug-in HistoryManager, looked
// up at each use. The tree control is the panel window's and only borrowed; the category owns
// its row records. UI thread only.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HistoryDays.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIValueObjects.h"
#include "ombrixlib/YIResourceManager.h"
#include "platform/commctrl.h"


class YTreeCtrl;

namespace history {

// Visual styles are on: the tree has the explorer look and its rows sit two pixels lower.
bool TreeThemesLoaded();

// The entry's text under the key; empty when it has none.
std::u16string EntryText(YzIStringDictionary* entry, const char16_t* key);

// What the panel window asks of a tree category, by the tree row concerned.
class YTreeCategory {
 public:
  explicit YTreeCategory(YTreeCtrl& tree) : tree_(tree) {}
  virtual ~YTreeCategory() = default;
  YTreeCategory(const YTreeCategory&) = delete;
  YTreeCategory& operator=(const YTreeCategory&) = delete;

  virtual void SetRoot(HTREEITEM root);
  HTREEITEM GetRoot() const { return root_; }
  // The row's top-level ancestor; the row itself at the top.
  HTREEITEM GetTopLevelItem(HTREEITEM row) const;
  virtual void Build() = 0;
  virtual void Clear() = 0;
  virtual bool Activate(HTREEITEM row, int how) = 0;
  virtual void ItemExpanding(HTREEITEM row, UINT action) = 0;
  virtual bool DeleteRow(HTREEITEM row) = 0;
  virtual void MiddleClick(HTREEITEM row) = 0;
  virtual void RemoveAllHistory() = 0;
  // 0: the history root; 1 would be recently closed pages.
  virtual int GetKind() const = 0;
  virtual void GetInfoTip(std::u16string* text, HTREEITEM row, bool showTitle, bool showAddress) = 0;
  // how: 16 from the keyboard (at the row), 1 from the mouse (at the cursor).
  virtual bool ShowContextMenu(HTREEITEM row, int how) = 0;
  virtual LRESULT DrawRowIcon(HTREEITEM row, NMTVCUSTOMDRAW* draw) = 0;
  // The drawn image list of the resource manager; null for the tree's own list.
  void SetImageList(YIImageListEx* images);
  // The row's image at the place of the tree's image, from the drawn image list.
  void DrawRowImage(HTREEITEM row, NMTVCUSTOMDRAW* draw, int x, int y);

 protected:
  YTreeCtrl& tree_;
  HTREEITEM root_ = nullptr;
  ComPtr<YIImageListEx> images_;
};

class YTreeCategoryHistory final : public YTreeCategory {
 public:
  // Images of the tree's list: a folder and a page.
  static constexpr int kFolderImage = 1;
  static constexpr int kPageImage = 8;

  explicit YTreeCategoryHistory(YTreeCtrl& tree);
  ~YTreeCategoryHistory() override;

  void Build() override;
  void Clear() override;
  bool Activate(HTREEITEM row, int how) override;
  void ItemExpanding(HTREEITEM row, UINT action) override;
  bool DeleteRow(HTREEITEM row) override;
  void MiddleClick(HTREEITEM row) override;
  void RemoveAllHistory() override;
  int GetKind() const override { return 0; }
  void GetInfoTip(std::u16string* text, HTREEITEM row, bool showTitle, bool showAddress) override;
  bool ShowContextMenu(HTREEITEM row, int how) override;
  LRESULT DrawRowIcon(HTREEITEM row, NMTVCUSTOMDRAW* draw) override;

  // The items of the row's menu file as (name, event), "-" names for separators; empty when the
  // file or a service the menu needs is missing.
  std::vector<std::pair<std::u16string, std::u16string>> MenuEntries(HTREEITEM row);
  // The menu's command of that event on the row; true unless a folder's pages cannot open.
  bool RunMenuEvent(HTREEITEM row, const std::u16string& event);
  // The page's favicon as a new icon the caller destroys; null without one.
  static HICON LoadFaviconIcon(const std::u16string& address);
  static HICON LoadIconFile(const std::u16string& path);

  // The folder row of an age (0 to 12), null while there is none.
  HTREEITEM Folder(int index) const { return folders_[std::size_t(index)]; }
  const std::u16string& FolderLabel(int index) const { return labels_[std::size_t(index)]; }
  // The day the category counts from; the local date unless a test sets another.
  void SetToday(std::optional<LocalDate> today) { fixedToday_ = today; }

 private:
  struct RowData {
    int kind = 0;  // 0 a folder, 2 a page
    int folder = -1;
    ComPtr<YzIStringDictionary> entry;
    bool populated = false;
  };

  LocalDate Today() const;
  RowData* Record(HTREEITEM row) const;
  HTREEITEM InsertFolder(int index, bool withDummy);
  void BuildFolders();
  bool CheckDayChange();
  bool HasVisitsOn(const LocalDate& day) const;
  void Populate(int index);
  void DeleteFolder(HTREEITEM folder);
  void DeleteRowAndRecords(HTREEITEM row);
  void ForgetAllRows();
  void OpenAddress(const std::u16string& address, bool forceNew);
  bool OpenFromMenu(HTREEITEM row, bool inGroup);
  bool OpenAllToGroup(HTREEITEM folder);

  std::array<std::u16string, kAgeFolderCount> labels_;
  std::array<HTREEITEM, kAgeFolderCount> folders_{};
  std::map<HTREEITEM, std::unique_ptr<RowData>> records_;
  LocalDate builtOn_;
  std::optional<LocalDate> fixedToday_;
  ComPtr<EventSubscriptions> subscriptions_;
  ComPtr<YzIEventListener> removeListener_;
};

}  // namespace history
