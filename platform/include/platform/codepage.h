// Code pages: the ANSI code page (a platform setting, CP932 by default), the conversions between
// UTF-16 and the code pages the system reads and writes, the lstr* helpers, and charset
// detection. Every function here may be called from any thread; converters are cached per
// code page and per thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"

// --- code pages ---
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

// --- conversion flags ---
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

// --- comparison ---
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000
#define LINGUISTIC_IGNORECASE 0x00000010
#define SORT_STRINGSORT 0x00001000
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_INVARIANT 0x007F

// The Windows conversions. A count of -1 reads up to the NUL and converts and counts it too; an
// output count of 0 answers the size needed; a smaller buffer gives 0 with
// ERROR_INSUFFICIENT_BUFFER. Null text, a zero or negative count, or an unknown code page give
// ERROR_INVALID_PARAMETER; flags a code page does not take give ERROR_INVALID_FLAGS. Ill-formed
// input is replaced (U+FFFD for UTF-8, U+30FB for CP932) unless MB_ERR_INVALID_CHARS /
// WC_ERR_INVALID_CHARS ask for ERROR_NO_UNICODE_TRANSLATION. Characters a code page cannot hold
// take a best fit (unless WC_NO_BEST_FIT_CHARS), else the default character ('?' or
// defaultChar), which sets *usedDefaultChar. UTF-16 (1200, 1201) goes through CodePageToWide.
TW_PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount,
                                        LPWSTR wide, int wideCount);
TW_PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multiByte,
                                        int multiByteCount, LPCSTR defaultChar, LPBOOL usedDefaultChar);
TW_PLATFORM_API UINT GetACP();
TW_PLATFORM_API UINT GetOEMCP();
TW_PLATFORM_API BOOL IsDBCSLeadByte(BYTE testChar);
TW_PLATFORM_API BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar);

TW_PLATFORM_API int lstrlenA(LPCSTR text);  // 0 for null
TW_PLATFORM_API int lstrlenW(LPCWSTR text);  // 0 for null
TW_PLATFORM_API LPWSTR lstrcpyW(LPWSTR target, LPCWSTR source);  // null when either is null
// Locale-aware comparisons in the user's locale (lstrcmpiW ignoring case), with a null text
// ordered before every other text; answer -1, 0 or 1.
TW_PLATFORM_API int lstrcmpW(LPCWSTR a, LPCWSTR b);
TW_PLATFORM_API int lstrcmpiW(LPCWSTR a, LPCWSTR b);

// CompareStringW in the user's locale: answers CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN,
// or 0 with ERROR_INVALID_PARAMETER / ERROR_INVALID_FLAGS. A count of -1 reads up to the NUL.
TW_PLATFORM_API int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int aCount, LPCWSTR b, int bCount);
// Ordinal comparison by code unit; ignoreCase uses simple upper-case mapping.
TW_PLATFORM_API int CompareStringOrdinal(LPCWSTR a, int aCount, LPCWSTR b, int bCount, BOOL ignoreCase);

namespace tw {

// The ANSI code page the platform reports (GetACP) and converts CP_ACP with. A process-wide
// setting, CP932 unless changed; tests change it through platform/testing. Answers false (and
// leaves the setting) for a code page this platform cannot convert.
TW_PLATFORM_API bool SetAnsiCodePage(UINT codePage);

// Text in the ANSI code page to UTF-16 and back. Characters the code page cannot hold become
// their best fit or the default character '?'.
TW_PLATFORM_API std::u16string AnsiToWide(std::string_view text);
TW_PLATFORM_API std::string WideToAnsi(std::u16string_view text);

// The same for any code page this platform converts: the Windows code pages (CP_ACP, 932,
// 1252, 20127, 65001...) plus 1200 (UTF-16LE), 1201 (UTF-16BE), 51932 and 20932 (EUC-JP),
// 50220 (ISO-2022-JP) and 65000 (UTF-7). Ill-formed input never fails: it becomes the code
// page's replacement character. `ok`, when given, tells whether the code page is known.
TW_PLATFORM_API std::u16string CodePageToWide(UINT codePage, std::string_view bytes, bool* ok = nullptr);
TW_PLATFORM_API std::string WideToCodePage(UINT codePage, std::u16string_view text, bool* ok = nullptr);
TW_PLATFORM_API bool IsCodePageSupported(UINT codePage);

// The Windows code page of a byte string's most likely encoding (932, 51932, 50220, 65001,
// 1200, 1201, 1252, 20127...), or 0 when the bytes give no answer. Any thread.
TW_PLATFORM_API UINT DetectCodePage(std::string_view bytes);

}  // namespace tw
