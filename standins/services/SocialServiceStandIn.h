// The two social services as the site-updates worker meets them, both over HTTPS on one port of
// 127.0.0.1 with a certificate made at start.
// Service 1 (OAuth 1.0a, HMAC-SHA1): POST /oauth/request_token, GET /oauth/authorize (a sign-in
// page whose "許可" link leads to the callback with oauth_token and oauth_verifier),
// POST /oauth/access_token (a token "<user id>-<rest>"), GET /1.1/statuses/home_timeline.json;
// each checks the request's signature (query parameters in the base string and the header,
// names sorted without regard to case, oauth_version present) and answers 401 when it is wrong.
// Service 2 (Graph): GET /dialog/oauth (a sign-in page whose link signs in, or at once the
// redirect to /connect/login_success.html#access_token=... once signed in), GET /me/home,
// GET /<id>/picture. Every request is logged with its Authorization header. Switches make a
// path refuse, answer late (never, until Stop), or expire service 2's token.
// Requests are served on the server's threads; every member may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"

namespace tw::standins {

class SocialServiceStandIn {
 public:
  struct Logged {
    std::string method;
    std::string path;
    std::string query;
    std::string authorization;  // the Authorization header as sent, empty without one
    bool signatureValid = false;  // service 1's requests
  };

  // The program's credentials at each service, and the users.
  static constexpr const char* kConsumerKey = "s1-consumer-key";
  static constexpr const char* kConsumerSecret = "s1-consumer&secret-é";
  static constexpr const char* kUserId = "4211";
  static constexpr const char* kFriendId = "5150";
  static constexpr const char* kAppId = "s2-app-id";
  static constexpr const char* kAppSecret = "s2-app-secret";
  // The background of both sign-in pages, 0xRRGGBB.
  static constexpr std::uint32_t kSignInBackground = 0x1E90FF;

  SocialServiceStandIn();
  ~SocialServiceStandIn();

  bool Start();
  void Stop();
  std::string HostPort() const;  // "127.0.0.1:PORT"
  std::uint16_t port() const { return server_.port(); }
  const std::string& CertificatePem() const { return certificate_.certificatePem; }
  // The callback page service 1 redirects to (served by the stand-in, content unused).
  std::string CallbackUrl() const;

  // Service 1's access token and secret as the stand-in issues them ("<user id>-<rest>").
  static std::string AccessToken();
  static constexpr const char* kAccessTokenSecret = "s1-access-secret";
  // Service 2's current token; a new one after each expiry.
  std::string Service2Token() const;

  // How a path answers: "status:NNN" (a 401 carries an "errors" array), "never" (no answer until
  // Stop), "unconfirmed" (request_token with "oauth_callback_confirmed=TRUE"), "escaped-token"
  // (access_token writes the token's hyphen as "%2D"), "approve" (authorize redirects to the
  // callback at once); "" answers normally.
  void SetReply(const std::string& path, const std::string& reply);
  // Service 2: the user is signed in (the dialog redirects at once) or not.
  void SetService2SignedIn(bool signedIn);
  // Service 2: the current token is refused with an OAuthException until a sign-in renews it.
  void ExpireService2Token();
  // The address the posts share (the feed site's article in the end-to-end tests).
  void SetSharedLink(const std::string& url);
  void SetOnRequest(std::function<void(const Logged&)> onRequest);
  std::vector<Logged> Log() const;
  static std::string LogLine(const Logged& logged);

  // service 1's signature of a request, as the stand-in checks it; public for the fuzz replay.
  static bool SignatureValid(const std::string& method, const std::string& url, const std::string& query,
                             const std::string& authorization, const std::string& tokenSecret);

 private:
  std::optional<std::string> Answer(const LoopbackRequest& request);
  std::optional<std::string> AnswerService1(const LoopbackRequest& request, Logged& logged, const std::string& reply);
  std::optional<std::string> AnswerService2(const LoopbackRequest& request, const std::string& reply);
  std::string HomeTimeline(const std::string& query) const;
  std::string HomeFeed() const;
  std::string Never();

  LoopbackHttpServer server_;
  LoopbackCertificate certificate_;
  mutable std::mutex lock_;
  std::map<std::string, std::string> replies_;
  std::vector<Logged> log_;
  std::function<void(const Logged&)> onRequest_;
  std::map<std::string, std::string> requestTokens_;  // token: secret
  std::string sharedLink_ = "https://127.0.0.1/shared-article";
  bool service2SignedIn_ = false;
  int service2Generation_ = 1;
  bool service2Expired_ = false;
  std::mutex neverLock_;
  std::condition_variable neverReleased_;
  bool stopping_ = false;
};

}  // namespace tw::standins
