#include <cmath>
#include <cstdio>
#include <string>

#include "JsonImpl.h"

void TJSONTextBuilder::BeginToken(bool noAutoLineBreak) {
  if (!noAutoLineBreak && option_.LineLengthThreshold > 0 && std::size_t(option_.LineLengthThreshold) < lineLength_)
    WriteLineBreak();
  if (newLine_ && indent_ > 0 && !option_.NoIndent)
    for (int i = 0; i < indent_; ++i) buffer_ += option_.IndentString;
}

void TJSONTextBuilder::Write(const std::u16string& text, bool noAutoLineBreak) {
  BeginToken(noAutoLineBreak);
  buffer_ += text;
  lineLength_ += text.size();
  newLine_ = false;
}

void TJSONTextBuilder::WriteLineBreak() {
  if (newLine_ || option_.NoLineBreak || option_.LineBreak.empty()) return;
  buffer_ += option_.LineBreak;
  newLine_ = true;
  lineLength_ = 0;
}

// The quotes and everything between them are one token, never split by a line break.
void TJSONTextBuilder::WriteJSONString(const std::u16string& text) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  Write(u'"');
  const std::size_t start = buffer_.size();
  auto escapeUnit = [&](char16_t c) {
    buffer_ += u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) buffer_ += kHex[(c >> shift) & 0xF];
  };
  for (char16_t c : text) {
    if (option_.EscapeUnicodeChar && c > 0x7E) {
      escapeUnit(c);
      continue;
    }
    switch (c) {
      case 0x08: buffer_ += u"\\b"; break;
      case 0x09: buffer_ += u"\\t"; break;
      case 0x0A: buffer_ += u"\\n"; break;
      case 0x0C: buffer_ += u"\\f"; break;
      case 0x0D: buffer_ += u"\\r"; break;
      case u'"': buffer_ += u"\\\""; break;
      case u'\\': buffer_ += u"\\\\"; break;
      case u'/': buffer_ += option_.EscapeSlash ? u"\\/" : u"/"; break;
      default:
        if (c < 0x20) {
          escapeUnit(c);
        } else {
          buffer_ += c;
        }
    }
  }
  buffer_ += u'"';
  lineLength_ += buffer_.size() - start;
}

namespace json_detail {

namespace {

// Entering a container; a tree deeper than the bound has no text.
struct DepthGuard {
  explicit DepthGuard(TJSONTextBuilder& builder) : builder_(builder) {
    if (++builder_.Depth > kJsonMaxDepth) {
      --builder_.Depth;
      throw EJsonRangeError("JSON tree nested too deeply to write");
    }
  }
  ~DepthGuard() { --builder_.Depth; }
  TJSONTextBuilder& builder_;
};

}  // namespace

void WriteObject(IJSONObject* object, const TJSONCreateTextOption& option, TJSONTextBuilder& builder, bool inArray) {
  DepthGuard depth(builder);
  builder.Write(u'{');
  const int count = object->Count();
  const bool open = !((option.ArrayElementPack && inArray) || option.PackedObject || (option.PackOneFieldObject && count <= 1));
  if (open) {
    builder.WriteLineBreak();
    builder.IncrIndent();
  }
  try {
    for (int i = 0; i < count; ++i) {
      builder.WriteJSONString(object->NameAt(i));
      builder.WriteNameSeparator();
      object->ValueAt(i)->WriteJSONText(option, builder, false);
      if (i + 1 < count) {
        builder.WriteValueSeparator();
        if (!option.PackedObject) builder.WriteLineBreak();
      }
    }
  } catch (...) {
    if (open) builder.DecrIndent();
    throw;
  }
  if (open) {
    builder.WriteLineBreak();
    builder.DecrIndent();
  }
  builder.Write(u'}', true);
}

void WriteArray(IJSONArray* array, const TJSONCreateTextOption& option, TJSONTextBuilder& builder) {
  DepthGuard depth(builder);
  builder.Write(u'[');
  const int count = array->Count();
  if (option.PackEmptyArray && count == 0) {
    builder.Write(u']', true);
    return;
  }
  if (!option.PackedArray) builder.WriteLineBreak();
  builder.IncrIndent();
  try {
    for (int i = 0; i < count; ++i) {
      array->GetItem(i)->WriteJSONText(option, builder, true);
      if (i + 1 < count) builder.WriteValueSeparator();
      if (!option.PackedArray) builder.WriteLineBreak();
    }
  } catch (...) {
    builder.DecrIndent();
    throw;
  }
  builder.DecrIndent();
  builder.Write(u']', true);
}

std::u16string CreateText(IJSONValue* value, const TJSONCreateTextOption& option) {
  TJSONTextBuilder builder(option, 0);
  value->WriteJSONText(option, builder, false);
  std::u16string text = builder.GetText();
  if (option.TruncateTrailingWhiteSpaces) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] <= u' ') --end;
    text.resize(end);
  }
  return text;
}

TJSONCreateTextOption CompactOption() {
  TJSONCreateTextOption option;
  option.NoIndent = option.NoLineBreak = option.PackedArray = option.PackedObject = true;
  option.SpaceAfterNameSeparator = false;
  return option;
}

}  // namespace json_detail

// Fifteen significant digits, rounded; trailing zeros and a trailing point go.
std::u16string JsonFloatText(long double value) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  if (value == 0) return u"0";
  char scientific[64];
  std::snprintf(scientific, sizeof scientific, "%.14Le", value);
  // "d.dddddddddddddde±x": the rounded digits and the decimal exponent.
  std::string text(scientific);
  const std::size_t e = text.find('e');
  const int exponent = std::stoi(text.substr(e + 1));
  const bool negative = text[0] == '-';
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    if (text[i] != '.') digits += text[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -4) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    out += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
  } else {
    const std::size_t whole = std::size_t(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits + std::string(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return tw::Utf8ToUtf16(out);
}
