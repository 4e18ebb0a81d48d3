// The "ListBox" class: the item list (shared with combo boxes) with the selection (one item, or
// several with LBS_MULTIPLESEL and LBS_EXTENDEDSEL), scrolling by rows, keyboard and mouse
// selection, the parent's LBN_* notifications, painting in the parent's colours, and owner
// drawing through the parent's WM_MEASUREITEM and WM_DRAWITEM (rows of one height, or each of
// its own with LBS_OWNERDRAWVARIABLE). The list's state lives in the window's state slots and,
// like the window's text and style, is touched only under UserLock(); the parent is called with
// the lock released. Runs on the thread that owns the window.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/owner_draw.h"
#include "platform/utf16.h"
#include "user/controls/ControlState.h"
#include "user/controls/Controls.h"

namespace tw::user {
namespace {

struct ListItem {
  std::u16string text;
  LPARAM data = 0;  // the owner's value; an owner-drawn list without LBS_HASSTRINGS keeps only this
  bool selected = false;
  int height = 0;  // its own height in a variable-height list; 0 takes the list's
};

struct ListModel {
  std::vector<ListItem> items;
  int curSel = -1;  // the selected item of a single-selection list
  int caret = -1;   // the item with the focus rectangle of a multiple-selection list
  int anchor = -1;  // where a Shift-extended selection started
  int top = 0;
  int itemHeight = 16;
  bool tracking = false;
  HFONT font = nullptr;
};

ListModel& ListOfLocked(Window& w) { return ControlState<ListModel>::OfLocked(w); }

bool MultipleLocked(const Window& w) { return (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool OwnerDrawnLocked(const Window& w) { return (w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool KeepsTextLocked(const Window& w) { return !OwnerDrawnLocked(w) || (w.style & LBS_HASSTRINGS); }

int BorderLocked(const Window& w) {
  if (w.exStyle & WS_EX_CLIENTEDGE) return 2;
  return (w.style & WS_BORDER) ? 1 : 0;
}

int RowHeightLocked(const Window& w, const ListModel& list, int index) {
  if ((w.style & LBS_OWNERDRAWVARIABLE) && index >= 0 && index < int(list.items.size()) && list.items[index].height > 0)
    return list.items[index].height;
  return list.itemHeight;
}

// The client y where a row starts, counted from the top row; negative above it.
int RowTopLocked(const Window& w, const ListModel& list, int index) {
  int y = BorderLocked(w);
  if (index >= list.top)
    for (int i = list.top; i < index; ++i) y += RowHeightLocked(w, list, i);
  else
    for (int i = index; i < list.top; ++i) y -= RowHeightLocked(w, list, i);
  return y;
}

int ClientHeight(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return client.bottom - client.top;
}

// How many whole rows fit from the top row (at least one).
int VisibleRowsLocked(const Window& w, const ListModel& list, int height, int from) {
  int rows = 0, y = 2 * BorderLocked(w);
  for (int i = from; i < int(list.items.size()); ++i) {
    y += RowHeightLocked(w, list, i);
    if (y > height) break;
    ++rows;
  }
  if (from >= int(list.items.size())) rows = std::max(1, (height - y) / std::max(1, list.itemHeight));
  return std::max(1, rows);
}

void ScrollIntoViewLocked(const Window& w, ListModel& list, int index, int height) {
  if (index < list.top) list.top = index;
  while (list.top < index && index >= list.top + VisibleRowsLocked(w, list, height, list.top)) ++list.top;
}

// Selects an item of a single-selection list, or moves the caret of a multiple-selection one
// (selecting only it, or with `extend` the range from the anchor, in an extended one), scrolls it
// into view and tells the parent when the selection changed and the list asks for notifications.
void ListSelect(HWND hwnd, const std::shared_ptr<Window>& w, int index, bool extend = false) {
  bool changed = false, notify = false;
  const int height = ClientHeight(hwnd);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    ListModel& list = ListOfLocked(*w);
    const int count = static_cast<int>(list.items.size());
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    if (MultipleLocked(*w)) {
      changed = list.caret != index;
      list.caret = index;
      if (w->style & LBS_EXTENDEDSEL) {
        if (!extend || list.anchor < 0) list.anchor = index;
        const int from = std::min(list.anchor, index), to = std::max(list.anchor, index);
        for (int i = 0; i < count; ++i) {
          const bool select = i >= from && i <= to;
          changed |= list.items[i].selected != select;
          list.items[i].selected = select;
        }
      }
    } else {
      changed = list.curSel != index;
      list.curSel = index;
    }
    ScrollIntoViewLocked(*w, list, index, height);
    notify = (w->style & LBS_NOTIFY) != 0;
  }
  if (changed) {
    InvalidateRect(hwnd, nullptr, TRUE);
    if (notify) NotifyParent(hwnd, LBN_SELCHANGE);
  }
}

// A click or the space bar on an item of a multiple-selection list flips its selection.
void ListToggle(HWND hwnd, const std::shared_ptr<Window>& w, int index) {
  bool notify = false;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    ListModel& list = ListOfLocked(*w);
    if (index < 0 || index >= int(list.items.size())) return;
    list.items[index].selected = !list.items[index].selected;
    list.caret = list.anchor = index;
    notify = (w->style & LBS_NOTIFY) != 0;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  if (notify) NotifyParent(hwnd, LBN_SELCHANGE);
}

// The item under a client point: MAKELONG(nearest item, 1 when the point lies outside the client
// area or below the last item).
LRESULT ListItemFromPoint(HWND hwnd, const std::shared_ptr<Window>& w, int x, int y) {
  RECT client{};
  GetClientRect(hwnd, &client);
  std::lock_guard<std::mutex> guard(UserLock());
  const ListModel& list = ListOfLocked(*w);
  const int count = static_cast<int>(list.items.size());
  bool outside = x < client.left || x >= client.right || y < client.top || y >= client.bottom;
  int index = list.top;
  if (y < BorderLocked(*w)) {
    index = list.top - 1;
  } else {
    for (int rowTop = BorderLocked(*w); index < count; ++index) {
      const int next = rowTop + RowHeightLocked(*w, list, index);
      if (y < next) break;
      rowTop = next;
    }
  }
  if (index < 0) {
    index = 0;
    outside = true;
  }
  if (index >= count) {
    index = std::max(0, count - 1);
    outside = true;
  }
  return MAKELONG(index, outside ? 1 : 0);
}

// The key moves the selection; true when the list handled it.
bool ListKeyTarget(UINT key, int current, int count, int page, int* target) {
  switch (key) {
    case VK_UP: *target = current < 0 ? 0 : current - 1; return true;
    case VK_DOWN: *target = current < 0 ? 0 : current + 1; return true;
    case VK_HOME: *target = 0; return true;
    case VK_END: *target = count - 1; return true;
    case VK_PRIOR: *target = current < 0 ? 0 : current - page; return true;
    case VK_NEXT: *target = current < 0 ? 0 : current + page; return true;
    default: return false;
  }
}

void ListKeyDown(HWND hwnd, const std::shared_ptr<Window>& w, UINT key) {
  int current, count, page;
  bool wantsKeys, multiple, extended;
  const int height = ClientHeight(hwnd);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (!AcceptsInputLocked(*w)) return;
    ListModel& list = ListOfLocked(*w);
    multiple = MultipleLocked(*w);
    extended = (w->style & LBS_EXTENDEDSEL) != 0;
    current = multiple ? list.caret : list.curSel;
    count = static_cast<int>(list.items.size());
    page = std::max(1, VisibleRowsLocked(*w, list, height, list.top) - 1);
    wantsKeys = (w->style & LBS_WANTKEYBOARDINPUT) != 0;
  }
  HWND parent = GetParent(hwnd);
  if (wantsKeys && parent) {
    const LRESULT answer = SendMessageW(parent, WM_VKEYTOITEM, MAKEWPARAM(key, std::max(current, 0)),
                                        reinterpret_cast<LPARAM>(hwnd));
    if (answer == -2) return;
    if (answer >= 0) {
      ListSelect(hwnd, w, static_cast<int>(answer));
      return;
    }
  }
  if (count == 0) return;
  if (multiple && !extended && key == VK_SPACE) {
    ListToggle(hwnd, w, std::max(current, 0));
    return;
  }
  int target;
  if (ListKeyTarget(key, current, count, page, &target))
    ListSelect(hwnd, w, target, extended && (GetKeyState(VK_SHIFT) & 0x8000));
}

// The selection of a multiple-selection list: LB_SETSEL, LB_GETSEL, LB_GETSELCOUNT,
// LB_GETSELITEMS and the caret. With the lock held; a single-selection list answers LB_ERR but
// to LB_GETSEL.
LRESULT SelectionMessageLocked(Window& w, ListModel& list, UINT msg, WPARAM wParam, LPARAM lParam) {
  const int count = static_cast<int>(list.items.size());
  const bool multiple = MultipleLocked(w);
  switch (msg) {
    case LB_SETSEL: {
      if (!multiple) return LB_ERR;
      const int index = static_cast<int>(lParam);
      if (index == -1) {
        for (ListItem& item : list.items) item.selected = wParam != 0;
        return 0;
      }
      if (index < 0 || index >= count) return LB_ERR;
      list.items[index].selected = wParam != 0;
      return 0;
    }
    case LB_GETSEL:
      if (wParam >= list.items.size()) return LB_ERR;
      return multiple ? (list.items[wParam].selected ? 1 : 0) : (list.curSel == int(wParam) ? 1 : 0);
    case LB_GETSELCOUNT:
      if (!multiple) return LB_ERR;
      return std::count_if(list.items.begin(), list.items.end(), [](const ListItem& i) { return i.selected; });
    case LB_GETSELITEMS: {
      if (!multiple || !lParam) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int written = 0;
      for (int i = 0; i < count && written < int(wParam); ++i)
        if (list.items[i].selected) out[written++] = i;
      return written;
    }
    case LB_SETCARETINDEX:
      if (wParam >= list.items.size()) return LB_ERR;
      (multiple ? list.caret : list.curSel) = int(wParam);
      return 0;
    case LB_GETCARETINDEX: return multiple ? std::max(list.caret, 0) : std::max(list.curSel, 0);
    default: return LB_ERR;
  }
}

// Rows: the item under a point, item rectangles, the top row, the item height and the font.
LRESULT GeometryMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case LB_ITEMFROMPOINT:
      return ListItemFromPoint(hwnd, w, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    case LB_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return LB_ERR;
      RECT client{};
      GetClientRect(hwnd, &client);
      std::lock_guard<std::mutex> guard(UserLock());
      const ListModel& list = ListOfLocked(*w);
      if (wParam >= list.items.size()) return LB_ERR;
      const int top = RowTopLocked(*w, list, int(wParam)), border = BorderLocked(*w);
      *rect = RECT{border, top, client.right - client.left - border, top + RowHeightLocked(*w, list, int(wParam))};
      return 0;
    }
    case LB_GETTOPINDEX: {
      std::lock_guard<std::mutex> guard(UserLock());
      return ListOfLocked(*w).top;
    }
    case LB_SETTOPINDEX: {
      std::lock_guard<std::mutex> guard(UserLock());
      ListModel& list = ListOfLocked(*w);
      if (wParam >= list.items.size() && !(wParam == 0 && list.items.empty())) return LB_ERR;
      list.top = static_cast<int>(wParam);
      return 0;
    }
    case LB_GETITEMHEIGHT: {
      std::lock_guard<std::mutex> guard(UserLock());
      return RowHeightLocked(*w, ListOfLocked(*w), int(wParam));
    }
    case LB_SETITEMHEIGHT: {
      const int height = static_cast<short>(LOWORD(lParam));
      if (height <= 0 || height > 255) return LB_ERR;
      std::lock_guard<std::mutex> guard(UserLock());
      ListModel& list = ListOfLocked(*w);
      if (w->style & LBS_OWNERDRAWVARIABLE) {
        if (wParam >= list.items.size()) return LB_ERR;
        list.items[wParam].height = height;
      } else {
        list.itemHeight = height;
      }
      return 0;
    }
    case WM_SETFONT: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        ListOfLocked(*w).font = reinterpret_cast<HFONT>(wParam);
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::mutex> guard(UserLock());
      return reinterpret_cast<LRESULT>(ListOfLocked(*w).font);
    }
    default: break;
  }
  return ItemsMessage(w, hwnd, msg, wParam, lParam, false);
}

// A press on an item: a multiple-selection list flips it, an extended one selects it alone, adds
// or removes it with Ctrl, or takes the range from the anchor with Shift; others select it.
void ListPress(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM keys, int index) {
  bool multiple, extended;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    multiple = MultipleLocked(*w);
    extended = (w->style & LBS_EXTENDEDSEL) != 0;
  }
  if (extended && msg == WM_LBUTTONDOWN && (keys & MK_CONTROL)) ListToggle(hwnd, w, index);
  else if (multiple && !extended && msg == WM_LBUTTONDOWN) ListToggle(hwnd, w, index);
  else if (!multiple || extended) ListSelect(hwnd, w, index, extended && ((keys & MK_SHIFT) || msg == WM_MOUSEMOVE));
}

// Selecting with the keyboard and the mouse, and scrolling with the wheel.
LRESULT InputMessage(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN: ListKeyDown(hwnd, w, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE: {
      bool notify;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (!AcceptsInputLocked(*w) || (msg == WM_MOUSEMOVE && !ListOfLocked(*w).tracking)) return 0;
        notify = (w->style & LBS_NOTIFY) != 0;
      }
      if (msg != WM_MOUSEMOVE) {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        SetCapture(hwnd);
        std::lock_guard<std::mutex> guard(UserLock());
        ListOfLocked(*w).tracking = true;
      }
      const LRESULT hit = ListItemFromPoint(hwnd, w, static_cast<short>(LOWORD(lParam)),
                                            static_cast<short>(HIWORD(lParam)));
      if (!HIWORD(hit)) ListPress(hwnd, w, msg, wParam, LOWORD(hit));
      if (msg == WM_LBUTTONDBLCLK && notify && !HIWORD(hit)) NotifyParent(hwnd, LBN_DBLCLK);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CANCELMODE: {
      bool wasTracking;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        ListModel& list = ListOfLocked(*w);
        wasTracking = list.tracking;
        list.tracking = false;
      }
      if (wasTracking && GetCapture() == hwnd) ReleaseCapture();
      return 0;
    }
    case WM_MOUSEWHEEL: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (!AcceptsInputLocked(*w)) return 0;
        ListModel& list = ListOfLocked(*w);
        const int notches = static_cast<short>(HIWORD(wParam)) / 120;
        const int last = std::max(0, static_cast<int>(list.items.size()) - 1);
        list.top = std::clamp(list.top - notches * 3, 0, last);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    default: break;
  }
  return ItemsMessage(w, hwnd, msg, wParam, lParam, false);
}

// A variable-height owner-drawn list asks its parent how high a new item is.
void MeasureItem(HWND hwnd, const std::shared_ptr<Window>& w, int index) {
  MEASUREITEMSTRUCT measure{};
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (!(w->style & LBS_OWNERDRAWVARIABLE)) return;
    ListModel& list = ListOfLocked(*w);
    if (index < 0 || index >= int(list.items.size())) return;
    measure.itemHeight = UINT(list.itemHeight);
    measure.itemData = ULONG_PTR(list.items[index].data);
  }
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  measure.CtlType = ODT_LISTBOX;
  measure.CtlID = UINT(GetDlgCtrlID(hwnd));
  measure.itemID = UINT(index);
  measure.itemWidth = UINT(client.right - client.left);
  SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
  std::lock_guard<std::mutex> guard(UserLock());
  ListModel& list = ListOfLocked(*w);
  if (index < int(list.items.size())) list.items[index].height = int(std::clamp<UINT>(measure.itemHeight, 1, 255));
}

// What one row shows, taken under the lock for a paint.
struct ListRow {
  int index;
  RECT rect;
  std::u16string text;
  LPARAM data;
  bool selected, caret;
};

std::vector<ListRow> VisibleRows(HWND hwnd, const std::shared_ptr<Window>& w, bool* ownerDrawn) {
  RECT client{};
  GetClientRect(hwnd, &client);
  std::vector<ListRow> rows;
  std::lock_guard<std::mutex> guard(UserLock());
  const ListModel& list = ListOfLocked(*w);
  *ownerDrawn = OwnerDrawnLocked(*w);
  const bool multiple = MultipleLocked(*w);
  const int border = BorderLocked(*w);
  int y = border;
  for (int i = std::max(0, list.top); i < int(list.items.size()) && y < client.bottom - border; ++i) {
    const int height = RowHeightLocked(*w, list, i);
    const ListItem& item = list.items[i];
    rows.push_back({i, RECT{border, y, client.right - border, y + height}, item.text, item.data,
                    multiple ? item.selected : list.curSel == i, (multiple ? list.caret : list.curSel) == i});
    y += height;
  }
  return rows;
}

// Paints the list: the parent's background and the border, then each visible row, drawn by the
// parent for an owner-drawn list, else its text, highlighted when selected, with the focus
// rectangle on the caret's row while the list has the focus.
void PaintList(HWND hwnd, const std::shared_ptr<Window>& w, WPARAM given) {
  bool ownerDrawn = false;
  const std::vector<ListRow> rows = VisibleRows(hwnd, w, &ownerDrawn);
  HFONT own;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    own = ListOfLocked(*w).font;
  }
  const bool focused = GetFocus() == hwnd, enabled = IsWindowEnabled(hwnd);
  ControlPaintDc paint(hwnd, given);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, ControlBackground(hwnd, dc, WM_CTLCOLORLISTBOX));
  const RECT inside = DrawControlBorder(hwnd, dc, client);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
  SelectedControlFont font(dc, own);
  const COLORREF textColour = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  HWND parent = GetParent(hwnd);
  for (const ListRow& row : rows) {
    if (ownerDrawn) {
      DRAWITEMSTRUCT draw{ODT_LISTBOX, UINT(GetDlgCtrlID(hwnd)), UINT(row.index), ODA_DRAWENTIRE, 0, hwnd, dc, row.rect,
                          ULONG_PTR(row.data)};
      if (row.selected) draw.itemState |= ODS_SELECTED;
      if (row.caret && focused) draw.itemState |= ODS_FOCUS;
      if (!enabled) draw.itemState |= ODS_DISABLED;
      if (parent) SendMessageW(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
      continue;
    }
    RECT area = row.rect;
    if (row.selected) FillRect(dc, &area, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, row.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
    RECT textArea = area;
    textArea.left += 2;
    DrawTextW(dc, row.text.c_str(), -1, &textArea, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (row.caret && focused) DrawFocusRect(dc, &area);
  }
  RestoreDC(dc, saved);
}

// Adding an item: an owner-drawn list without strings keeps the value it is given as the item's
// data; a variable-height one measures the new item.
LRESULT AddItem(HWND hwnd, const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool keepsText;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    keepsText = KeepsTextLocked(*w);
  }
  LRESULT at;
  if (keepsText) {
    at = ItemsMessage(w, hwnd, msg, wParam, lParam, false);
  } else {
    static const char16_t kNoText[] = u"";
    at = ItemsMessage(w, hwnd, msg, wParam, reinterpret_cast<LPARAM>(kNoText), false);
    if (at >= 0) {
      std::lock_guard<std::mutex> guard(UserLock());
      ListOfLocked(*w).items[std::size_t(at)].data = lParam;
    }
  }
  if (at >= 0) {
    MeasureItem(hwnd, w, int(at));
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return at;
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case LB_INSERTSTRING:
    case LB_ADDSTRING: return AddItem(hwnd, w, msg, wParam, lParam);
    case LB_ITEMFROMPOINT:
    case LB_GETITEMRECT:
    case LB_GETTOPINDEX:
    case LB_SETTOPINDEX:
    case LB_GETITEMHEIGHT:
    case LB_SETITEMHEIGHT:
    case WM_SETFONT:
    case WM_GETFONT: return GeometryMessage(hwnd, w, msg, wParam, lParam);
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
    case WM_MOUSEWHEEL: return InputMessage(hwnd, w, msg, wParam, lParam);
    case LB_SETSEL:
    case LB_GETSEL:
    case LB_GETSELCOUNT:
    case LB_GETSELITEMS:
    case LB_SETCARETINDEX:
    case LB_GETCARETINDEX: {
      LRESULT result;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        result = SelectionMessageLocked(*w, ListOfLocked(*w), msg, wParam, lParam);
      }
      if (msg == LB_SETSEL || msg == LB_SETCARETINDEX) InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      bool notify;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        notify = (w->style & LBS_NOTIFY) != 0;
      }
      InvalidateRect(hwnd, nullptr, TRUE);  // the focus rectangle comes or goes
      if (notify) NotifyParent(hwnd, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;  // the paint fills the background with the parent's brush
    case WM_PAINT: PaintList(hwnd, w, wParam); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: {
      const LRESULT result = ItemsMessage(w, hwnd, msg, wParam, lParam, false);
      if (msg == LB_DELETESTRING || msg == LB_RESETCONTENT || msg == LB_SETCURSEL) InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    }
  }
}

// --- the item list, shared with combo boxes ---

LRESULT ItemsMessage(const std::shared_ptr<Window>& w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                     bool combo) {
  std::unique_lock<std::mutex> lock(UserLock());
  ListModel& list = ListOfLocked(*w);
  auto& items = list.items;
  const LRESULT err = combo ? CB_ERR : LB_ERR;
  auto valid = [&](WPARAM i) { return i < items.size(); };
  // The combo and list box messages differ in number only; map the combo ones.
  if (combo) {
    switch (msg) {
      case CB_ADDSTRING: msg = LB_ADDSTRING; break;
      case CB_INSERTSTRING: msg = LB_INSERTSTRING; break;
      case CB_DELETESTRING: msg = LB_DELETESTRING; break;
      case CB_RESETCONTENT: msg = LB_RESETCONTENT; break;
      case CB_SETCURSEL: msg = LB_SETCURSEL; break;
      case CB_GETCURSEL: msg = LB_GETCURSEL; break;
      case CB_GETLBTEXT: msg = LB_GETTEXT; break;
      case CB_GETLBTEXTLEN: msg = LB_GETTEXTLEN; break;
      case CB_GETCOUNT: msg = LB_GETCOUNT; break;
      case CB_FINDSTRINGEXACT: msg = LB_FINDSTRINGEXACT; break;
      case CB_GETITEMDATA: msg = LB_GETITEMDATA; break;
      case CB_SETITEMDATA: msg = LB_SETITEMDATA; break;
      default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
  }
  switch (msg) {
    case LB_ADDSTRING:
      if (!lParam) return err;
      items.push_back(ListItem{reinterpret_cast<LPCWSTR>(lParam)});
      return static_cast<LRESULT>(items.size() - 1);
    case LB_INSERTSTRING: {
      if (!lParam) return err;
      std::size_t at = static_cast<int>(wParam) < 0 ? items.size() : wParam;
      if (at > items.size()) return err;
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), ListItem{reinterpret_cast<LPCWSTR>(lParam)});
      if (list.curSel >= static_cast<int>(at)) ++list.curSel;
      if (list.caret >= static_cast<int>(at)) ++list.caret;
      return static_cast<LRESULT>(at);
    }
    case LB_DELETESTRING:
      if (!valid(wParam)) return err;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(wParam));
      if (list.curSel == static_cast<int>(wParam)) list.curSel = -1;
      else if (list.curSel > static_cast<int>(wParam)) --list.curSel;
      if (list.caret >= static_cast<int>(items.size())) list.caret = static_cast<int>(items.size()) - 1;
      return static_cast<LRESULT>(items.size());
    case LB_RESETCONTENT:
      items.clear();
      list.curSel = list.caret = list.anchor = -1;
      list.top = 0;
      return 0;
    case LB_SETCURSEL: {
      const int i = static_cast<int>(wParam);
      if (i < 0 || !valid(wParam)) {
        list.curSel = -1;
        if (combo) w->text.clear();
        return err;  // also for -1, which only clears the selection
      }
      list.curSel = i;
      if (combo) w->text = items[wParam].text;
      return i;
    }
    case LB_GETCURSEL:
      if (!combo && MultipleLocked(*w)) return std::max(list.caret, 0);
      return list.curSel < 0 ? err : list.curSel;
    case LB_GETTEXT: {
      if (!valid(wParam) || !lParam) return err;
      auto& t = items[wParam].text;
      std::memcpy(reinterpret_cast<LPWSTR>(lParam), t.c_str(), (t.size() + 1) * sizeof(WCHAR));
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: return valid(wParam) ? static_cast<LRESULT>(items[wParam].text.size()) : err;
    case LB_GETCOUNT: return static_cast<LRESULT>(items.size());
    case LB_FINDSTRINGEXACT: {
      if (!lParam) return err;
      const std::size_t start = static_cast<int>(wParam) < 0 ? 0 : wParam + 1;
      for (std::size_t k = 0; k < items.size(); ++k) {
        std::size_t i = (start + k) % items.size();
        if (WideCompareNoCase(items[i].text, reinterpret_cast<LPCWSTR>(lParam)) == 0) return static_cast<LRESULT>(i);
      }
      return err;
    }
    case LB_GETITEMDATA: return valid(wParam) ? items[wParam].data : err;
    case LB_SETITEMDATA:
      if (!valid(wParam)) return err;
      items[wParam].data = lParam;
      return 0;
    default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace tw::user
