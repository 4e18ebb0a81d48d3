#include "EditBookmarkDialog.h"

#include "DialogButtons.h"
#include "DialogHost.h"
#include "SkinImages.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/MenuFont.h"
#include "core_library/ScreenDpi.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowTexts.h"
#include "platform/atl/dialog.h"
#include "platform/gdi.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "EditBookmarkDialog.cpp", __LINE__)

constexpr COLORREF kFace = RGB(250, 250, 250);
constexpr COLORREF kFrame = RGB(166, 166, 166);
// Style bits and a message of the system's controls that the platform's headers do not name.
constexpr DWORD kCenterImage = 0x0200;        // SS_CENTERIMAGE
constexpr DWORD kMultipleSelection = 0x0008;  // LBS_MULTIPLESEL
constexpr DWORD kOwnerDrawVariable = 0x0020;  // LBS_OWNERDRAWVARIABLE
constexpr DWORD kHasStrings = 0x0040;         // LBS_HASSTRINGS
constexpr UINT kColourEdit = 0x0133;          // WM_CTLCOLOREDIT
constexpr LONG_PTR kDropShadow = 0x00020000;  // CS_DROPSHADOW

void Grow(HWND window, HWND control, int left, int top, int right, int bottom) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  MoveWindow(control, rect.left - left, rect.top - top, rect.right - rect.left + left + right,
             rect.bottom - rect.top + top + bottom, TRUE);
}

void Show(HWND window, int id, bool shown) { ShowWindow(GetDlgItem(window, id), shown ? SW_SHOW : SW_HIDE); }

constexpr const char16_t* kFolderColors[] = {u"gray", u"red", u"green", u"blue", u"purple", u"aqua", u"olive", u"yellow", u"black"};
// The images of the list, by index: the plain folder, the open one, the new-folder button, the
// tree's two marks, the nine coloured folders closed and open, then the twenty label colours.
constexpr int kNewFolderImage = 2, kFirstColouredFolder = 5, kFirstLabelImage = 23;

std::vector<std::u16string> ImageAddresses() {
  std::vector<std::u16string> addresses = {u"skin://widget/common/Folder.png", u"skin://widget/common/ExpandedFolder.png",
                                           u"skin://widget/dialog/AddBookmark/AddFolder.png",
                                           u"skin://widget/dialog/AddBookmark/close.png",
                                           u"skin://widget/dialog/AddBookmark/open.png"};
  for (const char16_t* prefix : {u"skin://widget/common/Folder", u"skin://widget/common/ExpandedFolder"})
    for (const char16_t* color : kFolderColors) addresses.push_back(prefix + std::u16string(color) + u".png");
  for (std::u16string& address : LabelBadgeAddresses()) addresses.push_back(std::move(address));
  return addresses;
}

}  // namespace

int FolderImageIndex(const std::u16string& folderColor) {
  for (int i = 0; i < int(std::size(kFolderColors)); ++i)
    if (folderColor == kFolderColors[i]) return kFirstColouredFolder + i;
  return 0;
}

int LabelImageIndex(long long color) { return LabelColourImage(kFirstLabelImage, color); }

EditBookmarkDialog::EditBookmarkDialog(int x, int y, bool labelMode, std::u16string name, std::u16string uri,
                                       std::u16string comment, std::u16string itemId)
    : x_(x), y_(y), labelMode_(labelMode), name_(std::move(name)), uri_(std::move(uri)), comment_(std::move(comment)),
      itemId_(std::move(itemId)), placeholder_(TR(u"ラベルを入力 (カンマ区切りで複数入力)")) {}

EditBookmarkDialog::~EditBookmarkDialog() {
  if (menuFont_) DeleteObject(menuFont_);
}

void EditBookmarkDialog::BuildImages() {
  images_ = MakeSkinImageList(ScaleByDpi(16), ScaleByDpi(16), ImageAddresses());
  if (!labelMode_)
    SendDlgItemMessageW(window_, kFolderTree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_.get()));
}

INT_PTR EditBookmarkDialog::DoModal(HWND owner) {
  WTL::CMemDlgTemplate t;
  t.Create(false, u"", 0, 0, 172, 193, WS_POPUP | DS_SETFONT, 0, u"ＭＳ Ｐゴシック", 9);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD button = child | WS_TABSTOP | BS_OWNERDRAW;
  // The controls of one mode only are shown at start-up; made hidden, those of the other mode
  // never paint over the shown ones that share their place.
  const DWORD byMode = WS_CHILD;
  t.AddStdControl(C::CTRL_STATIC, kHeading, 8, 8, 84, 14, child | WS_GROUP | kCenterImage, 0, u"ブックマークの編集");
  t.AddStdControl(C::CTRL_EDIT, kName, 6, 28, 159, 17, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, u"");
  t.AddStdControl(C::CTRL_EDIT, kLabelText, 6, 50, 159, 17, byMode | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, u"");
  t.AddControl(u"SysTreeView32", kFolderTree, 6, 51, 160, 83,
               byMode | WS_BORDER | WS_HSCROLL | WS_TABSTOP | TVS_FULLROWSELECT | TVS_SHOWSELALWAYS, 0, u"");
  t.AddStdControl(C::CTRL_LISTBOX, kLabelList, 6, 73, 160, 87,
                  byMode | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | kMultipleSelection | kOwnerDrawVariable |
                      kHasStrings | LBS_NOINTEGRALHEIGHT,
                  0, u"");
  t.AddStdControl(C::CTRL_BUTTON, kNewFolder, 96, 141, 70, 18, button & ~WS_VISIBLE, 0, u"新規フォルダ(&N)");
  t.AddStdControl(C::CTRL_BUTTON, IDOK, 6, 168, 77, 18, button, 0, u"OK");
  t.AddStdControl(C::CTRL_BUTTON, IDCANCEL, 89, 168, 77, 18, button, 0, u"キャンセル");
  t.AddStdControl(C::CTRL_BUTTON, kDelete, 122, 6, 44, 16, button, 0, u"削除(&D)");
  return DialogHost::RunModal(t, owner, this);
}

INT_PTR EditBookmarkDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_NCACTIVATE:
      // A click elsewhere closes the popup without storing, unless the new-folder box took over.
      if (!wParam && !innerDialog_) PostMessageW(window_, WM_COMMAND, IDCANCEL, 0);
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case kColourEdit: return OnColourEdit(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case WM_MEASUREITEM:
      if (wParam == kLabelList) MeasureLabelListRow(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_DRAWITEM: {
      const auto& draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // A hidden button (delete, while adding) may still be asked to draw; it must not show.
      if (draw.CtlType == ODT_BUTTON && IsWindowVisible(draw.hwndItem))
        DrawDialogButton(draw, draw.CtlID == kNewFolder, images_.get(), kNewFolderImage);
      else if (draw.CtlID == kLabelList && draw.itemID < rows_.size())
        DrawLabelListRow(draw, rows_[draw.itemID], images_.get(), kFirstLabelImage);
      return TRUE;
    }
    default: return FALSE;
  }
}

// The name box has the focus already when this answers.
INT_PTR EditBookmarkDialog::OnInitDialog(HWND window) {
  window_ = window;
  TranslateWindowTexts(nullptr, window_, true);
  if (x_ != 0) Place();
  else CentreWindowOver(window_, GetParent(window_));
  menuFont_ = CreateMenuFont(false, false, false);
  for (int id : {kHeading, kName, kLabelText, kLabelList, kFolderTree})
    SendDlgItemMessageW(window_, id, WM_SETFONT, reinterpret_cast<WPARAM>(menuFont_), FALSE);
  SetWindowSubclass(GetDlgItem(window_, kLabelText), &LabelTextProc, 1, reinterpret_cast<DWORD_PTR>(this));
  for (int id : {kNewFolder, IDOK, IDCANCEL, kDelete}) Grow(window_, GetDlgItem(window_, id), 1, 0, 1, 0);
  static const bool styled = IsOsVersionAtLeast(6, 0, 0);
  if (!styled || !IsAppThemed()) FixOldLayout();
  FitLeftAlignedButtonToCaption(GetDlgItem(window_, kNewFolder));
  BuildImages();
  SetDlgItemTextW(window_, kName, name_.c_str());
  if (labelMode_) {
    FillLabelList();
    ShowLabelText(LabelsToAttach({}, rows_, selection_));
  } else {
    FillFolderTree();
  }
  Show(window_, kLabelList, labelMode_);
  Show(window_, kFolderTree, !labelMode_);
  Show(window_, kNewFolder, !labelMode_);
  Show(window_, kLabelText, labelMode_);
  SetFocus(GetDlgItem(window_, kName));
  // The whole name is selected, so that typing replaces it, as the dialog manager does for the
  // box it focuses itself.
  SendDlgItemMessageW(window_, kName, EM_SETSEL, 0, -1);
  const bool editing = !itemId_.empty();
  EnableWindow(GetDlgItem(window_, kDelete), editing);
  if (!editing) {
    SetDlgItemTextW(window_, kHeading, TR(u"ブックマークに追加"));
    Show(window_, kDelete, false);
  }
  const char16_t* ok = labelMode_ ? (editing ? TR(u"編集(&E)") : TR(u"OK")) : (editing ? TR(u"編集(&E)") : TR(u"追加(&A)"));
  SetDlgItemTextW(window_, IDOK, ok);
  return FALSE;
}

// Without visual styles the edit boxes are drawn lower, so the layout closes up.
void EditBookmarkDialog::FixOldLayout() {
  Grow(window_, GetDlgItem(window_, kName), 0, 0, 0, -4);
  Grow(window_, GetDlgItem(window_, kLabelText), 0, 8, 0, -4 - 8);
  for (int id : {kLabelList, kFolderTree, kNewFolder, IDOK, IDCANCEL}) Grow(window_, GetDlgItem(window_, id), 0, 12, 0, -12);
  RECT own{};
  GetWindowRect(window_, &own);
  SetWindowPos(window_, nullptr, 0, 0, own.right - own.left, own.bottom - own.top - 12, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void EditBookmarkDialog::Place() {
  RECT monitor{};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromWindow(GetParent(window_), MONITOR_DEFAULTTONEAREST), &info)) monitor = info.rcMonitor;
  else SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor, 0);
  RECT client{};
  GetClientRect(window_, &client);
  const int width = client.right - client.left;
  int x = x_, y = y_;
  const POINT at{x, y};
  if (!PtInRect(&monitor, at) || x + width > monitor.right) x = monitor.right - width;
  if (align_ == u"top-center") x -= width / 2;
  // The popup never starts left of the monitor, where it could not be seen whole.
  if (x < monitor.left) x = monitor.left;
  const HWND fullScreen = FindWindowW(u"FullScreenTabBarWindow", nullptr);
  if (fullScreen && IsWindowVisible(fullScreen)) {
    x = monitor.right - width - ScaleByDpi(43);
    y = ScaleByDpi(42);
  }
  SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_TRANSPARENT));
  SetClassLongPtrW(window_, GCL_STYLE, GetClassLongPtrW(window_, GCL_STYLE) | kDropShadow);
}

void EditBookmarkDialog::OnCommand(WORD id, WORD code) {
  if (id == IDOK && code == BN_CLICKED) OnOk();
  else if (id == IDCANCEL) EndDialog(window_, IDCANCEL);
  else if (id == kDelete && code == BN_CLICKED) OnDelete();
  else if (id == kNewFolder && code == BN_CLICKED) OnNewFolder();
  else if (id == kLabelList && code == LBN_SELCHANGE) OnListSelectionChange();
  else if (id == kLabelText && code == EN_UPDATE) OnLabelTextUpdate();
}

void EditBookmarkDialog::OnPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  RECT client{};
  GetClientRect(window_, &client);
  HBRUSH face = CreateSolidBrush(kFace);
  FillRect(dc, &client, face);
  DeleteObject(face);
  HBRUSH frame = CreateSolidBrush(kFrame);
  FrameRect(dc, &client, frame);
  DeleteObject(frame);
  EndPaint(window_, &paint);
}

INT_PTR EditBookmarkDialog::OnColourEdit(HDC dc, HWND control) {
  if (control != GetDlgItem(window_, kLabelText) || !showsPlaceholder_) return FALSE;
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
}

}  // namespace bookmark_dialogs
