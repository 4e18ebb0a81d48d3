#include "core_library/StringEncoding.h"

#include <cstdarg>
#include <cstring>
#include <string_view>

#include "core_library/MultiLanguage.h"
#include "core_library/StaticPatterns.h"
#include "core_library/UrlEscaping.h"
#include "core_library/ValueObjects.h"
#include "platform/codepage.h"
#include "platform/crypt.h"
#include "platform/kernel/time.h"
#include "platform/net/wininet.h"
#include "platform/utf16.h"

namespace {

std::u16string MultiByteToWide(UINT codePage, const char* text) {
  if (!text) return {};
  const int size = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (size <= 0) return {};
  std::u16string buffer(std::size_t(size), u'\0');
  if (MultiByteToWideChar(codePage, 0, text, -1, buffer.data(), size) <= 0) return {};
  return std::u16string(buffer.c_str());
}

std::string WideToMultiByte(UINT codePage, LPCWSTR text) {
  if (!text) return {};
  const int size = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string buffer(std::size_t(size), '\0');
  if (WideCharToMultiByte(codePage, 0, text, -1, buffer.data(), size, nullptr, nullptr) <= 0) return {};
  return std::string(buffer.c_str());
}

bool IsJapaneseOrUnicodeCodePage(UINT codePage) {
  switch (codePage) {
    case 932: case 51932: case 20932: case 50220: case 1200: case 1201: case 65000: case 65001:
      return true;
    default:
      return false;
  }
}

// Protected texts that the ANSI code page cannot hold start with this: ANSI text is cut at its
// first NUL, so no ANSI form ever begins with one.
constexpr std::string_view kUtf8ProtectionMark{"\0TW-UTF8\0", 9};

struct LocalBlock {
  ~LocalBlock() {
    if (blob.pbData) LocalFree(blob.pbData);
  }
  DATA_BLOB blob{0, nullptr};
};

}  // namespace

std::u16string Utf8ToWide(const char* text) { return MultiByteToWide(CP_UTF8, text); }
std::string WideToUtf8(LPCWSTR text) { return WideToMultiByte(CP_UTF8, text); }
std::u16string AnsiToWide(const char* text) { return MultiByteToWide(CP_ACP, text); }
std::string WideToAnsi(LPCWSTR text) { return WideToMultiByte(CP_ACP, text); }

std::string NarrowStringWithoutBom(const char* text) {
  if (!text) return {};
  std::string copy(text);
  if (copy.size() >= 3 && copy.compare(0, 3, "\xEF\xBB\xBF") == 0) copy.erase(0, 3);
  return copy;
}

std::u16string DecodeTextWithDetectedCharset(const std::string& bytes) {
  MultiLanguage language;
  DetectEncodingInfo candidates[10] = {};
  INT count = 10;
  INT size = INT(bytes.size());
  if (language.DetectInputCodepage(MLDETECTCP_HTML, 0, bytes.data(), &size, candidates, &count) != S_OK ||
      count <= 0)
    return {};
  UINT codePage = candidates[0].nCodePage;
  for (INT i = 0; i < count; ++i) {
    if (IsJapaneseOrUnicodeCodePage(candidates[i].nCodePage)) {
      codePage = candidates[i].nCodePage;
      break;
    }
  }
  DWORD mode = 0;
  UINT sourceSize = UINT(bytes.size());
  std::u16string output(bytes.size() + 1, u'\0');
  UINT outputSize = UINT(output.size());
  if (FAILED(language.ConvertStringToUnicodeEx(&mode, codePage, bytes.data(), &sourceSize, output.data(),
                                               &outputSize, 0, nullptr)))
    return {};
  output.resize(outputSize);
  return output;
}

std::u16string EscapeScriptString(const std::u16string& text) {
  std::u16string result;
  result.reserve(text.size());
  for (const char16_t c : text) {
    switch (c) {
      case u'"': result += u"\\\""; break;
      case u'\\': result += u"\\\\"; break;
      case u'\n': result += u"\\n"; break;
      case u'\r': result += u"\\r"; break;
      case u'\t': result += u"\\t"; break;
      case u'/': result += u"\\/"; break;
      default:
        if (c == u'\'' || c <= 0x1F || c == 0x2028 || c == 0x2029)
          result += tw::WideFormat(u"\\u%.4x", unsigned(c));
        else
          result += c;
    }
  }
  return result;
}

std::u16string EscapeScriptText(LPCWSTR text) { return EscapeScriptString(text ? std::u16string(text) : u""); }

std::u16string CommandValue(const std::u16string& text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\'' || c == u'"' || c == u'\\' || c < 0x20 || c == 0x7F) {
      out += u"\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

CStringW PercentDecodeAnsi(LPCWSTR text) {
  if (!text) return CStringW();
  const std::string bytes = WideToMultiByte(CP_THREAD_ACP, text);
  std::string decoded;
  decoded.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '%') {
      decoded += bytes[i];
      continue;
    }
    if (i + 2 >= bytes.size()) return CStringW(text);
    const int high = tw::HexDigitValue(bytes[i + 1]);
    const int low = tw::HexDigitValue(bytes[i + 2]);
    if (high < 0 || low < 0) return CStringW(text);
    decoded += char(high * 16 + low);
    i += 2;
  }
  return CStringW(MultiByteToWide(CP_THREAD_ACP, decoded.c_str()).c_str());
}

void QueryStringBuilder::Append(const CStringW& key, const CStringW& value) {
  const std::u16string escapedKey = EscapeUrlText(key.GetString());
  const std::u16string escapedValue = EscapeUrlText(value.GetString());
  if (escapedKey.empty() || escapedValue.empty()) return;
  if (!text_.IsEmpty()) text_ += u"&";
  text_ += escapedKey.c_str();
  text_ += u"=";
  text_ += escapedValue.c_str();
}

CStringW StringDictionaryToQueryString(YzIStringDictionary* dictionary) {
  QueryStringBuilder builder;
  INT count = 0;
  if (dictionary && SUCCEEDED(dictionary->GetCount(&count)) && count > 0)
    ForEachStringDictionaryEntry(dictionary, [&](const CStringW& key, const CStringW& value) {
      builder.Append(key, value);
    });
  return builder.Text();
}

void MatchRegexGroups(const std::u16string& subject, const std::u16string& pattern,
                      std::vector<std::u16string>& groups) {
  const boost::u32regex regex = boost::make_u32regex(pattern.c_str());
  U16StringMatch match;
  if (!boost::u32regex_search(subject.begin(), subject.end(), match, regex)) return;
  for (std::size_t i = 1; i < match.size(); ++i)
    groups.push_back(match[i].matched ? std::u16string(match[i].first, match[i].second) : std::u16string());
}

void SplitByRegex(const std::u16string& text, const std::u16string& pattern, std::vector<std::u16string>& pieces) {
  const boost::u32regex regex = boost::make_u32regex(pattern.c_str());
  pieces.clear();
  auto start = text.begin();
  for (boost::u32regex_iterator<std::u16string::const_iterator> it = boost::make_u32regex_iterator(text, regex), end;
       it != end; ++it) {
    const auto& match = (*it)[0];
    pieces.emplace_back(std::u16string::const_iterator(start), match.first);
    start = text.begin() + (match.second - text.cbegin());
  }
  pieces.emplace_back(std::u16string::const_iterator(start), text.cend());
}

std::u16string ReplaceRegexMatches(const std::u16string& text, const boost::u32regex& pattern,
                                   const RegexMatchReplacer& replace) {
  std::u16string result;
  auto start = text.cbegin();
  for (boost::u32regex_iterator<std::u16string::const_iterator> it = boost::make_u32regex_iterator(text, pattern),
                                                                  end;
       it != end; ++it) {
    result.append(start, (*it)[0].first);
    result += replace(*it);
    start = (*it)[0].second;
  }
  result.append(start, text.cend());
  return result;
}

void SplitString(const CStringW& text, const CStringW& delimiters, std::vector<CStringW>& pieces) {
  pieces.clear();
  const std::u16string_view whole(text.GetString(), std::size_t(text.GetLength()));
  const std::u16string_view set(delimiters.GetString(), std::size_t(delimiters.GetLength()));
  std::size_t start = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (set.find(whole[i]) == std::u16string_view::npos) continue;
    pieces.emplace_back(std::u16string(whole.substr(start, i - start)).c_str());
    start = i + 1;
  }
  if (start < whole.size()) pieces.emplace_back(std::u16string(whole.substr(start)).c_str());
}

CStringW JoinCStrings(const std::vector<CStringW>& items, const CStringW& separator) {
  CStringW result;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) result += separator;
    result += items[i];
  }
  return result;
}

std::u16string JoinStrings(const std::vector<std::u16string>& items, const std::u16string& separator) {
  std::u16string result;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) result += separator;
    result += items[i];
  }
  return result;
}

bool StripPrefix(const std::u16string& text, const std::u16string& prefix, std::u16string& rest) {
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  rest = text.substr(prefix.size());
  return true;
}

bool StripSuffix(const std::u16string& text, const std::u16string& suffix, std::u16string& rest) {
  if (suffix.size() > text.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  rest = text.substr(0, text.size() - suffix.size());
  return true;
}

CStringW FormatString(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  CStringW result;
  result.FormatV(format, args);
  va_end(args);
  return result;
}

RECT ParseRectText(LPCWSTR text) {
  RECT rect{0, 0, 0, 0};
  const std::u16string subject(text ? text : u"");
  U16StringMatch match;
  if (boost::u32regex_search(subject.begin(), subject.end(), match, RectTextPattern())) {
    rect.left = tw::WideToInt(std::u16string(match[1].first, match[1].second).c_str());
    rect.top = tw::WideToInt(std::u16string(match[2].first, match[2].second).c_str());
    rect.right = tw::WideToInt(std::u16string(match[3].first, match[3].second).c_str());
    rect.bottom = tw::WideToInt(std::u16string(match[4].first, match[4].second).c_str());
  }
  return rect;
}

PointValue ParsePointText(LPCWSTR text) {
  PointValue point;
  const std::u16string subject(text ? text : u"");
  U16StringMatch match;
  if (boost::u32regex_search(subject.begin(), subject.end(), match, PointTextPattern())) {
    point.x = tw::WideToInt(std::u16string(match[1].first, match[1].second).c_str());
    point.y = tw::WideToInt(std::u16string(match[2].first, match[2].second).c_str());
  }
  return point;
}

std::u16string FormatRfc822DateTime(const SYSTEMTIME& localTime) {
  static constexpr const char16_t* kDays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  static constexpr const char16_t* kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  const char16_t* day = localTime.wDayOfWeek < 7 ? kDays[localTime.wDayOfWeek] : u"";
  const char16_t* month = localTime.wMonth >= 1 && localTime.wMonth <= 12 ? kMonths[localTime.wMonth - 1] : u"";
  std::u16string text = tw::WideFormat(u"%s, %02d %s %4d %02d:%02d:%02d ", day, int(localTime.wDay), month,
                                       int(localTime.wYear), int(localTime.wHour), int(localTime.wMinute),
                                       int(localTime.wSecond));
  // The offset in force at that local moment: the local clock read as UTC first, then moved
  // back by the offset found there, which lands on the right side of a daylight-saving change.
  int offset = 0;
  FILETIME asUniversal{};
  if (SystemTimeToFileTime(&localTime, &asUniversal)) {
    const std::int64_t local = tw::FileTimeToInt64(asUniversal);
    const int guess = tw::LocalOffsetMinutesAt(local);
    offset = tw::LocalOffsetMinutesAt(local - std::int64_t(guess) * 60 * 10000000);
  } else {
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    offset = -int(zone.Bias);
  }
  const int magnitude = offset < 0 ? -offset : offset;
  text += tw::WideFormat(u"%c%02d%02d", offset >= 0 ? u'+' : u'-', magnitude / 60, magnitude % 60);
  return text;
}

SYSTEMTIME InternetTimeToLocalTime(const std::u16string& text) {
  SYSTEMTIME result{};
  SYSTEMTIME universal{};
  if (!InternetTimeToSystemTimeW(text.c_str(), &universal, 0)) return result;
  SYSTEMTIME local{};
  if (SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) result = local;
  return result;
}

CStringW CreateGuidString() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return CStringW();
  // The registry form of StringFromGUID2, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", written
  // digit by digit: every restored tab gets one, and formatting it through printf was a
  // twentieth of a session's load.
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  WCHAR buffer[39];
  WCHAR* out = buffer;
  auto put = [&out](unsigned long long value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) *out++ = kHex[(value >> shift) & 0xF];
  };
  *out++ = u'{';
  put(guid.Data1, 8);
  *out++ = u'-';
  put(guid.Data2, 4);
  *out++ = u'-';
  put(guid.Data3, 4);
  *out++ = u'-';
  for (int i = 0; i < 8; ++i) {
    if (i == 2) *out++ = u'-';
    put(guid.Data4[i], 2);
  }
  *out++ = u'}';
  return CStringW(buffer, int(out - buffer));
}

std::u16string ProtectTextToBase64(const std::u16string& text) {
  const std::u16string cut(text.c_str());
  std::string bytes = WideToMultiByte(CP_THREAD_ACP, cut.c_str());
  if (MultiByteToWide(CP_THREAD_ACP, bytes.c_str()) != cut) {
    bytes.assign(kUtf8ProtectionMark);
    bytes += tw::Utf16ToUtf8(cut);
  }
  DATA_BLOB input{DWORD(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  LocalBlock output;
  if (!CryptProtectData(&input, u"", nullptr, nullptr, nullptr, 0, &output.blob)) return {};
  DWORD size = 0;
  if (!CryptBinaryToStringW(output.blob.pbData, output.blob.cbData, CRYPT_STRING_BASE64, nullptr, &size) || !size)
    return {};
  std::u16string base64(size, u'\0');
  if (!CryptBinaryToStringW(output.blob.pbData, output.blob.cbData, CRYPT_STRING_BASE64, base64.data(), &size))
    return {};
  base64.resize(size);
  return base64;
}

std::u16string UnprotectBase64Text(const std::u16string& text) {
  if (text.empty()) return {};
  DWORD size = 0;
  if (!CryptStringToBinaryW(text.c_str(), DWORD(text.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                            nullptr) ||
      !size)
    return {};
  std::string blob(size, '\0');
  if (!CryptStringToBinaryW(text.c_str(), DWORD(text.size()), CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(blob.data()), &size, nullptr, nullptr))
    return {};
  DATA_BLOB input{size, reinterpret_cast<BYTE*>(blob.data())};
  LocalBlock output;
  if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, 0, &output.blob)) return {};
  const std::string_view bytes(reinterpret_cast<const char*>(output.blob.pbData), output.blob.cbData);
  if (bytes.substr(0, kUtf8ProtectionMark.size()) == kUtf8ProtectionMark)
    return tw::Utf8ToUtf16(bytes.substr(kUtf8ProtectionMark.size()));
  return MultiByteToWide(CP_THREAD_ACP, std::string(bytes).c_str());
}
