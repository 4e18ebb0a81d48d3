// WinINet's URL cracker and Internet-time parser.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/net/wininet.h"
#include "platform/net/winhttp.h"
#include "platform/utf16.h"

namespace {

// A port of 0 means the scheme has no default port.
struct SchemeInfo {
  const char16_t* name;
  INTERNET_SCHEME scheme;
  INTERNET_PORT port;
};

// A scheme that is not listed is still cracked, as INTERNET_SCHEME_UNKNOWN with port 0.
constexpr SchemeInfo kSchemes[] = {
    {u"ftp", INTERNET_SCHEME_FTP, 21},       {u"gopher", INTERNET_SCHEME_GOPHER, 70},
    {u"http", INTERNET_SCHEME_HTTP, 80},     {u"https", INTERNET_SCHEME_HTTPS, 443},
    {u"file", INTERNET_SCHEME_FILE, 0},      {u"news", INTERNET_SCHEME_NEWS, 0},
    {u"mailto", INTERNET_SCHEME_MAILTO, 0},  {u"socks", INTERNET_SCHEME_SOCKS, 1080},
    {u"javascript", INTERNET_SCHEME_JAVASCRIPT, 0}, {u"vbscript", INTERNET_SCHEME_VBSCRIPT, 0},
    {u"res", INTERNET_SCHEME_RES, 0},
};

using tw::HexDigitValue;

// %xx sequences back to the bytes they stand for, read as UTF-8 when they form it.
std::u16string Decode(std::u16string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must lie inside the text; a "%" without them is kept as an ordinary
    // character.
    if (text[i] == u'%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
      i += 2;
    } else {
      bytes += tw::Utf16ToUtf8(text.substr(i, 1));
    }
  }
  // Escapes are judged together, once all bytes are gathered: "%C3%A9" becomes one character,
  // while "%FF" is not UTF-8 and the whole text comes back with its escapes intact.
  return tw::IsValidUtf8(bytes) ? tw::Utf8ToUtf16(bytes) : std::u16string(text);
}

// Hands one part out as WinINet does: copied into the caller's buffer, or pointed at in the address.
bool AnswerPart(std::u16string_view part, LPWSTR* pointer, DWORD* length, bool decode) {
  // A null pointer with length 0 means the caller does not want this part. A null pointer with any
  // other length asks for a pointer into the address, which is neither decoded nor terminated at
  // the part's end.
  if (!*pointer && *length == 0) return true;
  if (!*pointer) {
    // The part's own place in the address; a part the address lacks has none (null, length 0).
    *pointer = const_cast<LPWSTR>(part.data());
    *length = static_cast<DWORD>(part.size());
    return true;
  }
  const std::u16string value = decode ? Decode(part) : std::u16string(part);
  // The length changes meaning: on entry it is the capacity, on failure the size needed with the
  // terminator, on success the size without it. For "abc", a capacity of 3 fails and reports 4,
  // while 4 succeeds and reports 3.
  if (value.size() + 1 > *length) {
    *length = static_cast<DWORD>(value.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::memcpy(*pointer, value.c_str(), (value.size() + 1) * sizeof(WCHAR));
  *length = static_cast<DWORD>(value.size());
  return true;
}

}  // namespace

// Splits the address into views from left to right, then hands them out through AnswerPart. The
// views point into the caller's text, so any pointers returned in the components are valid only as
// long as that text.
BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSW components) {
  if (!url || !components || components->dwStructSize < sizeof(URL_COMPONENTSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A length of 0 means the address runs to its terminator.
  const std::u16string_view text(url, urlLength ? urlLength : tw::WideLength(url));
  const std::size_t colon = text.find(u':');
  if (colon == std::u16string_view::npos || colon == 0 || !tw::WideIsAlpha(text[0])) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return FALSE;
  }
  for (std::size_t i = 0; i < colon; ++i) {
    const char16_t c = text[i];
    if (!tw::WideIsAlnum(c) && c != u'+' && c != u'-' && c != u'.') {
      SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
      return FALSE;
    }
  }
  const std::u16string_view scheme = text.substr(0, colon);
  INTERNET_SCHEME schemeKind = INTERNET_SCHEME_UNKNOWN;
  INTERNET_PORT port = 0;
  for (const SchemeInfo& info : kSchemes) {
    if (tw::WideCompareNoCase(scheme, info.name) == 0) {
      schemeKind = info.scheme;
      port = info.port;
    }
  }
  std::u16string_view rest = text.substr(colon + 1);
  std::u16string_view userName, password, host, path, extra;
  // Without "//" there is no authority: "mailto:a@b" has an empty host and the path "a@b".
  if (rest.substr(0, 2) == u"//") {
    rest.remove_prefix(2);
    const std::size_t authorityEnd = rest.find_first_of(u"/?#");
    std::u16string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::u16string_view::npos ? std::u16string_view(rest.data() + rest.size(), 0)
                                                     : rest.substr(authorityEnd);
    // The last "@" ends the credentials and their first ":" splits them, so "u:p@x@h" gives user
    // "u", password "p@x" and host "h".
    if (const std::size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
      const std::u16string_view credentials = authority.substr(0, at);
      const std::size_t split = credentials.find(u':');
      userName = credentials.substr(0, split);
      if (split != std::u16string_view::npos) password = credentials.substr(split + 1);
      authority.remove_prefix(at + 1);
    }
    std::size_t portStart = std::u16string_view::npos;
    // Colons inside the brackets belong to the address, so the port is looked for only after "]".
    // "[::1]:8080" gives host "[::1]", brackets included, and port 8080.
    if (!authority.empty() && authority[0] == u'[') {
      const std::size_t close = authority.find(u']');
      if (close == std::u16string_view::npos) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
      }
      host = authority.substr(0, close + 1);
      if (close + 1 < authority.size() && authority[close + 1] == u':') portStart = close + 2;
    } else {
      const std::size_t portColon = authority.rfind(u':');
      host = authority.substr(0, portColon);
      if (portColon != std::u16string_view::npos) portStart = portColon + 1;
    }
    if (portStart != std::u16string_view::npos) {
      const std::u16string_view digits = authority.substr(portStart);
      unsigned long value = 0;
      for (char16_t c : digits) {
        // The range is tested after every digit, so the value is at most 65535 before the next
        // multiplication and cannot overflow, however many digits follow.
        if (!tw::WideIsDigit(c) || (value = value * 10 + (c - u'0')) > 65535) {
          SetLastError(ERROR_INTERNET_INVALID_URL);
          return FALSE;
        }
      }
      if (!digits.empty()) port = static_cast<INTERNET_PORT>(value);
    }
    const bool needsHost = schemeKind == INTERNET_SCHEME_HTTP || schemeKind == INTERNET_SCHEME_HTTPS ||
                           schemeKind == INTERNET_SCHEME_FTP || schemeKind == INTERNET_SCHEME_GOPHER;
    if (needsHost && host.empty()) {
      SetLastError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
  }
  // The extra part keeps its leading mark and takes everything after it: "/a?b#c" splits into "/a"
  // and "?b#c".
  const std::size_t extraStart = rest.find_first_of(u"?#");
  path = rest.substr(0, extraStart);
  if (extraStart != std::u16string_view::npos) extra = rest.substr(extraStart);

  const bool decode = (flags & (ICU_DECODE | ICU_ESCAPE)) != 0;
  URL_COMPONENTSW& c = *components;
  c.nScheme = schemeKind;
  c.nPort = port;
  // The calls stop at the first buffer that is too small, so only that part's length reports a
  // needed size. The scheme kind, the port and any earlier parts have been written by then.
  if (!AnswerPart(scheme, &c.lpszScheme, &c.dwSchemeLength, false) ||
      !AnswerPart(host, &c.lpszHostName, &c.dwHostNameLength, false) ||
      !AnswerPart(userName, &c.lpszUserName, &c.dwUserNameLength, false) ||
      !AnswerPart(password, &c.lpszPassword, &c.dwPasswordLength, false) ||
      !AnswerPart(path, &c.lpszUrlPath, &c.dwUrlPathLength, decode) ||
      !AnswerPart(extra, &c.lpszExtraInfo, &c.dwExtraInfoLength, decode)) {
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace {

// Only the first three letters count, so "nov" and "november" both give 11. The word must already
// be lowercase; 0 means no month.
int MonthOf(const std::string& word) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (word.size() < 3) return 0;
  for (int i = 0; i < 12; ++i)
    if (word.compare(0, 3, kMonths[i]) == 0) return i + 1;
  return 0;
}

// Minutes east of universal time for the zone names that mail and HTTP dates use.
bool ZoneOf(const std::string& word, int* minutes) {
  static const struct {
    const char* name;
    int minutes;
  } kZones[] = {{"gmt", 0},      {"utc", 0},      {"ut", 0},       {"z", 0},        {"est", -300},
                {"edt", -240},   {"cst", -360},   {"cdt", -300},   {"mst", -420},   {"mdt", -360},
                {"pst", -480},   {"pdt", -420},   {"jst", 540}};
  for (const auto& zone : kZones) {
    if (word == zone.name) {
      *minutes = zone.minutes;
      return true;
    }
  }
  // The output is left alone for an unknown word, which lets the date parser skip weekday names.
  return false;
}

}  // namespace

// Recognizes each token by its shape rather than its position, so "Sun, 06 Nov 1994 08:49:37 GMT"
// and "Sun Nov 6 08:49:37 1994" give the same result. The result is in universal time.
BOOL InternetTimeToSystemTimeW(LPCWSTR time, SYSTEMTIME* systemTime, DWORD) {
  if (!time || !systemTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *systemTime = SYSTEMTIME{};
  std::string text = tw::Utf16ToUtf8(time);
  // MonthOf and ZoneOf compare against lowercase names.
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Tokens split at blanks and commas; a date written with hyphens (06-nov-94) splits again.
  std::vector<std::string> tokens;
  std::string current;
  // Empty runs are dropped, so every token has a first character for the tests below to read.
  auto flush = [&] {
    if (!current.empty()) tokens.push_back(current);
    current.clear();
  };
  for (char ch : text) {
    if (ch == ' ' || ch == ',' || ch == '\t') flush();
    else current.push_back(ch);
  }
  flush();
  // Day and month 0, and year, hour and minute -1, mean "not seen yet" and are rejected at the
  // end. Seconds and zone may be missing: they default to 0 and universal time.
  int day = 0, month = 0, year = -1, hour = -1, minute = -1, second = 0, zone = 0;
  auto takeNumber = [&](const std::string& token) {
    const int value = std::atoi(token.c_str());
    // The first number of at most two digits from 1 to 31 is the day, and the next number is the
    // year. Two-digit years turn at 70: "69" is 2069 and "70" is 1970.
    if (day == 0 && value >= 1 && value <= 31 && token.size() <= 2) day = value;
    else if (year < 0) year = token.size() <= 2 ? (value < 70 ? 2000 + value : 1900 + value) : value;
  };
  // The order of the tests matters: a numeric zone such as "-0500" also contains a hyphen, so it
  // has to be caught before the branch for hyphenated dates.
  for (const std::string& token : tokens) {
    if (token.find(':') != std::string::npos) {
      if (std::sscanf(token.c_str(), "%d:%d:%d", &hour, &minute, &second) < 2) return FALSE;
    } else if ((token[0] == '+' || token[0] == '-') && token.size() == 5 && std::isdigit(static_cast<unsigned char>(token[1]))) {
      const int value = std::atoi(token.c_str() + 1);
      // The digits are hours and minutes, not one count: "-0530" gives 530, then 5 * 60 + 30 =
      // 330, negated to -330.
      zone = (value / 100 * 60 + value % 100) * (token[0] == '-' ? -1 : 1);
    } else if (token.find('-') != std::string::npos) {
      std::size_t start = 0;
      while (start <= token.size()) {
        const std::size_t end = token.find('-', start);
        const std::string part = token.substr(start, end - start);
        if (!part.empty()) {
          if (std::isdigit(static_cast<unsigned char>(part[0]))) takeNumber(part);
          else if (int m = MonthOf(part)) month = m;
        }
        if (end == std::string::npos) break;
        start = end + 1;
      }
    } else if (std::isdigit(static_cast<unsigned char>(token[0]))) {
      takeNumber(token);
    } else if (int m = MonthOf(token); m && month == 0 && token.size() <= 9) {
      month = m;
    } else {
      int minutes = 0;
      if (ZoneOf(token, &minutes)) zone = minutes;
    }
  }
  // FILETIME counts from 1601, hence the lower limit on the year. Whether the day exists in its
  // month is left to SystemTimeToFileTime below.
  if (day == 0 || month == 0 || year < 1601 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 60) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(month);
  local.wDay = static_cast<WORD>(day);
  local.wHour = static_cast<WORD>(hour);
  local.wMinute = static_cast<WORD>(minute);
  // Second 60, a leap second, is accepted above but stored as 59, since SYSTEMTIME has no 60.
  local.wSecond = static_cast<WORD>(second > 59 ? 59 : second);
  FILETIME fileTime{};
  if (!SystemTimeToFileTime(&local, &fileTime)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONGLONG ticks = (static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
  // A tick is 100 nanoseconds. Zones east of universal time are ahead of it, so their offset is
  // subtracted: 12:00 at +0100 becomes 11:00. A negative offset wraps in the unsigned subtraction
  // and so adds time.
  ticks -= static_cast<LONGLONG>(zone) * 60 * 10000000LL;
  fileTime.dwLowDateTime = static_cast<DWORD>(ticks);
  fileTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  // Converting back carries the shift across day, month and year ends, and fills in the weekday
  // from the date rather than from the text.
  if (!FileTimeToSystemTime(&fileTime, systemTime)) {
    *systemTime = SYSTEMTIME{};
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WinHttpTimeToSystemTime(LPCWSTR time, SYSTEMTIME* systemTime) { return InternetTimeToSystemTimeW(time, systemTime, 0); }
