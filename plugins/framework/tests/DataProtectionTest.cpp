// Protected secrets round trip for the current user, in the plug-ins' own form and in the two
// forms the core protects with; Base64 reads RFC 4648 and refuses what is not Base64.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core_library/StringEncoding.h"
#include "framework/DataProtection.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

TEST(DataProtection, TheModulesOwnFormRoundTripsAlsoWithLineBreaks) {
  tw::testing::ScopedPlatformRoot root;
  const std::u16string secret = u"pa\u00df w\u00f6rd \U0001F511";
  const std::u16string stored = ProtectString(secret);
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.find(u'\n'), std::u16string::npos);
  EXPECT_EQ(UnprotectString(stored), secret);
  std::u16string broken = stored;
  for (std::size_t at = 64; at < broken.size(); at += 66) broken.insert(at, u"\r\n");
  EXPECT_EQ(UnprotectString(broken), secret);
  EXPECT_EQ(UnprotectBytes(stored).size(), secret.size() * 2);
  EXPECT_EQ(UnprotectString(u"not base64 at all!"), u"");
  EXPECT_EQ(UnprotectString(u"QUJDRA=="), u"");  // Base64, but no protected blob
}

// The account password as the bookmark store keeps it: both of the core's forms read back
// exactly as the core's own reader reads them.
TEST(DataProtection, TheCoresFormsReadAsTheCoreReadsThem) {
  tw::testing::ScopedPlatformRoot root;
  for (const std::u16string& text : {std::u16string(u"plain-ascii"), std::u16string(u"\u65e5\u672c\u8a9e"),
                                     std::u16string(u"\U0001F511 key"), std::u16string(u"\u00e9t\u00e9")}) {
    const std::u16string stored = ProtectTextToBase64(text);
    ASSERT_FALSE(stored.empty()) << tw::Utf16ToUtf8(text);
    EXPECT_EQ(UnprotectCoreText(stored), UnprotectBase64Text(stored)) << tw::Utf16ToUtf8(text);
    EXPECT_EQ(UnprotectCoreText(stored), text) << tw::Utf16ToUtf8(text);
  }
  EXPECT_EQ(UnprotectCoreText(u"%%%"), u"");
}

TEST(Base64, RfcVectorsDecodeAndInvalidTextIsRefused) {
  struct Case {
    std::u16string text;
    std::optional<std::string> bytes;
  } cases[] = {
      {u"", std::string()},          {u"Zg==", std::string("f")},       {u"Zm8=", std::string("fo")},
      {u"Zm9v", std::string("foo")}, {u"Zm9vYg==", std::string("foob")}, {u"Zm9vYmE=", std::string("fooba")},
      {u"Zm9vYmFy", std::string("foobar")}, {u" Zm9v\r\nYmFy\t", std::string("foobar")},
      {u"Zm9vY", std::nullopt},      {u"Zm9v!mFy", std::nullopt},       {u"Zg=a", std::nullopt},
      {u"Zg==Zg==", std::nullopt},   {u"Z===", std::nullopt},           {u"Zm9v\u00e9", std::nullopt},
      {u"=", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Base64DecodeToBytes(c.text), c.bytes) << tw::Utf16ToUtf8(c.text);

  EXPECT_EQ(DecodeDataUri(u"data:image/png;base64,Zm9v"), "foo");
  EXPECT_EQ(DecodeDataUri(u"DATA:image/png;BASE64,Zm9v"), "foo");
  EXPECT_EQ(DecodeDataUri(u"data:image/png,Zm9v"), "");
  EXPECT_EQ(DecodeDataUri(u"data:text/plain;charset=utf-8;base64,Zm9v"), "");
  EXPECT_EQ(DecodeDataUri(u"data:image/png;base64,Zm9v!"), "");
}

}  // namespace
