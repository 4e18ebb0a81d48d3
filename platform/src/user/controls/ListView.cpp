// The list view model in its report view: columns with headings, rows of texts with an item
// value and a state, kept sorted by their first text when the style asks; a click or the arrow
// keys choose a row, typing a row's beginning goes to it, and every change of a row's state is
// told to the parent with LVN_ITEMCHANGED. Runs on the thread that owns the window.
#include <algorithm>
#include <string>
#include <vector>

#include "commctrl/ControlModels.h"
#include "platform/commctrl.h"
#include "platform/commctrl/listview.h"
#include "platform/gdi.h"
#include "user/controls/ControlState.h"
#include "user/controls/Controls.h"

namespace tw::user {

namespace {

constexpr DWORD kTypeAheadPause = 1000;  // milliseconds between letters that still extend a search

struct Column {
  std::u16string text;
  int width = 0;
};
struct Row {
  std::vector<std::u16string> texts;
  LPARAM param = 0;
  UINT state = 0;
};
struct ListView {
  std::vector<Column> columns;
  std::vector<Row> rows;
  DWORD extended = 0;
  int top = 0;  // the first row shown
  HFONT font = nullptr;
  bool focused = false;
  std::u16string typed;
  DWORD typedAt = 0;
};

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }

int RowHeight(HWND hwnd, const ListView& v) { return std::max<int>(ControlFontHeight(hwnd, v.font) + 4, 12); }

int VisibleRows(HWND hwnd, const ListView& v) {
  RECT r{};
  GetClientRect(hwnd, &r);
  const int height = RowHeight(hwnd, v);
  return std::max(1, (r.bottom - r.top - height) / height);
}

std::u16string Folded(std::u16string text) {
  for (char16_t& c : text) c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
  return text;
}

const std::u16string& TextAt(const Row& row, int column) {
  static const std::u16string none;
  return column >= 0 && size_t(column) < row.texts.size() ? row.texts[size_t(column)] : none;
}

void Notify(HWND hwnd, int index, UINT oldState, UINT newState, LPARAM param) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  NMLISTVIEW change{};
  change.hdr.hwndFrom = hwnd;
  change.hdr.idFrom = UINT_PTR(GetDlgCtrlID(hwnd));
  change.hdr.code = LVN_ITEMCHANGED;
  change.iItem = index;
  change.uNewState = newState;
  change.uOldState = oldState;
  change.uChanged = LVIF_STATE;
  change.lParam = param;
  SendMessageW(parent, WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change));
}

// The state of one row (all rows for -1) changed under the mask; a row chosen in a single
// selection list lets the one chosen before go. Each change is told after the state is set.
void SetState(HWND hwnd, const std::shared_ptr<ListView>& v, int index, UINT state, UINT mask) {
  struct Change {
    int index;
    UINT before, after;
    LPARAM param;
  };
  std::vector<Change> changes;
  const bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
  for (int i = 0; i < int(v->rows.size()); ++i) {
    Row& row = v->rows[size_t(i)];
    UINT wanted = row.state;
    if (index < 0 || i == index) {
      wanted = (row.state & ~mask) | (state & mask);
    } else if (index >= 0 && (state & mask & LVIS_SELECTED) && single) {
      wanted &= ~UINT(LVIS_SELECTED);
    }
    if (index >= 0 && i != index && (state & mask & LVIS_FOCUSED)) wanted &= ~UINT(LVIS_FOCUSED);
    if (wanted == row.state) continue;
    changes.push_back(Change{i, row.state, wanted, row.param});
    row.state = wanted;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  for (const Change& c : changes) Notify(hwnd, c.index, c.before, c.after, c.param);
}

void EnsureVisible(HWND hwnd, ListView& v, int index) {
  const int shown = VisibleRows(hwnd, v);
  if (index < v.top) v.top = index;
  if (index >= v.top + shown) v.top = index - shown + 1;
  v.top = std::clamp(v.top, 0, std::max(0, int(v.rows.size()) - shown));
  InvalidateRect(hwnd, nullptr, FALSE);
}

void Choose(HWND hwnd, const std::shared_ptr<ListView>& v, int index) {
  if (index < 0 || index >= int(v->rows.size())) return;
  EnsureVisible(hwnd, *v, index);
  SetState(hwnd, v, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int Focused(const ListView& v) {
  for (size_t i = 0; i < v.rows.size(); ++i)
    if (v.rows[i].state & LVIS_FOCUSED) return int(i);
  return -1;
}

int Insert(HWND hwnd, ListView& v, const LVITEMW& item) {
  Row row;
  row.texts.resize(std::max<size_t>(v.columns.size(), 1));
  if ((item.mask & LVIF_TEXT) && item.pszText) row.texts[0] = item.pszText;
  if (item.mask & LVIF_PARAM) row.param = item.lParam;
  if (item.mask & LVIF_STATE) row.state = item.state & item.stateMask;
  int at = std::clamp(item.iItem, 0, int(v.rows.size()));
  const DWORD style = StyleOf(hwnd);
  if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    const std::u16string key = Folded(row.texts[0]);
    const bool down = (style & LVS_SORTDESCENDING) != 0;
    at = 0;
    while (at < int(v.rows.size())) {
      const std::u16string other = Folded(v.rows[size_t(at)].texts[0]);
      if (down ? key > other : key < other) break;
      ++at;
    }
  }
  v.rows.insert(v.rows.begin() + at, std::move(row));
  InvalidateRect(hwnd, nullptr, FALSE);
  return at;
}

LRESULT GiveText(const std::u16string& text, LVITEMW& item) {
  if (!item.pszText || item.cchTextMax <= 0) return 0;
  const size_t count = std::min(text.size(), size_t(item.cchTextMax - 1));
  std::copy(text.begin(), text.begin() + long(count), item.pszText);
  item.pszText[count] = 0;
  return LRESULT(count);
}

LRESULT GetItem(const ListView& v, LVITEMW* item) {
  if (!item || item->iItem < 0 || item->iItem >= int(v.rows.size())) return FALSE;
  const Row& row = v.rows[size_t(item->iItem)];
  if (item->mask & LVIF_TEXT) GiveText(TextAt(row, item->iSubItem), *item);
  if (item->mask & LVIF_PARAM) item->lParam = row.param;
  if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
  return TRUE;
}

LRESULT SetItem(HWND hwnd, const std::shared_ptr<ListView>& v, const LVITEMW* item) {
  if (!item || item->iItem < 0 || item->iItem >= int(v->rows.size())) return FALSE;
  Row& row = v->rows[size_t(item->iItem)];
  if (item->mask & LVIF_TEXT) {
    if (item->iSubItem < 0) return FALSE;
    if (row.texts.size() <= size_t(item->iSubItem)) row.texts.resize(size_t(item->iSubItem) + 1);
    row.texts[size_t(item->iSubItem)] = item->pszText ? item->pszText : u"";
  }
  if (item->mask & LVIF_PARAM) row.param = item->lParam;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (item->mask & LVIF_STATE) SetState(hwnd, v, item->iItem, item->state, item->stateMask);
  return TRUE;
}

LRESULT NextItem(const ListView& v, int start, UINT flags) {
  for (int i = std::max(start + 1, 0); i < int(v.rows.size()); ++i) {
    const UINT state = v.rows[size_t(i)].state;
    if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
    return i;
  }
  return -1;
}

void DrawRow(HDC dc, const ListView& v, const Row& row, RECT line, bool chosen) {
  if (chosen) FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetTextColor(dc, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  int left = line.left;
  for (size_t c = 0; c < std::max<size_t>(v.columns.size(), 1); ++c) {
    const int width = c < v.columns.size() ? v.columns[c].width : line.right - line.left;
    RECT cell{left + 4, line.top, left + width - 2, line.bottom};
    if (width > 0 && c < row.texts.size())
      DrawTextW(dc, row.texts[c].c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    left += width;
  }
}

void Paint(HWND hwnd, const ListView& v, HDC given) {
  PAINTSTRUCT ps{};
  HDC dc = given ? given : BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT r{};
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old = SelectObject(dc, v.font ? v.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const int height = RowHeight(hwnd, v);
  RECT heading{r.left, r.top, r.right, r.top + height};
  FillRect(dc, &heading, GetSysColorBrush(COLOR_3DFACE));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int left = r.left;
  for (const Column& column : v.columns) {
    RECT cell{left + 4, heading.top, left + column.width - 2, heading.bottom};
    if (column.width > 0) DrawTextW(dc, column.text.c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    left += column.width;
    RECT edge{left - 1, heading.top + 2, left, heading.bottom - 2};
    if (column.width > 0) FillRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  const bool showChosen = v.focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS);
  for (int i = v.top, y = heading.bottom; i < int(v.rows.size()) && y < r.bottom; ++i, y += height) {
    const Row& row = v.rows[size_t(i)];
    DrawRow(dc, v, row, RECT{r.left, y, r.right, y + height}, showChosen && (row.state & LVIS_SELECTED));
  }
  SelectObject(dc, old);
  if (!given) EndPaint(hwnd, &ps);
}

// Typing goes to the next row whose text begins with what was typed lately.
void TypeAhead(HWND hwnd, const std::shared_ptr<ListView>& v, char16_t c) {
  const DWORD now = GetTickCount();
  if (now - v->typedAt > kTypeAheadPause) v->typed.clear();
  v->typedAt = now;
  v->typed += c;
  const std::u16string wanted = Folded(v->typed);
  const int count = int(v->rows.size());
  const int current = Focused(*v);
  // A first letter moves on from the current row; a longer beginning may stay on it.
  const int from = std::max(current, 0) + (v->typed.size() == 1 && current >= 0 ? 1 : 0);
  for (int step = 0; step < count; ++step) {
    const int i = (from + step) % count;
    if (Folded(v->rows[size_t(i)].texts[0]).rfind(wanted, 0) == 0) {
      Choose(hwnd, v, i);
      return;
    }
  }
}

void KeyDown(HWND hwnd, const std::shared_ptr<ListView>& v, WPARAM key) {
  const int count = int(v->rows.size());
  if (count == 0) return;
  const int current = Focused(*v), page = VisibleRows(hwnd, *v);
  int target = current;
  switch (key) {
    case VK_UP: target = current - 1; break;
    case VK_DOWN: target = current + 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_PRIOR: target = current - page; break;
    case VK_NEXT: target = current + page; break;
    default: return;
  }
  Choose(hwnd, v, std::clamp(target, 0, count - 1));
}

LRESULT Mouse(HWND hwnd, const std::shared_ptr<ListView>& v, UINT msg, LPARAM lParam) {
  SetFocus(hwnd);
  const int height = RowHeight(hwnd, *v);
  const int y = GET_Y_LPARAM(lParam);
  if (y < height) return 0;  // the headings, which do not sort here
  const int index = v->top + (y - height) / height;
  if (index < int(v->rows.size())) Choose(hwnd, v, index);
  if (msg == WM_LBUTTONDBLCLK && GetParent(hwnd)) {
    NMHDR click{hwnd, UINT_PTR(GetDlgCtrlID(hwnd)), NM_DBLCLK};
    SendMessageW(GetParent(hwnd), WM_NOTIFY, click.idFrom, reinterpret_cast<LPARAM>(&click));
  }
  return 0;
}

LRESULT ItemMessage(HWND hwnd, const std::shared_ptr<ListView>& v, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* item = reinterpret_cast<LVITEMW*>(lParam);
  switch (msg) {
    case LVM_INSERTITEMW: return item ? Insert(hwnd, *v, *item) : -1;
    case LVM_GETITEMW: return GetItem(*v, item);
    case LVM_SETITEMW: return SetItem(hwnd, v, item);
    case LVM_SETITEMTEXTW:
      if (!item) return FALSE;
      item->iItem = int(wParam);
      item->mask = LVIF_TEXT;
      return SetItem(hwnd, v, item);
    case LVM_GETITEMTEXTW:
      if (!item || wParam >= v->rows.size()) return 0;
      return GiveText(TextAt(v->rows[wParam], item->iSubItem), *item);
    case LVM_SETITEMSTATE:
      if (!item || (int(wParam) >= int(v->rows.size()))) return FALSE;
      SetState(hwnd, v, int(wParam), item->state, item->stateMask);
      return TRUE;
    case LVM_GETITEMSTATE: return wParam < v->rows.size() ? LRESULT(v->rows[wParam].state & UINT(lParam)) : 0;
    case LVM_GETNEXTITEM: return NextItem(*v, int(wParam), UINT(lParam));
    case LVM_GETITEMCOUNT: return LRESULT(v->rows.size());
    case LVM_DELETEITEM:
      if (wParam >= v->rows.size()) return FALSE;
      v->rows.erase(v->rows.begin() + long(wParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case LVM_DELETEALLITEMS:
      v->rows.clear();
      v->top = 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case LVM_ENSUREVISIBLE:
      if (wParam < v->rows.size()) EnsureVisible(hwnd, *v, int(wParam));
      return TRUE;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT ListViewMessage(HWND hwnd, const std::shared_ptr<ListView>& v, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, *v, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      v->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(v->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      v->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return Mouse(hwnd, v, msg, lParam);
    case WM_KEYDOWN: KeyDown(hwnd, v, wParam); return 0;
    case WM_CHAR:
      if (wParam >= 0x20) TypeAhead(hwnd, v, char16_t(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      const int shown = VisibleRows(hwnd, *v);
      v->top = std::clamp(v->top - short(HIWORD(wParam)) / 40, 0, std::max(0, int(v->rows.size()) - shown));
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case LVM_INSERTCOLUMNW: {
      const auto* column = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!column) return -1;
      const int at = std::clamp(int(wParam), 0, int(v->columns.size()));
      Column made;
      if ((column->mask & LVCF_TEXT) && column->pszText) made.text = column->pszText;
      if (column->mask & LVCF_WIDTH) made.width = column->cx;
      v->columns.insert(v->columns.begin() + at, std::move(made));
      InvalidateRect(hwnd, nullptr, FALSE);
      return at;
    }
    case LVM_GETCOLUMNWIDTH: return wParam < v->columns.size() ? v->columns[wParam].width : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD before = v->extended, mask = wParam ? DWORD(wParam) : ~DWORD(0);
      v->extended = (v->extended & ~mask) | (DWORD(lParam) & mask);
      return before;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return v->extended;
    default: return ItemMessage(hwnd, v, msg, wParam, lParam);
  }
}

const bool g_listViewInstalled = InstallControlModel(WC_LISTVIEWW, &ModelProc<ListView, &ListViewMessage>);

}  // namespace

}  // namespace tw::user
