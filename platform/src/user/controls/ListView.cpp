// The list view model in its report view: columns with headings, rows of texts with an item
// value and a state, kept sorted by their first text when the style asks; a click or the arrow
// keys choose a row (Ctrl and Shift add to the choice unless LVS_SINGLESEL), typing a row's
// beginning goes to it, and every change of a row's state is told to the parent with
// LVN_ITEMCHANGED. An owner-data list keeps only the rows' states and asks its parent for their
// texts; an owner-draw list has its parent paint each row. Runs on the thread that owns the
// window.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "commctrl/ControlModels.h"
#include "platform/commctrl.h"
#include "platform/commctrl/header.h"
#include "platform/commctrl/listview.h"
#include "platform/gdi.h"
#include "user/controls/ControlState.h"
#include "user/controls/Controls.h"

namespace tw::user {

namespace {

constexpr DWORD kTypeAheadPause = 1000;  // milliseconds between letters that still extend a search
constexpr LONG kDragDistance = 4;         // the system's drag rectangle, SM_CXDRAG and SM_CYDRAG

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
  int anchor = -1;  // where a Shift click's range begins
  // The press of the left button on a row, until it is let go or becomes a drag.
  int pressed = -1;
  POINT pressedAt{};
  bool pressedChosen = false;  // the row was chosen already: the choice narrows at the release
  HWND header = nullptr;  // the report view's headings, whose widths are the columns'
  int itemHeight = 0;     // an owner-draw list's row height as its parent measured it
};

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }
bool OwnerData(HWND hwnd) { return (StyleOf(hwnd) & LVS_OWNERDATA) != 0; }

LRESULT SendNotify(HWND hwnd, NMHDR& header, UINT code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  header.hwndFrom = hwnd;
  header.idFrom = UINT_PTR(GetDlgCtrlID(hwnd));
  header.code = code;
  return SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

int RowHeight(HWND hwnd, const ListView& v) {
  return v.itemHeight > 0 ? v.itemHeight : std::max<int>(ControlFontHeight(hwnd, v.font) + 4, 12);
}

// An owner-draw list asks its parent for the rows' height when it is made and when its font
// changes; an answer of 0 keeps the font's.
void MeasureRows(HWND hwnd, ListView& v) {
  HWND parent = GetParent(hwnd);
  if (!(StyleOf(hwnd) & LVS_OWNERDRAWFIXED) || !parent) return;
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_LISTVIEW;
  measure.CtlID = UINT(GetDlgCtrlID(hwnd));
  measure.itemHeight = UINT(std::max<int>(ControlFontHeight(hwnd, v.font) + 4, 12));
  SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
  v.itemHeight = int(measure.itemHeight);
}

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

// A row's text in a column: an owner-data list asks its parent each time.
std::u16string TextOf(HWND hwnd, const ListView& v, int index, int column) {
  if (index < 0 || index >= int(v.rows.size())) return {};
  if (!OwnerData(hwnd)) return TextAt(v.rows[size_t(index)], column);
  char16_t buffer[MAX_PATH] = {};
  NMLVDISPINFOW info{};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = index;
  info.item.iSubItem = column;
  info.item.pszText = buffer;
  info.item.cchTextMax = MAX_PATH;
  SendNotify(hwnd, info.hdr, LVN_GETDISPINFOW);
  return info.item.pszText ? std::u16string(info.item.pszText) : std::u16string();
}

void Notify(HWND hwnd, int index, UINT oldState, UINT newState, LPARAM param) {
  NMLISTVIEW change{};
  change.iItem = index;
  change.uNewState = newState;
  change.uOldState = oldState;
  change.uChanged = LVIF_STATE;
  change.lParam = param;
  SendNotify(hwnd, change.hdr, LVN_ITEMCHANGED);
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

// The row alone is chosen and has the focus; the rows chosen before let go first.
void Choose(HWND hwnd, const std::shared_ptr<ListView>& v, int index) {
  if (index < 0 || index >= int(v->rows.size())) return;
  EnsureVisible(hwnd, *v, index);
  v->anchor = index;
  if (!(StyleOf(hwnd) & LVS_SINGLESEL)) {
    for (int i = 0; i < int(v->rows.size()); ++i)
      if (i != index && (v->rows[size_t(i)].state & LVIS_SELECTED)) SetState(hwnd, v, i, 0, LVIS_SELECTED);
  }
  SetState(hwnd, v, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int Focused(const ListView& v) {
  for (size_t i = 0; i < v.rows.size(); ++i)
    if (v.rows[i].state & LVIS_FOCUSED) return int(i);
  return -1;
}

int Insert(HWND hwnd, ListView& v, const LVITEMW& item) {
  if (OwnerData(hwnd)) return -1;  // its rows are counted, never inserted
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

LRESULT GetItem(HWND hwnd, const ListView& v, LVITEMW* item) {
  if (!item || item->iItem < 0 || item->iItem >= int(v.rows.size())) return FALSE;
  if (item->mask & LVIF_TEXT) GiveText(TextOf(hwnd, v, item->iItem, item->iSubItem), *item);
  const Row& row = v.rows[size_t(item->iItem)];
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

void DrawRow(HWND hwnd, HDC dc, const ListView& v, int index, RECT line, bool chosen) {
  if (chosen) FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetTextColor(dc, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  int left = line.left;
  for (size_t c = 0; c < std::max<size_t>(v.columns.size(), 1); ++c) {
    const int width = c < v.columns.size() ? v.columns[c].width : line.right - line.left;
    RECT cell{left + 4, line.top, left + width - 2, line.bottom};
    if (width > 0) {
      const std::u16string text = TextOf(hwnd, v, index, int(c));
      DrawTextW(dc, text.c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    left += width;
  }
}

// The parent paints the whole row on the list's DC.
void OwnerDrawRow(HWND hwnd, HDC dc, const ListView& v, int index, RECT line) {
  const Row& row = v.rows[size_t(index)];
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_LISTVIEW;
  draw.CtlID = UINT(GetDlgCtrlID(hwnd));
  draw.itemID = UINT(index);
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = ((row.state & LVIS_SELECTED) ? ODS_SELECTED : 0) | ((row.state & LVIS_FOCUSED) && v.focused ? ODS_FOCUS : 0);
  draw.hwndItem = hwnd;
  draw.hDC = dc;
  draw.rcItem = line;
  draw.itemData = ULONG_PTR(row.param);
  if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
}

void Paint(HWND hwnd, const ListView& v, HDC given) {
  PAINTSTRUCT ps{};
  HDC dc = given ? given : BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT r{};
  GetClientRect(hwnd, &r);
  // The headings are the header's to paint: the list leaves their place alone.
  if (v.header && IsWindowVisible(v.header)) {
    RECT headings{};
    GetWindowRect(v.header, &headings);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&headings), 2);
    ExcludeClipRect(dc, headings.left, headings.top, headings.right, headings.bottom);
  }
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old = SelectObject(dc, v.font ? v.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const int height = RowHeight(hwnd, v);
  RECT heading{r.left, r.top, r.right, r.top + height};
  FillRect(dc, &heading, GetSysColorBrush(COLOR_3DFACE));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int left = r.left;
  // The header control draws the headings over their place; without one the list does.
  static const std::vector<Column> kDrawnByTheHeader;
  for (const Column& column : v.header ? kDrawnByTheHeader : v.columns) {
    RECT cell{left + 4, heading.top, left + column.width - 2, heading.bottom};
    if (column.width > 0) DrawTextW(dc, column.text.c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    left += column.width;
    RECT edge{left - 1, heading.top + 2, left, heading.bottom - 2};
    if (column.width > 0) FillRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  const bool showChosen = v.focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS);
  const bool ownerDraw = (StyleOf(hwnd) & LVS_OWNERDRAWFIXED) != 0;
  // The parent may change the rows while it paints one: the count is looked at again each time.
  for (int i = v.top, y = heading.bottom; i < int(v.rows.size()) && y < r.bottom; ++i, y += height) {
    const RECT line{r.left, y, r.right, y + height};
    if (ownerDraw) OwnerDrawRow(hwnd, dc, v, i, line);
    else DrawRow(hwnd, dc, v, i, line, showChosen && (v.rows[size_t(i)].state & LVIS_SELECTED));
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
    if (Folded(TextOf(hwnd, *v, i, 0)).rfind(wanted, 0) == 0) {
      Choose(hwnd, v, i);
      return;
    }
  }
}

void KeyDown(HWND hwnd, const std::shared_ptr<ListView>& v, WPARAM key) {
  NMLVKEYDOWN down{};
  down.wVKey = WORD(key);
  SendNotify(hwnd, down.hdr, LVN_KEYDOWN);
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

int ColumnsWidth(const ListView& v) {
  int width = 0;
  for (const Column& column : v.columns) width += column.width;
  return width;
}

// A row's rectangle in the client area (it may lie outside it); its label is its first column.
RECT ItemRect(HWND hwnd, const ListView& v, int index, int code) {
  const int height = RowHeight(hwnd, v);
  const int top = height + (index - v.top) * height;
  RECT client{};
  GetClientRect(hwnd, &client);
  const int right = v.columns.empty() ? client.right : ColumnsWidth(v);
  if (code == LVIR_LABEL && !v.columns.empty()) return RECT{0, top, v.columns[0].width, top + height};
  return RECT{0, top, right, top + height};
}

// The row and column under a client point; the row is -1 off the rows.
LRESULT HitTest(HWND hwnd, const ListView& v, LVHITTESTINFO& hit) {
  const int height = RowHeight(hwnd, v);
  hit.iItem = -1;
  hit.iSubItem = 0;
  hit.flags = 0;
  RECT client{};
  GetClientRect(hwnd, &client);
  if (hit.pt.y < height) hit.flags |= LVHT_ABOVE;
  if (hit.pt.y >= client.bottom) hit.flags |= LVHT_BELOW;
  if (hit.pt.x < 0) hit.flags |= LVHT_TOLEFT;
  const int width = v.columns.empty() ? client.right : ColumnsWidth(v);
  if (hit.pt.x >= width) hit.flags |= LVHT_TORIGHT;
  const int index = hit.pt.y < height ? -1 : v.top + (hit.pt.y - height) / height;
  if (hit.flags || index < 0 || index >= int(v.rows.size())) {
    hit.flags = hit.flags ? hit.flags : LVHT_NOWHERE;
    return -1;
  }
  for (int left = 0, c = 0; c < int(v.columns.size()); left += v.columns[size_t(c)].width, ++c)
    if (hit.pt.x >= left && hit.pt.x < left + v.columns[size_t(c)].width) hit.iSubItem = c;
  hit.iItem = index;
  hit.flags = LVHT_ONITEMLABEL;
  return index;
}

// Ctrl turns one row's choice over, Shift chooses the rows from the anchor on; a press on a row
// already chosen keeps the choice for a drag and narrows it to the row at the release.
void Press(HWND hwnd, const std::shared_ptr<ListView>& v, int index, WPARAM keys) {
  const bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
  if (index < 0) {
    if (!single) SetState(hwnd, v, -1, 0, LVIS_SELECTED);
    return;
  }
  if (!single && (keys & MK_SHIFT) && v->anchor >= 0 && v->anchor < int(v->rows.size())) {
    const int from = std::min(v->anchor, index), to = std::max(v->anchor, index);
    for (int i = 0; i < int(v->rows.size()); ++i)
      SetState(hwnd, v, i, i >= from && i <= to ? LVIS_SELECTED : 0, LVIS_SELECTED);
    SetState(hwnd, v, index, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (!single && (keys & MK_CONTROL)) {
    SetState(hwnd, v, index, (v->rows[size_t(index)].state ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    v->anchor = index;
  } else if (v->rows[size_t(index)].state & LVIS_SELECTED) {
    v->pressedChosen = true;
    SetState(hwnd, v, index, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    Choose(hwnd, v, index);
  }
}

LRESULT Mouse(HWND hwnd, const std::shared_ptr<ListView>& v, UINT msg, WPARAM wParam, LPARAM lParam) {
  SetFocus(hwnd);
  LVHITTESTINFO hit{};
  hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (hit.pt.y < RowHeight(hwnd, *v)) return 0;  // the headings, which do not sort here
  const int index = int(HitTest(hwnd, *v, hit));
  v->pressedChosen = false;
  Press(hwnd, v, index, wParam);
  v->pressed = msg == WM_LBUTTONDOWN ? index : -1;
  v->pressedAt = hit.pt;
  if (v->pressed >= 0) SetCapture(hwnd);
  if (msg == WM_LBUTTONDBLCLK) {
    NMHDR click{};
    SendNotify(hwnd, click, NM_DBLCLK);
  }
  return 0;
}

// Moving the pressed button far enough starts a drag, which the parent carries out.
void MouseMove(HWND hwnd, const std::shared_ptr<ListView>& v, WPARAM keys, LPARAM lParam) {
  if (v->pressed < 0 || !(keys & MK_LBUTTON)) return;
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (std::abs(at.x - v->pressedAt.x) <= kDragDistance && std::abs(at.y - v->pressedAt.y) <= kDragDistance) return;
  NMLISTVIEW drag{};
  drag.iItem = v->pressed;
  drag.ptAction = v->pressedAt;
  drag.lParam = v->rows[size_t(v->pressed)].param;
  v->pressed = -1;
  v->pressedChosen = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  SendNotify(hwnd, drag.hdr, LVN_BEGINDRAG);
}

void Release(HWND hwnd, const std::shared_ptr<ListView>& v) {
  const int pressed = v->pressed;
  v->pressed = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (pressed >= 0 && v->pressedChosen && pressed < int(v->rows.size())) Choose(hwnd, v, pressed);
  v->pressedChosen = false;
}

// The rows of an owner-data list are only counted: the states of the rows kept stay.
void SetItemCount(HWND hwnd, ListView& v, WPARAM count) {
  v.rows.resize(std::min<size_t>(count, 100000000));
  if (v.anchor >= int(v.rows.size())) v.anchor = -1;
  if (v.pressed >= int(v.rows.size())) v.pressed = -1;
  v.top = std::clamp(v.top, 0, std::max(0, int(v.rows.size()) - VisibleRows(hwnd, v)));
  InvalidateRect(hwnd, nullptr, FALSE);
}

void PlaceHeader(HWND hwnd, const ListView& v) {
  RECT client{};
  GetClientRect(hwnd, &client);
  MoveWindow(v.header, 0, 0, client.right, RowHeight(hwnd, v), TRUE);
}

// The widest text of the column among the rows shown, with room beside it.
int WidestShown(HWND hwnd, const ListView& v, int column) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, v.font ? v.font : GetStockObject(DEFAULT_GUI_FONT));
  int widest = 0;
  const int last = std::min(int(v.rows.size()), v.top + VisibleRows(hwnd, v));
  for (int i = v.top; i < last; ++i) {
    const std::u16string text = TextOf(hwnd, v, i, column);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    widest = std::max(widest, int(size.cx) + 12);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return widest;
}

// What the header tells the list: a width that changed becomes the column's; the list's parent
// hears every notice after the list, and a double click on an edge that the parent leaves alone
// fits the column to its shown rows.
LRESULT HeaderNotice(HWND hwnd, const std::shared_ptr<ListView>& v, LPARAM lParam) {
  auto* note = reinterpret_cast<NMHEADERW*>(lParam);
  if (!note || note->hdr.hwndFrom != v->header) return 0;
  if (note->hdr.code == HDN_ITEMCHANGEDW && note->pitem && (note->pitem->mask & HDI_WIDTH) && note->iItem >= 0 &&
      note->iItem < int(v->columns.size())) {
    v->columns[size_t(note->iItem)].width = note->pitem->cxy;
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  HWND parent = GetParent(hwnd);
  const LRESULT answer = parent ? SendMessageW(parent, WM_NOTIFY, note->hdr.idFrom, lParam) : 0;
  if (note->hdr.code == HDN_DIVIDERDBLCLICKW && !answer && note->iItem >= 0 && note->iItem < int(v->columns.size())) {
    HDITEMW width{};
    width.mask = HDI_WIDTH;
    width.cxy = WidestShown(hwnd, *v, note->iItem);
    SendMessageW(v->header, HDM_SETITEMW, WPARAM(note->iItem), reinterpret_cast<LPARAM>(&width));
  }
  return answer;
}

// The columns, kept by the header control in the report view.
LRESULT ColumnMessage(HWND hwnd, const std::shared_ptr<ListView>& v, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      MeasureRows(hwnd, *v);
      if ((StyleOf(hwnd) & LVS_TYPEMASK) == LVS_REPORT && !(StyleOf(hwnd) & LVS_NOCOLUMNHEADER)) {
        v->header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hwnd, nullptr, nullptr, nullptr);
        if (v->header) PlaceHeader(hwnd, *v);
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SIZE:
      if (v->header) PlaceHeader(hwnd, *v);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NOTIFY: return HeaderNotice(hwnd, v, lParam);
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(v->header);
    case LVM_INSERTCOLUMNW: {
      const auto* column = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!column) return -1;
      const int at = std::clamp(int(wParam), 0, int(v->columns.size()));
      Column made;
      if ((column->mask & LVCF_TEXT) && column->pszText) made.text = column->pszText;
      if (column->mask & LVCF_WIDTH) made.width = column->cx;
      v->columns.insert(v->columns.begin() + at, made);
      if (v->header) {
        HDITEMW heading{};
        heading.mask = HDI_TEXT | HDI_WIDTH;
        heading.pszText = made.text.data();
        heading.cxy = made.width;
        SendMessageW(v->header, HDM_INSERTITEMW, WPARAM(at), reinterpret_cast<LPARAM>(&heading));
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return at;
    }
    case LVM_GETCOLUMNWIDTH: return wParam < v->columns.size() ? v->columns[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (wParam >= v->columns.size()) return FALSE;
      const int width = std::max(0, int(short(LOWORD(lParam))));
      v->columns[wParam].width = width;
      if (v->header) {
        HDITEMW heading{};
        heading.mask = HDI_WIDTH;
        heading.cxy = width;
        SendMessageW(v->header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&heading));
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The messages of rows as places on the screen, and of an owner-data list's count.
LRESULT RowMessage(HWND hwnd, const std::shared_ptr<ListView>& v, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case LVM_SETITEMCOUNT:
      if (!OwnerData(hwnd)) return FALSE;
      SetItemCount(hwnd, *v, wParam);
      return TRUE;
    case LVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || wParam >= v->rows.size()) return FALSE;
      *rect = ItemRect(hwnd, *v, int(wParam), rect->left);
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
      return hit ? HitTest(hwnd, *v, *hit) : -1;
    }
    case LVM_GETTOPINDEX: return v->top;
    case LVM_GETCOUNTPERPAGE: return VisibleRows(hwnd, *v);
    case LVM_REDRAWITEMS: InvalidateRect(hwnd, nullptr, FALSE); return TRUE;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT ItemMessage(HWND hwnd, const std::shared_ptr<ListView>& v, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* item = reinterpret_cast<LVITEMW*>(lParam);
  switch (msg) {
    case LVM_INSERTITEMW: return item ? Insert(hwnd, *v, *item) : -1;
    case LVM_GETITEMW: return GetItem(hwnd, *v, item);
    case LVM_SETITEMW: return SetItem(hwnd, v, item);
    case LVM_SETITEMTEXTW:
      if (!item) return FALSE;
      item->iItem = int(wParam);
      item->mask = LVIF_TEXT;
      return SetItem(hwnd, v, item);
    case LVM_GETITEMTEXTW:
      if (!item || wParam >= v->rows.size()) return 0;
      return GiveText(TextOf(hwnd, *v, int(wParam), item->iSubItem), *item);
    case LVM_SETITEMSTATE:
      if (!item || (int(wParam) >= int(v->rows.size()))) return FALSE;
      SetState(hwnd, v, int(wParam), item->state, item->stateMask);
      if (int(wParam) >= 0 && (item->state & item->stateMask & LVIS_SELECTED)) v->anchor = int(wParam);
      return TRUE;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(v->rows.begin(), v->rows.end(), [](const Row& row) { return (row.state & LVIS_SELECTED) != 0; });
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
    default: return RowMessage(hwnd, v, msg, wParam, lParam);
  }
}

LRESULT ListViewMessage(HWND hwnd, const std::shared_ptr<ListView>& v, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, *v, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      v->font = reinterpret_cast<HFONT>(wParam);
      MeasureRows(hwnd, *v);
      if (v->header) {
        // The headings take the rows' font and height.
        SendMessageW(v->header, WM_SETFONT, wParam, lParam);
        PlaceHeader(hwnd, *v);
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(v->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      v->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: return Mouse(hwnd, v, msg, wParam, lParam);
    case WM_RBUTTONUP: {
      // The right button chose the row under it (keeping a choice it is part of); the parent
      // hears of the click, where it shows its menu.
      v->pressedChosen = false;
      NMLISTVIEW click{};
      LVHITTESTINFO hit{};
      hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      click.iItem = int(HitTest(hwnd, *v, hit));
      click.iSubItem = hit.iSubItem;
      click.ptAction = hit.pt;
      SendNotify(hwnd, click.hdr, NM_RCLICK);
      return 0;
    }
    case WM_MOUSEMOVE: MouseMove(hwnd, v, wParam, lParam); return 0;
    case WM_LBUTTONUP: Release(hwnd, v); return 0;
    case WM_CAPTURECHANGED: v->pressed = -1; return 0;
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
    case WM_CREATE:
    case WM_SIZE:
    case WM_NOTIFY:
    case LVM_INSERTCOLUMNW:
    case LVM_GETCOLUMNWIDTH:
    case LVM_SETCOLUMNWIDTH:
    case LVM_GETHEADER: return ColumnMessage(hwnd, v, msg, wParam, lParam);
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
