// Whether the current input message comes from a touch screen, which the strip and its scroll
// box treat differently from a mouse: on Windows 8 and later by the input-message source, else
// by the pen-and-touch signature in the message's extra information. UI thread.
#pragma once

#include "platform/base.h"

struct INPUT_MESSAGE_SOURCE {
  DWORD deviceType;  // 1 key, 2 mouse, 4 touch, 8 pen
  DWORD originId;
};

inline constexpr DWORD kInputMessageDeviceTouch = 4;

// Clears the source first; false before Windows 8 or without "GetCurrentInputMessageSource".
bool GetInputMessageSource(INPUT_MESSAGE_SOURCE* source);
// 128 for touch, 256 for pen, 0 for anything else, from the extra information given.
int ExtraInfoInputKind(LPARAM extraInfo);
bool IsTouchInput();
