// The Bookmark Editor's list of one folder's children (or of the search results) in three
// columns, over the platform's report list in owner-data mode: row N is always item N of the
// folder's child list, recounted whenever that list changes. Every row is drawn here with the
// skin's hover and selection backgrounds, the item's icon and its texts, leaving the cell under
// the in-place editor empty; a click on a chosen row asks for an edit after the double-click
// time; the pointer's row shows its title and address as a tip; rows dragged within the list go
// before or after another row or into a folder row, told around the change. The chosen rows are
// tracked into the items' selection slot. UI thread; owns its pictures and its tip window, never
// the items.
#pragma once

#include <functional>
#include <string>

#include "framework/Graphics.h"
#include "framework/ServiceCoreWrap.h"
#include "model/BookmarkDataUnit.h"
#include "model/ImageCache.h"
#include "platform/commctrl.h"
#include "platform/user/owner_draw.h"
#include "recovery/RecoveryManLang.h"

// A skin picture through the service core; empty when the file is missing or unreadable.
TPngImage LoadSkinPicture(IServiceCoreWrap* serviceCore, const std::u16string& url);

enum TBookmarkColumn { bcName = 0, bcUrl = 1, bcComment = 2 };

class TBookmarkListView {
 public:
  enum TBookmarkListViewInsertionMode { bimAdd, bimInsert, bimFolder };
  struct TDropPosition {
    int index = -1;
    TBookmarkListViewInsertionMode mode = bimAdd;
    bool operator==(const TDropPosition&) const = default;
  };

  // Makes the list as a child of the parent with the control id, in the font (borrowed).
  TBookmarkListView(HWND parent, int id, HFONT font, int bookmarkDataClientIndex);
  ~TBookmarkListView();
  TBookmarkListView(const TBookmarkListView&) = delete;
  TBookmarkListView& operator=(const TBookmarkListView&) = delete;

  HWND Window() const { return FWindow; }
  HWND ToolTip() const { return FTip; }
  // The six row backgrounds and the column captions; the service core and texts are borrowed.
  void SetServiceCore(IServiceCoreWrap* serviceCore, TRecoveryManLangEx* lang);
  void SetBookmarkFolder(IBookmarkFolder* folder);
  void ResetBookmarkFolder() { SetBookmarkFolder(FBookmarkFolder.Get()); }
  IBookmarkFolder* BookmarkFolder() const { return FBookmarkFolder.Get(); }
  IBookmarkItemList* BookmarkItemList() const { return FItems.Get(); }
  IBookmarkItem* Item(int row) const;
  // The cell's text as the row shows it: a folder's address column names it a folder, and a
  // comment's line breaks show as "\\n".
  std::u16string CellText(IBookmarkItem* item, TBookmarkColumn column) const;
  std::u16string GetInfoTipText(int row) const;
  int GetColumnLeft(TBookmarkColumn column) const;
  RECT GetColumnRect(int row, TBookmarkColumn column) const;
  void SaveSelection();
  void RestoreSelection();
  void ItemListBeginUpdate();
  void ItemListEndUpdate();

  // The cell that the in-place editor covers, which the row leaves undrawn; -1 for none.
  void SetEditCell(int row, TBookmarkColumn column);
  bool Editing() const { return FEditItem >= 0; }
  int EditItem() const { return FEditItem; }
  TBookmarkColumn EditColumn() const { return FEditColumn; }
  // The editor's new place: what it covered before is drawn again.
  void EditorMoved(const RECT& before, const RECT& after);
  int HoverItemIndex() const { return FHoverItemIndex; }

  // Where rows dragged from this list (or from another) would go at a point of the client area.
  TDropPosition DropPosition(POINT at, bool fromThisList) const;
  // The drag over a point: an accepted place shows as the insertion mark.
  void DragOver(POINT at);
  void DragLeave();
  TDropPosition InsertionMark() const { return FInsertion; }
  // Moves (or copies) the chosen rows to the place under the point; false when nothing changed.
  bool Drop(POINT at, bool copy);

  // What the parent hears from the list and hands on to it.
  bool DrawItem(const DRAWITEMSTRUCT& draw);
  static UINT RowHeight();
  void OnItemChanged(const NMLISTVIEW& change);

  bool AutoEdit = true;
  bool SeparatorSelectable = false;
  std::function<ITarnwickImageCacheManager*()> OnGetCacheManager;
  std::function<void()> OnBeforeBookmarkDataChange, OnBookmarkDataChangeCancel, OnAfterBookmarkDataChange;
  std::function<void(IBookmarkFolder* folder, IBookmarkItem* added)> OnDropAddedToFolder;
  // A click on a chosen row, after the double-click time: the cell may be edited now.
  std::function<void(int row, TBookmarkColumn column)> OnClickEdit;
  // The wheel or a new size moves the rows from under the editor: the edit ends, keeping its text.
  std::function<void()> OnEndEdit;

 private:
  static LRESULT ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer);
  void RefreshItemCount();
  int RowAt(POINT at) const;
  RECT RowRect(int row) const;
  void InvalidateRow(int row);
  void SetHover(int row);
  void SetInsertion(const TDropPosition& at);
  void OnLeftButtonDown(POINT at, WPARAM keys);
  void OnClick(POINT at);
  void RelayToTip(UINT message, WPARAM wParam, LPARAM lParam);
  bool AnyPermanentSelected() const;
  // Whether rows of this list may go to the place at the point.
  bool Accepts(POINT at, const TDropPosition& position) const;
  int DragScrollEdge(POINT at) const;
  void DragScroll();
  // A drag at the top or bottom row scrolls the list a row this often.
  static constexpr UINT_PTR kDragScrollTimer = 0x4C57;
  static constexpr UINT kDragScrollDelay = 40;
  std::vector<int> SelectedRows() const;
  void SelectRows(int first, int count);
  void ClearSelection();
  void PlaceDropped(const TDropPosition& at, const std::vector<ComPtr<IBookmarkItem>>& items);
  void DrawRowBackground(HDC dc, const RECT& whole, int row, IBookmarkItem* item);
  void DrawRowIcon(HDC dc, const RECT& box, IBookmarkItem* item, bool& drawn);
  void DrawInsertionMark(HDC dc, int row, int width, int height);

  HWND FWindow = nullptr, FTip = nullptr;
  WNDPROC FBaseProc = nullptr;
  HFONT FFont;
  int FBookmarkDataClientIndex;
  IServiceCoreWrap* FServiceCore = nullptr;
  TRecoveryManLangEx* FLang = nullptr;
  ComPtr<IBookmarkFolder> FBookmarkFolder;
  ComPtr<IBookmarkItemList> FItems;
  ComPtr<IBookmarkItemListChangeEventListener> FBookmarkItemListListener;
  TPngImage FHoverImage, FSelectImage, FSelectActiveImage;
  TPngImage FHoverImage_NoFocus, FSelectImage_NoFocus, FSelectActiveImage_NoFocus;
  TPngImage FSeparatorImage;
  bool FSeparatorLoaded = false;
  int FHoverItemIndex = -1;
  TDropPosition FInsertion;
  bool FInDragOver = false;
  int FEditItem = -1;
  TBookmarkColumn FEditColumn = bcName;
  DWORD FLastEditEnd = 0;
  int FMouseDownItem = -1;
  bool FMouseDownItemSelected = false;
  int FEditClickItem = -1;
  TBookmarkColumn FEditClickColumn = bcName;
  std::u16string FTipText;  // the tip's text while the tip asks for it
};
