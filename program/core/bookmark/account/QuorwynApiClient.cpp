#include "account/QuorwynApiClient.h"

#include <cstdlib>

#include "core_library/AccountServiceSettings.h"
#include "core_library/WideJsonValue.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace bookmark {
namespace {

// Whether the text is a loopback "host:port" that a test run may point the client at.
bool IsLoopbackHostPort(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = text.substr(0, colon), port = text.substr(colon + 1);
  if (host != "127.0.0.1" && host != "localhost" && host != "[::1]") return false;
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  const long number = std::strtol(port.c_str(), nullptr, 10);
  return number >= 1 && number <= 65535;
}

// A text member of the reply; nothing when it is missing or no string.
const std::u16string* TextMember(const WideJsonObject& reply, const char16_t* name) {
  const auto found = reply.find(name);
  return found == reply.end() ? nullptr : found->second.GetPayload<std::u16string>();
}

std::u16string ResultOf(const WideJsonValue& reply) {
  const std::u16string* result = TextMember(*reply.GetPayload<WideJsonObject>(), u"result_value");
  return result ? *result : std::u16string(kInvalidResponseText);
}

void CopyHash(const WideJsonValue& reply, std::u16string& hash) {
  if (const std::u16string* found = TextMember(*reply.GetPayload<WideJsonObject>(), u"bookmarks_hash")) hash = *found;
}

}  // namespace

std::u16string AccountServiceHostPort() {
  const char* test = std::getenv("TARNWICK_TEST_ACCOUNT_SERVICE");
  if (test && IsLoopbackHostPort(test)) return tw::Utf8ToUtf16(test);
  return tw::Utf8ToUtf16(kAccountServiceHost);
}

QuorwynApiClient::QuorwynApiClient() : transport_(std::make_unique<SyncHttpTransport>()) {
  const std::u16string host = AccountServiceHostPort();
  syncBase_ = u"https://" + host + u"/sync/";
  termsAddress_ = u"https://" + host + u"/policy/term.php";
}

QuorwynApiClient::~QuorwynApiClient() = default;

bool QuorwynApiClient::ApplyDeadline(bool unlocking) {
  if (!deadline_) return true;
  const ULONGLONG end = unlocking ? *deadline_ : *deadline_ - kUnlockReserveMillis;
  const ULONGLONG now = GetTickCount64();
  if (now >= end) return false;
  transport_->SetTimeoutMillis(static_cast<DWORD>(end - now));
  return true;
}

std::u16string QuorwynApiClient::Exchange(const char16_t* path, SyncForm form, WideJsonValue& reply) {
  form[u"api_ver"] = u"3";
  std::u16string result, body;
  if (ApplyDeadline(std::u16string_view(path) == u"unlock/"))
    transport_->Post(result, syncBase_ + path, form, userAgent_, language_, body);
  if (body.empty()) return kConnectionErrorText;
  ParseWideJson(reply, body.data(), body.data() + body.size(), nullptr);
  if (!reply.IsObject()) return kInvalidResponseText;
  return ResultOf(reply);
}

std::u16string QuorwynApiClient::Simple(const char16_t* path, SyncForm form) {
  WideJsonValue reply;
  return Exchange(path, std::move(form), reply);
}

std::u16string QuorwynApiClient::Check(const std::u16string& user, const std::u16string& password, std::u16string& hash) {
  WideJsonValue reply;
  const std::u16string result = Exchange(u"check/", {{u"username", user}, {u"pass", password}}, reply);
  if (reply.IsObject()) CopyHash(reply, hash);
  return result;
}

std::u16string QuorwynApiClient::Get(const std::u16string& user, const std::u16string& password, std::u16string& hash,
                                     std::u16string& data) {
  WideJsonValue reply;
  std::u16string result = Exchange(u"get/", {{u"username", user}, {u"pass", password}}, reply);
  if (!reply.IsObject()) return result;
  CopyHash(reply, hash);
  const WideJsonObject& members = *reply.GetPayload<WideJsonObject>();
  const auto document = members.find(u"bookmarks_data");
  // The document is an object, or the empty string for an account without bookmarks.
  const bool usable = document != members.end() &&
                      (document->second.IsObject() || (document->second.IsString() && document->second.ToStr().empty()));
  if (usable) {
    data = document->second.Serialize();
  } else if (result == u"true") {
    result = kNoBookmarkDataText;
  }
  return result;
}

std::u16string QuorwynApiClient::Lock(const std::u16string& user, const std::u16string& password, const std::u16string& key) {
  return Simple(u"lock/", {{u"username", user}, {u"pass", password}, {u"key", key}});
}

std::u16string QuorwynApiClient::Post(const std::u16string& user, const std::u16string& password, const std::u16string& key,
                                      const std::u16string& data) {
  return Simple(u"post/", {{u"username", user}, {u"pass", password}, {u"key", key}, {u"bookmarks_data", data}});
}

std::u16string QuorwynApiClient::Unlock(const std::u16string& user, const std::u16string& password) {
  return Simple(u"unlock/", {{u"username", user}, {u"pass", password}});
}

std::u16string QuorwynApiClient::SignUp(const std::u16string& user, const std::u16string& password, const std::u16string& mail) {
  return Simple(u"signup/", {{u"username", user}, {u"pass", password}, {u"mail", mail}});
}

std::u16string QuorwynApiClient::ChangeAccount(const std::u16string& user, const std::u16string& password,
                                               const std::u16string& newMail, const std::u16string& newPassword) {
  return Simple(u"changeacc/",
                {{u"username", user}, {u"pass", password}, {u"new_mail", newMail}, {u"new_pass", newPassword}});
}

std::u16string QuorwynApiClient::RemoveAccount(const std::u16string& user, const std::u16string& password) {
  return Simple(u"removeacc/", {{u"username", user}, {u"pass", password}});
}

std::u16string QuorwynApiClient::RequestPassword(const std::u16string& user) {
  return Simple(u"reqpass/", {{u"username", user}});
}

std::u16string QuorwynApiClient::GetTerms() {
  std::u16string result, body;
  if (ApplyDeadline()) transport_->Get(result, termsAddress_, userAgent_, language_, body);
  return body;
}

}  // namespace bookmark
