// The hot-key control: a box in which the user presses a key with its modifiers, shown as text
// ("Ctrl + Shift + Y"); HKM_GETHOTKEY answers the virtual key in the low byte and the HOTKEYF_
// modifier bits in the high byte. Each change is told to the parent with EN_CHANGE.
#pragma once

#include "platform/commctrl/common.h"

#define HOTKEY_CLASSW u"msctls_hotkey32"

#define HOTKEYF_SHIFT 0x01
#define HOTKEYF_CONTROL 0x02
#define HOTKEYF_ALT 0x04
#define HOTKEYF_EXT 0x08

#define HKM_SETHOTKEY (WM_USER + 1)
#define HKM_GETHOTKEY (WM_USER + 2)
#define HKM_SETRULES (WM_USER + 3)
