// Input that a program makes up (SendInput, keybd_event), delivered as the display's own input
// is, and the touch records of WM_TOUCH, which no touch screen here ever sends.
#pragma once

#include "platform/base.h"

#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1
#define INPUT_HARDWARE 2

#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002

#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_RIGHTDOWN 0x0008
#define MOUSEEVENTF_RIGHTUP 0x0010
#define MOUSEEVENTF_MIDDLEDOWN 0x0020
#define MOUSEEVENTF_MIDDLEUP 0x0040
#define MOUSEEVENTF_WHEEL 0x0800
#define MOUSEEVENTF_ABSOLUTE 0x8000

struct MOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct KEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct HARDWAREINPUT {
  DWORD uMsg;
  WORD wParamL;
  WORD wParamH;
};
struct INPUT {
  DWORD type;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
    HARDWAREINPUT hi;
  };
};
using LPINPUT = INPUT*;

// The events that were delivered, in order; a record of another size gives 0 with
// ERROR_INVALID_PARAMETER. Hardware records are not delivered and end the run.
TW_PLATFORM_API UINT SendInput(UINT count, LPINPUT inputs, int size);
TW_PLATFORM_API void keybd_event(BYTE virtualKey, BYTE scan, DWORD flags, ULONG_PTR extraInfo);

TW_DECLARE_HANDLE(HTOUCHINPUT);

#define TOUCHEVENTF_MOVE 0x0001
#define TOUCHEVENTF_DOWN 0x0002
#define TOUCHEVENTF_UP 0x0004

struct TOUCHINPUT {
  LONG x;  // hundredths of a pixel
  LONG y;
  HANDLE hSource;
  DWORD dwID;
  DWORD dwFlags;
  DWORD dwMask;
  DWORD dwTime;
  ULONG_PTR dwExtraInfo;
  DWORD cxContact;
  DWORD cyContact;
};
using PTOUCHINPUT = TOUCHINPUT*;

#define WM_TOUCH 0x0240

// The records of a WM_TOUCH (its lParam), at most `count` of them. No touch screen delivers
// WM_TOUCH here; only handles that tests opened (tw::OpenTouchInput) name records: FALSE with
// ERROR_INVALID_HANDLE for any other or a closed one (ERROR_INVALID_PARAMETER for a wrong
// record size or no buffer). Any thread.
TW_PLATFORM_API BOOL GetTouchInputInfo(HTOUCHINPUT touch, UINT count, PTOUCHINPUT inputs, int size);
TW_PLATFORM_API BOOL CloseTouchInputHandle(HTOUCHINPUT touch);

namespace tw {
// A handle that GetTouchInputInfo answers these records for until it is closed, for the touch
// input that platform/testing delivers. Any thread.
TW_PLATFORM_API HTOUCHINPUT OpenTouchInput(const TOUCHINPUT* inputs, UINT count);
}  // namespace tw
