// Global hot keys on the X server: a key held by a window of ours is grabbed on the root window
// (with and without Caps Lock and Num Lock, which the user's key state may add), a grab that
// another client holds already is refused, and the server's presses of a grabbed key come back
// as tw::PressHotKey, which posts WM_HOTKEY.
#include "platform/user/hotkey.h"
#include "user/HotKeyGrab.h"
#include "user/display/Display.h"
#include "user/display/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace tw::user::x11 {
namespace {

// The key's symbol on the US layout; 0 for a key a hot key cannot name here.
KeySym SymOf(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return KeySym(XK_a + (vk - 'A'));
  if (vk >= '0' && vk <= '9') return KeySym(XK_0 + (vk - '0'));
  if (vk >= 0x70 && vk <= 0x87) return KeySym(XK_F1 + (vk - 0x70));
  if (vk >= 0x60 && vk <= 0x69) return KeySym(XK_KP_0 + (vk - 0x60));
  switch (vk) {
    case 0x20: return XK_space;
    case 0x21: return XK_Prior;
    case 0x22: return XK_Next;
    case 0x23: return XK_End;
    case 0x24: return XK_Home;
    case 0x25: return XK_Left;
    case 0x26: return XK_Up;
    case 0x27: return XK_Right;
    case 0x28: return XK_Down;
    case 0x2D: return XK_Insert;
    case 0x2E: return XK_Delete;
    default: return 0;
  }
}

// The MOD_* flags and the X modifier masks they stand for.
constexpr std::pair<UINT, unsigned> kModifiers[] = {
    {MOD_ALT, Mod1Mask}, {MOD_CONTROL, ControlMask}, {MOD_SHIFT, ShiftMask}, {MOD_WIN, Mod4Mask}};

unsigned MaskOf(UINT modifiers) {
  unsigned mask = 0;
  for (const auto& [flag, x] : kModifiers)
    if (modifiers & flag) mask |= x;
  return mask;
}

UINT ModifiersOf(unsigned state) {
  UINT modifiers = 0;
  for (const auto& [flag, x] : kModifiers)
    if (state & x) modifiers |= flag;
  return modifiers;
}

constexpr unsigned kIgnoredLocks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

std::atomic<bool> g_refused{false};
int NoteRefusal(::Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) g_refused = true;
  return 0;
}

// The virtual key of a pressed key code, as SymOf names keys.
UINT VirtualKeyOfCode(::Display* d, KeyCode code) {
  const KeySym sym = XkbKeycodeToKeysym(d, code, 0, 0);
  for (UINT vk = 0x20; vk <= 0x87; ++vk)
    if (SymOf(vk) && SymOf(vk) == sym) return vk;
  return 0;
}

void ListenForPresses() {
  static std::once_flag once;
  std::call_once(once, [] {
    AddEventHandler([](XEvent& event) {
      if (event.type != KeyPress || event.xkey.window != Root() || event.xkey.subwindow == event.xkey.window) return false;
      ::Display* d = Connection();
      const UINT vk = d ? VirtualKeyOfCode(d, KeyCode(event.xkey.keycode)) : 0;
      return vk && tw::PressHotKey(ModifiersOf(event.xkey.state), vk);
    });
  });
}

bool Grab(UINT modifiers, UINT vk, bool grab) {
  display::Start();
  ::Display* d = Connection();
  if (!d) return true;  // headless: the process's table is all there is
  const KeySym sym = SymOf(vk);
  std::lock_guard<std::mutex> guard(XLock());
  const KeyCode code = sym ? XKeysymToKeycode(d, sym) : 0;
  if (!code) return !grab;
  const unsigned mask = MaskOf(modifiers);
  if (!grab) {
    for (unsigned locks : kIgnoredLocks) XUngrabKey(d, code, mask | locks, Root());
    XFlush(d);
    return true;
  }
  ListenForPresses();
  XSync(d, False);
  g_refused = false;
  auto* previous = XSetErrorHandler(&NoteRefusal);
  for (unsigned locks : kIgnoredLocks) XGrabKey(d, code, mask | locks, Root(), False, GrabModeAsync, GrabModeAsync);
  XSync(d, False);
  XSetErrorHandler(previous);
  if (!g_refused) return true;
  for (unsigned locks : kIgnoredLocks) XUngrabKey(d, code, mask | locks, Root());
  XFlush(d);
  return false;
}

const bool kGrabberSet = (SetHotKeyGrabber(&Grab), true);

}  // namespace
}  // namespace tw::user::x11
