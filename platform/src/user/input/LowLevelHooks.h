// The low-level keyboard and mouse hooks (WH_KEYBOARD_LL, WH_MOUSE_LL): a hook is the user's,
// not its process's. Each process that installs one marks itself in the per-user runtime folder;
// each of the user's processes offers every key and button it reads (from the display or
// injected) to them before it queues it, and a hook runs on the loop of the thread that
// installed it, with the key state of the offer for its GetKeyState. A hook that does not
// answer within kLowLevelHookMillis lets the input pass. Any thread, no lock held.
#pragma once

#include "platform/user.h"

namespace tw::user {

inline constexpr UINT kLowLevelHookMillis = 1000;

// True when a hook swallowed the key (`message` WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or
// WM_SYSKEYUP) or the button (WM_LBUTTONDOWN...).
bool OfferKeyToLowLevelHooks(WPARAM message, const KBDLLHOOKSTRUCT& key);
bool OfferButtonToLowLevelHooks(WPARAM message, const MSLLHOOKSTRUCT& button);

// This process's hooks of `kind` for an offer (from a peer, or our own), each on its thread with
// the offer's key state (256 bytes); the first non-zero answer.
LRESULT RunLocalLowLevelHooks(int kind, WPARAM message, void* data, const BYTE* keys);

// SetWindowsHookExW and UnhookWindowsHookEx keep the mark of this process up to date.
void NoteLowLevelHooksChanged();

}  // namespace tw::user
