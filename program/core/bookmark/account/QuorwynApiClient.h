// The account service's sync API: nine form operations under the sync base address and the
// terms page, each a synchronous exchange through the client's SyncHttpTransport. Every
// operation answers the reply's "result_value" ("true" on success, else the service's code) or
// one of the client's own texts below. The address's host is the build setting, replaced in test
// runs by a loopback TARNWICK_TEST_ACCOUNT_SERVICE. One thread uses a client at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "account/SyncHttpTransport.h"

class WideJsonValue;

namespace bookmark {

inline constexpr char16_t kConnectionErrorText[] = u"Qwyn: Connection error.";
inline constexpr char16_t kInvalidResponseText[] = u"Qwyn: Invalid response.";
// get/ answered "true" without a document: it must not pass for an account without bookmarks.
inline constexpr char16_t kNoBookmarkDataText[] = u"Qwyn: No bookmark data.";

// The service host ("host" or "host:port"): the build setting, or the loopback address that
// TARNWICK_TEST_ACCOUNT_SERVICE names (127.0.0.1, localhost or [::1] with a port; anything
// else is ignored).
std::u16string AccountServiceHostPort();

class QuorwynApiClient {
 public:
  static constexpr ULONGLONG kUnlockReserveMillis = 2000;

  QuorwynApiClient();
  ~QuorwynApiClient();
  QuorwynApiClient(const QuorwynApiClient&) = delete;
  QuorwynApiClient& operator=(const QuorwynApiClient&) = delete;

  void SetUserAgent(std::u16string agent) { userAgent_ = std::move(agent); }
  void SetLanguage(std::u16string language) { language_ = std::move(language); }
  const std::u16string& SyncBaseAddress() const { return syncBase_; }
  // From now on every request ends by the time given: later requests answer the connection
  // error without being sent. The last stretch before it is kept for unlock/, so that a lock
  // taken is given back in time. Unset, each request has the transport's own time-outs.
  // The deadline is a GetTickCount64 value.
  void SetDeadline(std::optional<ULONGLONG> deadline) { deadline_ = deadline; }

  std::u16string Check(const std::u16string& user, const std::u16string& password, std::u16string& hash);
  std::u16string Get(const std::u16string& user, const std::u16string& password, std::u16string& hash,
                     std::u16string& data);
  std::u16string Lock(const std::u16string& user, const std::u16string& password, const std::u16string& key);
  std::u16string Post(const std::u16string& user, const std::u16string& password, const std::u16string& key,
                      const std::u16string& data);
  std::u16string Unlock(const std::u16string& user, const std::u16string& password);
  std::u16string SignUp(const std::u16string& user, const std::u16string& password, const std::u16string& mail);
  std::u16string ChangeAccount(const std::u16string& user, const std::u16string& password,
                               const std::u16string& newMail, const std::u16string& newPassword);
  std::u16string RemoveAccount(const std::u16string& user, const std::u16string& password);
  std::u16string RequestPassword(const std::u16string& user);
  // The terms page's text; empty when the request failed.
  std::u16string GetTerms();

 private:
  // Posts the form to the operation's path; the reply object, or the client text to answer.
  std::u16string Exchange(const char16_t* path, SyncForm form, WideJsonValue& reply);
  std::u16string Simple(const char16_t* path, SyncForm form);
  // False once the deadline (less the unlock's reserve unless `unlocking`) has passed.
  bool ApplyDeadline(bool unlocking = false);

  std::unique_ptr<SyncHttpTransport> transport_;
  std::u16string syncBase_;
  std::u16string termsAddress_;
  std::u16string userAgent_;
  std::u16string language_;
  std::optional<ULONGLONG> deadline_;
};

}  // namespace bookmark
