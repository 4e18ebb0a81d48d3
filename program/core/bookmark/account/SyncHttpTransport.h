// One HTTP exchange of the account service over WinINet: a form posted (or a page fetched) with
// the client's user agent and language, the reply body read as UTF-8 text. Each call opens and
// closes its own handles, so that calls share no network state; the object keeps only the
// time-out of its requests. Used by one thread at a time (the thread that calls).
#pragma once

#include <map>
#include <string>

#include "platform/base.h"

namespace bookmark {

// Field name to value, in ordinal order of the names: the order the body lists them in.
using SyncForm = std::map<std::u16string, std::u16string>;

class SyncHttpTransport {
 public:
  static constexpr DWORD kTimeoutMillis = 30000;

  // The result is empty on success, else a "Qwyn: [post_http] " message; the body is written
  // only on success.
  void Get(std::u16string& result, const std::u16string& address, const std::u16string& userAgent,
           const std::u16string& language, std::u16string& body);
  void Post(std::u16string& result, const std::u16string& address, const SyncForm& form,
            const std::u16string& userAgent, const std::u16string& language, std::u16string& body);
  // The connect, send and receive time-outs of the next requests; at most kTimeoutMillis.
  void SetTimeoutMillis(DWORD millis) { timeoutMillis_ = millis < kTimeoutMillis ? millis : kTimeoutMillis; }

 private:
  void PostSyncForm(std::u16string& result, const char16_t* verb, const std::u16string& address, const SyncForm& form,
                    const std::u16string& userAgent, const std::u16string& language, std::u16string& body);

  DWORD timeoutMillis_ = kTimeoutMillis;
};

// The body of a form: name=value pairs in name order joined by "&", each value's UTF-8 bytes
// percent-encoded with lower-case digits (letters, digits and "-._~" stay).
std::string EncodeSyncForm(const SyncForm& form);

}  // namespace bookmark
