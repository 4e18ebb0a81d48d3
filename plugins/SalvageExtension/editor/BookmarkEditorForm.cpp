/*
 * Runs the bookmark editor's window: a folder tree beside the rows of the chosen folder, under a
 * tool bar and a search box. ShowForm reads the store's JSON into a document of its own and
 * switches the store off; Close switches it on again and imports the document if an edit changed
 * it. Window messages pass through WindowProc to Handle and Notify, and a chosen tree row reaches
 * the list through OnTreeSelChanged and ShowFolder. A change to the document stands between
 * BeginEdit, which takes a snapshot of document and view before it, and EndEdit, which keeps or
 * drops that snapshot. A search walks the document on this same thread and pumps messages
 * meanwhile, so commands that would change the document under it wait through DeferWhileSearching.
 */
#include "editor/BookmarkEditorForm.h"

#include <algorithm>

#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIValueObjects.h"
#include "core_library/YzIGraphicsService.h"
#include "framework/Application.h"
#include "framework/MessageDialogs.h"
#include "framework/WindowClass.h"
#include "framework/WindowUtilities.h"
#include "platform/commctrl/header.h"
#include "platform/commctrl/listview.h"
#include "platform/commctrl/tooltip.h"
#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/nonclient.h"
#include "model/SalvageHelpers.h"
#include "platform/utf16.h"
#include "views/FormHelpers.h"

namespace {

constexpr char16_t kClassName[] = u"TBookmarkEditorForm";
// The form's design at 96 DPI: its client area, its least size, the tool bar's height and the
// list's first two columns.
constexpr int kClientWidth = 634, kClientHeight = 353, kMinWidth = 350, kMinHeight = 200;
// The tool bar height, row height and tree width are scaled for the DPI where they are used, but
// kSplitter counts plain pixels. Layout and OverSplitter must go on treating it alike, or the
// place that can be grabbed would no longer match the gap on the screen.
constexpr int kToolbarHeight = 26, kSplitter = 4, kRowHeight = 22, kTreeWidth = 150;
constexpr COLORREF kFormColour = 0xF0F0F0;
// The search's timers: a search starts this
// long after the last key stroke, and one that waits for a running one looks again this often;
// the walk lets messages through this often.
constexpr UINT_PTR kSearchTimerLong = 1, kSearchTimerShort = 2;
constexpr UINT kSearchDelayLong = 200, kSearchDelayShort = 50;
constexpr DWORD kSearchPumpInterval = 50;

// ExecuteSearch sets and clears this. While it is true, DeferWhileSearching queues commands and
// the tree refuses to open a label for editing.
bool g_searchRunning = false;  // one search at a time in the module
// A hook procedure gets no pointer of its own, so GetMessageHook finds the form here. OnShowForm
// sets it, and Close clears it only while it still names the same form.
TBookmarkEditorForm* g_currentEditor = nullptr;  // the shown editor, for the thread's message hook

// Builds the full settings key: "Width" becomes "client.BookmarkEditor-Width". LoadSettings and
// StoreSettings must pass the same names, or a value would be saved and never read back.
std::u16string SettingKey(const char16_t* name) { return std::u16string(u"client.BookmarkEditor-") + name; }

// The high bit means the key is down. GetKeyState gives the state as of the message last taken
// from the queue, so it fits the key message being handled even if the key has been let go since.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Makes a visible child of 10 by 10 pixels at the corner; Layout gives it its real place. For a
// child window the menu argument carries the control ID, by which Handle and Notify tell the
// controls apart.
HWND MakeControl(HWND parent, const char16_t* className, DWORD style, DWORD extended, int id, HFONT font) {
  HWND control = CreateWindowExW(extended, className, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// Reads the node pointer kept in the row's lParam. Null comes back for a null item or when the
// tree can't read the row, so callers can pass the result of a tree query straight in.
TBookmarkTreeViewNode* NodeOf(HWND tree, HTREEITEM item) {
  if (!item) return nullptr;
  TVITEMW read{};
  read.mask = TVIF_PARAM | TVIF_HANDLE;
  read.hItem = item;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read))) return nullptr;
  // The value is read as the base type and then cast down, which lets the compiler adjust the
  // pointer if the base part does not lie at the start of the object. Code that fills lParam must
  // therefore store the base pointer.
  return static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(read.lParam));
}

// The item may be null for queries that start from the tree itself, such as TVGN_ROOT and
// TVGN_CARET.
HTREEITEM NextTreeItem(HWND tree, HTREEITEM item, UINT how) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

// Builds the window hidden; ShowForm fills and shows it. The font must exist before CreateControls
// hands it to the controls, and the controls before the node callback is set.
TBookmarkEditorForm::TBookmarkEditorForm(IServiceCoreWrap* serviceCore, HWND owner, IBookmarkItemLang* bookmarkItemLang,
                                         TRecoveryManLangEx* lang)
    : FServiceCore(serviceCore), FOwner(owner), FBookmarkItemLang(bookmarkItemLang), FLang(lang) {
  ComPtr<YzIGraphicsService> graphics;
  if (FServiceCore) FServiceCore->GetGraphicsService(graphics.Put());
  ApplyDefaultUiFont(graphics.Get());
  FFont = CreateModuleFont();
  FTreeWidth = ScaleForDpi(kTreeWidth);
  RegisterWindowClassOnce(kClassName, &WindowProc, LoadCursorW(nullptr, IDC_ARROW));
  // No owner: the editor is a window of its own on the task bar, beside the browser.
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  // The rectangle starts as the wanted client area and AdjustWindowRectEx widens it by the frame
  // and title, so at 96 DPI the client area comes out at 634 by 353.
  RECT frame{0, 0, ScaleForDpi(kClientWidth), ScaleForDpi(kClientHeight)};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  // The form passes itself as the creation parameter. WindowProc stores the new handle in FWindow
  // during WM_NCCREATE, which is why the result is not assigned here.
  CreateWindowExW(0, kClassName, FLang ? FLang->GetBOOKMARK_EDITOR_TITLE().c_str() : u"", style, 0, 0,
                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, this);
  // Without a window the object still exists but does nothing: ShowForm, BringToFront and Visible
  // test FWindow first, and the destructor skips the window's part.
  if (!FWindow) return;
  CreateControls();
  // RebuildTree sends messages to FTree, so this callback is set only after CreateControls has
  // made the tree.
  FTreeNodes.OnNodesChanged = [this](TBookmarkTreeViewNode*) { RebuildTree(); };
  FTreeLook.LoadSkinImages(FServiceCore);
  LoadInsertionMark();
  if (FOwner)
    if (auto icon = reinterpret_cast<HICON>(SendMessageW(FOwner, WM_GETICON, ICON_SMALL, 0)))
      SendMessageW(FWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(CopyIcon(icon)));
}

// Close comes first, while window, document and store can all still be used, so that unsaved
// changes and settings are written. FFinalizing keeps it from hiding a window that is about to be
// destroyed.
TBookmarkEditorForm::~TBookmarkEditorForm() {
  FFinalizing = true;
  Close();
  // Cut before the nodes are torn down, so that no change among them can call RebuildTree on a
  // form that is going away.
  FTreeNodes.OnNodesChanged = nullptr;
  FRetiredEditors.clear();
  if (FWindow) {
    // From here WindowProc finds no form and leaves messages to the default procedure. Deleting
    // the rows and destroying the window send many messages, which must not reach a half-destroyed
    // object.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    if (FTree) SendMessageW(FTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // The list view object goes while its window still exists, because DestroyWindow takes the
    // child windows along.
    FListView.reset();
    DestroyWindow(FWindow);
  }
  FreeSearchBox();
  // The font is deleted after the windows that were given it are gone; WM_SETFONT does not hand
  // over ownership.
  if (FFont) DeleteObject(FFont);
}

LRESULT TBookmarkEditorForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The form's pointer arrives with WM_NCCREATE and is kept in the window's user data. Windows
  // sends some messages earlier, such as WM_GETMINMAXINFO; they find null there and get the
  // default answer.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TBookmarkEditorForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->FWindow = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TBookmarkEditorForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  LRESULT answer = 0;
  bool handled = false;
  // The flag is set only when Handle returns, so a call that ends early leaves it false and the
  // default procedure answers the message.
  if (self) CallAtModuleBoundary([&] { handled = self->Handle(message, wParam, lParam, &answer); });
  return handled ? answer : DefWindowProcW(window, message, wParam, lParam);
}

// Returns true when the message is dealt with and the answer, 0 unless a case sets it, is to be
// returned; false passes it to DefWindowProcW. Some cases act and still return false, so that the
// default work is done as well.
bool TBookmarkEditorForm::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
  switch (message) {
    case WM_SIZE: Layout(); return true;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = POINT{ScaleForDpi(kMinWidth), ScaleForDpi(kMinHeight)};
      return true;
    }
    // Fills the background and draws the tool bar's separators on it. WS_CLIPCHILDREN keeps the
    // fill off the controls, and the answer 1 tells Windows that nothing is left to erase.
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(FWindow, &client);
      HBRUSH brush = CreateSolidBrush(kFormColour);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      DeleteObject(brush);
      PaintToolbarSeparators(reinterpret_cast<HDC>(wParam));
      *answer = 1;
      return true;
    }
    // Handled without the default procedure, which would destroy the window. Close only hides it,
    // so ShowForm can show the same window again.
    case WM_CLOSE: Close(); return true;
    case WM_ACTIVATE:
      // The control with the keyboard gets it back when the window is active again, as after a
      // question box closes.
      if (LOWORD(wParam) == WA_INACTIVE) RememberFocus();
      else RestoreFocus();
      return false;
    // The default handling of WM_ACTIVATE gives the keyboard to the frame itself. It is passed on
    // here to the view that had it, as the frame has no use for keys.
    case WM_SETFOCUS: RestoreFocus(); return true;
    case WM_NOTIFY: return Notify(*reinterpret_cast<const NMHDR*>(lParam), lParam, answer);
    case WM_DRAWITEM:
      *answer = TRUE;
      // The control ID in wParam decides who paints: the list draws its own rows, and other
      // owner-drawn controls are taken for tool buttons.
      if (wParam == IDC_LIST && FListView) return FListView->DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return DrawToolButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_MEASUREITEM:
      // Asked while the list is being made: its rows have room for their icons.
      if (wParam != IDC_LIST) return false;
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = TBookmarkListView::RowHeight();
      *answer = TRUE;
      return true;
    case WM_COMMAND:
      // Tool buttons have consecutive IDs, so the distance from the first is the index:
      // IDC_TOOL_BUTTON + 2 runs the action of FToolButtons[2]. The order of that vector and the
      // IDs must stay in step.
      if (LOWORD(wParam) >= IDC_TOOL_BUTTON && LOWORD(wParam) < IDC_TOOL_BUTTON + FToolButtons.size()) {
        const TEditorAction action = FToolButtons[LOWORD(wParam) - IDC_TOOL_BUTTON].action;
        if (ActionEnabled(action)) RunAction(action);
        return true;
      }
      if (LOWORD(wParam) != IDC_SEARCH || HIWORD(wParam) != EN_CHANGE) return false;
      // Each change of the text starts the wait again. Three letters typed 100 ms apart lead to
      // one search, 200 ms after the third.
      KillTimer(FWindow, kSearchTimerLong);
      SetTimer(FWindow, kSearchTimerLong, kSearchDelayLong, nullptr);
      return true;
    case WM_SETCURSOR:
      // Child windows offer WM_SETCURSOR to their parent first, so the window in wParam is
      // compared with the form; otherwise a control's cursor could be replaced. Outside the
      // divider the default choice stands.
      if (reinterpret_cast<HWND>(wParam) != FWindow || LOWORD(lParam) != HTCLIENT || !OverSplitter(CursorInClient())) return false;
      SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
      *answer = TRUE;
      return true;
    case WM_LBUTTONDOWN:
      if (FDragging || !OverSplitter(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) return false;
      // Keeps how far into the gap the pointer took hold, so the divider does not jump at the
      // first move. With a tree 150 wide grabbed at x = 152 this is 2, and a move to x = 202 makes
      // the tree 200 wide.
      FSplitterGrab = GET_X_LPARAM(lParam) - FTreeWidth;
      FSplitterDragging = true;
      SetCapture(FWindow);
      return true;
    case WM_MOUSEMOVE:
      // Both kinds of drag capture the mouse for this one window, so the divider's flag is tested
      // first and the drag of items after it.
      if (FSplitterDragging) {
        MoveSplitter(GET_X_LPARAM(lParam) - FSplitterGrab);
        return true;
      }
      if (!FDragging) return false;
      DragOver(lParam);
      return true;
    case WM_LBUTTONUP:
      if (FSplitterDragging) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window at
        // once.
        FSplitterDragging = false;
        ReleaseCapture();
        return true;
      }
      if (!FDragging) return false;
      EndDrag(true, lParam, (wParam & MK_CONTROL) != 0);
      return true;
    case WM_CAPTURECHANGED:
      FSplitterDragging = false;
      // Reached when something else takes the mouse away, and the drag is then dropped without
      // moving anything. EndDrag clears FDragging before it releases the mouse itself, so an
      // ordinary end does not come through here a second time.
      if (FDragging) EndDrag(false, 0, false);
      return false;
    case kFreeEditors: FRetiredEditors.clear(); return true;
    case WM_TIMER:
      if (wParam == kDragHoverTimer) {
        ExpandDragHoverNode();
        return true;
      }
      if (wParam == kDragScrollTimer) {
        DragScroll();
        return true;
      }
      if (wParam != kSearchTimerLong && wParam != kSearchTimerShort) return false;
      OnSearchTimer(wParam);
      return true;
    default: return false;
  }
}

// Sorts the controls' notifications: the list's header by its window, then the list and the tree
// by control ID. True means that the value in answer goes back to the control.
bool TBookmarkEditorForm::Notify(const NMHDR& header, LPARAM lParam, LRESULT* answer) {
  // The sender must not be null, as a missing list would make LVM_GETHEADER give null as well and
  // the two would match.
  if (header.hwndFrom && header.hwndFrom == reinterpret_cast<HWND>(SendMessageW(FList, LVM_GETHEADER, 0, 0))) {
    const auto& note = *reinterpret_cast<const NMHEADERW*>(lParam);
    if (header.code == HDN_DIVIDERDBLCLICKW) *answer = FitColumn(note.iItem);
    else if (header.code == HDN_ENDTRACKW) InvalidateRect(FList, nullptr, TRUE);
    return true;
  }
  if (header.idFrom == IDC_LIST) {
    switch (header.code) {
      // The list asks for a cell's text when it needs it, and GiveRowText writes it into the
      // list's own buffer.
      case LVN_GETDISPINFOW: GiveRowText(*reinterpret_cast<NMLVDISPINFOW*>(lParam)); return true;
      case LVN_ITEMCHANGED: FListView->OnItemChanged(*reinterpret_cast<const NMLISTVIEW*>(lParam)); return true;
      case LVN_KEYDOWN: OnListKey(reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey); return true;
      case NM_DBLCLK: OnListDoubleClick(); return true;
      case NM_RCLICK: {
        POINT at{};
        GetCursorPos(&at);
        ShowContextMenu(at);
        return true;
      }
      case LVN_BEGINDRAG:
        // No drag starts while a title is being edited or when the chosen rows are all built-in
        // items.
        if (FEditor || ChosenEditableRows().empty()) return true;
        FDragging = true;
        FDragFromTree = false;
        // With the mouse captured by the form, moves and the button's release come to Handle in
        // the form's client coordinates, even over the tree, the list or another window.
        SetCapture(FWindow);
        return true;
      default: return false;
    }
  }
  if (header.idFrom != IDC_TREE) return false;
  switch (header.code) {
    case NM_CUSTOMDRAW: *answer = TreeCustomDraw(*reinterpret_cast<const NMTVCUSTOMDRAW*>(lParam)); return true;
    case TVN_SELCHANGEDW: {
      // Deleting rows makes the tree move its choice and report each step. Those reports are
      // ignored, as they are not the user's choice and the nodes they name may already be gone.
      if (FRebuilding) return true;
      const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
      OnTreeSelChanged(static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(change->itemNew.lParam)));
      return true;
    }
    case TVN_BEGINDRAGW: BeginTreeDrag(*reinterpret_cast<const NMTREEVIEWW*>(lParam)); return true;
    case TVN_KEYDOWN: OnTreeKey(reinterpret_cast<const NMTVKEYDOWN*>(lParam)->wVKey); return true;
    case NM_RCLICK: {
      // The row under the pointer is chosen first, as the menu works on the chosen one.
      POINT at{};
      GetCursorPos(&at);
      TVHITTESTINFO hit{};
      hit.pt = at;
      ScreenToClient(FTree, &hit.pt);
      if (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(FTree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))))
        SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
      SetFocus(FTree);
      ShowContextMenu(at);
      *answer = TRUE;
      return true;
    }
    // A nonzero answer refuses the edit. Renaming in the tree is not queued as deleting and
    // pasting are, so it is refused while a search is walking the document.
    case TVN_BEGINLABELEDITW: {
      // Built-in folders and the results node keep their names.
      const auto* info = reinterpret_cast<const NMTVDISPINFOW*>(lParam);
      auto* node = static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(info->item.lParam));
      IBookmarkItem* item = node ? node->BookmarkItem() : nullptr;
      *answer = !item || item->Get_Permanent() || node->IsSearchFolder || g_searchRunning;
      return true;
    }
    case TVN_ENDLABELEDITW: {
      const auto* info = reinterpret_cast<const NMTVDISPINFOW*>(lParam);
      auto* node = static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(info->item.lParam));
      IBookmarkItem* item = node ? node->BookmarkItem() : nullptr;
      *answer = FALSE;
      // The text is null when the user gave the edit up. An unchanged name also stops here, so it
      // leaves no undo step and does not mark the document as changed.
      if (!info->item.pszText || !item || item->Get_Name() == info->item.pszText) return true;
      // The snapshot must be taken before Set_Name, or undo would bring back the new name. The
      // node has a caption of its own, which is set along with the item's name.
      BeginEdit();
      item->Set_Name(info->item.pszText);
      node->Text = info->item.pszText;
      EndEdit(true);
      ResetList();
      *answer = TRUE;
      return true;
    }
    default: return false;
  }
}

// Makes the tree, the list, the tool bar and the search box, and ties the list view's events to
// the form. Layout is what places them.
void TBookmarkEditorForm::CreateControls() {
  const DWORD treeStyle = WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_HASBUTTONS | TVS_FULLROWSELECT | TVS_NOHSCROLL;
  FTree = MakeControl(FWindow, WC_TREEVIEWW, treeStyle, WS_EX_CLIENTEDGE, IDC_TREE, FFont);
  SendMessageW(FTree, TVM_SETITEMHEIGHT, ScaleForDpi(kRowHeight), 0);
  SendMessageW(FTree, TVM_SETINDENT, 16, 0);
  FListView = std::make_unique<TBookmarkListView>(FWindow, IDC_LIST, FFont, 0);
  // A shorthand for the view's window. FListView owns it, so the handle is good only as long as
  // that object lives.
  FList = FListView->Window();
  FListView->SeparatorSelectable = true;
  FListView->SetServiceCore(FServiceCore, FLang);
  FListView->OnGetCacheManager = [this] { return IconCache(); };
  // A drag within the list is one undo step, kept only when something moved.
  FListView->OnBeforeBookmarkDataChange = [this] { BeginEdit(); };
  FListView->OnBookmarkDataChangeCancel = [this] { EndEdit(false); };
  FListView->OnAfterBookmarkDataChange = [this] { EndEdit(true); };
  // Editing in place belongs to the form: the view only reports where a click asks for it and when
  // it should end.
  FListView->OnClickEdit = [this](int row, TBookmarkColumn column) { BeginEditEx(row, column); };
  FListView->OnEndEdit = [this] { EndEditTitle(true); };
  CreateToolbar();
  CreateSearchBox();
}

// The tree keeps room for a little of itself and of the list beside it.
int TBookmarkEditorForm::ShownTreeWidth(int wanted) const {
  // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
  // does not allow. A client area 634 wide limits the tree to 574, and one only 70 wide gives
  // exactly 20.
  RECT client{};
  GetClientRect(FWindow, &client);
  return std::clamp(wanted, 20, std::max(20, int(client.right) - 60));
}

// Whether the pointer is over the gap between the tree and the list, where the divider is.
bool TBookmarkEditorForm::OverSplitter(POINT at) const {
  // The gap starts where the tree ends as shown: with the tree 150 wide, x from 150 to 153 counts.
  // The tool bar's height is left out, since the divider begins below it.
  const int left = ShownTreeWidth(FTreeWidth);
  return at.y >= ScaleForDpi(kToolbarHeight) && at.x >= left && at.x < left + kSplitter;
}

// WM_SETCURSOR carries no position, so the pointer is asked for and turned into client
// coordinates.
POINT TBookmarkEditorForm::CursorInClient() const {
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(FWindow, &at);
  return at;
}

// The divider dragged: the tree takes the width, and keeps it for the next show.
void TBookmarkEditorForm::MoveSplitter(int treeWidth) {
  // The limited width is stored, so a pointer pulled far outside the window does not leave a width
  // behind that has to be dragged back first.
  FTreeWidth = ShownTreeWidth(treeWidth);
  Layout();
}

// The tree on the left at its width, the list beside it to the right edge, both under the tool
// bar; the comment column takes what the list has left.
void TBookmarkEditorForm::Layout() {
  RECT client{};
  GetClientRect(FWindow, &client);
  const int top = ScaleForDpi(kToolbarHeight);
  LayoutToolbar();
  LayoutSearchBox();
  // The limit applies to this layout alone and FTreeWidth stays as it is. A window made narrow and
  // then wide again gets its former tree width back.
  const int treeWidth = ShownTreeWidth(FTreeWidth);
  MoveWindow(FTree, 0, top, treeWidth, client.bottom - top, TRUE);
  const int listLeft = treeWidth + kSplitter;
  MoveWindow(FList, listLeft, top, client.right - listLeft, client.bottom - top, TRUE);
  const int used = int(SendMessageW(FList, LVM_GETCOLUMNWIDTH, 0, 0) + SendMessageW(FList, LVM_GETCOLUMNWIDTH, 1, 0));
  // The third column takes what remains, less 4 pixels and never under 20. With a client 634 wide,
  // the list starting at 154 and the first two columns using 380, it gets 634 - 154 - 380 - 4 =
  // 96.
  SendMessageW(FList, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(std::max(20, int(client.right) - listLeft - used - 4), 0));
}

// The result is empty when there is no service or it gives no manager; callers test it before use.
ComPtr<YzIBookmarkManagerV3> TBookmarkEditorForm::Store() {
  ComPtr<YzIBookmarkManagerV3> store;
  if (FServiceCore) FServiceCore->GetBookmarkManagerV3(store.Put());
  return store;
}

// Loads the settings and the document first and shows the window last. If the store can't be
// exported or its text can't be read, a message appears and the method returns before OnShowForm,
// so the store stays enabled.
void TBookmarkEditorForm::ShowForm() {
  if (!FWindow) return;
  LoadSettings();
  ComPtr<IBookmarkData> data;
  if (auto store = Store()) {
    ComPtr<YzIString> text;
    if (SUCCEEDED(store->ExportJson(text.Put())) && text) {
      LPCWSTR json = nullptr;
      if (SUCCEEDED(text->GetBuffer(&json)) && json && *json) data = CreateBookmarkDataFromText(json, FBookmarkItemLang.Get());
    }
  }
  if (!data) {
    ShowMessageDlg(FLang ? &FLang->MsgDlgLang() : nullptr, FLang ? FLang->GetBOOKMARK_EDITOR_DATA_READ_FAILED() : u"",
                   mtConfirmation, {}, FWindow);
    return;
  }
  SetBookmarkData(data.Get(), true, true);
  // Loading does not count as a change. From here an edit or an undo has to set the flag before
  // Close writes the document back.
  FDataChanged = false;
  // A minimized owner has no useful place on the screen, so the window is centred only on one that
  // is still there and not minimized.
  if (FOwner && IsWindow(FOwner) && !IsIconic(FOwner)) CenterFormOnWindow(FOwner, FWindow);
  KeepOnDesktop(FWindow);
  ShowWindow(FWindow, SW_SHOW);
  SetForegroundWindow(FWindow);
  SetFocus(FTree);
  OnShowForm();
}

// Marks the form as shown and installs the hooks for this thread alone. Each hook is set only when
// its handle is null, so a second call does not stack another on top. Close undoes all of this.
void TBookmarkEditorForm::OnShowForm() {
  FShowing = true;
  g_currentEditor = this;
  if (!FGetMessageHook) FGetMessageHook = SetWindowsHookExW(WH_GETMESSAGE, &GetMessageHook, nullptr, GetCurrentThreadId());
  if (!FIdleHook) FIdleHook = SetWindowsHookExW(WH_FOREGROUNDIDLE, &IdleHook, nullptr, GetCurrentThreadId());
  UpdateToolTips();
  // The store is off while the editor works on its own document. This comes after ShowForm has
  // exported the JSON and must be matched by SetEnabled(TRUE) in Close.
  if (auto store = Store()) store->SetEnabled(FALSE);
}

bool TBookmarkEditorForm::Visible() const { return FWindow && IsWindowVisible(FWindow); }

void TBookmarkEditorForm::BringToFront() {
  if (!FWindow) return;
  if (IsIconic(FWindow)) ShowWindow(FWindow, SW_RESTORE);
  SetWindowPos(FWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(FWindow);
}

void TBookmarkEditorForm::Close() {
  if (FDragging) EndDrag(false, 0, false);  // a drag under way drops nothing and lets the mouse go
  // A title still being edited is taken over before the document is saved further down; otherwise
  // the last typing would be missing from it.
  if (FEditor) EndEditTitle(true);
  if (FWindow && !FFinalizing) ShowWindow(FWindow, SW_HIDE);
  // Makes a second call harmless: when the destructor closes a window that the user has already
  // closed, hooks, store and settings are not touched again.
  if (!FShowing) return;
  FShowing = false;
  FreeToolTips();
  if (FGetMessageHook) UnhookWindowsHookEx(FGetMessageHook);
  FGetMessageHook = nullptr;
  if (FIdleHook) UnhookWindowsHookEx(FIdleHook);
  FIdleHook = nullptr;
  if (g_currentEditor == this) g_currentEditor = nullptr;
  // Enabled before SaveBookmarkData, which imports into this same store.
  if (auto store = Store()) store->SetEnabled(TRUE);
  SaveBookmarkData();
  StoreSettings();
}

// Only a changed document goes back: an import saves the bookmark file at once, which would
// otherwise replace its backup and any sync that ran meanwhile with an unchanged copy.
void TBookmarkEditorForm::SaveBookmarkData() {
  if (!FBookmarkData || !FDataChanged) return;
  const std::u16string text = FBookmarkData->GetJSONText();
  FDataChanged = false;
  if (auto store = Store()) store->ImportJson(text.c_str());
  ComPtr<YzIEventService> events;
  FServiceCore->GetEventService(events.Put());
  ComPtr<YzIStringDictionary> parameters;
  FServiceCore->CreateStringDictionary(parameters.Put());
  // Fired after the import, so that listeners which read the store in answer to the event find the
  // new document.
  if (events) events->FireEvent(u"BookmarkManagerV3.Update", u"", parameters.Get(), false, false, nullptr);
}

void TBookmarkEditorForm::LoadSettings() {
  FDblClickNavigate = FServiceCore->GetPropertyBool(SettingKey(u"DblClickNavigate").c_str(), true);
  FConfirmOnDelete = FServiceCore->GetPropertyBool(SettingKey(u"ConfirmOnDelete").c_str(), true);
  // Kept for the settings file; the search looks in every field, without expressions.
  FSearchTitle = FServiceCore->GetPropertyBool(SettingKey(u"SearchTitle").c_str(), true);
  FSearchUrl = FServiceCore->GetPropertyBool(SettingKey(u"SearchUrl").c_str(), true);
  FSearchComment = FServiceCore->GetPropertyBool(SettingKey(u"SearchComment").c_str(), true);
  FRegExpSearch = FServiceCore->GetPropertyBool(SettingKey(u"RegExpSearch").c_str(), false);
  // The current frame and column widths serve as defaults, so without saved settings the window
  // keeps the size it was made with. Sizes are stored in plain pixels and are not scaled when
  // read.
  RECT frame{};
  GetWindowRect(FWindow, &frame);
  const int width = FServiceCore->GetPropertyInt(SettingKey(u"Width").c_str(), frame.right - frame.left);
  const int height = FServiceCore->GetPropertyInt(SettingKey(u"Height").c_str(), frame.bottom - frame.top);
  // Only the first two columns are saved; Layout works out the third from what is left.
  for (int column = 0; column < 2; ++column) {
    const std::u16string key = SettingKey(column ? u"Column_1" : u"Column_0");
    const int current = int(SendMessageW(FList, LVM_GETCOLUMNWIDTH, column, 0));
    SendMessageW(FList, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(FServiceCore->GetPropertyInt(key.c_str(), current), 0));
  }
  FTreeWidth = FServiceCore->GetPropertyInt(SettingKey(u"FolderTreeWidth").c_str(), FTreeWidth);
  SetWindowPos(FWindow, nullptr, 0, 0, std::max(width, ScaleForDpi(kMinWidth)), std::max(height, ScaleForDpi(kMinHeight)),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Called directly because SetWindowPos sends WM_SIZE only when the size changes, while the
  // column and tree widths may be new even when it does not.
  Layout();
}

void TBookmarkEditorForm::StoreSettings() {
  FServiceCore->SetPropertyBool(SettingKey(u"DblClickNavigate").c_str(), FDblClickNavigate);
  FServiceCore->SetPropertyBool(SettingKey(u"ConfirmOnDelete").c_str(), FConfirmOnDelete);
  FServiceCore->SetPropertyBool(SettingKey(u"SearchTitle").c_str(), FSearchTitle);
  FServiceCore->SetPropertyBool(SettingKey(u"SearchUrl").c_str(), FSearchUrl);
  FServiceCore->SetPropertyBool(SettingKey(u"SearchComment").c_str(), FSearchComment);
  FServiceCore->SetPropertyBool(SettingKey(u"RegExpSearch").c_str(), FRegExpSearch);
  RECT frame{};
  GetWindowRect(FWindow, &frame);
  FServiceCore->SetPropertyInt(SettingKey(u"Width").c_str(), frame.right - frame.left);
  FServiceCore->SetPropertyInt(SettingKey(u"Height").c_str(), frame.bottom - frame.top);
  FServiceCore->SetPropertyInt(SettingKey(u"Column_0").c_str(), int(SendMessageW(FList, LVM_GETCOLUMNWIDTH, 0, 0)));
  FServiceCore->SetPropertyInt(SettingKey(u"Column_1").c_str(), int(SendMessageW(FList, LVM_GETCOLUMNWIDTH, 1, 0)));
  FServiceCore->SetPropertyInt(SettingKey(u"FolderTreeWidth").c_str(), FTreeWidth);
}

// Puts another document into the editor. Rows, list and the old document are let go in that order
// before the new nodes are made. ShowForm clears the undo steps and chooses the first folder; Undo
// keeps its older steps and chooses the folder itself.
void TBookmarkEditorForm::SetBookmarkData(IBookmarkData* data, bool clearUndo, bool selectFirst) {
  if (clearUndo) FUndoList.Clear();
  // The tree's rows point at the nodes: they go before the nodes are made again.
  FRebuilding = true;
  SendMessageW(FTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // The emptied map tells RebuildTree that this is a first fill, so it leaves the choice of a
  // folder to this method or its caller.
  FTreeItemIds.clear();
  FRebuilding = false;
  // The list still shows items of the old document and lets them go before that document is
  // replaced.
  ShowFolder(nullptr);
  FBookmarkData = ComPtr<IBookmarkData>(data);
  if (FBookmarkData) {
    FBookmarkData->Set_BookmarkManagementMode(bmmFolder);
    FTreeNodes.BookmarkTreeViewUpdateUseRootFolder(FBookmarkData->Get_RootFolder().Get(), BookmarkTypes({bdtFolder}));
  }
  if (!selectFirst) return;
  // Choosing the row sends TVN_SELCHANGEDW, which is what fills the list.
  if (auto first = NextTreeItem(FTree, nullptr, TVGN_ROOT)) {
    SendMessageW(FTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first));
    SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
  }
}

void TBookmarkEditorForm::ForEachTreeItem(const std::function<void(HTREEITEM, const std::u16string&)>& visit) {
  std::vector<HTREEITEM> pending;
  for (HTREEITEM item = NextTreeItem(FTree, nullptr, TVGN_ROOT); item; item = NextTreeItem(FTree, item, TVGN_NEXT))
    pending.push_back(item);
  // Parents before their children.
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const auto found = FTreeItemIds.find(pending[i]);
    visit(pending[i], found == FTreeItemIds.end() ? std::u16string() : found->second);
    for (HTREEITEM child = NextTreeItem(FTree, pending[i], TVGN_CHILD); child; child = NextTreeItem(FTree, child, TVGN_NEXT))
      pending.push_back(child);
  }
}

// Looks through the whole tree, as the map runs from row to ID and not back. The comparison
// ignores case, and an empty ID matches nothing, because rows without an item are recorded with an
// empty one.
HTREEITEM TBookmarkEditorForm::TreeItemOf(const std::u16string& id) {
  HTREEITEM found = nullptr;
  if (id.empty()) return nullptr;
  ForEachTreeItem([&](HTREEITEM item, const std::u16string& itemId) {
    if (!found && tw::WideCompareNoCase(itemId, id) == 0) found = item;
  });
  return found;
}

// The nodes changed under the tree: its rows are made again from them, with the same folders
// open and the same folder chosen where they still exist.
void TBookmarkEditorForm::RebuildTree() {
  // Open folders and the chosen one are kept by ID, since the row handles die with the old rows.
  // The IDs come from FTreeItemIds and not from the nodes, which may already have been replaced.
  TIdSet expanded;
  std::u16string selected;
  HTREEITEM caret = NextTreeItem(FTree, nullptr, TVGN_CARET);
  ForEachTreeItem([&](HTREEITEM item, const std::u16string& id) {
    if (SendMessageW(FTree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) expanded.Add(id);
    if (item == caret) selected = id;
  });
  // Read before the map is cleared below, or every rebuild would look like a first fill.
  const bool first = FTreeItemIds.empty();
  // The rows a drag marks go with the old rows.
  SetInsertionMark({});
  FDragHoverNode = nullptr;
  // Keeps selection reports and custom drawing off the nodes until every row is new. Redrawing is
  // off for the same stretch, which avoids flicker.
  FRebuilding = true;
  SendMessageW(FTree, WM_SETREDRAW, FALSE, 0);
  SendMessageW(FTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  FTreeItemIds.clear();
  InsertNodes(TVI_ROOT, FTreeNodes.Roots(), expanded);
  SendMessageW(FTree, WM_SETREDRAW, TRUE, 0);
  FRebuilding = false;
  // A folder that is gone leaves the history; so does one whose node the new tree lacks.
  std::vector<std::u16string> gone;
  // The IDs to drop are gathered first and removed in a second loop, so the history is not changed
  // while it is being walked.
  for (const std::u16string& id : FOpenFolderHistory.Ids())
    if (!TreeItemOf(id)) gone.push_back(id);
  for (const std::u16string& id : gone) FOpenFolderHistory.Remove(id);
  if (first) return;
  // If the chosen folder no longer exists, the first row is chosen instead, and OnTreeSelChanged
  // then shows it as a new folder.
  HTREEITEM target = TreeItemOf(selected);
  if (!target) target = NextTreeItem(FTree, nullptr, TVGN_ROOT);
  // The folder chosen again is the one the list shows: its rows keep their choice.
  FOpenFolderHistory.Stopped = true;
  FReselecting = true;
  SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(target));
  FReselecting = false;
  FOpenFolderHistory.Stopped = false;
  InvalidateRect(FTree, nullptr, TRUE);
}

// Adds a row for each node and then goes down into its children. A row the tree refuses is skipped
// along with everything below it.
void TBookmarkEditorForm::InsertNodes(HTREEITEM parent, std::vector<std::unique_ptr<TBookmarkTreeViewNode>>& nodes,
                                      const TIdSet& expanded) {
  for (auto& node : nodes) {
    HTREEITEM item = InsertTreeNode(FTree, parent, node.get(), node->Text);
    if (!item) continue;
    const std::u16string id = node->BookmarkItem() ? node->BookmarkItem()->Get_GuidStr() : std::u16string();
    FTreeItemIds[item] = id;
    InsertNodes(item, node->Children(), expanded);
    // Opened only after the children are in place, as a row without children can't be expanded.
    if (expanded.Contains(id)) SendMessageW(FTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  }
}

TBookmarkTreeViewNode* TBookmarkEditorForm::NodeAt(HTREEITEM item) const { return NodeOf(FTree, item); }

HTREEITEM TBookmarkEditorForm::TreeNext(HTREEITEM item, UINT how) const { return NextTreeItem(FTree, item, how); }

// Takes a chosen row to the list. The folder's ID is offered to the history even for choices made
// by the program, so those callers set Stopped around them.
void TBookmarkEditorForm::OnTreeSelChanged(TBookmarkTreeViewNode* node) {
  ComPtr<IBookmarkFolder> folder;
  if (node && node->BookmarkItem()) {
    folder = node->BookmarkItem()->AsFolder();
    FOpenFolderHistory.Push(node->BookmarkItem()->Get_GuidStr());
  }
  // After a rebuild the same folder is chosen again, and the list is only refreshed. ShowFolder
  // would end a title edit and hand the folder to the view as if it were a new one.
  if (FReselecting && folder && FListFolder && folder->IsSame(FListFolder.Get())) {
    ResetList();
    return;
  }
  ShowFolder(folder.Get());
}

// FListFolder and FListItems are set together and must stay a pair: RowItem reads the rows from
// one while the tests for search results look at the other. A null folder empties the list.
void TBookmarkEditorForm::ShowFolder(IBookmarkFolder* folder) {
  if (FEditor) EndEditTitle(false);
  FListFolder = ComPtr<IBookmarkFolder>(folder);
  FListItems = folder ? folder->Get_Items() : ComPtr<IBookmarkItemList>();
  FListView->SetBookmarkFolder(folder);
}

void TBookmarkEditorForm::ResetList() { FListView->ResetBookmarkFolder(); }

// A double click on a heading's edge fits the column to the rows shown whole; without a row to
// measure the list fits it its own way.
bool TBookmarkEditorForm::FitColumn(int column) {
  // Returns false when there is nothing to measure; Notify hands this result back to the header as
  // the answer.
  if (column < 0 || column > int(bcComment)) return false;
  const int top = int(SendMessageW(FList, LVM_GETTOPINDEX, 0, 0));
  const int shown = int(SendMessageW(FList, LVM_GETCOUNTPERPAGE, 0, 0));
  const int count = FListItems ? FListItems->Count() : 0;
  int widest = 0, measured = 0;
  // Stops one short of the page count. With top row 5, ten rows to a page and 40 items, rows 5 to
  // 13 are measured.
  for (int row = top; row < std::min(count, top + shown - 1); ++row, ++measured) {
    IBookmarkItem* item = RowItem(row);
    std::u16string text;
    if (item && !item->IsSeparator()) text = FListView->CellText(item, TBookmarkColumn(column));
    // An empty cell counts as 20, and a bookmark's text gets 26 more. The item is looked at only
    // when there is text, which means it can't be null there.
    const int width = text.empty() ? 20 : int(GetTextWidthInFont(FFont, text)) + (item->IsBookmark() ? 26 : 0);
    widest = std::max(widest, width);
  }
  if (!measured) return false;
  int left = 0;
  for (int before = 0; before < column; ++before) left += int(SendMessageW(FList, LVM_GETCOLUMNWIDTH, before, 0));
  RECT client{};
  GetClientRect(FList, &client);
  // The column may reach no further than the list's right edge. If the columns before it already
  // go past that edge, the result is negative and 20 is used.
  widest = std::min(widest, int(client.right) - left);
  SendMessageW(FList, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(widest < 0 ? 20 : widest, 0));
  return true;
}

// A row's number is its index in FListItems, and any number out of range, such as the -1 of a
// failed search, gives null. The pointer is borrowed from the list, so code that removes the row
// must take a ComPtr first.
IBookmarkItem* TBookmarkEditorForm::RowItem(int row) {
  if (!FListItems || row < 0 || row >= FListItems->Count()) return nullptr;
  return FListItems->Get_Item(row).Get();  // the list holds it
}

void TBookmarkEditorForm::GiveRowText(NMLVDISPINFOW& info) {
  IBookmarkItem* item = RowItem(info.item.iItem);
  if (!item || !(info.item.mask & LVIF_TEXT) || !info.item.pszText || info.item.cchTextMax <= 0) return;
  const std::u16string text = FListView->CellText(item, TBookmarkColumn(std::clamp(info.item.iSubItem, 0, 2)));
  // Cuts the text to the buffer and keeps room for the closing zero: a cchTextMax of 260 leaves
  // 259 characters.
  const std::size_t length = std::min<std::size_t>(text.size(), std::size_t(info.item.cchTextMax - 1));
  std::copy_n(text.c_str(), length, info.item.pszText);
  info.item.pszText[length] = 0;
}

bool TBookmarkEditorForm::ListFocused() const { return GetFocus() == FList; }

// The shortcuts both views share; false for a key that is none of them.
bool TBookmarkEditorForm::OnCommandKey(WORD key) {
  // Alt must be up because AltGr arrives as Ctrl and Alt together; without the test, characters
  // typed with AltGr would run commands. While Ctrl is down, a key not listed here is refused, so
  // Ctrl+Delete deletes nothing.
  if (KeyDown(VK_CONTROL) && !KeyDown(VK_MENU)) {
    switch (key) {
      case 'Z': Undo(); return true;
      case 'X': Cut(); return true;
      case 'C': Copy(); return true;
      case 'V': Paste(); return true;
      case 'D': AddNewItem(TNewItem::Folder); return true;
      case 'B': AddNewItem(TNewItem::Bookmark); return true;
      case 'E': AddNewItem(TNewItem::Separator); return true;
      case 'A': SelectAll(); return true;
      case 'F': SetFocus(FSearch); return true;
      case 'N': OpenSelection(); return true;
      default: return false;
    }
  }
  if (key != VK_DELETE) return false;
  DeleteSelected();
  return true;
}

void TBookmarkEditorForm::OnListKey(WORD key) {
  if (OnCommandKey(key)) return;
  // The editing keys work on the row with the focus, which need not be one of the chosen rows.
  const int focused = int(SendMessageW(FList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
  if (key == VK_F2) BeginEditEx(focused, bcName);
  else if (key == VK_F3) BeginEditEx(focused, bcUrl);
  else if (key == VK_F4) BeginEditEx(focused, bcComment);
  else if (key == VK_RETURN) OnListDoubleClick();
}

void TBookmarkEditorForm::OnTreeKey(WORD key) {
  if (OnCommandKey(key)) return;
  // This leads to TVN_BEGINLABELEDITW in Notify, where built-in folders and the results node are
  // refused.
  if (key == VK_F2) SendMessageW(FTree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(NextTreeItem(FTree, nullptr, TVGN_CARET)));
}

void TBookmarkEditorForm::SelectAll() {
  if (GetFocus() != FList) return;
  LVITEMW all{};
  all.state = all.stateMask = LVIS_SELECTED;
  // Row -1 stands for all rows in LVM_SETITEMSTATE.
  SendMessageW(FList, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&all));
}

// Every chosen bookmark opens, one after another from the task queue.
void TBookmarkEditorForm::OpenSelection() {
  if (GetFocus() != FList) return;
  // The search begins after the given row, so -1 starts at the first one, and the -1 returned
  // after the last ends the loop. Navigate only queues the page, so the choice does not change
  // under the loop.
  for (int row = -1; (row = int(SendMessageW(FList, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))) >= 0;)
    if (IBookmarkItem* item = RowItem(row))
      if (auto bookmark = item->AsBookmark()) Navigate(bookmark.Get());
}

// A new folder, bookmark or separator at the end of the folder the list shows, chosen, and (but
// for a separator) its title opened for editing: in the tree when it has the keyboard and the new
// item is a folder, else in the list.
void TBookmarkEditorForm::AddNewItem(TNewItem kind) {
  // Nothing can be added among search results, as that folder is temporary and is no part of the
  // document.
  if (FEditor || !FListItems || ListShowsSearchResults()) return;
  TBookmarkTreeViewNode* node = NodeOf(FTree, NextTreeItem(FTree, nullptr, TVGN_CARET));
  if (!node || node->IsSearchFolder) return;
  if (DeferWhileSearching([this, kind] { AddNewItem(kind); })) return;
  // Read before the list and its choice change, as it later decides which view opens the title.
  const bool treeFocused = GetFocus() == FTree;
  BeginEdit();
  const ComPtr<IBookmarkItem> item =
      TBookmarkItemFactory::CreateItem(kind == TNewItem::Folder ? bdtFolder : bdtBookmark, NewGuidText(), FBookmarkItemLang.Get());
  if (!item) {
    EndEdit(false);
    return;
  }
  const long long now = NowUnixTime();
  item->Set_AddTime(now);
  item->Set_LastUpdateTime(now);
  if (kind == TNewItem::Folder) item->Set_Name(FLang ? FLang->GetBOOKMARK_EDITOR_NEW_FOLDER_CAPTION() : u"");
  if (kind == TNewItem::Bookmark) item->Set_Name(FLang ? FLang->GetBOOKMARK_EDITOR_NEW_BOOKMARK_CAPTION() : u"");
  // A separator is an ordinary bookmark item with the name "-" and an empty address.
  if (kind == TNewItem::Separator) item->Set_Name(u"-");
  if (auto bookmark = item->AsBookmark()) bookmark->Set_URL(kind == TNewItem::Bookmark ? u"http://www." : u"");
  const ComPtr<IBookmarkItemList> items = FListItems;
  items->BeginUpdate();
  items->Add(item.Get());
  items->EndUpdate();
  ResetList();
  // The place is looked up after adding instead of being taken for the last one.
  // ChooseRowAfterRemoval is used here to clear the old choice, refresh the list and choose this
  // row.
  const int row = items->IndexOf(item.Get());
  ChooseRowAfterRemoval(row);
  SendMessageW(FList, LVM_ENSUREVISIBLE, row, FALSE);
  // The undo step ends before the title opens. A new folder named in the tree thus makes two
  // steps: one for the name and one for the folder.
  EndEdit(true);
  if (kind == TNewItem::Separator) return;
  if (treeFocused && kind == TNewItem::Folder) {
    // If the tree has no row for the new folder, the code goes on and opens the title in the list.
    if (HTREEITEM created = TreeItemOf(item->Get_GuidStr())) {
      SendMessageW(FTree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(created));
      SendMessageW(FTree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(created));
      return;
    }
  }
  SetFocus(FList);
  BeginEditTitle();
}

// A folder's row opens the folder; a bookmark's opens the page while the option says so.
void TBookmarkEditorForm::OnListDoubleClick() {
  // With several rows chosen, the first one counts. Separators do nothing.
  const int row = int(SendMessageW(FList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  IBookmarkItem* item = RowItem(row);
  if (!item || item->IsSeparator()) return;
  if (item->IsFolder()) SelectFolder(item);
  else if (auto bookmark = item->AsBookmark(); bookmark && FDblClickNavigate) Navigate(bookmark.Get());
}

void TBookmarkEditorForm::Navigate(IBookmark* bookmark) {
  if (!bookmark) return;
  const bool activate = FServiceCore->GetPropertyBool(u"client.BookmarkPanelSetting-ActivateNewWindow", false);
  // The options of the bookmark, else of the nearest folder above it that has some.
  std::u16string individual = bookmark->Get_Individual();
  // Goes upwards until something is found: a bookmark without options in a folder without any
  // takes those of the folder above. If no folder has options, the text stays empty.
  for (IBookmarkContainer* parent = bookmark->Get_Parent(); individual.empty() && parent; parent = parent->Get_Parent())
    individual = parent->Get_Individual();
  const std::u16string url = bookmark->Get_URL();
  // The queued task gets copies and the service pointer, neither the form nor the bookmark, so it
  // does not matter if the bookmark is deleted before it runs.
  IServiceCoreWrap* serviceCore = FServiceCore;
  FDelayTasks.AddAnonTask(u"TBookmarkEditorForm.Navigate", [serviceCore, url, individual, activate] {
    serviceCore->OpenUri(url.c_str(), individual.c_str(), activate, false, nullptr);
  });
}

// Choosing the row makes the tree report it, and that report shows the folder in the list. False
// means that the folder has no row in the tree.
bool TBookmarkEditorForm::SelectFolder(IBookmarkItem* folder) {
  HTREEITEM item = folder ? TreeItemOf(folder->Get_GuidStr()) : nullptr;
  if (!item) return false;
  SendMessageW(FTree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  return true;
}

// Stopped is set because the step back or forward chooses a row, and that choice must not enter
// the history as a new visit. If there is nowhere to go or the folder has no row, the choice
// stays.
void TBookmarkEditorForm::MoveInHistory(int delta) {
  FOpenFolderHistory.Stopped = true;
  if (auto id = FOpenFolderHistory.Move(delta))
    if (HTREEITEM item = TreeItemOf(*id)) {
      SendMessageW(FTree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
      SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    }
  FOpenFolderHistory.Stopped = false;
}

// Takes the whole document as JSON along with the open folders, the chosen folder and rows, and
// the history. It must run before the first change and be matched by an EndEdit on every way out.
void TBookmarkEditorForm::BeginEdit() {
  TUndoItem item;
  item.JSONText = FBookmarkData ? FBookmarkData->GetJSONText() : std::u16string();
  HTREEITEM caret = NextTreeItem(FTree, nullptr, TVGN_CARET);
  ForEachTreeItem([&](HTREEITEM treeItem, const std::u16string& id) {
    if (id.empty()) return;
    if (SendMessageW(FTree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(treeItem), TVIS_EXPANDED) & TVIS_EXPANDED)
      item.ExpandedState.Add(id);
    if (treeItem == caret) item.SelectedFolderId = id;
  });
  // Rows are noted by the items' IDs, because undo builds new item objects and row numbers may
  // differ by then.
  for (int row = -1; (row = int(SendMessageW(FList, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))) >= 0;)
    if (IBookmarkItem* selected = RowItem(row)) item.SelectedItemList.Add(selected->Get_GuidStr());
  item.OpenFolderHistory = FOpenFolderHistory.Ids();
  item.OpenFolderPosition = FOpenFolderHistory.Position();
  FUndoList.BeginEdit(std::move(item));
}

// The document counts as changed only when the undo list reports the step as kept. An edit given
// up does not clear a flag set by an earlier one.
void TBookmarkEditorForm::EndEdit(bool changed) {
  if (FUndoList.EndEdit(changed)) FDataChanged = true;
}

void TBookmarkEditorForm::Undo() {
  if (DeferWhileSearching([this] { Undo(); })) return;
  if (FEditor) EndEditTitle(false);
  // The step is taken off the list here. Without one, or with one that has no text, nothing in the
  // window changes.
  auto item = FUndoList.Take();
  if (!item || item->JSONText.empty()) return;
  ComPtr<IBookmarkData> data = CreateBookmarkDataFromText(item->JSONText, FBookmarkItemLang.Get());
  if (!data) return;
  // The older undo steps are kept and no first folder is chosen, as the saved one is chosen below.
  SetBookmarkData(data.Get(), false, false);
  // The saved folders open again, and the saved folder is chosen, which shows it in the list.
  HTREEITEM chosen = nullptr;
  ForEachTreeItem([&](HTREEITEM treeItem, const std::u16string& id) {
    SendMessageW(FTree, TVM_EXPAND, item->ExpandedState.Contains(id) ? TVE_EXPAND : TVE_COLLAPSE,
                 reinterpret_cast<LPARAM>(treeItem));
    if (!chosen && !item->SelectedFolderId.empty() && tw::WideCompareNoCase(id, item->SelectedFolderId) == 0) chosen = treeItem;
  });
  // Choosing the folder would otherwise add to the history, which is put back as a whole at the
  // end.
  FOpenFolderHistory.Stopped = true;
  if (chosen) SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chosen));
  FOpenFolderHistory.Stopped = false;
  int firstRow = -1, lastRow = -1;
  const int count = FListItems ? FListItems->Count() : 0;
  for (int row = 0; row < count; ++row) {
    IBookmarkItem* rowItem = RowItem(row);
    if (!rowItem || !item->SelectedItemList.Contains(rowItem->Get_GuidStr())) continue;
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED;
    SendMessageW(FList, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    if (firstRow < 0) firstRow = row;
    lastRow = row;
  }
  // The last row is brought into view first and the first row after it. With rows 3 and 40 chosen
  // and 12 rows to a page, the list ends up showing row 3.
  if (lastRow >= 0) SendMessageW(FList, LVM_ENSUREVISIBLE, lastRow, FALSE);
  if (firstRow >= 0) {
    SendMessageW(FList, LVM_ENSUREVISIBLE, firstRow, FALSE);
    LVITEMW focus{};
    focus.state = focus.stateMask = LVIS_FOCUSED;
    SendMessageW(FList, LVM_SETITEMSTATE, firstRow, reinterpret_cast<LPARAM>(&focus));
  }
  // Comes last because rebuilding the tree may have dropped IDs and choosing a folder touches the
  // history; the saved list and position replace whatever came of that.
  FOpenFolderHistory.Restore(item->OpenFolderHistory, item->OpenFolderPosition);
  // Set directly, since undo does not go through EndEdit and the store may hold a later state than
  // the one brought back.
  FDataChanged = true;
}

bool TBookmarkEditorForm::Confirm(const std::u16string& question) {
  // With the option off, the answer is yes without a question. Otherwise the view with the
  // keyboard is noted, because the question box takes it.
  if (!FConfirmOnDelete) return true;
  RememberFocus();
  const bool yes = ConfirmDlg(FLang ? &FLang->MsgDlgLang() : nullptr, question, mtConfirmation, {}, FWindow);
  RestoreFocus();
  return yes;
}

void TBookmarkEditorForm::RememberFocus() {
  HWND focused = GetFocus();
  // Only the tree, the list and a child of the list, such as the box for editing a title, are
  // remembered. With the focus anywhere else the earlier value stays.
  if (focused && (focused == FTree || focused == FList || IsChild(FList, focused))) FFocused = focused;
}

void TBookmarkEditorForm::RestoreFocus() {
  // The remembered window may be an editing box that has since been destroyed, so it is checked,
  // and the tree takes its place.
  HWND target = FFocused && IsWindow(FFocused) ? FFocused : FTree;
  if (target && GetFocus() != target) SetFocus(target);
}

bool TBookmarkEditorForm::SearchRunning() { return g_searchRunning; }

TBookmarkEditorForm* TBookmarkEditorForm::CurrentEditor() { return g_currentEditor; }

// True means the command is queued and the caller must return without doing anything. The running
// search is asked to stop and ExecuteSearch then runs the queue. As the document may be different
// by then, a command should hold IDs or plain values and look up items again, not keep row handles
// or item pointers.
bool TBookmarkEditorForm::DeferWhileSearching(std::function<void()> command) {
  if (!g_searchRunning) return false;
  FSearchAbortFlag = true;
  FAfterSearch.push_back(std::move(command));
  return true;
}

void TBookmarkEditorForm::DeleteSelected() {
  if (FEditor) return;  // Delete deletes characters while a title is edited
  // The view is fixed now, because the keyboard may have moved by the time a queued deletion runs;
  // the queued command gives it back to the list first.
  const bool list = ListFocused();
  if (DeferWhileSearching([this, list] {
        if (list) SetFocus(FList);
        DeleteSelected();
      }))
    return;
  // The snapshot is taken before the question is asked. If the user declines, EndEdit gets false
  // and no undo step remains.
  BeginEdit();
  const bool changed = list ? DeleteFromListView() : DeleteFromTree();
  EndEdit(changed);
  if (changed) ResetList();
}

// Removes the chosen folder from its parent's items. Built-in folders and rows without a parent
// stay.
bool TBookmarkEditorForm::DeleteFromTree() {
  TBookmarkTreeViewNode* node = NodeOf(FTree, NextTreeItem(FTree, nullptr, TVGN_CARET));
  if (!node || !node->BookmarkItem() || node->BookmarkItem()->Get_Permanent() || !node->Parent()) return false;
  IBookmarkItem* parentItem = node->Parent()->BookmarkItem();
  ComPtr<IBookmarkContainer> parent = parentItem ? parentItem->AsContainer() : ComPtr<IBookmarkContainer>();
  if (!parent) return false;
  // Held by a reference of its own, as the question box lets messages run and the node may go when
  // the tree is rebuilt after the removal.
  const ComPtr<IBookmarkItem> item(node->BookmarkItem());
  if (!Confirm(FLang ? FLang->GetBOOKMARK_EDITOR_DELETE_CONFIRM() : u"")) return false;
  auto items = parent->Get_Items();
  items->BeginUpdate();
  items->Remove(item.Get());
  items->EndUpdate();
  return true;
}

// The row numbers come in rising order, which RemoveRows and DropFromList rely on when they go
// through them backwards.
std::vector<int> TBookmarkEditorForm::ChosenEditableRows() {
  std::vector<int> rows;
  for (int row = -1; (row = int(SendMessageW(FList, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))) >= 0;)
    if (IBookmarkItem* item = RowItem(row); item && !item->Get_Permanent()) rows.push_back(row);
  return rows;
}

void TBookmarkEditorForm::RemoveRows(const std::vector<int>& rows) {
  const ComPtr<IBookmarkItemList> items = FListItems;  // the walk keeps the list it began with
  // Rows of the search results leave their real folders as well; each folder's list is told of
  // its changes once.
  std::vector<ComPtr<IBookmarkItemList>> parents;
  // Expects rows from ChosenEditableRows, so each has an item. A real folder met for the first
  // time gets one BeginUpdate and is noted; results from the same folder find it already there.
  if (ListShowsSearchResults())
    for (int row : rows)
      if (IBookmarkContainer* parent = RowItem(row)->Get_Parent()) {
        auto parentItems = parent->Get_Items();
        if (std::none_of(parents.begin(), parents.end(), [&](const auto& kept) { return kept.Get() == parentItems.Get(); })) {
          parentItems->BeginUpdate();
          parents.push_back(parentItems);
        }
      }
  items->BeginUpdate();
  // From the last row to the first, so that a removal does not shift the rows still to come: with
  // 2 and 5 chosen, 5 goes first and 2 still names the right item.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    // The reference keeps the item alive after the list has let it go, since its real folder is
    // asked for next.
    const ComPtr<IBookmarkItem> item(RowItem(*row));
    items->Delete(*row);
    if (!parents.empty() && item && item->Get_Parent()) item->Get_Parent()->Get_Items()->Remove(item.Get());
  }
  items->EndUpdate();
  // Must match the BeginUpdate calls above one for one.
  for (const auto& parentItems : parents) parentItems->EndUpdate();
}

void TBookmarkEditorForm::ChooseRowAfterRemoval(int row) {
  LVITEMW none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(FList, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&none));
  ResetList();
  // Keeps the choice at the same place, or on the last row if that place is gone: after row 4 of
  // five is removed, min(4, 3) gives 3. A row of -1 becomes 0, and an empty list gives -1 and
  // chooses nothing.
  const int index = std::min(std::max(row, 0), (FListItems ? FListItems->Count() : 0) - 1);
  if (index < 0) return;
  LVITEMW focus{};
  focus.state = focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  SendMessageW(FList, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&focus));
}

bool TBookmarkEditorForm::DeleteFromListView() {
  if (!FListItems) return false;
  const std::vector<int> rows = ChosenEditableRows();
  if (rows.empty()) return false;
  // Read before the removal, as the row with the focus may be among those that go.
  const int focused = int(SendMessageW(FList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
  if (!Confirm(FLang ? FLang->GetBOOKMARK_EDITOR_DELETE_CONFIRM() : u"")) return false;
  RemoveRows(rows);
  ChooseRowAfterRemoval(focused);
  return true;
}

// The items themselves go to the editor's clipboard, in the list's order: the first paste puts
// these very items back, later ones copies of them.
void TBookmarkEditorForm::Cut() {
  if (FEditor) return;
  const bool list = ListFocused();
  if (!list && GetFocus() != FTree) return;
  if (DeferWhileSearching([this, list] {
        // The queued cut needs the keyboard in the same view, because Cut looks at the focus again
        // to decide what to take.
        SetFocus(list ? FList : FTree);
        Cut();
      }))
    return;
  TBookmarkTreeViewNode* node = list ? nullptr : NodeOf(FTree, NextTreeItem(FTree, nullptr, TVGN_CARET));
  const std::vector<int> rows = list ? ChosenEditableRows() : std::vector<int>();
  const bool any = list ? !rows.empty() : node && node->BookmarkItem() && !node->BookmarkItem()->Get_Permanent();
  if (!any || !Confirm(FLang ? FLang->GetBOOKMARK_EDITOR_CUT_CONFIRM() : u"")) return;
  BeginEdit();
  // The old contents go only after the question has been answered with yes, so a cut given up
  // leaves the clipboard as it was.
  FClipItemList.clear();
  if (list) {
    // The clipboard takes its references before RemoveRows, as row numbers mean nothing afterwards
    // and the list no longer holds the items.
    for (int row : rows) FClipItemList.emplace_back(RowItem(row));
    const int focused = int(SendMessageW(FList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
    RemoveRows(rows);
    ChooseRowAfterRemoval(focused);
  } else {
    const ComPtr<IBookmarkItem> item(node->BookmarkItem());
    FClipItemList.push_back(item);
    if (IBookmarkContainer* parent = item->Get_Parent()) {
      auto items = parent->Get_Items();
      items->BeginUpdate();
      items->Remove(item.Get());
      items->EndUpdate();
    }
    ResetList();
  }
  EndEdit(true);
}

// Copies with new ids go to the clipboard; the document does not change.
void TBookmarkEditorForm::Copy() {
  if (FEditor) return;
  const bool list = ListFocused();
  if (!list && GetFocus() != FTree) return;
  // Cleared before anything is copied, so if only built-in items are chosen the clipboard ends up
  // empty.
  FClipItemList.clear();
  if (list) {
    for (int row : ChosenEditableRows())
      if (auto clone = RowItem(row)->Clone()) FClipItemList.push_back(clone);
  } else if (TBookmarkTreeViewNode* node = NodeOf(FTree, NextTreeItem(FTree, nullptr, TVGN_CARET));
             node && node->BookmarkItem() && !node->BookmarkItem()->Get_Permanent()) {
    if (auto clone = node->BookmarkItem()->Clone()) FClipItemList.push_back(clone);
  }
}

// To the end of the folder the list shows, whichever view has the keyboard; an entry placed
// before (it has a folder now) goes in as a copy.
void TBookmarkEditorForm::Paste() {
  if (FEditor || FClipItemList.empty() || !FListItems || ListShowsSearchResults()) return;
  if (DeferWhileSearching([this] { Paste(); })) return;
  BeginEdit();
  const ComPtr<IBookmarkItemList> items = FListItems;
  items->BeginUpdate();
  // The clipboard is not emptied, so the same entries can be pasted again.
  for (const ComPtr<IBookmarkItem>& entry : FClipItemList) {
    if (!entry->Get_Parent()) items->Add(entry.Get());
    else if (auto clone = entry->Clone()) items->Add(clone.Get());
  }
  items->EndUpdate();
  ResetList();
  EndEdit(true);
}

LRESULT TBookmarkEditorForm::EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TBookmarkEditorForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Without a form in the user data there is no stored original procedure to call, so the message
  // gets the default handling.
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // Down goes from the search box to the rows found.
  if (message == WM_KEYDOWN && wParam == VK_DOWN && self->Visible()) {
    SetFocus(self->FList);
    return 0;
  }
  // The placeholder replaces the box's own painting when PaintSearchPlaceholder says it has drawn;
  // otherwise WM_PAINT goes on to the original procedure.
  bool painted = false;
  if (message == WM_PAINT) CallAtModuleBoundary([&] { painted = self->PaintSearchPlaceholder(window, wParam); });
  if (painted) return 0;
  // The box's own procedure runs first, so the repainting below sees the box with its focus
  // already changed.
  const LRESULT answer = CallWindowProcW(self->FSearchProc, window, message, wParam, lParam);
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS)
    CallAtModuleBoundary([&] {
      InvalidateRect(window, nullptr, TRUE);
      self->UpdateSearchBoxLook();
    });
  return answer;
}

// Made at the first request and kept by the form; callers get a borrowed pointer.
ITarnwickImageCacheManager* TBookmarkEditorForm::IconCache() {
  if (!FTarnwickImageCacheManager) FTarnwickImageCacheManager = CreateSkinIconCache(FServiceCore);
  return FTarnwickImageCacheManager.Get();
}

LRESULT TBookmarkEditorForm::TreeCustomDraw(const NMTVCUSTOMDRAW& draw) {
  // The drop line is drawn after all the rows, so that none of them paints over it.
  if (draw.nmcd.dwDrawStage == CDDS_POSTPAINT) {
    PaintInsertionMark(draw.nmcd.hdc);
    return CDRF_DODEFAULT;
  }
  TTarnwickTreeViewLook::TRow row;
  // The notification is read-only here, so the lit state is added to a copy that goes to the row
  // painter.
  NMTVCUSTOMDRAW shown = draw;
  // The node is not touched during a rebuild, when the row may point at one that no longer exists;
  // the painter then gets an empty row.
  if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw.nmcd.lItemlParam && !FRebuilding) {
    auto* node = static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(draw.nmcd.lItemlParam));
    row = {node, false, -1};
    // The folder a drag would drop into shows as the row under the mouse does.
    if (FInsertion.mode == btimMiddle && reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec) == FInsertion.node)
      shown.nmcd.uItemState |= CDIS_HOT;
  }
  const LRESULT answer = FTreeLook.CustomDraw(draw.nmcd.hdr.hwndFrom, shown, row, IconCache(), FFont);
  // The tree sends the stage after painting only if it is asked for at the start; without this
  // flag the drop line would not appear.
  return draw.nmcd.dwDrawStage == CDDS_PREPAINT ? answer | CDRF_NOTIFYPOSTPAINT : answer;
}

bool TBookmarkEditorForm::ListShowsSearchResults() { return FListFolder && FListFolder->IsTemporary(); }

// Drops the wait after typing and goes on as if the short timer had fired, so a search that is
// still running is retried in the same way.
void TBookmarkEditorForm::SearchNow() {
  KillTimer(FWindow, kSearchTimerLong);
  OnSearchTimer(kSearchTimerShort);
}

void TBookmarkEditorForm::OnSearchTimer(UINT_PTR timer) {
  // Windows timers repeat, so this one is stopped at once to act a single time. If another search
  // is still unwinding, a new attempt follows 50 ms later.
  KillTimer(FWindow, timer);
  if (!ExecuteSearch()) SetTimer(FWindow, kSearchTimerShort, kSearchDelayShort, nullptr);
}

// False when another search still runs: that one is asked to stop, and this one waits.
bool TBookmarkEditorForm::ExecuteSearch() {
  // Happens when a timer fires from the message loop inside CollectResults. Starting here would
  // nest one walk in another, so the outer one is told to stop.
  if (g_searchRunning) {
    FSearchAbortFlag = true;
    return false;
  }
  g_searchRunning = true;
  // The flags are cleared in a destructor so that a search which ends by an exception does not
  // block later ones.
  struct Done {
    TBookmarkEditorForm* form;
    ~Done() {
      form->FSearchAbortFlag = false;
      g_searchRunning = false;
    }
  };
  {
    // The inner block ends the search before the queue runs. A queued command calls
    // DeferWhileSearching again, and with the flag still set it would only queue itself once more.
    Done done{this};
    InternalExecuteSearch();
  }
  std::vector<std::function<void()>> waiting;
  // The queue is swapped out first, because a command may start things that add to FAfterSearch
  // while this loop runs.
  waiting.swap(FAfterSearch);
  for (auto& command : waiting) command();
  return true;
}

void TBookmarkEditorForm::InternalExecuteSearch() {
  std::vector<char16_t> chars(std::size_t(GetWindowTextLengthW(FSearch)) + 1);
  GetWindowTextW(FSearch, chars.data(), int(chars.size()));
  const std::u16string text(chars.data());
  // The same text is not searched for again, so a timer that fires without a real change costs
  // nothing and leaves the results shown.
  if (text == FLastSearchKeyword) return;
  FLastSearchKeyword = text;
  if (text.empty()) {
    // Goes back to the folder shown before while the results node still exists, and only then
    // removes that node.
    MoveInHistory(-1);
    FTreeNodes.SetSearchFolder(nullptr);
    return;
  }
  if (!FBookmarkData) return;
  ComPtr<IBookmarkFolder> results = TBookmarkItemFactory::CreateTemporaryFolder(FBookmarkItemLang.Get());
  if (!results) return;
  std::u16string name = FLang ? FLang->GetBOOKMARK_EDITOR_SEARCH_FOLDER_NAME_FMT() : u"%s";
  // The first %s is replaced by hand, so percent signs in the typed text stay as they are: "%s"
  // with the text "50%" gives "50%".
  if (const auto at = name.find(u"%s"); at != std::u16string::npos) name.replace(at, 2, text);
  results->Set_Name(name);
  FTreeNodes.SetSearchFolder(results.Get());
  if (HTREEITEM node = TreeItemOf(results->Get_GuidStr())) {
    // If the results row is already chosen, selecting it again sends no report, so the new results
    // folder is shown directly.
    if (NextTreeItem(FTree, nullptr, TVGN_CARET) == node) ShowFolder(results.Get());
    else SendMessageW(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node));
    SendMessageW(FTree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(node));
  }
  // The folder is filled after it is shown, so that rows can appear while the walk goes on.
  CollectResults(results.Get(), text);
}

// The walk lets messages through now and then, so that typing goes on; a new search or a
// command meanwhile stops it, and what was found so far stays.
void TBookmarkEditorForm::CollectResults(IBookmarkFolder* results, const std::u16string& text) {
  const ComPtr<IBookmarkItemList> found = results->Get_Items();
  const ComPtr<IBookmarkFolder> root = FBookmarkData->Get_RootFolder();
  if (!found || !root) return;
  const bool all = IsSearchAll(text);
  const TTestBookmarkFunc test = CreateFindBookmarkFunc(text);
  int count = 0;
  DWORD lastPump = GetTickCount();
  // The user may choose another folder while messages are let through, so the list is refreshed
  // only while it still shows these results.
  const auto shown = [&] { return FListFolder && FListFolder.Get() == results; };
  found->BeginUpdate();
  bool stop = false;
  root->ForEach(
      [&](IBookmarkItem* item, bool& stopWalk) {
        // The unsigned difference stays right when the tick count wraps around to zero.
        if (GetTickCount() - lastPump > kSearchPumpInterval) {
          if (shown()) ResetList();
          MSG message{};
          while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // This inner loop has taken the quit message meant for the program's main loop, so it
            // is posted again and the walk is ended.
            if (message.message == WM_QUIT) {
              PostQuitMessage(int(message.wParam));
              FSearchAbortFlag = true;
              break;
            }
            TranslateMessage(&message);
            // Handlers run from inside the walk here. One that would change the document must go
            // through DeferWhileSearching, or the items could change under ForEach.
            DispatchMessageW(&message);
          }
          lastPump = GetTickCount();
        }
        // Tested after the messages, so a stop asked for by one of them takes effect before the
        // next item is looked at.
        if (FSearchAbortFlag) {
          stopWalk = true;
          return;
        }
        if (!item->IsBookmark()) return;
        // A search that matches everything stops at kSearchAllLimit bookmarks; other searches have
        // no limit and do not count.
        if (all) {
          found->Add(item);
          if (++count >= kSearchAllLimit) stopWalk = true;
        } else if (test(item->AsBookmark().Get())) {
          found->Add(item);
        }
      },
      stop);
  found->EndUpdate();
  if (shown()) ResetList();
}

// The wheel scrolls the view under the pointer, not the one with the keyboard: a wheel message
// taken from the queue for another window goes to the editor's window under the pointer instead.
LRESULT TBookmarkEditorForm::GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  // The hook is called for looking at a message as well as for removing it. The tests for
  // PM_REMOVE below make a key act once when a loop first peeks at it and then takes it.
  TBookmarkEditorForm* self = g_currentEditor;
  HHOOK hook = self ? self->FGetMessageHook : nullptr;
  auto* message = reinterpret_cast<MSG*>(lParam);
  bool consumed = false;
  // Ctrl+Left and Ctrl+Right walk the tree's folders before either view moves its own way.
  if (code >= 0 && wParam == PM_REMOVE && message && message->message == WM_KEYDOWN && self && self->Visible() &&
      (message->wParam == VK_LEFT || message->wParam == VK_RIGHT) && KeyDown(VK_CONTROL) && !KeyDown(VK_MENU) &&
      (message->hwnd == self->FTree || message->hwnd == self->FList) && !self->FEditor) {
    // Read before the message is blanked. An empty MSG is WM_NULL, so the loop that receives it
    // passes on nothing and the view does not move as well.
    const bool previous = message->wParam == VK_LEFT;
    *message = MSG{};
    CallAtModuleBoundary([&] { self->RunAction(previous ? TEditorAction::MoveToPrevFolder : TEditorAction::MoveToNextFolder); });
    return 0;
  }
  // Alt+Enter opens the chosen item's properties; with Alt held the key comes as a system key,
  // which neither view tells its parent of.
  if (code >= 0 && wParam == PM_REMOVE && message && self && self->Visible() && !self->FEditor &&
      (message->message == WM_SYSKEYDOWN || message->message == WM_KEYDOWN) && message->wParam == VK_RETURN &&
      KeyDown(VK_MENU) && (message->hwnd == self->FTree || message->hwnd == self->FList)) {
    *message = MSG{};
    CallAtModuleBoundary([&] {
      if (self->ActionEnabled(TEditorAction::Option)) self->RunAction(TEditorAction::Option);
    });
    return 0;
  }
  // Alt+Left and Alt+Right go back and forward through the folders opened, as system keys too.
  if (code >= 0 && wParam == PM_REMOVE && message && self && self->Visible() && !self->FEditor &&
      (message->message == WM_SYSKEYDOWN || message->message == WM_KEYDOWN) &&
      (message->wParam == VK_LEFT || message->wParam == VK_RIGHT) && KeyDown(VK_MENU) && !KeyDown(VK_CONTROL) &&
      (message->hwnd == self->FTree || message->hwnd == self->FList)) {
    // Noted before the message is emptied. The key is swallowed even when the action is disabled,
    // so neither view acts on it in its own way.
    const bool back = message->wParam == VK_LEFT;
    *message = MSG{};
    CallAtModuleBoundary([&] {
      const TEditorAction action = back ? TEditorAction::GoBack : TEditorAction::GoForward;
      if (self->ActionEnabled(action)) self->RunAction(action);
    });
    return 0;
  }
  if (code >= 0 && wParam == PM_REMOVE && message && self && self->Visible() &&
      (message->message == WM_MOUSEMOVE || message->message == WM_MOUSELEAVE))
    CallAtModuleBoundary([&] { self->OnSearchBoxMouse(*message); });
  // The tool tips see the pointer over every part of the window, so that a tip goes as soon as
  // the pointer has left its button.
  if (code >= 0 && wParam == PM_REMOVE && message && self && self->FToolbarToolTip && message->message >= WM_MOUSEFIRST &&
      message->message <= WM_MOUSELAST && message->message != WM_MOUSEWHEEL &&
      (message->hwnd == self->FWindow || IsChild(self->FWindow, message->hwnd)))
    SendMessageW(self->FToolbarToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message));
  if (code >= 0 && wParam == PM_REMOVE && message && message->message == WM_MOUSEWHEEL && self && self->Visible()) {
    CallAtModuleBoundary([&] {
      POINT at{};
      GetCursorPos(&at);
      HWND under = WindowFromPoint(at);
      // Left alone when the pointer is already over the window the message is for, or over
      // something outside the editor; the message then goes on as usual.
      if (!under || under == message->hwnd || (under != self->FWindow && !IsChild(self->FWindow, under))) return;
      // Sent straight to the view under the pointer, and the original is then blanked so that the
      // turn of the wheel does not scroll twice.
      SendMessageW(under, WM_MOUSEWHEEL, message->wParam, message->lParam);
      *message = MSG{};
      consumed = true;
    });
  }
  return consumed ? 0 : CallNextHookEx(hook, code, wParam, lParam);
}
