// The "ComboBox" class: its item messages, on the item list it shares with list boxes; the
// selected item's text in the window's text; the closed box painted as the system draws it (the
// parent's colours, a sunken edge, the text and the drop-down arrow), and the arrow keys moving
// the selection with CBN_SELCHANGE. Runs on the thread that owns the window.
#include <algorithm>
#include <vector>

#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/owner_draw.h"
#include "user/controls/ControlState.h"
#include "user/controls/Controls.h"

namespace tw::user {
namespace {

constexpr int kArrowWidth = 17;

// The font the box draws with; the items are the list model's.
struct ComboModel {
  HFONT font = nullptr;
};

// The closed box: the selected text on the parent's background, highlighted while the box has
// the focus, beside the drop-down arrow. An owner-drawn box has its parent draw the text part.
void PaintCombo(HWND hwnd, WPARAM given) {
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const bool focused = GetFocus() == hwnd, enabled = IsWindowEnabled(hwnd);
  ControlPaintDc paint(hwnd, given);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  HBRUSH background = ControlBackground(hwnd, dc, WM_CTLCOLOREDIT);
  FillRect(dc, &client, background);
  RECT inside = client;
  DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  RECT arrow{inside.right - kArrowWidth, inside.top, inside.right, inside.bottom};
  DrawFrameControl(dc, &arrow, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (enabled ? 0 : DFCS_INACTIVE));
  RECT field{inside.left + 1, inside.top + 1, arrow.left - 1, inside.bottom - 1};
  const int selected = static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0));
  if (style & CBS_OWNERDRAWFIXED) {
    DRAWITEMSTRUCT draw{ODT_COMBOBOX, UINT(GetDlgCtrlID(hwnd)), UINT(selected), ODA_DRAWENTIRE, ODS_COMBOBOXEDIT,
                        hwnd, dc, field, ULONG_PTR(selected >= 0 ? SendMessageW(hwnd, CB_GETITEMDATA, selected, 0) : 0)};
    if (focused) draw.itemState |= ODS_SELECTED | ODS_FOCUS;
    if (!enabled) draw.itemState |= ODS_DISABLED;
    if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
    return;
  }
  std::vector<WCHAR> text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1);
  GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  SelectedControlFont font(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  if (focused && (style & 0x3) == CBS_DROPDOWNLIST) {
    FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  RECT textArea = field;
  textArea.left += 2;
  DrawTextW(dc, text.data(), -1, &textArea, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// The closed field's height: a line of the box's font with room for the sunken edge.
int ClosedHeight(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  TEXTMETRICW metrics{};
  {
    SelectedControlFont font(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc, &metrics);
  }
  ReleaseDC(hwnd, dc);
  return int(metrics.tmHeight) + 8;
}

// Up and down move the selection of the closed box by one item.
void ComboKeyDown(HWND hwnd, UINT key) {
  if (key != VK_UP && key != VK_DOWN) return;
  const int count = static_cast<int>(SendMessageW(hwnd, CB_GETCOUNT, 0, 0));
  const int current = static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0));
  if (count <= 0) return;
  const int target = current < 0 ? 0 : std::max(0, std::min(count - 1, current + (key == VK_DOWN ? 1 : -1)));
  if (target == current) return;
  SendMessageW(hwnd, CB_SETCURSEL, target, 0);
  NotifyParent(hwnd, CBN_SELCHANGE);
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  if (msg >= CB_GETEDITSEL && msg <= CB_SETITEMDATA + 0x20) {
    const LRESULT result = ItemsMessage(w, hwnd, msg, wParam, lParam, true);
    if (msg == CB_SETCURSEL || msg == CB_RESETCONTENT || msg == CB_DELETESTRING) InvalidateRect(hwnd, nullptr, FALSE);
    return result;
  }
  switch (msg) {
    case WM_CREATE: {
      // A drop-down box is as high as its closed field; the height it was made with is its list's.
      const LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & 0x3) != CBS_SIMPLE) {
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        SetWindowPos(hwnd, nullptr, 0, 0, rect.right - rect.left, ClosedHeight(hwnd),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return r;
    }
    case WM_ERASEBKGND: return 1;  // the paint fills the background with the parent's brush
    case WM_PAINT: PaintCombo(hwnd, wParam); return 0;
    case WM_KEYDOWN:
      if (IsWindowEnabled(hwnd)) ComboKeyDown(hwnd, static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
      if (IsWindowEnabled(hwnd) && GetFocus() != hwnd) SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return result;
    }
    case WM_SETFONT: {
      ControlState<ComboModel>::UseLocked(hwnd, [&](ComboModel& c) { c.font = reinterpret_cast<HFONT>(wParam); });
      if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & 0x3) != CBS_SIMPLE) {
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        SetWindowPos(hwnd, nullptr, 0, 0, rect.right - rect.left, ClosedHeight(hwnd),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_GETFONT: {
      HFONT font = nullptr;
      ControlState<ComboModel>::UseLocked(hwnd, [&](const ComboModel& c) { font = c.font; });
      return reinterpret_cast<LRESULT>(font);
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace tw::user
