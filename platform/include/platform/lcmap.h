// LCMapString's width mappings, which Japanese input needs: LCMAP_HALFWIDTH turns full-width
// ASCII, the ideographic space and full-width katakana (a voiced one into its letter and sound
// mark) into their half-width forms, LCMAP_FULLWIDTH the other way (a letter followed by its
// sound mark becomes one character). Other flags are refused. Any thread.
#pragma once

#include "platform/base.h"

#define LCMAP_HALFWIDTH 0x00400000
#define LCMAP_FULLWIDTH 0x00800000

// count -1: the text with its terminator. With destCount 0 the answer is the size needed;
// otherwise the characters written, or 0 with ERROR_INSUFFICIENT_BUFFER (the last error) when
// they do not fit, ERROR_INVALID_FLAGS for another mapping, ERROR_INVALID_PARAMETER without text.
TW_PLATFORM_API int LCMapStringW(LCID locale, DWORD flags, LPCWSTR source, int count, LPWSTR dest, int destCount);
// The same over the ANSI code page's bytes.
TW_PLATFORM_API int LCMapStringA(LCID locale, DWORD flags, LPCSTR source, int count, LPSTR dest, int destCount);
