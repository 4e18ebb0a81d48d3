// One fetch of an address through WinINet, whole, on the calling thread (the loader's); a
// "file:" address reads the local file.
#pragma once

#include <string>

#include "platform/net.h"

namespace tw::web {

struct FetchResult {
  DWORD error = 0;  // the WinINet error when nothing came back; 0 when the server answered
  DWORD status = 0;  // the HTTP status
  std::string contentType;
  std::string body;
  bool Ok() const { return error == 0 && status >= 200 && status < 300; }
};

// What a navigation sends beyond its address: a body (sent as POST) and request headers
// ("Name: value" lines, each ended by CR LF).
struct FetchSend {
  bool post = false;
  std::string body;
  std::u16string headers;
};

FetchResult FetchUrl(HINTERNET session, const std::string& url, const FetchSend& send = {});

// "%XX" escapes undone; a bad escape stays as written.
std::string PercentDecoded(const std::string& text);

}  // namespace tw::web
