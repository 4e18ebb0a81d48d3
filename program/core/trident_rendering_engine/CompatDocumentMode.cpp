#include "CompatDocumentMode.h"

#include <cstring>

#include "ombrixlib/YMisc.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether the block holds `word` at `at`, letters compared without regard to case.
bool HasWordAt(const char* data, std::size_t length, std::size_t at, const char* word) {
  const std::size_t size = std::strlen(word);
  if (at > length || length - at < size) return false;
  for (std::size_t i = 0; i < size; ++i)
    if (Lower(data[at + i]) != word[i]) return false;
  return true;
}

// The first `word` in [from, end), or end.
std::size_t FindWord(const char* data, std::size_t end, std::size_t from, const char* word) {
  for (std::size_t i = from; i < end; ++i)
    if (HasWordAt(data, end, i, word)) return i;
  return end;
}

std::size_t LineEnd(const char* data, std::size_t length, std::size_t from) {
  std::size_t i = from;
  while (i < length && data[i] != '\r' && data[i] != '\n') ++i;
  return i;
}

// The "<head>" tag's end; a search that meets two zero bytes in a row has left the text.
std::size_t FindHeadTagEnd(const char* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (data[i] == 0 && i + 1 < length && data[i + 1] == 0) return length;
    if (HasWordAt(data, length, i, "<head>")) return i + 6;
  }
  return length;
}

// The meta tag at `start` (its '<') up to `lineEnd`: when its http-equiv names X-UA-Compatible,
// blanks it through its first '>' and answers true; nullopt when it names something else.
std::optional<bool> BlankMarkedMetaTag(char* data, std::size_t length, std::size_t start, std::size_t lineEnd) {
  const std::size_t equiv = FindWord(data, lineEnd, start, " http-equiv");
  if (equiv == lineEnd) return std::nullopt;
  const char* open = static_cast<const char*>(std::memchr(data + equiv, '"', length - equiv));
  if (!open) return std::nullopt;
  const std::size_t valueStart = std::size_t(open - data) + 1;
  const char* close = static_cast<const char*>(std::memchr(data + valueStart, '"', length - valueStart));
  if (!close) return std::nullopt;
  const std::size_t valueLength = std::size_t(close - data) - valueStart;
  if (valueLength != 15 || !HasWordAt(data, length, valueStart, "x-ua-compatible")) return std::nullopt;
  for (std::size_t i = start; i < lineEnd; ++i) {
    if (data[i] == 0) return false;
    if (data[i] == '>') {
      std::memset(data + start, ' ', i - start + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

InstalledIeVersion InstalledIe() {
  unsigned major = 0, minor = 0;
  YMisc::GetIEVer(major, minor, false);
  return InstalledIeVersion{major, minor};
}

std::u16string RewriteMsieVersion(std::u16string text, bool toIe7, InstalledIeVersion ie) {
  auto at = [&text](std::size_t i) { return i < text.size() ? text[i] : char16_t(0); };
  const std::size_t msie = text.size() > 1 ? text.find(u"MSIE ", 1) : std::u16string::npos;
  if (msie == std::u16string::npos || text.size() - msie < 8) return text;
  const std::size_t version = msie + 5;
  if (ie.major <= 9) {
    if (!IsDigit(at(version)) || at(version + 1) != u'.' || !IsDigit(at(version + 2))) return text;
    if (!toIe7) {
      text[version] = char16_t(u'0' + ie.major);
      text[version + 2] = char16_t(u'0' + ie.minor % 10);
      return text;
    }
    text[version] = u'7';
    text[version + 2] = u'0';
  } else {
    if (!toIe7 || text.size() - msie < 10) return text;
    if (!IsDigit(at(version)) || !IsDigit(at(version + 1)) || at(version + 2) != u'.' ||
        !IsDigit(at(version + 3)) || at(version + 4) != u';' || at(version + 5) != u' ')
      return text;
    // Two digits of major version become one: the text gives up one character.
    text.replace(version, 6, u"7.0; ");
  }
  const std::size_t mozilla = text.find(u"Mozilla");
  if (mozilla != std::u16string::npos && text.size() - mozilla >= 11) {
    if (text[mozilla + 8] == u'5' && text[mozilla + 9] == u'.') text[mozilla + 8] = u'4';
  } else if (at(0) == u'5' && at(1) == u'.') {
    text[0] = u'4';
  }
  return text;
}

std::string ChooseCompatibleHeaderValue(bool compatible, const std::optional<std::string>& targetAnswer,
                                        InstalledIeVersion ie) {
  if (compatible) return "IE=EmulateIE7";
  if (targetAnswer) return *targetAnswer;
  if (ie.AtLeast(10, 0)) return "IE=EmulateIE10";
  if (ie.major == 9) return "IE=EmulateIE9";
  return "IE=EmulateIE8";
}

bool StripCompatibleMetaTag(char* data, std::size_t length) {
  if (!data || length == 0 || data[0] != '<') return false;
  std::size_t i = FindHeadTagEnd(data, length);
  while (i < length) {
    const char* next = static_cast<const char*>(std::memchr(data + i, '<', length - i));
    if (!next) return false;
    const std::size_t start = std::size_t(next - data);
    if (HasWordAt(data, length, start + 1, "head")) return false;
    if (!HasWordAt(data, length, start + 1, "meta")) {
      i = start + 1;
      continue;
    }
    const std::size_t lineEnd = LineEnd(data, length, start);
    if (std::optional<bool> blanked = BlankMarkedMetaTag(data, length, start, lineEnd)) return *blanked;
    i = lineEnd;
  }
  return false;
}
