// The extended combo box control model: the items with their images, indents and values, kept
// here; the texts in a child owner-drawn "ComboBox" that shows the selected item and takes the
// keys; the child's item drawing (the image of the image list, then the text) and its
// notifications, which reach the parent as the extended box's. Runs on the thread that owns the
// window.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commctrl/ControlModels.h"
#include "platform/commctrl.h"
#include "platform/commctrl/comboboxex.h"
#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/owner_draw.h"
#include "user/controls/ControlState.h"

namespace tw::user {

namespace {

constexpr int kIndentStep = 10;
constexpr int kImageGap = 4;

struct ExItem {
  std::u16string text;
  int image = -1, selectedImage = -1, overlay = -1, indent = 0;
  LPARAM value = 0;
};

struct ComboEx {
  HWND combo = nullptr;
  HIMAGELIST images = nullptr;  // borrowed, as the caller keeps it
  std::vector<ExItem> items;
};

// The parts of the record its mask names go into the item.
void Fill(ExItem& item, const COMBOBOXEXITEMW& from) {
  if ((from.mask & CBEIF_TEXT) && from.pszText) item.text = from.pszText;
  if (from.mask & CBEIF_IMAGE) item.image = from.iImage;
  if (from.mask & CBEIF_SELECTEDIMAGE) item.selectedImage = from.iSelectedImage;
  if (from.mask & CBEIF_OVERLAY) item.overlay = from.iOverlay;
  if (from.mask & CBEIF_INDENT) item.indent = std::max(0, from.iIndent);
  if (from.mask & CBEIF_LPARAM) item.value = from.lParam;
}

void Read(const ExItem& item, COMBOBOXEXITEMW& into) {
  if ((into.mask & CBEIF_TEXT) && into.pszText && into.cchTextMax > 0) {
    const std::size_t room = std::size_t(into.cchTextMax) - 1;
    const std::size_t n = std::min(room, item.text.size());
    std::copy_n(item.text.data(), n, into.pszText);
    into.pszText[n] = 0;
  }
  if (into.mask & CBEIF_IMAGE) into.iImage = item.image;
  if (into.mask & CBEIF_SELECTEDIMAGE) into.iSelectedImage = item.selectedImage;
  if (into.mask & CBEIF_OVERLAY) into.iOverlay = item.overlay;
  if (into.mask & CBEIF_INDENT) into.iIndent = item.indent;
  if (into.mask & CBEIF_LPARAM) into.lParam = item.value;
}

LRESULT Insert(ComboEx& box, const COMBOBOXEXITEMW* from) {
  if (!from) return -1;
  const std::size_t at =
      from->iItem < 0 || std::size_t(from->iItem) > box.items.size() ? box.items.size() : std::size_t(from->iItem);
  ExItem item;
  Fill(item, *from);
  box.items.insert(box.items.begin() + std::ptrdiff_t(at), item);
  SendMessageW(box.combo, CB_INSERTSTRING, WPARAM(at), reinterpret_cast<LPARAM>(item.text.c_str()));
  return LRESULT(at);
}

// The child keeps the texts for the closed field and the keys; a changed text is put back in
// place with the selection as it was.
LRESULT Change(ComboEx& box, const COMBOBOXEXITEMW* from) {
  if (!from || from->iItem < 0 || std::size_t(from->iItem) >= box.items.size()) return FALSE;
  ExItem& item = box.items[std::size_t(from->iItem)];
  const std::u16string before = item.text;
  Fill(item, *from);
  if (item.text != before) {
    const LRESULT selected = SendMessageW(box.combo, CB_GETCURSEL, 0, 0);
    SendMessageW(box.combo, CB_DELETESTRING, WPARAM(from->iItem), 0);
    SendMessageW(box.combo, CB_INSERTSTRING, WPARAM(from->iItem), reinterpret_cast<LPARAM>(item.text.c_str()));
    SendMessageW(box.combo, CB_SETCURSEL, WPARAM(selected), 0);
  }
  InvalidateRect(box.combo, nullptr, TRUE);
  return TRUE;
}

// An item as the child asks for it: the image (the selected one while the item is selected)
// after its indent, then the text, on the highlight while selected.
void DrawItem(const ComboEx& box, const DRAWITEMSTRUCT& draw) {
  const bool selected = draw.itemState & ODS_SELECTED;
  FillRect(draw.hDC, &draw.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (draw.itemID >= box.items.size()) return;
  const ExItem& item = box.items[draw.itemID];
  int x = draw.rcItem.left + 2 + item.indent * kIndentStep;
  const int image = selected && item.selectedImage >= 0 ? item.selectedImage : item.image;
  int width = 0, height = 0;
  if (box.images && ImageList_GetIconSize(box.images, &width, &height)) {
    if (image >= 0)
      ImageList_Draw(box.images, image, draw.hDC, x, draw.rcItem.top + (draw.rcItem.bottom - draw.rcItem.top - height) / 2,
                     ILD_TRANSPARENT);
    x += width + kImageGap;
  }
  SetBkMode(draw.hDC, TRANSPARENT);
  SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT text{x, draw.rcItem.top, draw.rcItem.right, draw.rcItem.bottom};
  DrawTextW(draw.hDC, item.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void MakeChild(HWND hwnd, ComboEx& box) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const DWORD kind = DWORD(style & 0x3) ? DWORD(style & 0x3) : DWORD(CBS_DROPDOWNLIST);
  box.combo = CreateWindowExW(0, u"ComboBox", u"",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | kind | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                              0, 0, client.right, client.bottom, hwnd,
                              reinterpret_cast<HMENU>(GetWindowLongPtrW(hwnd, GWLP_ID)), nullptr, nullptr);
}

// What the extended box answers for the child's items and for the list as a whole.
bool ItemMessage(ComboEx& box, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case CBEM_INSERTITEMW: result = Insert(box, reinterpret_cast<const COMBOBOXEXITEMW*>(lParam)); return true;
    case CBEM_SETITEMW: result = Change(box, reinterpret_cast<const COMBOBOXEXITEMW*>(lParam)); return true;
    case CBEM_GETITEMW: {
      auto* into = reinterpret_cast<COMBOBOXEXITEMW*>(lParam);
      result = into && into->iItem >= 0 && std::size_t(into->iItem) < box.items.size();
      if (result) Read(box.items[std::size_t(into->iItem)], *into);
      return true;
    }
    case CBEM_DELETEITEM:
      if (wParam >= box.items.size()) {
        result = CB_ERR;
        return true;
      }
      box.items.erase(box.items.begin() + std::ptrdiff_t(wParam));
      result = SendMessageW(box.combo, CB_DELETESTRING, wParam, 0);
      return true;
    case CB_RESETCONTENT:
      box.items.clear();
      result = SendMessageW(box.combo, msg, wParam, lParam);
      return true;
    case CB_GETITEMDATA: result = wParam < box.items.size() ? LRESULT(box.items[wParam].value) : CB_ERR; return true;
    case CB_SETITEMDATA:
      if (wParam >= box.items.size()) {
        result = CB_ERR;
        return true;
      }
      box.items[wParam].value = lParam;
      result = TRUE;
      return true;
    case CBEM_SETIMAGELIST:
      result = reinterpret_cast<LRESULT>(std::exchange(box.images, reinterpret_cast<HIMAGELIST>(lParam)));
      InvalidateRect(box.combo, nullptr, TRUE);
      return true;
    case CBEM_GETIMAGELIST: result = reinterpret_cast<LRESULT>(box.images); return true;
    case CBEM_GETCOMBOCONTROL: result = reinterpret_cast<LRESULT>(box.combo); return true;
    default: return false;
  }
}

LRESULT ComboExMessage(HWND hwnd, const std::shared_ptr<ComboEx>& box, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ItemMessage(*box, msg, wParam, lParam, result)) return result;
  switch (msg) {
    case WM_CREATE: MakeChild(hwnd, *box); return box->combo ? 0 : -1;
    case WM_SIZE: MoveWindow(box->combo, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE); return 0;
    case WM_SETFONT:
    case WM_GETFONT:
    case WM_SETREDRAW: return SendMessageW(box->combo, msg, wParam, lParam);
    case WM_ENABLE: EnableWindow(box->combo, BOOL(wParam)); return 0;
    case WM_SETFOCUS: SetFocus(box->combo); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_DRAWITEM: DrawItem(*box, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMMAND:
      // The child's notifications are the extended box's own for its parent.
      if (reinterpret_cast<HWND>(lParam) == box->combo)
        return SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetWindowLongPtrW(hwnd, GWLP_ID), HIWORD(wParam)),
                            reinterpret_cast<LPARAM>(hwnd));
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return SendMessageW(GetParent(hwnd), msg, wParam, reinterpret_cast<LPARAM>(hwnd));
    case CB_GETCURSEL:
    case CB_SETCURSEL:
    case CB_GETCOUNT:
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN:
    case CB_FINDSTRINGEXACT: return SendMessageW(box->combo, msg, wParam, lParam);
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

const bool g_comboExInstalled = InstallControlModel(WC_COMBOBOXEXW, &ModelProc<ComboEx, &ComboExMessage>);

}  // namespace
}  // namespace tw::user
