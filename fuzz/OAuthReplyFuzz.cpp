// What the OAuth sign-in reads from its peers: form replies, callback redirects and token
// fragments. Any text is read without a fault; what is found comes from the text, and decoding
// what was encoded gives the text back.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "helper/OAuthUtils.h"
#include "helper/SocialTasks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const std::u16string text = fuzz::Utf8Text(data, size);
  for (const char16_t* name : {u"oauth_token", u"oauth_token_secret", u"oauth_callback_confirmed"}) {
    std::u16string value;
    if (OAuthResponseValue(text, name, value))
      fuzz::Check(value.size() <= text.size(), "a reply value longer than the reply");
  }
  const std::u16string callback = u"https://cb.test/done";
  std::u16string token, verifier;
  if (ParseOAuthCallback(text, callback, token, verifier))
    fuzz::Check(!token.empty() && text.compare(0, callback.size(), callback) == 0, "a callback found elsewhere");
  fuzz::Check(!ParseOAuthCallback(text, u"", token, verifier), "an empty callback accepted an address");
  std::u16string access;
  if (ParseFacebookTokenFragment(text, callback, access))
    fuzz::Check(!access.empty() && text.find(u"#") == callback.size(), "a token outside the redirect's fragment");
  fuzz::Check(OAuthPercentDecode(OAuthPercentEncode(text)) == text, "decoding the encoded text changed it");
  OAuthPercentDecode(text);
  return 0;
}
