// Global hot keys: RegisterHotKey keeps the keys the process's windows hold, refuses a key that
// is held already (ERROR_HOTKEY_ALREADY_REGISTERED), and a press of a held key posts WM_HOTKEY
// to its window (wParam the id, lParam the modifiers in the low word and the key in the high).
// Any thread.
#pragma once

#include "platform/base.h"

#define WM_HOTKEY 0x0312
#define MOD_ALT 0x0001
#define MOD_CONTROL 0x0002
#define MOD_SHIFT 0x0004
#define MOD_WIN 0x0008
#define MOD_NOREPEAT 0x4000
#define ERROR_HOTKEY_ALREADY_REGISTERED 1409L
#define ERROR_HOTKEY_NOT_REGISTERED 1419L

TW_PLATFORM_API BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
TW_PLATFORM_API BOOL UnregisterHotKey(HWND hwnd, int id);

namespace tw {

// What the keyboard does when the user presses the key with the modifiers (MOD_* flags): TRUE
// when a window holds that key and WM_HOTKEY was posted to it.
TW_PLATFORM_API BOOL PressHotKey(UINT modifiers, UINT vk);

}  // namespace tw
