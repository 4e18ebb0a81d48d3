#include "SocialServiceStandIn.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace tw::standins {
namespace {

std::string Decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// RFC 3986's unreserved characters stay; every other byte is "%XX".
std::string Encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

std::string HeaderValue(const std::string& head, const std::string& name) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::string key = "\r\n" + name + ":";
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const std::size_t at = lower.find(key);
  if (at == std::string::npos) return {};
  std::size_t start = at + key.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// name=value pieces joined by `separator`, as sent (still encoded).
Pairs SplitPairs(const std::string& text, char separator) {
  Pairs pairs;
  std::istringstream pieces(text);
  for (std::string piece; std::getline(pieces, piece, separator);) {
    while (!piece.empty() && piece.front() == ' ') piece.erase(0, 1);
    if (piece.empty()) continue;
    const std::size_t equals = std::min(piece.find('='), piece.size());
    std::string value = equals < piece.size() ? piece.substr(equals + 1) : "";
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    pairs.emplace_back(piece.substr(0, equals), value);
  }
  return pairs;
}

std::string Value(const Pairs& pairs, const std::string& name) {
  for (const auto& [key, value] : pairs)
    if (key == name) return Decode(value);
  return {};
}

std::string Base64(const unsigned char* bytes, int count) {
  std::string out(std::size_t(4 * ((count + 2) / 3)) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, count);
  out.resize(std::size_t(std::max(written, 0)));
  return out;
}

std::string Page(const std::string& title, const std::string& body) {
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%06X", unsigned(SocialServiceStandIn::kSignInBackground));
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body style=\"background:" + colour + ";margin:0;min-height:600px\">" + body + "</body></html>";
}

std::string Html(const std::string& page) {
  return LoopbackHttpServer::MakeResponse(200, page, "", "text/html; charset=utf-8");
}

std::string Json(int code, const std::string& body) {
  return LoopbackHttpServer::MakeResponse(code, body, "", "application/json; charset=utf-8");
}

std::string Redirect(const std::string& to) { return LoopbackHttpServer::MakeResponse(302, "", "Location: " + to + "\r\n"); }

std::string QueryValue(const std::string& query, const std::string& name) { return Value(SplitPairs(query, '&'), name); }

// Posts are of the last hour, so that a reader that keeps only recent entries keeps them: in
// service 1's form ("Wed Aug 27 13:08:45 +0000 2008") or service 2's ISO form.
std::string MinutesAgo(int minutes, bool iso) {
  const std::time_t at = std::time(nullptr) - minutes * 60;
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[64];
  std::strftime(text, sizeof text, iso ? "%Y-%m-%dT%H:%M:%S+0000" : "%a %b %d %H:%M:%S +0000 %Y", &utc);
  return text;
}

}  // namespace

bool SocialServiceStandIn::SignatureValid(const std::string& method, const std::string& url, const std::string& query,
                                          const std::string& authorization, const std::string& tokenSecret) {
  if (authorization.rfind("OAuth ", 0) != 0) return false;
  Pairs header = SplitPairs(authorization.substr(6), ',');
  std::string signature;
  Pairs lines;
  for (const auto& [name, value] : header) {
    if (name == "oauth_signature") signature = Decode(value);
    else lines.emplace_back(Encode(Decode(name)), Encode(Decode(value)));
  }
  // The request's own parameters travel in the header as well, with the same values.
  for (const auto& [name, value] : SplitPairs(query, '&')) {
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const auto& line) { return line.first == Encode(Decode(name)); });
    if (found == lines.end() || found->second != Encode(Decode(value))) return false;
  }
  if (Value(header, "oauth_version") != "1.0" || Value(header, "oauth_signature_method") != "HMAC-SHA1" ||
      Value(header, "oauth_consumer_key") != kConsumerKey || Value(header, "oauth_nonce").empty() ||
      Value(header, "oauth_timestamp").empty() || signature.empty())
    return false;
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
    return strcasecmp(a.first.c_str(), b.first.c_str()) < 0;
  });
  std::string joined;
  for (const auto& [name, value] : lines) joined += (joined.empty() ? "" : "&") + name + "=" + value;
  const std::string base = method + "&" + Encode(url) + "&" + Encode(joined);
  const std::string key = Encode(kConsumerSecret) + "&" + Encode(tokenSecret);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(base.data()), base.size(), digest,
       &length);
  return Base64(digest, int(length)) == signature;
}

SocialServiceStandIn::SocialServiceStandIn() = default;

SocialServiceStandIn::~SocialServiceStandIn() { Stop(); }

bool SocialServiceStandIn::Start() {
  auto made = MakeLoopbackCertificate();
  if (!made || !server_.UseTls(*made)) return false;
  certificate_ = *made;
  server_.SetHandler([this](const LoopbackRequest& request) { return Answer(request); });
  return server_.Start();
}

void SocialServiceStandIn::Stop() {
  {
    std::lock_guard<std::mutex> guard(neverLock_);
    stopping_ = true;
  }
  neverReleased_.notify_all();
  server_.Stop();
}

std::string SocialServiceStandIn::HostPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }
std::string SocialServiceStandIn::CallbackUrl() const { return "https://" + HostPort() + "/callback"; }
std::string SocialServiceStandIn::AccessToken() { return std::string(kUserId) + "-s1AccessToken"; }

std::string SocialServiceStandIn::Service2Token() const {
  std::lock_guard<std::mutex> guard(lock_);
  return "s2token" + std::to_string(service2Generation_);
}

void SocialServiceStandIn::SetReply(const std::string& path, const std::string& reply) {
  std::lock_guard<std::mutex> guard(lock_);
  replies_[path] = reply;
}

void SocialServiceStandIn::SetService2SignedIn(bool signedIn) {
  std::lock_guard<std::mutex> guard(lock_);
  service2SignedIn_ = signedIn;
}

void SocialServiceStandIn::ExpireService2Token() {
  std::lock_guard<std::mutex> guard(lock_);
  service2Expired_ = true;
}

void SocialServiceStandIn::SetSharedLink(const std::string& url) {
  std::lock_guard<std::mutex> guard(lock_);
  sharedLink_ = url;
}

void SocialServiceStandIn::SetOnRequest(std::function<void(const Logged&)> onRequest) {
  std::lock_guard<std::mutex> guard(lock_);
  onRequest_ = std::move(onRequest);
}

std::vector<SocialServiceStandIn::Logged> SocialServiceStandIn::Log() const {
  std::lock_guard<std::mutex> guard(lock_);
  return log_;
}

std::string SocialServiceStandIn::LogLine(const Logged& logged) {
  return logged.method + " " + logged.path + "\t" + logged.query + "\t" + (logged.signatureValid ? "signed" : "unsigned") +
         "\t" + logged.authorization;
}

std::string SocialServiceStandIn::Never() {
  std::unique_lock<std::mutex> guard(neverLock_);
  neverReleased_.wait(guard, [this] { return stopping_; });
  return "";
}

std::optional<std::string> SocialServiceStandIn::Answer(const LoopbackRequest& request) {
  Logged logged{request.method, request.target, request.query, HeaderValue(request.head, "Authorization")};
  std::string reply;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (auto found = replies_.find(request.target); found != replies_.end()) reply = found->second;
  }
  std::optional<std::string> answer;
  if (request.target.rfind("/oauth/", 0) == 0 || request.target.rfind("/1.1/", 0) == 0 || request.target == "/callback")
    answer = AnswerService1(request, logged, reply);
  else
    answer = AnswerService2(request, reply);
  std::function<void(const Logged&)> onRequest;
  {
    std::lock_guard<std::mutex> guard(lock_);
    log_.push_back(logged);
    onRequest = onRequest_;
  }
  if (onRequest) onRequest(logged);
  if (reply == "never") return Never();
  if (reply.rfind("status:", 0) == 0) {
    const int code = std::atoi(reply.c_str() + 7);
    return Json(code, code == 401 ? R"({"errors":[{"message":"Invalid or expired token","code":89}]})"
                                  : R"({"errors":[{"message":"Rate limit exceeded","code":88}]})");
  }
  return answer;
}

std::optional<std::string> SocialServiceStandIn::AnswerService1(const LoopbackRequest& request, Logged& logged,
                                                                const std::string& reply) {
  const std::string url = "https://" + HostPort() + request.target;
  const Pairs header = logged.authorization.size() > 6 ? SplitPairs(logged.authorization.substr(6), ',') : Pairs{};
  const std::string token = Value(header, "oauth_token");
  if (request.target == "/oauth/request_token" && request.method == "POST") {
    logged.signatureValid = SignatureValid("POST", url, request.query, logged.authorization, "") &&
                            !Value(header, "oauth_callback").empty();
    if (!logged.signatureValid) return Json(401, R"({"errors":[{"message":"Could not authenticate you","code":32}]})");
    std::lock_guard<std::mutex> guard(lock_);
    const std::string requestToken = "rt" + std::to_string(requestTokens_.size() + 1);
    requestTokens_[requestToken] = "rts-" + requestToken;
    return LoopbackHttpServer::MakeResponse(200, "oauth_token=" + requestToken + "&oauth_token_secret=rts-" + requestToken +
                                                     "&oauth_callback_confirmed=" +
                                                     (reply == "unconfirmed" ? "TRUE" : "true"));
  }
  if (request.target == "/oauth/authorize") {
    const std::string requestToken = QueryValue(request.query, "oauth_token");
    const std::string callback = CallbackUrl() + "?oauth_token=" + requestToken + "&oauth_verifier=v-" + requestToken;
    if (reply == "approve") return Redirect(callback);
    // The link fills the page's middle, where a user clicks.
    return Html(Page("サインイン", "<p>アプリケーションにアカウントの利用を許可しますか?</p><a id=\"allow\" href=\"" +
                                      callback + "\" style=\"display:block;font-size:40px;line-height:300px;"
                                      "text-align:center\">許可</a>"));
  }
  if (request.target == "/oauth/access_token" && request.method == "POST") {
    std::string secret;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (auto found = requestTokens_.find(token); found != requestTokens_.end()) secret = found->second;
    }
    logged.signatureValid = !secret.empty() && SignatureValid("POST", url, request.query, logged.authorization, secret) &&
                            Value(header, "oauth_verifier") == "v-" + token;
    if (!logged.signatureValid) return Json(401, R"({"errors":[{"message":"Invalid request token","code":89}]})");
    std::string issued = AccessToken();
    if (reply == "escaped-token") issued.replace(issued.find('-'), 1, "%2D");
    return LoopbackHttpServer::MakeResponse(200, "oauth_token=" + issued + "&oauth_token_secret=" + kAccessTokenSecret +
                                                     "&user_id=" + kUserId + "&screen_name=standin");
  }
  if (request.target == "/1.1/statuses/home_timeline.json") {
    logged.signatureValid =
        token == AccessToken() && SignatureValid("GET", url, request.query, logged.authorization, kAccessTokenSecret);
    if (!logged.signatureValid) return Json(401, R"({"errors":[{"message":"Could not authenticate you","code":32}]})");
    return Json(200, HomeTimeline(request.query));
  }
  if (request.target == "/callback") return Html(Page("callback", "<p>OK</p>"));
  return LoopbackHttpServer::MakeResponse(404, "not found");
}

std::string SocialServiceStandIn::HomeTimeline(const std::string& query) const {
  std::string link;
  {
    std::lock_guard<std::mutex> guard(lock_);
    link = sharedLink_;
  }
  const std::string since = QueryValue(query, "since_id");
  const auto user = [](const char* id, const char* name) {
    return std::string(R"("user":{"id_str":")") + id + R"(","name":")" + name +
           R"(","profile_image_url":"https://127.0.0.1/)" + id + R"(.png"})";
  };
  const auto urls = [](const std::string& url) {
    return url.empty() ? std::string(R"("entities":{"urls":[]})")
                       : R"("entities":{"urls":[{"url":"https://t.example/x","expanded_url":")" + url + R"("}]})";
  };
  // The friend shares the article twice, so that it is among the friend's first posts and
  // among the later ones.
  std::vector<std::string> posts = {
      R"({"id_str":"105","text":"The friend's link again","created_at":")" + MinutesAgo(2, false) + R"(",)" +
          user(kFriendId, "Friend") + "," + urls(link + "?again") + "}",
      R"({"id_str":"104","text":"A friend's link","created_at":")" + MinutesAgo(5, false) + R"(",)" +
          user(kFriendId, "Friend") + "," + urls(link) + "}",
      R"({"id_str":"103","text":"My own link","created_at":")" + MinutesAgo(10, false) + R"(",)" + user(kUserId, "Me") +
          "," + urls(link + "?own") + "}",
      R"({"id_str":"102","text":"No link here","created_at":")" + MinutesAgo(15, false) + R"(",)" +
          user(kFriendId, "Friend") + "," + urls("") + "}",
      R"({"id_str":"101","text":"RT a link","created_at":")" + MinutesAgo(20, false) + R"(",)" +
          user("6160", "Reposter") + "," + urls(link + "?rt") + R"(,"retweeted_status":{"id_str":"90",)" +
          user("7170", "Author") + "}}"};
  std::string body = "[";
  for (const std::string& post : posts) {
    const std::size_t at = post.find("\"id_str\":\"") + 10;
    if (!since.empty() && std::stol(post.substr(at, 3)) <= std::stol(since)) continue;
    body += (body.size() > 1 ? "," : "") + post;
  }
  return body + "]";
}

std::string SocialServiceStandIn::HomeFeed() const {
  std::string link;
  {
    std::lock_guard<std::mutex> guard(lock_);
    link = sharedLink_;
  }
  return R"({"data":[)"
         R"({"type":"link","link":")" + link + R"(","message":"Look at this","from":{"name":"Friend","id":"5150"},"created_time":")" + MinutesAgo(5, true) + R"("},)"
         R"({"type":"status","message":"Just words","from":{"name":"Friend","id":"5150"},"created_time":")" + MinutesAgo(10, true) + R"("},)"
         R"({"type":"photo","link":"https://127.0.0.1/photo","from":{"name":"Friend","id":"5150"},"created_time":")" + MinutesAgo(15, true) + R"("},)"
         R"({"type":"link","link":")" + link + R"(?anonymous","message":"Nobody","created_time":")" + MinutesAgo(20, true) + R"("})"
         R"(]})";
}

std::optional<std::string> SocialServiceStandIn::AnswerService2(const LoopbackRequest& request, const std::string&) {
  if (request.target == "/dialog/oauth" || request.target == "/dialog/signin") {
    const std::string redirect = QueryValue(request.query, "redirect_uri");
    bool signedIn = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (request.target == "/dialog/signin") service2SignedIn_ = true;
      signedIn = service2SignedIn_;
    }
    if (signedIn) return Redirect(redirect + "#access_token=" + Service2Token() + "&expires_in=5183999");
    return Html(Page("ログイン", "<p><a id=\"signin\" href=\"/dialog/signin?" + request.query +
                                     "\" style=\"font-size:40px\">ログイン</a></p>"));
  }
  if (request.target == "/connect/login_success.html") return Html(Page("Success", "<p>Success</p>"));
  if (request.target == "/me/home") {
    const std::string token = QueryValue(request.query, "access_token");
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (service2Expired_) {
        // A sign-in after the expiry gives a new token, which the feed takes again.
        service2Expired_ = false;
        ++service2Generation_;
        return Json(400, R"({"error":{"message":"Error validating access token: Session has expired.","type":"OAuthException","code":190}})");
      }
    }
    if (token != Service2Token())
      return Json(400, R"({"error":{"message":"Invalid OAuth access token.","type":"OAuthException","code":190}})");
    return Json(200, HomeFeed());
  }
  if (request.target.size() > 9 && request.target.compare(request.target.size() - 8, 8, "/picture") == 0)
    return LoopbackHttpServer::MakeResponse(200, "", "", "image/png");
  return std::nullopt;
}

}  // namespace tw::standins
