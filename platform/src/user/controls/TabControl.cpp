// The tab control model: its tabs' texts and values, the chosen one, the tabs' rectangles along
// the top and the display area under them; a click or Left and Right change the choice after
// asking the parent. Runs on the thread that owns the window.
#include <algorithm>
#include <string>
#include <vector>

#include "commctrl/ControlModels.h"
#include "platform/commctrl/tab.h"
#include "platform/gdi.h"
#include "platform/gdi/draw_extras.h"
#include "platform/user/window_extras.h"
#include "user/controls/ControlState.h"
#include "user/controls/Controls.h"

namespace tw::user {

namespace {

constexpr int kTabPadding = 6;  // pixels either side of a tab's text
constexpr int kBorder = 2;      // the display area's raised edge

struct Tab {
  std::u16string text;
  LPARAM param = 0;
};
// State of one tab control. selected is -1 when no tab is chosen, otherwise an index into tabs;
// inserting and deleting tabs must adjust it.
struct TabControl {
  std::vector<Tab> tabs;
  int selected = -1;
  HFONT font = nullptr;
  bool focused = false;
};

// Bottom edge of the row of tabs, following the current font. TabRects, AdjustRect and through
// them Paint all build on this value, so the tabs and the display area stay aligned.
int TabHeight(HWND hwnd, const TabControl& t) { return ControlFontHeight(hwnd, t.font) + 6; }

// Lays the tabs out afresh on each call, so a changed text or font needs no more than a repaint.
// Texts 40 and 30 pixels wide give tabs from 2 to 54 and from 54 to 96. There is a single row,
// without wrapping or scrolling.
std::vector<RECT> TabRects(HWND hwnd, const TabControl& t) {
  std::vector<RECT> rects;
  const int height = TabHeight(hwnd, t);
  HDC dc = GetDC(hwnd);
  {
    // The inner block ends the font selection before the DC is released.
    SelectedControlFont font(dc, t.font);
    int x = kBorder;
    for (const Tab& tab : t.tabs) {
      SIZE size{};
      GetTextExtentPoint32W(dc, tab.text.c_str(), int(tab.text.size()), &size);
      const int width = size.cx + 2 * kTabPadding;
      rects.push_back(RECT{x, kBorder, x + width, height});
      x += width;
    }
  }
  ReleaseDC(hwnd, dc);
  return rects;
}

// The display area of a window rectangle (larger = false), or the window rectangle around a
// display area (larger = true).
void AdjustRect(HWND hwnd, const TabControl& t, BOOL larger, RECT* r) {
  // With a font height of 16 the tabs end at 22 and top is 24, so a window rectangle of 0, 0, 300,
  // 200 becomes the display area 2, 24, 298, 198. The opposite sign reverses exactly that.
  const int top = TabHeight(hwnd, t) + kBorder;
  const int sign = larger ? -1 : 1;
  r->left += sign * kBorder;
  r->right -= sign * kBorder;
  r->top += sign * top;
  r->bottom -= sign * kBorder;
}

// The windows area draws siblings into one surface without clipping them: with
// WS_CLIPSIBLINGS the control leaves alone what the visible siblings above it cover (a property
// sheet's page in its display area).
void ClipSiblingsAbove(HWND hwnd, HDC dc) {
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_CLIPSIBLINGS)) return;
  // GW_HWNDPREV walks upwards in the Z order, so only windows lying above this one are cut out.
  for (HWND sibling = GetWindow(hwnd, GW_HWNDPREV); sibling; sibling = GetWindow(sibling, GW_HWNDPREV)) {
    if (!IsWindowVisible(sibling)) continue;
    RECT r{};
    GetWindowRect(sibling, &r);
    // Window rectangles are in screen coordinates, the clip region in those of this client area.
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
}

void Paint(HWND hwnd, const TabControl& t, WPARAM given) {
  ControlPaintDc paint(hwnd, given);
  HDC dc = paint.dc();
  if (!dc) return;
  // Must come before the first fill, or the background would be painted over a page lying in the
  // display area.
  ClipSiblingsAbove(hwnd, dc);
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SelectedControlFont font(dc, t.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT area = client;
  AdjustRect(hwnd, t, FALSE, &area);
  // Growing the display area by the border puts the frame's top at the bottom edge of the tabs: 24
  // - 2 = 22 in the example of a 16 pixel font.
  RECT frame{area.left - kBorder, area.top - kBorder, area.right + kBorder, area.bottom + kBorder};
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  const std::vector<RECT> rects = TabRects(hwnd, t);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    RECT r = rects[i];
    const bool chosen = int(i) == t.selected;
    // The chosen tab stands out and joins the area under it.
    if (chosen) {
      // The chosen tab grows by the border to the left, top and right, and by one pixel downwards.
      // Filling that rectangle wipes the frame's top line beneath it, and as no bottom edge is
      // drawn, tab and area look like one surface.
      r = RECT{r.left - kBorder, r.top - kBorder, r.right + kBorder, r.bottom + 1};
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
    DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    RECT text = r;
    DrawTextW(dc, t.tabs[i].text.c_str(), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (chosen && t.focused) {
      InflateRect(&text, -3, -3);
      DrawFocusRect(dc, &text);
    }
  }
}

// Sends a WM_NOTIFY and waits for the answer, so the header can live on the stack. Without a
// parent the answer is 0, which Choose takes as permission.
LRESULT Notify(HWND hwnd, UINT code) {
  NMHDR header{hwnd, UINT_PTR(GetDlgCtrlID(hwnd)), code};
  HWND parent = GetParent(hwnd);
  return parent ? SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

// The user's choice: the parent may refuse it.
void Choose(HWND hwnd, const std::shared_ptr<TabControl>& t, int index) {
  // Indexes out of range are dropped here, so the arrow keys can pass selected - 1 or + 1
  // unchecked: Left on the first tab gives -1 and does nothing, and Right with no choice gives 0
  // and picks the first tab.
  if (index < 0 || index >= int(t->tabs.size()) || index == t->selected) return;
  // The order matters to the parent: during TCN_SELCHANGING TCM_GETCURSEL still gives the old tab,
  // during TCN_SELCHANGE the new one. A nonzero answer to the first ends the change before
  // anything is altered.
  if (Notify(hwnd, TCN_SELCHANGING)) return;
  t->selected = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, TCN_SELCHANGE);
}

// Fills only the fields named in the mask. Text is cut to the caller's buffer and always
// terminated: with cchTextMax 5, "General" comes out as "Gene".
bool CopyOut(const Tab& tab, TCITEMW* item) {
  if (!item) return false;
  if (item->mask & TCIF_TEXT) {
    // A size of 0 or less must stop here, since size - 1 converted to an unsigned count would
    // otherwise be huge.
    if (!item->pszText || item->cchTextMax <= 0) return false;
    const std::size_t n = std::min<std::size_t>(tab.text.size(), std::size_t(item->cchTextMax - 1));
    std::copy_n(tab.text.begin(), n, item->pszText);
    item->pszText[n] = 0;
  }
  if (item->mask & TCIF_PARAM) item->lParam = tab.param;
  return true;
}

// Fields not named in the mask, and a null text, leave the tab as it is, so TCM_SETITEMW can
// change the text without losing the value, and the reverse.
void CopyIn(const TCITEMW& item, Tab* tab) {
  if ((item.mask & TCIF_TEXT) && item.pszText) tab->text = item.pszText;
  if (item.mask & TCIF_PARAM) tab->param = item.lParam;
}

LRESULT TabMessage(HWND hwnd, const std::shared_ptr<TabControl>& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  const int count = int(t->tabs.size());
  const int index = int(wParam);
  switch (msg) {
    // Paint fills the whole client area itself, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, *t, wParam); return 0;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    // Without this the dialog's keyboard handling would use the arrow keys to move the focus and
    // WM_KEYDOWN would not see them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      t->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const std::vector<RECT> rects = TabRects(hwnd, *t);
      for (std::size_t i = 0; i < rects.size(); ++i) {
        if (!PtInRect(&rects[i], p)) continue;
        // The focus is taken before the choice is made, because the parent may move it on while
        // handling TCN_SELCHANGE, as a property sheet does to the new page; taking it afterwards
        // would pull it back.
        if (GetWindowLongW(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
        Choose(hwnd, t, int(i));
        break;
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_LEFT) Choose(hwnd, t, t->selected - 1);
      if (wParam == VK_RIGHT) Choose(hwnd, t, t->selected + 1);
      return 0;
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item || index < 0) return -1;
      Tab tab;
      CopyIn(*item, &tab);
      // An index past the end appends.
      const int at = std::min(index, count);
      t->tabs.insert(t->tabs.begin() + at, std::move(tab));
      // The chosen tab stays chosen when one is inserted before it: selected 1 becomes 2 after an
      // insertion at 0. If nothing was chosen, the first tab becomes the choice, without a notice
      // to the parent.
      if (t->selected >= at) ++t->selected;
      if (t->selected < 0) t->selected = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case TCM_DELETEITEM:
      if (index < 0 || index >= count) return FALSE;
      t->tabs.erase(t->tabs.begin() + index);
      // Deleting the chosen tab leaves no choice and picks no neighbour; deleting one before it
      // shifts the index, so 3 becomes 2 when tab 1 goes.
      if (t->selected == index) t->selected = -1;
      else if (t->selected > index) --t->selected;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      t->tabs.clear();
      t->selected = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMW:
      return index >= 0 && index < count && CopyOut(t->tabs[std::size_t(index)], reinterpret_cast<TCITEMW*>(lParam));
    case TCM_SETITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item || index < 0 || index >= count) return FALSE;
      CopyIn(*item, &t->tabs[std::size_t(index)]);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_GETCURSEL: return t->selected;
    // A choice made by the program: unlike Choose it neither asks nor tells the parent, so a
    // parent may call it from within TCN_SELCHANGE. An index out of range changes nothing and
    // returns -1, which is also the answer when no tab was chosen before.
    case TCM_SETCURSEL: {
      if (index < 0 || index >= count) return -1;
      const int previous = t->selected;
      t->selected = index;
      InvalidateRect(hwnd, nullptr, TRUE);
      return previous;
    }
    case TCM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      const std::vector<RECT> rects = TabRects(hwnd, *t);
      if (!r || index < 0 || index >= count) return FALSE;
      *r = rects[std::size_t(index)];
      return TRUE;
    }
    case TCM_ADJUSTRECT:
      // wParam gives the direction, and the rectangle is changed in place.
      if (auto* r = reinterpret_cast<RECT*>(lParam)) AdjustRect(hwnd, *t, BOOL(wParam), r);
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The initialiser runs at program start, and its call ties the model and TabMessage to the tab
// control's class name.
const bool g_tabControlInstalled = InstallControlModel(WC_TABCONTROLW, &ModelProc<TabControl, &TabMessage>);

}  // namespace

}  // namespace tw::user
