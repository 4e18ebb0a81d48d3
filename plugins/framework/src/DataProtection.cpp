#include "framework/DataProtection.h"

#include <string_view>

#include "platform/codepage.h"
#include "platform/crypt.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

// The core's mark before the UTF-8 bytes of a text its thread code page cannot hold.
constexpr std::string_view kCoreUtf8Mark{"\0TW-UTF8\0", 9};

struct LocalBlob {
  ~LocalBlob() {
    if (blob.pbData) LocalFree(blob.pbData);
  }
  DATA_BLOB blob{0, nullptr};
};

std::optional<std::string> Unprotect(const std::u16string& text) {
  if (text.empty()) return std::nullopt;
  DWORD size = 0;
  if (!CryptStringToBinaryW(text.c_str(), DWORD(text.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr) ||
      !size)
    return std::nullopt;
  std::string blob(size, '\0');
  if (!CryptStringToBinaryW(text.c_str(), DWORD(text.size()), CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(blob.data()),
                            &size, nullptr, nullptr))
    return std::nullopt;
  DATA_BLOB input{size, reinterpret_cast<BYTE*>(blob.data())};
  LocalBlob output;
  if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, 0, &output.blob)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(output.blob.pbData), output.blob.cbData);
}

int Base64Value(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

bool IsAsciiWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

}  // namespace

std::u16string ProtectString(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  DATA_BLOB input{DWORD(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  LocalBlob output;
  if (!CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, 0, &output.blob)) return {};
  DWORD size = 0;
  if (!CryptBinaryToStringW(output.blob.pbData, output.blob.cbData, CRYPT_STRING_BASE64, nullptr, &size) || !size)
    return {};
  std::u16string base64(size, u'\0');
  if (!CryptBinaryToStringW(output.blob.pbData, output.blob.cbData, CRYPT_STRING_BASE64, base64.data(), &size)) return {};
  std::u16string line;
  for (char16_t c : base64)
    if (c && c != u'\r' && c != u'\n') line += c;
  return line;
}

// An odd last byte has no unit and is dropped.
std::u16string UnprotectString(const std::u16string& protectedText) {
  const std::optional<std::string> bytes = Unprotect(protectedText);
  if (!bytes) return {};
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
    text += char16_t(static_cast<unsigned char>((*bytes)[i]) | (static_cast<unsigned char>((*bytes)[i + 1]) << 8));
  return text;
}

std::string UnprotectBytes(const std::u16string& protectedText) { return Unprotect(protectedText).value_or(std::string()); }

std::u16string UnprotectCoreText(const std::u16string& protectedText) {
  const std::optional<std::string> bytes = Unprotect(protectedText);
  if (!bytes) return {};
  const std::string_view view(*bytes);
  if (view.substr(0, kCoreUtf8Mark.size()) == kCoreUtf8Mark) return tw::Utf8ToUtf16(view.substr(kCoreUtf8Mark.size()));
  // The code page's text ends at its first NUL, as the core wrote it.
  const std::string text(bytes->c_str());
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_THREAD_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (size <= 0) return {};
  std::u16string wide(std::size_t(size), u'\0');
  if (MultiByteToWideChar(CP_THREAD_ACP, 0, text.c_str(), -1, wide.data(), size) <= 0) return {};
  return std::u16string(wide.c_str());
}

// Invalid characters used to count as the value 63 and "=" anywhere was padding; a reply with
// such text is refused instead of decoded into wrong bytes.
std::optional<std::string> Base64DecodeToBytes(const std::u16string& text) {
  std::string bytes;
  unsigned group = 0;
  int count = 0, padding = 0;
  for (char16_t c : text) {
    if (IsAsciiWhiteSpace(c)) continue;
    if (c == u'=') {
      if (count < 2) return std::nullopt;
      ++padding;
      if (count + padding > 4) return std::nullopt;
      continue;
    }
    const int value = Base64Value(c);
    if (value < 0 || padding) return std::nullopt;
    group = (group << 6) | unsigned(value);
    if (++count == 4) {
      bytes += char(group >> 16);
      bytes += char(group >> 8);
      bytes += char(group);
      group = 0;
      count = 0;
    }
  }
  if (padding) {
    if (count + padding != 4) return std::nullopt;
    group <<= 6 * padding;
    bytes += char(group >> 16);
    if (count == 3) bytes += char(group >> 8);
  } else if (count) {
    return std::nullopt;
  }
  return bytes;
}

std::string DecodeDataUri(const std::u16string& text) {
  if (text.size() < 5 || tw::WideCompareNoCase(std::u16string_view(text).substr(0, 5), u"data:") != 0) return {};
  const std::size_t semicolon = text.find(u';');
  if (semicolon == std::u16string::npos) return {};
  const std::u16string rest = text.substr(semicolon + 1);
  const std::size_t comma = rest.find(u',');
  if (comma == std::u16string::npos || tw::WideCompareNoCase(std::u16string_view(rest).substr(0, comma), u"base64") != 0)
    return {};
  return Base64DecodeToBytes(rest.substr(comma + 1)).value_or(std::string());
}
