#include "core_library/UrlHelpers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "core_library/PublicSuffixList.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

// Limits of the component buffers of the URL cracker; a URL with a longer part is refused.
constexpr std::size_t kMaxScheme = 32;
constexpr std::size_t kMaxUserName = 128;
constexpr std::size_t kMaxPassword = 128;
constexpr std::size_t kMaxHostName = 256;
constexpr std::size_t kMaxUrlPath = 2048;
constexpr std::size_t kMaxExtraInfo = 2048;

using tw::WideTrim;

// A generic cracker: scheme ":" rest, the rest split into user name, password, host, path
// and extra part (query and fragment) within the limits above. Answers false when the text
// does not have that form.
bool CrackScheme(std::u16string_view text, std::u16string_view& scheme) {
  const std::size_t colon = text.find(u':');
  if (colon == std::u16string_view::npos || colon == 0 || colon > kMaxScheme) return false;
  const std::u16string_view candidate = text.substr(0, colon);
  if (candidate.find_first_of(u"/?") != std::u16string_view::npos) return false;

  std::u16string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) == u"//") {
    rest.remove_prefix(2);
    const std::size_t authorityEnd = std::min(rest.find_first_of(u"/?#"), rest.size());
    std::u16string_view authority = rest.substr(0, authorityEnd);
    rest.remove_prefix(authorityEnd);
    const std::size_t at = authority.rfind(u'@');
    if (at != std::u16string_view::npos) {
      const std::u16string_view userInfo = authority.substr(0, at);
      const std::size_t separator = std::min(userInfo.find(u':'), userInfo.size());
      if (separator > kMaxUserName) return false;
      if (separator < userInfo.size() && userInfo.size() - separator - 1 > kMaxPassword) return false;
      authority.remove_prefix(at + 1);
    }
    std::size_t hostEnd = 0;
    if (!authority.empty() && authority.front() == u'[') {
      hostEnd = std::min(authority.find(u']'), authority.size() - 1) + 1;
    } else {
      hostEnd = std::min(authority.find(u':'), authority.size());
    }
    if (hostEnd > kMaxHostName) return false;
  }
  const std::size_t pathEnd = std::min(rest.find_first_of(u"?#"), rest.size());
  if (pathEnd > kMaxUrlPath || rest.size() - pathEnd > kMaxExtraInfo) return false;
  scheme = candidate;
  return true;
}

// The parts of a URL as the address cracker gives them into its fixed buffers: each part must
// leave room for its terminator.
struct CrackedUrl {
  std::u16string_view scheme;
  std::u16string_view userName;
  std::u16string_view password;
  std::u16string_view host;
  std::u16string_view port;  // the digits after the host's ':', when there is one
  bool hasPort = false;
  std::u16string_view path;
  std::u16string_view extra;  // the query or fragment, with its '?' or '#'
};

constexpr std::size_t kSplitScheme = 32;
constexpr std::size_t kSplitHostName = 256;
constexpr std::size_t kSplitUserName = 128;
constexpr std::size_t kSplitPassword = 128;
constexpr std::size_t kSplitUrlPath = 2048;
constexpr std::size_t kSplitExtraInfo = 1000;

bool IsSchemeCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
         c == u'-' || c == u'.';
}

bool CrackUrl(std::u16string_view url, CrackedUrl& parts) {
  const std::size_t colon = url.find(u':');
  if (colon == std::u16string_view::npos || colon == 0 || colon >= kSplitScheme) return false;
  parts.scheme = url.substr(0, colon);
  if (!std::all_of(parts.scheme.begin(), parts.scheme.end(), IsSchemeCharacter)) return false;

  std::u16string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) == u"//") {
    rest.remove_prefix(2);
    const std::size_t authorityEnd = std::min(rest.find_first_of(u"/\\?#"), rest.size());
    std::u16string_view authority = rest.substr(0, authorityEnd);
    rest.remove_prefix(authorityEnd);
    const std::size_t at = authority.rfind(u'@');
    if (at != std::u16string_view::npos) {
      const std::u16string_view userInfo = authority.substr(0, at);
      const std::size_t separator = std::min(userInfo.find(u':'), userInfo.size());
      parts.userName = userInfo.substr(0, separator);
      if (separator < userInfo.size()) parts.password = userInfo.substr(separator + 1);
      authority.remove_prefix(at + 1);
    }
    std::size_t hostEnd = authority.size();
    const bool bracketed = !authority.empty() && authority.front() == u'[';
    if (bracketed) {
      const std::size_t close = authority.find(u']');
      if (close == std::u16string_view::npos) return false;
      hostEnd = close + 1;
    }
    const std::size_t portColon = authority.find(u':', bracketed ? hostEnd : 0);
    if (portColon != std::u16string_view::npos) {
      hostEnd = std::min(hostEnd, portColon);
      parts.port = authority.substr(portColon + 1);
      parts.hasPort = true;
    }
    parts.host = authority.substr(0, hostEnd);
  }
  const std::size_t pathEnd = std::min(rest.find_first_of(u"?#"), rest.size());
  parts.path = rest.substr(0, pathEnd);
  parts.extra = rest.substr(pathEnd);
  return parts.userName.size() < kSplitUserName && parts.password.size() < kSplitPassword &&
         parts.host.size() < kSplitHostName && parts.path.size() < kSplitUrlPath &&
         parts.extra.size() < kSplitExtraInfo;
}

bool IsAddressLiteral(std::u16string_view host) {
  if (!host.empty() && host.front() == u'[') return true;
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char16_t c) { return tw::WideIsDigit(c) || c == u'.'; });
}

// The registrable domain of a lower-case host: the label before its public suffix, with the
// suffix. A host under no known suffix takes its last label as the suffix. Empty for an address,
// a host without a dot, a host that is itself a public suffix and a name with a leading dot or an
// empty label. A fully qualified name keeps its trailing dot.
std::u16string RegistrableDomain(const std::u16string& host) {
  if (IsAddressLiteral(host)) return {};
  const bool qualified = !host.empty() && host.back() == u'.';
  const std::u16string_view name = qualified ? std::u16string_view(host).substr(0, host.size() - 1) : host;
  if (name.find(u'.') == std::u16string_view::npos || name.front() == u'.' ||
      name.find(u"..") != std::u16string_view::npos)
    return {};
  const HostParts parts = SplitHostByPublicSuffix(host);
  std::u16string_view leading = parts.leading;
  std::u16string_view suffix = parts.suffix;
  std::u16string unknownSuffix;
  if (parts.rule.empty()) {
    const std::size_t lastDot = name.rfind(u'.');
    leading = name.substr(0, lastDot);
    unknownSuffix = std::u16string(name.substr(lastDot)) + (qualified ? u"." : u"");
    suffix = unknownSuffix;
  }
  if (leading.empty()) return {};
  const std::size_t labelStart = leading.rfind(u'.');
  const std::u16string_view label = labelStart == std::u16string_view::npos ? leading : leading.substr(labelStart + 1);
  if (label.empty()) return {};
  return std::u16string(label) + std::u16string(suffix);
}

// Four decimal numbers of at most 255 joined by dots, as "127.0.0.1": a host that no suffix
// list names, and that no one types as search words.
bool IsIpv4Address(std::u16string_view host) {
  int parts = 0;
  while (true) {
    std::size_t digits = 0;
    int value = 0;
    while (digits < host.size() && digits <= 3 && tw::WideIsDigit(host[digits])) value = value * 10 + (host[digits++] - u'0');
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++parts;
    host.remove_prefix(digits);
    if (host.empty()) return parts == 4;
    if (host.front() != u'.' || parts == 4) return false;
    host.remove_prefix(1);
  }
}

// The host of a typed address without its port: "example.com" of "example.com:8080/x". The
// port is no part of the name that the suffix list knows. Empty when the ":" is followed by
// anything but a port number.
std::u16string_view TypedHostWithoutPort(std::u16string_view text) {
  const std::u16string_view host = text.substr(0, text.find_first_of(u"/?#"));
  const std::size_t colon = host.find(u':');
  if (colon == std::u16string_view::npos) return host;
  const std::u16string_view port = host.substr(colon + 1);
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), tw::WideIsDigit)) return {};
  return host.substr(0, colon);
}

}  // namespace

bool HasKnownSchemeOrPath(std::u16string_view text) {
  if (text.substr(0, 2) == u"\\\\") return true;
  std::u16string_view cracked;
  if (!CrackScheme(text, cracked)) return false;
  const std::u16string scheme = tw::WideLower(cracked);
  if (scheme.size() == 1 && scheme[0] >= u'a' && scheme[0] <= u'z') return true;
  static constexpr std::array<std::u16string_view, 8> kSchemes{u"ftp",    u"https",      u"http", u"file",
                                                               u"chrome", u"javascript", u"ttp",  u"tp"};
  for (std::u16string_view known : kSchemes) {
    if (scheme == known) return true;
  }
  return false;
}

bool LooksLikeUrl(std::u16string_view typed) {
  std::u16string_view trimmed = WideTrim(typed);
  if (trimmed.size() < 2) return false;
  const std::u16string lowered = tw::WideLower(trimmed);
  const std::u16string_view text = WideTrim(lowered);

  if (text == u"about:blank" || text == u"localhost") return true;
  if (text.size() > 9 && text.substr(0, 9) == u"localhost" && (text[9] == u':' || text[9] == u'/')) return true;
  if (HasKnownSchemeOrPath(text)) return true;
  if (text.empty() || text.front() == u'.') return false;

  const std::u16string_view host = TypedHostWithoutPort(text);
  if (IsIpv4Address(host)) return true;
  const PublicSuffixList& list = PublicSuffixList::Default();
  // With a port the host alone decides: the whole text would never be a known name.
  if (host.size() < text.size() && text[host.size()] == u':' && list.Lookup(host)) return true;
  const std::size_t slash = text.find(u'/');
  if (slash != std::u16string_view::npos && list.Lookup(text.substr(0, slash))) return true;
  return list.Lookup(text);
}

HRESULT SplitUrl(const std::u16string& url, std::u16string& scheme, std::u16string& host, LONG& port,
                 std::u16string& path) {
  CrackedUrl parts;
  if (!CrackUrl(url, parts)) return E_FAIL;
  scheme = std::u16string(parts.scheme) + u':';
  host = parts.host;
  // Only the host's ":" starts a port; a ":" in the user name or the path does not.
  if (parts.hasPort) {
    const std::u16string digits(parts.port);
    errno = 0;
    const long value = tw::WideToLong32(digits.c_str(), nullptr, 10);
    port = errno == ERANGE ? 0 : value;
  }
  std::u16string_view urlPath = parts.path;
  if (!urlPath.empty() && (urlPath.front() == u'/' || urlPath.front() == u'\\')) urlPath.remove_prefix(1);
  path = urlPath;
  return S_OK;
}

HRESULT SplitUrlIgnoringPort(const std::u16string& url, std::u16string& scheme, std::u16string& host,
                             std::u16string& path) {
  LONG port = 0;
  return SplitUrl(url, scheme, host, port, path);
}

HRESULT GetUrlHostOrDomain(const std::u16string& url, std::u16string& text, bool host) {
  text.clear();
  CrackedUrl parts;
  if (CrackUrl(url, parts)) {
    const std::u16string lowered = tw::WideLower(parts.host);
    text = host ? lowered : RegistrableDomain(lowered);
  }
  if (text.empty()) {
    std::u16string scheme;
    std::u16string path;
    text = SUCCEEDED(SplitUrlIgnoringPort(url, scheme, text, path)) ? text : url;
  }
  return S_OK;
}

HRESULT GetUrlDomain(const std::u16string& url, std::u16string& text) { return GetUrlHostOrDomain(url, text, false); }

HRESULT GetUrlHost(const std::u16string& url, std::u16string& text) { return GetUrlHostOrDomain(url, text, true); }

std::u16string GetUrlAuthority(const std::u16string& url) {
  if (url.compare(0, 4, u"file") == 0) return PathFindFileNameW(url.c_str());
  const std::size_t separator = url.find(u"://");
  const std::u16string_view rest =
      separator == std::u16string::npos ? std::u16string_view(url) : std::u16string_view(url).substr(separator + 3);
  return std::u16string(rest.substr(0, rest.find(u'/')));
}

HRESULT HashUrlToHex(const std::u16string& url, DWORD byteCount, std::u16string& text) {
  static constexpr char16_t kHexDigits[] = u"0123456789abcdef";
  try {
    std::vector<BYTE> hash(byteCount, 0);
    UrlHashW(url.c_str(), hash.data(), byteCount);
    std::u16string hex;
    hex.reserve(hash.size() * 2);
    for (const BYTE byte : hash) {
      hex.push_back(kHexDigits[byte >> 4]);
      hex.push_back(kHexDigits[byte & 0x0F]);
    }
    text = std::move(hex);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT GetVirtualKeyName(UINT virtualKey, std::u16string& text) {
  const UINT scan = MapVirtualKeyExW(virtualKey, MAPVK_VK_TO_VSC, GetKeyboardLayout(0));
  LONG request = static_cast<LONG>((scan << 16) | 1);
  // Page up to help: the navigation keys beside the main block, which the layout names apart
  // from the number pad's keys of the same scan codes.
  if (virtualKey >= 33 && virtualKey <= 47) request |= 1L << 24;
  WCHAR name[50] = {};
  SetLastError(ERROR_SUCCESS);
  if (GetKeyNameTextW(request, name, 50) <= 0) {
    const DWORD error = GetLastError();
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    if (virtualKey >= 112 && virtualKey <= 135) {
      text = tw::WideFormat(u"F%d", static_cast<int>(virtualKey - 111));
      return S_OK;
    }
    return E_FAIL;
  }
  text = name;
  return S_OK;
}
