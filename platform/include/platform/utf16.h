// UTF-16 text helpers: the wide C run-time functions of the Windows build (length, comparison,
// case, printf-style formatting, number conversion) over char16_t, and the UTF-8/UTF-16
// conversions every module uses at the edges. Linux's wchar_t is 32 bits and is never used.
// Every function here may be called from any thread.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/base.h"

namespace tw {

// --- length and comparison (ordinal, by UTF-16 code unit) ---
TW_PLATFORM_API std::size_t WideLength(const char16_t* text);  // 0 for null
TW_PLATFORM_API int WideCompare(const char16_t* a, const char16_t* b);
TW_PLATFORM_API int WideCompareN(const char16_t* a, const char16_t* b, std::size_t count);
// Compares after simple lower-case mapping of each code unit, as _wcsicmp does.
TW_PLATFORM_API int WideCompareNoCase(std::u16string_view a, std::u16string_view b);
TW_PLATFORM_API int WideCompareNoCaseN(const char16_t* a, const char16_t* b, std::size_t count);

// --- case (simple one-to-one mapping, so lengths never change) ---
TW_PLATFORM_API char16_t WideToLower(char16_t c);
TW_PLATFORM_API char16_t WideToUpper(char16_t c);
TW_PLATFORM_API std::u16string WideLower(std::u16string_view text);
TW_PLATFORM_API std::u16string WideUpper(std::u16string_view text);
TW_PLATFORM_API bool WideIsSpace(char16_t c);
TW_PLATFORM_API bool WideIsDigit(char16_t c);
TW_PLATFORM_API bool WideIsAlpha(char16_t c);
TW_PLATFORM_API bool WideIsAlnum(char16_t c);

// The value of a hexadecimal digit of either case, -1 for any other character; narrow and wide
// text alike.
constexpr int HexDigitValue(char32_t c) {
  return c >= U'0' && c <= U'9'   ? int(c - U'0')
         : c >= U'a' && c <= U'f' ? int(c - U'a') + 10
         : c >= U'A' && c <= U'F' ? int(c - U'A') + 10
                                  : -1;
}

// --- trimming ---
// The text without the white space (WideIsSpace) at its two ends.
TW_PLATFORM_API std::u16string_view WideTrim(std::u16string_view text);
// The text without any of `characters` at its two ends: each format trims its own set.
TW_PLATFORM_API std::u16string_view WideTrim(std::u16string_view text, std::u16string_view characters);

// --- formatting ---
// printf-style formatting with the Windows wide conventions: %s and %c take UTF-16 text,
// %S and %C narrow (UTF-8) text; "l" is 32 bits (LONG), "ll", "I64" and "I" 64 bits;
// %p prints the full pointer as 16 upper-case hex digits. A null %s prints "(null)".
TW_PLATFORM_API std::u16string WideFormat(const char16_t* format, ...);
TW_PLATFORM_API std::u16string WideFormatV(const char16_t* format, va_list args);
// The same conventions over narrow text (%s is UTF-8, %S UTF-16).
TW_PLATFORM_API std::string NarrowFormat(const char* format, ...);
TW_PLATFORM_API std::string NarrowFormatV(const char* format, va_list args);
// swprintf_s-style into a buffer: answers the units written without the terminator, or -1
// (buffer emptied) when the text does not fit.
TW_PLATFORM_API int WideFormatTo(char16_t* buffer, std::size_t capacity, const char16_t* format, ...);

// --- number conversion with 32-bit Windows ranges ---
// wcstoul: an out-of-range value gives 0xFFFFFFFF and sets errno to ERANGE.
TW_PLATFORM_API unsigned long WideToULong32(const char16_t* text, char16_t** end, int base);
// wcstol: clamps to the 32-bit range and sets errno to ERANGE.
TW_PLATFORM_API long WideToLong32(const char16_t* text, char16_t** end, int base);
TW_PLATFORM_API long long WideToInt64(const char16_t* text, char16_t** end, int base);
TW_PLATFORM_API unsigned long long WideToUInt64(const char16_t* text, char16_t** end, int base);
TW_PLATFORM_API double WideToDouble(const char16_t* text, char16_t** end);
// _wtoi: the 32-bit value of the leading number, 0 when there is none.
TW_PLATFORM_API int WideToInt(const char16_t* text);

// --- UTF-8 and UTF-16 ---
// Invalid input never fails: an ill-formed UTF-8 sequence or a lone surrogate becomes U+FFFD.
TW_PLATFORM_API std::u16string Utf8ToUtf16(std::string_view text);
TW_PLATFORM_API std::string Utf16ToUtf8(std::u16string_view text);
// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
TW_PLATFORM_API bool IsValidUtf8(std::string_view text);

}  // namespace tw
