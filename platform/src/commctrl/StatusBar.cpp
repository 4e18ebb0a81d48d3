// The status bar control model: parts (right edges, texts, kinds, icons), the simple mode, the
// minimum height, sizing along the bottom of the parent, and painting with WM_DRAWITEM for
// owner-drawn parts. Runs on the thread that owns the window.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commctrl/ControlModels.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "user/controls/ControlState.h"

namespace tw::user {

namespace {

// Holds a row of parts plus one separate simple part, and paints either the row or the simple
// part. StatusBarMessage handles the window messages itself and passes the SB_* messages to
// LayoutMessage for geometry and mode, or to PartMessage for text and icons. PartRect computes the
// rectangles for both painting and SB_GETRECT, so what is drawn and what is reported agree. The
// bar's place and height come from the parent's client area through FollowParent, not from the
// size in WM_SIZE.
constexpr int kHorizontalBorder = 0;
constexpr int kVerticalBorder = 2;
constexpr int kGap = 2;  // between two parts
constexpr int kMaxParts = 256;

// One section of the bar. Its left edge is not stored, because PartRect derives it from the part
// before it.
struct Part {
  int right = -1;  // -1: to the right end of the bar
  std::u16string text;
  // Holds the second byte of the wParam of SB_SETTEXTW in place, as in 0x0200 for SBT_POPOUT.
  UINT kind = 0;       // SBT_* flags
  LPARAM data = 0;     // the owner's value of an owner-drawn part
  HICON icon = nullptr;
};

// The parts vector is never empty: it starts with one part that fills the bar, and SB_SETPARTS
// refuses a count of zero. WM_SETTEXT relies on this when it writes to parts[0].
struct StatusBar {
  std::vector<Part> parts{Part{}};
  Part simple;
  bool simpleMode = false;
  int minHeight = 0;
  COLORREF bk = CLR_DEFAULT;
};

std::shared_ptr<StatusBar> BarOf(HWND hwnd) { return ControlState<StatusBar>::Of(hwnd); }

// Only the low byte selects the part, because SB_SETTEXTW carries the kind flags in the byte
// above: 0x0201 means part 1 with SBT_POPOUT. The result is null for an index past the end, and
// the pointer holds only until the parts vector is resized.
Part* PartOf(StatusBar& b, WPARAM index) {
  const UINT i = LOBYTE(index);
  if (i == SB_SIMPLEID) return &b.simple;
  return i < b.parts.size() ? &b.parts[i] : nullptr;
}

// Walks from the first part, since each left edge depends on the right edge before it. With edges
// 100, 200 and -1 in a client area 300 wide, part 1 spans 102 to 200 and part 2 spans 202 to 300.
// In the simple mode the index is ignored and the whole width is returned.
RECT PartRect(HWND hwnd, const StatusBar& b, std::size_t i) {
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT r{0, client.top + kVerticalBorder, 0, client.bottom};
  if (b.simpleMode) return RECT{client.left + kHorizontalBorder, r.top, client.right, r.bottom};
  for (std::size_t k = 0; k <= i && k < b.parts.size(); ++k) {
    r.left = k == 0 ? client.left + kHorizontalBorder : r.right + kGap;
    r.right = b.parts[k].right == -1 ? client.right : b.parts[k].right;
    // An edge that lies left of the part's start gives a part of zero width instead of a negative
    // one.
    if (r.right < r.left) r.right = r.left;
  }
  return r;
}

int BarHeight(HWND hwnd, const StatusBar& b) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // The minimum height applies before the borders are added. A font height of 13 gives max(17,
  // minHeight) + 4, so 21 without a minimum and 34 with a minimum of 30.
  return std::max<int>(tm.tmHeight + 4, b.minHeight) + 2 * kVerticalBorder;
}

// The bar spans the bottom of its parent's client area.
void FollowParent(HWND hwnd, const StatusBar& b) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  RECT pc{};
  GetClientRect(parent, &pc);
  const int height = BarHeight(hwnd, b);
  // This resize can come back as another WM_SIZE. The rectangle depends on the parent and the
  // bar's own height, not on the bar's present size, so the nested call asks for the same one and
  // the exchange settles.
  SetWindowPos(hwnd, nullptr, 0, pc.bottom - height, pc.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The answer of SB_GETTEXTW: the owner's value for an owner-drawn part, otherwise the length in
// the low word and the kind in the high word. Five characters with SBT_POPOUT give 0x02000005.
LRESULT TextAnswer(const Part& p) {
  if (p.kind & SBT_OWNERDRAW) return p.data;
  return MAKELONG(static_cast<WORD>(p.text.size()), static_cast<WORD>(p.kind));
}

// Draws the top and left edges with one pen and the bottom and right edges with the other. Dark on
// the top left looks sunken; SBT_POPOUT swaps the pens and looks raised.
void DrawFrame(HDC dc, const RECT& r, UINT kind) {
  if (kind & SBT_NOBORDERS) return;
  const bool out = kind & SBT_POPOUT;
  HPEN dark = CreatePen(0, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN light = CreatePen(0, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ old = SelectObject(dc, out ? light : dark);
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  // Changing the pen keeps the current position, so the next line goes on from the top right
  // corner.
  SelectObject(dc, out ? dark : light);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left, r.bottom - 1);
  // The pens have to be out of the device context before they are deleted.
  SelectObject(dc, old);
  DeleteObject(dark);
  DeleteObject(light);
}

void DrawPart(HWND hwnd, HDC dc, const Part& p, RECT r, UINT index) {
  DrawFrame(dc, r, p.kind);
  // The content is kept one pixel inside the frame on each side, also when the part has no
  // borders.
  r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  if (p.kind & SBT_OWNERDRAW) {
    DRAWITEMSTRUCT di{};
    di.CtlID = static_cast<UINT>(GetWindowLongPtrW(hwnd, GWLP_ID));
    di.itemID = index;
    di.hwndItem = hwnd;
    di.hDC = dc;
    di.rcItem = r;
    di.itemData = static_cast<ULONG_PTR>(p.data);
    // The parent draws during this call, so the device context and the structure on the stack are
    // still valid for it. For the simple part the itemID is SB_SIMPLEID.
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  r.left += 2;
  if (p.icon) {
    // In a low bar the icon shrinks to the height available and is centred vertically; the text
    // still starts 18 pixels further right, so its position does not depend on the icon's drawn
    // size.
    const int size = std::min<int>(16, r.bottom - r.top);
    DrawIconEx(dc, r.left, r.top + (r.bottom - r.top - size) / 2, p.icon, size, size, 0, nullptr, DI_NORMAL);
    r.left += 16 + 2;
  }
  // Tabs split the text into a left, a centred and a right-aligned piece.
  std::u16string_view rest = p.text;
  // "a\tb\tc" draws a on the left, b in the centre and c on the right, all in the same rectangle.
  // "\tReady" has an empty first piece, so Ready is centred.
  const UINT aligns[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  for (int piece = 0; piece < 3 && !rest.empty(); ++piece) {
    std::size_t tab = (p.kind & SBT_NOTABPARSING) ? std::u16string_view::npos : rest.find(u'\t');
    // The third piece takes everything that is left, including further tabs.
    if (piece == 2) tab = std::u16string_view::npos;
    std::u16string_view text = rest.substr(0, tab);
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &r,
              aligns[piece] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    rest = tab == std::u16string_view::npos ? std::u16string_view() : rest.substr(tab + 1);
  }
}

void Paint(HWND hwnd, HDC given) {
  auto b = BarOf(hwnd);
  PAINTSTRUCT ps{};
  HDC dc = given ? given : BeginPaint(hwnd, &ps);
  if (dc && b) {
    RECT client{};
    GetClientRect(hwnd, &client);
    HBRUSH bk = CreateSolidBrush(b->bk == CLR_DEFAULT ? GetSysColor(COLOR_3DFACE) : b->bk);
    FillRect(dc, &client, bk);
    DeleteObject(bk);
    // A bar that reports no font of its own is drawn in the default GUI font.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // A copy: owner drawing may change the parts.
    const StatusBar snapshot = *b;
    if (snapshot.simpleMode) {
      DrawPart(hwnd, dc, snapshot.simple, PartRect(hwnd, snapshot, 0), SB_SIMPLEID);
    } else {
      for (std::size_t i = 0; i < snapshot.parts.size(); ++i)
        DrawPart(hwnd, dc, snapshot.parts[i], PartRect(hwnd, snapshot, i), static_cast<UINT>(i));
    }
    SelectObject(dc, oldFont);
  }
  if (!given) EndPaint(hwnd, &ps);
}

// The parts, the borders, the minimum height, the simple mode and the part rectangles.
LRESULT LayoutMessage(HWND hwnd, const std::shared_ptr<StatusBar>& b, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case SB_SETPARTS: {
      const auto* edges = reinterpret_cast<const int*>(lParam);
      if (wParam == 0 || wParam > kMaxParts || !edges) return FALSE;
      // Parts that remain keep their text, kind and icon; new ones start blank.
      b->parts.resize(wParam);
      for (std::size_t i = 0; i < wParam; ++i) b->parts[i].right = edges[i];
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* edges = reinterpret_cast<int*>(lParam);
      // Copies no more edges than the caller asked for or the bar has. The return value is the
      // full count either way, so a call with a null array just asks for the number of parts.
      if (edges)
        for (std::size_t i = 0; i < std::min<std::size_t>(wParam, b->parts.size()); ++i) edges[i] = b->parts[i].right;
      return static_cast<LRESULT>(b->parts.size());
    }
    case SB_GETBORDERS: {
      auto* borders = reinterpret_cast<int*>(lParam);
      if (!borders) return FALSE;
      borders[0] = kHorizontalBorder;
      borders[1] = kVerticalBorder;
      borders[2] = kGap;
      return TRUE;
    }
    // Only stores the value; the height changes the next time FollowParent runs, for example on
    // WM_SIZE.
    case SB_SETMINHEIGHT: b->minHeight = static_cast<int>(wParam); return 0;
    case SB_SIMPLE: {
      const bool on = wParam != 0;
      if (on == b->simpleMode) return 0;
      // The mode is stored before the parent is notified, so a handler that asks SB_ISSIMPLE gets
      // the new answer. Setting the mode it already has sends nothing.
      b->simpleMode = on;
      InvalidateRect(hwnd, nullptr, FALSE);
      NMHDR hdr{hwnd, static_cast<UINT_PTR>(GetWindowLongPtrW(hwnd, GWLP_ID)), SBN_SIMPLEMODECHANGE};
      SendMessageW(GetParent(hwnd), WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
      return 0;
    }
    case SB_ISSIMPLE: return b->simpleMode;
    case SB_GETRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // The index matters only outside the simple mode, where PartRect expects an existing part.
      if (!r || (!b->simpleMode && wParam >= b->parts.size())) return FALSE;
      *r = PartRect(hwnd, *b, wParam);
      return TRUE;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A part's text, kind and icon.
LRESULT PartMessage(HWND hwnd, const std::shared_ptr<StatusBar>& b, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case SB_SETTEXTW: {
      Part* p = PartOf(*b, wParam);
      if (!p) return FALSE;
      p->kind = static_cast<UINT>(wParam) & 0xFF00;
      // A part holds either the owner's value or a text. For owner drawing lParam is kept as a
      // plain number and never read as a string.
      if (p->kind & SBT_OWNERDRAW) {
        p->data = lParam;
        p->text.clear();
      } else {
        p->data = 0;
        p->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case SB_GETTEXTW: {
      Part* p = PartOf(*b, wParam);
      if (!p) return 0;
      // The message carries no buffer size, so the caller's buffer must have room for the whole
      // text and its terminator. An owner-drawn part leaves the buffer untouched.
      if (auto* out = reinterpret_cast<LPWSTR>(lParam); out && !(p->kind & SBT_OWNERDRAW)) {
        std::copy(p->text.begin(), p->text.end(), out);
        out[p->text.size()] = 0;
      }
      return TextAnswer(*p);
    }
    case SB_GETTEXTLENGTHW: {
      Part* p = PartOf(*b, wParam);
      return p ? MAKELONG(static_cast<WORD>(p->text.size()), static_cast<WORD>(p->kind)) : 0;
    }
    case SB_SETICON: {
      // An index of -1 also names the simple part. The icon handle is only stored here and not
      // destroyed, neither on replacement nor with the bar, so it stays the caller's to free.
      Part* p = PartOf(*b, wParam == static_cast<WPARAM>(-1) ? SB_SIMPLEID : wParam);
      if (!p) return FALSE;
      p->icon = reinterpret_cast<HICON>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case SB_GETICON: {
      Part* p = PartOf(*b, wParam == static_cast<WPARAM>(-1) ? SB_SIMPLEID : wParam);
      return p ? reinterpret_cast<LRESULT>(p->icon) : 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Cases that end in break go on to DefWindowProcW after the bar has done its own work; the others
// answer the message completely.
LRESULT StatusBarMessage(HWND hwnd, const std::shared_ptr<StatusBar>& b, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      FollowParent(hwnd, *b);
      break;
    case WM_SIZE:
      // The parent forwards its own WM_SIZE; the bar answers by following the parent.
      FollowParent(hwnd, *b);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETTEXT: {
      b->parts[0].text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      // Without this the first part would still be sent to the parent as WM_DRAWITEM and the new
      // text would not appear. The other kind flags stay.
      b->parts[0].kind &= ~SBT_OWNERDRAW;
      InvalidateRect(hwnd, nullptr, FALSE);
      break;
    }
    case SB_SETPARTS:
    case SB_GETPARTS:
    case SB_GETBORDERS:
    case SB_SETMINHEIGHT:
    case SB_SIMPLE:
    case SB_ISSIMPLE:
    case SB_GETRECT: return LayoutMessage(hwnd, b, msg, wParam, lParam);
    case SB_SETTEXTW:
    case SB_GETTEXTW:
    case SB_GETTEXTLENGTHW:
    case SB_SETICON:
    case SB_GETICON: return PartMessage(hwnd, b, msg, wParam, lParam);
    case SB_SETBKCOLOR: {
      const COLORREF old = std::exchange(b->bk, static_cast<COLORREF>(lParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The initializer registers the model under the class name while static objects are set up, so
// nothing has to call into this code first.
const bool g_statusBarInstalled = InstallControlModel(STATUSCLASSNAMEW, &ModelProc<StatusBar, &StatusBarMessage>);

}  // namespace
}  // namespace tw::user
