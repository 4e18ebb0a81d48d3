// The hot-key control model: the key pressed in it with the modifiers held, shown as their names
// joined by " + ", told to the parent with EN_CHANGE. Backspace, Delete and Space without a
// modifier empty it, as the system's control does. Runs on the thread that owns the window.
#include <string>

#include "platform/commctrl/hotkey.h"

#include "commctrl/ControlModels.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "user/controls/ControlState.h"

namespace tw::user {

namespace {

// Keys the platform's headers do not name.
constexpr WORD kKeyPause = 0x13, kKeyNumpad0 = 0x60, kKeyF1 = 0x70;
constexpr WPARAM kKeyLeftShift = 0xA0, kKeyRightMenu = 0xA5;  // the six left and right modifiers

// key and held are never both non-zero: a modifier press clears key, and recording or setting a
// key clears held.
struct HotKey {
  WORD key = 0;       // virtual key, 0 for none
  BYTE modifiers = 0;  // HOTKEYF_ bits
  BYTE held = 0;       // modifiers held while no key is pressed yet, shown as a chord begun
  HFONT font = nullptr;
  bool focused = false;
};

bool IsModifier(WPARAM key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || (key >= kKeyLeftShift && key <= kKeyRightMenu);
}

BYTE HeldModifiers() {
  BYTE held = 0;
  // A negative state means the key is down. These codes cover the left and the right key alike.
  if (GetKeyState(VK_SHIFT) < 0) held |= HOTKEYF_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) held |= HOTKEYF_CONTROL;
  if (GetKeyState(VK_MENU) < 0) held |= HOTKEYF_ALT;
  return held;
}

std::u16string KeyName(WORD key) {
  // The virtual key codes of letters and digits equal their character codes, so the key is its own
  // name.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::u16string(1, char16_t(key));
  if (key >= kKeyF1 && key <= kKeyF1 + 23) {
    const int number = key - kKeyF1 + 1;
    std::u16string name = u"F";
    // The tens digit is added only from F10 on: a number of 12 gives "F", "1", "2", while 5 gives
    // "F5".
    if (number >= 10) name += char16_t(u'0' + number / 10);
    return name + char16_t(u'0' + number % 10);
  }
  if (key >= kKeyNumpad0 && key <= kKeyNumpad0 + 9) return u"Num " + std::u16string(1, char16_t(u'0' + key - kKeyNumpad0));
  struct Named {
    WORD key;
    const char16_t* name;
  };
  static const Named names[] = {
      {VK_BACK, u"Backspace"}, {VK_TAB, u"Tab"},      {VK_RETURN, u"Enter"},     {VK_ESCAPE, u"Esc"},
      {VK_SPACE, u"Space"},    {VK_PRIOR, u"Page Up"}, {VK_NEXT, u"Page Down"}, {VK_END, u"End"},
      {VK_HOME, u"Home"},      {VK_LEFT, u"Left"},    {VK_UP, u"Up"},           {VK_RIGHT, u"Right"},
      {VK_DOWN, u"Down"},      {VK_INSERT, u"Insert"}, {VK_DELETE, u"Delete"},  {kKeyPause, u"Pause"},
  };
  for (const Named& named : names)
    if (named.key == key) return named.name;
  // A key without a name shows its code: the two zeros, at places 4 and 5, are overwritten with
  // hex digits, so 0xBA reads "Key BA".
  char16_t code[8] = u"Key 00";
  const char16_t* digits = u"0123456789ABCDEF";
  code[4] = digits[(key >> 4) & 0xF];
  code[5] = digits[key & 0xF];
  return code;
}

std::u16string TextOf(const HotKey& h) {
  // Without a key the chord begun is shown, and its text ends in the joiner: Ctrl alone gives
  // "Ctrl + ", and S after it "Ctrl + S".
  const BYTE modifiers = h.key ? h.modifiers : h.held;
  if (!h.key && !modifiers) return u"";
  std::u16string text;
  if (modifiers & HOTKEYF_CONTROL) text += u"Ctrl + ";
  if (modifiers & HOTKEYF_SHIFT) text += u"Shift + ";
  if (modifiers & HOTKEYF_ALT) text += u"Alt + ";
  if (h.key) text += KeyName(h.key);
  return text;
}

void Paint(HWND hwnd, const HotKey& h, HDC given) {
  PAINTSTRUCT ps{};
  HDC dc = given ? given : BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT r{};
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(IsWindowEnabled(hwnd) ? COLOR_WINDOW : COLOR_3DFACE));
  HGDIOBJ old = SelectObject(dc, h.font ? h.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  const std::u16string text = TextOf(h);
  RECT area{r.left + 2, r.top, r.right - 2, r.bottom};
  DrawTextW(dc, text.c_str(), -1, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (h.focused) {
    // The caret after the text, where the next key shows.
    SIZE size{};
    // Measured while the control's font is still selected, else the caret would not meet the end
    // of the text. With r.left = 0 and text 40 wide, the caret stands at x = 43.
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    const int x = area.left + size.cx + 1, middle = (r.top + r.bottom) / 2;
    RECT caret{x, middle - size.cy / 2, x + 1, middle + size.cy / 2};
    FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  SelectObject(dc, old);
  if (!given) EndPaint(hwnd, &ps);
}

// Called for keys typed here only; HKM_SETHOTKEY just repaints, so a parent that sets the key gets
// no EN_CHANGE back.
void Changed(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  if (HWND parent = GetParent(hwnd))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), EN_CHANGE), reinterpret_cast<LPARAM>(hwnd));
}

// For Ctrl and then S, the first call drops the old key and shows the chord begun without telling
// the parent; the second stores S with Ctrl and sends one EN_CHANGE.
void KeyDown(HWND hwnd, HotKey& h, WPARAM key) {
  const BYTE held = HeldModifiers();
  if (IsModifier(key)) {
    h.key = 0;
    h.modifiers = 0;
    h.held = held;
    InvalidateRect(hwnd, nullptr, FALSE);
    return;
  }
  // The three keys clear only when nothing is held, so Shift with Delete is recorded like any
  // other chord.
  const bool clears = !held && (key == VK_BACK || key == VK_DELETE || key == VK_SPACE);
  h.key = clears ? 0 : WORD(key);
  h.modifiers = clears ? 0 : held;
  h.held = 0;
  Changed(hwnd);
}

LRESULT HotKeyMessage(HWND hwnd, const std::shared_ptr<HotKey>& h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, *h, reinterpret_cast<HDC>(wParam)); return 0;
    // In a dialog this brings the arrows and characters here; Tab is not asked for and still moves
    // the focus.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_SETFONT:
      h->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(h->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      h->focused = msg == WM_SETFOCUS;
      // A modifier may be let go while another window has the focus, and that key-up never comes
      // here, so a chord begun is dropped on both changes.
      h->held = 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_KEYDOWN:
    // Chords with Alt arrive as WM_SYSKEYDOWN. They do not go on to DefWindowProcW, so Alt with F4
    // is recorded and does not close the window.
    case WM_SYSKEYDOWN: KeyDown(hwnd, *h, wParam); return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Modifiers let go before a key came: the control shows what it holds again.
      if (IsModifier(wParam) && h->held) {
        // Read afresh rather than cleared, as another modifier may still be down: letting go of
        // Shift with Ctrl held leaves "Ctrl + ". Once a key is recorded held is 0, and releases
        // leave the chord alone.
        h->held = HeldModifiers();
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_CHAR:
    case WM_SYSCHAR: return 0;
    case HKM_SETHOTKEY:
      // The low byte is the key and the high byte the HOTKEYF_ bits, the same layout HKM_GETHOTKEY
      // returns: Ctrl with S is 0x0253.
      h->key = LOBYTE(LOWORD(wParam));
      h->modifiers = HIBYTE(LOWORD(wParam));
      h->held = 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    // Without a key the answer is 0 as a whole, even if modifiers were set alone.
    case HKM_GETHOTKEY: return MAKEWORD(BYTE(h->key), h->key ? h->modifiers : 0);
    case HKM_SETRULES: return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

const bool g_hotKeyInstalled = InstallControlModel(HOTKEY_CLASSW, &ModelProc<HotKey, &HotKeyMessage>);

}  // namespace

}  // namespace tw::user
