/*
 * Turns stored setting text into what the option controls show, and back. Numbers are clamped on
 * loading and on saving alike, so a bad value is brought into range in either direction.
 * SaveCredentials writes the protected form; LoadCredentials tries that form first and falls back
 * to ReadOlderForm, so settings of both kinds can be read. The exclude list and the proxy text are
 * plain string splitting, and no state is kept between calls.
 */
#include "HeadlineOptionValues.h"

#include <algorithm>

#include "core_library/StringEncoding.h"
#include "platform/utf16.h"

namespace headline {

UINT LoadNumber(const std::u16string& stored, UINT low, UINT high) {
  unsigned long long value = 0;
  for (char16_t c : stored) {
    // Reading ends at the first character that is no digit: "12ab" gives 12, and "-5" gives 0
    // before the clamp.
    if (c < u'0' || c > u'9') break;
    // A number past any range stays past it.
    value = std::min<unsigned long long>(value * 10 + unsigned(c - u'0'), 0xFFFFFFFFull);
  }
  return std::clamp<UINT>(UINT(value), low, high);
}

std::u16string SaveNumber(INT typed, UINT low, UINT high) {
  // The cast comes before the clamp, so -5 becomes 4294967291 and ends at high, not at low.
  return tw::WideFormat(u"%u", std::clamp<UINT>(static_cast<UINT>(typed), low, high));
}

std::u16string SaveCredentials(const Credentials& credentials) {
  if (credentials.user.empty() && credentials.password.empty()) return u"";
  return ProtectTextToBase64(credentials.user + u"\t" + credentials.password);
}

namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The older form: each pair of characters a hexadecimal number by its leading digits, the low
// byte of its complement one byte of UTF-8.
std::u16string ReadOlderForm(const std::u16string& stored) {
  std::string bytes;
  // An odd last character has no partner and is dropped.
  for (std::size_t i = 0; i + 1 < stored.size(); i += 2) {
    unsigned value = 0;
    // "4G" counts its one leading digit: value 4, complemented to the byte 0xFB.
    for (std::size_t j = i; j < i + 2 && HexDigit(stored[j]) >= 0; ++j) value = value * 16 + unsigned(HexDigit(stored[j]));
    bytes.push_back(char(~value & 0xFF));
  }
  return tw::Utf8ToUtf16(bytes);
}

}  // namespace

Credentials LoadCredentials(const std::u16string& stored) {
  if (stored.empty()) return {};
  std::u16string text = UnprotectBase64Text(stored);
  // Empty text from unprotecting is the sign to try the older form.
  if (text.empty()) text = ReadOlderForm(stored);
  const std::size_t tab = text.find(u'\t');
  if (tab == std::u16string::npos) return {};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

std::vector<std::u16string> ExcludeEntries(const std::u16string& boxText) {
  std::u16string text = boxText;
  std::replace(text.begin(), text.end(), u'\r', u'\n');
  std::u16string joined;
  for (std::size_t i = 0; i < text.size(); ++i) {
    joined.push_back(text[i]);
    if (text[i] == u'\n' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
  }
  std::vector<std::u16string> entries;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find(u'\n', start);
    if (end == std::u16string::npos) end = joined.size();
    if (end > start) entries.push_back(joined.substr(start, end - start));
    // When no LF is left, end is the size, so start passes it and the loop ends.
    start = end + 1;
  }
  return entries;
}

ProxyAddress ParseProxyServer(std::u16string text) {
  if (text.rfind(u"http=", 0) == 0) text.erase(0, 5);
  if (const std::size_t cut = text.find(u';'); cut != std::u16string::npos) text.resize(cut);
  const std::size_t colon = text.find(u':');
  if (colon == std::u16string::npos) return {text, u""};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

}  // namespace headline
