#include "web/WebFetchStore.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/kernel/file.h"
#include "platform/kernel/time.h"
#include "platform/net/privacy.h"
#include "platform/net/urlcache.h"
#include "platform/net/wininet.h"
#include "platform/net/zones.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace tw::web {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;

std::uint64_t NowTicks() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

FILETIME FileTimeOf(std::uint64_t ticks) { return FILETIME{DWORD(ticks), DWORD(ticks >> 32)}; }
std::uint64_t TicksOf(const FILETIME& time) { return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

bool IsHttp(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The values of every header line named `name` (case ignored), in their order; the status line
// is no header.
std::vector<std::string> HeaderValues(const std::string& raw, const char* name) {
  std::vector<std::string> values;
  const std::size_t length = std::char_traits<char>::length(name);
  for (std::size_t at = raw.find('\n'); at != std::string::npos && at + 1 < raw.size();) {
    const std::size_t start = at + 1;
    at = raw.find('\n', start);
    std::string line = raw.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > length && line[length] == ':' && strncasecmp(line.c_str(), name, length) == 0)
      values.push_back(Trimmed(line.substr(length + 1)));
  }
  return values;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Freshness {
  bool store = true;
  std::uint64_t expire = 0;  // FILETIME ticks; 0 is stale from the start
};

Freshness FreshnessOf(const std::string& raw) {
  Freshness fresh;
  bool hasMaxAge = false;
  for (const std::string& value : HeaderValues(raw, "Cache-Control")) {
    const std::string lower = Lower(value);
    for (std::size_t at = 0; at < lower.size();) {
      std::size_t comma = lower.find(',', at);
      if (comma == std::string::npos) comma = lower.size();
      const std::string directive = Trimmed(lower.substr(at, comma - at));
      at = comma + 1;
      if (directive == "no-store") fresh.store = false;
      if (directive == "no-cache") return Freshness{fresh.store, 0};
      if (directive.rfind("max-age=", 0) == 0) {
        std::uint64_t seconds = 0;
        for (char c : directive.substr(8)) {
          if (c < '0' || c > '9') break;
          seconds = std::min<std::uint64_t>(seconds * 10 + std::uint64_t(c - '0'), 100ull * 365 * 24 * 3600);
        }
        hasMaxAge = true;
        fresh.expire = seconds ? NowTicks() + seconds * kTicksPerSecond : 0;
      }
    }
  }
  for (const std::string& value : HeaderValues(raw, "Pragma"))
    if (Lower(value) == "no-cache") return Freshness{fresh.store, 0};
  if (hasMaxAge) return fresh;
  const std::vector<std::string> expires = HeaderValues(raw, "Expires");
  SYSTEMTIME time{};
  FILETIME file{};
  if (!expires.empty() && InternetTimeToSystemTimeW(Utf8ToUtf16(expires.front()).c_str(), &time, 0) &&
      SystemTimeToFileTime(&time, &file))
    fresh.expire = TicksOf(file);
  return fresh;
}

// The file that holds the body of `url`, named by a hash of the address.
std::string BodyFileOf(const std::string& url) {
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : url) hash = (hash ^ c) * 1099511628211ull;
  static const char kDigits[] = "0123456789abcdef";
  std::string name;
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return PlatformFolder("UrlCache/Content") + "/" + name;
}

// The cache's record of `url`, grown to the size the cache asks for.
bool CachedEntry(const std::u16string& url, std::vector<BYTE>& buffer) {
  buffer.assign(4096, 0);
  DWORD size = DWORD(buffer.size());
  auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  if (GetUrlCacheEntryInfoW(url.c_str(), entry, &size)) return true;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  buffer.assign(size, 0);
  entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  return GetUrlCacheEntryInfoW(url.c_str(), entry, &size) != FALSE;
}

// The security zone of an address; the Internet when the manager cannot tell.
DWORD ZoneOf(const std::u16string& url) {
  DWORD zone = URLZONE_INTERNET;
  IInternetSecurityManager* security = nullptr;
  if (SUCCEEDED(CoInternetCreateSecurityManager(nullptr, &security, 0)) && security) {
    if (FAILED(security->MapUrlToZone(url.c_str(), &zone, 0))) zone = URLZONE_INTERNET;
    security->Release();
  }
  return zone;
}

// Whether the zone's policy for the action is anything but a refusal: the user's cookie
// switches set URLPOLICY_DISALLOW, and a policy that cannot be read refuses nothing.
bool ZoneAllows(DWORD zone, DWORD action) {
  IInternetZoneManager* zones = nullptr;
  if (FAILED(CoInternetCreateZoneManager(nullptr, &zones, 0)) || !zones) return true;
  DWORD policy = URLPOLICY_ALLOW;
  const HRESULT read =
      zones->GetZoneActionPolicy(zone, action, reinterpret_cast<BYTE*>(&policy), sizeof policy, URLZONEREG_DEFAULT);
  zones->Release();
  return FAILED(read) || policy != URLPOLICY_DISALLOW;
}

// A cookie with an expiry ("expires" or "max-age") outlasts the session.
bool Lasting(const std::string& setCookie) {
  const std::string lower = Lower(setCookie);
  for (std::size_t at = lower.find(';'); at != std::string::npos; at = lower.find(';', at + 1)) {
    const std::string attribute = Trimmed(lower.substr(at + 1, lower.find(';', at + 1) - at - 1));
    if (attribute.rfind("expires=", 0) == 0 || attribute.rfind("max-age=", 0) == 0) return true;
  }
  return false;
}

}  // namespace

std::u16string CookieHeaderLine(const std::string& url, const std::string& firstParty) {
  if (!IsHttp(url)) return {};
  const std::u16string wide = Utf8ToUtf16(url);
  DWORD size = 0;
  if (InternetGetCookieW(wide.c_str(), nullptr, nullptr, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return {};
  // Asked only once there is something to send: most fetches carry no cookie.
  if (!net::PrivacySendsCookies(wide, Utf8ToUtf16(firstParty))) return {};
  std::u16string cookies(size, u'\0');
  if (!InternetGetCookieW(wide.c_str(), nullptr, reinterpret_cast<LPWSTR>(cookies.data()), &size)) return {};
  cookies.resize(size);
  return u"Cookie: " + cookies + u"\r\n";
}

void KeepResponseCookies(const std::string& url, const std::string& firstParty, const std::string& rawHeaders) {
  if (!IsHttp(url)) return;
  const std::vector<std::string> cookies = HeaderValues(rawHeaders, "Set-Cookie");
  if (cookies.empty()) return;
  const std::u16string wide = Utf8ToUtf16(url);
  const DWORD zone = ZoneOf(wide);
  const bool lastingAllowed = ZoneAllows(zone, URLACTION_COOKIES);
  const bool sessionAllowed = ZoneAllows(zone, URLACTION_COOKIES_SESSION);
  // A cookie the cookie store refuses (another site's domain) is left out; the page goes on.
  for (const std::string& value : cookies) {
    const bool lasting = Lasting(value);
    if (!(lasting ? lastingAllowed : sessionAllowed) || !net::PrivacyKeepsCookie(wide, Utf8ToUtf16(firstParty), lasting))
      continue;
    InternetSetCookieW(wide.c_str(), nullptr, Utf8ToUtf16(value).c_str());
  }
}

std::optional<FetchResult> FreshCachedFetch(const std::string& url) {
  if (!IsHttp(url)) return std::nullopt;
  std::vector<BYTE> buffer;
  if (!CachedEntry(Utf8ToUtf16(url), buffer)) return std::nullopt;
  const auto* entry = reinterpret_cast<const INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  if ((entry->CacheEntryType & (COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY)) || TicksOf(entry->ExpireTime) <= NowTicks() ||
      !entry->lpszLocalFileName || !*entry->lpszLocalFileName)
    return std::nullopt;
  std::ifstream file(Utf16ToUtf8(reinterpret_cast<const char16_t*>(entry->lpszLocalFileName)), std::ios::binary);
  if (!file) return std::nullopt;
  FetchResult result;
  result.status = 200;
  result.body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  result.headers = Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(entry->lpHeaderInfo), entry->dwHeaderInfoSize));
  const std::vector<std::string> types = HeaderValues(result.headers, "Content-Type");
  if (!types.empty()) result.contentType = types.front();
  result.fromCache = true;
  return result;
}

void KeepFetched(const std::string& url, const FetchResult& result) {
  if (!IsHttp(url) || result.error || result.status != 200 || result.fromCache) return;
  const Freshness fresh = FreshnessOf(result.headers);
  const std::u16string wide = Utf8ToUtf16(url);
  if (!fresh.store) {
    DeleteUrlCacheEntryW(wide.c_str());
    return;
  }
  const std::u16string bodyFile = Utf8ToUtf16(BodyFileOf(url));
  if (!ReplaceFileContents(bodyFile.c_str(), result.body, ReplacedFileAccess::OwnerOnly)) return;
  const std::u16string headers = Utf8ToUtf16(result.headers);
  CommitUrlCacheEntryW(wide.c_str(), bodyFile.c_str(), FileTimeOf(fresh.expire), FileTimeOf(0), NORMAL_CACHE_ENTRY,
                       headers.c_str(), DWORD(headers.size()), nullptr, nullptr);
}

}  // namespace tw::web
