#include "core_library/UrlEscaping.h"

#include <cstdint>

#include "platform/utf16.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool IsUnsafe(unsigned char byte) {
  if (byte < 0x20 || byte >= 0x7F) return true;
  switch (byte) {
    case ' ': case '"': case '`': case '#': case '$': case '%': case '&': case '+': case ',':
    case ';': case '<': case '=': case '>': case '?': case '@': case '[': case '\\': case ']':
    case '^': case '{': case '|': case '}':
      return true;
    default:
      return false;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The conversions stop at an embedded NUL, as the NUL-terminated text they stand for does.
std::u16string_view UpToNul(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

}  // namespace

std::u16string EscapeUrlText(std::u16string_view text) {
  text = UpToNul(text);
  if (text.empty()) return {};
  const std::string bytes = tw::Utf16ToUtf8(text);
  std::string escaped;
  escaped.reserve(bytes.size() * 3);
  bool copyRest = false;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!copyRest && (byte == '#' || byte == '?')) copyRest = true;
    if (copyRest || !IsUnsafe(byte)) {
      escaped.push_back(c);
    } else {
      escaped.push_back('%');
      escaped.push_back(kHexDigits[byte >> 4]);
      escaped.push_back(kHexDigits[byte & 0x0F]);
    }
  }
  return tw::Utf8ToUtf16(escaped);
}

std::u16string UnescapeUrlText(std::u16string_view text) {
  text = UpToNul(text);
  const std::string bytes = tw::Utf16ToUtf8(text);
  std::string decoded;
  decoded.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '%') {
      decoded.push_back(bytes[i]);
      continue;
    }
    const int high = i + 1 < bytes.size() ? HexValue(bytes[i + 1]) : -1;
    const int low = i + 2 < bytes.size() ? HexValue(bytes[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::u16string(text);
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return tw::Utf8ToUtf16(decoded);
}
