/*
 * Works on UTF-16 text: it measures, compares, changes case, trims, converts to and from UTF-8,
 * reads numbers and formats in the manner of printf. ASCII characters are classified directly and
 * the others by ICU. The integer readers share one parser that yields sign, magnitude and end
 * position, and each then applies its own range. The formatters share one template that walks the
 * format, reads a conversion's flags, width, precision and size, takes its argument and appends
 * the result, with numbers going through the host's snprintf. No state is kept between calls, but
 * most of the number readers report overflow through errno.
 */
#include "platform/utf16.h"

#include <unicode/uchar.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/codepage_internal.h"

namespace tw {

// --- length and comparison ---

std::size_t WideLength(const char16_t* text) {
  if (!text) return 0;
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Both texts must be non-null and terminated. The order is by code unit, so a surrogate pair,
// starting at 0xD800 or above, sorts before U+E000.
int WideCompare(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

int WideCompareN(const char16_t* a, const char16_t* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    // The units are equal here, so one test finds the end of both texts and keeps the loop from
    // reading past it.
    if (!a[i]) return 0;
  }
  return 0;
}

char16_t WideToLower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  // Half of a surrogate pair has no case of its own, so characters outside the basic plane keep
  // their case.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  UChar32 mapped = u_tolower(c);
  // A mapping that does not fit one unit is dropped, so that changing case never changes the
  // length of a text.
  return mapped <= 0xFFFF ? char16_t(mapped) : c;
}

char16_t WideToUpper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  // This is the one-to-one mapping: U+00DF, whose full upper case is two letters, stays as it is.
  UChar32 mapped = u_toupper(c);
  return mapped <= 0xFFFF ? char16_t(mapped) : c;
}

// Folding to lower case settles the order of the characters between Z and a: "_" (0x5F) sorts
// before "A", which is compared as 0x61. The lengths come from the views, so a zero inside the
// text does not end the comparison.
int WideCompareNoCase(std::u16string_view a, std::u16string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = WideToLower(a[i]), y = WideToLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // With an equal common part the shorter text comes first: "ab" before "ABC".
  return a.size() < b.size() ? -1 : 1;
}

int WideCompareNoCaseN(const char16_t* a, const char16_t* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    char16_t x = WideToLower(a[i]), y = WideToLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
  return 0;
}

std::u16string WideLower(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = WideToLower(c);
  return out;
}

std::u16string WideUpper(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = WideToUpper(c);
  return out;
}

bool WideIsSpace(char16_t c) {
  if (c == u' ' || (c >= 0x09 && c <= 0x0D)) return true;
  // Takes in the no-break space U+00A0, so trimming and the skipping before integers remove it
  // too.
  return c >= 0x80 && u_isUWhiteSpace(c);
}
// The result is a view into the caller's text and must not outlive it.
std::u16string_view WideTrim(std::u16string_view text) {
  while (!text.empty() && WideIsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && WideIsSpace(text.back())) text.remove_suffix(1);
  return text;
}
std::u16string_view WideTrim(std::u16string_view text, std::u16string_view characters) {
  const std::size_t begin = text.find_first_not_of(characters);
  // Text made up wholly of the given characters ends here, so the search from the back below is
  // sure to find something.
  if (begin == std::u16string_view::npos) return {};
  // Trimming "-" from "--a-b--" finds 2 and 4 and takes 3 characters, "a-b".
  return text.substr(begin, text.find_last_not_of(characters) - begin + 1);
}
// ASCII digits only, unlike WideIsAlpha, which accepts the letters of other scripts in the basic
// plane.
bool WideIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool WideIsAlpha(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  return u_isalpha(c);
}
bool WideIsAlnum(char16_t c) { return WideIsDigit(c) || WideIsAlpha(c); }

// --- UTF-8 and UTF-16 ---

std::u16string Utf8ToUtf16(std::string_view text) {
  // One unit per byte is room enough, since a sequence of four bytes yields only two units. The
  // size is then cut to what was decoded.
  std::u16string out(text.size(), u'\0');
  // Dropped afterwards: a caller who must know about malformed input asks IsValidUtf8.
  bool invalid = false;
  out.resize(DecodeUtf8Into(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data(), out.size(),
                            invalid));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  bool invalid = false;
  EncodeUtf8(text, out, invalid);
  return out;
}

bool IsValidUtf8(std::string_view text) {
  bool invalid = false;
  // With no output and a capacity of 0, only the invalid flag is of use.
  DecodeUtf8Into(reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0, invalid);
  return !invalid;
}

// --- number conversion ---

namespace {

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  // Above the largest base, 36, so any other character, the terminator included, ends the digits.
  return 99;
}

// Parses the wcstoul grammar into a 64-bit magnitude; sets overflow when it exceeds limit.
struct ParsedInteger {
  // Kept apart from the sign, so that the lowest negative value fits. After an overflow it is only
  // the part read before, so test overflow first.
  unsigned long long magnitude = 0;
  bool negative = false;
  bool overflow = false;
  bool any = false;
  const char16_t* end = nullptr;
};

ParsedInteger ParseInteger(const char16_t* text, int base, unsigned long long limit) {
  ParsedInteger r;
  // Stays so when no digit is read or the base is refused, which tells the caller that nothing was
  // converted.
  r.end = text;
  if (!text || base < 0 || base == 1 || base > 36) return r;
  const char16_t* p = text;
  while (WideIsSpace(*p)) ++p;
  if (*p == u'+' || *p == u'-') r.negative = (*p++ == u'-');
  // The prefix counts only when a hex digit follows. "0xg" is read as the number 0, with the end
  // at the "x".
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = (p[0] == u'0') ? 8 : 10;
  }
  for (;; ++p) {
    int d = DigitValue(*p);
    if (d >= base) break;
    r.any = true;
    // After an overflow the digits are still consumed, so that end lies behind the whole number.
    if (!r.overflow) {
      // Tested before multiplying, which could wrap. With limit 4294967295 and base 10, 429496729
      // may take a further 5, as (4294967295 - 5) / 10 is 429496729, but not a 6, which gives
      // 429496728.
      if (r.magnitude > (limit - d) / base)
        r.overflow = true;
      else
        r.magnitude = r.magnitude * base + d;
    }
  }
  if (r.any) r.end = p;
  return r;
}

void SetEnd(char16_t** end, const ParsedInteger& r) {
  if (end) *end = const_cast<char16_t*>(r.end);
}

}  // namespace

unsigned long WideToULong32(const char16_t* text, char16_t** end, int base) {
  // The limit is 32 bits even where the host's unsigned long has 64.
  ParsedInteger r = ParseInteger(text, base, 0xFFFFFFFFull);
  SetEnd(end, r);
  if (r.overflow) {
    errno = ERANGE;
    return 0xFFFFFFFFul;
  }
  unsigned long v = static_cast<unsigned long>(r.magnitude);
  // A minus sign wraps within 32 bits: "-1" gives 0xFFFFFFFF without an error. The inner cast
  // keeps the upper half of a 64-bit result zero.
  return r.negative ? static_cast<unsigned long>(static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(v))) : v;
}

long WideToLong32(const char16_t* text, char16_t** end, int base) {
  // One more than the highest positive value, so that "-2147483648" passes; the test below refuses
  // the same magnitude without the sign.
  ParsedInteger r = ParseInteger(text, base, 0x80000000ull);
  SetEnd(end, r);
  if (r.overflow || (!r.negative && r.magnitude > 0x7FFFFFFFull)) {
    errno = ERANGE;
    return r.negative ? -2147483647L - 1 : 2147483647L;
  }
  return r.negative ? -static_cast<long>(r.magnitude) : static_cast<long>(r.magnitude);
}

long long WideToInt64(const char16_t* text, char16_t** end, int base) {
  ParsedInteger r = ParseInteger(text, base, 0x8000000000000000ull);
  SetEnd(end, r);
  if (r.overflow || (!r.negative && r.magnitude > 0x7FFFFFFFFFFFFFFFull)) {
    errno = ERANGE;
    return r.negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
  }
  // Negated while unsigned, because the magnitude 0x8000000000000000 has no positive signed
  // counterpart.
  return r.negative ? static_cast<long long>(0ull - r.magnitude) : static_cast<long long>(r.magnitude);
}

unsigned long long WideToUInt64(const char16_t* text, char16_t** end, int base) {
  ParsedInteger r = ParseInteger(text, base, std::numeric_limits<unsigned long long>::max());
  SetEnd(end, r);
  if (r.overflow) {
    errno = ERANGE;
    return std::numeric_limits<unsigned long long>::max();
  }
  // As in the 32-bit reader, "-1" wraps to the highest value and is no error.
  return r.negative ? 0ull - r.magnitude : r.magnitude;
}

double WideToDouble(const char16_t* text, char16_t** end) {
  if (end) *end = const_cast<char16_t*>(text);
  if (!text) return 0.0;
  // strtod's grammar is ASCII; copy the ASCII prefix and map the end position back.
  std::string ascii;
  const char16_t* p = text;
  while (*p && *p < 0x80) ascii.push_back(char(*p++));
  char* narrowEnd = nullptr;
  double v = std::strtod(ascii.c_str(), &narrowEnd);
  // Each ASCII unit became one byte, so the offsets agree: for "1.5x" strtod stops at 3, and so
  // does end.
  if (end) *end = const_cast<char16_t*>(text + (narrowEnd - ascii.c_str()));
  return v;
}

// Out-of-range values are clamped without touching errno. Null text, or text without digits, gives
// 0.
int WideToInt(const char16_t* text) {
  ParsedInteger r = ParseInteger(text, 10, 0x80000000ull);
  if (r.overflow || (!r.negative && r.magnitude > 0x7FFFFFFFull)) return r.negative ? INT_MIN : INT_MAX;
  return r.negative ? -static_cast<int>(r.magnitude) : static_cast<int>(r.magnitude);
}

// --- formatting ---

namespace {

// Turns an argument of either width into the output's character type. Narrow text is taken as
// UTF-8 when the output is wide and copied byte for byte when it is narrow.
template <typename CharT>
struct TextOf;
template <>
struct TextOf<char16_t> {
  static std::u16string FromWide(const char16_t* s, std::size_t n) { return std::u16string(s, n); }
  static std::u16string FromNarrow(const char* s, std::size_t n) { return Utf8ToUtf16(std::string_view(s, n)); }
};
template <>
struct TextOf<char> {
  static std::string FromWide(const char16_t* s, std::size_t n) { return Utf16ToUtf8(std::u16string_view(s, n)); }
  static std::string FromNarrow(const char* s, std::size_t n) { return std::string(s, n); }
};

// With a precision, no more than that many characters are looked at, so the argument needs no
// terminator within them. The count is in the argument's own units, before conversion.
std::size_t BoundedLength(const char* s, int precision) {
  if (precision < 0) return std::strlen(s);
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(precision) && s[n]) ++n;
  return n;
}
std::size_t BoundedLength(const char16_t* s, int precision) {
  if (precision < 0) return WideLength(s);
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(precision) && s[n]) ++n;
  return n;
}

template <typename CharT>
void AppendPadded(std::basic_string<CharT>& out, const std::basic_string<CharT>& text, int width, bool left) {
  // The width counts units of the output: "ab" with width 5 gets 3 spaces. The fill is always
  // spaces, so a "0" flag has no effect here.
  std::size_t pad = width > 0 && static_cast<std::size_t>(width) > text.size() ? width - text.size() : 0;
  if (!left) out.append(pad, CharT(' '));
  out += text;
  if (left) out.append(pad, CharT(' '));
}

template <typename CharT>
void AppendAscii(std::basic_string<CharT>& out, const char* s) {
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a wide unit.
  for (; *s; ++s) out.push_back(CharT(static_cast<unsigned char>(*s)));
}

// The arguments of one formatting call, in a va_list of its own: the helpers that read the
// conversions in turn share it by reference, which a va_list parameter does not allow portably
// (on x86-64 it is a pointer, elsewhere a copy).
struct FormatArgs {
  va_list list;
};

// Argument sizes as Windows reads them, where "l" is 32 bits.
enum class ArgSize { kInt, kShort, kChar, kLong64, kSize, kLongDouble, kWideText };

// One conversion's flags, width and precision, as printf takes them, and its argument's size.
struct FormatFields {
  std::string flags;
  int width = -1;
  // -1 means not given, which differs from 0: "%.0s" prints no text, "%s" all of it.
  int precision = -1;
  ArgSize size = ArgSize::kInt;
  bool left = false;
};

// Reads the flags, width and precision at p and answers where they end. A "*" takes its value
// from the arguments, a negative width meaning left alignment.
template <typename CharT>
const CharT* ParseFlagsWidthPrecision(const CharT* p, FormatArgs& args, FormatFields& fields) {
  // Leading zeros are taken as flags, so "%08d" has the flag "0" and the width 8.
  while (*p == CharT('-') || *p == CharT('+') || *p == CharT(' ') || *p == CharT('#') || *p == CharT('0'))
    fields.flags.push_back(char(*p++));
  if (*p == CharT('*')) {
    fields.width = va_arg(args.list, int);
    if (fields.width < 0) {
      // An argument of -8 becomes the flag "-" and the width 8.
      fields.flags.push_back('-');
      fields.width = -fields.width;
    }
    ++p;
  } else if (*p >= CharT('0') && *p <= CharT('9')) {
    fields.width = 0;
    while (*p >= CharT('0') && *p <= CharT('9')) fields.width = fields.width * 10 + (*p++ - CharT('0'));
  }
  if (*p == CharT('.')) {
    ++p;
    fields.precision = 0;
    if (*p == CharT('*')) {
      // A negative value stays as it is and counts as not given, both in PrintfConversion and in
      // BoundedLength.
      fields.precision = va_arg(args.list, int);
      ++p;
    } else {
      while (*p >= CharT('0') && *p <= CharT('9')) fields.precision = fields.precision * 10 + (*p++ - CharT('0'));
    }
  }
  // Worked out last, since a "*" width may have added the flag.
  fields.left = fields.flags.find('-') != std::string::npos;
  return p;
}

// Reads the size prefix at p ("h", "hh", "l", "ll", "I", "I32", "I64", "z", "j", "t", "L", "w")
// and answers where it ends.
template <typename CharT>
const CharT* ParseSize(const CharT* p, ArgSize& size) {
  size = ArgSize::kInt;
  if (*p == CharT('h')) {
    ++p;
    size = ArgSize::kShort;
    if (*p == CharT('h')) {
      ++p;
      size = ArgSize::kChar;
    }
  } else if (*p == CharT('l')) {
    ++p;
    if (*p == CharT('l')) {
      ++p;
      size = ArgSize::kLong64;
    } else {
      size = ArgSize::kWideText;  // as an integer size "l" is 32 bits; before s/c it means wide text
    }
  } else if (*p == CharT('I')) {
    // The tests run left to right and stop at the first mismatch, so a format that ends after the
    // "I" is not read past its terminator.
    if (p[1] == CharT('6') && p[2] == CharT('4')) {
      p += 3;
      size = ArgSize::kLong64;
    } else if (p[1] == CharT('3') && p[2] == CharT('2')) {
      p += 3;
      size = ArgSize::kInt;
    } else {
      ++p;
      size = ArgSize::kSize;
    }
  } else if (*p == CharT('z') || *p == CharT('j') || *p == CharT('t')) {
    ++p;
    size = ArgSize::kSize;
  } else if (*p == CharT('L')) {
    ++p;
    size = ArgSize::kLongDouble;
  } else if (*p == CharT('w')) {
    ++p;
    size = ArgSize::kWideText;
  }
  return p;
}

// The printf conversion with the fields's flags, width and precision, ready for its size and letter.
std::string PrintfConversion(const FormatFields& fields) {
  // The flag "0", width 8 and no precision give "%08"; the caller adds the size and the letter.
  std::string conversion(1, '%');
  conversion += fields.flags;
  if (fields.width >= 0) conversion += std::to_string(fields.width);
  if (fields.precision >= 0) conversion += "." + std::to_string(fields.precision);
  return conversion;
}

template <typename CharT>
void AppendInteger(std::basic_string<CharT>& out, char conv, const FormatFields& fields, FormatArgs& args) {
  const bool isSigned = conv == 'd' || conv == 'i';
  // The values are widened to 64 bits below, so the host is always told "ll", whatever size the
  // format named.
  std::string conversion = PrintfConversion(fields) + "ll";
  conversion.push_back(conv);
  long long sv = 0;
  unsigned long long uv = 0;
  switch (fields.size) {
    case ArgSize::kLong64:
    case ArgSize::kSize:
      if (isSigned)
        sv = va_arg(args.list, long long);
      else
        uv = va_arg(args.list, unsigned long long);
      break;
    case ArgSize::kShort:
      if (isSigned)
        sv = static_cast<short>(va_arg(args.list, int));
      else
        uv = static_cast<unsigned short>(va_arg(args.list, unsigned int));
      break;
    case ArgSize::kChar:
      if (isSigned)
        sv = static_cast<signed char>(va_arg(args.list, int));
      else
        uv = static_cast<unsigned char>(va_arg(args.list, unsigned int));
      break;
    // "l" lands here too, so "%ld" reads a 32-bit argument even where the host's long has 64 bits.
    default:
      if (isSigned)
        sv = va_arg(args.list, int);
      else
        uv = va_arg(args.list, unsigned int);
      break;
  }
  char buffer[512];
  if (isSigned)
    std::snprintf(buffer, sizeof buffer, conversion.c_str(), sv);
  else
    std::snprintf(buffer, sizeof buffer, conversion.c_str(), uv);
  AppendAscii(out, buffer);
}

template <typename CharT>
void AppendFloat(std::basic_string<CharT>& out, char conv, const FormatFields& fields, FormatArgs& args) {
  std::string conversion = PrintfConversion(fields);
  conversion.push_back(conv);
  // A long double must be read as its own type to keep the argument list in step. It is then
  // narrowed, since the conversion carries no "L".
  double v =
      fields.size == ArgSize::kLongDouble ? static_cast<double>(va_arg(args.list, long double)) : va_arg(args.list, double);
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, conversion.c_str(), v);
  AppendAscii(out, buffer);
}

// A pointer in full, as 16 hex digits, whatever the precision.
template <typename CharT>
void AppendPointer(std::basic_string<CharT>& out, const FormatFields& fields, FormatArgs& args) {
  void* v = va_arg(args.list, void*);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(v)));
  // Width and left alignment are applied here; the other flags have no effect on a pointer.
  AppendPadded(out, std::basic_string<CharT>(TextOf<CharT>::FromNarrow(buffer, std::strlen(buffer))), fields.width,
               fields.left);
}

// Whether a character or text argument is wide: the lower-case conversion is the format's own
// width, the upper-case one the other; "h" forces narrow, "l" and "w" wide.
template <typename CharT>
bool WideArgument(bool lowerCase, ArgSize size) {
  if (size == ArgSize::kShort) return false;
  if (size == ArgSize::kWideText) return true;
  // In a wide format "%s" is wide and "%S" narrow; in a narrow format it is the other way round.
  return lowerCase == (sizeof(CharT) == 2);
}

template <typename CharT>
void AppendCharacter(std::basic_string<CharT>& out, bool lowerCase, const FormatFields& fields, FormatArgs& args) {
  // Both character types are passed as int, so one read serves either.
  int v = va_arg(args.list, int);
  std::basic_string<CharT> text;
  if (WideArgument<CharT>(lowerCase, fields.size)) {
    char16_t c = char16_t(v);
    text = TextOf<CharT>::FromWide(&c, 1);
  } else {
    char c = char(v);
    text = TextOf<CharT>::FromNarrow(&c, 1);
  }
  AppendPadded(out, text, fields.width, fields.left);
}

template <typename CharT>
void AppendText(std::basic_string<CharT>& out, bool lowerCase, const FormatFields& fields, FormatArgs& args) {
  std::basic_string<CharT> text;
  if (WideArgument<CharT>(lowerCase, fields.size)) {
    const char16_t* s = va_arg(args.list, const char16_t*);
    // The precision applies to this substitute as well: "%.3s" with null prints "(nu".
    if (!s) s = u"(null)";
    text = TextOf<CharT>::FromWide(s, BoundedLength(s, fields.precision));
  } else {
    const char* s = va_arg(args.list, const char*);
    if (!s) s = "(null)";
    text = TextOf<CharT>::FromNarrow(s, BoundedLength(s, fields.precision));
  }
  AppendPadded(out, text, fields.width, fields.left);
}

// Formats one conversion; false, reading no argument, for a letter that is no conversion.
template <typename CharT>
bool AppendConversion(std::basic_string<CharT>& out, CharT conv, const FormatFields& fields, FormatArgs& args) {
  switch (conv) {
    case CharT('d'):
    case CharT('i'):
    case CharT('u'):
    case CharT('o'):
    case CharT('x'):
    case CharT('X'):
      AppendInteger(out, char(conv), fields, args);
      return true;
    case CharT('f'):
    case CharT('F'):
    case CharT('e'):
    case CharT('E'):
    case CharT('g'):
    case CharT('G'):
    case CharT('a'):
    case CharT('A'):
      AppendFloat(out, char(conv), fields, args);
      return true;
    case CharT('p'):
      AppendPointer(out, fields, args);
      return true;
    case CharT('c'):
    case CharT('C'):
      AppendCharacter(out, conv == CharT('c'), fields, args);
      return true;
    case CharT('s'):
    case CharT('S'):
      AppendText(out, conv == CharT('s'), fields, args);
      return true;
    // The pointer is still taken from the list, so that the conversions after it read their own
    // arguments.
    case CharT('n'):
      // Writing through a format argument is refused, as the secure run-time does.
      (void)va_arg(args.list, int*);
      return true;
    default:
      return false;
  }
}

template <typename CharT>
void FormatInto(std::basic_string<CharT>& out, const CharT* format, FormatArgs& args) {
  for (const CharT* p = format; *p; ++p) {
    if (*p != CharT('%')) {
      out.push_back(*p);
      continue;
    }
    // Kept so that a conversion that turns out to be unknown can be copied whole, as with "%5y".
    const CharT* conversionStart = p;
    ++p;
    if (*p == CharT('%')) {
      out.push_back(CharT('%'));
      continue;
    }
    FormatFields fields;
    p = ParseFlagsWidthPrecision(p, args, fields);
    p = ParseSize(p, fields.size);
    // p stands on the conversion letter, and the loop's own step moves past it.
    if (AppendConversion(out, *p, fields, args)) continue;
    // An unknown conversion is copied as it stands; one cut off by the end of the format ends it.
    out.append(conversionStart, p + (*p ? 1 : 0));
    // Leaves before the loop can step over the terminator. "50%" comes out unchanged this way.
    if (!*p) return;
  }
}

template <typename CharT>
std::basic_string<CharT> FormatCore(const CharT* format, va_list list) {
  std::basic_string<CharT> out;
  if (!format) return out;
  FormatArgs args;
  // The arguments are read from a copy, because a va_list parameter may be a pointer into the
  // caller's list, which would then move along.
  va_copy(args.list, list);
  FormatInto(out, format, args);
  va_end(args.list);
  return out;
}

}  // namespace

std::u16string WideFormatV(const char16_t* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  std::u16string out = FormatCore<char16_t>(format, copy);
  va_end(copy);
  return out;
}

std::u16string WideFormat(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string out = FormatCore<char16_t>(format, args);
  va_end(args);
  return out;
}

std::string NarrowFormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  std::string out = FormatCore<char>(format, copy);
  va_end(copy);
  return out;
}

std::string NarrowFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatCore<char>(format, args);
  va_end(args);
  return out;
}

// Returns the length without the terminator, or -1. A result that does not fit is not cut short;
// the buffer is made empty instead.
int WideFormatTo(char16_t* buffer, std::size_t capacity, const char16_t* format, ...) {
  if (!buffer || capacity == 0) return -1;
  va_list args;
  va_start(args, format);
  std::u16string out = FormatCore<char16_t>(format, args);
  va_end(args);
  // The terminator needs room too: "abc" takes a capacity of 4.
  if (out.size() + 1 > capacity) {
    buffer[0] = 0;
    return -1;
  }
  std::memcpy(buffer, out.data(), out.size() * sizeof(char16_t));
  buffer[out.size()] = 0;
  return static_cast<int>(out.size());
}

}  // namespace tw
