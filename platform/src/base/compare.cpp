#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/utf16.h"

namespace {

// The user's locale follows the ANSI code page: Japanese on a CP932 system, the root
// collation otherwise.
const char* UserLocaleName() { return GetACP() == 932 ? "ja" : ""; }

// Collators are not safe to share between threads while their attributes change, so each
// thread keeps the ones it has asked for.
icu::Collator* CollatorFor(DWORD flags) {
  struct Cached {
    std::string locale;
    DWORD flags;
    std::unique_ptr<icu::Collator> collator;
  };
  thread_local std::vector<Cached> cache;
  std::string locale = UserLocaleName();
  for (Cached& c : cache)
    if (c.flags == flags && c.locale == locale) return c.collator.get();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
  if (U_FAILURE(status) || !collator) return nullptr;
  // Secondary differences are accents; tertiary ones are case, width and kana type together.
  // Case alone is ignored by folding the texts before comparing (Collate), so that a
  // case-insensitive comparison still tells half-width from full-width forms.
  const bool ignoreCase = flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE);
  const bool ignoreNonSpace = flags & NORM_IGNORENONSPACE;
  if (flags & (NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH)) {
    collator->setStrength(ignoreNonSpace ? icu::Collator::PRIMARY : icu::Collator::SECONDARY);
  } else if (ignoreNonSpace) {
    collator->setStrength(icu::Collator::PRIMARY);
    if (!ignoreCase) collator->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, status);
  } else {
    collator->setStrength(icu::Collator::TERTIARY);
  }
  if (flags & NORM_IGNORESYMBOLS) collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, status);
  cache.push_back({locale, flags, std::move(collator)});
  return cache.back().collator.get();
}

int Collate(DWORD flags, std::u16string_view a, std::u16string_view b, bool& ok) {
  const DWORD caseOnly = NORM_IGNORECASE | LINGUISTIC_IGNORECASE;
  if ((flags & caseOnly) && !(flags & (NORM_IGNORENONSPACE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH))) {
    const std::u16string foldedA = tw::WideLower(a), foldedB = tw::WideLower(b);
    return Collate(flags & ~caseOnly, foldedA, foldedB, ok);
  }
  icu::Collator* collator = CollatorFor(flags);
  ok = collator != nullptr;
  if (!collator) return 0;
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = collator->compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), status);
  if (U_FAILURE(status)) {
    ok = false;
    return 0;
  }
  if (r == UCOL_EQUAL && !(flags & (NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH |
                                     NORM_IGNORESYMBOLS | LINGUISTIC_IGNORECASE))) {
    // Texts that only differ in code points the collation ignores still differ, and order
    // stays total and stable.
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

int CompareNullable(LPCWSTR a, LPCWSTR b, DWORD flags) {
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  bool ok = false;
  int r = 0;
  try {
    r = Collate(flags, std::u16string_view(a, tw::WideLength(a)), std::u16string_view(b, tw::WideLength(b)), ok);
  } catch (...) {
    ok = false;
  }
  if (ok) return r;
  // Without a collation, code-unit order still tells different texts apart.
  int c = flags ? tw::WideCompareNoCase(a, b) : tw::WideCompare(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

int lstrcmpW(LPCWSTR a, LPCWSTR b) { return CompareNullable(a, b, 0); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return CompareNullable(a, b, NORM_IGNORECASE); }

int CompareStringW(LCID, DWORD flags, LPCWSTR a, int aCount, LPCWSTR b, int bCount) {
  if (!a || !b || aCount < -1 || bCount < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  constexpr DWORD kKnown = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE |
                           NORM_IGNOREWIDTH | LINGUISTIC_IGNORECASE | SORT_STRINGSORT;
  if (flags & ~kKnown) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::u16string_view left(a, aCount == -1 ? tw::WideLength(a) : std::size_t(aCount));
  std::u16string_view right(b, bCount == -1 ? tw::WideLength(b) : std::size_t(bCount));
  bool ok = false;
  int r = 0;
  try {
    r = Collate(flags & ~DWORD(SORT_STRINGSORT), left, right, ok);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return r < 0 ? CSTR_LESS_THAN : r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

int CompareStringOrdinal(LPCWSTR a, int aCount, LPCWSTR b, int bCount, BOOL ignoreCase) {
  if (!a || !b || aCount < -1 || bCount < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t na = aCount == -1 ? tw::WideLength(a) : std::size_t(aCount);
  std::size_t nb = bCount == -1 ? tw::WideLength(b) : std::size_t(bCount);
  for (std::size_t i = 0; i < na && i < nb; ++i) {
    char16_t x = ignoreCase ? tw::WideToUpper(a[i]) : a[i];
    char16_t y = ignoreCase ? tw::WideToUpper(b[i]) : b[i];
    if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  return na < nb ? CSTR_LESS_THAN : na > nb ? CSTR_GREATER_THAN : CSTR_EQUAL;
}
