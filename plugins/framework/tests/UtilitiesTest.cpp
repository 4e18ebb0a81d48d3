#include <gtest/gtest.h>

#include <string>

#include "core_library/ValueObjects.h"
#include "framework/Utilities.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/utf16.h"

namespace {

TEST(Utilities, TextsAreCleanedQuotedAndEscaped) {
  struct Case {
    std::u16string got, expected;
  };
  const Case cases[] = {
      {MakeSafeFileName(u"a b:c\t*?\"<>|\r\n/\\"), u"ab_c__________"},
      {Dequote(u"\"", u'"'), u""},
      {Dequote(u"  \"quoted\"  ", u'"'), u"quoted"},
      {Dequote(u" \"open only ", u'"'), u"\"open only"},
      {EscapeChar(u"a'b'", u'\'', u'\\'), u"a\\'b\\'"},
      {EscapeDoubleQuotes(u"say \"hi\""), u"say \\\"hi\\\""},
      {ReplaceIdeographicSpaces(u"a\u3000\"b\u3000c\"\u3000d"), u"a \"b\u3000c\" d"},
      {IfThenStr(false, u"yes", u"no"), u"no"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Utilities, QuintEaseFollowsItsCurves) {
  struct Case {
    int kind;
    float time, expected;
  };
  for (const Case& c : {Case{0, 0.5f, 0.03125f}, Case{1, 0.5f, 0.96875f}, Case{2, 0.25f, 0.015625f},
                        Case{2, 0.75f, 0.984375f}, Case{7, 0.5f, 0.0f}})
    EXPECT_FLOAT_EQ(QuintEase(c.kind, c.time, 0, 1, 1), c.expected) << c.kind << " at " << c.time;
}

TEST(Utilities, SameObjectIsDecidedByIdentity) {
  auto dictionary = YziStringDictionary::Create();
  auto other = YziStringDictionary::Create();
  IUnknown* a = static_cast<YzIStringDictionary*>(dictionary.Get());
  EXPECT_TRUE(IsSameObject(a, a));
  EXPECT_TRUE(IsSameObject(nullptr, nullptr));
  EXPECT_FALSE(IsSameObject(nullptr, a));
  EXPECT_FALSE(IsSameObject(a, static_cast<YzIStringDictionary*>(other.Get())));
}

}  // namespace

TEST(MediaKind, AnExtensionGivesTheSystemsPerceivedTypeInAnyLetterCase) {
  struct Case {
    const char16_t* extension;
    const char16_t* kind;
  } cases[] = {{u".PNG", u"image"}, {u".png", u"image"}, {u".Mp3", u"audio"}, {u".mpeg", u"video"},
               {u".txt", u"text"},  {u".qqq", u""},      {u"", u""}};
  for (const Case& c : cases) EXPECT_EQ(GetMediaKindOfExtension(c.extension), c.kind) << tw::Utf16ToUtf8(c.extension);
}

TEST(SystemLanguage, TheSystemLocalesLanguageIsReadAsHexadecimal) {
  tw::testing::ScopedSystemSettings settings;
  settings->systemLangId = 0x0411;
  settings.Apply();
  EXPECT_EQ(GetSystemLanguageId(), 1041);
}
