// Input method contexts. There is no input method here, so nothing composes text by itself; what
// is kept is each window's context with the open and conversion status and the composition string
// that code sets and reads back, and whether the window lets an input method in. A context lives as long as its window; a
// context handle stays usable after ImmReleaseContext, as the window still owns it. Any thread.
#pragma once

#include "platform/base.h"

TW_DECLARE_HANDLE(HIMC);

#define IME_CMODE_ALPHANUMERIC 0x0000u
#define IME_CMODE_NATIVE 0x0001u
#define IME_CMODE_FULLSHAPE 0x0008u
#define IME_SMODE_NONE 0x0000u
#define IME_SMODE_PHRASEPREDICT 0x0008u
#define GCS_COMPSTR 0x0008u
#define SCS_SETSTR 0x0009u

// Lets an input method into the window or keeps it out; answers the previous setting (TRUE at
// first).
TW_PLATFORM_API BOOL WINNLSEnableIME(HWND hwnd, BOOL enable);
// The window's context, made on first request; null for a window that does not exist.
TW_PLATFORM_API HIMC ImmGetContext(HWND hwnd);
TW_PLATFORM_API BOOL ImmReleaseContext(HWND hwnd, HIMC context);
// Closed, with the alphanumeric conversion and no sentence mode, until set.
TW_PLATFORM_API BOOL ImmGetOpenStatus(HIMC context);
TW_PLATFORM_API BOOL ImmSetOpenStatus(HIMC context, BOOL open);
TW_PLATFORM_API BOOL ImmGetConversionStatus(HIMC context, LPDWORD conversion, LPDWORD sentence);
TW_PLATFORM_API BOOL ImmSetConversionStatus(HIMC context, DWORD conversion, DWORD sentence);
// The composition string (GCS_COMPSTR only): its length in bytes, copied into `buffer` when
// `bytes` is not 0 (IMM_ERROR_GENERAL, -2, for a buffer too small or another index); 0 when
// nothing is being composed.
TW_PLATFORM_API LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bytes);
// SCS_SETSTR replaces the composition string (`bytes` bytes of UTF-16; an empty one ends the
// composition); the reading arguments are not kept.
TW_PLATFORM_API BOOL ImmSetCompositionStringW(HIMC context, DWORD index, LPVOID composition, DWORD bytes,
                                              LPVOID reading, DWORD readingBytes);
