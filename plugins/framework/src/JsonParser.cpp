/*
 * Turns JSON text, held in memory or loaded from a file, into a tree of values by recursive
 * descent. The entry points make one parse context per text and ask it for an object or an array.
 * The context picks a reading method by the next significant character, and objects and arrays
 * come back through the same dispatch for what they contain. A reader that finds nothing it
 * recognises answers with an empty pointer or false, while a broken construct throws
 * EJsonParseError. The overload with an error message turns exceptions into that message; the
 * other entry points build on it and throw.
 */
#include <charconv>
#include <cstdio>
#include <string>

#include "JsonImpl.h"
#include "framework/LanguageTables.h"
#include "platform/kernel.h"

namespace {

// One parse over a text in memory, with the line and column of the last character read for
// the messages. A U+0000 in the text ends it.
class TJSONParseContext {
 public:
  // Keeps a view and not a copy, so the text must outlive the context.
  explicit TJSONParseContext(const std::u16string& text) : data_(text) {}

  // Answers U+0000 at the end of the text, which lets the readers compare characters without a
  // bounds check of their own.
  char16_t LookAhead() const { return current_ < data_.size() ? data_[current_] : u'\0'; }
  char16_t GetChar();
  // Moves past the literal only when all of it is there.
  bool MatchText(std::u16string_view literal);
  std::string GetDigitStr();
  void ConsumeWhiteSpaces() {
    while (IsWhiteSpace(LookAhead())) GetChar();
  }
  // Looks past white space without moving, so a caller can decide that no value follows and still
  // be where it was.
  char16_t PeekNonWhiteSpace() const {
    std::size_t at = current_;
    while (at < data_.size() && IsWhiteSpace(data_[at])) ++at;
    return at < data_.size() ? data_[at] : u'\0';
  }
  bool GetJSONString(std::u16string& value);
  [[noreturn]] void ParseError(const std::string& message) const {
    char text[64];
    std::snprintf(text, sizeof text, "Error at line %d column %d: ", line_, column_);
    throw EJsonParseError(text + message);
  }
  // An empty result means that no value of the wanted kinds starts here; the caller decides
  // whether that is an error.
  ComPtr<IJSONValue> ParseJSONValue(TJSONValueTypes kinds = kAllJsonTypes);

 private:
  static bool IsWhiteSpace(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }
  bool PeekValueType(TJSONValueType& kind) const;
  ComPtr<IJSONValue> ParseObject();
  ComPtr<IJSONValue> ParseArray();
  ComPtr<IJSONValue> ParseNumber();
  bool ReadEscape(std::u16string& value, bool& recognised);

  std::u16string_view data_;
  std::size_t current_ = 0;
  int line_ = 0;
  int column_ = 0;
  char16_t prevChar_ = 0;
  // Counts the objects and arrays that are open now; NestingGuard raises and lowers it.
  int depth_ = 0;
};

char16_t TJSONParseContext::GetChar() {
  const char16_t c = LookAhead();
  // The end of the text is not consumed, so further calls keep answering U+0000.
  if (!c) return c;
  ++current_;
  if (line_ == 0) line_ = 1;
  if (prevChar_ == u'\n' || (prevChar_ == u'\r' && c != u'\n')) {
    ++line_;
    column_ = 0;
  }
  ++column_;
  prevChar_ = c;
  return c;
}

bool TJSONParseContext::MatchText(std::u16string_view literal) {
  // Near the end of the text substr yields fewer characters, and the comparison then fails by
  // itself. What follows the literal is not examined: in "[nullx]" the "x" is left for the array
  // to refuse.
  if (data_.substr(current_, literal.size()) != literal) return false;
  current_ += literal.size();
  column_ += int(literal.size());
  return true;
}

// May return an empty string; the caller decides whether digits were required.
std::string TJSONParseContext::GetDigitStr() {
  std::string digits;
  while (LookAhead() >= u'0' && LookAhead() <= u'9') digits += char(data_[current_++]);
  column_ += int(digits.size());
  return digits;
}

// Judges by the first character alone, so the kind is only a candidate: "nothing" is taken for
// jvtNull and fails later in MatchText. When the answer is false, `kind` is left unset and must
// not be read.
bool TJSONParseContext::PeekValueType(TJSONValueType& kind) const {
  const char16_t c = PeekNonWhiteSpace();
  if (c == u'"') kind = jvtString;
  else if (c == u'-' || (c >= u'0' && c <= u'9')) kind = jvtNumber;
  else if (c == u'[') kind = jvtArray;
  else if (c == u'{') kind = jvtObject;
  else if (c == u'f' || c == u't') kind = jvtBool;
  else if (c == u'n') kind = jvtNull;
  else return false;
  return true;
}

ComPtr<IJSONValue> TJSONParseContext::ParseJSONValue(TJSONValueTypes kinds) {
  TJSONValueType kind;
  // The order matters: `kind` is read only after PeekValueType has set it.
  if (!PeekValueType(kind) || !(kinds & JsonTypeSet(kind))) return {};
  // A value that is not there leaves the position where it was.
  const std::size_t current = current_;
  const int line = line_, column = column_;
  const char16_t prevChar = prevChar_;
  ComPtr<IJSONValue> value;
  switch (kind) {
    case jvtObject: value = ParseObject(); break;
    case jvtArray: value = ParseArray(); break;
    case jvtNumber: value = ParseNumber(); break;
    case jvtString: {
      ConsumeWhiteSpaces();
      std::u16string text;
      if (GetJSONString(text)) value = ComPtr<IJSONValue>(TJSONStringFactory::CreateValue(text));
      break;
    }
    case jvtBool:
      ConsumeWhiteSpaces();
      if (MatchText(u"false")) value = ComPtr<IJSONValue>(TJSONBoolFactory::CreateValue(false));
      else if (MatchText(u"true")) value = ComPtr<IJSONValue>(TJSONBoolFactory::CreateValue(true));
      break;
    case jvtNull:
      ConsumeWhiteSpaces();
      if (MatchText(u"null")) value = ComPtr<IJSONValue>(TJSONNullFactory::CreateValue());
      break;
  }
  // A reader may have moved before it gave up. In "[tru]" the literal does not match, the position
  // goes back to the "t", and ParseArray reports the error from there. The depth needs no
  // restoring, since the guards have already lowered it.
  if (!value) {
    current_ = current;
    line_ = line;
    column_ = column;
    prevChar_ = prevChar;
  }
  return value;
}

// Each nesting level is one recursion; deeper text than the bound is refused.
struct NestingGuard {
  NestingGuard(int& depth, const TJSONParseContext& context) : depth_(depth) {
    if (++depth_ > kJsonMaxDepth) {
      // A constructor that throws gets no destructor call, so the count is taken back here by
      // hand.
      --depth_;
      context.ParseError("Nesting too deep.");
    }
  }
  ~NestingGuard() { --depth_; }
  int& depth_;
};

ComPtr<IJSONValue> TJSONParseContext::ParseObject() {
  ConsumeWhiteSpaces();
  if (LookAhead() != u'{') return {};
  GetChar();
  // Lives until the method returns or throws, so the level is given back on each way out.
  NestingGuard nesting(depth_, *this);
  ConsumeWhiteSpaces();
  ComPtr<IJSONObject> object = TJSONObjectFactory::CreateValue();
  std::u16string name;
  // False for "{}", where the next character is the closing brace. It also chooses between the two
  // messages at the end.
  bool any = GetJSONString(name);
  while (any) {
    ConsumeWhiteSpaces();
    if (GetChar() != u':') ParseError("Expecting name-separator(\":\").");
    ConsumeWhiteSpaces();
    ComPtr<IJSONValue> value = ParseJSONValue();
    if (!value) ParseError("Expecting value(false / null / true / object / array / number / string).");
    ConsumeWhiteSpaces();
    // A repeated name replaces the earlier value and keeps its position: {"a":1,"a":2} gives one
    // member with the value 2.
    object->SetValue(name, value.Get());
    if (LookAhead() != u',') break;
    GetChar();
    ConsumeWhiteSpaces();
    // After a comma another name must follow, so {"a":1,} is an error.
    if (!GetJSONString(name)) ParseError("Expecting field name(string).");
  }
  // Text that ends too early arrives here as U+0000 and gets the same message as a wrong
  // character.
  if (GetChar() != u'}')
    ParseError(any ? "Expecting value-sep(\",\") or end-object(\"}\")." : "Expecting field name(string) or end-object(\"}\").");
  ConsumeWhiteSpaces();
  return ComPtr<IJSONValue>(std::move(object));
}

ComPtr<IJSONValue> TJSONParseContext::ParseArray() {
  ConsumeWhiteSpaces();
  if (LookAhead() != u'[') return {};
  GetChar();
  NestingGuard nesting(depth_, *this);
  ConsumeWhiteSpaces();
  ComPtr<IJSONArray> array = TJSONArrayFactory::CreateValue();
  ComPtr<IJSONValue> element = ParseJSONValue();
  // Recorded before the loop, because `element` changes inside it.
  const bool any = bool(element);
  while (element) {
    ConsumeWhiteSpaces();
    array->Add(element.Get());
    if (LookAhead() != u',') break;
    GetChar();
    ConsumeWhiteSpaces();
    element = ParseJSONValue();
    // A comma promises another element, so [1,] is refused.
    if (!element) ParseError("Expecting value(false/null/true/object/array/number/string).");
  }
  if (GetChar() != u']')
    ParseError(any ? "Expecting value-sep(\",\") or end-array(\"]\")."
                   : "Expecting value(false/null/true/object/array/number/string) or end-array(\"]\").");
  ConsumeWhiteSpaces();
  return ComPtr<IJSONValue>(std::move(array));
}

// Collects the number as plain ASCII text and lets std::from_chars convert it. A fraction or an
// exponent makes it a float, whatever its value: 100 is stored as an integer, 1e2 as a float.
ComPtr<IJSONValue> TJSONParseContext::ParseNumber() {
  ConsumeWhiteSpaces();
  std::string text;
  if (LookAhead() == u'-') {
    GetChar();
    text = "-";
  }
  std::string whole;
  // A leading zero stands alone. In [01] the number is 0, and the "1" left behind makes the array
  // complain about a missing separator.
  if (LookAhead() == u'0') {
    GetChar();
    whole = "0";
  } else {
    whole = GetDigitStr();
  }
  if (whole.empty()) {
    // Once a minus sign is read the text can only be a number, so missing digits are an error here
    // and not an empty result.
    if (!text.empty()) ParseError("Expecting number.");
    return {};
  }
  text += whole;
  bool isFloat = false;
  if (LookAhead() == u'.') {
    GetChar();
    const std::string fraction = GetDigitStr();
    if (fraction.empty()) ParseError("Expecting fraction.");
    text += "." + fraction;
    isFloat = true;
  }
  if (LookAhead() == u'e' || LookAhead() == u'E') {
    GetChar();
    text += "e";
    if (LookAhead() == u'+' || LookAhead() == u'-') text += char(GetChar());
    const std::string exponent = GetDigitStr();
    if (exponent.empty()) ParseError("Expecting exponent digit");
    text += exponent;
    isFloat = true;
  }
  const char* first = text.data();
  const char* last = first + text.size();
  if (isFloat) {
    long double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Both checks are needed: `error` covers values out of range, `end` covers a conversion that
    // stopped before the last character.
    if (error != std::errc() || end != last) ParseError("Cannot convert \"" + text + "\" to number.");
    return ComPtr<IJSONValue>(TJSONNumberFactory::CreateFloatValue(value));
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // An integer beyond 64 bits is an error and does not become a float: 9223372036854775807 is
  // accepted, 9223372036854775808 is not.
  if (error != std::errc() || end != last) ParseError("Cannot convert \"" + text + "\" to number.");
  return ComPtr<IJSONValue>(TJSONNumberFactory::CreateValue(value));
}

// After a backslash. An unknown escape keeps a backslash in its place; "\u" without four
// hexadecimal digits leaves the string unrecognised.
bool TJSONParseContext::ReadEscape(std::u16string& value, bool& recognised) {
  const char16_t c = GetChar();
  switch (c) {
    // The character is added here and never reaches the caller's loop, so an escaped quotation
    // mark does not end the string.
    case u'"': case u'/': case u'\\': value += c; return true;
    case u'b': value += u'\b'; return true;
    case u'f': value += u'\f'; return true;
    case u'n': value += u'\n'; return true;
    case u'r': value += u'\r'; return true;
    case u't': value += u'\t'; return true;
    case u'u': {
      char16_t unit = 0;
      for (int i = 0; i < 4; ++i) {
        const char16_t h = GetChar();
        const int digit = h >= u'0' && h <= u'9' ? h - u'0' : h >= u'a' && h <= u'f' ? h - u'a' + 10
                          : h >= u'A' && h <= u'F' ? h - u'A' + 10 : -1;
        if (digit < 0) {
          recognised = false;
          return false;
        }
        unit = char16_t(unit * 16 + digit);
      }
      // One escape adds one UTF-16 unit; a character outside the basic plane is written as two
      // escapes, whose units end up side by side.
      value += unit;
      return true;
    }
    case u'\0': ParseError("End quotation mark not found");
    default: value += u'\\'; return true;
  }
}

bool TJSONParseContext::GetJSONString(std::u16string& value) {
  if (LookAhead() != u'"') return false;
  GetChar();
  value.clear();
  for (;;) {
    const char16_t c = GetChar();
    // Must come before the test for control characters, which U+0000 would satisfy as well.
    if (c == u'\0') ParseError("End quotation mark not found");
    // Control characters have to be escaped: a raw tab inside a string is refused with #09.
    if (c < 0x20) {
      char text[48];
      std::snprintf(text, sizeof text, "Invalid charactor for JSON string: #%02X", unsigned(c));
      ParseError(text);
    }
    if (c == u'"') return true;
    if (c != u'\\') {
      value += c;
      continue;
    }
    bool recognised = true;
    if (!ReadEscape(value, recognised) && !recognised) return false;
  }
}

}  // namespace

// Throws for stray text after a complete value too, where the other overload still hands the value
// out.
ComPtr<IJSONValue> TJSONParser::ParseJSONText(const std::u16string& text) {
  std::u16string message;
  ComPtr<IJSONValue> value = ParseJSONText(text, message);
  if (!message.empty()) throw EJsonParseError(tw::Utf16ToUtf8(message));
  return value;
}

ComPtr<IJSONValue> TJSONParser::ParseJSONText(const std::u16string& text, std::u16string& errorMessage) {
  errorMessage.clear();
  TJSONParseContext context(text);
  ComPtr<IJSONValue> value;
  try {
    // Only an object or an array may stand at the top, so a text of just 5 is refused. White space
    // before it is allowed.
    value = context.ParseJSONValue(JsonTypeSet(jvtObject) | JsonTypeSet(jvtArray));
    if (!value) context.ParseError("Parse Error. Cannot parse text.");
    if (context.PeekNonWhiteSpace() != u'\0') context.ParseError("Parse Error. There is an unnecessary charactor after JSON text.");
  } catch (const EJsonParseError& error) {
    errorMessage = tw::Utf8ToUtf16(error.what());
    // Only a complete value followed by stray text is handed out with its message.
    if (errorMessage.find(u"unnecessary charactor") == std::u16string::npos) value.Reset();
  } catch (const std::exception& error) {
    // Other failures, such as running out of memory while the tree is built, are reported through
    // the message as well.
    errorMessage = tw::Utf8ToUtf16(error.what());
    value.Reset();
  }
  return value;
}

ComPtr<IJSONValue> TJSONParser::LoadJSONFromFile(const std::u16string& fileName) {
  return LoadJSONFromFile(fileName, TTextEncoding::Detect);
}

// A file that cannot be read throws EJsonFileError, while bad content throws EJsonParseError, so
// callers can tell the two apart.
ComPtr<IJSONValue> TJSONParser::LoadJSONFromFile(const std::u16string& fileName, TTextEncoding encoding) {
  std::string bytes;
  if (!tw::ReadWholeFile(fileName.c_str(), bytes))
    throw EJsonFileError("Cannot open file \"" + tw::Utf16ToUtf8(fileName) + "\" (system error " + std::to_string(GetLastError()) + ").");
  // Read as lines and joined again, as the modules' text lists read files: every line break
  // becomes CR LF, which a parse error's line number counts.
  std::u16string text;
  // The last line gets a CR LF even if the file has none; after the closing bracket the parser
  // sees it as white space.
  for (const std::u16string& line : SplitLines(DecodeText(bytes, encoding))) text += line + u"\r\n";
  return ParseJSONText(text);
}
