// The dialog manager: the dialog class's procedure over the dialog procedure, the dialog item
// functions, the default button, Escape and Enter in IsDialogMessage, EndDialog, and the modal
// loop that message boxes and modal dialogs run on the calling thread, with the tests' script
// of answers.
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "platform/utf16.h"
#include "user/display/Display.h"
#include "user/dialogs/Dialogs.h"
#include "user/windows/UserState.h"

namespace tw::user {
namespace {

std::mutex g_scriptLock;
ModalBoxScript g_script;

bool DialogEnded(HWND box) {
  bool ended = true;  // a box that is gone has ended
  ControlState<DialogState>::UseLocked(box, [&](const DialogState& d) { ended = d.ended; });
  return ended;
}

INT_PTR DialogResult(HWND box) {
  INT_PTR result = -1;
  ControlState<DialogState>::UseLocked(box, [&](const DialogState& d) { result = d.result; });
  return result;
}

// The control that had the focus when the dialog was deactivated, while it can take it again.
HWND SavedFocus(HWND dialog) {
  HWND saved = nullptr;
  ControlState<DialogState>::UseLocked(dialog, [&](const DialogState& d) { saved = d.savedFocus; });
  if (!saved || !IsWindow(saved) || !IsChild(dialog, saved) || !IsWindowVisible(saved) || !IsWindowEnabled(saved))
    return nullptr;
  return saved;
}

// The keyboard comes back to the control that had it when the dialog lost the activation
// (another window took it, or the process lost the display's focus meanwhile), and a dialog
// given the focus itself passes it on to that control or the first tab stop: Enter and the
// access keys act on the dialog's controls, which the dialog itself never is.
void KeepFocusOnControls(HWND hwnd, Window& w, UINT msg, WPARAM wParam) {
  HWND focus = GetFocus();
  if (msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) {
    if (focus && IsChild(hwnd, focus)) {
      std::lock_guard<std::mutex> guard(UserLock());
      DialogOfLocked(w).savedFocus = focus;
    }
    return;
  }
  const bool inside = focus && (focus == hwnd || IsChild(hwnd, focus));
  if (msg == WM_ACTIVATE && inside) return;
  if (HWND saved = SavedFocus(hwnd)) {
    SetFocus(saved);
  } else if (HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE); msg == WM_SETFOCUS && first && first != hwnd) {
    FocusDialogControl(first);
  }
}

}  // namespace

LRESULT DialogBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  // The template's font goes with the dialog, after its procedure has seen the last message.
  struct FontRelease {
    Window* window;
    UINT msg;
    ~FontRelease() {
      if (msg != WM_NCDESTROY) return;
      HFONT owned = nullptr;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        DialogState& d = DialogOfLocked(*window);
        owned = std::exchange(d.ownedFont, nullptr);
        if (d.font == owned) d.font = nullptr;
      }
      if (owned) DeleteObject(owned);
    }
  } release{w.get(), msg};
  DLGPROC proc;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    proc = DialogOfLocked(*w).proc;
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
        // The colour messages answer with the brush itself, as WM_INITDIALOG answers itself.
        case WM_INITDIALOG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC: return handled;
        default: {
          std::lock_guard<std::mutex> guard(UserLock());
          return DialogOfLocked(*w).msgResult;
        }
      }
    }
  }
  switch (msg) {
    case WM_CLOSE:
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
      return 0;
    case WM_ERASEBKGND: {
      // A dialog's face is the button face colour, under controls that paint on it too.
      RECT client{};
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_INITDIALOG: return 0;
    case WM_ACTIVATE:
    case WM_SETFOCUS: KeepFocusOnControls(hwnd, *w, msg, wParam); return 0;
    case WM_SETFONT: {
      std::lock_guard<std::mutex> guard(UserLock());
      DialogOfLocked(*w).font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::mutex> guard(UserLock());
      return reinterpret_cast<LRESULT>(DialogOfLocked(*w).font);
    }
    case DM_SETDEFID: {
      std::lock_guard<std::mutex> guard(UserLock());
      DialogState& d = DialogOfLocked(*w);
      d.defId = static_cast<int>(wParam);
      d.defIdSet = true;
      return TRUE;
    }
    case DM_GETDEFID: {
      {
        std::lock_guard<std::mutex> guard(UserLock());
        const DialogState& d = DialogOfLocked(*w);
        if (d.defIdSet) return d.defId ? MAKELONG(d.defId, DC_HASDEFID) : 0;
      }
      // Without a chosen one, the push button created as the default.
      for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
          return MAKELONG(GetDlgCtrlID(child), DC_HASDEFID);
      }
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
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
  } else if (display::Active()) {
    // On a screen the box waits for the user, as on Windows.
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

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

void tw::SetModalBoxScript(ModalBoxScript script) {
  std::lock_guard<std::mutex> guard(g_scriptLock);
  g_script = std::move(script);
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

namespace {

// The dialog's controls in their keyboard order: its children in their order, where a visible
// and enabled child marked WS_EX_CONTROLPARENT (a page of a sheet, a dialog made with
// DS_CONTROL) stands for its own controls instead, at any depth.
void AddDialogControls(HWND parent, std::vector<HWND>& controls) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && IsWindowVisible(child) && IsWindowEnabled(child))
      AddDialogControls(child, controls);
    else
      controls.push_back(child);
  }
}

std::vector<HWND> DialogControls(HWND dialog) {
  std::vector<HWND> controls;
  AddDialogControls(dialog, controls);
  return controls;
}

// Where `window` stands in the controls: itself, or the control that holds it (a combo box's
// edit); controls.size() when it is none of them.
std::size_t IndexOfControl(const std::vector<HWND>& controls, HWND dialog, HWND window) {
  for (; window && window != dialog; window = GetParent(window))
    for (std::size_t i = 0; i < controls.size(); ++i)
      if (controls[i] == window) return i;
  return controls.size();
}

bool IsTabStop(HWND control) {
  return IsWindowVisible(control) && IsWindowEnabled(control) && (GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP);
}

// The first tab stop after position `at` of the controls, round their end; npos when none.
std::size_t TabStopAfter(const std::vector<HWND>& controls, std::size_t at) {
  for (std::size_t step = 1; step < controls.size(); ++step) {
    const std::size_t i = (at + step) % controls.size();
    if (IsTabStop(controls[i])) return i;
  }
  return std::u16string::npos;
}

// The letter after the single "&" of a control's text ("&&" is an "&"), lower-cased; 0 without.
char16_t MnemonicOf(HWND control) {
  WCHAR text[256];
  const int length = GetWindowTextW(control, text, 256);
  for (int i = 0; i + 1 < length; ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return WideToLower(text[i + 1]);
    ++i;
  }
  return 0;
}

bool IsLabel(HWND control) {
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) return true;
  WCHAR name[16];
  if (GetClassNameW(control, name, 16) && WideCompareNoCase(name, u"Static") == 0)
    return !(GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX);
  return (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX &&
         (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON);
}

// A letter typed as an access key: the next control after the focus whose text marks that
// letter takes it. A button is pressed (a check box or radio button takes the focus first); a
// label or group box gives the focus to the tab stop after it; any other control takes the
// focus. False when no control marks the letter.
bool TakeAccessKey(HWND dialog, char16_t letter) {
  const std::vector<HWND> controls = DialogControls(dialog);
  const std::size_t count = controls.size();
  if (count == 0 || letter == 0) return false;
  const std::size_t focus = IndexOfControl(controls, dialog, GetFocus());
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t i = focus == count ? step - 1 : (focus + step) % count;
    const HWND control = controls[i];
    if (!IsWindowVisible(control) || !IsWindowEnabled(control) || MnemonicOf(control) != WideToLower(letter)) continue;
    if (IsLabel(control)) {
      const std::size_t next = TabStopAfter(controls, i);
      if (next != std::u16string::npos) FocusDialogControl(controls[next]);
      return true;
    }
    const LRESULT code = SendMessageW(control, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_BUTTON) {
      if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) FocusDialogControl(control);
      SendMessageW(control, BM_CLICK, 0, 0);
    } else {
      FocusDialogControl(control);
    }
    return true;
  }
  return false;
}

}  // namespace

// The tab stops are the dialog's controls (above), visible, enabled and marked WS_TABSTOP, in
// their order; a window inside one (a combo box's edit) stands for the control that holds it.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return nullptr;
  const std::vector<HWND> controls = DialogControls(dialog);
  const std::size_t count = controls.size();
  if (count == 0) return nullptr;
  std::size_t at = IndexOfControl(controls, dialog, control);
  const HWND current = at == count ? nullptr : controls[at];
  // Without a current stop, the search starts before the first control (or after the last).
  if (at == count) at = previous ? 0 : count - 1;
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t i = previous ? (at + count - step) % count : (at + step) % count;
    if (IsTabStop(controls[i])) return controls[i];
  }
  return current;
}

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
    DialogState& d = DialogOfLocked(*w);
    d.ended = true;
    d.result = result;
    owner = w->owner;
  }
  if (owner) EnableWindow(owner, TRUE);
  ShowWindow(dialog, SW_HIDE);
  PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

void tw::user::FocusDialogControl(HWND control) {
  SetFocus(control);
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
}

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  const auto wants = [&](DWORD codes) {
    return (SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) & codes) != 0;
  };
  // Tab and Shift+Tab move the keyboard between the tab stops, unless the control takes the
  // key itself; an edit reached this way has its text selected, so typing replaces it.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && !wants(DLGC_WANTTAB | DLGC_WANTALLKEYS)) {
    if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0)) FocusDialogControl(next);
    return TRUE;
  }
  // Enter and Escape press the default button and Cancel, unless the control asks for the key
  // (a multi-line text breaks its line on Enter).
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN) && !wants(DLGC_WANTMESSAGE)) {
    int id = IDCANCEL;
    if (msg->wParam == VK_RETURN) {
      const LRESULT defId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
      id = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : IDOK;
    }
    HWND button = GetDlgItem(dialog, id);
    // A disabled default button cannot be pressed by Enter either.
    if (msg->wParam == VK_RETURN && button && !IsWindowEnabled(button)) {
      MessageBeep(MB_OK);
      return TRUE;
    }
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return TRUE;
  }
  // Access keys: Alt and the letter a control's text marks with "&", or the letter alone while
  // the focused control takes no characters (a button, a check box).
  if ((msg->message == WM_SYSCHAR || (msg->message == WM_CHAR && !wants(DLGC_WANTCHARS | DLGC_WANTMESSAGE))) &&
      TakeAccessKey(dialog, static_cast<char16_t>(msg->wParam)))
    return TRUE;
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}
