// The Bookmark Editor: an owner-less top-level window holding the whole bookmark store as one
// document, its folder tree on the left and the chosen folder's contents on the right (title,
// URL, comment). Titles are renamed in place (F2, Enter), rows deleted after a question (Delete)
// and every change undone step by step (Ctrl+Z). While it is shown the browser's own bookmark
// commands are off; at its close a changed document goes back to the store whole. Closing only
// hides the window; the plug-in owns it. UI thread; owns its controls, the document and the
// trees' nodes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/BookmarkEditorSearch.h"
#include "editor/BookmarkEditorUndo.h"
#include "editor/BookmarkListView.h"
#include "editor/InplaceCompositeEditor.h"
#include "framework/DelayTask.h"
#include "framework/Graphics.h"
#include "framework/ServiceCoreWrap.h"
#include "model/BookmarkDataUnit.h"
#include "model/ImageCache.h"
#include "platform/commctrl.h"
#include "platform/user/owner_draw.h"
#include "recovery/RecoveryManLang.h"
#include "views/BookmarkTreeNodes.h"
#include "views/TarnwickTreeView.h"

class YzIBookmarkManagerV3;

class TBookmarkEditorForm {
 public:
  TBookmarkEditorForm(IServiceCoreWrap* serviceCore, HWND owner, IBookmarkItemLang* bookmarkItemLang, TRecoveryManLangEx* lang);
  ~TBookmarkEditorForm();
  TBookmarkEditorForm(const TBookmarkEditorForm&) = delete;
  TBookmarkEditorForm& operator=(const TBookmarkEditorForm&) = delete;

  // Loads the store and shows the window; a store that cannot be read is told and the window
  // stays hidden.
  void ShowForm();
  bool Visible() const;
  void BringToFront();
  // Hides the window as its close does, giving a changed document back to the store.
  void Close();

  HWND Window() const { return FWindow; }
  HWND Tree() const { return FTree; }
  HWND List() const { return FList; }
  // The in-place editor of a cell while one runs, else null.
  HWND TitleEditor() const { return FEditor ? FEditor->Window() : nullptr; }
  TInplaceCompositeEditor* Editor() const { return FEditor.get(); }
  HWND SearchBox() const { return FSearch; }
  HWND SearchClearButton() const { return FSearchDelete; }
  // The search box's look: 0 resting, 1 the pointer over it, 2 the keyboard in it.
  int SearchBoxState() const { return FEditStatus; }
  // Whether a search walks the document now (it lets messages through while it does).
  static bool SearchRunning();
  std::size_t UndoCount() const { return FUndoList.Count(); }
  // An undo step around a change: the snapshot of the document and of what the views show is
  // taken first, and kept at the end only when something changed.
  void BeginEdit();
  void EndEdit(bool changed);
  // Runs the search of the box's text now, as the pause after the typing does.
  void SearchNow();
  const TOpenFolderHistory& FolderHistory() const { return FOpenFolderHistory; }
  IBookmarkData* Document() const { return FBookmarkData.Get(); }
  IBookmarkItemList* ListItems() const { return FListItems.Get(); }

  TBookmarkListView* ListView() const { return FListView.get(); }

  // The commands, as their keys run them.
  // Opens the editor over the focused row's cell of the column, for an item that may be changed
  // there: a bookmark in every column, a folder in the title and comment; the comment in several
  // lines.
  void BeginEditEx(int row, TBookmarkColumn column);
  void BeginEditTitle();
  // Closes the editor; `keep` gives its text to the item.
  void EndEditTitle(bool keep);
  void DeleteSelected();
  void Cut();
  void Copy();
  void Paste();
  std::size_t ClipboardCount() const { return FClipItemList.size(); }
  void Undo();
  enum class TNewItem { Folder, Bookmark, Separator };
  void AddNewItem(TNewItem kind);
  void SelectAll();
  void OpenSelection();
  void MoveInHistory(int delta);
  // Opens the folder in the tree (its node chosen), which shows it in the list.
  bool SelectFolder(IBookmarkItem* folder);
  // Opens the bookmark in a new tab from the task queue, activated as the panel's setting says.
  void Navigate(IBookmark* bookmark);

  // The commands as the menus and the tool bar reach them.
  enum class TEditorAction {
    Undo, Cut, Copy, Paste, Delete, SelectAll, Search, CreateFolder, CreateBookmark, CreateSeparator, Option,
    EditTitle, EditURL, EditComment, MoveToPrevFolder, MoveToNextFolder, NavigateSelected, GoBack, GoForward,
    Setting, DblClickNavigate, ConfirmOnDelete, Count
  };
  // Whether the command can run now, as its menu entry and button show.
  bool ActionEnabled(TEditorAction action);
  void RunAction(TEditorAction action);
  std::u16string ActionCaption(TEditorAction action) const;
  std::u16string ActionHint(TEditorAction action) const;
  // The tool tips of the tool bar's buttons while the window is shown, else null.
  HWND ToolTips() const { return FToolbarToolTip; }
  // The menu both views share, at a point of the screen.
  void ShowContextMenu(POINT screen);
  void ShowSettingsMenu();
  // Opens the chosen item's property dialog; its answer changes the item.
  void OpenProperties();
  bool DblClickNavigate() const { return FDblClickNavigate; }
  bool ConfirmOnDelete() const { return FConfirmOnDelete; }
  HWND ToolButton(TEditorAction action) const;
  // The index of the button's picture in the tool bar's lists; -1 for a button without one.
  int ToolButtonImage(TEditorAction action) const;
  // Enables each button of the tool bar as its command is.
  void UpdateActions();

  // Where a drag over the tree puts what it carries: before the row's folder, into it, after it,
  // or as its first child; none where nothing may be dropped.
  enum TBookmarkTreeViewInsertionMode { btimNone, btimUpper, btimMiddle, btimLowerSibling, btimLowerChild };
  struct TDropPosition {
    HTREEITEM node = nullptr;
    TBookmarkTreeViewInsertionMode mode = btimNone;
  };
  // The position the drag under way shows (its insertion mark), none without a drag.
  TDropPosition InsertionMark() const { return FInsertion; }

  enum : int { IDC_TREE = 200, IDC_LIST = 201, IDC_TITLE_EDITOR = 202, IDC_SEARCH = 203, IDC_TOOL_BUTTON = 210 };

 private:
  // Frees the in-place editors that ended, after the message that ended one.
  static constexpr UINT kFreeEditors = WM_APP + 1;
  // A folder a drag rests on opens after this long.
  static constexpr UINT_PTR kDragHoverTimer = 3;
  static constexpr UINT kDragHoverDelay = 500;
  // A drag at the tree's top or bottom row scrolls it a row this often.
  static constexpr UINT_PTR kDragScrollTimer = 4;
  static constexpr UINT kDragScrollDelay = 40;
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool OnEditorMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer);
  // Lays the editor over its cell, as wide as its text and (in several lines) as high.
  void PlaceEditor();
  void ApplyEditedText(IBookmarkItem* item, TBookmarkColumn column, const std::u16string& text);
  static LRESULT GetMessageHook(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT IdleHook(int code, WPARAM wParam, LPARAM lParam);
  static TBookmarkEditorForm* CurrentEditor();
  TBookmarkTreeViewNode* SelectedNode() const;
  TBookmarkTreeViewNode* NodeAt(HTREEITEM item) const;
  HTREEITEM TreeNext(HTREEITEM item, UINT how) const;
  // The first chosen row, -1 for none.
  int ItemIndex() const;
  bool CanCreateItem() const;
  bool CanEditSelectedBookmark();
  bool CanEditSelectedFolder();
  bool CanCutOrDelete();
  // The tree's row before (-1) or after (1) the chosen one in the order of the whole tree.
  HTREEITEM NeighbourFolder(int delta) const;
  bool OpenPropertyDialog(IBookmarkItem* item);
  int AddToolImage(const std::u16string& name);
  void CreateToolbar();
  void LayoutToolbar();
  // Gives every shown button with a hint its tool tip.
  void UpdateToolTips();
  void FreeToolTips();
  void PaintToolbarSeparators(HDC dc);
  bool DrawToolButton(const DRAWITEMSTRUCT& draw);
  bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer);
  bool Notify(const NMHDR& header, LPARAM lParam, LRESULT* answer);
  void CreateControls();
  void Layout();
  int ShownTreeWidth(int wanted) const;
  bool OverSplitter(POINT clientPoint) const;
  POINT CursorInClient() const;
  void MoveSplitter(int treeWidth);
  void LoadSettings();
  void StoreSettings();
  void OnShowForm();
  void SaveBookmarkData();
  ComPtr<YzIBookmarkManagerV3> Store();
  void SetBookmarkData(IBookmarkData* data, bool clearUndo, bool selectFirst);
  void RebuildTree();
  void InsertNodes(HTREEITEM parent, std::vector<std::unique_ptr<TBookmarkTreeViewNode>>& nodes, const TIdSet& expanded);
  void ForEachTreeItem(const std::function<void(HTREEITEM item, const std::u16string& id)>& visit);
  HTREEITEM TreeItemOf(const std::u16string& id);
  void OnTreeSelChanged(TBookmarkTreeViewNode* node);
  void ShowFolder(IBookmarkFolder* folder);
  void ResetList();
  IBookmarkItem* RowItem(int row);
  bool ListFocused() const;
  bool OnCommandKey(WORD key);
  void OnListKey(WORD key);
  void OnTreeKey(WORD key);
  void OnListDoubleClick();
  void GiveRowText(NMLVDISPINFOW& info);
  // Fits the column to the rows shown; false when there was no row to measure.
  bool FitColumn(int column);
  LRESULT TreeCustomDraw(const NMTVCUSTOMDRAW& draw);
  ITarnwickImageCacheManager* IconCache();
  bool DeleteFromTree();
  bool DeleteFromListView();
  // The rows chosen whose items are not permanent, first to last.
  std::vector<int> ChosenEditableRows();
  // Takes the rows out of the list's folder, and for search results out of their real folders.
  void RemoveRows(const std::vector<int>& rows);
  void ChooseRowAfterRemoval(int row);
  bool Confirm(const std::u16string& question);
  void BeginTreeDrag(const NMTREEVIEWW& drag);
  // Where the drag under way would drop at a point of the window's client area.
  TDropPosition DropPosition(LPARAM clientPoint);
  TBookmarkTreeViewInsertionMode TreeDropMode(HTREEITEM target, TBookmarkTreeViewNode* node, int y);
  std::optional<POINT> ListPoint(LPARAM clientPoint) const;
  void DragOver(LPARAM clientPoint);
  void SetInsertionMark(const TDropPosition& at);
  void ExpandDragHoverNode();
  // -1 over the upper half of the tree's top row, 1 over the lower half of its bottom row, else 0.
  int DragScrollEdge(POINT treePoint) const;
  void DragScroll();
  void EndDrag(bool drop, LPARAM clientPoint, bool copy);
  bool DropFromList(HTREEITEM target, bool copy);
  // Moves (or copies) the dragged folder next to or into the target folder; ids, so that a drop
  // that waits for a search finds its folders again in the tree made anew meanwhile.
  bool DropFromTree(const std::u16string& sourceId, const std::u16string& targetId, TBookmarkTreeViewInsertionMode mode,
                    bool copy);
  void LoadInsertionMark();
  void CreateSearchBox();
  void LoadSearchBoxSkin();
  void BuildSearchBoxBitmaps();
  void FreeSearchBox();
  void LayoutSearchBox();
  int FontTextHeight() const;
  int GetSearchBoxState() const;
  void UpdateSearchBoxLook();
  void OnSearchBoxMouse(const MSG& message);
  void OnSearchTextChanged();
  static LRESULT SearchPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool HandleSearchPanel(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer);
  void PaintSearchPanel(HDC dc);
  void PaintSearchDelete(const DRAWITEMSTRUCT& draw);
  bool PaintSearchPlaceholder(HWND window, WPARAM given);
  void PaintInsertionMark(HDC dc);
  void OnSearchTimer(UINT_PTR timer);
  bool ExecuteSearch();
  void InternalExecuteSearch();
  void CollectResults(IBookmarkFolder* results, const std::u16string& text);
  bool ListShowsSearchResults();
  // A command that changes the lists the running search walks waits until it has ended.
  bool DeferWhileSearching(std::function<void()> command);
  void RememberFocus();
  void RestoreFocus();

  IServiceCoreWrap* FServiceCore;  // the plug-in's
  HWND FOwner;
  ComPtr<IBookmarkItemLang> FBookmarkItemLang;
  TRecoveryManLangEx* FLang;  // the language factory's
  HWND FWindow = nullptr, FTree = nullptr, FList = nullptr, FSearch = nullptr;
  std::unique_ptr<TBookmarkListView> FListView;
  HWND FFocused = nullptr;  // the control that had the keyboard when the window was last left
  WNDPROC FSearchProc = nullptr;
  HWND FSearchPanel = nullptr, FSearchDelete = nullptr;
  std::u16string FNoText;  // the empty search box's placeholder
  HICON FGlassIcon = nullptr;
  TPngImage FSearchDeleteImages[3];  // the clear button resting, hovered, pressed
  // Each look's background of the box, of its text and of its clear button, and the text's brush.
  std::unique_ptr<TBitmap> FPnlEditBackGroundBmp[3], FEDSearchBackGroundBmp[3], FDeleteButtonPanelBackGroundBmp[3];
  HBRUSH FSearchBrushes[3] = {};
  int FEditStatus = 0;
  int FSearchEditPanelWidth = -1;  // the box's width when its backgrounds were made
  HHOOK FGetMessageHook = nullptr;  // while shown: the wheel goes to the view under the pointer
  HHOOK FIdleHook = nullptr;        // while shown: the buttons follow the views
  struct TToolButton {
    TEditorAction action;
    HWND window;
    int imageIndex;
    int offsetX, offsetY;
    bool separatorBefore;
  };
  std::vector<TToolButton> FToolButtons;
  std::vector<int> FToolbarSeparators;  // the left edge of each separator
  std::vector<TPngImage> FToolImagesN, FToolImagesD;
  TPngImage FSetting_Arrow_N, FSetting_Arrow_D;
  HWND FToolbarToolTip = nullptr;
  DWORD FLastPopup = 0;  // when the settings menu last closed
  bool FSettingButtonDown = false;
  std::unique_ptr<TInplaceCompositeEditor> FEditor;
  // Editors that ended, freed once the message that ended them is done with.
  std::vector<std::unique_ptr<TInplaceCompositeEditor>> FRetiredEditors;
  HFONT FFont = nullptr;
  int FTreeWidth = 0;
  bool FSplitterDragging = false;  // the divider between tree and list is dragged, with the mouse captured
  int FSplitterGrab = 0;           // where on the divider it was taken, from the tree's right edge
  bool FShowing = false, FFinalizing = false, FDataChanged = false, FRebuilding = false;
  bool FReselecting = false;  // the tree's rows were made again and its folder is chosen again
  bool FConfirmOnDelete = true, FDblClickNavigate = true;
  bool FSearchTitle = true, FSearchUrl = true, FSearchComment = true, FRegExpSearch = false;
  bool FDragging = false;  // rows of the list or a folder of the tree are dragged, with the mouse captured
  bool FDragFromTree = false;
  std::u16string FDragSourceId;  // the folder dragged from the tree
  TDropPosition FInsertion;
  HTREEITEM FDragHoverNode = nullptr;  // the folder that opens when the drag rests on it
  TPngImage FInsertionMark;
  ComPtr<IBookmarkData> FBookmarkData;
  ComPtr<IBookmarkFolder> FListFolder;
  ComPtr<IBookmarkItemList> FListItems;
  TBookmarkTreeNodes FTreeNodes;
  std::unordered_map<HTREEITEM, std::u16string> FTreeItemIds;  // kept apart from the nodes, which go first
  TTarnwickTreeViewLook FTreeLook;
  ComPtr<ITarnwickImageCacheManager> FTarnwickImageCacheManager;
  std::u16string FLastSearchKeyword;
  bool FSearchAbortFlag = false;
  std::vector<std::function<void()>> FAfterSearch;
  TDelayTaskList FDelayTasks;
  std::vector<ComPtr<IBookmarkItem>> FClipItemList;  // the editor's own clipboard, kept while it lives
  TUndoList FUndoList;
  TOpenFolderHistory FOpenFolderHistory;
};
