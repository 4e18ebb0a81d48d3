// Inside the net area: the URL cache's one table, which the cookie functions keep their
// "Cookie:" entries in. Internal to the platform library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "net/UrlCacheIndex.h"
#include "platform/net/urlcache.h"

namespace tw::net {

inline constexpr std::uint32_t kCookieEntry = COOKIE_CACHE_ENTRY;

// Runs `change` on the loaded table under the cache's lock; when it answers true the index is
// written back. Any thread.
void WithUrlCache(const std::function<bool(UrlCacheRecords& records)>& change);

// A cookie entry's headers keep one line per cookie: "name=value", a tab, its expiry in FILETIME
// ticks (0 for a session cookie), for a secure cookie a tab and "s", a line feed. The lines of the cookies that outlast the session.
std::u16string LastingCookieLines(const std::u16string& lines);

}  // namespace tw::net
