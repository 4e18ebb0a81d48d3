// The system's window classes (dialog, button, static, edit, list box, combo box and the
// common-control names) as state and notification models, message boxes, and dialogs built
// from in-memory templates, with their modal loop on the calling thread.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/codepage.h"
#include "platform/utf16.h"
#include "user/UserState.h"

namespace tw::user {
namespace {

std::mutex g_scriptLock;
ModalBoxScript g_script;

void Notify(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  const int id = GetDlgCtrlID(control);
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

LRESULT ItemsMessage(const std::shared_ptr<Window>& w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                     bool combo) {
  std::unique_lock<std::mutex> lock(UserLock());
  auto& items = w->items;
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
      items.emplace_back(reinterpret_cast<LPCWSTR>(lParam), 0);
      return static_cast<LRESULT>(items.size() - 1);
    case LB_INSERTSTRING: {
      if (!lParam) return err;
      std::size_t at = static_cast<int>(wParam) < 0 ? items.size() : wParam;
      if (at > items.size()) return err;
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), {reinterpret_cast<LPCWSTR>(lParam), 0});
      if (w->curSel >= static_cast<int>(at)) ++w->curSel;
      return static_cast<LRESULT>(at);
    }
    case LB_DELETESTRING:
      if (!valid(wParam)) return err;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(wParam));
      if (w->curSel == static_cast<int>(wParam)) w->curSel = -1;
      else if (w->curSel > static_cast<int>(wParam)) --w->curSel;
      return static_cast<LRESULT>(items.size());
    case LB_RESETCONTENT: items.clear(); w->curSel = -1; return 0;
    case LB_SETCURSEL: {
      const int i = static_cast<int>(wParam);
      if (i < 0 || !valid(wParam)) {
        w->curSel = -1;
        return i < 0 ? 0 : err;
      }
      w->curSel = i;
      if (combo) w->text = items[wParam].first;
      return i;
    }
    case LB_GETCURSEL: return w->curSel < 0 ? err : w->curSel;
    case LB_GETTEXT: {
      if (!valid(wParam) || !lParam) return err;
      auto& t = items[wParam].first;
      std::memcpy(reinterpret_cast<LPWSTR>(lParam), t.c_str(), (t.size() + 1) * sizeof(WCHAR));
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: return valid(wParam) ? static_cast<LRESULT>(items[wParam].first.size()) : err;
    case LB_GETCOUNT: return static_cast<LRESULT>(items.size());
    case LB_FINDSTRINGEXACT: {
      if (!lParam) return err;
      const std::size_t start = static_cast<int>(wParam) < 0 ? 0 : wParam + 1;
      for (std::size_t k = 0; k < items.size(); ++k) {
        std::size_t i = (start + k) % items.size();
        if (WideCompareNoCase(items[i].first, reinterpret_cast<LPCWSTR>(lParam)) == 0) return static_cast<LRESULT>(i);
      }
      return err;
    }
    case LB_GETITEMDATA: return valid(wParam) ? items[wParam].second : err;
    case LB_SETITEMDATA:
      if (!valid(wParam)) return err;
      items[wParam].second = lParam;
      return 0;
    default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void ClickButton(const std::shared_ptr<Window>& w, HWND hwnd) {
  DWORD type;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    type = w->style & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) w->check = w->check ? BST_UNCHECKED : BST_CHECKED;
  }
  if (type == BS_AUTORADIOBUTTON) {
    // Checking one radio button of a group clears the others.
    HWND parent = GetParent(hwnd);
    std::vector<HWND> siblings;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      if (auto p = FindWindowLocked(parent)) siblings = p->children;
    }
    for (HWND s : siblings) {
      auto sw = LookupWindow(s);
      if (!sw) continue;
      std::lock_guard<std::mutex> guard(UserLock());
      if (sw->cls->name == u"Button" && (sw->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        sw->check = s == hwnd ? BST_CHECKED : BST_UNCHECKED;
    }
  }
  Notify(hwnd, BN_CLICKED);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case BM_GETCHECK: {
      std::lock_guard<std::mutex> guard(UserLock());
      return w->check;
    }
    case BM_SETCHECK: {
      std::lock_guard<std::mutex> guard(UserLock());
      w->check = static_cast<int>(wParam);
      return 0;
    }
    case BM_CLICK:
    case WM_LBUTTONUP:
      if (IsWindowEnabled(hwnd)) ClickButton(w, hwnd);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && IsWindowEnabled(hwnd)) ClickButton(w, hwnd);
      return 0;
    case WM_GETDLGCODE: {
      std::lock_guard<std::mutex> guard(UserLock());
      return (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? 0x0010 : 0x2000;  // DLGC_DEFPUSHBUTTON / UNDEFPUSHBUTTON
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      Notify(hwnd, EN_CHANGE);
      return r;
    }
    case WM_CHAR: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (w->style & ES_READONLY) return 0;
        if (wParam == VK_BACK) {
          if (w->text.empty()) return 0;
          w->text.pop_back();
        } else if (wParam >= 0x20) {
          w->text.push_back(static_cast<char16_t>(wParam));
        } else {
          return 0;
        }
      }
      Notify(hwnd, EN_CHANGE);
      return 0;
    }
    case EM_SETREADONLY: {
      std::lock_guard<std::mutex> guard(UserLock());
      w->style = wParam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
      return TRUE;
    }
    case EM_GETSEL: {
      std::lock_guard<std::mutex> guard(UserLock());
      const DWORD end = static_cast<DWORD>(w->text.size());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = end;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
      return MAKELONG(end, end);
    }
    case EM_SETSEL:
    case EM_LIMITTEXT: return 0;
    case WM_SETFOCUS: Notify(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: Notify(hwnd, EN_KILLFOCUS); return 0;
    case WM_GETDLGCODE: return 0x0080 | 0x0001;  // DLGC_HASSETSEL | DLGC_WANTARROWS
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  return ItemsMessage(w, hwnd, msg, wParam, lParam, false);
}

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  if (msg >= CB_GETEDITSEL && msg <= CB_SETITEMDATA + 0x20) return ItemsMessage(w, hwnd, msg, wParam, lParam, true);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::once_flag* g_systemClassesOnce = nullptr;
std::uint64_t g_systemClassesGeneration = 0;

}  // namespace

LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

LRESULT DialogBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  DLGPROC proc;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    proc = w->dlgProc;
  }
  if (proc) {
    INT_PTR handled = 0;
    try {
      handled = proc(hwnd, msg, wParam, lParam);
    } catch (...) {
      handled = 0;
    }
    if (handled) {
      switch (msg) {
        case WM_INITDIALOG:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC: return handled;
        default: {
          std::lock_guard<std::mutex> guard(UserLock());
          return w->dlgMsgResult;
        }
      }
    }
  }
  switch (msg) {
    case WM_CLOSE:
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
      return 0;
    case WM_INITDIALOG: return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void RegisterSystemClasses() {
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (g_systemClassesGeneration == S().generation) return;
    g_systemClassesGeneration = S().generation;
  }
  (void)g_systemClassesOnce;
  struct Def {
    const char16_t* name;
    WNDPROC proc;
  };
  static const Def defs[] = {
      {u"#32770", &DialogBoxProc},       {u"Button", &ButtonProc},       {u"Static", &ControlProc},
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

using namespace tw;
using namespace tw::user;

void tw::SetModalBoxScript(ModalBoxScript script) {
  std::lock_guard<std::mutex> guard(g_scriptLock);
  g_script = std::move(script);
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  RegisterSystemClasses();
  return TRUE;
}

// --- dialog items ---

HWND GetDlgItem(HWND dialog, int id) {
  auto w = LookupWindow(dialog);
  if (!w) return nullptr;
  std::lock_guard<std::mutex> guard(UserLock());
  for (HWND c : w->children)
    if (auto cw = FindWindowLocked(c); cw && static_cast<int>(cw->id) == id) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID)); }

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity) {
  if (buffer && capacity > 0) buffer[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(GetWindowTextW(item, buffer, capacity)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  std::u16string text = isSigned ? WideFormat(u"%d", static_cast<int>(value)) : WideFormat(u"%u", value);
  return SetDlgItemTextW(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WCHAR buffer[64];
  if (!GetDlgItemTextW(dialog, id, buffer, 64)) return 0;
  const char16_t* p = buffer;
  while (WideIsSpace(*p)) ++p;
  bool negative = false;
  if (isSigned && *p == u'-') {
    negative = true;
    ++p;
  }
  if (!WideIsDigit(*p)) return 0;
  unsigned long long v = 0;
  for (; WideIsDigit(*p); ++p) {
    v = v * 10 + static_cast<unsigned>(*p - u'0');
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (WideIsSpace(*p)) ++p;
  if (*p) return 0;
  if (isSigned && (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto w = LookupWindow(dialog);
  if (!w) return FALSE;
  HWND owner;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w->dlgEnded = true;
    w->dlgResult = result;
    owner = w->owner;
  }
  if (owner) EnableWindow(owner, TRUE);
  ShowWindow(dialog, SW_HIDE);
  PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) {
    const int id = msg->wParam == VK_ESCAPE ? IDCANCEL : IDOK;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

// --- the modal loop ---

namespace {

bool DialogEnded(HWND box) {
  auto w = LookupWindow(box);
  if (!w) return true;
  std::lock_guard<std::mutex> guard(UserLock());
  return w->dlgEnded;
}

INT_PTR DialogResult(HWND box) {
  auto w = LookupWindow(box);
  if (!w) return -1;
  std::lock_guard<std::mutex> guard(UserLock());
  return w->dlgResult;
}

std::vector<int> ButtonIds(HWND box) {
  std::vector<int> ids;
  auto w = LookupWindow(box);
  if (!w) return ids;
  std::lock_guard<std::mutex> guard(UserLock());
  for (HWND c : w->children)
    if (auto cw = FindWindowLocked(c); cw && cw->cls->name == u"Button") ids.push_back(static_cast<int>(cw->id));
  return ids;
}

// Shows the box, hands it to the script (or answers it headless) and pumps until it ends.
INT_PTR RunModal(HWND box, ModalBoxInfo info, int headlessAnswer) {
  HWND owner = GetWindow(box, GW_OWNER);
  if (owner && IsWindowEnabled(owner)) EnableWindow(owner, FALSE);
  ShowWindow(box, SW_SHOW);
  ModalBoxScript script;
  {
    std::lock_guard<std::mutex> guard(g_scriptLock);
    script = g_script;
  }
  bool forceEnd = false;
  if (script) {
    script(info);
  } else {
    std::fprintf(stderr, "%s: %s\n", Utf16ToUtf8(info.caption).c_str(), Utf16ToUtf8(info.text).c_str());
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(headlessAnswer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, headlessAnswer)));
    forceEnd = true;
  }
  bool quit = false;
  int quitCode = 0;
  while (!DialogEnded(box)) {
    MSG m;
    if (forceEnd && !PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      // Nobody can answer without a display: a procedure that ignored the answer still ends.
      EndDialog(box, headlessAnswer);
      break;
    }
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r <= 0) {
      quit = r == 0;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    if (!IsDialogMessageW(box, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  INT_PTR result = DialogResult(box);
  if (!DialogEnded(box)) result = 0;
  if (owner && IsWindow(owner)) {
    EnableWindow(owner, TRUE);
    if (IsWindowVisible(owner)) SetActiveWindow(owner);
  }
  if (IsWindow(box)) DestroyWindow(box);
  if (quit) PostQuitMessage(quitCode);  // the loop of the caller must see it
  return result;
}

// --- message boxes ---

struct ButtonDef {
  int id;
  const char16_t* text;
};

std::vector<ButtonDef> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDCANCEL, u"OK"}};  // the single button answers Escape too
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}};
    default: return {};
  }
}

INT_PTR MessageBoxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  HWND button = GetDlgItem(hwnd, id);
  if (!button) return TRUE;  // e.g. Escape on a box without a cancel button
  const bool okBox = (GetWindowLongPtrW(hwnd, DWLP_USER) & MB_TYPEMASK) == MB_OK;
  EndDialog(hwnd, okBox ? IDOK : id);
  return TRUE;
}

}  // namespace

int MessageBoxIndirectW(const MSGBOXPARAMSW* p) {
  if (!p || p->cbSize != sizeof(MSGBOXPARAMSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::vector<ButtonDef> buttons = ButtonsOf(p->dwStyle);
  if (buttons.empty()) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  HWND owner = p->hwndOwner;
  if (owner == GetDesktopWindow()) owner = nullptr;
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::u16string caption = p->lpszCaption ? p->lpszCaption : u"Error";
  const std::u16string text = p->lpszText ? p->lpszText : u"";
  const int width = std::max<int>(100 * static_cast<int>(buttons.size()) + 40, 320);
  const int height = 160;
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME | ((p->dwStyle & MB_TOPMOST) ? WS_EX_TOPMOST : 0), u"#32770",
                             caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, x, y, width, height,
                             owner, nullptr, p->hInstance, nullptr);
  if (!box) return 0;
  SetWindowLongPtrW(box, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&MessageBoxDlgProc));
  SetWindowLongPtrW(box, DWLP_USER, static_cast<LONG_PTR>(p->dwStyle));
  ULONG_PTR icon = 0;
  if (p->dwStyle & MB_USERICON)
    icon = reinterpret_cast<ULONG_PTR>(p->lpszIcon);
  else if (const UINT bits = p->dwStyle & MB_ICONMASK)
    icon = bits == MB_ICONHAND ? 32513 : bits == MB_ICONQUESTION ? 32514 : bits == MB_ICONEXCLAMATION ? 32515 : 32516;
  if (icon) CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE | 0x3 /* SS_ICON */, 16, 16, 32, 32, box,
                            reinterpret_cast<HMENU>(20), nullptr, nullptr);
  CreateWindowExW(0, u"Static", text.c_str(), WS_CHILD | WS_VISIBLE | WS_GROUP, icon ? 60 : 16, 16, width - 80, 60, box,
                  reinterpret_cast<HMENU>(0xFFFF), nullptr, nullptr);
  std::size_t defIndex = (p->dwStyle & MB_DEFMASK) >> 8;
  if (defIndex >= buttons.size()) defIndex = 0;
  int bx = width - static_cast<int>(buttons.size()) * 96 - 8;
  HWND defButton = nullptr;
  for (std::size_t i = 0; i < buttons.size(); ++i, bx += 96) {
    HWND b = CreateWindowExW(0, u"Button", buttons[i].text,
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), bx,
                             height - 44, 88, 26, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(buttons[i].id)),
                             nullptr, nullptr);
    if (i == defIndex) defButton = b;
  }
  ModalBoxInfo info{box, false, caption, text, static_cast<UINT>(p->dwStyle), {}, buttons[defIndex].id, icon,
                    p->dwLanguageId};
  for (const auto& b : buttons) info.buttons.push_back(b.id);
  // The box's first activation (and the CBT hook's HCBT_ACTIVATE) happens when it is shown.
  HWND owner2 = GetWindow(box, GW_OWNER);
  if (owner2 && IsWindowEnabled(owner2)) EnableWindow(owner2, FALSE);
  // Focus is on the default button before anyone can see the box, so a watcher never finds
  // it on the box itself.
  if (defButton && IsWindow(defButton)) SetFocus(defButton);
  ShowWindow(box, SW_SHOW);
  INT_PTR r = RunModal(box, info, buttons[defIndex].id);
  return static_cast<int>(r);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  MSGBOXPARAMSW p{};
  p.cbSize = sizeof p;
  p.hwndOwner = owner;
  p.lpszText = text;
  p.lpszCaption = caption;
  p.dwStyle = type;
  return MessageBoxIndirectW(&p);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::u16string t = text ? AnsiToWide(text) : std::u16string();
  std::u16string c = caption ? AnsiToWide(caption) : std::u16string();
  return MessageBoxW(owner, text ? t.c_str() : nullptr, caption ? c.c_str() : nullptr, type);
}

// --- dialogs from templates ---

namespace {

// Reads a name-or-ordinal field: 0 (none), 0xFFFF followed by an ordinal, or a string.
const WORD* ReadNameOrOrdinal(const WORD* p, std::u16string* name, WORD* ordinal) {
  *ordinal = 0;
  name->clear();
  if (*p == 0) return p + 1;
  if (*p == 0xFFFF) {
    *ordinal = p[1];
    return p + 2;
  }
  while (*p) name->push_back(static_cast<char16_t>(*p++));
  return p + 1;
}

const WORD* AlignDword(const WORD* p) {
  auto v = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<const WORD*>((v + 3) & ~static_cast<std::uintptr_t>(3));
}

// Dialog units to pixels with the base units of the default dialog font (8 by 16).
int DuX(int v) { return v * 8 / 4; }
int DuY(int v) { return v * 16 / 8; }

HWND CreateFromTemplate(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND owner, DLGPROC proc, LPARAM initParam) {
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const WORD* raw = reinterpret_cast<const WORD*>(t);
  if (raw[0] == 1 && raw[1] == 0xFFFF) {
    // The extended form is not read here.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const WORD* p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(t) + sizeof(DLGTEMPLATE));
  std::u16string menu, cls, title, font;
  WORD ord = 0;
  p = ReadNameOrOrdinal(p, &menu, &ord);
  p = ReadNameOrOrdinal(p, &cls, &ord);
  const std::u16string className = cls.empty() ? u"#32770" : cls;
  while (*p) title.push_back(static_cast<char16_t>(*p++));
  ++p;
  if (t->style & DS_SETFONT) {
    ++p;  // point size
    while (*p) font.push_back(static_cast<char16_t>(*p++));
    ++p;
  }
  HWND dlg = CreateWindowExW(t->dwExtendedStyle, className.c_str(), title.c_str(), t->style & ~WS_VISIBLE, DuX(t->x),
                             DuY(t->y), DuX(t->cx), DuY(t->cy), owner, nullptr, instance, nullptr);
  if (!dlg) return nullptr;
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  HWND firstTab = nullptr;
  for (WORD i = 0; i < t->cdit; ++i) {
    p = AlignDword(p);
    const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
    p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + sizeof(DLGITEMTEMPLATE));
    std::u16string itemClass, itemText;
    WORD classOrd = 0, textOrd = 0;
    p = ReadNameOrOrdinal(p, &itemClass, &classOrd);
    p = ReadNameOrOrdinal(p, &itemText, &textOrd);
    const WORD extra = *p++;
    p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
    if (classOrd) {
      static const char16_t* const kAtoms[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};
      itemClass = classOrd >= 0x80 && classOrd <= 0x85 ? kAtoms[classOrd - 0x80] : u"Static";
    }
    HWND c = CreateWindowExW(item->dwExtendedStyle, itemClass.c_str(), itemText.c_str(), item->style | WS_CHILD,
                             DuX(item->x), DuY(item->y), DuX(item->cx), DuY(item->cy), dlg,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(item->id)), instance, nullptr);
    if (!c) {
      DestroyWindow(dlg);
      return nullptr;
    }
    if (!firstTab && (item->style & WS_TABSTOP) && !(item->style & WS_DISABLED)) firstTab = c;
  }
  if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), initParam) && firstTab && IsWindow(firstTab)) {
    // Focus goes to the first tab stop when the box is shown.
    SetPropW(dlg, u"tw.dlg.focus", firstTab);
  }
  if (!IsWindow(dlg)) return nullptr;
  if (t->style & WS_VISIBLE) {
    if (HWND f = static_cast<HWND>(GetPropW(dlg, u"tw.dlg.focus")); f && IsWindow(f)) SetFocus(f);
    ShowWindow(dlg, SW_SHOW);
  }
  return dlg;
}

}  // namespace

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND owner, DLGPROC proc, LPARAM initParam) {
  return CreateFromTemplate(instance, t, owner, proc, initParam);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND owner, DLGPROC proc, LPARAM initParam) {
  if (t) {
    // A modal dialog shows after WM_INITDIALOG, whatever its template says.
    HWND dlg = nullptr;
    DLGTEMPLATE copyHeader = *t;
    (void)copyHeader;
    dlg = CreateFromTemplate(instance, t, owner, proc, initParam);
    if (!dlg) return -1;
    if (HWND f = static_cast<HWND>(GetPropW(dlg, u"tw.dlg.focus")); f && IsWindow(f)) SetFocus(f);
    WCHAR caption[256];
    GetWindowTextW(dlg, caption, 256);
    ModalBoxInfo info{dlg, true, caption, u"", static_cast<UINT>(t->style), ButtonIds(dlg), IDCANCEL, 0, 0};
    return RunModal(dlg, info, IDCANCEL);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return -1;
}
