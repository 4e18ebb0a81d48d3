// The key state and the pointer (position and cursor), and the input that tests inject: it goes
// to the queue of the window with the focus, or the capture, or under the pointer. Two key
// states are kept: the display's now (GetAsyncKeyState), and each input queue's as of the last
// input message its thread took (GetKeyState), so that a handler reads the modifiers that went
// with its message however long it waited behind other work.
#include <algorithm>
#include <array>
#include <deque>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/gdi/icon.h"
#include "user/display/Display.h"
#include "user/input/ForeignKeys.h"
#include "user/input/LowLevelHooks.h"
#include "user/remote/ForeignWindows.h"
#include "user/windows/UserState.h"

using namespace tw;
using namespace tw::user;

namespace {

std::mutex g_inputLock;
BYTE g_keys[256];
POINT g_cursor{0, 0};
HCURSOR g_currentCursor = nullptr;
int g_cursorShowCount = 0;

// The characters of recent key presses from the display, oldest first: TranslateMessage takes
// the one of the message it translates. Bounded, since a thread may never translate; the bound
// is far above any burst a user types or pastes while the thread is busy (at 64, an address typed
// into a loaded program lost its ":" and "/", which no key code spells, and became a search).
struct KeyCharacter {
  HWND hwnd;
  UINT message;
  WPARAM vk;
  DWORD time;
  char16_t character;
};
std::deque<KeyCharacter> g_keyCharacters;  // under g_inputLock
constexpr std::size_t kKeptKeyCharacters = 8192;

// GetKeyState's tables, by the thread whose queue took the input (attached threads share the
// one of the thread they joined): the keys and buttons as of the last input message taken.
// Under g_inputLock, which GetKeyState takes alone: the platform's own code asks it while
// holding UserLock.
std::unordered_map<DWORD, std::array<BYTE, 256>> g_threadKeys;

BYTE* ThreadKeysLocked(DWORD thread, bool make) {
  auto it = g_threadKeys.find(thread);
  if (it == g_threadKeys.end()) {
    if (!make) return nullptr;
    it = g_threadKeys.emplace(thread, std::array<BYTE, 256>{}).first;
  }
  return it->second.data();
}

DWORD KeyStateThreadOf(const Queue& q) {
  const DWORD joined = q.attachedTo.load();
  return joined ? joined : q.thread;
}

DWORD KeyStateThreadOfCaller() {
  const std::shared_ptr<Queue>& q = ThisThreadQueue();
  return q ? KeyStateThreadOf(*q) : GetCurrentThreadId();
}

// Down is 0x80, the toggle 0x01, as Windows keeps them; the toggle turns on each press.
void SetKeyIn(BYTE* keys, UINT vk, bool down) {
  BYTE& k = keys[vk & 0xFF];
  if (down) {
    if (!(k & 0x80)) k ^= 1;
    k |= 0x80;
  } else {
    k &= ~0x80;
  }
}

void SetKeyLocked(UINT vk, bool down) { SetKeyIn(g_keys, vk, down); }

constexpr UINT kLeftShift = 0xA0, kRightShift = 0xA1, kLeftControl = 0xA2, kRightControl = 0xA3, kLeftMenu = 0xA4,
               kRightMenu = 0xA5;
constexpr UINT kXButton1 = 0x05, kXButton2 = 0x06;
constexpr LPARAM kExtendedBit = LPARAM{1} << 24;
constexpr BYTE kRightShiftScan = 0x36;

// The left or right key a key message stands for: a side key itself, or Shift by its scan code
// and Ctrl and Alt by the extended bit; 0 for any other key.
UINT SideKeyOfMessage(UINT vk, LPARAM lParam) {
  switch (vk) {
    case VK_SHIFT: return ((lParam >> 16) & 0xFF) == kRightShiftScan ? kRightShift : kLeftShift;
    case VK_CONTROL: return (lParam & kExtendedBit) ? kRightControl : kLeftControl;
    case VK_MENU: return (lParam & kExtendedBit) ? kRightMenu : kLeftMenu;
    case kLeftShift: case kRightShift: case kLeftControl: case kRightControl: case kLeftMenu: case kRightMenu:
      return vk;
    default: return 0;
  }
}

UINT GenericKeyOf(UINT side) { return side <= kRightShift ? VK_SHIFT : side <= kRightControl ? VK_CONTROL : VK_MENU; }

// The button a mouse message presses or releases (client and non-client forms), with whether it
// goes down; 0 for moves, the wheel and the rest.
UINT ButtonOfMessage(const MSG& m, bool* down) {
  // Each button has its down, up and double-click messages in a row: the left, right and middle
  // ones from WM_LBUTTONDOWN (WM_NCLBUTTONDOWN), the extra ones after the wheel's number.
  for (const UINT first : {UINT(WM_LBUTTONDOWN), 0x00A1u}) {
    const UINT extra = first + 10;  // WM_XBUTTONDOWN, WM_NCXBUTTONDOWN
    if (m.message >= first && m.message < first + 9) {
      *down = (m.message - first) % 3 != 1;
      static constexpr UINT kButtons[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
      return kButtons[(m.message - first) / 3];
    }
    if (m.message >= extra && m.message < extra + 3) {
      *down = m.message != extra + 1;
      return HIWORD(m.wParam) == 2 ? kXButton2 : kXButton1;
    }
  }
  return 0;
}

// Moves a key-state table past an input message: a key message's key (and the generic key of a
// left or right one, down while either side is), a button message's button.
void ApplyInputMessage(BYTE* keys, const MSG& m) {
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
    const UINT vk = static_cast<UINT>(m.wParam & 0xFF);
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    const UINT side = SideKeyOfMessage(vk, m.lParam);
    if (!side) {
      SetKeyIn(keys, vk, down);
      return;
    }
    SetKeyIn(keys, side, down);
    const UINT generic = GenericKeyOf(side);
    const UINT left = generic == VK_SHIFT ? kLeftShift : generic == VK_CONTROL ? kLeftControl : kLeftMenu;
    SetKeyIn(keys, generic, down || ((keys[left] | keys[left + 1]) & 0x80));
    return;
  }
  bool down = false;
  if (const UINT button = ButtonOfMessage(m, &down)) SetKeyIn(keys, button, down);
}

// With g_inputLock held.
void NoteButtonsLocked(UINT message) {
  auto set = [](int vk, bool down) { g_keys[vk] = down ? (g_keys[vk] | 0x80) : (g_keys[vk] & ~0x80); };
  if (message == WM_LBUTTONDOWN) set(VK_LBUTTON, true);
  if (message == WM_LBUTTONUP) set(VK_LBUTTON, false);
  if (message == WM_RBUTTONDOWN) set(VK_RBUTTON, true);
  if (message == WM_RBUTTONUP) set(VK_RBUTTON, false);
  if (message == WM_MBUTTONDOWN) set(VK_MBUTTON, true);
  if (message == WM_MBUTTONUP) set(VK_MBUTTON, false);
}

}  // namespace

void tw::user::QueueInputMessage(HWND target, UINT message, WPARAM wParam, LPARAM lParam, POINT screen,
                                 char16_t character) {
  {
    std::lock_guard<std::mutex> guard(g_inputLock);
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP)
      SetKeyLocked(static_cast<UINT>(wParam), message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
    else if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
      g_cursor = screen;
    NoteButtonsLocked(message);
  }
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) NoteMouseMoved(screen);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto w = FindWindowLocked(target);
    auto q = w ? QueueOfLocked(w->thread) : nullptr;
    if (!q) return;
    MSG m = MakeMsg(target, message, wParam, lParam);
    m.pt = screen;
    if (character) RememberKeyCharacter(m, character);
    q->input.push_back(m);
  }
  WakeWaiters();
}

void tw::user::NoteKeyState(UINT vk, bool down) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  SetKeyLocked(vk, down);
}

void tw::user::CopyAsyncKeyState(BYTE* keys) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  std::copy(std::begin(g_keys), std::end(g_keys), keys);
}

void tw::user::AdoptOfferedKeyState(const BYTE* keys) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  BYTE* own = ThreadKeysLocked(KeyStateThreadOfCaller(), true);
  for (int i = 0; i < 256; ++i) {
    own[i] = static_cast<BYTE>((own[i] & 0x01) | (keys[i] & 0x80));
    g_keys[i] = static_cast<BYTE>((g_keys[i] & 0x01) | (keys[i] & 0x80));
  }
}

void tw::user::NotePointerAt(POINT screen) {
  {
    std::lock_guard<std::mutex> guard(g_inputLock);
    g_cursor = screen;
  }
  NoteMouseMoved(screen);
}

void tw::user::RememberKeyCharacter(const MSG& keyDown, char16_t character) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  g_keyCharacters.push_back({keyDown.hwnd, keyDown.message, keyDown.wParam, keyDown.time, character});
  if (g_keyCharacters.size() > kKeptKeyCharacters) g_keyCharacters.pop_front();
}

bool tw::user::TakeKeyCharacter(const MSG& keyDown, char16_t* character) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  for (auto it = g_keyCharacters.begin(); it != g_keyCharacters.end(); ++it) {
    if (it->hwnd == keyDown.hwnd && it->message == keyDown.message && it->vk == keyDown.wParam &&
        it->time == keyDown.time) {
      *character = it->character;
      g_keyCharacters.erase(it);
      return true;
    }
  }
  return false;
}

POINT tw::user::CursorPoint() {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return g_cursor;
}

void tw::user::ResetInputState() {
  std::lock_guard<std::mutex> guard(g_inputLock);
  std::fill(std::begin(g_keys), std::end(g_keys), BYTE{0});
  g_threadKeys.clear();
  g_keyCharacters.clear();
  g_cursor = POINT{0, 0};
  g_currentCursor = nullptr;
  g_cursorShowCount = 0;
}

void tw::user::NoteInputTakenLocked(Queue& q, const MSG& m) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  ApplyInputMessage(ThreadKeysLocked(KeyStateThreadOf(q), true), m);
}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard<std::mutex> guard(g_inputLock);
  const BYTE* keys = ThreadKeysLocked(KeyStateThreadOfCaller(), false);
  const BYTE k = keys ? keys[vk] : 0;
  return static_cast<SHORT>((k & 0x80) ? 0x8000 | (k & 1) : (k & 1));
}

BOOL GetKeyboardState(LPBYTE keys) {
  if (!keys) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(g_inputLock);
  const BYTE* own = ThreadKeysLocked(KeyStateThreadOfCaller(), false);
  if (own) std::copy(own, own + 256, keys);
  else std::fill(keys, keys + 256, BYTE{0});
  return TRUE;
}

BOOL SetKeyboardState(LPBYTE keys) {
  if (!keys) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(g_inputLock);
  // Only the down and toggle bits mean anything.
  BYTE* own = ThreadKeysLocked(KeyStateThreadOfCaller(), true);
  for (int i = 0; i < 256; ++i) own[i] = keys[i] & 0x81;
  return TRUE;
}

SHORT GetAsyncKeyState(int vk) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return (vk < 0 || vk > 255) ? 0 : static_cast<SHORT>((g_keys[vk] & 0x80) ? 0x8000 : 0);
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *point = CursorPoint();
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous;
  {
    std::lock_guard<std::mutex> guard(g_inputLock);
    previous = std::exchange(g_currentCursor, cursor);
  }
  if (previous != cursor) display::CursorChanged(cursor);
  return previous;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return g_currentCursor;
}

BOOL SetCursorPos(int x, int y) {
  {
    std::lock_guard<std::mutex> guard(g_inputLock);
    g_cursor = POINT{x, y};
  }
  NoteMouseMoved(POINT{x, y});
  display::CursorMoved(POINT{x, y});
  return TRUE;
}

int ShowCursor(BOOL show) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return show ? ++g_cursorShowCount : --g_cursorShowCount;
}

BOOL GetCursorInfo(PCURSORINFO info) {
  if (!info || info->cbSize != sizeof(CURSORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(g_inputLock);
  info->flags = g_cursorShowCount >= 0 ? CURSOR_SHOWING : 0;
  info->hCursor = g_currentCursor;
  info->ptScreenPos = g_cursor;
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

namespace tw {

namespace {

// A key read now, as the display's keyboard would give it: the key state now moves, and the
// message goes to the focus (or the active or foreground window). A left or right key goes as
// its generic key with the scan code or extended bit that tells the side.
void DeliverKey(UINT vk, bool down, UINT scan, bool extended) {
  UINT side = vk >= kLeftShift && vk <= kRightMenu ? vk : 0;
  if (side) {
    vk = GenericKeyOf(side);
    extended = side == kRightControl || side == kRightMenu;
    if (side == kRightShift) scan = kRightShiftScan;
  } else if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
    side = SideKeyOfMessage(vk, (LPARAM(scan & 0xFF) << 16) | (extended ? kExtendedBit : 0));
  }
  // The low-level hooks see the key before the key state moves; one may keep it from every window.
  const bool alt = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0 || vk == VK_MENU;
  const KBDLLHOOKSTRUCT offered{side ? side : vk, scan,
                                DWORD((extended ? LLKHF_EXTENDED : 0) | LLKHF_INJECTED | (alt ? LLKHF_ALTDOWN : 0) |
                                      (down ? 0 : LLKHF_UP)),
                                static_cast<DWORD>(GetTickCount()), 0};
  if (user::OfferKeyToLowLevelHooks(down ? WM_KEYDOWN : WM_KEYUP, offered)) return;
  NoteKeyState(vk, down);
  if (side) NoteKeyState(side, down);
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) target = GetForegroundWindow();
  if (!target) return;
  const LPARAM flags = (down ? 1 : static_cast<LPARAM>(0xC0000001u)) | (LPARAM(scan & 0xFF) << 16) |
                       (extended ? kExtendedBit : 0);
  if (user::DeliverKeyToForeign(target, down ? WM_KEYDOWN : WM_KEYUP, vk, flags)) return;
  auto w = LookupWindow(target);
  if (!w) return;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto q = QueueOfLocked(w->thread)) q->input.push_back(MakeMsg(target, down ? WM_KEYDOWN : WM_KEYUP, vk, flags));
  }
  WakeWaiters();
}

bool IsButtonMessage(UINT message) {
  return (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) || (message >= 0x020B && message <= 0x020D);
}

// A button, move or wheel turn read now, to the capture or the window under the pointer.
void InjectMouseNow(UINT message, POINT pt, WPARAM keys, short wheel) {
  if (IsButtonMessage(message)) {
    const MSLLHOOKSTRUCT offered{pt, 0, LLMHF_INJECTED, static_cast<DWORD>(GetTickCount()), 0};
    if (user::OfferButtonToLowLevelHooks(message, offered)) return;
  }
  {
    std::lock_guard<std::mutex> guard(g_inputLock);
    g_cursor = pt;
    NoteButtonsLocked(message);
  }
  user::NoteMouseMoved(pt);
  HWND target = GetCapture();
  if (!target) target = WindowFromPoint(pt);
  const bool wheelMessage = message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL;
  const WPARAM wp = wheelMessage ? MAKEWPARAM(keys, static_cast<WORD>(wheel)) : keys;
  if (user::DeliverPointerToForeign(target, message, pt, wp, MAKELPARAM(pt.x, pt.y))) return;
  if (!target) return;
  auto w = LookupWindow(target);
  if (!w) return;
  POINT client = pt;
  ScreenToClient(target, &client);
  LPARAM lp = MAKELPARAM(client.x, client.y);
  if (wheelMessage) lp = MAKELPARAM(pt.x, pt.y);  // wheel messages carry screen coordinates
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto q = QueueOfLocked(w->thread)) {
      MSG m = MakeMsg(target, message, wp, lp);
      m.pt = pt;
      q->input.push_back(m);
    }
  }
  WakeWaiters();
}

// A test that presses a key and then calls code directly, with no message loop between, means
// the key to be held for that code: the calling thread's state moves at once, as if the key's
// message had been taken. Taking the message later moves it the same way again.
void NoteInjectedOnCallingThread(const MSG& m) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  ApplyInputMessage(ThreadKeysLocked(KeyStateThreadOfCaller(), true), m);
}

}  // namespace

void InjectKey(UINT vk, bool down) {
  NoteInjectedOnCallingThread(MSG{nullptr, UINT(down ? WM_KEYDOWN : WM_KEYUP), vk, 0, 0, {}});
  DeliverKey(vk, down, 0, false);
}

void InjectMouse(UINT message, POINT pt, WPARAM keys, short wheel) {
  InjectMouseNow(message, pt, keys, wheel);
  NoteInjectedOnCallingThread(MSG{nullptr, message, keys, 0, 0, pt});
}

}  // namespace tw

namespace {

void DeliverMouseInput(const MOUSEINPUT& mouse) {
  POINT at;
  GetCursorPos(&at);
  if (mouse.dwFlags & MOUSEEVENTF_MOVE) {
    if (mouse.dwFlags & MOUSEEVENTF_ABSOLUTE) {
      // Absolute positions are in 0..65535 across the primary screen.
      at.x = static_cast<LONG>((static_cast<long long>(mouse.dx) * GetSystemMetrics(SM_CXSCREEN)) / 65536);
      at.y = static_cast<LONG>((static_cast<long long>(mouse.dy) * GetSystemMetrics(SM_CYSCREEN)) / 65536);
    } else {
      at.x += mouse.dx;
      at.y += mouse.dy;
    }
    tw::InjectMouseNow(WM_MOUSEMOVE, at, 0, 0);
  }
  const struct {
    DWORD flag;
    UINT message;
  } buttons[] = {{MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN},   {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
                 {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN},  {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
                 {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP}};
  for (const auto& button : buttons)
    if (mouse.dwFlags & button.flag) tw::InjectMouseNow(button.message, at, 0, 0);
  if (mouse.dwFlags & MOUSEEVENTF_WHEEL)
    tw::InjectMouseNow(WM_MOUSEWHEEL, at, 0, static_cast<short>(static_cast<WORD>(mouse.mouseData)));
}

}  // namespace

UINT SendInput(UINT count, LPINPUT inputs, int size) {
  if (!inputs || size != static_cast<int>(sizeof(INPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT delivered = 0;
  for (; delivered < count; ++delivered) {
    const INPUT& input = inputs[delivered];
    if (input.type == INPUT_KEYBOARD)
      tw::DeliverKey(input.ki.wVk, (input.ki.dwFlags & KEYEVENTF_KEYUP) == 0,
                     input.ki.wScan,
                     (input.ki.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0);
    else if (input.type == INPUT_MOUSE)
      DeliverMouseInput(input.mi);
    else
      break;
  }
  return delivered;
}

void keybd_event(BYTE virtualKey, BYTE scan, DWORD flags, ULONG_PTR extraInfo) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki = KEYBDINPUT{virtualKey, scan, flags, 0, extraInfo};
  SendInput(1, &input, sizeof input);
}

bool tw::user::IsKeyForForeignWindow(const MSG& message) {
  const bool key = message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
                   message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP;
  return key && message.hwnd && ForeignProcessOf(message.hwnd) != 0;
}

bool tw::user::IsPointerForForeignWindow(const MSG& message) {
  const bool pointer = message.message >= WM_MOUSEMOVE && message.message <= WM_MOUSEHWHEEL;
  return pointer && message.hwnd && ForeignProcessOf(message.hwnd) != 0;
}

bool tw::user::DispatchInputToForeign(const MSG& message) {
  if (IsPointerForForeignWindow(message)) {
    PostPointerToForeign(message.hwnd, message.message, message.pt, message.wParam, message.lParam,
                         TakeForeignPressTicket(message));
    return true;
  }
  if (!IsKeyForForeignWindow(message)) return false;
  char16_t character = 0;
  TakeKeyCharacter(message, &character);
  DeliverKeyToForeign(message.hwnd, message.message, message.wParam, message.lParam, character);
  return true;
}
