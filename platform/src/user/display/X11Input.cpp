// X input as Windows input. The display thread turns pointer and key events into queued input
// of the thread that owns the window (with the key-state tables and the character a key gives),
// and focus changes into actions on that thread. The owning thread resolves the input as it
// retrieves it, in order: a key goes where the keyboard is then; for a pointer message
// WM_NCHITTEST decides between the client and the non-client form, a press may activate the
// window first, and WM_SETCURSOR carries the hit code.
#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/gdi/icon.h"
#include "user/display/Display.h"
#include "user/display/X11Display.h"
#include "user/input/LowLevelHooks.h"
#include "user/menus/MenuState.h"
#include "user/remote/ForeignWindows.h"
#include "user/remote/Remote.h"
#include "user/windows/WindowTree.h"

#include <X11/XKBlib.h>
#include <X11/cursorfont.h>

namespace tw::user::x11 {
namespace {

// Display input in a thread's queue: pointer messages wait for their hit test under their own
// numbers, keys for their window under theirs, actions carry the id of their function.
constexpr UINT kPointerBase = 0x7F000000;
constexpr UINT kActionMessage = 0x7EFFFFFF;
constexpr UINT kKeyBase = 0x7E000000;

bool IsWaitingKey(UINT message) { return message >= kKeyBase + WM_KEYFIRST && message <= kKeyBase + WM_KEYLAST; }

constexpr UINT VK_F10_KEY = 0x79;
constexpr UINT VK_LSHIFT_KEY = 0xA0, VK_RSHIFT_KEY = 0xA1, VK_LCONTROL_KEY = 0xA2, VK_RCONTROL_KEY = 0xA3,
               VK_LMENU_KEY = 0xA4, VK_RMENU_KEY = 0xA5;
constexpr UINT VK_XBUTTON1_KEY = 0x05, VK_XBUTTON2_KEY = 0x06;

struct KeyOfSym {
  KeySym sym;
  BYTE vk;
  bool extended;
};

// The US layout's virtual keys by unshifted keysym (letters and digits are their own).
constexpr KeyOfSym kKeys[] = {
    {0xff08, 0x08, false}, {0xff09, 0x09, false}, {0xfe20, 0x09, false}, {0xff0d, 0x0D, false},
    {0xff8d, 0x0D, true},  {0xff13, 0x13, false}, {0xff14, 0x91, false}, {0xff1b, 0x1B, false},
    {0x0020, 0x20, false}, {0xff55, 0x21, true},  {0xff56, 0x22, true},  {0xff57, 0x23, true},
    {0xff50, 0x24, true},  {0xff51, 0x25, true},  {0xff52, 0x26, true},  {0xff53, 0x27, true},
    {0xff54, 0x28, true},  {0xff61, 0x2C, true},  {0xff63, 0x2D, true},  {0xffff, 0x2E, true},
    {0xffeb, 0x5B, true},  {0xffec, 0x5C, true},  {0xff67, 0x5D, true},  {0xffb0, 0x60, false},
    {0xffb1, 0x61, false}, {0xffb2, 0x62, false}, {0xffb3, 0x63, false}, {0xffb4, 0x64, false},
    {0xffb5, 0x65, false}, {0xffb6, 0x66, false}, {0xffb7, 0x67, false}, {0xffb8, 0x68, false},
    {0xffb9, 0x69, false}, {0xffaa, 0x6A, false}, {0xffab, 0x6B, false}, {0xffad, 0x6D, false},
    {0xffae, 0x6E, false}, {0xffaf, 0x6F, true},  {0xff95, 0x24, false}, {0xff96, 0x25, false},
    {0xff97, 0x26, false}, {0xff98, 0x27, false}, {0xff99, 0x28, false}, {0xff9a, 0x21, false},
    {0xff9b, 0x22, false}, {0xff9c, 0x23, false}, {0xff9d, 0x0C, false}, {0xff9e, 0x2D, false},
    {0xff9f, 0x2E, false}, {0xff7f, 0x90, true},  {0xffe1, 0x10, false}, {0xffe2, 0x10, false},
    {0xffe3, 0x11, false}, {0xffe4, 0x11, true},  {0xffe5, 0x14, false}, {0xffe9, 0x12, false},
    {0xffea, 0x12, true},  {0xfe03, 0x12, true},  {0x003b, 0xBA, false}, {0x003d, 0xBB, false},
    {0x002c, 0xBC, false}, {0x002d, 0xBD, false}, {0x002e, 0xBE, false}, {0x002f, 0xBF, false},
    {0x0060, 0xC0, false}, {0x005b, 0xDB, false}, {0x005c, 0xDC, false}, {0x005d, 0xDD, false},
    {0x0027, 0xDE, false}, {0x003c, 0xE2, false},
};

constexpr UINT kPacketKey = 0xE7;  // VK_PACKET

bool VirtualKeyOf(KeySym sym, UINT* vk, bool* extended) {
  *extended = false;
  if (sym >= 'a' && sym <= 'z') {
    *vk = UINT(sym - 'a' + 'A');
    return true;
  }
  if ((sym >= 'A' && sym <= 'Z') || (sym >= '0' && sym <= '9')) {
    *vk = UINT(sym);
    return true;
  }
  if (sym >= 0xffbe && sym <= 0xffd5) {  // F1 to F24
    *vk = UINT(0x70 + (sym - 0xffbe));
    return true;
  }
  for (const KeyOfSym& k : kKeys) {
    if (k.sym == sym) {
      *vk = k.vk;
      *extended = k.extended;
      return true;
    }
  }
  return false;
}

// The left and right keys of the shift, control and Alt keys, which the key-state tables keep too.
UINT SideKeyOf(KeySym sym) {
  switch (sym) {
    case 0xffe1: return VK_LSHIFT_KEY;
    case 0xffe2: return VK_RSHIFT_KEY;
    case 0xffe3: return VK_LCONTROL_KEY;
    case 0xffe4: return VK_RCONTROL_KEY;
    case 0xffe9: return VK_LMENU_KEY;
    case 0xffea:
    case 0xfe03: return VK_RMENU_KEY;
    default: return 0;
  }
}

// The character a key press gives, from the keysym with its modifiers (Latin-1 or Unicode
// keysyms, and the control characters XLookupString gives).
char16_t CharacterOf(XKeyEvent& key) {
  char text[8] = {};
  KeySym sym = 0;
  const int n = XLookupString(&key, text, sizeof text, &sym, nullptr);
  if (sym >= 0x01000100 && sym <= 0x0100FFFF) return char16_t(sym - 0x01000000);
  if (n == 1) return char16_t(static_cast<unsigned char>(text[0]));
  return 0;
}

bool KeyDown(UINT vk) { return (GetAsyncKeyState(int(vk)) & 0x8000) != 0; }

WPARAM MouseKeys(unsigned state) {
  WPARAM keys = 0;
  if (state & Button1Mask) keys |= MK_LBUTTON;
  if (state & Button3Mask) keys |= MK_RBUTTON;
  if (state & ShiftMask) keys |= MK_SHIFT;
  if (state & ControlMask) keys |= MK_CONTROL;
  if (state & Button2Mask) keys |= MK_MBUTTON;
  return keys;
}

// The queue that takes input for a thread's windows: its own, or the one the thread joined.
std::shared_ptr<Queue> InputQueueOfLocked(DWORD thread) {
  auto q = QueueOfLocked(thread);
  if (q && q->attachedTo)
    if (auto joined = QueueOfLocked(q->attachedTo)) return joined;
  return q;
}

// queueOwner: the window whose thread takes the message (the message's own window by default).
void QueueInput(HWND hwnd, const MSG& m, char16_t character = 0, HWND queueOwner = nullptr) {
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto w = FindWindowLocked(queueOwner ? queueOwner : hwnd);
    if (!w) return;
    auto q = QueueOfLocked(w->thread);
    if (!q) return;
    if (character) RememberKeyCharacter(m, character);
    // A move not yet taken is replaced by the next one, as the pointer only tells where it is.
    const bool move = m.message == kPointerBase + WM_MOUSEMOVE || m.message == WM_MOUSEMOVE;
    if (move && !q->input.empty() && q->input.back().message == m.message &&
        q->input.back().hwnd == m.hwnd && q->input.back().wParam == m.wParam)
      q->input.back() = m;
    else
      q->input.push_back(m);
  }
  WakeWaiters();
}

// The pointer message of a press or release, and the wheel's turn.
struct PointerEvent {
  UINT message = 0;
  UINT vk = 0;  // the button's key, 0 for moves and the wheel
  short wheel = 0;
};

PointerEvent PointerOf(const XEvent& e) {
  PointerEvent p;
  if (e.type == MotionNotify) {
    p.message = WM_MOUSEMOVE;
    return p;
  }
  const bool down = e.type == ButtonPress;
  switch (e.xbutton.button) {
    case Button1: p = {down ? UINT(WM_LBUTTONDOWN) : UINT(WM_LBUTTONUP), VK_LBUTTON}; break;
    case Button2: p = {down ? UINT(WM_MBUTTONDOWN) : UINT(WM_MBUTTONUP), VK_MBUTTON}; break;
    case Button3: p = {down ? UINT(WM_RBUTTONDOWN) : UINT(WM_RBUTTONUP), VK_RBUTTON}; break;
    // The wheel turns as presses; their releases say nothing more. 120 per notch, away from
    // the user positive.
    case Button4: p = {down ? UINT(WM_MOUSEWHEEL) : 0, 0, 120}; break;
    case Button5: p = {down ? UINT(WM_MOUSEWHEEL) : 0, 0, -120}; break;
    case 6: p = {down ? UINT(WM_MOUSEHWHEEL) : 0, 0, -120}; break;
    case 7: p = {down ? UINT(WM_MOUSEHWHEEL) : 0, 0, 120}; break;
    case 8: p = {down ? 0x020Bu : 0x020Cu, VK_XBUTTON1_KEY}; break;  // WM_XBUTTONDOWN, WM_XBUTTONUP
    case 9: p = {down ? 0x020Bu : 0x020Cu, VK_XBUTTON2_KEY}; break;
    default: break;
  }
  return p;
}

std::atomic<::Window> g_pointerWindow{0};

void HandlePointer(XEvent& e) {
  const ::Window xwindow = e.xany.window;
  const POINT screen = e.type == MotionNotify ? POINT{e.xmotion.x_root, e.xmotion.y_root}
                                              : POINT{e.xbutton.x_root, e.xbutton.y_root};
  const unsigned state = e.type == MotionNotify ? e.xmotion.state : e.xbutton.state;
  g_pointerWindow = xwindow;
  NotePointerAt(screen);
  const PointerEvent p = PointerOf(e);
  if (!p.message) return;
  WPARAM keys = MouseKeys(state);
  if (p.vk) {
    // The low-level hooks see a button before any window; one may keep it from all of them.
    const MSLLHOOKSTRUCT offered{screen, p.vk == VK_XBUTTON1_KEY ? 0x10000u : p.vk == VK_XBUTTON2_KEY ? 0x20000u : 0u,
                                 0, static_cast<DWORD>(GetTickCount()), 0};
    if (OfferButtonToLowLevelHooks(p.message, offered)) return;
    NoteKeyState(p.vk, e.type == ButtonPress);
    const WPARAM bit = p.vk == VK_LBUTTON ? MK_LBUTTON : p.vk == VK_RBUTTON ? MK_RBUTTON : p.vk == VK_MBUTTON ? MK_MBUTTON : 0;
    keys = e.type == ButtonPress ? (keys | bit) : (keys & ~bit);
  }
  HWND top = WindowOfX(xwindow);
  if (!top) return;
  HWND target = nullptr;
  bool captured = false;
  DWORD thread = 0;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto w = FindWindowLocked(top);
    if (!w) return;
    thread = w->thread;
    auto q = InputQueueOfLocked(w->thread);
    // While a window holds the capture its thread gets every pointer message.
    captured = q && q->capture && FindWindowLocked(q->capture);
    target = captured ? q->capture : DeepestChildAtLocked(w, screen);
  }
  MSG m = MakeMsg(target, kPointerBase + p.message, keys, MAKELPARAM(screen.x, screen.y));
  if (p.wheel) m.wParam = MAKEWPARAM(keys, static_cast<WORD>(p.wheel));
  if (p.vk == VK_XBUTTON1_KEY || p.vk == VK_XBUTTON2_KEY) m.wParam = MAKEWPARAM(keys, p.vk == VK_XBUTTON1_KEY ? 1 : 2);
  m.pt = screen;
  HWND foreign = RouteForeignPointer(target, p.message);
  if (foreign && !captured) {
    // Input for the page of another process waits on the top-level window's thread in order with
    // the process's own, so that the thread's mouse hooks see it first (gestures and button
    // chords made over the page); dispatching it hands it on. An open menu's loop does not
    // dispatch it: the page gets it at once then.
    if (MenuLoopRunning()) {
      PostPointerToForeign(foreign, p.message, screen, m.wParam, m.lParam);
      return;
    }
    // It waits as display input, so that a capture taken by a press read before it (a drag
    // begun on a window of ours) takes it instead, as the thread takes it.
    MSG forwarded = MakeMsg(foreign, kPointerBase + p.message, m.wParam, m.lParam);
    forwarded.pt = screen;
    QueueInput(foreign, forwarded, 0, top);
    return;
  }
  if (captured) {
    // The capture takes it if it still holds as the thread takes it; if it is let go before then
    // (a press soon after a click, read while the click's release waited), the window of ours
    // under the pointer does, a popup over the captured window included, as it would have
    // without the capture. The server's grab told us only the captured window.
    const HWND under = LocalWindowFromPoint(screen);
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto u = under ? FindWindowLocked(under) : nullptr; u && u->thread == thread) m.hwnd = under;
  }
  QueueInput(target, m);
}

// The window of the input queue `q` that takes a key: the focus, else the active window, else
// `fallback`; null when none does, or when it is disabled (the owner of a modal box takes no
// keys). *foreignFocus is the child of another process's window that holds the focus there, if
// one does. With UserLock() held.
HWND KeyTargetLocked(const std::shared_ptr<Queue>& q, HWND fallback, HWND* foreignFocus) {
  HWND target = fallback;
  *foreignFocus = nullptr;
  if (q && q->focus && S().foreignChildren.count(reinterpret_cast<std::uintptr_t>(q->focus))) *foreignFocus = q->focus;
  if (q && q->focus && FindWindowLocked(q->focus)) target = q->focus;
  else if (q && q->active && FindWindowLocked(q->active)) target = q->active;
  if (auto t = FindWindowLocked(target); !t || (t->style & WS_DISABLED)) return nullptr;
  return target;
}

void HandleKey(XEvent& e) {
  HWND top = WindowOfX(e.xkey.window);
  const bool down = e.type == KeyPress;
  const KeySym sym = XLookupKeysym(&e.xkey, 0);
  UINT vk = 0;
  bool extended = false;
  // A key with no key code of its own (a letter of another script, or one a tool maps to a spare
  // key for the moment) gives its character as VK_PACKET does.
  const char16_t packet = VirtualKeyOf(sym, &vk, &extended) ? 0 : CharacterOf(e.xkey);
  if (packet) vk = kPacketKey;
  if (!vk) return;
  {
    // The low-level hooks see the key before the key state moves; one may keep it from every window.
    const bool alt = KeyDown(VK_MENU) || vk == VK_MENU, control = KeyDown(VK_CONTROL);
    const bool system = (alt && !control) || vk == VK_F10_KEY;
    const UINT lowLevelKey = SideKeyOf(sym) ? SideKeyOf(sym) : vk;
    const KBDLLHOOKSTRUCT offered{lowLevelKey, MapVirtualKeyW(lowLevelKey, MAPVK_VK_TO_VSC),
                                  DWORD((extended ? LLKHF_EXTENDED : 0) | (alt && !control ? LLKHF_ALTDOWN : 0) |
                                        (down ? 0 : LLKHF_UP)),
                                  static_cast<DWORD>(GetTickCount()), 0};
    if (OfferKeyToLowLevelHooks(system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP), offered))
      return;
  }
  const bool wasDown = KeyDown(vk);
  NoteKeyState(vk, down);
  if (const UINT side = SideKeyOf(sym)) NoteKeyState(side, down);
  // Delete gives no character on Windows, though X gives it one.
  const char16_t character = down && vk != 0x2E ? (packet ? packet : CharacterOf(e.xkey)) : 0;
  if (!top) return;
  const bool alt = KeyDown(VK_MENU), control = KeyDown(VK_CONTROL);
  // Alt without Ctrl (Ctrl+Alt is AltGr), F10 and the Alt key itself make the system forms.
  const bool system = (alt && !control) || vk == VK_F10_KEY || (vk == VK_MENU && !control);
  const UINT scan = MapVirtualKeyW(SideKeyOf(sym) ? SideKeyOf(sym) : vk, MAPVK_VK_TO_VSC);  // Right Shift's own
  LPARAM lParam = 1 | (LPARAM(scan & 0xFF) << 16) | (extended ? LPARAM{1} << 24 : 0) |
                  (alt && system ? LPARAM{1} << 29 : 0) | (down ? (wasDown ? LPARAM{1} << 30 : 0) : LPARAM{3} << 30);
  lParam &= 0xFFFFFFFF;
  HWND target = nullptr;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto w = FindWindowLocked(top);
    if (!w) return;
    HWND foreignFocus = nullptr;
    target = KeyTargetLocked(InputQueueOfLocked(w->thread), top, &foreignFocus);
  }
  const UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  // Every key finds its window as its thread takes it, in order with the input before it: a
  // click or a key before it may move the keyboard, here or in the process of a page we hold
  // (ResolveWaitingKey). Keys for such a page wait on the top-level window's thread like the
  // process's own, so that the thread's hooks see them first (shortcuts typed in the page).
  // The window it would go to now only names it in filters meanwhile.
  QueueInput(target ? target : top, MakeMsg(target ? target : top, kKeyBase + message, vk, lParam), character, top);
}

// Whether the process holds the activation: WM_ACTIVATEAPP goes out when it changes.
std::atomic<bool> g_appActive{false};

void TellActivateApp(bool active) {
  std::vector<HWND> tops;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    tops = S().topLevel;
  }
  for (HWND t : tops) SendNotifyMessageW(t, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// On the window's thread: the X focus came to the window. The activation follows the server,
// so it asks nothing of the server in turn.
void ActivateFromDisplay(HWND top) {
  if (!IsWindow(top)) return;
  if (!g_appActive.exchange(true)) TellActivateApp(true);
  if (GetActiveWindow() != top) {
    FollowingServerFocus following;
    SetActiveWindow(top);
  }
}

// On the window's thread: the X focus left the process.
void DeactivateFromDisplay(HWND top) {
  // The activation moved to another window of ours meanwhile (a dialog that came up, whose X
  // window takes the X focus a moment later): its focus stays, for the keys typed into it.
  if (HWND active = GetActiveWindow(); active && active != top) return;
  if (GetActiveWindow() == top) SetActiveWindow(nullptr);
  if (g_appActive.exchange(false)) TellActivateApp(false);
  SetFocus(nullptr);
}

void HandleFocus(XEvent& e) {
  if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) return;
  // A change the server made before it saw our latest focus request is already out of date.
  if (FocusRequestedAfter(e.xfocus.serial)) return;
  HWND top = WindowOfX(e.xfocus.window);
  if (!top) return;
  if (e.type == FocusIn) {
    display::RunOnWindowThread(top, [top] { ActivateFromDisplay(top); });
    return;
  }
  // Focus moving to another window of ours is that window's activation, not the process's loss.
  ::Display* d = Connection();
  XEvent next;
  if (d && XCheckTypedEvent(d, FocusIn, &next)) {
    if (HWND other = WindowOfX(next.xfocus.window);
        other && next.xfocus.mode != NotifyGrab && !FocusRequestedAfter(next.xfocus.serial)) {
      display::RunOnWindowThread(other, [other] { ActivateFromDisplay(other); });
      return;
    }
  }
  display::RunOnWindowThread(top, [top] { DeactivateFromDisplay(top); });
}

// The actions waiting for their threads, by id.
struct Actions {
  std::mutex lock;
  std::unordered_map<WPARAM, std::function<void()>> waiting;
  WPARAM next = 1;
};
Actions& PendingActions() {
  static Actions* actions = new Actions;
  return *actions;
}

// The last press of the thread, for telling a double click: a second press of the same button
// on the same window, soon and close by.
struct LastPress {
  UINT message = 0;
  HWND hwnd = nullptr;
  DWORD time = 0;
  POINT pt{};
};
thread_local LastPress t_lastPress;

bool IsDoubleClick(const MSG& press) {
  const LastPress last = t_lastPress;
  const bool twice = last.message == press.message && last.hwnd == press.hwnd &&
                     press.time - last.time <= GetDoubleClickTime() &&
                     std::abs(press.pt.x - last.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(press.pt.y - last.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  // A third press starts over.
  t_lastPress = twice ? LastPress{} : LastPress{press.message, press.hwnd, press.time, press.pt};
  return twice;
}

// The standard cursors' X shapes.
unsigned CursorShapeOf(HCURSOR cursor) {
  struct Shape {
    LPCWSTR id;
    unsigned shape;
  };
  static const Shape shapes[] = {
      {IDC_ARROW, XC_left_ptr},         {IDC_IBEAM, XC_xterm},
      {IDC_WAIT, XC_watch},             {IDC_CROSS, XC_crosshair},
      {IDC_UPARROW, XC_center_ptr},     {IDC_SIZENWSE, XC_bottom_right_corner},
      {IDC_SIZENESW, XC_bottom_left_corner}, {IDC_SIZEWE, XC_sb_h_double_arrow},
      {IDC_SIZENS, XC_sb_v_double_arrow}, {IDC_SIZEALL, XC_fleur},
      {IDC_NO, XC_circle},              {IDC_HAND, XC_hand2},
      {IDC_APPSTARTING, XC_watch},
  };
  for (const Shape& s : shapes)
    if (LoadCursorW(nullptr, s.id) == cursor) return s.shape;
  return XC_left_ptr;  // a cursor of the program's own shows as the arrow
}

Cursor XCursorOf(::Display* d, HCURSOR cursor) {
  static std::map<unsigned, Cursor>* made = new std::map<unsigned, Cursor>;
  static Cursor blank = 0;
  if (!cursor) {
    // No cursor hides the pointer.
    if (!blank) {
      char none = 0;
      Pixmap empty = XCreateBitmapFromData(d, Root(), &none, 1, 1);
      XColor black{};
      blank = XCreatePixmapCursor(d, empty, empty, &black, &black, 0, 0);
      XFreePixmap(d, empty);
    }
    return blank;
  }
  const unsigned shape = CursorShapeOf(cursor);
  auto it = made->find(shape);
  if (it != made->end()) return it->second;
  Cursor c = XCreateFontCursor(d, shape);
  made->emplace(shape, c);
  return c;
}

}  // namespace

void StartInput() {
  if (::Display* d = Connection()) XkbSetDetectableAutoRepeat(d, True, nullptr);
}

bool HandleInputEvent(XEvent& e) {
  switch (e.type) {
    case MotionNotify:
    case ButtonPress:
    case ButtonRelease: HandlePointer(e); return true;
    case KeyPress:
    case KeyRelease: HandleKey(e); return true;
    case FocusIn:
    case FocusOut: HandleFocus(e); return true;
    case EnterNotify:
    case LeaveNotify:
      if (e.type == EnterNotify) g_pointerWindow = e.xcrossing.window;
      NotePointerAt(POINT{e.xcrossing.x_root, e.xcrossing.y_root});
      return true;
    default: return false;
  }
}

}  // namespace tw::user::x11

namespace tw::user::display {

using namespace x11;

bool IsDisplayInput(UINT message) {
  return message == kActionMessage || (message >= kPointerBase && message <= kPointerBase + WM_MOUSELAST) ||
         IsWaitingKey(message);
}

UINT OrdinaryMessage(UINT message) {
  if (message >= kPointerBase && message <= kPointerBase + WM_MOUSELAST) return message - kPointerBase;
  if (IsWaitingKey(message)) return message - kKeyBase;
  return message == kActionMessage ? 0 : message;
}

bool RunOnWindowThread(HWND hwnd, std::function<void()> action) {
  Actions& a = PendingActions();
  WPARAM id;
  {
    std::lock_guard<std::mutex> guard(a.lock);
    id = a.next++;
    a.waiting.emplace(id, std::move(action));
  }
  bool queued = false;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto w = FindWindowLocked(hwnd))
      if (auto q = QueueOfLocked(w->thread)) {
        q->input.push_back(MakeMsg(nullptr, kActionMessage, id, 0));
        queued = true;
      }
  }
  if (!queued) {
    std::lock_guard<std::mutex> guard(a.lock);
    a.waiting.erase(id);
    return false;
  }
  WakeWaiters();
  return true;
}

namespace {

// The window under a screen point once the windows in `passed` are looked through, in the
// top-level window of `from`; null when that window is gone.
HWND WindowBelowAt(HWND from, POINT screen, const std::vector<HWND>& passed) {
  std::lock_guard<std::mutex> guard(UserLock());
  auto w = FindWindowLocked(from);
  if (!w) return nullptr;
  const DWORD thread = w->thread;
  while ((w->style & WS_CHILD) && w->parent && w->parent != HWND_MESSAGE) {
    auto parent = FindWindowLocked(w->parent);
    if (!parent) return nullptr;
    w = parent;
  }
  return DeepestChildAtLocked(w, screen, passed, thread);
}

// The window of ours under the pointer as the thread takes its input, in the top-level window it
// was read for: input taken before it may have shown, hidden or moved a window there. A held
// page's window there leaves it to the window it was read for.
HWND OursUnderPointer(HWND read, POINT screen) {
  std::lock_guard<std::mutex> guard(UserLock());
  auto w = FindWindowLocked(read);
  if (!w) return read;
  while ((w->style & WS_CHILD) && w->parent && w->parent != HWND_MESSAGE) {
    auto parent = FindWindowLocked(w->parent);
    if (!parent) return read;
    w = parent;
  }
  HWND now = DeepestChildAtLocked(w, screen);
  return FindWindowLocked(now) ? now : read;
}

// The key as its thread takes it: it goes where the keyboard is once every earlier input of the
// thread has had its effect (the window it was read for, when no window has the focus or the
// activation), with the character it came with.
std::optional<MSG> ResolveWaitingKey(const MSG& queued) {
  char16_t character = 0;
  const bool withCharacter = TakeKeyCharacter(queued, &character);
  HWND target = nullptr, foreignFocus = nullptr;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    target = KeyTargetLocked(InputQueueOfLocked(GetCurrentThreadId()), queued.hwnd, &foreignFocus);
  }
  if (foreignFocus && ForeignPeerHung(ForeignProcessOf(foreignFocus))) {
    // A page whose process stopped reading its input loses the keyboard to the window that
    // holds it, which takes the keys from now on.
    HWND holder = nullptr;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      auto it = S().foreignChildren.find(reinterpret_cast<std::uintptr_t>(foreignFocus));
      if (it != S().foreignChildren.end()) holder = it->second.parent;
    }
    if (holder) SetFocus(holder);
    std::lock_guard<std::mutex> guard(UserLock());
    target = KeyTargetLocked(InputQueueOfLocked(GetCurrentThreadId()), holder ? holder : queued.hwnd, &foreignFocus);
    if (foreignFocus) target = holder;
    foreignFocus = nullptr;
  }
  if (!target) return std::nullopt;
  MSG m = queued;
  m.message = queued.message - kKeyBase;
  // An open menu takes the keys, as from a window of ours.
  m.hwnd = foreignFocus && !MenuLoopRunning() ? foreignFocus : target;
  if (withCharacter) RememberKeyCharacter(m, character);
  return m;
}

}  // namespace

namespace {

// Pointer input read for a held window of another process, in its ordinary form: its dispatch
// hands it on. Nullopt when the message is for a window of ours.
std::optional<MSG> AsPageInput(const MSG& queued, UINT message) {
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (!S().foreignChildren.count(reinterpret_cast<std::uintptr_t>(queued.hwnd))) return std::nullopt;
  }
  MSG m = queued;
  m.message = message;
  return m;
}

}  // namespace

std::optional<MSG> ResolveDisplayInput(const MSG& queued) {
  // Keys and the pointer take their turn after the input this thread sent to the pages of other
  // processes that it holds: that input may have moved the keyboard, or opened what is under
  // the pointer now.
  if (queued.message != kActionMessage) WaitForForeignInputAnswers();
  if (IsWaitingKey(queued.message)) return ResolveWaitingKey(queued);
  if (queued.message == kActionMessage) {
    std::function<void()> action;
    {
      Actions& a = PendingActions();
      std::lock_guard<std::mutex> guard(a.lock);
      auto it = a.waiting.find(queued.wParam);
      if (it == a.waiting.end()) return std::nullopt;
      action = std::move(it->second);
      a.waiting.erase(it);
    }
    action();
    return std::nullopt;
  }
  const UINT message = queued.message - kPointerBase;
  const POINT screen = queued.pt;
  HWND target = queued.hwnd;
  if (HWND capture = GetCapture()) {
    // The capture takes every pointer message in its client form.
    MSG m = queued;
    m.hwnd = capture;
    m.message = message;
    if (message != WM_MOUSEWHEEL && message != WM_MOUSEHWHEEL) {
      POINT client = screen;
      ScreenToClient(capture, &client);
      m.lParam = MAKELPARAM(client.x, client.y);
    }
    return m;
  }
  // No capture here: the page's window of the other process takes it as it was read.
  if (auto page = AsPageInput(queued, message)) return page;
  if (!IsWindow(target)) return std::nullopt;
  // A disabled window (the owner of a modal box) takes no pointer input.
  if (!IsWindowEnabled(GetAncestor(target, GA_ROOT))) return std::nullopt;
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
    MSG m = queued;
    m.message = message;
    return m;
  }
  target = OursUnderPointer(target, screen);
  LRESULT hit = HTCLIENT;
  std::vector<HWND> passed;
  for (;;) {
    hit = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (hit != HTTRANSPARENT || !(GetWindowLongPtrW(target, GWL_STYLE) & WS_CHILD)) break;
    // A transparent part lets the window below it at the point answer: a sibling under it of
    // the same thread first, else the parent.
    passed.push_back(target);
    HWND below = WindowBelowAt(target, screen, passed);
    if (!below || below == target) break;
    target = below;
  }
  if (!IsWindow(target)) return std::nullopt;
  const bool press =
      message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN || message == 0x020B;
  if (press) {
    HWND top = GetAncestor(target, GA_ROOT);
    if (top && top != GetActiveWindow() && !(GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
      const LRESULT answer = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                          MAKELPARAM(static_cast<WORD>(hit), message));
      if (answer == MA_ACTIVATE || answer == 2 /* MA_ACTIVATEANDEAT */) SetActiveWindow(top);
      if (answer == 2 || answer == 4 /* MA_NOACTIVATEANDEAT */) return std::nullopt;
    }
  }
  if (press || message == WM_MOUSEMOVE)
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), message));
  if (!IsWindow(target)) return std::nullopt;
  MSG m = queued;
  m.hwnd = target;
  UINT delivered = message;
  if (press) {
    MSG probe = queued;
    probe.hwnd = target;
    probe.message = message;
    // In the client area only a class that asks for them gets double clicks.
    if (IsDoubleClick(probe) && (hit != HTCLIENT || (GetClassLongPtrW(target, GCL_STYLE) & CS_DBLCLKS)))
      delivered = message == 0x020B ? 0x020D /* WM_XBUTTONDBLCLK */ : message + 2;
  }
  if (hit == HTCLIENT) {
    POINT client = screen;
    ScreenToClient(target, &client);
    m.message = delivered;
    m.lParam = MAKELPARAM(client.x, client.y);
  } else {
    // The non-client forms carry the hit code (and an extra button's number) and the screen point.
    m.message = delivered - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m.wParam = (delivered >= 0x020B && delivered <= 0x020D) ? MAKEWPARAM(static_cast<WORD>(hit), HIWORD(queued.wParam))
                                                            : static_cast<WPARAM>(hit);
    m.lParam = MAKELPARAM(screen.x, screen.y);
  }
  return m;
}

void CaptureChanged(HWND hwnd) {
  ::Display* d = Connection();
  if (!d) return;
  {
    std::lock_guard<std::mutex> guard(XLock());
    if (!hwnd) {
      XUngrabPointer(d, CurrentTime);
    } else {
      HWND top = GetAncestor(hwnd, GA_ROOT);
      ShownWindow* s = top ? FindShownLocked(top) : nullptr;
      if (s)
        XGrabPointer(d, s->xwindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, 0, 0, CurrentTime);
    }
  }
  Flush();
}

void CursorChanged(HCURSOR cursor) {
  ::Display* d = Connection();
  if (!d) return;
  const ::Window xwindow = g_pointerWindow;
  if (!xwindow) return;
  {
    std::lock_guard<std::mutex> guard(XLock());
    if (!FindShownByXLocked(xwindow)) return;
    XDefineCursor(d, xwindow, XCursorOf(d, cursor));
  }
  Flush();
}

void CursorMoved(POINT screen) {
  ::Display* d = Connection();
  if (!d) return;
  XWarpPointer(d, 0, Root(), 0, 0, 0, 0, screen.x, screen.y);
  Flush();
}

}  // namespace tw::user::display
