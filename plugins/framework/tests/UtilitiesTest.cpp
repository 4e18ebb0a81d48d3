/*
 * Checks the free helper functions: text cleaning, quoting and escaping, easing curves, object
 * identity, media kinds, the system language and the modifier keys for opening links. Nearly all
 * of them are pure calculations, so the tests are tables of input and expected result that run in
 * one loop. Only the system language test changes a setting, inside a scoped object.
 */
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
  // Dequote trims outer blanks first and removes quotes only as a pair: an opening quote without
  // its partner stays, yet a text that is just one quote becomes empty. Ideographic spaces become
  // plain blanks outside double quotes and are kept between them. In a file name the blank is
  // dropped, while the colon becomes an underscore.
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
  // Kind 0 is the fifth power, 0.5^5 = 0.03125, and kind 1 its mirror, 1 - 0.03125. Kind 2 joins
  // both halves: 16 * 0.25^5 = 0.015625 at a quarter, and 1 minus that at three quarters. An
  // unknown kind such as 7 gives 0.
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
  // Both dictionaries are empty and so equal in content, but they are two objects.
  EXPECT_FALSE(IsSameObject(a, static_cast<YzIStringDictionary*>(other.Get())));
}

}  // namespace

TEST(MediaKind, AnExtensionGivesTheSystemsPerceivedTypeInAnyLetterCase) {
  // An unknown extension and an empty one both give an empty kind rather than an error.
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
  // 0x0411 is 4 * 256 + 17 = 1041; the same digits read as decimal would give 411.
  EXPECT_EQ(GetSystemLanguageId(), 1041);
}

TEST(Utilities, ScriptEscapingLeavesNothingThatEndsOrExtendsALiteral) {
  // Besides quotes, backslashes and control characters, the line separators U+2028 and U+2029 are
  // escaped, and the slash of a closing tag, so the text can neither end the literal nor the
  // script element around it. The text with a zero character is built with its length, because
  // otherwise it would stop after the a.
  struct Case {
    std::u16string text;
    std::u16string escaped;
  } cases[] = {
      {u"plain text \u3042", u"plain text \u3042"},
      {u"\"", u"\\\""},
      {u"\\", u"\\\\"},
      {u"\n\r\t", u"\\n\\r\\t"},
      {u"'", u"\\u0027"},
      {u"\x01\x19", u"\\u0001\\u0019"},
      {std::u16string(u"a\0b", 3), u"a\\u0000b"},
      {u"\x1A\x1B\x1F", u"\\u001a\\u001b\\u001f"},
      {u"\u2028\u2029", u"\\u2028\\u2029"},
      {u"</script>", u"<\\/script>"},
      {u"a\"b'c\\d\te\x1B", u"a\\\"b\\u0027c\\\\d\\te\\u001b"},
      {u"x'); alert(1); ('", u"x\\u0027); alert(1); (\\u0027"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeForScriptString(c.text), c.escaped) << tw::Utf16ToUtf8(c.text);
}

TEST(Utilities, CommandValuesCarryNoCharacterThatEndsTheValueOrTheCommand) {
  EXPECT_EQ(EscapeForEventCommand(u"engine's \"name\"\\"), u"engine\\u0027s \\u0022name\\u0022\\u005C");
  EXPECT_EQ(EscapeForEventCommand(u"tab\tand\x7F"), u"tab\\u0009and\\u007F");
  EXPECT_EQ(EscapeForEventCommand(u"{GUID-1234} \u3042"), u"{GUID-1234} \u3042");
}

TEST(Utilities, ShiftOrCtrlAloneOpensInANewTabAndBothTogetherChangeNothing) {
  // Exactly one modifier turns the flag on. With none or both it keeps its value, so true stays
  // true in the last row.
  struct Case {
    bool newTab, shift, ctrl, opened;
  } cases[] = {{false, false, false, false}, {false, true, false, true}, {false, false, true, true},
               {false, true, true, false},   {true, false, false, true},  {true, true, true, true}};
  for (const Case& c : cases) {
    // The function changes its first argument in place; working on a copy keeps the case intact
    // for the failure message.
    bool newTab = c.newTab;
    ApplyOpenModifierKeys(newTab, true, c.shift, c.ctrl);
    EXPECT_EQ(newTab, c.opened) << c.newTab << c.shift << c.ctrl;
  }
}
