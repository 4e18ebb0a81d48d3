// The keyboard layout: one layout, English (United States), with its scan codes and the key
// names it gives, for code that names keys to the user (menus, chords, option pages).
#pragma once

#include "platform/base.h"

TW_DECLARE_HANDLE(HKL);

#define MAPVK_VK_TO_VSC 0

// The layout of the thread (every thread has the US layout, 0x04090409).
TW_PLATFORM_API HKL GetKeyboardLayout(DWORD threadId);
// A virtual key's scan code (MAPVK_VK_TO_VSC, the one translation the system asks for); 0 for a
// key the layout does not have.
TW_PLATFORM_API UINT MapVirtualKeyExW(UINT code, UINT mapType, HKL layout);
TW_PLATFORM_API UINT MapVirtualKeyW(UINT code, UINT mapType);
// The key's name from a key message's parameter: the scan code in bits 16-23, the extended-key
// flag in bit 24. The length written (without the NUL, cut to fit the buffer), or 0 for a key
// without a name.
TW_PLATFORM_API int GetKeyNameTextW(LONG keyParameter, LPWSTR buffer, int size);
// The key that types the character in the layout: the virtual key in the low byte, the shift
// state in the high byte (1 for Shift); -1 when no key types it.
TW_PLATFORM_API SHORT VkKeyScanW(WCHAR character);
