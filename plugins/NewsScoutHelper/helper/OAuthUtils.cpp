#include "helper/OAuthUtils.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "helper/OAuthDialog.h"
#include "platform/codepage.h"
#include "platform/crypt.h"
#include "platform/kernel/object.h"
#include "platform/kernel/time.h"
#include "platform/net/wininet.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
constexpr std::size_t kMaxAddressLength = 2084;

std::u16string NameOf(const std::u16string& line) { return line.substr(0, line.find(u'=')); }

}  // namespace

std::u16string OAuthPercentEncode(const std::u16string& text) {
  std::u16string out;
  for (const unsigned char byte : tw::Utf16ToUtf8(text)) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
        byte == '.' || byte == '_' || byte == '~') {
      out += char16_t(byte);
    } else {
      out += u'%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    }
  }
  return out;
}

std::u16string OAuthPercentDecode(const std::u16string& text) {
  const std::string bytes = tw::Utf16ToUtf8(text);
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = i + 2 < bytes.size() ? tw::HexDigitValue(char32_t(bytes[i + 1])) : -1;
    const int low = i + 2 < bytes.size() ? tw::HexDigitValue(char32_t(bytes[i + 2])) : -1;
    if (bytes[i] == '%' && high >= 0 && low >= 0) {
      out += char(high * 16 + low);
      i += 2;
    } else {
      out += bytes[i];
    }
  }
  return tw::Utf8ToUtf16(out);
}

std::u16string OAuthTimestamp() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 in 100-ns units since 1601
  const ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const ULONGLONG seconds = ticks > kUnixEpoch ? (ticks - kUnixEpoch) / 10000000ULL : 0;
  return tw::WideFormat(u"%llu", static_cast<unsigned long long>(seconds));
}

std::u16string OAuthNonce() {
  static constexpr char16_t kLetters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static std::mutex lock;
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 51);
  std::lock_guard<std::mutex> guard(lock);
  std::u16string nonce;
  for (int i = 0; i < 6; ++i) nonce += kLetters[pick(generator)];
  return nonce;
}

std::u16string OAuthBase64(const BYTE* bytes, std::size_t count) {
  DWORD size = 0;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  if (!CryptBinaryToStringW(bytes, DWORD(count), flags, nullptr, &size) || size == 0) return {};
  std::u16string text(size, u'\0');
  if (!CryptBinaryToStringW(bytes, DWORD(count), flags, text.data(), &size)) return {};
  text.resize(size);
  return text;
}

std::u16string OAuthJoinParameters(std::vector<std::u16string> lines, const std::u16string& separator, bool quoted) {
  std::stable_sort(lines.begin(), lines.end(), [](const std::u16string& a, const std::u16string& b) {
    return lstrcmpiW(NameOf(a).c_str(), NameOf(b).c_str()) < 0;
  });
  std::u16string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += separator;
    if (!quoted) {
      joined += lines[i];
      continue;
    }
    const std::size_t equals = lines[i].find(u'=');
    joined += NameOf(lines[i]) + u"=\"" + (equals == std::u16string::npos ? u"" : lines[i].substr(equals + 1)) + u"\"";
  }
  return joined;
}

bool OAuthResponseValue(const std::u16string& reply, const std::u16string& name, std::u16string& value) {
  const std::u16string text = u"&" + reply;
  std::size_t at = text.find(u"?" + name + u"=");
  if (at == std::u16string::npos) at = text.find(u"&" + name + u"=");
  if (at == std::u16string::npos) return false;
  const std::size_t start = at + name.size() + 2;
  const std::size_t end = text.find(u'&', start);
  value = std::u16string(tw::WideTrim(std::u16string_view(text).substr(start, end == std::u16string::npos ? std::u16string::npos : end - start)));
  return true;
}

std::u16string OAuthSignatureBaseString(const std::u16string& method, const std::u16string& address,
                                        const std::vector<std::u16string>& lines) {
  return method + u"&" + OAuthPercentEncode(address) + u"&" + OAuthPercentEncode(OAuthJoinParameters(lines, u"&", false));
}

std::u16string OAuthSigningKey(const std::u16string& consumerSecret, const std::u16string& tokenSecret) {
  return OAuthPercentEncode(consumerSecret) + u"&" + OAuthPercentEncode(tokenSecret);
}

std::u16string OAuthSignature(const std::u16string& baseString, const std::u16string& key) {
  const auto digest = tw::HmacSha1(tw::Utf16ToUtf8(key), tw::Utf16ToUtf8(baseString));
  return OAuthPercentEncode(OAuthBase64(digest.data(), digest.size()));
}

void OAuthSign(std::vector<std::u16string>& lines, const std::u16string& method, const std::u16string& address,
               const std::u16string& consumerSecret, const std::u16string& tokenSecret) {
  const std::u16string signature =
      OAuthSignature(OAuthSignatureBaseString(method, address, lines), OAuthSigningKey(consumerSecret, tokenSecret));
  lines.push_back(u"oauth_signature=" + signature);
}

std::u16string OAuthAuthorizationValue(const std::vector<std::u16string>& lines) {
  return u"OAuth " + OAuthJoinParameters(lines, u",", true);
}

// --- the POST ---

namespace {

struct CrackedPost {
  std::u16string host, path;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTPS_PORT;
};

bool CrackPostAddress(const std::u16string& address, CrackedPost& cracked) {
  if (address.size() > kMaxAddressLength) return false;
  char16_t host[kMaxAddressLength + 1] = {}, path[kMaxAddressLength + 1] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = DWORD(kMaxAddressLength);
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = DWORD(kMaxAddressLength);
  if (!InternetCrackUrlW(address.c_str(), DWORD(address.size()), ICU_DECODE, &parts)) return false;
  cracked.host = host;
  cracked.path = path;
  // A host that names its port (the loopback stand-ins) keeps it; real hosts name none.
  const std::size_t authority = address.find(u"://");
  const std::size_t authorityEnd = address.find_first_of(u"/?#", authority == std::u16string::npos ? 0 : authority + 3);
  const std::u16string hostPart = address.substr(authority == std::u16string::npos ? 0 : authority + 3,
                                                 authorityEnd == std::u16string::npos ? std::u16string::npos
                                                                                       : authorityEnd - authority - 3);
  if (hostPart.find(u':') != std::u16string::npos) cracked.port = parts.nPort;
  return !cracked.host.empty();
}

void SetTimeouts(HINTERNET handle) {
  DWORD millis = kOAuthPostTimeoutMillis;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    InternetSetOptionW(handle, option, &millis, sizeof millis);
}

// One POST's handles and results, shared by the sending thread and the waiting one.
struct PostExchange {
  std::mutex lock;
  HINTERNET root = nullptr;  // under lock; closed by whichever thread gets there first
  DWORD status = 0;
  std::string bytes;
  void CloseRoot() {
    std::lock_guard<std::mutex> guard(lock);
    if (root) InternetCloseHandle(root);
    root = nullptr;
  }
};

void SendPost(PostExchange& exchange, bool useProxy, const CrackedPost& target, const std::u16string& headerLines,
              const std::u16string& userAgent) {
  HINTERNET root = InternetOpenW(userAgent.c_str(), useProxy ? INTERNET_OPEN_TYPE_PRECONFIG : INTERNET_OPEN_TYPE_DIRECT,
                                 nullptr, nullptr, 0);
  if (!root) return;
  {
    std::lock_guard<std::mutex> guard(exchange.lock);
    exchange.root = root;
  }
  SetTimeouts(root);
  HINTERNET connection =
      InternetConnectW(root, target.host.c_str(), target.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request =
      connection ? HttpOpenRequestW(connection, u"POST", target.path.c_str(), nullptr, nullptr, nullptr,
                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_SECURE |
                                        INTERNET_FLAG_KEEP_CONNECTION,
                                    0)
                 : nullptr;
  if (request && HttpSendRequestW(request, headerLines.c_str(), DWORD(headerLines.size()), nullptr, 0)) {
    char block[1024];
    DWORD read = 0;
    while (InternetReadFile(request, block, sizeof block, &read) && read > 0) exchange.bytes.append(block, read);
    DWORD status = 0, size = sizeof status;
    if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
      exchange.status = status;
  }
  if (request) InternetCloseHandle(request);
  if (connection) InternetCloseHandle(connection);
  exchange.CloseRoot();
}

// Waits for the event while the thread's own messages (the UI's, on the UI thread) keep moving.
bool WaitPumping(HANDLE event, DWORD timeoutMillis) {
  const DWORD started = GetTickCount();
  for (;;) {
    const DWORD waited = GetTickCount() - started;
    if (waited >= timeoutMillis) return false;
    const DWORD result = MsgWaitForMultipleObjects(1, &event, FALSE, timeoutMillis - waited, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0) return true;
    if (result == WAIT_OBJECT_0 + 1) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    } else if (result != WAIT_TIMEOUT) {
      return WaitForSingleObject(event, timeoutMillis - std::min(timeoutMillis, GetTickCount() - started)) ==
             WAIT_OBJECT_0;
    }
  }
}

}  // namespace

bool OAuthPost(bool useProxy, const std::u16string& address, const std::u16string& headerLines,
               const std::u16string& userAgent, DWORD& status, std::u16string& body) {
  status = 0;
  body.clear();
  CrackedPost target;
  if (!CrackPostAddress(address, target)) return false;
  auto exchange = std::make_shared<PostExchange>();
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!done) return false;
  std::thread sender([exchange, useProxy, target, headerLines, userAgent, done] {
    SendPost(*exchange, useProxy, target, headerLines, userAgent);
    SetEvent(done);
  });
  // A host that keeps the reply back past the time-out is cut off: closing the root handle ends
  // its request at once.
  if (!WaitPumping(done, kOAuthPostTimeoutMillis)) exchange->CloseRoot();
  sender.join();
  CloseHandle(done);
  status = exchange->status;
  body = tw::Utf8ToUtf16(exchange->bytes);
  return status == 200;
}

// --- the legs ---

bool ParseOAuthCallback(const std::u16string& address, const std::u16string& callback, std::u16string& token,
                        std::u16string& verifier) {
  token.clear();
  verifier.clear();
  const std::size_t question = address.find(u'?');
  if (callback.empty() || question == std::u16string::npos || address.compare(0, question, callback) != 0) return false;
  std::size_t start = question + 1;
  while (start <= address.size()) {
    std::size_t end = address.find(u'&', start);
    if (end == std::u16string::npos) end = address.size();
    const std::u16string piece = address.substr(start, end - start);
    const std::size_t equals = piece.find(u'=');
    const std::u16string name = piece.substr(0, equals);
    const std::u16string value = equals == std::u16string::npos ? u"" : piece.substr(equals + 1);
    if (name == u"oauth_token") token = value;
    else if (name == u"oauth_verifier") verifier = value;
    start = end + 1;
  }
  return !token.empty();
}

std::vector<std::u16string> OAuthRequestTokenLines(const std::u16string& consumerKey, const std::u16string& nonce,
                                                   const std::u16string& timestamp, const std::u16string& callback) {
  return {u"oauth_consumer_key=" + OAuthPercentEncode(consumerKey), u"oauth_nonce=" + OAuthPercentEncode(nonce),
          u"oauth_signature_method=HMAC-SHA1", u"oauth_timestamp=" + OAuthPercentEncode(timestamp),
          u"oauth_callback=" + OAuthPercentEncode(callback), u"oauth_version=1.0"};
}

std::vector<std::u16string> OAuthAccessTokenLines(const std::u16string& consumerKey, const std::u16string& token,
                                                  const std::u16string& timestamp, const std::u16string& nonce,
                                                  const std::u16string& verifier) {
  return {u"oauth_consumer_key=" + OAuthPercentEncode(consumerKey), u"oauth_token=" + OAuthPercentEncode(token),
          u"oauth_signature_method=HMAC-SHA1", u"oauth_timestamp=" + OAuthPercentEncode(timestamp),
          u"oauth_nonce=" + OAuthPercentEncode(nonce), u"oauth_verifier=" + OAuthPercentEncode(verifier),
          u"oauth_version=1.0"};
}

bool OAuthGetRequestToken(bool useProxy, const std::u16string& consumerKey, const std::u16string& consumerSecret,
                          const std::u16string& requestTokenUrl, const std::u16string& callback,
                          const std::u16string& userAgent, std::u16string& token, std::u16string& tokenSecret) {
  token.clear();
  tokenSecret.clear();
  std::vector<std::u16string> lines = OAuthRequestTokenLines(consumerKey, OAuthNonce(), OAuthTimestamp(), callback);
  OAuthSign(lines, u"POST", requestTokenUrl, consumerSecret, u"");
  DWORD status = 0;
  std::u16string reply;
  if (!OAuthPost(useProxy, requestTokenUrl, u"Authorization: " + OAuthAuthorizationValue(lines), userAgent, status,
                 reply))
    return false;
  std::u16string readToken, readSecret, confirmed;
  if (!OAuthResponseValue(reply, u"oauth_token", readToken) || readToken.empty() ||
      !OAuthResponseValue(reply, u"oauth_token_secret", readSecret) || readSecret.empty() ||
      !OAuthResponseValue(reply, u"oauth_callback_confirmed", confirmed) || confirmed != u"true")
    return false;
  token = readToken;
  tokenSecret = readSecret;
  return true;
}

bool OAuthGetAccessToken(bool useProxy, const std::u16string& consumerKey, const std::u16string& consumerSecret,
                         const std::u16string& accessTokenUrl, const std::u16string& userAgent,
                         const std::u16string& requestTokenSecret, const std::u16string& requestToken,
                         const std::u16string& verifier, std::u16string& accessToken,
                         std::u16string& accessTokenSecret, std::u16string& reply) {
  accessToken.clear();
  accessTokenSecret.clear();
  reply.clear();
  std::vector<std::u16string> lines =
      OAuthAccessTokenLines(consumerKey, requestToken, OAuthTimestamp(), OAuthNonce(), verifier);
  OAuthSign(lines, u"POST", accessTokenUrl, consumerSecret, requestTokenSecret);
  DWORD status = 0;
  std::u16string body;
  if (!OAuthPost(useProxy, accessTokenUrl, u"Authorization: " + OAuthAuthorizationValue(lines), userAgent, status, body))
    return false;
  std::u16string token, secret;
  if (!OAuthResponseValue(body, u"oauth_token", token) || token.empty() ||
      !OAuthResponseValue(body, u"oauth_token_secret", secret))
    return false;
  accessToken = OAuthPercentDecode(token);
  accessTokenSecret = OAuthPercentDecode(secret);
  reply = u"&" + body;
  return true;
}

bool ExecuteOAuth1Authorization(const TOAuth1Authorization& flow, std::u16string& accessToken,
                                std::u16string& accessTokenSecret, std::u16string& reply) {
  accessToken.clear();
  accessTokenSecret.clear();
  reply.clear();
  if (flow.callbackUrl.empty()) return false;
  std::u16string requestToken, requestSecret;
  if (!OAuthGetRequestToken(flow.useProxy, flow.consumerKey, flow.consumerSecret, flow.requestTokenUrl,
                            flow.callbackUrl, flow.userAgent, requestToken, requestSecret))
    return false;
  std::u16string returnedToken, verifier;
  const std::u16string authorize = flow.authorizeUrl + u"?oauth_token=" + requestToken;
  if (!ExecuteCommonOAuthDialog(flow.parent, flow.dialogWidth, flow.dialogHeight, flow.dialogCaption, authorize, false,
                                returnedToken, verifier, flow.onToken, flow.beforeExecute, flow.afterExecute))
    return false;
  std::u16string token, secret, body;
  if (!OAuthGetAccessToken(flow.useProxy, flow.consumerKey, flow.consumerSecret, flow.accessTokenUrl, flow.userAgent,
                           requestSecret, returnedToken, verifier, token, secret, body))
    return false;
  accessToken = token;
  accessTokenSecret = secret;
  reply = body;
  return true;
}
