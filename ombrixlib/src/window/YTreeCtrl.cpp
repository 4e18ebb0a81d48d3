#include "ombrixlib/YTreeCtrl.h"

#include <string>

#include "ombrixlib/YDC.h"
#include "platform/gdi.h"
#include "platform/utf16.h"

namespace {

constexpr int kTextBuffer = 2048;
constexpr LPARAM kOwnPaint = 255;  // marks the erase and paint that the double buffer sends itself

int TextLength(const WCHAR* text) { return text ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0; }

}  // namespace

// --- YTreeCtrl ---

YTreeCtrl::YTreeCtrl() = default;

YTreeCtrl::YTreeCtrl(const YTreeCtrl& other) : YWnd() {
  m_hWnd = other.m_hWnd;
  m_nID = other.m_nID;
}

YTreeCtrl::~YTreeCtrl() {
  // A copy never bound the window: it must not unbind the original's.
  if (m_hWnd && ::GetWindowLongPtrW(m_hWnd, GWLP_USERDATA) != reinterpret_cast<LONG_PTR>(static_cast<YWnd*>(this)))
    m_hWnd = nullptr;
}

bool YTreeCtrl::Create(DWORD style, const RECT* rect, HWND parent, UINT id) {
  return YWnd::Create(WC_TREEVIEWW, u"", style, rect, parent, id);
}

HTREEITEM YTreeCtrl::GetNextItem(HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}
HTREEITEM YTreeCtrl::GetRootItem() { return GetNextItem(nullptr, TVGN_ROOT); }
HTREEITEM YTreeCtrl::GetSelectedItem() { return GetNextItem(nullptr, TVGN_CARET); }
HTREEITEM YTreeCtrl::GetNextSiblingItem(HTREEITEM item) { return GetNextItem(item, TVGN_NEXT); }
HTREEITEM YTreeCtrl::GetPrevSiblingItem(HTREEITEM item) { return GetNextItem(item, TVGN_PREVIOUS); }
HTREEITEM YTreeCtrl::GetParentItem(HTREEITEM item) { return GetNextItem(item, TVGN_PARENT); }
HTREEITEM YTreeCtrl::GetChildItem(HTREEITEM item) { return item ? GetNextItem(item, TVGN_CHILD) : nullptr; }
bool YTreeCtrl::ItemHasChildren(HTREEITEM item) { return GetChildItem(item) != nullptr; }

bool YTreeCtrl::GetItem(TVITEMW* item) {
  return ::SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)) != 0;
}

DWORD_PTR YTreeCtrl::GetItemData(HTREEITEM item) {
  TVITEMW v{};
  v.mask = TVIF_PARAM;
  v.hItem = item;
  GetItem(&v);
  return static_cast<DWORD_PTR>(v.lParam);
}

bool YTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) {
  TVITEMW v{};
  v.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  v.hItem = item;
  GetItem(&v);
  image = v.iImage;
  selectedImage = v.iSelectedImage;
  return true;
}

UINT YTreeCtrl::GetItemState(HTREEITEM item, UINT stateMask) {
  TVITEMW v{};
  v.mask = TVIF_STATE;
  v.hItem = item;
  v.stateMask = stateMask;
  GetItem(&v);
  return v.state;
}

YString YTreeCtrl::GetItemText(HTREEITEM item) {
  std::u16string buffer(kTextBuffer, u'\0');
  TVITEMW v{};
  v.mask = TVIF_TEXT;
  v.hItem = item;
  v.pszText = buffer.data();
  v.cchTextMax = kTextBuffer;
  GetItem(&v);
  return YString(buffer.c_str());
}

bool YTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, bool textOnly) {
  if (!rect) return false;
  // The message finds the item in the rectangle it fills.
  *reinterpret_cast<HTREEITEM*>(rect) = item;
  return ::SendMessageW(m_hWnd, TVM_GETITEMRECT, textOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(rect)) != 0;
}

bool YTreeCtrl::SetItem(TVITEMW* item) {
  return ::SendMessageW(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)) != 0;
}

bool YTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TVITEMW v{};
  v.mask = TVIF_PARAM;
  v.hItem = item;
  v.lParam = static_cast<LPARAM>(data);
  SetItem(&v);
  return true;
}

bool YTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TVITEMW v{};
  v.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  v.hItem = item;
  v.iImage = image;
  v.iSelectedImage = selectedImage;
  return SetItem(&v);
}

bool YTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT stateMask) {
  TVITEMW v{};
  v.mask = TVIF_STATE;
  v.hItem = item;
  v.state = state;
  v.stateMask = stateMask;
  return SetItem(&v);
}

bool YTreeCtrl::SetItemText(HTREEITEM item, const WCHAR* text) {
  TVITEMW v{};
  v.mask = TVIF_TEXT;
  v.hItem = item;
  v.pszText = const_cast<LPWSTR>(text);
  v.cchTextMax = TextLength(text);
  return SetItem(&v);
}

HTREEITEM YTreeCtrl::InsertItem(TVINSERTSTRUCTW* insert) {
  return reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(insert)));
}

HTREEITEM YTreeCtrl::InsertItem(UINT mask, const WCHAR* text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM param, HTREEITEM parent, HTREEITEM insertAfter) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = insertAfter;
  insert.item.mask = mask;
  insert.item.pszText = const_cast<LPWSTR>(text);
  insert.item.cchTextMax = TextLength(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  insert.item.state = state;
  insert.item.stateMask = stateMask;
  insert.item.lParam = param;
  return InsertItem(&insert);
}

HTREEITEM YTreeCtrl::InsertItem(const WCHAR* text, HTREEITEM parent, HTREEITEM insertAfter) {
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, insertAfter);
}

HTREEITEM YTreeCtrl::InsertItem(const WCHAR* text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM insertAfter) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent,
                    insertAfter);
}

bool YTreeCtrl::DeleteItem(HTREEITEM item) {
  return ::SendMessageW(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)) != 0;
}
bool YTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }

bool YTreeCtrl::Expand(HTREEITEM item, UINT action) {
  return ::SendMessageW(m_hWnd, TVM_EXPAND, action, reinterpret_cast<LPARAM>(item)) != 0;
}
bool YTreeCtrl::Expand(HTREEITEM item) { return Expand(item, TVE_EXPAND); }
bool YTreeCtrl::Toggle(HTREEITEM item) { return Expand(item, TVE_TOGGLE); }
bool YTreeCtrl::Collapse(HTREEITEM item) { return Expand(item, TVE_COLLAPSE); }

bool YTreeCtrl::ExpandAll(HTREEITEM item) {
  Expand(item);
  for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) ExpandAll(child);
  return true;
}

bool YTreeCtrl::SelectItem(HTREEITEM item) {
  return ::SendMessageW(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
}

HTREEITEM YTreeCtrl::HitTest(POINT point, UINT* flags) {
  TVHITTESTINFO info{};
  info.pt = point;
  auto item = reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  if (flags) *flags = info.flags;
  return item;
}

bool YTreeCtrl::SetInsertMark(HTREEITEM item, bool after) {
  return ::SendMessageW(m_hWnd, TVM_SETINSERTMARK, after ? TRUE : FALSE, reinterpret_cast<LPARAM>(item)) != 0;
}

HIMAGELIST YTreeCtrl::SetImageList(HIMAGELIST list, int kind) {
  return reinterpret_cast<HIMAGELIST>(
      ::SendMessageW(m_hWnd, TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
}

// --- placeholders ---

HWND YTreeCtrl::EditLabel(HTREEITEM) { return nullptr; }
HIMAGELIST YTreeCtrl::CreateDragImage(HTREEITEM) { return nullptr; }
HIMAGELIST YTreeCtrl::GetImageList(int) { return nullptr; }
HTREEITEM YTreeCtrl::GetNextVisibleItem(HTREEITEM) { return nullptr; }
HTREEITEM YTreeCtrl::GetPrevVisibleItem(HTREEITEM) { return nullptr; }
HTREEITEM YTreeCtrl::HitTest(TVHITTESTINFO*) { return nullptr; }
SHORT YTreeCtrl::SetItemHeight(SHORT) { return 0; }
UINT YTreeCtrl::SetScrollTime(UINT) { return 0; }
COLORREF YTreeCtrl::SetBkColor(COLORREF) { return 0; }
COLORREF YTreeCtrl::SetLineColor(COLORREF) { return 0; }
COLORREF YTreeCtrl::SetTextColor(COLORREF) { return 0; }
HWND YTreeCtrl::SetToolTips(HWND) { return nullptr; }
HWND YTreeCtrl::GetEditControl() { return nullptr; }
HTREEITEM YTreeCtrl::GetDropHilightItem() { return nullptr; }
HTREEITEM YTreeCtrl::GetFirstVisibleItem() { return nullptr; }
SHORT YTreeCtrl::GetItemHeight() { return 0; }
UINT YTreeCtrl::GetCount() { return 0; }
UINT YTreeCtrl::GetIndent() { return 0; }
UINT YTreeCtrl::GetScrollTime() { return 0; }
UINT YTreeCtrl::GetVisibleCount() { return 0; }
COLORREF YTreeCtrl::GetBkColor() { return 0; }
COLORREF YTreeCtrl::GetInsertMarkColor() { return 0; }
COLORREF YTreeCtrl::GetLineColor() { return 0; }
COLORREF YTreeCtrl::GetTextColor() { return 0; }
HWND YTreeCtrl::GetToolTips() { return nullptr; }
bool YTreeCtrl::EnsureVisible(HTREEITEM) { return true; }
bool YTreeCtrl::GetCheck(HTREEITEM) { return true; }
bool YTreeCtrl::SelectDropTarget(HTREEITEM) { return true; }
bool YTreeCtrl::SelectSetFirstVisible(HTREEITEM) { return true; }
bool YTreeCtrl::SortChildren(HTREEITEM) { return true; }
bool YTreeCtrl::SortChildrenCB(TVSORTCB*) { return true; }
bool YTreeCtrl::Select(HTREEITEM, UINT) { return true; }
bool YTreeCtrl::SetCheck(HTREEITEM, bool) { return true; }
bool YTreeCtrl::SetItem(HTREEITEM, UINT, const WCHAR*, int, int, UINT, UINT, LPARAM) { return true; }
COLORREF YTreeCtrl::SetInsertMarkColor(COLORREF) { return 1; }
void YTreeCtrl::SetIndent(UINT) {}

// --- YTreeCtrlEx2 ---

YTreeCtrlEx2::YTreeCtrlEx2() : m_bDisableDoubleBuffer(false) {}
YTreeCtrlEx2::~YTreeCtrlEx2() = default;

void YTreeCtrlEx2::DisableDoubleBuffer(bool disable) { m_bDisableDoubleBuffer = disable; }

LRESULT YTreeCtrlEx2::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_bDisableDoubleBuffer && message == WM_PAINT && lParam == 0) {
    RECT client{};
    ::GetClientRect(window, &client);
    // The bitmap goes first (selected back out of the memory DC), then the DC.
    YDCT<1> memory;
    YBitmapT bitmap;
    {
      YClientDC screen(nullptr);
      memory.CreateCompatibleDC(screen);
      bitmap.CreateCompatibleBitmap(screen, client.right, client.bottom);
    }
    bitmap.SelectObject(memory);
    // The control paints into the DC it is handed; the marked LPARAM lets both pass through.
    ::SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.GetHandle()), kOwnPaint);
    ::SendMessageW(window, WM_PAINT, reinterpret_cast<WPARAM>(memory.GetHandle()), kOwnPaint);
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(window, &ps);
    if (dc) ::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    ::EndPaint(window, &ps);
    return 1;
  }
  if (!m_bDisableDoubleBuffer && message == WM_ERASEBKGND && lParam == 0) return 1;
  return YTreeCtrl::WndProc(window, message, wParam, lParam);
}
