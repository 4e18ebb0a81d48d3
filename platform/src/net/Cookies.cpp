// WinINet's cookies, kept as the URL cache's "Cookie:user@<domain><path>" entries, one line per
// cookie in the entry's headers; a cookie set "secure" is answered for https: addresses only. A cookie with an expiry outlasts the session (the index keeps
// it); one without ends with the process; one whose expiry has passed is removed.
#include <algorithm>
#include <cstring>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "net/UrlCache.h"
#include "platform/net/wininet.h"
#include "platform/utf16.h"

namespace tw::net {
namespace {

constexpr char16_t kCookiePrefix[] = u"Cookie:user@";
// FILETIME counts in units of 100 nanoseconds, and expiries are kept in the same unit so that they
// compare directly with Now().
constexpr std::uint64_t kTicksPerSecond = 10000000;
constexpr char16_t kSecureMark[] = u"s";

struct CookieLine {
  std::u16string pair;  // "name=value", or the bare value of a nameless cookie
  // In FILETIME ticks. 0 marks a session cookie, so a time that has already passed must be stored
  // as some other value; ExpiryOf uses 1.
  std::uint64_t expiry = 0;
  bool secure = false;  // sent over HTTPS only
  // Splits at the first "=", so "a=b=c" is named "a". Nameless cookies all have the empty name and
  // therefore replace one another within an entry.
  std::u16string Name() const {
    const auto equals = pair.find(u'=');
    return equals == std::u16string::npos ? std::u16string() : pair.substr(0, equals);
  }
};

// Reads what WriteLines produces: "id=7", a tab, "0", a tab and "s" become a secure session
// cookie. Fields are taken from the right, so a tab inside the pair stays part of it. Lines
// without a tab are skipped, and the last line may lack its newline.
std::vector<CookieLine> ParseLines(const std::u16string& lines) {
  std::vector<CookieLine> out;
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t end = lines.find(u'\n', at);
    if (end == std::u16string::npos) end = lines.size();
    std::u16string line = lines.substr(at, end - at);
    at = end + 1;
    auto tab = line.rfind(u'\t');
    if (tab == std::u16string::npos) continue;
    // A secure cookie's line ends in a third field, "s"; lines written before have two.
    const bool secure = line.compare(tab + 1, std::u16string::npos, kSecureMark) == 0;
    if (secure) {
      // With the mark cut off, the line has the two-field form, and the tab before the expiry has
      // to be searched for again.
      line.resize(tab);
      tab = line.rfind(u'\t');
      if (tab == std::u16string::npos) continue;
    }
    CookieLine cookie{line.substr(0, tab), 0, secure};
    for (char16_t c : line.substr(tab + 1)) {
      if (c < u'0' || c > u'9') break;
      cookie.expiry = cookie.expiry * 10 + std::uint64_t(c - u'0');
    }
    out.push_back(std::move(cookie));
  }
  return out;
}

std::u16string WriteLines(const std::vector<CookieLine>& cookies) {
  std::u16string out;
  for (const CookieLine& c : cookies)
    out += c.pair + u'\t' + Utf8ToUtf16(std::to_string(c.expiry)) + (c.secure ? u"\t" + std::u16string(kSecureMark) : u"") +
           u'\n';
  return out;
}

std::uint64_t Now() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

std::u16string Trimmed(const std::u16string& text) {
  std::size_t first = text.find_first_not_of(u" \t"), last = text.find_last_not_of(u" \t");
  return first == std::u16string::npos ? std::u16string() : text.substr(first, last - first + 1);
}

struct Place {
  std::u16string host;
  std::u16string path;
};

// The host (lower case, without port) and path of an http(s) address.
std::optional<Place> PlaceOf(LPCWSTR url) {
  if (!url) return std::nullopt;
  const std::u16string text(url);
  const auto scheme = text.find(u"://");
  if (scheme == std::u16string::npos) return std::nullopt;
  const auto hostStart = scheme + 3;
  const auto pathStart = text.find_first_of(u"/?#", hostStart);
  std::u16string host = text.substr(hostStart, pathStart == std::u16string::npos ? std::u16string::npos : pathStart - hostStart);
  // The user part goes first because it may hold a colon itself: "u:p@Shop:8080" becomes
  // "Shop:8080" and then "Shop". Cutting at the colon first would leave "u".
  if (const auto at = host.rfind(u'@'); at != std::u16string::npos) host.erase(0, at + 1);
  if (const auto colon = host.find(u':'); colon != std::u16string::npos) host.erase(colon);
  if (host.empty()) return std::nullopt;
  // An address that goes from the host straight to "?" or "#", or that ends after the host, gets
  // the path "/". Otherwise "/a/b?x=1" is shortened to "/a/b" by the next step.
  std::u16string path = pathStart == std::u16string::npos || text[pathStart] != u'/' ? u"/" : text.substr(pathStart);
  if (const auto query = path.find_first_of(u"?#"); query != std::u16string::npos) path.erase(query);
  return Place{tw::WideLower(host), path};
}

bool DomainCovers(const std::u16string& domain, const std::u16string& host) {
  return host == domain || (host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
                            host[host.size() - domain.size() - 1] == u'.');
}

// Returns nothing for a value it cannot read, which leaves the cookie's expiry as it was. It does
// not return 0, since that would turn the cookie into a session cookie.
std::optional<std::uint64_t> ExpiryOf(const std::u16string& attribute, const std::u16string& value) {
  if (attribute == u"max-age") {
    long long seconds = 0;
    bool negative = false;
    for (char16_t c : value) {
      if (c == u'-' && !seconds) negative = true;
      else if (c >= u'0' && c <= u'9') seconds = seconds * 10 + (c - u'0');
      else return std::nullopt;
    }
    // "60" gives the current time plus 600,000,000 ticks. Zero or a negative count gives 1, a
    // moment long past, which makes InternetSetCookieW remove the cookie.
    return negative || seconds == 0 ? 1 : Now() + std::uint64_t(seconds) * kTicksPerSecond;
  }
  SYSTEMTIME time{};
  FILETIME file{};
  if (!InternetTimeToSystemTimeW(value.c_str(), &time, 0) || !SystemTimeToFileTime(&time, &file)) return std::nullopt;
  const std::uint64_t ticks = (std::uint64_t(file.dwHighDateTime) << 32) | file.dwLowDateTime;
  return ticks ? ticks : 1;
}

}  // namespace

// Drops the session cookies from an entry's headers and writes the others back in the same form.
// The result is empty when no cookie has an expiry.
std::u16string LastingCookieLines(const std::u16string& lines) {
  std::vector<CookieLine> cookies = ParseLines(lines);
  std::erase_if(cookies, [](const CookieLine& c) { return c.expiry == 0; });
  return WriteLines(cookies);
}

}  // namespace tw::net

using namespace tw::net;

// The name may come separately or inside the data: name "id" with data "7; max-age=60; path=/a"
// stores the pair "id=7" under the host and "/a", and so does a null name with data "id=7;
// max-age=60; path=/a".
BOOL InternetSetCookieW(LPCWSTR url, LPCWSTR name, LPCWSTR data) {
  const auto place = PlaceOf(url);
  if (!place || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string text(data);
  CookieLine cookie;
  const auto first = text.find(u';');
  cookie.pair = Trimmed(text.substr(0, first));
  if (name && *name) cookie.pair = std::u16string(name) + u'=' + cookie.pair;
  std::u16string domain = place->host, path = u"/";
  bool hasMaxAge = false;
  // Here "at" stands on the semicolon before the attribute, and the loop ends when no further one
  // follows. Attributes that match no branch below are ignored.
  for (std::size_t at = first; at != std::u16string::npos;) {
    const std::size_t next = text.find(u';', at + 1);
    const std::u16string attribute = Trimmed(text.substr(at + 1, next == std::u16string::npos ? std::u16string::npos : next - at - 1));
    at = next;
    const auto equals = attribute.find(u'=');
    const std::u16string key = tw::WideLower(Trimmed(attribute.substr(0, equals)));
    const std::u16string value = equals == std::u16string::npos ? std::u16string() : Trimmed(attribute.substr(equals + 1));
    // Max-age wins over expires in either order: coming later it overwrites the expiry, and coming
    // first it sets hasMaxAge, which shuts out a later expires.
    if ((key == u"expires" && !hasMaxAge) || key == u"max-age") {
      if (auto expiry = ExpiryOf(key, value)) cookie.expiry = *expiry;
      hasMaxAge = hasMaxAge || key == u"max-age";
    } else if (key == u"secure") {
      cookie.secure = true;
    } else if (key == u"path" && !value.empty() && value[0] == u'/') {
      path = value;
    } else if (key == u"domain" && !value.empty()) {
      // A leading dot is dropped, so ".shop.test" and "shop.test" lead to the same entry. A
      // refused domain returns before the cache has been touched.
      std::u16string asked = tw::WideLower(value[0] == u'.' ? value.substr(1) : value);
      // A page sets cookies for its own host and the hosts above it, never for another's.
      if (!DomainCovers(asked, place->host)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      domain = asked;
    }
  }
  const bool expired = cookie.expiry != 0 && cookie.expiry <= Now();
  const std::u16string entryUrl = std::u16string(kCookiePrefix) + domain + path;
  WithUrlCache([&](UrlCacheRecords& records) {
    // Creates an empty record when there is none, so even removing an unknown cookie passes
    // through a new record, which the erase below takes away again.
    UrlCacheRecord& record = records[entryUrl];
    record.url = entryUrl;
    record.type = kCookieEntry | NORMAL_CACHE_ENTRY;
    std::vector<CookieLine> cookies = ParseLines(record.headers);
    // Takes out the old cookie of that name before adding the new one, so a name occurs once per
    // entry. The same name under another domain or path is a separate entry and stays.
    std::erase_if(cookies, [&](const CookieLine& c) { return c.Name() == cookie.Name(); });
    if (!expired) cookies.push_back(cookie);
    if (cookies.empty()) {
      // The reference "record" is dead after this, so the callback must return without using it
      // again.
      records.erase(entryUrl);
      return true;
    }
    record.headers = WriteLines(cookies);
    record.expire = 0;
    // The entry takes the latest expiry among its cookies, so it is not dated earlier than any of
    // them. It stays 0 when all are session cookies.
    for (const CookieLine& c : cookies) record.expire = std::max(record.expire, c.expiry);
    return true;
  });
  return TRUE;
}

BOOL InternetGetCookieW(LPCWSTR url, LPCWSTR name, LPWSTR data, LPDWORD size) {
  const auto place = PlaceOf(url);
  if (!place || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string wanted = name ? name : u"";
  const std::uint64_t now = Now();
  // A secure cookie never goes out over a connection that is not encrypted.
  const bool encrypted = tw::WideLower(std::u16string(url).substr(0, 6)) == u"https:";
  // The path length is kept with each pair for the sort below. That sort is stable, so cookies
  // with equally long paths stay in the order in which they were found.
  std::vector<std::pair<std::size_t, std::u16string>> found;  // path length, cookie
  WithUrlCache([&](UrlCacheRecords& records) {
    const std::u16string prefix(kCookiePrefix);
    // The keys are ordered, so the cookie entries form one run starting at lower_bound, and the
    // walk stops at the first key without the prefix.
    for (auto it = records.lower_bound(prefix); it != records.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      const std::u16string where = it->first.substr(prefix.size());
      const auto slash = where.find(u'/');
      if (slash == std::u16string::npos || !DomainCovers(where.substr(0, slash), place->host) ||
          place->path.compare(0, where.size() - slash, where, slash) != 0)
        continue;
      for (const CookieLine& c : ParseLines(it->second.headers)) {
        // Expired cookies are only passed over here; their lines stay in the entry. An empty or
        // null name asks for every cookie.
        if ((c.expiry && c.expiry <= now) || (!wanted.empty() && c.Name() != wanted) || (c.secure && !encrypted)) continue;
        found.emplace_back(where.size() - slash, c.pair);
      }
    }
    return false;
  });
  // The cookies of the longer paths first, as servers expect them.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::u16string answer;
  for (const auto& [length, pair] : found) answer += (answer.empty() ? u"" : u"; ") + pair;
  if (answer.empty()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  // Sizes are in characters. For "a=1; b=2" a null or short buffer reports 9, counting the
  // terminator, while success reports 8 without it.
  const DWORD needed = DWORD(answer.size() + 1);
  if (!data || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, answer.c_str(), needed * sizeof(char16_t));
  *size = needed - 1;
  return TRUE;
}
