/*
 * Converts text between half-width and full-width forms for the two LCMapString functions. The
 * wide one maps its UTF-16 input directly; the ANSI one decodes to UTF-16, maps, and encodes the
 * result again. Both check their arguments first and end in Answer, which either reports the size
 * or copies the text. Letters and their voiced marks may merge or split, so the result can differ
 * in length from the source.
 */
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/lcmap.h"

namespace {

// Half-width katakana U+FF61 to U+FF9F and their full-width letters, in the half-width order.
constexpr char16_t kFullKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};
// Entry k of kFullKana belongs to kHalfFirst + k, so the table's order must not change.
constexpr char16_t kHalfFirst = 0xFF61;
constexpr char16_t kVoicedMark = 0xFF9E;
constexpr char16_t kSemiVoicedMark = 0xFF9F;

// For these letters the voiced full-width form directly follows the plain one, and in the second
// range the semi-voiced form comes after that: U+30CF, U+30D0, U+30D1.
bool TakesVoicedMark(char16_t half) { return (half >= 0xFF76 && half <= 0xFF84) || (half >= 0xFF8A && half <= 0xFF8E); }
bool TakesSemiVoicedMark(char16_t half) { return half >= 0xFF8A && half <= 0xFF8E; }

std::u16string ToHalfWidth(const char16_t* text, int count) {
  std::u16string out;
  for (int i = 0; i < count; ++i) {
    const char16_t c = text[i];
    if (c >= 0xFF01 && c <= 0xFF5E) {
      out += char16_t(c - 0xFF01 + 0x21);
      continue;
    }
    if (c == 0x3000) {
      out += u' ';
      continue;
    }
    bool mapped = false;
    // The range checks matter: without them U+30A2 would match as U+30A1 + 1 and come out as the
    // small letter with a mark.
    for (std::size_t k = 0; k < std::size(kFullKana) && !mapped; ++k) {
      const char16_t half = char16_t(kHalfFirst + k);
      if (c == kFullKana[k]) {
        out += half;
        mapped = true;
      } else if (TakesVoicedMark(half) && c == kFullKana[k] + 1) {
        out += {half, kVoicedMark};
        mapped = true;
      } else if (TakesSemiVoicedMark(half) && c == kFullKana[k] + 2) {
        out += {half, kSemiVoicedMark};
        mapped = true;
      }
    }
    // U+30F4 does not directly follow its base letter U+30A6, so the + 1 rule cannot find it.
    if (!mapped && c == 0x30F4) {
      out += {char16_t(0xFF73), kVoicedMark};
      mapped = true;
    }
    if (!mapped) out += c;
  }
  return out;
}

std::u16string ToFullWidth(const char16_t* text, int count) {
  std::u16string out;
  for (int i = 0; i < count; ++i) {
    const char16_t c = text[i];
    if (c >= 0x21 && c <= 0x7E) {
      out += char16_t(c - 0x21 + 0xFF01);
    } else if (c == u' ') {
      out += char16_t(0x3000);
    } else if (c >= kHalfFirst && c <= kSemiVoicedMark) {
      char16_t full = kFullKana[c - kHalfFirst];
      // Zero stands for the end of the text and matches neither mark. A mark that combines is
      // consumed with its letter: U+FF76 U+FF9E gives U+30AB + 1 = U+30AC. Any other mark is
      // converted by itself.
      const char16_t next = i + 1 < count ? text[i + 1] : 0;
      if (next == kVoicedMark && TakesVoicedMark(c)) {
        full = char16_t(full + 1);
        ++i;
      } else if (next == kSemiVoicedMark && TakesSemiVoicedMark(c)) {
        full = char16_t(full + 2);
        ++i;
      } else if (next == kVoicedMark && c == 0xFF73) {
        full = 0x30F4;
        ++i;
      }
      out += full;
    } else {
      out += c;
    }
  }
  return out;
}

// False for flags other than one of the two widths.
bool Map(DWORD flags, const char16_t* source, int count, std::u16string& mapped) {
  // The flags are compared whole, so a width combined with any other flag is refused.
  if (flags == LCMAP_HALFWIDTH)
    mapped = ToHalfWidth(source, count);
  else if (flags == LCMAP_FULLWIDTH)
    mapped = ToFullWidth(source, count);
  else
    return false;
  return true;
}

template <class Char>
int Answer(const std::basic_string<Char>& mapped, Char* dest, int destCount) {
  // A zero size asks only for the length; dest is not touched.
  if (destCount == 0) return int(mapped.size());
  if (!dest || destCount < int(mapped.size())) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(mapped.begin(), mapped.end(), dest);
  return int(mapped.size());
}

}  // namespace

int LCMapStringW(LCID, DWORD flags, LPCWSTR source, int count, LPWSTR dest, int destCount) {
  if (!source || count < -1 || count == 0 || destCount < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The terminator is counted as text, so it is mapped, copied and included in the result. With an
  // explicit count, none is added.
  if (count == -1) count = lstrlenW(source) + 1;
  std::u16string mapped;
  if (!Map(flags, source, count, mapped)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  return Answer(mapped, dest, destCount);
}

int LCMapStringA(LCID, DWORD flags, LPCSTR source, int count, LPSTR dest, int destCount) {
  if (!source || count < -1 || count == 0 || destCount < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (count == -1) count = lstrlenA(source) + 1;
  const std::u16string wide = tw::AnsiToWide(std::string_view(source, std::size_t(count)));
  std::u16string mapped;
  if (!Map(flags, wide.data(), int(wide.size()), mapped)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // Sizes here are in bytes of the ANSI code page, not in characters.
  return Answer(tw::WideToAnsi(mapped), dest, destCount);
}
