#include "core_library/UrlEscaping.h"

#include "platform/atl/url.h"
#include "platform/utf16.h"

namespace {

// '%' is escaped too, so that the text comes back unchanged; the fragment or query is left
// as it is.
constexpr DWORD kEscapeFlags = ATL_URL_BROWSER_MODE | ATL_URL_ENCODE_PERCENT;

// The conversions stop at an embedded NUL, as the NUL-terminated text they stand for does.
std::u16string_view UpToNul(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

}  // namespace

std::u16string EscapeUrlText(std::u16string_view text) {
  text = UpToNul(text);
  if (text.empty()) return {};
  const std::string bytes = tw::Utf16ToUtf8(text);
  DWORD length = 0;
  AtlEscapeUrl(bytes.c_str(), nullptr, &length, 0, kEscapeFlags);
  std::string escaped(length, '\0');
  if (!AtlEscapeUrl(bytes.c_str(), escaped.data(), &length, length, kEscapeFlags)) return {};
  escaped.resize(length - 1);
  return tw::Utf8ToUtf16(escaped);
}

std::u16string EscapeUrlComponent(std::u16string_view text) {
  static constexpr std::string_view kUnsafe = " \"#$%&+,;<=>?@[\\]^`{|}";
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string bytes = tw::Utf16ToUtf8(UpToNul(text));
  std::u16string escaped;
  escaped.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || kUnsafe.find(c) != std::string_view::npos) {
      escaped += u'%';
      escaped += char16_t(kHex[byte >> 4]);
      escaped += char16_t(kHex[byte & 0xF]);
    } else {
      escaped += char16_t(byte);
    }
  }
  return escaped;
}

std::u16string UnescapeUrlText(std::u16string_view text) {
  text = UpToNul(text);
  const std::string bytes = tw::Utf16ToUtf8(text);
  // Unescaping never lengthens the text, so its own size (with the terminator) is enough.
  std::string decoded(bytes.size() + 1, '\0');
  DWORD length = 0;
  if (!AtlUnescapeUrl(bytes.c_str(), decoded.data(), &length, DWORD(decoded.size()))) return std::u16string(text);
  decoded.resize(length - 1);
  return tw::Utf8ToUtf16(decoded);
}
