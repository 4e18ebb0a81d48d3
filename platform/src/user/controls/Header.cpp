// The "SysHeader32" model: the headings of a list's columns, their texts and widths, painted as
// a row of flat buttons with an edge between them; a press near a heading's right edge drags the
// edge (HDN_BEGINTRACKW, HDN_TRACKW, HDN_ITEMCHANGEDW, HDN_ENDTRACKW), a double click there asks
// the parent to size the column (HDN_DIVIDERDBLCLICKW), a click on a heading is told with
// HDN_ITEMCLICKW. Runs on the thread that owns the window.
#include <algorithm>
#include <string>
#include <vector>

#include "commctrl/ControlModels.h"
#include "platform/commctrl.h"
#include "platform/commctrl/header.h"
#include "platform/gdi.h"
#include "user/controls/ControlState.h"
#include "user/controls/Controls.h"

namespace tw::user {

namespace {

constexpr int kDividerReach = 4;  // how far either side of an edge a press takes the edge

struct HeaderItem {
  // Empty when the caller gave no text; such a heading still paints its edge and takes clicks.
  std::u16string text;
  int width = 0;
  // The caller's own value: it is stored and handed back through HDI_LPARAM, and painting and hit
  // testing do not look at it.
  LPARAM param = 0;
};
struct Header {
  // Kept in display order from left to right. No left edge is stored: painting, hit testing and
  // HDM_GETITEMRECT add up the widths before a heading, so a changed width moves all those after
  // it.
  std::vector<HeaderItem> items;
  HFONT font = nullptr;
  int tracking = -1;  // the heading whose edge is dragged
  int trackFrom = 0;  // the pointer's x at the press
  int trackWidth = 0;  // the heading's width at the press
  int pressed = -1;   // the heading pressed for a click
};

// Returns the parent's answer, or 0 without a parent, which HDN_BEGINTRACKW takes as leave to
// drag. SendMessageW comes back only when the parent is done, so the note and the caller's data
// can live on the stack.
LRESULT Notify(HWND hwnd, UINT code, int item, HDITEMW* data) {
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  NMHEADERW note{};
  note.hdr.hwndFrom = hwnd;
  note.hdr.idFrom = UINT_PTR(GetDlgCtrlID(hwnd));
  note.hdr.code = code;
  note.iItem = item;
  note.pitem = data;
  return SendMessageW(parent, WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
}

// The heading whose right edge lies within reach of x (the last one when edges meet), else -1.
int DividerAt(const Header& h, int x) {
  // A later match overwrites an earlier one, which lets a heading of width 0 be dragged open
  // again: with widths 50 and 0 both edges lie at 50, and a press at 52 gives heading 1.
  int found = -1;
  for (int i = 0, right = 0; i < int(h.items.size()); ++i) {
    right += h.items[size_t(i)].width;
    if (std::abs(x - right) <= kDividerReach) found = i;
  }
  return found;
}

// The left bound belongs to a heading and the right one does not, so a heading of width 0 is never
// hit. With widths 50 and 30, x = 50 gives 1 and x = 80 gives -1.
int ItemAt(const Header& h, int x) {
  for (int i = 0, left = 0; i < int(h.items.size()); left += h.items[size_t(i)].width, ++i)
    if (x >= left && x < left + h.items[size_t(i)].width) return i;
  return -1;
}

// Does nothing for an unchanged width, so the parent hears of real changes only, nor for an index
// the list no longer has. The width is stored before the parent is told, so a parent that asks for
// it while handling HDN_ITEMCHANGEDW gets the new one.
void SetWidth(HWND hwnd, Header& h, int item, int width) {
  if (item < 0 || item >= int(h.items.size()) || h.items[size_t(item)].width == width) return;
  h.items[size_t(item)].width = width;
  HDITEMW data{};
  data.mask = HDI_WIDTH;
  data.cxy = width;
  Notify(hwnd, HDN_ITEMCHANGEDW, item, &data);
  InvalidateRect(hwnd, nullptr, FALSE);
}

void Paint(HWND hwnd, const Header& h, HDC given) {
  PAINTSTRUCT ps{};
  // A device context given with the message belongs to the sender; BeginPaint and EndPaint are
  // paired only when there is none.
  HDC dc = given ? given : BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT r{};
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  HGDIOBJ old = SelectObject(dc, h.font ? h.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int left = r.left;
  for (size_t i = 0; i < h.items.size(); ++i) {
    const HeaderItem& item = h.items[i];
    if (item.width > 0) {
      if (int(i) == h.pressed) {
        RECT down{left, r.top, left + item.width, r.bottom};
        FillRect(dc, &down, GetSysColorBrush(COLOR_BTNSHADOW));
      }
      // With left = 100 and width = 80 the text gets 106 to 176 and the edge is the one pixel
      // column at 179.
      RECT cell{left + 6, r.top, left + item.width - 4, r.bottom};
      DrawTextW(dc, item.text.c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      RECT edge{left + item.width - 1, r.top + 3, left + item.width, r.bottom - 3};
      FillRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    left += item.width;
  }
  RECT bottom{r.left, r.bottom - 1, r.right, r.bottom};
  FillRect(dc, &bottom, GetSysColorBrush(COLOR_BTNSHADOW));
  // The old font goes back in before the context is let go, so the control's font does not stay
  // selected there.
  SelectObject(dc, old);
  if (!given) EndPaint(hwnd, &ps);
}

LRESULT ItemMessage(HWND hwnd, const std::shared_ptr<Header>& h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<HDITEMW*>(lParam);
  const int index = int(wParam);
  const bool inRange = index >= 0 && index < int(h->items.size());
  switch (msg) {
    case HDM_GETITEMCOUNT: return LRESULT(h->items.size());
    case HDM_INSERTITEMW: {
      if (!data) return -1;
      HeaderItem item;
      if ((data->mask & HDI_TEXT) && data->pszText) item.text = data->pszText;
      // A negative width becomes 0 here and in HDM_SETITEMW, so the running sums of widths never
      // step backwards.
      if (data->mask & HDI_WIDTH) item.width = std::max(0, data->cxy);
      if (data->mask & HDI_LPARAM) item.param = data->lParam;
      // An index outside the list is pulled to its nearest end: with 3 headings, 99 appends at 3
      // and -1 inserts at 0. The caller learns the real place from the result.
      const int at = std::clamp(index, 0, int(h->items.size()));
      h->items.insert(h->items.begin() + at, std::move(item));
      InvalidateRect(hwnd, nullptr, FALSE);
      return at;
    }
    case HDM_DELETEITEM:
      if (!inRange) return FALSE;
      h->items.erase(h->items.begin() + index);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case HDM_GETITEMW: {
      if (!inRange || !data) return FALSE;
      const HeaderItem& item = h->items[size_t(index)];
      if (data->mask & HDI_WIDTH) data->cxy = item.width;
      if (data->mask & HDI_LPARAM) data->lParam = item.param;
      if ((data->mask & HDI_TEXT) && data->pszText && data->cchTextMax > 0) {
        // cchTextMax counts the terminator too: "Total" with room for 4 is copied as "Tot" and a
        // zero.
        const size_t length = std::min(item.text.size(), size_t(data->cchTextMax - 1));
        std::copy_n(item.text.c_str(), length, data->pszText);
        data->pszText[length] = 0;
      }
      return TRUE;
    }
    case HDM_SETITEMW: {
      if (!inRange || !data) return FALSE;
      HeaderItem& item = h->items[size_t(index)];
      if ((data->mask & HDI_TEXT) && data->pszText) item.text = data->pszText;
      if (data->mask & HDI_LPARAM) item.param = data->lParam;
      // The width comes last because SetWidth calls the parent, which may insert or delete
      // headings and so leave the reference to this one dangling.
      if (data->mask & HDI_WIDTH) SetWidth(hwnd, *h, index, std::max(0, data->cxy));
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case HDM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!inRange || !rect) return FALSE;
      RECT client{};
      GetClientRect(hwnd, &client);
      int left = 0;
      for (int i = 0; i < index; ++i) left += h->items[size_t(i)].width;
      *rect = RECT{left, 0, left + h->items[size_t(index)].width, client.bottom};
      return TRUE;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT MouseMessage(HWND hwnd, const std::shared_ptr<Header>& h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The coordinate is signed: while the mouse is captured the pointer can be left of the window,
  // where x is negative.
  const int x = GET_X_LPARAM(lParam);
  switch (msg) {
    case WM_LBUTTONDOWN: {
      // Edges are tried before headings, so a press within reach of an edge never counts as a
      // click on the heading under it.
      const int divider = DividerAt(*h, x);
      if (divider >= 0) {
        HDITEMW data{};
        data.mask = HDI_WIDTH;
        data.cxy = h->items[size_t(divider)].width;
        if (Notify(hwnd, HDN_BEGINTRACKW, divider, &data)) return 0;  // the parent keeps the width
        h->tracking = divider;
        h->trackFrom = x;
        h->trackWidth = h->items[size_t(divider)].width;
      } else {
        h->pressed = ItemAt(*h, x);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      // With the capture the moves and the release arrive here even when the pointer leaves the
      // window.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (h->tracking < 0 || !(wParam & MK_LBUTTON)) return 0;
      HDITEMW data{};
      data.mask = HDI_WIDTH;
      // Reckoned from the values at the press, not from the last move, so the edge stays with the
      // pointer after it was held at 0. Pressed at x = 100 with width 80, a move to 130 gives 110
      // and one to 10 gives 0.
      data.cxy = std::max(0, h->trackWidth + x - h->trackFrom);
      Notify(hwnd, HDN_TRACKW, h->tracking, &data);
      // Takes the width from data again after the call, so a value the parent wrote there during
      // HDN_TRACKW is the one applied.
      SetWidth(hwnd, *h, h->tracking, data.cxy);
      return 0;
    }
    case WM_LBUTTONUP: {
      // Copied before the reset, and before ReleaseCapture, which sends WM_CAPTURECHANGED at once
      // and clears both fields too.
      const int tracking = h->tracking, pressed = h->pressed;
      h->tracking = h->pressed = -1;
      if (GetCapture() == hwnd) ReleaseCapture();
      if (tracking >= 0 && tracking < int(h->items.size())) {
        HDITEMW data{};
        data.mask = HDI_WIDTH;
        data.cxy = h->items[size_t(tracking)].width;
        Notify(hwnd, HDN_ENDTRACKW, tracking, &data);
      } else if (pressed >= 0) {
        InvalidateRect(hwnd, nullptr, FALSE);
        // Only a release over the heading that was pressed is a click; sliding off it first
        // cancels the click.
        if (pressed == ItemAt(*h, x)) Notify(hwnd, HDN_ITEMCLICKW, pressed, nullptr);
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const int divider = DividerAt(*h, x);
      if (divider >= 0) Notify(hwnd, HDN_DIVIDERDBLCLICKW, divider, nullptr);
      return 0;
    }
    // Also comes when another window takes the capture in mid-drag; the width reached so far
    // stays.
    case WM_CAPTURECHANGED:
      h->tracking = h->pressed = -1;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETCURSOR: {
      // WM_SETCURSOR carries no position, so the pointer is read in screen coordinates and
      // converted.
      POINT at{};
      GetCursorPos(&at);
      ScreenToClient(hwnd, &at);
      if (h->tracking < 0 && DividerAt(*h, at.x) < 0) return DefWindowProcW(hwnd, msg, wParam, lParam);
      SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
      return TRUE;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT HeaderMessage(HWND hwnd, const std::shared_ptr<Header>& h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Says the background is done, since Paint fills the whole client area itself; erasing first
    // would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, *h, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETFONT:
      h->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(h->font);
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_CAPTURECHANGED:
    case WM_SETCURSOR: return MouseMessage(hwnd, h, msg, wParam, lParam);
    default: return ItemMessage(hwnd, h, msg, wParam, lParam);
  }
}

// The variable is there for its initialiser, which makes the call during static initialisation.
const bool g_headerInstalled = InstallControlModel(WC_HEADERW, &ModelProc<Header, &HeaderMessage>);

}  // namespace

}  // namespace tw::user
