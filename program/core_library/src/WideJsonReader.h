// The JSON grammar of the core's readers, over a builder that makes what is read: the wide
// JSON tree (ParseWideJson) or the value objects (ValueConversions.h) straight from the text.
// It keeps the open arrays and objects on an explicit stack instead of recursing, so that
// nesting depth costs heap, not thread stack, and is bounded by kWideJsonMaxDepth.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core_library/WideJsonValue.h"
#include "platform/utf16.h"

namespace wide_json {

// Reads characters one by one with a single push-back. Lines are counted only when an error
// asks for one: the line is that of the last character read, the counter moving on with the
// character after a line feed.
template <class Char>
class WideJsonLexer {
 public:
  WideJsonLexer(const Char* begin, const Char* end) : begin_(begin), position_(begin), end_(end) {}

  int Read() {
    if (pushedBack_) {
      pushedBack_ = false;
      return last_;
    }
    if (position_ == end_) {
      last_ = -1;
      return -1;
    }
    last_ = Unit(*position_++);
    return last_;
  }
  void PushBack() {
    if (last_ != -1) pushedBack_ = true;
  }
  // Leaves the first character that is no blank read and pushed back, or the end read.
  void SkipSpace() {
    if (pushedBack_) {
      if (!IsSpace(last_)) return;
      pushedBack_ = false;
    }
    // A local position: a store through a pointer to bytes could change any member, so the
    // member itself would be stored and read again at every character.
    const Char* p = SkipBlanks(position_, end_);
    position_ = p;
    Read();
    PushBack();
  }
  // The characters up to the next quote, backslash or control character, taken at once.
  const Char* TakePlainRun(const Char** runEnd) {
    const Char* start = position_;
    if (pushedBack_) return *runEnd = start;
    const Char* p = FindSpecial(position_, end_);
    if (p != start) {
      last_ = Unit(p[-1]);
      position_ = p;
    }
    *runEnd = p;
    return start;
  }

  const Char* Position() const { return pushedBack_ ? position_ - 1 : position_; }
  int Line() const {
    int line = 1;
    const Char* lastRead = position_ == begin_ ? begin_ : position_ - 1;
    for (const Char* p = begin_; p != lastRead; ++p)
      if (*p == '\n') ++line;
    return line;
  }

 private:
  // The first character from p on that is no blank, or end. A profile file's blanks are mostly
  // a line break and its indentation, a vector of units at a time.
  static const Char* SkipBlanks(const Char* p, const Char* end) {
    if (p == end || !IsSpace(Unit(*p))) return p;
#if defined(__SSE2__)
    constexpr std::ptrdiff_t kUnits = 16 / sizeof(Char);
    const __m128i space = Splat(' '), tab = Splat('\t'), newLine = Splat('\n'), ret = Splat('\r');
    for (; end - p >= kUnits; p += kUnits) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i blanks = _mm_or_si128(_mm_or_si128(Equal(units, space), Equal(units, tab)),
                                          _mm_or_si128(Equal(units, newLine), Equal(units, ret)));
      if (const int mask = ~_mm_movemask_epi8(blanks) & 0xFFFF)
        return p + __builtin_ctz(static_cast<unsigned>(mask)) / sizeof(Char);
    }
#endif
    while (p != end && IsSpace(Unit(*p))) ++p;
    return p;
  }

  // The first quote, backslash or control character from p on, or end. Strings are most of a
  // document, so their text is scanned a vector of units at a time.
  static const Char* FindSpecial(const Char* p, const Char* end) {
#if defined(__SSE2__)
    constexpr std::ptrdiff_t kUnits = 16 / sizeof(Char);
    const __m128i quote = Splat('"'), backslash = Splat('\\');
    const __m128i controlBits = Splat(sizeof(Char) == 1 ? 0xE0 : 0xFFE0), zero = _mm_setzero_si128();
    for (; end - p >= kUnits; p += kUnits) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hits = _mm_or_si128(_mm_or_si128(Equal(units, quote), Equal(units, backslash)),
                                        Equal(_mm_and_si128(units, controlBits), zero));
      if (const int mask = _mm_movemask_epi8(hits)) return p + __builtin_ctz(static_cast<unsigned>(mask)) / sizeof(Char);
    }
#endif
    for (; p != end; ++p) {
      const int c = Unit(*p);
      if (c == '"' || c == '\\' || c < 0x20) break;
    }
    return p;
  }
#if defined(__SSE2__)
  static __m128i Splat(int unit) {
    if constexpr (sizeof(Char) == 1) {
      return _mm_set1_epi8(static_cast<char>(unit));
    } else {
      return _mm_set1_epi16(static_cast<short>(unit));
    }
  }
  static __m128i Equal(__m128i a, __m128i b) {
    if constexpr (sizeof(Char) == 1) {
      return _mm_cmpeq_epi8(a, b);
    } else {
      return _mm_cmpeq_epi16(a, b);
    }
  }
#endif
  static bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static int Unit(Char c) {
    if constexpr (sizeof(Char) == 1) {
      return static_cast<unsigned char>(c);
    } else {
      return static_cast<int>(static_cast<char16_t>(c));
    }
  }

  const Char* begin_;
  const Char* position_;
  const Char* end_;
  int last_ = -1;
  bool pushedBack_ = false;
};

// The digit's value, or -1 for a character that is no hex digit.
int HexValue(int c);
// A number whose text lies outside the double's range, as strtod reads it in the C locale.
double ConvertOutOfRange(const char* text);

// The grammar of the reader over a builder that makes what is read:
//   Null(), Bool(bool), Number(double), String(std::u16string&&): a scalar;
//   EmptyArray(), EmptyObject(): "[]" and "{}";
//   OpenArray(), OpenObject(), then per element BeginElement() and its value, or per member
//   BeginMember() (the key is read into the text it answers) and its value; then
//   CloseArray() or CloseObject().
// Parse tells whether the text began with one whole value; the builder then holds it.
template <class Char, class Builder>
class WideJsonReader {
 public:
  WideJsonReader(const Char* begin, const Char* end, Builder& builder) : lexer_(begin, end), builder_(builder) {}

  // The position where reading stopped. On failure error, when given, receives the message.
  // Whether a string or key read so far had a NUL made by an escape ("\u0000").
  bool EscapedNul() const { return escapedNul_; }

  const Char* Parse(bool& read, std::u16string* error) {
    read = ParseDocument();
    if (read) return lexer_.Position();
    const Char* stopped = lexer_.Position();
    if (error) {
      std::u16string message = tw::WideFormat(tooDeep_ ? u"nesting too deep at line %d near: " : u"syntax error at line %d near: ",
                                              lexer_.Line());
      for (int c = lexer_.Read(); c != -1 && c != '\n'; c = lexer_.Read()) {
        if (c >= 0x20) message.push_back(static_cast<char16_t>(c));
      }
      *error = std::move(message);
    }
    return stopped;
  }

 private:
  bool ParseDocument() {
    for (;;) {
      // A value; containers open a level and go on with their first member.
      lexer_.SkipSpace();
      int c = lexer_.Read();
      bool opened = false;
      switch (c) {
        case 'n':
          if (!Expect("ull")) return false;
          builder_.Null();
          break;
        case 't':
          if (!Expect("rue")) return false;
          builder_.Bool(true);
          break;
        case 'f':
          if (!Expect("alse")) return false;
          builder_.Bool(false);
          break;
        case '"':
          // A builder that takes the text leaves an empty one here; one that only reads it
          // leaves its block for the next string.
          if (!ParseString(text_)) return false;
          builder_.String(std::move(text_));
          break;
        case '[':
        case '{': {
          if (open_.size() >= kWideJsonMaxDepth) {
            tooDeep_ = true;
            return false;
          }
          const bool isArray = c == '[';
          lexer_.SkipSpace();
          c = lexer_.Read();
          if (c == (isArray ? ']' : '}')) {
            if (isArray) {
              builder_.EmptyArray();
            } else {
              builder_.EmptyObject();
            }
            break;
          }
          lexer_.PushBack();
          open_.push_back(isArray);
          if (isArray) {
            builder_.OpenArray();
          } else {
            builder_.OpenObject();
          }
          if (!OpenNext()) return false;
          opened = true;
          break;
        }
        default:
          if (c == '-' || (c >= '0' && c <= '9')) {
            lexer_.PushBack();
            if (!ParseNumber()) return false;
            break;
          }
          lexer_.PushBack();
          return false;
      }
      if (opened) continue;

      // After a value: a comma opens the next member, a closing bracket ends the container.
      for (;;) {
        if (open_.empty()) return true;
        const bool isArray = open_.back();
        lexer_.SkipSpace();
        c = lexer_.Read();
        if (c == ',') {
          if (!OpenNext()) return false;
          break;
        }
        if (c != (isArray ? ']' : '}')) {
          lexer_.PushBack();
          return false;
        }
        open_.pop_back();
        if (isArray) {
          builder_.CloseArray();
        } else {
          builder_.CloseObject();
        }
      }
    }
  }

  // Opens the next element or member of the innermost container; false on a broken key.
  bool OpenNext() {
    if (open_.back()) {
      builder_.BeginElement();
      return true;
    }
    return OpenMember();
  }

  bool Expect(const char* rest) {
    for (; *rest; ++rest) {
      if (lexer_.Read() != *rest) {
        lexer_.PushBack();
        return false;
      }
    }
    return true;
  }

  // Reads a member's key and colon.
  bool OpenMember() {
    lexer_.SkipSpace();
    if (lexer_.Read() != '"') {
      lexer_.PushBack();
      return false;
    }
    if (!ParseString(builder_.BeginMember())) return false;
    lexer_.SkipSpace();
    if (lexer_.Read() != ':') {
      lexer_.PushBack();
      return false;
    }
    return true;
  }

  // Most strings hold no escape and are one plain run: they are taken at their exact size at
  // once. Others are built in a buffer kept between strings and then copied at their size.
  bool ParseString(std::u16string& text) {
    const Char* runEnd = nullptr;
    const Char* run = lexer_.TakePlainRun(&runEnd);
    int c = lexer_.Read();
    if (c == '"') {
      TakeExactly(text, run, runEnd);
      return true;
    }
    scratch_.clear();
    AppendUnits(scratch_, run, runEnd);
    for (;;) {
      if (c == '"') {
        TakeExactly(text, scratch_.data(), scratch_.data() + scratch_.size());
        return true;
      }
      if (c < 0x20) return false;  // the end of input too
      if (c != '\\') {
        scratch_.push_back(static_cast<char16_t>(c));
      } else {
        switch (lexer_.Read()) {
          case '"': scratch_.push_back(u'"'); break;
          case '\\': scratch_.push_back(u'\\'); break;
          case '/': scratch_.push_back(u'/'); break;
          case 'b': scratch_.push_back(0x08); break;
          case 'f': scratch_.push_back(0x0C); break;
          case 'n': scratch_.push_back(0x0A); break;
          case 'r': scratch_.push_back(0x0D); break;
          case 't': scratch_.push_back(0x09); break;
          case 'u':
            if (!ParseCodePoint(scratch_)) return false;
            break;
          default:
            return false;
        }
      }
      run = lexer_.TakePlainRun(&runEnd);
      AppendUnits(scratch_, run, runEnd);
      c = lexer_.Read();
    }
  }

  // The text of a string, in a block of its exact size: a string grown from empty takes at
  // least twice its inline room, and most keys and short texts of a document are just past it.
  // A text that already has room enough (a reader's own, kept between strings) reuses it.
  template <class T>
  static void TakeExactly(std::u16string& text, const T* begin, const T* end) {
    const auto size = static_cast<std::size_t>(end - begin);
    if constexpr (sizeof(T) == sizeof(char16_t)) {
      if (size <= kInlineUnits || size <= text.capacity()) {
        text.assign(begin, end);
      } else {
        text = std::u16string(begin, end);
      }
    } else if constexpr (std::is_same_v<T, unsigned char>) {
      // Widened as ASCII while looking for anything past it, in one pass.
      std::u16string exact;
      std::u16string& target = size <= kInlineUnits || size <= text.capacity() ? text : exact;
      target.resize(size);
      unsigned char any = 0;
      for (std::size_t i = 0; i < size; ++i) {
        target[i] = static_cast<char16_t>(begin[i]);
        any |= begin[i];
      }
      if (any >= 0x80)
        text = DecodeUtf8(begin, end);
      else if (&target == &exact)
        text = std::move(exact);
    } else {
      std::u16string exact(size, u'\0');
      for (std::size_t i = 0; i < size; ++i) exact[i] = static_cast<char16_t>(Unit(begin[i]));
      text = std::move(exact);
    }
  }
  static constexpr std::size_t kInlineUnits = 15 / sizeof(char16_t);

  static void AppendUnits(std::u16string& text, const Char* begin, const Char* end) {
    if constexpr (sizeof(Char) == sizeof(char16_t)) {
      text.append(begin, end);
    } else if constexpr (std::is_same_v<Char, unsigned char>) {
      if (!IsAscii(begin, end)) {
        text += DecodeUtf8(begin, end);
        return;
      }
      const std::size_t old = text.size();
      text.resize(old + static_cast<std::size_t>(end - begin));
      for (std::size_t i = old; begin != end; ++begin, ++i) text[i] = static_cast<char16_t>(*begin);
    } else {
      const std::size_t old = text.size();
      text.resize(old + static_cast<std::size_t>(end - begin));
      for (std::size_t i = old; begin != end; ++begin, ++i) text[i] = static_cast<char16_t>(Unit(*begin));
    }
  }

  // UTF-8 text (the reader over unsigned char) is decoded a run at a time, as the whole text
  // would have been: quotes and backslashes are ASCII and never part of a longer sequence.
  static bool IsAscii(const unsigned char* begin, const unsigned char* end) {
    unsigned char any = 0;
    for (; begin != end; ++begin) any |= *begin;
    return any < 0x80;
  }
  static std::u16string DecodeUtf8(const unsigned char* begin, const unsigned char* end) {
    return tw::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)));
  }

  bool ReadHex4(int& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexValue(lexer_.Read());
      if (digit < 0) {
        lexer_.PushBack();
        return false;
      }
      value = value * 16 + digit;
    }
    return true;
  }

  bool ParseCodePoint(std::u16string& text) {
    int unit = 0;
    if (!ReadHex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (lexer_.Read() != '\\') {
        lexer_.PushBack();
        return false;
      }
      if (lexer_.Read() != 'u') {
        lexer_.PushBack();
        return false;
      }
      int low = 0;
      if (!ReadHex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return false;
      text.push_back(static_cast<char16_t>(unit));
      text.push_back(static_cast<char16_t>(low));
      return true;
    }
    if (unit == 0) escapedNul_ = true;
    text.push_back(static_cast<char16_t>(unit));
    return true;
  }

  bool ParseNumber() {
    number_.clear();
    for (;;) {
      const int c = lexer_.Read();
      if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E') {
        number_.push_back(static_cast<char>(c));
        continue;
      }
      lexer_.PushBack();
      break;
    }
    const char* begin = number_.data();
    const char* end = begin + number_.size();
    double number = 0;
    // from_chars reads the same decimal forms as strtod but refuses a leading '+', which
    // cannot start a number here anyway.
    auto result = std::from_chars(begin, end, number, std::chars_format::general);
    if (result.ptr != end) return false;
    if (result.ec == std::errc::result_out_of_range) {
      number = ConvertOutOfRange(number_.c_str());
    } else if (result.ec != std::errc()) {
      return false;
    }
    builder_.Number(number);
    return true;
  }

  static int Unit(Char c) {
    if constexpr (sizeof(Char) == 1) {
      return static_cast<unsigned char>(c);
    } else {
      return static_cast<int>(static_cast<char16_t>(c));
    }
  }

  WideJsonLexer<Char> lexer_;
  Builder& builder_;
  // Of each open container, whether it is an array: bytes, which are read after every value
  // at a lower cost than packed bits.
  std::vector<unsigned char> open_;
  std::string number_;
  std::u16string scratch_;
  std::u16string text_;  // of the string value being read
  bool tooDeep_ = false;
  bool escapedNul_ = false;
};


}  // namespace wide_json
