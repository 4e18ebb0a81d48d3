// The account service as tests meet it: the sync API's nine form operations under "/sync/" and
// the terms page "/policy/term.php", over HTTPS on 127.0.0.1 with a certificate made at start.
// It holds one account with its bookmark document and hash, checks the password and the lock
// key, logs every request (path and body) and can be switched to refuse, fail or answer late per
// operation. Requests are served on the server's threads; every member may be called from any
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"

namespace tw::standins {

class AccountServiceStandIn {
 public:
  struct Logged {
    std::string path;  // "check/", "get/", ... or "/policy/term.php"
    std::string head;  // request line and headers as received
    std::string body;
    std::map<std::string, std::string> fields;  // the decoded form
  };
  enum class Fault {
    kNone,
    kRefuse,           // answers the result code given with the fault
    kStatus500,
    kEmptyBody,
    kNonObject,        // a JSON array
    kNotJson,          // a text that is no JSON
    kNoBookmarksData,  // get/ without "bookmarks_data"
    kNoBookmarksHash,  // any reply without "bookmarks_hash"
    kLate,             // answers after SetLateMillis
    kNoResultValue,    // an object without "result_value"
    kNumericResult,    // "result_value" as a number
  };

  AccountServiceStandIn();
  ~AccountServiceStandIn();

  bool Start();
  void Stop();
  std::uint16_t port() const { return server_.port(); }
  // "127.0.0.1:PORT", the form TARNWICK_TEST_ACCOUNT_SERVICE takes.
  std::string HostPort() const;
  const std::string& CertificatePem() const { return certificate_.certificatePem; }

  void SetAccount(const std::string& user, const std::string& password, const std::string& mail = "user@example.com");
  bool HasAccount() const;
  std::string Password() const;
  // The account's document (JSON text; empty: no bookmarks yet) and its hash.
  void SetDocument(const std::string& json, const std::string& hash);
  std::string Document() const;
  std::string Hash() const;
  bool Locked() const;

  // `path` as logged, for example "get/".
  void SetFault(const std::string& path, Fault fault, const std::string& code = "");
  void SetLateMillis(int millis);
  // Called on the serving thread before each request is answered.
  void SetBeforeAnswer(std::function<void(const std::string& path)> hook);

  std::vector<Logged> Log() const;
  std::vector<std::string> Paths() const;
  void ClearLog();

  static constexpr const char* kTermsText = "<html>\n<body>Terms of the account service</body>\n</html>";

 private:
  std::string Answer(const LoopbackRequest& request);
  // The reply object's members after "result_value" for a matched operation.
  std::string Operate(const std::string& operation, const std::map<std::string, std::string>& form);

  LoopbackHttpServer server_;
  LoopbackCertificate certificate_;
  mutable std::mutex lock_;
  bool hasAccount_ = false;
  std::string user_, password_, mail_;
  std::string document_, hash_;
  int revision_ = 0;
  bool locked_ = false;
  std::map<std::string, std::pair<Fault, std::string>> faults_;
  int lateMillis_ = 31000;
  std::function<void(const std::string&)> beforeAnswer_;
  std::vector<Logged> log_;
};

// The decoded fields of an application/x-www-form-urlencoded body.
std::map<std::string, std::string> DecodeForm(const std::string& body);

}  // namespace tw::standins
