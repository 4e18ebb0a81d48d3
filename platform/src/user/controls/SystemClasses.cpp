// The system's window classes: the dialog class, the controls of the user area and the
// common-control names (whose models put their procedures in through InstallControlModel),
// registered again for each generation of the platform state.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/icon.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/nonclient.h"
#include "user/controls/ControlState.h"
#include "user/controls/Controls.h"
#include "user/dialogs/Dialogs.h"
#include "user/windows/UserState.h"

namespace tw::user {
namespace {

std::uint64_t g_systemClassesGeneration = 0;  // under UserLock()

LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

// The frames and rectangles of a static: etched lines and frames, filled and framed rectangles
// in the system's dark, grey and light colours. False for a kind that is none of these.
bool DrawStaticShape(HDC dc, RECT rect, LONG_PTR kind) {
  switch (kind) {
    case SS_ETCHEDHORZ: rect.bottom = rect.top + 2; DrawEdge(dc, &rect, EDGE_ETCHED, BF_TOP | BF_BOTTOM); return true;
    case SS_ETCHEDVERT: rect.right = rect.left + 2; DrawEdge(dc, &rect, EDGE_ETCHED, BF_LEFT | BF_RIGHT); return true;
    case SS_ETCHEDFRAME: DrawEdge(dc, &rect, EDGE_ETCHED, BF_RECT); return true;
    case SS_BLACKRECT: FillRect(dc, &rect, GetSysColorBrush(COLOR_3DDKSHADOW)); return true;
    case SS_GRAYRECT: FillRect(dc, &rect, GetSysColorBrush(COLOR_3DSHADOW)); return true;
    case SS_WHITERECT: FillRect(dc, &rect, GetSysColorBrush(COLOR_3DHIGHLIGHT)); return true;
    case SS_BLACKFRAME: FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DDKSHADOW)); return true;
    case SS_GRAYFRAME: FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DSHADOW)); return true;
    case SS_WHITEFRAME: FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DHIGHLIGHT)); return true;
    default: return false;
  }
}

// Text statics draw their text on the brush their parent chooses: word wrapped (SS_LEFT,
// SS_CENTER, SS_RIGHT), on one line (SS_SIMPLE, SS_LEFTNOWORDWRAP, or centred vertically with
// SS_CENTERIMAGE), grey while disabled; the frame and rectangle kinds draw their shape; the
// others keep the default painting.
// The icon an SS_ICON static shows; the caller keeps it alive.
struct StaticModel {
  HICON icon = nullptr;
};

// The icon of an SS_ICON static, drawn at its top left at the icon's own size; and the click of an
// SS_NOTIFY static, which reaches the parent as STN_CLICKED.
std::optional<LRESULT> StaticIconOrClick(HWND hwnd, UINT msg, WPARAM wParam, LONG_PTR style) {
  switch (msg) {
    case STM_SETICON: {
      HICON previous = nullptr;
      ControlState<StaticModel>::UseLocked(hwnd, [&](StaticModel& m) {
        previous = m.icon;
        m.icon = reinterpret_cast<HICON>(wParam);
      });
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETICON: {
      HICON icon = nullptr;
      ControlState<StaticModel>::UseLocked(hwnd, [&](const StaticModel& m) { icon = m.icon; });
      return reinterpret_cast<LRESULT>(icon);
    }
    case WM_LBUTTONUP:
      if (!(style & SS_NOTIFY)) return std::nullopt;
      NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_PAINT: {
      if ((style & SS_TYPEMASK) != SS_ICON) return std::nullopt;
      HICON icon = nullptr;
      ControlState<StaticModel>::UseLocked(hwnd, [&](const StaticModel& m) { icon = m.icon; });
      ControlPaintDc paint(hwnd, wParam);
      if (paint.dc() && icon) DrawIconEx(paint.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
      return 0;
    }
    default: return std::nullopt;
  }
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (auto answer = StaticIconOrClick(hwnd, msg, wParam, GetWindowLongPtrW(hwnd, GWL_STYLE))) return *answer;
  if (msg == WM_SETTEXT || msg == WM_ENABLE) {
    const LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return r;
  }
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const LONG_PTR kind = style & SS_TYPEMASK;
  const bool text = kind <= SS_RIGHT || kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP;
  const bool shape = (kind >= SS_BLACKRECT && kind <= SS_WHITEFRAME) || (kind >= SS_ETCHEDHORZ && kind <= SS_ETCHEDFRAME);
  if (msg != WM_PAINT || (!text && !shape)) return DefWindowProcW(hwnd, msg, wParam, lParam);
  ControlPaintDc paint(hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return 0;
  RECT rect{};
  GetClientRect(hwnd, &rect);
  if (!text) {
    DrawStaticShape(dc, rect, kind);
    return 0;
  }
  FillRect(dc, &rect, ControlBackground(hwnd, dc, WM_CTLCOLORSTATIC));
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  std::vector<WCHAR> chars(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1);
  GetWindowTextW(hwnd, chars.data(), static_cast<int>(chars.size()));
  SelectedControlFont font(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  UINT format = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  if (style & SS_CENTERIMAGE) format |= DT_SINGLELINE | DT_VCENTER;
  else if (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE;
  else format |= DT_WORDBREAK;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  DrawTextW(dc, chars.data(), -1, &rect, format);
  return 0;
}

// The size box's grip: three pairs of light and dark diagonals towards the bottom right corner.
void PaintSizeGrip(HWND hwnd, WPARAM given) {
  ControlPaintDc paint(hwnd, given);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHIGHLIGHT)), dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
  HGDIOBJ before = SelectObject(dc, dark);
  for (int step = 4; step <= 12; step += 4) {
    for (int line = 0; line < 2; ++line) {
      SelectObject(dc, line ? light : dark);
      const int offset = step - line;
      MoveToEx(dc, client.right - offset, client.bottom - 1, nullptr);
      LineTo(dc, client.right, client.bottom - 1 - offset);
    }
  }
  SelectObject(dc, before);
  DeleteObject(light);
  DeleteObject(dark);
}

// Of the scroll bar class only the size box acts: a press on it sizes the top-level window by
// its bottom right corner, as a press on that corner of the frame does.
LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & (SBS_SIZEBOX | SBS_SIZEGRIP))) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT: PaintSizeGrip(hwnd, wParam); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR: SetCursor(LoadCursorW(nullptr, IDC_SIZENWSE)); return TRUE;
    case WM_LBUTTONDOWN: {
      HWND root = GetAncestor(hwnd, GA_ROOT);
      if (!root || IsZoomed(root)) return 0;
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &at);
      SendMessageW(root, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, MAKELPARAM(at.x, at.y));
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterSystemClasses() {
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (g_systemClassesGeneration == S().generation) return;
    g_systemClassesGeneration = S().generation;
  }
  struct Def {
    const char16_t* name;
    WNDPROC proc;
  };
  static const Def defs[] = {
      {u"#32770", &DialogBoxProc},       {u"Button", &ButtonProc},       {u"Static", &StaticProc},
      {u"Edit", &EditProc},              {u"ListBox", &ListBoxProc},     {u"ComboBox", &ComboBoxProc},
      {u"ScrollBar", &ScrollBarProc},      {u"SysListView32", &ControlProc}, {u"SysTreeView32", &ControlProc},
      {u"SysTabControl32", &ControlProc}, {u"msctls_progress32", &ControlProc}, {u"tooltips_class32", &ControlProc},
      {u"ToolbarWindow32", &ControlProc}, {u"ReBarWindow32", &ControlProc}, {u"msctls_statusbar32", &ControlProc},
      {u"msctls_trackbar32", &ControlProc}, {u"msctls_updown32", &ControlProc}, {u"SysLink", &ControlProc},
      {u"ComboBoxEx32", &ControlProc},   {u"SysHeader32", &ControlProc}, {u"msctls_hotkey32", &ControlProc}};
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  for (const Def& d : defs) {
    auto c = std::make_shared<WindowClass>();
    c->name = d.name;
    c->info.cbSize = sizeof(WNDCLASSEXW);
    c->info.lpfnWndProc = d.proc;
    c->info.style = CS_GLOBALCLASS;
    // The list and its headings take double clicks (to open a row, to fit a column).
    const std::u16string_view name(d.name);
    if (name == u"SysListView32" || name == u"SysHeader32") c->info.style |= CS_DBLCLKS;
    c->info.cbWndExtra = std::u16string_view(d.name) == u"#32770" ? 48 : 0;  // DLGWINDOWEXTRA, 64-bit
    c->system = true;
    c->atom = std::u16string_view(d.name) == u"#32770" ? 32770 : static_cast<ATOM>(0xC000 + s.classes.size());
    s.classes.push_back(c);
  }
}

}  // namespace tw::user
