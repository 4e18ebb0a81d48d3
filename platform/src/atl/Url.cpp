/*
 * Escapes and unescapes URL text, and splits a URL into fixed-size fields or joins them again. The
 * Atl functions run bytes through Escape or Unescape and return them by way of Deliver; CUrl uses
 * the same pair on text turned into UTF-8. CrackUrl fills the fields through the setters, so their
 * length limits apply, and clears the object when a part is refused. BuildUrl joins the fields for
 * both CreateUrl and GetUrlLength.
 */
#include <cstring>
#include <string>

#include "platform/atl/url.h"
#include "platform/utf16.h"

namespace ATL {

namespace {

bool IsUnsafe(unsigned char c, DWORD flags) {
  if (c < 0x20 || c >= 0x7F) return true;
  // A percent sign passes through unless the flag asks otherwise, so text that is already escaped
  // is not escaped twice.
  if (c == '%') return (flags & ATL_URL_ENCODE_PERCENT) != 0;
  return std::strchr(" \"`#$&+,;<=>?@[\\]^{|}", c) != nullptr;
}

using tw::HexDigitValue;

// The needed size, terminator included, is stored before the buffer is checked. A call with a null
// buffer therefore returns FALSE but still tells the caller what to allocate: 6 for "a%20b".
BOOL Deliver(const std::string& text, LPSTR out, DWORD* length, DWORD maxLength) {
  DWORD needed = DWORD(text.size() + 1);
  *length = needed;
  if (!out || needed > maxLength) return FALSE;
  std::memcpy(out, text.c_str(), needed);
  return TRUE;
}

std::string Escape(const std::string& in, DWORD flags) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  bool escaping = !(flags & ATL_URL_NO_ENCODE);
  for (unsigned char c : in) {
    // Nothing turns escaping back on, so in browser mode the first '#' or '?' and all that follows
    // are copied unchanged.
    if ((flags & ATL_URL_BROWSER_MODE) && (c == '#' || c == '?')) escaping = false;
    bool unsafe = (flags & ATL_URL_ENCODE_SPACES_ONLY) ? c == ' ' : IsUnsafe(c, flags);
    if (escaping && unsafe) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}

// Fails on a cut-off or non-hex escape, and on %00, which would end the text early for callers
// that read it as a C string. "%41" gives 4 * 16 + 1 = 65, the letter A. After a failure, out
// holds the part decoded so far.
bool Unescape(const std::string& in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    int high = i + 1 < in.size() ? HexDigitValue(in[i + 1]) : -1;
    int low = i + 2 < in.size() ? HexDigitValue(in[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    int byte = high * 16 + low;
    if (byte == 0) return false;
    out.push_back(char(byte));
    i += 2;
  }
  return true;
}

// A character outside ASCII becomes one escape per UTF-8 byte: U+3042 gives "%e3%81%82".
std::u16string EscapeWide(std::u16string_view text) {
  return tw::Utf8ToUtf16(Escape(tw::Utf16ToUtf8(text), ATL_URL_ESCAPE));
}

std::u16string UnescapeWide(std::u16string_view text) {
  std::string out;
  // One malformed escape leaves the whole text as it was instead of failing the caller.
  if (!Unescape(tw::Utf16ToUtf8(text), out)) return std::u16string(text);
  return tw::Utf8ToUtf16(out);
}

// The capacity leaves out the terminator, so the target needs capacity + 1 units. Text that is too
// long is refused, not cut, and the old value stays.
BOOL Store(WCHAR* target, std::size_t capacity, LPCWSTR text) {
  std::size_t length = tw::WideLength(text);
  if (length > capacity) return FALSE;
  if (length) std::memcpy(target, text, length * sizeof(WCHAR));
  target[length] = 0;
  return TRUE;
}

struct SchemeName {
  const char16_t* name;
  ATL_URL_SCHEME scheme;
};
constexpr SchemeName kSchemes[] = {
    {u"ftp", ATL_URL_SCHEME_FTP},       {u"gopher", ATL_URL_SCHEME_GOPHER}, {u"http", ATL_URL_SCHEME_HTTP},
    {u"https", ATL_URL_SCHEME_HTTPS},   {u"file", ATL_URL_SCHEME_FILE},     {u"news", ATL_URL_SCHEME_NEWS},
    {u"mailto", ATL_URL_SCHEME_MAILTO}, {u"socks", ATL_URL_SCHEME_SOCKS},
};

}  // namespace

BOOL AtlEscapeUrl(LPCSTR in, LPSTR out, DWORD* length, DWORD maxLength, DWORD flags) {
  if (!in || !length) return FALSE;
  return Deliver(Escape(in, flags), out, length, maxLength);
}

BOOL AtlUnescapeUrl(LPCSTR in, LPSTR out, LPDWORD length, DWORD maxLength) {
  if (!in || !length) return FALSE;
  std::string text;
  if (!Unescape(in, text)) return FALSE;
  return Deliver(text, out, length, maxLength);
}

ATL_URL_PORT AtlGetDefaultUrlPort(ATL_URL_SCHEME scheme) {
  switch (scheme) {
    case ATL_URL_SCHEME_FTP: return ATL_URL_DEFAULT_FTP_PORT;
    case ATL_URL_SCHEME_GOPHER: return ATL_URL_DEFAULT_GOPHER_PORT;
    case ATL_URL_SCHEME_HTTP: return ATL_URL_DEFAULT_HTTP_PORT;
    case ATL_URL_SCHEME_HTTPS: return ATL_URL_DEFAULT_HTTPS_PORT;
    case ATL_URL_SCHEME_SOCKS: return ATL_URL_DEFAULT_SOCKS_PORT;
    default: return ATL_URL_INVALID_PORT_NUMBER;
  }
}

CUrl::CUrl() noexcept { Clear(); }

void CUrl::Clear() noexcept {
  scheme_[0] = host_[0] = user_[0] = password_[0] = path_[0] = extra_[0] = 0;
  port_ = ATL_URL_INVALID_PORT_NUMBER;
  schemeNumber_ = ATL_URL_SCHEME_UNKNOWN;
}

BOOL CUrl::SetSchemeName(LPCWSTR name) noexcept {
  if (!name || !Store(scheme_, ATL_URL_MAX_SCHEME_LENGTH, name)) return FALSE;
  // A name outside the table is still stored and accepted; only the number stays unknown. The port
  // is left alone here, unlike in SetScheme.
  schemeNumber_ = ATL_URL_SCHEME_UNKNOWN;
  for (const auto& s : kSchemes)
    if (tw::WideCompareNoCase(name, s.name) == 0) schemeNumber_ = s.scheme;
  return TRUE;
}

BOOL CUrl::SetScheme(ATL_URL_SCHEME scheme) noexcept {
  for (const auto& s : kSchemes) {
    if (s.scheme == scheme) {
      Store(scheme_, ATL_URL_MAX_SCHEME_LENGTH, s.name);
      schemeNumber_ = scheme;
      // This replaces any port set earlier, so SetPortNumber has to come after SetScheme.
      port_ = AtlGetDefaultUrlPort(scheme);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CUrl::SetHostName(LPCWSTR name) noexcept { return name && Store(host_, ATL_URL_MAX_HOST_NAME_LENGTH, name); }
BOOL CUrl::SetPortNumber(ATL_URL_PORT port) noexcept {
  port_ = port;
  return TRUE;
}
BOOL CUrl::SetUserName(LPCWSTR name) noexcept { return name && Store(user_, ATL_URL_MAX_USER_NAME_LENGTH, name); }
BOOL CUrl::SetPassword(LPCWSTR password) noexcept {
  return password && Store(password_, ATL_URL_MAX_PASSWORD_LENGTH, password);
}
BOOL CUrl::SetUrlPath(LPCWSTR path) noexcept { return path && Store(path_, ATL_URL_MAX_PATH_LENGTH, path); }
BOOL CUrl::SetExtraInfo(LPCWSTR extra) noexcept { return extra && Store(extra_, ATL_URL_MAX_PATH_LENGTH, extra); }

DWORD CUrl::GetSchemeNameLength() const noexcept { return DWORD(tw::WideLength(scheme_)); }
DWORD CUrl::GetHostNameLength() const noexcept { return DWORD(tw::WideLength(host_)); }
DWORD CUrl::GetUserNameLength() const noexcept { return DWORD(tw::WideLength(user_)); }
DWORD CUrl::GetPasswordLength() const noexcept { return DWORD(tw::WideLength(password_)); }
DWORD CUrl::GetUrlPathLength() const noexcept { return DWORD(tw::WideLength(path_)); }
DWORD CUrl::GetExtraInfoLength() const noexcept { return DWORD(tw::WideLength(extra_)); }

BOOL CUrl::CrackUrl(LPCWSTR url, DWORD flags) noexcept {
  Clear();
  if (!url) return FALSE;
  std::u16string_view text(url);
  auto fail = [this] {
    Clear();
    return FALSE;
  };
  if (text.empty() || text.size() > ATL_URL_MAX_URL_LENGTH) return fail();
  std::size_t colon = text.find(u':');
  if (colon == 0 || colon == std::u16string_view::npos) return fail();
  std::u16string_view scheme = text.substr(0, colon);
  // Refuses text whose first colon comes after a separator, such as "/a:b", where it cannot end a
  // scheme.
  if (scheme.find_first_of(u"/?#@\\") != std::u16string_view::npos) return fail();
  if (!SetSchemeName(std::u16string(scheme).c_str())) return fail();
  port_ = AtlGetDefaultUrlPort(schemeNumber_);

  std::u16string_view rest = text.substr(colon + 1);
  // Without any slash the rest still counts as an authority, so "mailto:a@b" gives user a and host
  // b. A single slash, as in "http:/a", starts a path.
  bool authority = true;
  if (rest.substr(0, 2) == u"//") {
    rest.remove_prefix(2);
  } else if (!rest.empty() && rest[0] == u'/') {
    authority = false;
  }
  // For a file URL all the rest is path, which keeps the colon of a drive letter from being read
  // as the start of a port.
  if (schemeNumber_ == ATL_URL_SCHEME_FILE) authority = false;
  if (authority) {
    std::size_t end = rest.find_first_of(u"/?#");
    std::u16string_view part = rest.substr(0, end);
    // substr throws when its start is past the end, so the case with no separator is handled
    // apart.
    rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end);
    // The last '@' ends the login and the first ':' within it splits it, so a password may contain
    // both characters.
    std::size_t at = part.rfind(u'@');
    if (at != std::u16string_view::npos) {
      std::u16string_view login = part.substr(0, at);
      part.remove_prefix(at + 1);
      std::size_t split = login.find(u':');
      if (!SetUserName(std::u16string(login.substr(0, split)).c_str())) return fail();
      if (split != std::u16string_view::npos && !SetPassword(std::u16string(login.substr(split + 1)).c_str()))
        return fail();
    }
    // A bracketed IPv6 host keeps its colons.
    std::size_t portColon = part.rfind(u':');
    // In "[::1]:81" the last colon follows the bracket and starts a port; in "[::1]" it precedes
    // the bracket and belongs to the host.
    std::size_t bracket = part.rfind(u']');
    if (portColon != std::u16string_view::npos && (bracket == std::u16string_view::npos || bracket < portColon)) {
      std::u16string_view digits = part.substr(portColon + 1);
      part = part.substr(0, portColon);
      // Five digits at most keep the sum far from overflow; 99999 still gets through and fails the
      // range check below.
      if (digits.empty() || digits.size() > 5) return fail();
      unsigned long port = 0;
      for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return fail();
        port = port * 10 + (c - u'0');
      }
      if (port > 65535) return fail();
      port_ = ATL_URL_PORT(port);
    }
    if (!SetHostName(std::u16string(part).c_str())) return fail();
  }
  std::size_t extra = rest.find_first_of(u"?#");
  std::u16string path(rest.substr(0, extra));
  std::u16string more(extra == std::u16string_view::npos ? std::u16string_view() : rest.substr(extra));
  // Decoding waits until the URL is split, so an escaped '/' or '@' cannot move a boundary. The
  // host is not decoded.
  if (flags & (ATL_URL_DECODE | ATL_URL_ESCAPE)) {
    path = UnescapeWide(path);
    more = UnescapeWide(more);
    if (!SetUserName(UnescapeWide(user_).c_str()) || !SetPassword(UnescapeWide(password_).c_str())) return fail();
  }
  if (!SetUrlPath(path.c_str()) || !SetExtraInfo(more.c_str())) return fail();
  return TRUE;
}

namespace {
std::u16string BuildUrl(const CUrl& url, DWORD flags) {
  std::u16string out = url.GetSchemeName();
  out += u':';
  if (url.GetScheme() != ATL_URL_SCHEME_MAILTO && url.GetScheme() != ATL_URL_SCHEME_NEWS) out += u"//";
  if (url.GetUserNameLength()) {
    out += url.GetUserName();
    if (url.GetPasswordLength()) {
      out += u':';
      out += url.GetPassword();
    }
    out += u'@';
  }
  out += url.GetHostName();
  ATL_URL_PORT port = url.GetPortNumber();
  // A port is written only when it differs from the scheme's default: http on 8080 gets ":8080",
  // http on its default port gets nothing.
  if (port != ATL_URL_INVALID_PORT_NUMBER && port != AtlGetDefaultUrlPort(url.GetScheme())) {
    out += u':';
    out += tw::Utf8ToUtf16(std::to_string(port));
  }
  std::u16string path = url.GetUrlPath();
  std::u16string extra = url.GetExtraInfo();
  if (flags & ATL_URL_ESCAPE) {
    path = EscapeWide(path);
    extra = EscapeWide(extra);
  }
  // Keeps a relative path from running into the host: host "h" and path "a" give "h/a".
  if (!path.empty() && path[0] != u'/' && path[0] != u'\\' && url.GetHostNameLength()) out += u'/';
  out += path;
  out += extra;
  return out;
}
}  // namespace

// Counts the unescaped URL without a terminator, so CreateUrl with ATL_URL_ESCAPE may need more
// room than this.
DWORD CUrl::GetUrlLength() const noexcept { return DWORD(BuildUrl(*this, 0).size()); }

// On entry maxLength is the buffer's capacity in units. For a URL of 10 units it becomes 11 when
// the buffer is missing or too small, and 10 on success.
BOOL CUrl::CreateUrl(LPWSTR url, DWORD* maxLength, DWORD flags) const noexcept {
  if (!maxLength) return FALSE;
  std::u16string text;
  try {
    text = BuildUrl(*this, flags);
  } catch (...) {
    return FALSE;
  }
  if (!url || *maxLength < text.size() + 1) {
    *maxLength = DWORD(text.size() + 1);
    return FALSE;
  }
  std::memcpy(url, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  *maxLength = DWORD(text.size());
  return TRUE;
}

}  // namespace ATL
