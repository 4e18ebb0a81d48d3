// The reader of WideJsonValue. It keeps the open arrays and objects on an explicit stack
// instead of recursing, so that nesting depth costs heap, not thread stack, and is bounded by
// kWideJsonMaxDepth.
#include <charconv>
#include <cstdlib>
#include <locale.h>

#include "core_library/WideJsonValue.h"
#include "platform/utf16.h"

namespace {

// Reads characters one by one with a single push-back and counts lines: the counter moves
// on when the character after a line feed is read.
template <class Char>
class WideJsonLexer {
 public:
  WideJsonLexer(const Char* begin, const Char* end) : position_(begin), end_(end) {}

  int Read() {
    if (pushedBack_) {
      pushedBack_ = false;
      return last_;
    }
    if (position_ == end_) {
      last_ = -1;
      return -1;
    }
    if (last_ == '\n') ++line_;
    last_ = Unit(*position_++);
    return last_;
  }
  void PushBack() {
    if (last_ != -1) pushedBack_ = true;
  }
  void SkipSpace() {
    for (;;) {
      const int c = Read();
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        PushBack();
        return;
      }
    }
  }
  // The characters up to the next quote, backslash or control character, taken at once.
  // None of them is a line feed, so the line counter is not concerned.
  const Char* TakePlainRun(const Char** runEnd) {
    const Char* start = position_;
    if (pushedBack_) return *runEnd = start;
    const Char* p = position_;
    while (p != end_) {
      const int c = Unit(*p);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++p;
    }
    if (p != start) {
      last_ = Unit(p[-1]);
      position_ = p;
    }
    *runEnd = p;
    return start;
  }

  const Char* Position() const { return pushedBack_ ? position_ - 1 : position_; }
  int Line() const { return line_; }

 private:
  static int Unit(Char c) {
    if constexpr (sizeof(Char) == 1) {
      return static_cast<unsigned char>(c);
    } else {
      return static_cast<int>(static_cast<char16_t>(c));
    }
  }

  const Char* position_;
  const Char* end_;
  int last_ = -1;
  bool pushedBack_ = false;
  int line_ = 1;
};

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

double ConvertOutOfRange(const char* text) {
  // Overflow and underflow keep strtod's answers (infinity, zero or a denormal), read in
  // the C locale whatever the process's locale is.
  static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return strtod_l(text, nullptr, cLocale);
}

template <class Char>
class WideJsonParser {
 public:
  WideJsonParser(const Char* begin, const Char* end) : lexer_(begin, end) {}

  const Char* Parse(WideJsonValue& value, std::u16string* error) {
    WideJsonValue root;
    if (ParseDocument(root)) {
      value = std::move(root);
      return lexer_.Position();
    }
    value = WideJsonValue();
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
  bool ParseDocument(WideJsonValue& root) {
    std::vector<WideJsonValue*> open;
    WideJsonValue* target = &root;
    for (;;) {
      // A value into *target; containers open a frame and go on with their first member.
      lexer_.SkipSpace();
      int c = lexer_.Read();
      bool opened = false;
      switch (c) {
        case 'n':
          if (!Expect("ull")) return false;
          break;
        case 't':
          if (!Expect("rue")) return false;
          *target = WideJsonValue::FromBool(true);
          break;
        case 'f':
          if (!Expect("alse")) return false;
          *target = WideJsonValue::FromBool(false);
          break;
        case '"': {
          std::u16string text;
          if (!ParseString(text)) return false;
          *target = WideJsonValue::FromString(std::move(text));
          break;
        }
        case '[':
        case '{': {
          if (open.size() >= kWideJsonMaxDepth) {
            tooDeep_ = true;
            return false;
          }
          const bool isArray = c == '[';
          *target = isArray ? WideJsonValue::FromArray(WideJsonArray()) : WideJsonValue::FromObject(WideJsonObject());
          lexer_.SkipSpace();
          c = lexer_.Read();
          if (c == (isArray ? ']' : '}')) break;
          lexer_.PushBack();
          open.push_back(target);
          target = isArray ? &target->GetPayload<WideJsonArray>()->emplace_back() : OpenMember(*target);
          if (!target) return false;
          opened = true;
          break;
        }
        default:
          if (c == '-' || (c >= '0' && c <= '9')) {
            lexer_.PushBack();
            if (!ParseNumber(*target)) return false;
            break;
          }
          lexer_.PushBack();
          return false;
      }
      if (opened) continue;

      // After a value: a comma opens the next member, a closing bracket ends the container.
      for (;;) {
        if (open.empty()) return true;
        WideJsonValue* container = open.back();
        const bool isArray = container->IsArray();
        lexer_.SkipSpace();
        c = lexer_.Read();
        if (c == ',') {
          target = isArray ? &container->GetPayload<WideJsonArray>()->emplace_back() : OpenMember(*container);
          if (!target) return false;
          break;
        }
        lexer_.PushBack();
        lexer_.SkipSpace();
        c = lexer_.Read();
        if (c != (isArray ? ']' : '}')) {
          lexer_.PushBack();
          return false;
        }
        open.pop_back();
      }
    }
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

  // Reads a member's key and colon and answers the slot for its value; a repeated key
  // reuses its slot, so the last value wins.
  WideJsonValue* OpenMember(WideJsonValue& object) {
    lexer_.SkipSpace();
    if (lexer_.Read() != '"') {
      lexer_.PushBack();
      return nullptr;
    }
    std::u16string key;
    if (!ParseString(key)) return nullptr;
    lexer_.SkipSpace();
    if (lexer_.Read() != ':') {
      lexer_.PushBack();
      return nullptr;
    }
    WideJsonObject& members = *object.GetPayload<WideJsonObject>();
    // Files are written in key order, so the end is the usual place of a new key.
    auto slot = members.try_emplace(members.end(), std::move(key));
    slot->second = WideJsonValue();
    return &slot->second;
  }

  // Most strings hold no escape and are one plain run: they are taken at their exact size at
  // once. Others are built in a buffer kept between strings and then copied at their size.
  bool ParseString(std::u16string& text) {
    const Char* runEnd = nullptr;
    const Char* run = lexer_.TakePlainRun(&runEnd);
    int c = lexer_.Read();
    if (c == '"') {
      AppendUnits(text, run, runEnd);
      return true;
    }
    scratch_.clear();
    AppendUnits(scratch_, run, runEnd);
    for (;;) {
      if (c == '"') {
        text.assign(scratch_);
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

  static void AppendUnits(std::u16string& text, const Char* begin, const Char* end) {
    if constexpr (sizeof(Char) == sizeof(char16_t)) {
      text.append(begin, end);
    } else {
      const std::size_t old = text.size();
      text.resize(old + static_cast<std::size_t>(end - begin));
      for (std::size_t i = old; begin != end; ++begin, ++i) text[i] = static_cast<char16_t>(Unit(*begin));
    }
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
    text.push_back(static_cast<char16_t>(unit));
    return true;
  }

  bool ParseNumber(WideJsonValue& value) {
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
    value = WideJsonValue::FromNumber(number);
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
  std::string number_;
  std::u16string scratch_;
  bool tooDeep_ = false;
};

}  // namespace

const char16_t* ParseWideJson(WideJsonValue& value, const char16_t* begin, const char16_t* end, std::u16string* error) {
  return WideJsonParser<char16_t>(begin, end).Parse(value, error);
}

const char* ParseWideJson(WideJsonValue& value, const char* begin, const char* end, std::u16string* error) {
  return WideJsonParser<char>(begin, end).Parse(value, error);
}
