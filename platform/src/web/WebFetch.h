// One fetch of an address through WinINet, whole, on the calling thread (the loader's); a
// "file:" address reads the local file. An HTTP fetch sends the cookies kept for its address and
// keeps those its answer sets; a GET is answered from the URL cache while its entry is fresh and
// its answer is kept there.
#pragma once

#include <string>

#include "platform/net.h"

namespace tw::web {

struct FetchResult {
  DWORD error = 0;  // the WinINet error when nothing came back; 0 when the server answered
  DWORD status = 0;  // the HTTP status
  std::string contentType;
  std::string body;
  std::string headers;  // the response's raw header lines, CR LF ended
  bool fromCache = false;  // answered by the URL cache without a request
  std::string finalUrl;  // the address that answered, after the redirects followed
  bool cut = false;  // the body stopped at the bound the fetch was given
  bool Ok() const { return error == 0 && status >= 200 && status < 300; }
};

// What a navigation sends beyond its address: a body (sent as POST) and request headers
// ("Name: value" lines, each ended by CR LF).
struct FetchSend {
  bool post = false;
  std::string body;
  std::u16string headers;
  bool reload = false;  // asked again of the server even while the cache holds a fresh answer
  std::string firstParty;  // the page a part of it is fetched for (its cookies' party); empty for a page
  std::string userAgent;  // sent in place of the session's when not empty
  std::size_t maxBody = 0;  // the most of the body read (the rest is left unread); 0 for all of it
};

FetchResult FetchUrl(HINTERNET session, const std::string& url, const FetchSend& send = {});

// "%XX" escapes undone; a bad escape stays as written.
std::string PercentDecoded(const std::string& text);
// The user agent the URL moniker session gives the page's requests (ANSI code page); empty
// when it cannot be read. Read anew at each call: a change takes effect at once.
std::string SessionUserAgent();

}  // namespace tw::web
