/*
 * Runs the modal recovery dialog: it lists the backups, previews the chosen one in a tree and asks
 * the core to recover it. DialogProc passes messages to Handle, which drives everything else. A
 * choice goes through LoadSelected to a load thread, whose end is posted back as kLoadFinished;
 * ConsumeFinishedLoad and ApplyLoad then store the model and fill the tree. Tree rows hold raw
 * pointers to nodes owned by the dialog, so rows must be deleted before their nodes are replaced
 * or freed. FPages, the tab control's items and the backup lists are matched by index.
 */
#include "recovery/RecoveryDialog.h"

#include <algorithm>

#include "core_library/YzIEventService.h"
#include "core_library/YzIGraphicsService.h"
#include "framework/Application.h"
#include "framework/MessageDialogs.h"
#include "framework/WindowUtilities.h"
#include "model/BookmarkSort.h"
#include "platform/atl/dialog.h"
#include "platform/commctrl/tab.h"
#include "platform/gdi.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/kernel/system.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/nonclient.h"
#include "platform/utf16.h"
#include "views/FormHelpers.h"

namespace {

// The pixels of the form at 96 DPI: its client area, the page control's margins and the places
// of the controls on a page.
constexpr int kClientWidth = 442, kClientHeight = 410;
// The right and bottom values are distances from the client area's edges, not coordinates: the
// page control spans 7 to 435 across and 6 to 375 down.
constexpr RECT kPagesMargins{7, 6, 7, 35};
constexpr UINT kLoadFinished = WM_APP + 1;  // a load thread ended; one result is taken per message
// Posted at the end of FormCreate, so the first backup is loaded after WM_INITDIALOG has been
// answered.
constexpr UINT kFirstShow = WM_APP + 2;
constexpr int kRowHeight = 22;

// The user's date and time separators; the Japanese ones where the platform does not say.
std::u16string LocaleText(LCTYPE type, const char16_t* fallback) {
  char16_t text[16] = {};
  // The count includes the terminator, so 0 is a failure and 1 an empty setting; both take the
  // fallback.
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 16) > 1 ? std::u16string(text) : std::u16string(fallback);
}
constexpr LCTYPE kLocaleDateSeparator = 0x1D, kLocaleTimeSeparator = 0x1E;

// The folder of the file, then "backup", with a trailing separator; empty without a file.
std::u16string BackupFolderOf(const std::u16string& file) {
  if (file.empty()) return {};
  char16_t folder[MAX_PATH] = {};
  // At most MAX_PATH - 1 characters are copied, so the zero-filled array keeps its terminator.
  std::copy_n(file.c_str(), std::min<std::size_t>(file.size(), MAX_PATH - 1), folder);
  PathRemoveFileSpecW(folder);
  char16_t backup[MAX_PATH] = {};
  if (!PathCombineW(backup, folder, u"backup")) return {};
  // ListBackupFiles appends its file pattern straight to this text, so the separator must be
  // there.
  return std::u16string(backup) + u"/";
}

// WS_VISIBLE is left to the caller: the controls of a page are made without it and stay hidden
// until ShowPage shows them. A child window takes its id through the menu argument.
HWND MakeControl(HWND parent, const char16_t* className, const std::u16string& text, DWORD style, int id, const RECT& r,
                 HFONT font) {
  HWND control = CreateWindowExW(0, className, text.c_str(), WS_CHILD | style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// Only the origin's left and top count: from an origin at 11, 30, the place 18, 6 with size 278 by
// 18 gives 29, 36, 307, 54.
RECT At(const RECT& origin, int x, int y, int width, int height) {
  return RECT{origin.left + x, origin.top + y, origin.left + x + width, origin.top + y + height};
}

}  // namespace

TRecoveryDialog::TRecoveryDialog(IServiceCoreWrap* serviceCore, TRecoveryManLangEx* lang,
                                 const TRecoveryDialogArguments& arguments, IBookmarkItemLang* bookmarkLang,
                                 ITabItemLang* tabLang)
    : FServiceCore(serviceCore),
      FLang(lang),
      FArguments(arguments),
      FBookmarkLang(bookmarkLang),
      FTabLang(tabLang) {
  ComPtr<YzIGraphicsService> graphics;
  if (FServiceCore) FServiceCore->GetGraphicsService(graphics.Put());
  ApplyDefaultUiFont(graphics.Get());
  FFont = CreateModuleFont();
}

TRecoveryDialog::~TRecoveryDialog() {
  FLoads.reset();
  // The controls are given this font without owning it, so it must outlive the window.
  if (FFont) DeleteObject(FFont);
}

// Returns when the dialog has closed. The template's size of 10 by 10 does not last, since
// FormCreate sets the real one in pixels.
void TRecoveryDialog::Execute() {
  WTL::CMemDlgTemplate form;
  form.Create(false, FLang->GetRECOVERY_DIALOG_CAPTION().c_str(), 0, 0, 10, 10,
              WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN);
  HWND owner = FArguments.hParent && IsWindow(FArguments.hParent) ? FArguments.hParent : FServiceCore->GetMainWindowHandle();
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.GetTemplatePtr(), owner, &DialogProc,
                          reinterpret_cast<LPARAM>(this));
}

INT_PTR TRecoveryDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, DWLP_USER, lParam);
  auto* self = reinterpret_cast<TRecoveryDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no object yet and are left
  // to the default handling.
  if (!self) return FALSE;
  if (message == WM_INITDIALOG) self->FWindow = window;
  LRESULT answer = 0;
  bool handled = false;
  CallAtModuleBoundary([&] { handled = self->Handle(message, wParam, lParam, &answer); });
  if (!handled) return FALSE;
  // The answer to WM_INITDIALOG is the return value itself; those of other handled messages go
  // through DWLP_MSGRESULT with TRUE returned.
  if (message == WM_INITDIALOG) return answer;
  SetWindowLongPtrW(window, DWLP_MSGRESULT, answer);
  return TRUE;
}

// True means that the message is dealt with and *answer, 0 unless set, is its result; false leaves
// it to the default dialog handling.
bool TRecoveryDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
  switch (message) {
    case WM_INITDIALOG:
      FormCreate();
      *answer = FALSE;  // the focus is placed already
      return true;
    case kFirstShow:
      if (FFirstShow) {
        FFirstShow = false;
        InvalidateRect(GetDlgItem(FWindow, IDC_PAGES), nullptr, TRUE);
        // Only the shown page loads its backup here; the other waits until its tab is chosen.
        if (Page* page = ShownPage()) LoadSelected(*page);
      }
      return true;
    case kLoadFinished: ConsumeFinishedLoad(); return true;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Comes from the Close button, from Esc and from the title bar's close button.
      if (id == IDCANCEL) {
        EndDialog(FWindow, IDCANCEL);
        return true;
      }
      // Enter arrives as the default button's id, which ShowPage sets for the shown page.
      if (id == IDOK || ((id == IDC_BOOKMARK_RECOVERY || id == IDC_TAB_RECOVERY) && code == BN_CLICKED)) {
        if (Page* page = ShownPage()) Recover(*page);
        return true;
      }
      if ((id == IDC_RB_FOLDER || id == IDC_RB_LABEL) && code == BN_CLICKED) {
        SwitchBookmarkView();
        return true;
      }
      // Sent by the box itself when the arrow keys move its entry, and by TBackupDropDown when a
      // row is chosen in the open list.
      if ((id == IDC_BOOKMARK_LIST || id == IDC_TAB_LIST) && code == CBN_SELCHANGE) {
        for (Page& page : FPages)
          if (page.list == id) LoadSelected(page);
        return true;
      }
      return false;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == IDC_PAGES && header->code == TCN_SELCHANGE) {
        // The tab control has already changed its selection, so this sets the same index again and
        // swaps the visible controls.
        ShowPage(int(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
        if (Page* page = ShownPage()) LoadSelected(*page);
        return true;
      }
      if ((header->idFrom == IDC_TAB_TREE || header->idFrom == IDC_BOOKMARK_TREE) && header->code == NM_CUSTOMDRAW) {
        *answer = TreeCustomDraw(*reinterpret_cast<const NMTVCUSTOMDRAW*>(lParam));
        return true;
      }
      if ((header->idFrom == IDC_TAB_TREE || header->idFrom == IDC_BOOKMARK_TREE) && header->code == TVN_GETINFOTIPW) {
        // A row's hint: its title, and its address on a line of its own.
        auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(lParam);
        auto* node = reinterpret_cast<TTarnwickTreeViewNode*>(tip->lParam);
        const std::u16string hint = node ? GetNodeHint(node) : std::u16string();
        if (tip->pszText && tip->cchTextMax > 0) {
          // A longer hint is cut to fit: a buffer of 1024 takes 1023 characters and the
          // terminator.
          const std::size_t length = std::min<std::size_t>(hint.size(), std::size_t(tip->cchTextMax - 1));
          std::copy_n(hint.c_str(), length, tip->pszText);
          tip->pszText[length] = u'\0';
        }
        return true;
      }
      if ((header->idFrom == IDC_TAB_TREE || header->idFrom == IDC_BOOKMARK_TREE) && header->code == NM_CLICK) {
        // One click opens or closes a row's children.
        TVHITTESTINFO hit{};
        // NM_CLICK brings no position, so the pointer is asked for and turned into the tree's
        // client coordinates. A click below the last row hits no item and does nothing.
        GetCursorPos(&hit.pt);
        ScreenToClient(header->hwndFrom, &hit.pt);
        if (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(header->hwndFrom, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))))
          SendMessageW(header->hwndFrom, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(item));
        return true;
      }
      return false;
    }
    // The child windows still exist while the dialog handles WM_DESTROY, which the steps below
    // need. Once FLoads is gone, a kLoadFinished that is still handled does nothing.
    case WM_DESTROY: {
      // Waits for the loads still running; their results are dropped.
      FLoads.reset();
      for (Page& page : FPages) page.dropDown.reset();
      // The rows go while their nodes still exist, so no row is left pointing at a freed node when
      // the dialog object ends.
      for (int tree : {IDC_TAB_TREE, IDC_BOOKMARK_TREE})
        if (HWND window = GetDlgItem(FWindow, tree)) SendMessageW(window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
      return false;
    }
    default: return false;
  }
}

// The order matters: the loads and the skin images come before the controls that lead to them, the
// window has its size before it is centred, and the lists are filled after CreateControls has made
// FPages. Filling reads file names only; no backup is opened here.
void TRecoveryDialog::FormCreate() {
  FTabLook.LoadSkinImages(FServiceCore);
  FBookmarkLook.LoadSkinImages(FServiceCore);
  // The callback runs on a load thread, so it holds just the window handle and posts. The result
  // waits in FLoads until the UI thread takes it.
  FLoads = std::make_unique<TBackupLoads>(FTabLang, FBookmarkLang, [window = FWindow] { PostMessageW(window, kLoadFinished, 0, 0); });
  // The client area at its size, centred over the owner and kept on the desktop.
  RECT frame{0, 0, kClientWidth, kClientHeight};
  // The rectangle grows outwards from the client area, so its left and top turn negative: borders
  // of 3 pixels make it run from -3 to 445, a width of 448.
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(FWindow, GWL_STYLE)), FALSE, DWORD(GetWindowLongW(FWindow, GWL_EXSTYLE)));
  SetWindowPos(FWindow, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextW(FWindow, FLang->GetRECOVERY_DIALOG_CAPTION().c_str());
  SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  CreateControls();
  if (HWND owner = GetWindow(FWindow, GW_OWNER)) CenterFormOnWindow(owner, FWindow);
  KeepOnDesktop(FWindow);
  ShowPage(0);
  // The bookmark page comes first when both are shown; its list fills first.
  for (Page& page : FPages) FillBackupList(page);
  // Without any page the Close button takes the focus.
  if (Page* page = ShownPage()) SetFocus(GetDlgItem(FWindow, page->list));
  else SetFocus(GetDlgItem(FWindow, IDCANCEL));
  PostMessageW(FWindow, kFirstShow, 0, 0);
}

// The controls of both pages are children of the dialog, not of the tab control, so their commands
// and notifications reach Handle directly. What belongs to a page is listed in its controls, and
// ShowPage shows or hides just those ids.
void TRecoveryDialog::CreateControls() {
  const RECT pagesRect{kPagesMargins.left, kPagesMargins.top, kClientWidth - kPagesMargins.right,
                       kClientHeight - kPagesMargins.bottom};
  HWND pages = MakeControl(FWindow, WC_TABCONTROLW, u"", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, IDC_PAGES, pagesRect, FFont);
  // The order of these two additions is the order of the tabs. ShownPage uses the tab's index as
  // an index into FPages, so the two must stay in step.
  if (FArguments.bBookMark)
    FPages.push_back(Page{TBackupList::Bookmark, FLang->GetRECOVERY_DIALOG_BOOKMARK_TAB_CAPTION(), {}, IDC_BOOKMARK_LIST, IDC_BOOKMARK_TREE});
  if (FArguments.bTab)
    FPages.push_back(Page{TBackupList::Tab, FLang->GetRECOVERY_DIALOG_TAB_TAB_CAPTION(), {}, IDC_TAB_LIST, IDC_TAB_TREE});
  for (std::size_t i = 0; i < FPages.size(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = FPages[i].caption.data();
    SendMessageW(pages, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  RECT display = pagesRect;
  // Turns the control's rectangle into the area below the tab headers, from which the page's
  // controls are placed.
  SendMessageW(pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  const DWORD treeStyle =
      WS_BORDER | WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT | TVS_TRACKSELECT | TVS_NOHSCROLL | TVS_INFOTIP;
  const int rowHeight = ScaleForDpi(kRowHeight);
  for (Page& page : FPages) {
    const bool bookmarks = page.kind == TBackupList::Bookmark;
    const int title = bookmarks ? IDC_BOOKMARK_TITLE : IDC_TAB_TITLE;
    const int button = bookmarks ? IDC_BOOKMARK_RECOVERY : IDC_TAB_RECOVERY;
    MakeControl(FWindow, u"Static", FLang->GetRECOVERY_DIALOG_BACKUP_TITLE(), 0, title, At(display, 18, 6, 278, 18), FFont);
    HWND list = MakeControl(FWindow, u"ComboBox", u"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, page.list,
                            At(display, 18, 26, 278, 200), FFont);
    // The drop-down subclasses the box, so the box must exist first. The page owns the drop-down,
    // and WM_DESTROY releases it before the box is destroyed.
    page.dropDown = std::make_unique<TBackupDropDown>(list);
    HWND tree = MakeControl(FWindow, WC_TREEVIEWW, u"", treeStyle, page.tree, At(display, 18, 58, 385, 234), FFont);
    SendMessageW(tree, TVM_SETITEMHEIGHT, rowHeight, 0);
    SendMessageW(tree, TVM_SETINDENT, 16, 0);
    // Multi-line hints: the title, and the address on a line of its own.
    if (HWND tips = reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETTOOLTIPS, 0, 0))) SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, 1000);
    // The ids that ShowPage switches; a control missing here would stay hidden on its page.
    page.controls = {title, page.list, page.tree, button};
    if (bookmarks) {
      // The caller's mode only sets the first check mark. ShowBookmarkTree later reads the buttons
      // themselves, so this choice decides the view of the first loaded backup.
      const bool label = FArguments.BookmarkManagementMode == bmmLabel;
      HWND folder = MakeControl(FWindow, u"Button", FLang->GetRECOVERY_DIALOG_RB_FOLDER(),
                                WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, IDC_RB_FOLDER, At(display, 19, 297, 90, 17), FFont);
      // Without WS_GROUP this button belongs to the group begun by the folder button, so checking
      // one clears the other.
      HWND byLabel = MakeControl(FWindow, u"Button", FLang->GetRECOVERY_DIALOG_RB_LABEL(), BS_AUTORADIOBUTTON, IDC_RB_LABEL,
                                 At(display, 129, 297, 113, 17), FFont);
      SendMessageW(label ? byLabel : folder, BM_SETCHECK, BST_CHECKED, 0);
      page.controls.push_back(IDC_RB_FOLDER);
      page.controls.push_back(IDC_RB_LABEL);
    }
    // Both pages put their recovery button at the same place; one is visible at a time.
    MakeControl(FWindow, u"Button", FLang->GetRECOVERY_DIALOG_RECOVERY_BUTTON(), WS_TABSTOP | BS_DEFPUSHBUTTON, button,
                At(display, 314, 307, 90, 26), FFont);
  }
  MakeControl(FWindow, u"Button", FLang->GetRECOVERY_DIALOG_CLOSE_BUTTON(), WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL,
              RECT{344, 379, 434, 405}, FFont);
  // The pages' controls stand on the page control: it is drawn first and leaves them alone.
  SetWindowPos(pages, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// An index without a page leaves the selection alone. The selection is then read back, so what is
// shown always follows the tab control itself.
void TRecoveryDialog::ShowPage(int index) {
  if (index >= 0 && index < int(FPages.size())) SendMessageW(GetDlgItem(FWindow, IDC_PAGES), TCM_SETCURSEL, index, 0);
  const int shown = int(SendMessageW(GetDlgItem(FWindow, IDC_PAGES), TCM_GETCURSEL, 0, 0));
  for (int i = 0; i < int(FPages.size()); ++i)
    for (int id : FPages[i].controls) ShowWindow(GetDlgItem(FWindow, id), i == shown ? SW_SHOW : SW_HIDE);
  // Enter is 復元 of the shown page.
  if (Page* page = ShownPage())
    SendMessageW(FWindow, DM_SETDEFID, page->kind == TBackupList::Bookmark ? IDC_BOOKMARK_RECOVERY : IDC_TAB_RECOVERY, 0);
}

// Null when there are no tabs, as the selection is then -1. The pointer leads into FPages and
// holds as long as the vector does not grow, which happens only in CreateControls.
TRecoveryDialog::Page* TRecoveryDialog::ShownPage() {
  const int shown = int(SendMessageW(GetDlgItem(FWindow, IDC_PAGES), TCM_GETCURSEL, 0, 0));
  return shown >= 0 && shown < int(FPages.size()) ? &FPages[shown] : nullptr;
}

// Row n of the list must be page.backups[n], since LoadSelected and Recover find the file by the
// row number. The box is made without CBS_SORT, so the entries keep the order, newest first, in
// which they are added.
void TRecoveryDialog::FillBackupList(Page& page) {
  HWND list = GetDlgItem(FWindow, page.list);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  const bool bookmarks = page.kind == TBackupList::Bookmark;
  const std::u16string folder = BackupFolderOf(bookmarks ? FServiceCore->GetBookmarkFilePath() : FServiceCore->GetTabFilePath());
  // An empty folder text means that the core gave no file path or no folder could be built from
  // it; the list then stays empty.
  page.backups = folder.empty() ? std::vector<TBackupFileItem>() : ListBackupFiles(folder, bookmarks ? TBackupKind::Bookmark : TBackupKind::Tab);
  const std::vector<std::u16string> texts =
      bookmarks ? BackupListTexts(page.backups, FLang->GetRECOVERY_DIALOG_BOOKMARK_COMBO_ITEM_FMT_LATEST(),
                                  FLang->GetRECOVERY_DIALOG_BOOKMARK_COMBO_ITEM_FMT(),
                                  FLang->GetRECOVERY_DIALOG_BOOKMARK_COMBO_ITEM_DATE_FMT(),
                                  LocaleText(kLocaleDateSeparator, u"/"), LocaleText(kLocaleTimeSeparator, u":"))
                : BackupListTexts(page.backups, FLang->GetRECOVERY_DIALOG_TAB_COMBO_ITEM_FMT_LATEST(),
                                  FLang->GetRECOVERY_DIALOG_TAB_COMBO_ITEM_FMT(), FLang->GetRECOVERY_DIALOG_TAB_COMBO_ITEM_DATE_FMT(),
                                  LocaleText(kLocaleDateSeparator, u"/"), LocaleText(kLocaleTimeSeparator, u":"));
  for (const std::u16string& text : texts) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // Choosing the first entry does not load it: the first show or a page change does.
  if (!texts.empty()) SendMessageW(list, CB_SETCURSEL, 0, 0);
}

// Called for the first show, for a change of page and for a new choice in a list, so it is often
// asked for the file that is already there.
void TRecoveryDialog::LoadSelected(Page& page) {
  const int index = int(SendMessageW(GetDlgItem(FWindow, page.list), CB_GETCURSEL, 0, 0));
  if (index < 0 || index >= int(page.backups.size()) || !FLoads) return;
  const std::u16string& file = page.backups[std::size_t(index)].FFileName;
  // Request makes the same test, but here it must come before the tree is emptied. Otherwise,
  // returning to a page would clear its tree while Request, seeing the same file, started no load
  // to fill it again.
  if (tw::WideCompareNoCase(file, FLoads->CurrentFile(page.kind)) == 0) return;
  // The tree shows nothing until this backup's model comes.
  SendMessageW(GetDlgItem(FWindow, page.tree), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // These rows hold the nodes that the tree's items pointed at, so they may go only now that the
  // items are deleted.
  if (page.kind == TBackupList::Tab) FTabRows.clear();
  FLoads->Request(page.kind, file);
}

// Takes one load per message and posts another while more wait. A surplus message finds the queue
// empty and does nothing, and a result that has been overtaken comes back empty and leaves the
// tree as it is.
void TRecoveryDialog::ConsumeFinishedLoad() {
  if (!FLoads) return;
  bool more = false;
  auto result = FLoads->ConsumeOne(&more);
  if (result) ApplyLoad(*result);
  if (more) PostMessageW(FWindow, kLoadFinished, 0, 0);
}

void TRecoveryDialog::ApplyLoad(TBackupLoadResult& result) {
  // The tree stays empty after a failure, since LoadSelected cleared it when the load was asked
  // for.
  if (!result.success) {
    MessageDlgWithType(&FLang->MsgDlgLang(), FWindow, FLang->GetBACKUP_FILE_LOAD_FAILED(), u"", {mbOK}, mtCustom);
    return;
  }
  if (result.list == TBackupList::Tab) {
    FTabManager = result.tabManager;
    ShowTabTree();
  } else {
    FBookmarkData = result.bookmarkData;
    ShowBookmarkTree();
  }
}

void TRecoveryDialog::ShowTabTree() {
  HWND tree = GetDlgItem(FWindow, IDC_TAB_TREE);
  if (!FTabManager || !tree) return;
  FTabLook.LoadTabGroupIcons(FServiceCore);
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  // The items point into FTabRows, so they are deleted before the next line replaces it.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  FTabRows = TabTreeRows(FTabManager.Get());
  HTREEITEM group = nullptr, first = nullptr;
  // The rows come as a flat list in which level 0 opens a group and the others belong to the
  // latest one: levels 0, 1, 1, 0, 1 give two groups with two tabs and one tab.
  for (TTabTreeRow& row : FTabRows) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = row.level == 0 ? TVI_ROOT : group;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = row.text.data();
    // The node is stored as a pointer to its base class because Handle and TreeCustomDraw read it
    // back as that type; a derived pointer stored directly need not be the same address.
    insert.item.lParam = reinterpret_cast<LPARAM>(static_cast<TTarnwickTreeViewNode*>(&row.node));
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (row.level == 0) group = item;
    if (!first) first = item;
  }
  // Groups are opened after all rows are in, because an item without children cannot be expanded.
  // Expanding can scroll the tree, so the first group is brought back into view afterwards.
  for (HTREEITEM item = first; item;
       item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  if (first) SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(first));
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(tree, nullptr, TRUE);
}

void TRecoveryDialog::InsertBookmarkNodes(HWND tree, HTREEITEM parent,
                                          std::vector<std::unique_ptr<TBookmarkTreeViewNode>>& nodes) {
  // An item is inserted before its children because they need its handle as their parent. The
  // recursion goes as deep as the bookmark folders are nested.
  for (auto& node : nodes) {
    HTREEITEM item = InsertTreeNode(tree, parent, node.get(), node->Text);
    InsertBookmarkNodes(tree, item, node->Children());
  }
}

// Serves both a newly loaded backup and a change of view. The model is kept in FBookmarkData, so
// changing the view builds the nodes again without reading the file.
void TRecoveryDialog::ShowBookmarkTree() {
  HWND tree = GetDlgItem(FWindow, IDC_BOOKMARK_TREE);
  if (!FBookmarkData || !tree) return;
  const bool label = IsDlgButtonChecked(FWindow, IDC_RB_LABEL) == BST_CHECKED;
  const TBookmarkManagementMode mode = label ? bmmLabel : bmmFolder;
  // The mode is written into the model, where SwitchBookmarkView finds it as the current one.
  FBookmarkData->Set_BookmarkManagementMode(mode);
  // The sort type and direction come from the stored properties, under keys that depend on the
  // view. The last-visited lookup answers 0 for every address, so that time cannot tell two
  // bookmarks apart here.
  const TBookmarkItemCompare compare = CreateBookmarkComparer(
      SortTypeFromText(FServiceCore->GetProperty(SortTypeKey(label), u"")),
      SortAscendingFromText(FServiceCore->GetProperty(SortAscendingKey(label), u"")),
      CreateCompareLastVisitedFunc([](const std::u16string&) { return LONGLONG(0); }), label);
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  // The tree's rows point at the nodes: they go first.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  FBookmarkNodes.BookmarkTreeViewUpdate(FBookmarkData->GetRootItems().Get(), mode, &compare,
                                        BookmarkTypes({bdtFolder, bdtLabel, bdtGroup, bdtBookmark}));
  InsertBookmarkNodes(tree, TVI_ROOT, FBookmarkNodes.Roots());
  if (auto first = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)))
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(first));
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(tree, nullptr, TRUE);
}

void TRecoveryDialog::SwitchBookmarkView() {
  const TBookmarkManagementMode mode = IsDlgButtonChecked(FWindow, IDC_RB_LABEL) == BST_CHECKED ? bmmLabel : bmmFolder;
  const TBookmarkManagementMode current = FBookmarkData ? FBookmarkData->Get_BookmarkManagementMode() : bmmFolder;
  // A click on the button that is already checked changes nothing. Without a model there is
  // nothing to rebuild; ShowBookmarkTree reads the buttons when one arrives.
  if (mode == current || !FBookmarkData) return;
  ShowBookmarkTree();
}

// Changes no file itself: it sends the chosen backup's name to the core as an event and closes the
// dialog. The list's entry decides, whether or not its preview has loaded.
void TRecoveryDialog::Recover(Page& page) {
  const int index = int(SendMessageW(GetDlgItem(FWindow, page.list), CB_GETCURSEL, 0, 0));
  if (index < 0 || index >= int(page.backups.size())) return;
  const std::u16string& file = page.backups[std::size_t(index)].FFileName;
  if (file.empty()) return;
  ComPtr<YzIStringDictionary> parameters;
  FServiceCore->CreateStringDictionary(parameters.Put());
  ComPtr<YzIEventService> events;
  FServiceCore->GetEventService(events.Put());
  // Without the dictionary or the event service nothing is sent and the dialog stays open.
  if (!parameters || !events) return;
  // Only the bare name: the core joins it to its own backup folder.
  parameters->SetValue(page.kind == TBackupList::Bookmark ? u"bookmark-file" : u"tab-file", PathFindFileNameW(file.c_str()));
  events->FireEvent(u"ClientWidgetFactory.RecoveryUserData", u"", parameters.Get(), false, false, nullptr);
  EndDialog(FWindow, IDOK);
}

// Made at the first drawing that asks for it and then shared by both trees.
ITarnwickImageCacheManager* TRecoveryDialog::IconCache() {
  if (!FTarnwickImageCacheManager) FTarnwickImageCacheManager = CreateSkinIconCache(FServiceCore);
  return FTarnwickImageCacheManager.Get();
}

LRESULT TRecoveryDialog::TreeCustomDraw(const NMTVCUSTOMDRAW& draw) {
  const bool tabs = draw.nmcd.hdr.idFrom == IDC_TAB_TREE;
  TTarnwickTreeViewLook& look = tabs ? FTabLook : FBookmarkLook;
  TTarnwickTreeViewLook::TRow row;
  // The row is filled only when an item is about to be painted; in the other stages the look gets
  // an empty one.
  if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw.nmcd.lItemlParam) {
    if (tabs) {
      // The stored value is a base pointer, so it is cast to the base first and then down. The
      // tree's id tells which node type its items carry, so the two trees must not mix them.
      auto* node = static_cast<TTabTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(draw.nmcd.lItemlParam));
      row = {node, false, TabGroupIconIndex(*node, look.TabGroupIconCount())};
    } else {
      auto* node = static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(draw.nmcd.lItemlParam));
      // A separator is passed on as such only in the folder view.
      row = {node, FBookmarkNodes.Mode() == bmmFolder && node->IsSeparator(), -1};
    }
  }
  return look.CustomDraw(draw.nmcd.hdr.hwndFrom, draw, row, IconCache(), FFont);
}
