#include "ombrixlib/YJson.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "ombrixlib/YCharConv.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace {

constexpr int kMaxDepth = 100;

std::u16string_view View(const YString& text) { return std::u16string_view(text.c_str(), text.GetLength()); }

// The first part of a dotted path and the rest; false when there is no dot.
bool SplitPath(const YString& path, YString& head, YString& rest) {
  std::u16string_view text = View(path);
  size_t dot = text.find(u'.');
  if (dot == std::u16string_view::npos) return false;
  head = std::u16string(text.substr(0, dot)).c_str();
  rest = std::u16string(text.substr(dot + 1)).c_str();
  return true;
}

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

bool IsHex(WCHAR c) { return tw::HexDigitValue(c) >= 0; }

bool HasHex(const WCHAR* p, int count) {
  for (int i = 0; i < count; ++i) {
    if (!IsHex(p[i])) return false;
  }
  return true;
}

// The text of a string token (quotes included), with its escapes decoded.
YString DecodeString(const WCHAR* start, UINT length) {
  std::u16string out;
  const WCHAR* end = start + length - 1;
  for (const WCHAR* p = start + 1; p < end; ++p) {
    if (*p != u'\\') {
      out += *p;
      continue;
    }
    ++p;
    switch (*p) {
      case u'b':
        out += u'\b';
        break;
      case u'f':
        out += u'\f';
        break;
      case u'n':
        out += u'\n';
        break;
      case u'r':
        out += u'\r';
        break;
      case u't':
        out += u'\t';
        break;
      case u'v':
        out += u'\v';
        break;
      case u'u':
        out += char16_t((tw::HexDigitValue(p[1]) << 12) | (tw::HexDigitValue(p[2]) << 8) |
                        (tw::HexDigitValue(p[3]) << 4) | tw::HexDigitValue(p[4]));
        p += 4;
        break;
      case u'x':
        out += char16_t((tw::HexDigitValue(p[1]) << 4) | tw::HexDigitValue(p[2]));
        p += 2;
        break;
      default:  // the quote, slash or backslash itself
        out += *p;
        break;
    }
  }
  return YString(out.c_str());
}

// The value of a number token: an integer when it has neither fraction nor exponent
// (saturated at the 32-bit limits), else a real.
YIJsonValue* DecodeNumber(const WCHAR* start, UINT length) {
  std::string ascii(start, start + length);
  if (ascii.find_first_of(".eE") == std::string::npos) {
    long long value = 0;
    bool negative = ascii[0] == '-';
    for (size_t i = negative ? 1 : 0; i < ascii.size(); ++i) {
      value = value * 10 + (ascii[i] - '0');
      if (value > 1LL + INT_MAX) value = 1LL + INT_MAX;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return YIJsonValue::CreateIntegerValue(int(value));
  }
  // The C locale's conversion, so that the decimal point is always '.'; a value beyond the
  // range of a double settles at infinity or zero with its sign, as integers settle at their
  // limits (from_chars would leave such a value unset).
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  if (!c_locale) return nullptr;
  char* end = nullptr;
  double value = strtod_l(ascii.c_str(), &end, c_locale);
  if (end != ascii.c_str() + ascii.size()) return nullptr;
  return YIJsonValue::CreateRealValue(value);
}

}  // namespace

// --- YIJsonValue ---

YIJsonValue::YIJsonValue(JsonValueType type) : m_nType(type) {}
YIJsonValue::~YIJsonValue() = default;

YIJsonValue* YIJsonValue::CreateNullValue() { return new (std::nothrow) YIJsonValue(TYPE_NULL); }
YIJsonValue* YIJsonValue::CreateBooleanValue(bool value) { return new (std::nothrow) YJsonFundamentalValue(value); }
YIJsonValue* YIJsonValue::CreateIntegerValue(int value) { return new (std::nothrow) YJsonFundamentalValue(value); }
YIJsonValue* YIJsonValue::CreateRealValue(double value) { return new (std::nothrow) YJsonFundamentalValue(value); }
YIJsonValue* YIJsonValue::CreateYJsonStringValue(YString value) { return new (std::nothrow) YJsonStringValue(value); }

bool YIJsonValue::GetAsBoolean(bool*) { return false; }
bool YIJsonValue::GetAsInteger(int*) { return false; }
bool YIJsonValue::GetAsReal(double*) { return false; }
bool YIJsonValue::GetAsString(YString*) { return false; }
YIJsonValue* YIJsonValue::DeepCopy() { return CreateNullValue(); }
bool YIJsonValue::Equals(YIJsonValue* other) { return other && other->IsType(TYPE_NULL); }

// --- YJsonFundamentalValue ---

YJsonFundamentalValue::YJsonFundamentalValue(bool value) : YIJsonValue(TYPE_BOOLEAN), m_bValue(value) {}
YJsonFundamentalValue::YJsonFundamentalValue(int value) : YIJsonValue(TYPE_INTEGER), m_nValue(value) {}
YJsonFundamentalValue::YJsonFundamentalValue(double value) : YIJsonValue(TYPE_REAL), m_dValue(value) {}
YJsonFundamentalValue::~YJsonFundamentalValue() = default;

bool YJsonFundamentalValue::GetAsBoolean(bool* out) {
  if (!IsType(TYPE_BOOLEAN)) return false;
  if (out) *out = m_bValue;
  return true;
}

bool YJsonFundamentalValue::GetAsInteger(int* out) {
  if (!IsType(TYPE_INTEGER)) return false;
  if (out) *out = m_nValue;
  return true;
}

bool YJsonFundamentalValue::GetAsReal(double* out) {
  if (!IsType(TYPE_REAL)) return false;
  if (out) *out = m_dValue;
  return true;
}

YIJsonValue* YJsonFundamentalValue::DeepCopy() {
  switch (m_nType) {
    case TYPE_BOOLEAN:
      return CreateBooleanValue(m_bValue);
    case TYPE_INTEGER:
      return CreateIntegerValue(m_nValue);
    default:
      return CreateRealValue(m_dValue);
  }
}

bool YJsonFundamentalValue::Equals(YIJsonValue* other) {
  if (!other || !other->IsType(m_nType)) return false;
  switch (m_nType) {
    case TYPE_BOOLEAN: {
      bool value = false;
      return other->GetAsBoolean(&value) && value == m_bValue;
    }
    case TYPE_INTEGER: {
      int value = 0;
      return other->GetAsInteger(&value) && value == m_nValue;
    }
    default: {
      double value = 0;
      return other->GetAsReal(&value) && value == m_dValue;
    }
  }
}

// --- YJsonStringValue ---

YJsonStringValue::YJsonStringValue(YString value) : YIJsonValue(TYPE_STRING), m_strValue(value) {}
YJsonStringValue::~YJsonStringValue() = default;

bool YJsonStringValue::GetAsString(YString* out) {
  if (out) *out = m_strValue;
  return true;
}

YIJsonValue* YJsonStringValue::DeepCopy() { return CreateYJsonStringValue(m_strValue); }

bool YJsonStringValue::Equals(YIJsonValue* other) {
  YString value;
  return other && other->IsType(TYPE_STRING) && other->GetAsString(&value) && View(value) == View(m_strValue);
}

// --- YJsonArrayValue ---

YJsonArrayValue::YJsonArrayValue() : YIJsonValue(TYPE_ARRAY) {}
YJsonArrayValue::~YJsonArrayValue() { Clear(); }

void YJsonArrayValue::Clear() {
  for (YIJsonValue* value : m_values) delete value;
  m_values.clear();
}

UINT YJsonArrayValue::GetSize() const { return UINT(m_values.size()); }

void YJsonArrayValue::Add(YIJsonValue* value) {
  if (value) m_values.push_back(value);
}

bool YJsonArrayValue::Set(UINT index, YIJsonValue* value) {
  if (!value) return false;
  if (index < m_values.size()) {
    delete m_values[index];
    m_values[index] = value;
    return true;
  }
  while (m_values.size() < index) m_values.push_back(CreateNullValue());
  m_values.push_back(value);
  return true;
}

bool YJsonArrayValue::Get(UINT index, YIJsonValue** out) const {
  if (index >= m_values.size()) return false;
  if (out) *out = m_values[index];
  return true;
}

bool YJsonArrayValue::GetBoolean(UINT index, bool* out) const {
  YIJsonValue* value = nullptr;
  return Get(index, &value) && value->GetAsBoolean(out);
}

bool YJsonArrayValue::GetInteger(UINT index, int* out) const {
  YIJsonValue* value = nullptr;
  return Get(index, &value) && value->GetAsInteger(out);
}

bool YJsonArrayValue::GetReal(UINT index, double* out) const {
  YIJsonValue* value = nullptr;
  return Get(index, &value) && value->GetAsReal(out);
}

bool YJsonArrayValue::GetString(UINT index, YString* out) const {
  YIJsonValue* value = nullptr;
  return Get(index, &value) && value->GetAsString(out);
}

bool YJsonArrayValue::GetMap(UINT index, YJsonMapValue** out) const {
  YIJsonValue* value = nullptr;
  if (!Get(index, &value) || !value->IsType(TYPE_MAP)) return false;
  if (out) *out = static_cast<YJsonMapValue*>(value);
  return true;
}

bool YJsonArrayValue::GetArray(UINT index, YJsonArrayValue** out) const {
  YIJsonValue* value = nullptr;
  if (!Get(index, &value) || !value->IsType(TYPE_ARRAY)) return false;
  if (out) *out = static_cast<YJsonArrayValue*>(value);
  return true;
}

bool YJsonArrayValue::Remove(UINT index, YIJsonValue** out) {
  if (index >= m_values.size()) return false;
  YIJsonValue* value = m_values[index];
  m_values.erase(m_values.begin() + index);
  if (out)
    *out = value;
  else
    delete value;
  return true;
}

void YJsonArrayValue::Remove(YIJsonValue& value) {
  for (auto it = m_values.begin(); it != m_values.end(); ++it) {
    if ((*it)->Equals(&value)) {
      delete *it;
      m_values.erase(it);
      return;
    }
  }
}

YIJsonValue* YJsonArrayValue::DeepCopy() {
  auto* copy = new (std::nothrow) YJsonArrayValue;
  if (!copy) return nullptr;
  for (YIJsonValue* value : m_values) {
    YIJsonValue* element = value->DeepCopy();
    if (!element) {
      delete copy;
      return nullptr;
    }
    copy->m_values.push_back(element);
  }
  return copy;
}

bool YJsonArrayValue::Equals(YIJsonValue* other) {
  if (!other || !other->IsType(TYPE_ARRAY)) return false;
  auto* array = static_cast<YJsonArrayValue*>(other);
  if (array->m_values.size() != m_values.size()) return false;
  for (size_t i = 0; i < m_values.size(); ++i) {
    if (!m_values[i]->Equals(array->m_values[i])) return false;
  }
  return true;
}

// --- YJsonMapValue ---

YJsonMapValue::YJsonMapValue() : YIJsonValue(TYPE_MAP) {}
YJsonMapValue::~YJsonMapValue() { Clear(); }

void YJsonMapValue::Clear() {
  for (auto& entry : m_values) delete entry.second;
  m_values.clear();
}

UINT YJsonMapValue::GetSize() const { return UINT(m_values.size()); }

bool YJsonMapValue::HasKey(const YString& key) const { return m_values.count(key) != 0; }

bool YJsonMapValue::Set(YString path, YIJsonValue* value) {
  if (!value) return false;
  YString head, rest;
  if (!SplitPath(path, head, rest)) {
    auto it = m_values.find(path);
    if (it != m_values.end()) {
      delete it->second;
      it->second = value;
    } else {
      m_values.emplace(path, value);
    }
    return true;
  }
  auto it = m_values.find(head);
  if (it == m_values.end() || !it->second->IsType(TYPE_MAP)) {
    auto* map = new YJsonMapValue;
    if (it != m_values.end()) {
      delete it->second;
      it->second = map;
    } else {
      it = m_values.emplace(head, map).first;
    }
  }
  return static_cast<YJsonMapValue*>(it->second)->Set(rest, value);
}

bool YJsonMapValue::SetBoolean(YString path, bool value) { return Set(path, CreateBooleanValue(value)); }
bool YJsonMapValue::SetInteger(YString path, int value) { return Set(path, CreateIntegerValue(value)); }
bool YJsonMapValue::SetReal(YString path, double value) { return Set(path, CreateRealValue(value)); }
bool YJsonMapValue::SetString(YString path, YString value) { return Set(path, CreateYJsonStringValue(value)); }

bool YJsonMapValue::Get(YString path, YIJsonValue** out) const {
  YString head, rest;
  if (!SplitPath(path, head, rest)) {
    auto it = m_values.find(path);
    if (it == m_values.end()) return false;
    if (out) *out = it->second;
    return true;
  }
  auto it = m_values.find(head);
  if (it == m_values.end() || !it->second->IsType(TYPE_MAP)) return false;
  return static_cast<const YJsonMapValue*>(it->second)->Get(rest, out);
}

bool YJsonMapValue::GetBoolean(YString path, bool* out) const {
  YIJsonValue* value = nullptr;
  return Get(path, &value) && value->GetAsBoolean(out);
}

bool YJsonMapValue::GetInteger(YString path, int* out) const {
  YIJsonValue* value = nullptr;
  return Get(path, &value) && value->GetAsInteger(out);
}

bool YJsonMapValue::GetReal(YString path, double* out) const {
  YIJsonValue* value = nullptr;
  return Get(path, &value) && value->GetAsReal(out);
}

bool YJsonMapValue::GetString(YString path, YString* out) const {
  YIJsonValue* value = nullptr;
  return Get(path, &value) && value->GetAsString(out);
}

bool YJsonMapValue::GetMap(YString path, YJsonMapValue** out) const {
  YIJsonValue* value = nullptr;
  if (!Get(path, &value) || !value->IsType(TYPE_MAP)) return false;
  if (out) *out = static_cast<YJsonMapValue*>(value);
  return true;
}

bool YJsonMapValue::GetArray(YString path, YJsonArrayValue** out) const {
  YIJsonValue* value = nullptr;
  if (!Get(path, &value) || !value->IsType(TYPE_ARRAY)) return false;
  if (out) *out = static_cast<YJsonArrayValue*>(value);
  return true;
}

bool YJsonMapValue::Remove(YString path, YIJsonValue** out) {
  YString head, rest;
  if (!SplitPath(path, head, rest)) {
    auto it = m_values.find(path);
    if (it == m_values.end()) return false;
    YIJsonValue* value = it->second;
    m_values.erase(it);
    if (out)
      *out = value;
    else
      delete value;
    return true;
  }
  auto it = m_values.find(head);
  if (it == m_values.end() || !it->second->IsType(TYPE_MAP)) return false;
  return static_cast<YJsonMapValue*>(it->second)->Remove(rest, out);
}

YIJsonValue* YJsonMapValue::DeepCopy() {
  auto* copy = new (std::nothrow) YJsonMapValue;
  if (!copy) return nullptr;
  for (auto& entry : m_values) {
    YIJsonValue* value = entry.second->DeepCopy();
    if (!value) {
      delete copy;
      return nullptr;
    }
    copy->m_values.emplace(entry.first, value);
  }
  return copy;
}

bool YJsonMapValue::Equals(YIJsonValue* other) {
  if (!other || !other->IsType(TYPE_MAP)) return false;
  auto* map = static_cast<YJsonMapValue*>(other);
  if (map->m_values.size() != m_values.size()) return false;
  // Keys count as much as values: {"a":1} is not {"b":1}.
  for (auto mine = m_values.begin(), theirs = map->m_values.begin(); mine != m_values.end(); ++mine, ++theirs) {
    if (View(mine->first) != View(theirs->first) || !mine->second->Equals(theirs->second)) return false;
  }
  return true;
}

// --- YJsonReader ---

YJsonReader::YJsonReader() : m_pValue(nullptr), m_pCurrent(nullptr), m_nDepth(0) {}

YJsonReader::YJsonReader(YJsonReader& other) : m_pValue(other.m_pValue), m_pCurrent(nullptr), m_nDepth(0) {
  other.m_pValue = nullptr;
}

YJsonReader& YJsonReader::operator=(YJsonReader& other) {
  if (this != &other) {
    delete m_pValue;
    m_pValue = other.m_pValue;
    other.m_pValue = nullptr;
  }
  return *this;
}

YJsonReader::~YJsonReader() { delete m_pValue; }

YIJsonValue* YJsonReader::GetValue() const { return m_pValue; }

void YJsonReader::Clear() {
  delete m_pValue;
  m_pValue = nullptr;
}

bool YJsonReader::Parse(const WCHAR* text, bool root) {
  if (!text) return false;
  m_pCurrent = text;
  m_nDepth = 0;
  YIJsonValue* value = ParseValue(root);
  m_pCurrent = nullptr;
  if (!value) return false;
  delete m_pValue;
  m_pValue = value;
  return true;
}

bool YJsonReader::Load(const WCHAR* path) {
  if (!path) return false;
  std::string bytes;
  if (!tw::ReadWholeFile(path, bytes) || bytes.empty()) return false;
  YCharConv conv;
  const WCHAR* text = conv.utf82t(bytes.c_str());
  return text && Parse(text, true);
}

YJsonReader::Token YJsonReader::ReadToken() {
  const WCHAR* p = m_pCurrent;
  while (*p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u' ') ++p;
  Token token{Token::INVALID, p, 1};
  // Compared unit by unit, stopping at the text's end, so that a literal costs its own length
  // and not that of the rest of the text.
  auto literal = [&](const char16_t* word, Token::Kind kind) {
    UINT length = 0;
    for (; word[length]; ++length)
      if (p[length] != word[length]) return false;
    token = {kind, p, length};
    return true;
  };
  switch (*p) {
    case 0:
      token = {Token::END, p, 0};
      break;
    case u'{':
      token.kind = Token::OBJECT_BEGIN;
      break;
    case u'}':
      token.kind = Token::OBJECT_END;
      break;
    case u'[':
      token.kind = Token::ARRAY_BEGIN;
      break;
    case u']':
      token.kind = Token::ARRAY_END;
      break;
    case u',':
      token.kind = Token::SEPARATOR;
      break;
    case u':':
      token.kind = Token::PAIR_SEPARATOR;
      break;
    case u't':
      literal(u"true", Token::BOOLEAN_TRUE);
      break;
    case u'f':
      literal(u"false", Token::BOOLEAN_FALSE);
      break;
    case u'n':
      literal(u"null", Token::NULL_TOKEN);
      break;
    case u'"': {
      const WCHAR* q = p + 1;
      for (;;) {
        if (*q == 0) return token;  // no closing quote
        if (*q == u'"') break;
        if (*q == u'\\') {
          WCHAR e = q[1];
          if (e == u'"' || e == u'/' || e == u'\\' || e == u'b' || e == u'f' || e == u'n' || e == u'r' || e == u't' ||
              e == u'v') {
            q += 2;
          } else if (e == u'u' && HasHex(q + 2, 4)) {
            q += 6;
          } else if (e == u'x' && HasHex(q + 2, 2)) {
            q += 4;
          } else {
            return token;
          }
          continue;
        }
        ++q;
      }
      token = {Token::STRING, p, UINT(q + 1 - p)};
      break;
    }
    default: {
      if (*p != u'-' && !IsDigit(*p)) break;
      const WCHAR* q = p;
      if (*q == u'-') ++q;
      if (!IsDigit(*q)) break;
      if (*q == u'0') {
        ++q;
        if (IsDigit(*q)) break;
      } else {
        while (IsDigit(*q)) ++q;
      }
      if (*q == u'.') {
        ++q;
        if (!IsDigit(*q)) break;
        while (IsDigit(*q)) ++q;
      }
      if (*q == u'e' || *q == u'E') {
        ++q;
        if (*q == u'+' || *q == u'-') ++q;
        if (!IsDigit(*q)) break;
        while (IsDigit(*q)) ++q;
      }
      token = {Token::NUMBER, p, UINT(q - p)};
      break;
    }
  }
  m_pCurrent = token.start + token.length;
  return token;
}

YIJsonValue* YJsonReader::ParseValue(bool root) {
  if (++m_nDepth > kMaxDepth) return nullptr;
  Token token = ReadToken();
  YIJsonValue* value = nullptr;
  if (root && token.kind != Token::OBJECT_BEGIN && token.kind != Token::ARRAY_BEGIN) {
    value = nullptr;
  } else {
    switch (token.kind) {
      case Token::OBJECT_BEGIN:
        value = ParseMap();
        break;
      case Token::ARRAY_BEGIN:
        value = ParseArray();
        break;
      case Token::STRING:
        value = YIJsonValue::CreateYJsonStringValue(DecodeString(token.start, token.length));
        break;
      case Token::NUMBER:
        value = DecodeNumber(token.start, token.length);
        break;
      case Token::BOOLEAN_TRUE:
        value = YIJsonValue::CreateBooleanValue(true);
        break;
      case Token::BOOLEAN_FALSE:
        value = YIJsonValue::CreateBooleanValue(false);
        break;
      case Token::NULL_TOKEN:
        value = YIJsonValue::CreateNullValue();
        break;
      default:
        break;
    }
  }
  --m_nDepth;
  return value;
}

YIJsonValue* YJsonReader::ParseMap() {
  std::unique_ptr<YJsonMapValue> map(new (std::nothrow) YJsonMapValue);
  if (!map) return nullptr;
  Token token = ReadToken();
  while (token.kind != Token::OBJECT_END) {
    if (token.kind != Token::STRING) return nullptr;
    YString key = DecodeString(token.start, token.length);
    if (ReadToken().kind != Token::PAIR_SEPARATOR) return nullptr;
    // Each dot of the key nests the value one map deeper: it counts against the same limit as
    // braces, so a long dotted key cannot build a tree too deep to walk or free.
    int levels = int(std::min<size_t>(std::count(key.c_str(), key.c_str() + key.GetLength(), u'.'), kMaxDepth));
    m_nDepth += levels;
    YIJsonValue* value = ParseValue(false);
    m_nDepth -= levels;
    if (!value) return nullptr;
    map->Set(key, value);
    token = ReadToken();
    if (token.kind == Token::OBJECT_END) break;
    if (token.kind != Token::SEPARATOR) return nullptr;
    // A comma before the closing brace is accepted.
    token = ReadToken();
  }
  return map.release();
}

YIJsonValue* YJsonReader::ParseArray() {
  std::unique_ptr<YJsonArrayValue> array(new (std::nothrow) YJsonArrayValue);
  if (!array) return nullptr;
  // An empty array, or a comma before the closing bracket, ends at the next bracket.
  const WCHAR* before = m_pCurrent;
  if (ReadToken().kind == Token::ARRAY_END) return array.release();
  m_pCurrent = before;
  for (;;) {
    YIJsonValue* value = ParseValue(false);
    if (!value) return nullptr;
    array->Add(value);
    Token token = ReadToken();
    if (token.kind == Token::ARRAY_END) break;
    if (token.kind != Token::SEPARATOR) return nullptr;
    before = m_pCurrent;
    if (ReadToken().kind == Token::ARRAY_END) break;
    m_pCurrent = before;
  }
  return array.release();
}
