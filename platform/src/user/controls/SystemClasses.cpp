// The system's window classes: the dialog class, the controls of the user area and the
// common-control names (whose models put their procedures in through InstallControlModel),
// registered again for each generation of the platform state.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "user/controls/Controls.h"
#include "user/dialogs/Dialogs.h"
#include "user/windows/UserState.h"

namespace tw::user {
namespace {

std::uint64_t g_systemClassesGeneration = 0;  // under UserLock()

LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

// Text statics (SS_LEFT, SS_CENTER, SS_RIGHT) draw their text on the dialog's face colour, word
// wrapped; the other kinds keep the default painting.
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT) {
    const LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return r;
  }
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const LONG_PTR kind = style & 0x1F;  // SS_TYPEMASK
  if (msg != WM_PAINT || kind > 2) return DefWindowProcW(hwnd, msg, wParam, lParam);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd, &paint);
  RECT rect{};
  GetClientRect(hwnd, &rect);
  FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
  std::vector<WCHAR> text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1);
  GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  if (!font) font = GetStockObject(DEFAULT_GUI_FONT);
  HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  const UINT align = kind == 1 ? DT_CENTER : kind == 2 ? DT_RIGHT : DT_LEFT;
  DrawTextW(dc, text.data(), -1, &rect, DT_WORDBREAK | align | ((style & 0x80 /* SS_NOPREFIX */) ? DT_NOPREFIX : 0));
  SelectObject(dc, previous);
  EndPaint(hwnd, &paint);
  return 0;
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
      {u"ScrollBar", &ControlProc},      {u"SysListView32", &ControlProc}, {u"SysTreeView32", &ControlProc},
      {u"SysTabControl32", &ControlProc}, {u"msctls_progress32", &ControlProc}, {u"tooltips_class32", &ControlProc},
      {u"ToolbarWindow32", &ControlProc}, {u"ReBarWindow32", &ControlProc}, {u"msctls_statusbar32", &ControlProc},
      {u"msctls_trackbar32", &ControlProc}, {u"msctls_updown32", &ControlProc}, {u"SysLink", &ControlProc},
      {u"ComboBoxEx32", &ControlProc},   {u"SysHeader32", &ControlProc}};
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  for (const Def& d : defs) {
    auto c = std::make_shared<WindowClass>();
    c->name = d.name;
    c->info.cbSize = sizeof(WNDCLASSEXW);
    c->info.lpfnWndProc = d.proc;
    c->info.style = CS_GLOBALCLASS;
    c->info.cbWndExtra = std::u16string_view(d.name) == u"#32770" ? 48 : 0;  // DLGWINDOWEXTRA, 64-bit
    c->system = true;
    c->atom = std::u16string_view(d.name) == u"#32770" ? 32770 : static_cast<ATOM>(0xC000 + s.classes.size());
    s.classes.push_back(c);
  }
}

}  // namespace tw::user
