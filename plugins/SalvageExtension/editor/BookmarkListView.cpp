#include "editor/BookmarkListView.h"

#include <algorithm>
#include <stdexcept>

#include "framework/Application.h"
#include "framework/WindowUtilities.h"
#include "platform/commctrl/listview.h"
#include "platform/commctrl/tooltip.h"
#include "platform/gdi.h"
#include "platform/kernel/file.h"
#include "platform/user/window_extras.h"
#include "platform/commctrl/header.h"

namespace {

constexpr UINT_PTR kEditClickTimer = 0x4C56;
// A click this soon after an edit ended is the click that ended it, not a new one.
constexpr DWORD kEditAgainPause = 200;
constexpr int kListColumnWidth = 150, kListRowHeight = 22;

bool ModifierDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

void InsertColumn(HWND list, int index, const std::u16string& caption, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = width;
  column.pszText = const_cast<LPWSTR>(caption.c_str());
  SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

void SetColumnCaption(HWND list, int index, const std::u16string& caption) {
  auto header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  if (!header || index >= int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0))) return;
  HDITEMW heading{};
  heading.mask = HDI_TEXT;
  heading.pszText = const_cast<LPWSTR>(caption.c_str());
  SendMessageW(header, HDM_SETITEMW, index, reinterpret_cast<LPARAM>(&heading));
}

// Every tip of the list shows 20 pixels right of and below the pointer, off the row's text.
LRESULT TipPlacementProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_WINDOWPOSCHANGING)
    if (auto* place = reinterpret_cast<WINDOWPOS*>(lParam); place && !(place->flags & SWP_NOMOVE)) {
      POINT at{};
      GetCursorPos(&at);
      place->x = at.x + 20;
      place->y = at.y + 20;
    }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

TPngImage LoadSkinPicture(IServiceCoreWrap* serviceCore, const std::u16string& url) {
  TPngImage image;
  const std::u16string path = serviceCore ? serviceCore->GetSkinImagePath(url.c_str()) : std::u16string();
  if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return image;
  try {
    image.LoadFromFile(path);
  } catch (const std::exception&) {
    image = TPngImage();  // a picture that cannot be read is left out
  }
  return image;
}

TBookmarkListView::TBookmarkListView(HWND parent, int id, HFONT font, int bookmarkDataClientIndex)
    : FFont(font), FBookmarkDataClientIndex(bookmarkDataClientIndex) {
  // The system's own label editing stays off: the editor's in-place editor edits the cells.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS;
  FWindow = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, u"", style, 0, 0, 10, 10, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (!FWindow) return;
  SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  FBaseProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListProc)));
  if (font) SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(FWindow, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  InsertColumn(FWindow, 0, u"Title", ScaleForDpi(kListColumnWidth));
  InsertColumn(FWindow, 1, u"URL", ScaleForDpi(kListColumnWidth));
  InsertColumn(FWindow, 2, u"Comment", ScaleForDpi(kListColumnWidth));
  FBookmarkItemListListener = TBookmarkItemFactory::CreateListener([this](IBookmarkItemList*) { RefreshItemCount(); });
  FTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, parent,
                         nullptr, nullptr, nullptr);
  if (!FTip) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = FWindow;
  tool.uId = reinterpret_cast<UINT_PTR>(FWindow);
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(FTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(FTip, TTM_SETMAXTIPWIDTH, 0, 1000);
  SetWindowSubclass(FTip, &TipPlacementProc, 0, 0);
}

TBookmarkListView::~TBookmarkListView() {
  if (FBookmarkItemListListener) FBookmarkItemListListener->Set_OnChange(nullptr);
  if (FItems && FBookmarkItemListListener) FItems->RemoveListener(FBookmarkItemListListener.Get());
  if (FTip) {
    RemoveWindowSubclass(FTip, &TipPlacementProc, 0);
    DestroyWindow(FTip);
  }
  if (FWindow) {
    KillTimer(FWindow, kEditClickTimer);
    KillTimer(FWindow, kDragScrollTimer);
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FBaseProc));
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
  }
}

void TBookmarkListView::SetServiceCore(IServiceCoreWrap* serviceCore, TRecoveryManLangEx* lang) {
  FServiceCore = serviceCore;
  FLang = lang;
  FHoverImage = LoadSkinPicture(serviceCore, u"skin://widget/common/Active_24.png");
  FSelectImage = LoadSkinPicture(serviceCore, u"skin://widget/common/Select_24.png");
  FSelectActiveImage = LoadSkinPicture(serviceCore, u"skin://widget/common/SelectActive_24.png");
  FHoverImage_NoFocus = LoadSkinPicture(serviceCore, u"skin://widget/common/ActiveNoFocus_24.png");
  FSelectImage_NoFocus = LoadSkinPicture(serviceCore, u"skin://widget/common/SelectNoFocus_24.png");
  FSelectActiveImage_NoFocus = LoadSkinPicture(serviceCore, u"skin://widget/common/SelectActiveNoFocus_24.png");
  if (!lang) return;
  SetColumnCaption(FWindow, 0, lang->GetBOOKMARK_LISTVIEW_TITLE_COLUMN_CAPTION());
  SetColumnCaption(FWindow, 1, lang->GetBOOKMARK_LISTVIEW_URL_COLUMN_CAPTION());
  SetColumnCaption(FWindow, 2, lang->GetBOOKMARK_LISTVIEW_COMMENT_COLUMN_CAPTION());
}

void TBookmarkListView::SetBookmarkFolder(IBookmarkFolder* folder) {
  const bool changed = !FBookmarkFolder || !folder ? FBookmarkFolder.Get() != folder : !folder->IsSame(FBookmarkFolder.Get());
  if (changed) {
    if (FItems) FItems->RemoveListener(FBookmarkItemListListener.Get());
    FBookmarkFolder = ComPtr<IBookmarkFolder>(folder);
    FItems = folder ? folder->Get_Items() : ComPtr<IBookmarkItemList>();
    if (FItems) FItems->AddListener(FBookmarkItemListListener.Get());
    // The rows' states belong to the folder shown before.
    SendMessageW(FWindow, LVM_SETITEMCOUNT, 0, 0);
    FHoverItemIndex = -1;
  }
  SendMessageW(FWindow, LVM_SETITEMCOUNT, FItems ? FItems->Count() : 0, LVSICF_NOSCROLL);
  FInsertion = {};
  InvalidateRect(FWindow, nullptr, TRUE);
}

// The child list changed under the rows: a new count keeps the rows' place.
void TBookmarkListView::RefreshItemCount() {
  const int count = FItems ? FItems->Count() : 0;
  if (count != int(SendMessageW(FWindow, LVM_GETITEMCOUNT, 0, 0)))
    SendMessageW(FWindow, LVM_SETITEMCOUNT, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  InvalidateRect(FWindow, nullptr, TRUE);
}

IBookmarkItem* TBookmarkListView::Item(int row) const {
  if (!FItems || row < 0 || row >= FItems->Count()) return nullptr;
  return FItems->Get_Item(row).Get();  // the list holds it
}

std::u16string TBookmarkListView::CellText(IBookmarkItem* item, TBookmarkColumn column) const {
  if (!item) return {};
  if (column == bcName) return item->Get_Name();
  if (column == bcUrl) {
    if (item->IsFolder()) return FLang ? FLang->GetBOOKMARK_LISTVIEW_FOLDER_COLUMN_TEXT() : u"";
    auto bookmark = item->AsBookmark();
    return bookmark ? bookmark->Get_URL() : std::u16string();
  }
  if (!item->IsFolder() && !item->IsBookmark()) return {};
  std::u16string text = item->Get_Comment();
  for (std::size_t at = 0; (at = text.find(u"\r\n", at)) != std::u16string::npos; at += 2) text.replace(at, 2, u"\\n");
  return text;
}

std::u16string TBookmarkListView::GetInfoTipText(int row) const {
  IBookmarkItem* item = Item(row);
  if (!item || item->IsSeparator()) return {};
  std::u16string text = item->Get_Name();
  const ComPtr<IBookmark> bookmark = item->AsBookmark();
  const std::u16string url = bookmark ? bookmark->Get_URL() : std::u16string();
  if (!url.empty()) text = text.empty() ? url : text + u"\r" + url;
  return text;
}

int TBookmarkListView::GetColumnLeft(TBookmarkColumn column) const {
  int left = 0;
  for (int before = 0; before < int(column); ++before) left += int(SendMessageW(FWindow, LVM_GETCOLUMNWIDTH, before, 0));
  return left;
}

RECT TBookmarkListView::GetColumnRect(int row, TBookmarkColumn column) const {
  if (!Item(row)) return RECT{};
  RECT rect = RowRect(row);
  rect.left = GetColumnLeft(column);
  rect.right = rect.left + int(SendMessageW(FWindow, LVM_GETCOLUMNWIDTH, int(column), 0));
  return rect;
}

void TBookmarkListView::SaveSelection() {
  const int count = FItems ? FItems->Count() : 0;
  for (int row = 0; row < count; ++row)
    if (IBookmarkItem* item = Item(row))
      item->Set_SaveSelected(FBookmarkDataClientIndex, SendMessageW(FWindow, LVM_GETITEMSTATE, row, LVIS_SELECTED) != 0);
}

// The rows take the choice their items kept, wherever the items are now.
void TBookmarkListView::RestoreSelection() {
  const int count = int(SendMessageW(FWindow, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    IBookmarkItem* item = Item(row);
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = item && item->Get_SaveSelected(FBookmarkDataClientIndex) ? LVIS_SELECTED : 0;
    SendMessageW(FWindow, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  }
}

void TBookmarkListView::ItemListBeginUpdate() {
  if (FItems) FItems->BeginUpdate();
}

void TBookmarkListView::ItemListEndUpdate() {
  if (FItems) FItems->EndUpdate();
}

void TBookmarkListView::SetEditCell(int row, TBookmarkColumn column) {
  const int before = FEditItem;
  if (before >= 0 && row < 0) FLastEditEnd = GetTickCount();
  FEditItem = row;
  FEditColumn = row >= 0 ? column : bcName;
  InvalidateRow(before);
  InvalidateRow(row);
}

void TBookmarkListView::EditorMoved(const RECT& before, const RECT& after) {
  // What the editor gave up is the row's again; its border lines go with it.
  const RECT uncovered{std::min(before.left, after.left), std::min(before.top, after.top), std::max(before.right, after.right),
                       std::max(before.bottom, after.bottom)};
  InvalidateRect(FWindow, &uncovered, FALSE);
}

RECT TBookmarkListView::RowRect(int row) const {
  RECT rect{LVIR_BOUNDS, 0, 0, 0};
  if (!SendMessageW(FWindow, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect))) return RECT{};
  RECT client{};
  GetClientRect(FWindow, &client);
  rect.right = std::max(rect.right, client.right);
  return rect;
}

void TBookmarkListView::InvalidateRow(int row) {
  if (row < 0 || row >= int(SendMessageW(FWindow, LVM_GETITEMCOUNT, 0, 0))) return;
  const RECT rect = RowRect(row);
  InvalidateRect(FWindow, &rect, FALSE);
}

int TBookmarkListView::RowAt(POINT at) const {
  LVHITTESTINFO hit{};
  hit.pt = at;
  return int(SendMessageW(FWindow, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

void TBookmarkListView::SetHover(int row) {
  if (row == FHoverItemIndex) return;
  InvalidateRow(FHoverItemIndex);
  FHoverItemIndex = row;
  InvalidateRow(row);
  // Another row, another tip: the tip takes the pointer as having left its tool, so that the one
  // shown goes and the new row's comes after the delay.
  RelayToTip(WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
}

UINT TBookmarkListView::RowHeight() { return UINT(ScaleForDpi(kListRowHeight)); }

void TBookmarkListView::OnItemChanged(const NMLISTVIEW& change) {
  if ((change.uChanged & LVIF_STATE) && ((change.uOldState ^ change.uNewState) & LVIS_SELECTED)) {
    const bool selected = (change.uNewState & LVIS_SELECTED) != 0;
    const int count = FItems ? FItems->Count() : 0;
    // A change of row -1 is one of every row.
    const int first = change.iItem < 0 ? 0 : change.iItem, last = change.iItem < 0 ? count - 1 : change.iItem;
    for (int row = first; row <= last; ++row)
      if (IBookmarkItem* item = Item(row)) item->Set_Selected(FBookmarkDataClientIndex, selected);
  }
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(FWindow, &at);
  RECT client{};
  GetClientRect(FWindow, &client);
  if (FHoverItemIndex >= 0) SetHover(PtInRect(&client, at) ? RowAt(at) : -1);
}

LRESULT TBookmarkListView::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TBookmarkListView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT answer = 0;
  bool handled = false;
  CallAtModuleBoundary([&] { handled = self->Handle(message, wParam, lParam, &answer); });
  return handled ? answer : CallWindowProcW(self->FBaseProc, window, message, wParam, lParam);
}

bool TBookmarkListView::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL && message != WM_MOUSEMOVE)
    RelayToTip(message, wParam, lParam);
  switch (message) {
    case WM_MOUSEMOVE: {
      TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, FWindow, 0};
      TrackMouseEvent(&track);
      SetHover(RowAt(at));
      RelayToTip(message, wParam, lParam);
      return false;
    }
    case WM_MOUSELEAVE: SetHover(-1); return false;
    case WM_LBUTTONDOWN:
      OnLeftButtonDown(at, wParam);
      *answer = CallWindowProcW(FBaseProc, FWindow, message, wParam, lParam);
      return true;
    case WM_LBUTTONUP:
      *answer = CallWindowProcW(FBaseProc, FWindow, message, wParam, lParam);
      OnClick(at);
      return true;
    case WM_LBUTTONDBLCLK: KillTimer(FWindow, kEditClickTimer); return false;
    case WM_MOUSEWHEEL:
    case WM_SIZE:
      KillTimer(FWindow, kEditClickTimer);
      if (Editing() && OnEndEdit) OnEndEdit();
      return false;
    case WM_TIMER:
      if (wParam == kDragScrollTimer) {
        DragScroll();
        return true;
      }
      if (wParam != kEditClickTimer) return false;
      KillTimer(FWindow, kEditClickTimer);
      if (Item(FEditClickItem) && OnClickEdit) OnClickEdit(FEditClickItem, FEditClickColumn);
      return true;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (!header || header->hwndFrom != FTip || header->code != TTN_GETDISPINFOW) return false;
      FTipText = GetInfoTipText(FHoverItemIndex);
      reinterpret_cast<NMTTDISPINFOW*>(lParam)->lpszText = FTipText.data();
      return true;
    }
    default: return false;
  }
}

void TBookmarkListView::RelayToTip(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FTip) return;
  MSG relayed{FWindow, message, wParam, lParam, DWORD(GetMessageTime()), {}};
  SendMessageW(FTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

// Only a plain press on a row of the list that has the keyboard may become an edit.
void TBookmarkListView::OnLeftButtonDown(POINT at, WPARAM keys) {
  FMouseDownItem = -1;
  if (GetFocus() != FWindow || (keys & (MK_SHIFT | MK_CONTROL)) || ModifierDown(VK_MENU)) return;
  FMouseDownItem = RowAt(at);
  FMouseDownItemSelected = FMouseDownItem >= 0 && SendMessageW(FWindow, LVM_GETITEMSTATE, FMouseDownItem, LVIS_SELECTED) != 0;
}

// A click on a row that was chosen already edits the cell under it once the double-click time
// has passed without a second click.
void TBookmarkListView::OnClick(POINT at) {
  const int pressed = std::exchange(FMouseDownItem, -1);
  if (pressed < 0 || RowAt(at) != pressed || !FMouseDownItemSelected || !AutoEdit || Editing()) return;
  if (GetTickCount() - FLastEditEnd < kEditAgainPause) return;
  FEditClickItem = pressed;
  FEditClickColumn = bcName;
  for (TBookmarkColumn column : {bcName, bcUrl, bcComment}) {
    const RECT cell = GetColumnRect(pressed, column);
    if (PtInRect(&cell, at)) FEditClickColumn = column;
  }
  SetTimer(FWindow, kEditClickTimer, GetDoubleClickTime() + 1, nullptr);
}
