/*
 * Guesses which code page a byte buffer is in and converts such buffers to UTF-16. Detection ranks
 * the page found from the bytes first and, for HTML input, adds the one a meta tag declares,
 * looked up by charset name. Conversion is a separate step that takes the code page from the
 * caller. Inside the detection a code page of 0 means unknown.
 */
#include "core_library/MultiLanguage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

UINT CodePageOfCharsetName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), AsciiLower);
  struct Entry {
    const char* name;
    UINT codePage;
  };
  static constexpr Entry kNames[] = {
      {"utf-8", 65001},       {"utf8", 65001},         {"shift_jis", 932},  {"shift-jis", 932},
      {"sjis", 932},          {"x-sjis", 932},         {"windows-31j", 932}, {"cp932", 932},
      {"euc-jp", 51932},      {"x-euc-jp", 51932},     {"iso-2022-jp", 50220}, {"utf-16", 1200},
      {"utf-16le", 1200},     {"utf-16be", 1201},      {"utf-7", 65000},    {"us-ascii", 20127},
      {"iso-8859-1", 1252},   {"windows-1252", 1252},
  };
  for (const Entry& entry : kNames)
    if (name == entry.name) return entry.codePage;
  return 0;
}

namespace {

// The charset a page names in its head ("<meta charset=x>" or "content=...; charset=x"); 0
// when none is named or the name is unknown.
UINT DeclaredCodePage(std::string_view bytes) {
  // Only the first 4096 bytes are searched, in a lower-cased copy, so tags and charset names match
  // in either case.
  std::string head(bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096)));
  std::transform(head.begin(), head.end(), head.begin(), AsciiLower);
  for (std::size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
    const std::size_t end = head.find('>', at);
    const std::string tag = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::size_t name = tag.find("charset");
    if (name == std::string::npos) continue;
    // Steps over the 7 letters of "charset", then over the equals sign, blanks and quotes. For
    // <meta charset="Shift_JIS"> the name read is shift_jis, which gives 932.
    name += 7;
    while (name < tag.size() && (tag[name] == ' ' || tag[name] == '=' || tag[name] == '"' || tag[name] == '\''))
      ++name;
    std::size_t stop = name;
    while (stop < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[stop])) || tag[stop] == '-' ||
                                 tag[stop] == '_'))
      ++stop;
    // An unknown or empty name gives 0, and the search goes on with the next meta tag.
    if (const UINT codePage = CodePageOfCharsetName(tag.substr(name, stop - name))) return codePage;
  }
  return 0;
}

}  // namespace

HRESULT MultiLanguage::DetectInputCodepage(DWORD flags, DWORD /*preferredCodePage*/, const char* source,
                                           INT* sourceSize, DetectEncodingInfo* info, INT* scores) {
  // On entry *scores is the number of entries info has room for; on return it is the number filled
  // in.
  if (!source || !sourceSize || *sourceSize < 0 || !info || !scores || *scores <= 0) return E_INVALIDARG;
  const std::string_view bytes(source, std::size_t(*sourceSize));
  UINT candidates[2] = {tw::DetectCodePage(bytes), 0};
  if (flags & MLDETECTCP_HTML) {
    const UINT declared = DeclaredCodePage(bytes);
    // The declared page comes second when the bytes already gave one and first when they gave
    // none; the same page is not listed twice.
    if (declared && declared != candidates[0]) (candidates[0] ? candidates[1] : candidates[0]) = declared;
  }
  INT count = 0;
  for (const UINT codePage : candidates) {
    if (!codePage || count >= *scores) continue;
    // With 932 detected and 65001 declared, the entries end in 100, 100 for 932 and 0, 50 for
    // 65001. If *scores was 1, only 932 is reported.
    info[count] = DetectEncodingInfo{0, codePage, count == 0 ? 100 : 0, count == 0 ? 100 : 50};
    ++count;
  }
  *scores = count;
  return count ? S_OK : S_FALSE;
}

HRESULT MultiLanguage::ConvertStringToUnicodeEx(DWORD* /*mode*/, DWORD encoding, const char* source,
                                                UINT* sourceSize, WCHAR* destination, UINT* destinationSize,
                                                DWORD /*flags*/, LPCWSTR /*fallback*/) {
  if (!source || !sourceSize || !destinationSize) return E_INVALIDARG;
  bool known = false;
  const std::u16string text = tw::CodePageToWide(encoding, std::string_view(source, *sourceSize), &known);
  if (!known) return E_FAIL;
  // A null destination asks for the size alone, counted in WCHARs without a terminator; the caller
  // then allocates and calls again.
  if (!destination) {
    *destinationSize = UINT(text.size());
    return S_OK;
  }
  // A buffer that is too small fails before anything is written, and *destinationSize keeps the
  // caller's value.
  if (text.size() > *destinationSize) return E_FAIL;
  std::copy(text.begin(), text.end(), destination);
  *destinationSize = UINT(text.size());
  return S_OK;
}
