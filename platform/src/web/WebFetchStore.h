// What the web area's fetches keep between pages and runs: the cookies a server set, sent back
// with every later request it covers, and the bodies fetched, kept in the URL cache with the
// expiry their headers give, so that a fresh entry is answered without asking the server again.
// Any thread (the loaders').
#pragma once

#include <optional>
#include <string>

#include "web/WebFetch.h"

namespace tw::web {

// The "Cookie: ..." request header line, ended by CR LF, of the cookies kept for `url`; empty
// when there is none, or when the privacy template sends none for it (fetched for the page at
// `firstParty`, empty for the page itself).
std::u16string CookieHeaderLine(const std::string& url, const std::string& firstParty = {});

// Keeps the cookies of a response: each "Set-Cookie" line of its raw headers (CR LF lines), the
// lasting ones while the zone of the address allows URLACTION_COOKIES, the session ones while it
// allows URLACTION_COOKIES_SESSION, each as far as the privacy template of its party lets it.
void KeepResponseCookies(const std::string& url, const std::string& firstParty, const std::string& rawHeaders);

// The answer kept for `url` by an earlier fetch while it is still fresh; nothing when there is
// none, it has expired, or its body cannot be read.
std::optional<FetchResult> FreshCachedFetch(const std::string& url);

// Keeps a successful GET's answer in the URL cache, expiring when its headers say
// ("Cache-Control: max-age", else "Expires"; at once without either, or with "no-cache"); an
// answer marked "no-store" is not kept.
void KeepFetched(const std::string& url, const FetchResult& result);

}  // namespace tw::web
