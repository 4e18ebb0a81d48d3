// The OAuth 1.0a building blocks: encoding, nonce and timestamp, the base string, key and
// signature against RFC 5849's examples, the legs' lines and header, and the readers of form
// replies, callback redirects and token fragments.
#include <gtest/gtest.h>

#include <set>

#include "helper/OAuthUtils.h"
#include "helper/SocialTasks.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace {

// Each case is checked in both directions. Encoding works on UTF-8 bytes, not on UTF-16 units, so
// é becomes the two escapes %C3%A9 and each of the two kanji becomes three. A space is written as
// %20, never as a plus.
TEST(OAuthEncoding, PercentEncodesUtf8BytesOutsideTheUnreservedSet) {
  struct Case {
    std::u16string text, encoded;
  } cases[] = {
      {u"AZaz09-._~", u"AZaz09-._~"},
      {u"a b+c&d=e/f", u"a%20b%2Bc%26d%3De%2Ff"},
      {u"é", u"%C3%A9"},
      {u"許可", u"%E8%A8%B1%E5%8F%AF"},
      {u"%", u"%25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OAuthPercentEncode(c.text), c.encoded);
    EXPECT_EQ(OAuthPercentDecode(c.encoded), c.text);
  }
}

// An escape needs two characters after the percent sign. In "%41%" the first one is read as A,
// while the last percent has nothing behind it and is kept as text. A plus is not turned into a
// space, so this decoder does not follow the form rules.
TEST(OAuthEncoding, DecodingKeepsAPercentTooNearTheEndAndThePlus) {
  struct Case {
    std::u16string encoded, text;
  } cases[] = {
      {u"a%2", u"a%2"}, {u"a%", u"a%"}, {u"%41%", u"A%"}, {u"a+b", u"a+b"}, {u"4211%2Drest", u"4211-rest"},
  };
  for (const Case& c : cases) EXPECT_EQ(OAuthPercentDecode(c.encoded), c.text) << tw::Utf16ToUtf8(c.encoded);
}

// The nonce is random, so only its length and alphabet can be fixed; the timestamp is exact
// because the clock is replaced.
TEST(OAuthNonceAndTimestamp, SixLettersAndTheClocksSecondsSince1970) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::u16string nonce = OAuthNonce();
    ASSERT_EQ(nonce.size(), 6u);
    for (char16_t c : nonce) EXPECT_TRUE((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
    seen.insert(nonce);
  }
  // Fifty draws may repeat by chance, so the test asks for more than 40 different values rather
  // than 50.
  EXPECT_GT(seen.size(), 40u);
  tw::testing::ScopedPlatformRoot root;
  // 2027-01-01 00:00:00 UTC, in 100-ns units since 1601.
  tw::testing::VirtualClock clock(1000000, 134432352000000000LL);
  // Worked through: 134432352000000000 / 10000000 = 13443235200 seconds since 1601; less the
  // 11644473600 seconds between 1601 and 1970 this leaves 1798761600.
  EXPECT_EQ(OAuthTimestamp(), u"1798761600");
}

// Checks the chain step by step: key, then base string, then signature, so a failure shows which
// step went wrong. OAuthSignature returns its Base64 text already percent-encoded, which is why
// the expected values end in %3D.
TEST(OAuthSignature, MatchesTheRfcExamples) {
  // The photo request of RFC 5849 section 1.2, and of the OAuth Core 1.0 appendix (which names
  // the version), signed with both secrets.
  struct Case {
    std::u16string timestamp, nonce;
    bool version;
    std::u16string signature;
  } cases[] = {
      {u"137131202", u"chapoH", false, u"MdpQcU8iPSUjWoN%2FUDMsK2sui9I%3D"},
      {u"1191242096", u"kllo9940pd9333jh", true, u"tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D"},
  };
  const std::u16string key = OAuthSigningKey(u"kd94hf93k423kf44", u"pfkkdhi9sl3r4s00");
  EXPECT_EQ(key, u"kd94hf93k423kf44&pfkkdhi9sl3r4s00");
  for (const Case& c : cases) {
    // The lines are deliberately not in sorted order; the base string has to sort them itself.
    std::vector<std::u16string> lines = {u"file=vacation.jpg", u"size=original", u"oauth_consumer_key=dpf43f3p2l4k3l03",
                                         u"oauth_token=nnpp935s01sl7vtp", u"oauth_signature_method=HMAC-SHA1",
                                         u"oauth_timestamp=" + c.timestamp, u"oauth_nonce=" + c.nonce};
    // The version line is optional input. When present it is signed like any other and sorts
    // between oauth_token and size.
    if (c.version) lines.push_back(u"oauth_version=1.0");
    const std::u16string base = OAuthSignatureBaseString(u"GET", u"http://photos.example.net/photos", lines);
    // Method, address and parameters are each encoded and joined by plain ampersands. The
    // separators inside the parameter part are encoded with it, so "=" becomes %3D and "&" becomes
    // %26.
    EXPECT_EQ(base, u"GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3D"
                    u"dpf43f3p2l4k3l03%26oauth_nonce%3D" + c.nonce + u"%26oauth_signature_method%3DHMAC-SHA1%26"
                    u"oauth_timestamp%3D" + c.timestamp + u"%26oauth_token%3Dnnpp935s01sl7vtp" +
                    (c.version ? u"%26oauth_version%3D1.0" : u"") + u"%26size%3Doriginal");
    EXPECT_EQ(OAuthSignature(base, key), c.signature);
  }
  // Section 3.4.1.1: the parameters sorted by name, the encoded name and value joined again.
  const std::vector<std::u16string> request = {u"b5=%3D%253D", u"a3=2%20q", u"a3=a", u"c%40=", u"a2=r%20b",
                                               u"oauth_consumer_key=9djdj82h48djs9d2", u"oauth_token=kkg2d1bg8f75shh5",
                                               u"oauth_signature_method=HMAC-SHA1", u"oauth_timestamp=137131201",
                                               u"oauth_nonce=7d8f3e4a", u"c2="};
  // Values that arrive encoded are encoded once more: b5=%3D%253D turns into b5%3D%253D%25253D. Of
  // the two a3 entries "2%20q" comes before "a", and c2 keeps its equals sign although its value
  // is empty.
  EXPECT_EQ(OAuthSignatureBaseString(u"POST", u"http://example.com/request", request),
            u"POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%2540%3D"
            u"%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_method%3DHMAC-SHA1"
            u"%26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5");
}

TEST(OAuthSignature, KeyEncodesSecretsAndNamesSortWithoutCase) {
  // The ampersand stays even when the second secret is empty, as it is before a token exists.
  EXPECT_EQ(OAuthSigningKey(u"a&b é", u""), u"a%26b%20%C3%A9&");
  // By code unit the capital O would put OAuth_Token first; without regard to case it falls
  // between timestamp and version.
  EXPECT_EQ(OAuthJoinParameters({u"oauth_version=1.0", u"OAuth_Token=t", u"oauth_timestamp=5"}, u"&", false),
            u"oauth_timestamp=5&OAuth_Token=t&oauth_version=1.0");
  // A line is split at its first equals sign, so "a=x=y" has the value "x=y". The last argument
  // puts values in quotes.
  EXPECT_EQ(OAuthJoinParameters({u"b=2", u"a=x=y"}, u",", true), u"a=\"x=y\",b=\"2\"");
}

// Follows the two token legs: the first sends a callback and has no token, the second sends the
// token and its verifier.
TEST(OAuthLegs, LinesAndHeaderFollowTheLegsRules) {
  // Nonce comes before timestamp here, but after it in OAuthAccessTokenLines. Both are strings, so
  // the compiler does not notice a swap.
  std::vector<std::u16string> first = OAuthRequestTokenLines(u"key", u"abcDEF", u"1798761600", u"https://h/cb?x=1");
  EXPECT_EQ(OAuthJoinParameters(first, u"&", false),
            u"oauth_callback=https%3A%2F%2Fh%2Fcb%3Fx%3D1&oauth_consumer_key=key&oauth_nonce=abcDEF&"
            u"oauth_signature_method=HMAC-SHA1&oauth_timestamp=1798761600&oauth_version=1.0");
  // OAuthSign appends the signature to the lines it is given. The token secret is still empty at
  // this leg, so the key is "secret&".
  OAuthSign(first, u"POST", u"https://h/oauth/request_token", u"secret", u"");
  // Computed from a fresh set of lines, because first now holds the signature, which is not part
  // of what is signed.
  const std::u16string expected = OAuthSignature(
      OAuthSignatureBaseString(u"POST", u"https://h/oauth/request_token",
                               OAuthRequestTokenLines(u"key", u"abcDEF", u"1798761600", u"https://h/cb?x=1")),
      u"secret&");
  EXPECT_EQ(first.back(), u"oauth_signature=" + expected);
  // The header sorts again: the signature was appended last but appears between nonce and
  // signature method.
  EXPECT_EQ(OAuthAuthorizationValue(first),
            u"OAuth oauth_callback=\"https%3A%2F%2Fh%2Fcb%3Fx%3D1\",oauth_consumer_key=\"key\",oauth_nonce=\"abcDEF\","
            u"oauth_signature=\"" + expected + u"\",oauth_signature_method=\"HMAC-SHA1\",oauth_timestamp=\"1798761600\","
            u"oauth_version=\"1.0\"");
  EXPECT_EQ(OAuthJoinParameters(OAuthAccessTokenLines(u"key", u"rt1", u"5", u"nonceX", u"v 1"), u"&", false),
            u"oauth_consumer_key=key&oauth_nonce=nonceX&oauth_signature_method=HMAC-SHA1&oauth_timestamp=5&"
            u"oauth_token=rt1&oauth_verifier=v%201&oauth_version=1.0");
}

// The query parameters have to be the same in three places, or the signature would not match the
// request that is sent.
TEST(OAuthLegs, TimelineRequestCarriesItsQueryInAddressSignatureAndHeader) {
  TSocialSettings settings;
  settings.service1Host = u"127.0.0.1:4433";
  settings.service1ConsumerKey = u"key";
  settings.service1ConsumerSecret = u"secret";
  const TTwitterTimelineRequest withSince =
      BuildTwitterTimelineRequest(settings, u"4211-tok", u"ts", u"103", 100, u"nonceA", u"7");
  EXPECT_EQ(withSince.url, u"https://127.0.0.1:4433/1.1/statuses/home_timeline.json?since_id=103&count=100&include_entities=true");
  // For signing, the query is taken off the address and its parameters join the OAuth lines.
  const std::vector<std::u16string> lines = {u"since_id=103", u"count=100", u"include_entities=true",
                                             u"oauth_consumer_key=key", u"oauth_nonce=nonceA",
                                             u"oauth_signature_method=HMAC-SHA1", u"oauth_timestamp=7",
                                             u"oauth_token=4211-tok", u"oauth_version=1.0"};
  // Once a token exists, its secret follows the ampersand of the key: "secret&ts".
  const std::u16string signature = OAuthSignature(
      OAuthSignatureBaseString(u"GET", u"https://127.0.0.1:4433/1.1/statuses/home_timeline.json", lines), u"secret&ts");
  EXPECT_EQ(withSince.authorization,
            u"OAuth count=\"100\",include_entities=\"true\",oauth_consumer_key=\"key\",oauth_nonce=\"nonceA\","
            u"oauth_signature=\"" + signature + u"\",oauth_signature_method=\"HMAC-SHA1\",oauth_timestamp=\"7\","
            u"oauth_token=\"4211-tok\",oauth_version=\"1.0\",since_id=\"103\"");
  const TTwitterTimelineRequest withoutSince =
      BuildTwitterTimelineRequest(settings, u"4211-tok", u"ts", u"", 100, u"nonceA", u"7");
  // An empty since value drops the parameter altogether instead of sending since_id with nothing
  // after it.
  EXPECT_EQ(withoutSince.url, u"https://127.0.0.1:4433/1.1/statuses/home_timeline.json?count=100&include_entities=true");
  EXPECT_EQ(withoutSince.authorization.find(u"since_id"), std::u16string::npos);
}

// The name must match in full and start the text or follow a separator, so "myoauth_token" does
// not answer for "oauth_token". White space around a value is trimmed, and a name with an empty
// value still counts as found.
TEST(OAuthReplies, ResponseValueReadsFormRepliesAndQueries) {
  struct Case {
    std::u16string reply, name;
    bool found;
    std::u16string value;
  } cases[] = {
      {u"oauth_token=a&oauth_token_secret=b", u"oauth_token", true, u"a"},
      {u"oauth_token=a&oauth_token_secret=b", u"oauth_token_secret", true, u"b"},
      {u"x=1&oauth_callback_confirmed= true \r\n", u"oauth_callback_confirmed", true, u"true"},
      {u"https://h/cb?oauth_token=q&oauth_verifier=v", u"oauth_token", true, u"q"},
      {u"myoauth_token=a", u"oauth_token", false, u""},
      {u"oauth_token=", u"oauth_token", true, u""},
  };
  for (const Case& c : cases) {
    // The value is compared only when the name was found; what a miss leaves in it is not fixed
    // here.
    std::u16string value = u"unchanged";
    EXPECT_EQ(OAuthResponseValue(c.reply, c.name, value), c.found) << tw::Utf16ToUtf8(c.reply);
    if (c.found) {
      EXPECT_EQ(value, c.value) << tw::Utf16ToUtf8(c.reply);
    }
  }
}

// Address and parameter names are compared with regard to case. The result is true only with a
// token, yet a verifier that stands alone is still handed out, so callers must go by the result
// and not by the strings.
TEST(OAuthReplies, CallbackRedirectIsReadOnlyAtTheCallbackPage) {
  struct Case {
    std::u16string address, callback;
    bool found;
    std::u16string token, verifier;
  } cases[] = {
      {u"https://cb/done?oauth_token=t&oauth_verifier=v", u"https://cb/done", true, u"t", u"v"},
      // A fragment stays in the last value read.
      {u"https://cb/done?oauth_token=t&oauth_verifier=v#top", u"https://cb/done", true, u"t", u"v#top"},
      {u"https://cb/done?oauth_verifier=v", u"https://cb/done", false, u"", u"v"},
      {u"https://cb/Done?oauth_token=t", u"https://cb/done", false, u"", u""},
      {u"https://cb/done", u"https://cb/done", false, u"", u""},
      {u"https://cb/done?OAuth_Token=t", u"https://cb/done", false, u"", u""},
      // Without a callback every address would match, the authorise page's own among them.
      {u"https://api/oauth/authorize?oauth_token=rt", u"", false, u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string token, verifier;
    EXPECT_EQ(ParseOAuthCallback(c.address, c.callback, token, verifier), c.found) << tw::Utf16ToUtf8(c.address);
    EXPECT_EQ(token, c.token) << tw::Utf16ToUtf8(c.address);
    EXPECT_EQ(verifier, c.verifier) << tw::Utf16ToUtf8(c.address);
  }
}

// The redirect address must open the text and be followed directly by the fragment, so the dialog
// page that merely carries it in its query does not count. The first access_token wins, and its
// value is returned without decoding: "abc%2B" stays as it is.
TEST(OAuthReplies, FragmentTokenIsReadAfterTheRedirectAddress) {
  const std::u16string redirect = u"https://w/connect/login_success.html";
  struct Case {
    std::u16string address;
    bool found;
    std::u16string token;
  } cases[] = {
      {redirect + u"#access_token=abc&expires_in=5", true, u"abc"},
      {redirect + u"#expires_in=5&access_token=abc%2B&access_token=second", true, u"abc%2B"},
      {redirect + u"?x=1#access_token=abc", false, u""},
      {redirect + u"#error=access_denied", false, u""},
      {u"https://w/dialog/oauth?redirect_uri=" + redirect + u"#access_token=abc", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string token;
    EXPECT_EQ(ParseFacebookTokenFragment(c.address, redirect, token), c.found) << tw::Utf16ToUtf8(c.address);
    // Checked for misses too: the token must then be empty.
    EXPECT_EQ(token, c.token);
  }
}

}  // namespace
