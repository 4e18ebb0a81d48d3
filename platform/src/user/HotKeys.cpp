// RegisterHotKey over the process's table of held keys.
#include "platform/user/hotkey.h"

#include <atomic>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/root.h"
#include "platform/user.h"
#include "user/HotKeyGrab.h"

namespace tw {
namespace {

// Other bits, such as MOD_NOREPEAT, are dropped before keys are stored or compared: 0x4002 and
// 0x0002 are both plain Ctrl.
constexpr UINT kModifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

struct HotKey {
  HWND hwnd;
  int id;
  UINT modifiers;
  UINT vk;
};

// The lock guards the table. No two entries share a window and id, or a modifier and key pair.
struct HotKeyState {
  std::mutex lock;
  std::vector<HotKey> keys;
};

void ClearHotKeysOnReset();

// Atomic because it is read and replaced independently of the table's lock. Null means the table
// alone decides.
std::atomic<tw::user::HotKeyGrabber>& Grabber() {
  static std::atomic<tw::user::HotKeyGrabber> grabber{nullptr};
  return grabber;
}

// The reset handler is registered once, on first use of the table.
HotKeyState& State() {
  static HotKeyState* state = [] {
    auto* s = new HotKeyState;  // outlives static destructors
    RegisterPlatformResetHandler(&ClearHotKeysOnReset);
    return s;
  }();
  return *state;
}

// Each key is given back to the display before its entry is forgotten.
void ClearHotKeysOnReset() {
  HotKeyState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (auto grab = Grabber().load())
    for (const HotKey& k : s.keys) grab(k.modifiers, k.vk, false);
  s.keys.clear();
}

}  // namespace

namespace user {

void SetHotKeyGrabber(HotKeyGrabber grabber) { Grabber() = grabber; }

}  // namespace user

// The entry is copied so that the message is posted after the lock is released. Ctrl+F5 gives
// lParam 0x00740002: modifiers in the low word, key in the high word.
BOOL PressHotKey(UINT modifiers, UINT vk) {
  HotKey found{};
  {
    HotKeyState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = std::find_if(s.keys.begin(), s.keys.end(), [&](const HotKey& k) {
      return k.vk == vk && k.modifiers == (modifiers & kModifierMask);
    });
    if (it == s.keys.end()) return FALSE;
    found = *it;
  }
  return PostMessageW(found.hwnd, WM_HOTKEY, WPARAM(found.id), MAKELPARAM(found.modifiers, found.vk));
}

}  // namespace tw

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  using namespace tw;
  if (!hwnd || !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  HotKeyState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  const UINT mods = modifiers & kModifierMask;
  for (const HotKey& k : s.keys) {
    // An id in use by the window is refused even for a different key, and a held key is refused
    // even for a different window.
    if ((k.hwnd == hwnd && k.id == id) || (k.vk == vk && k.modifiers == mods)) {
      SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
      return FALSE;
    }
  }
  // Another program on the display may hold the key already.
  if (auto grab = Grabber().load(); grab && !grab(mods, vk, true)) {
    SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
    return FALSE;
  }
  // Added only after the grab succeeded, so a refusal leaves the table unchanged.
  s.keys.push_back({hwnd, id, mods, vk});
  return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
  using namespace tw;
  HotKeyState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = std::find_if(s.keys.begin(), s.keys.end(), [&](const HotKey& k) { return k.hwnd == hwnd && k.id == id; });
  if (it == s.keys.end()) {
    SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
  }
  // Copied first, since erase invalidates the iterator and the grabber still needs the key.
  const HotKey released = *it;
  s.keys.erase(it);
  if (auto grab = Grabber().load()) grab(released.modifiers, released.vk, false);
  return TRUE;
}
