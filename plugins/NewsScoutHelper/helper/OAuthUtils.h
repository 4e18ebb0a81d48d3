// OAuth 1.0a with HMAC-SHA1 as the first social service speaks it: the encoding, nonce and
// timestamp rules, the signature base string and key, the "Authorization" header (which here
// carries the request's own query parameters too), a plain HTTPS POST, form-encoded replies,
// the callback redirect and the whole three-legged flow through the sign-in dialog. No state
// beside the nonce generator; any thread (the flow's dialog always runs on the UI thread).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base.h"

class TOAuthDialogCommon;

// UTF-8 bytes; letters, digits, "-", ".", "_" and "~" stay, every other byte is "%XX".
std::u16string OAuthPercentEncode(const std::u16string& text);
// "%XX" back to bytes read as UTF-8; a "%" within the last two characters stays, "+" stays.
std::u16string OAuthPercentDecode(const std::u16string& text);
// Whole seconds since 1970 (UTC) on the platform's clock, in decimal.
std::u16string OAuthTimestamp();
// Six random ASCII letters.
std::u16string OAuthNonce();
std::u16string OAuthBase64(const BYTE* bytes, std::size_t count);
// Lines "name=value" (already encoded) sorted by name without regard to case in the user's
// locale (values are not compared), joined by `separator`; quoted, each value is in quotes.
std::u16string OAuthJoinParameters(std::vector<std::u16string> lines, const std::u16string& separator, bool quoted);
// The value after "?name=", else after "&name=" (the reply is read with a leading "&"), to the
// next "&", trimmed; false when neither occurs.
bool OAuthResponseValue(const std::u16string& reply, const std::u16string& name, std::u16string& value);

// The base string: method, "&", the encoded address, "&", the encoded unquoted join.
std::u16string OAuthSignatureBaseString(const std::u16string& method, const std::u16string& address,
                                        const std::vector<std::u16string>& lines);
// The encoded consumer secret, "&", the encoded token secret.
std::u16string OAuthSigningKey(const std::u16string& consumerSecret, const std::u16string& tokenSecret);
// HMAC-SHA1 of the base string under the key (UTF-8), Base64, percent-encoded.
std::u16string OAuthSignature(const std::u16string& baseString, const std::u16string& key);
// Adds the line "oauth_signature=..." for the request, signed with the two secrets.
void OAuthSign(std::vector<std::u16string>& lines, const std::u16string& method, const std::u16string& address,
               const std::u16string& consumerSecret, const std::u16string& tokenSecret);
// "OAuth " and every line quoted, joined by ",".
std::u16string OAuthAuthorizationValue(const std::vector<std::u16string>& lines);

// A bodiless HTTPS POST of the address's path with the header lines, sent on a thread of its own
// with a 20 s time-out while the calling thread keeps its messages moving; the port is the
// address's when it names one. True only for exactly 200; `status` 0 when no reply came.
inline constexpr DWORD kOAuthPostTimeoutMillis = 20000;
bool OAuthPost(bool useProxy, const std::u16string& address, const std::u16string& headerLines,
               const std::u16string& userAgent, DWORD& status, std::u16string& body);

// The redirect to the callback page: the address before "?" equals the callback exactly; the
// "oauth_token" and "oauth_verifier" pieces as written. False without a token, and always for
// an empty callback (it would take every address, the authorise page's own among them).
bool ParseOAuthCallback(const std::u16string& address, const std::u16string& callback, std::u16string& token,
                        std::u16string& verifier);

// The first leg's signed lines and the third leg's, in the order they are sent (tests compare
// them with golden texts).
std::vector<std::u16string> OAuthRequestTokenLines(const std::u16string& consumerKey, const std::u16string& nonce,
                                                   const std::u16string& timestamp, const std::u16string& callback);
std::vector<std::u16string> OAuthAccessTokenLines(const std::u16string& consumerKey, const std::u16string& token,
                                                  const std::u16string& timestamp, const std::u16string& nonce,
                                                  const std::u16string& verifier);

bool OAuthGetRequestToken(bool useProxy, const std::u16string& consumerKey, const std::u16string& consumerSecret,
                          const std::u16string& requestTokenUrl, const std::u16string& callback,
                          const std::u16string& userAgent, std::u16string& token, std::u16string& tokenSecret);
// The access token and secret come back percent-decoded, the reply with a leading "&".
bool OAuthGetAccessToken(bool useProxy, const std::u16string& consumerKey, const std::u16string& consumerSecret,
                         const std::u16string& accessTokenUrl, const std::u16string& userAgent,
                         const std::u16string& requestTokenSecret, const std::u16string& requestToken,
                         const std::u16string& verifier, std::u16string& accessToken,
                         std::u16string& accessTokenSecret, std::u16string& reply);

using TOAuthDialogGetAccessTokenProc =
    std::function<void(TOAuthDialogCommon& dialog, const std::u16string& address, std::u16string& accessToken,
                       std::u16string& secret)>;
using TOAuthDialogExecuteProc = std::function<void(TOAuthDialogCommon& dialog)>;

struct TOAuth1Authorization {
  HWND parent = nullptr;
  int dialogWidth = 0, dialogHeight = 0;
  std::u16string dialogCaption;
  bool useProxy = true;
  std::u16string consumerKey, consumerSecret;
  std::u16string requestTokenUrl, authorizeUrl, accessTokenUrl, callbackUrl, userAgent;
  TOAuthDialogGetAccessTokenProc onToken, onLogout;
  TOAuthDialogExecuteProc beforeExecute, afterExecute;
};
// Request token, the authorise page in the dialog, access token; true only when all three
// succeeded, the outputs empty otherwise. Fails at once without a callback address.
bool ExecuteOAuth1Authorization(const TOAuth1Authorization& flow, std::u16string& accessToken,
                                std::u16string& accessTokenSecret, std::u16string& reply);
