/*
 * Checks percent-escaping of whole addresses and of single values, and the decoding that reverses
 * it, through tables of input and expected text.
 */
#include <gtest/gtest.h>

#include <string>

#include "core_library/UrlEscaping.h"
#include "platform/utf16.h"

namespace {

// Escaping works on UTF-8 bytes and writes lower-case hex, so U+3042 becomes %e3%81%82. It ends at
// the first "?" or "#": in "a b/c?d e" only the first space changes. A NUL ends the text.
TEST(EscapeUrlText, EscapesUnsafeBytesUpToTheQueryOrFragment) {
  const struct {
    std::u16string text;
    std::u16string escaped;
  } cases[] = {
      {u"", u""},
      {u"a b/c?d e", u"a%20b/c?d e"},
      {u"%", u"%25"},
      {u"\u3042", u"%e3%81%82"},
      {u"x#y z", u"x#y z"},
      {u"safe!'()*-._~:/AZaz09", u"safe!'()*-._~:/AZaz09"},
      {u"\"`$&+,;<=>@[\\]^{|}", u"%22%60%24%26%2b%2c%3b%3c%3d%3e%40%5b%5c%5d%5e%7b%7c%7d"},
      {u"\x01\x1f\x7f", u"%01%1f%7f"},
      {u"Section-key name", u"Section-key%20name"},
      {std::u16string(u"a\0b", 3), u"a"},
      {std::u16string(3000, u' '), [] {
         std::u16string all;
         for (int i = 0; i < 3000; ++i) all += u"%20";
         return all;
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeUrlText(c.text), c.escaped) << tw::Utf16ToUtf8(c.text);
}

// A value put into an address escapes '?' and '#' too, and otherwise exactly what the address
// escaper does.
TEST(EscapeUrlComponent, EscapesTheQueryAndFragmentMarksLikeEveryOtherUnsafeByte) {
  EXPECT_EQ(EscapeUrlComponent(u"C# x"), u"C%23%20x");
  EXPECT_EQ(EscapeUrlComponent(u"a?b&c=d"), u"a%3fb%26c%3dd");
  EXPECT_EQ(EscapeUrlComponent(u"\"quoted\" title"), u"%22quoted%22%20title");
  EXPECT_EQ(EscapeUrlComponent(std::u16string(u"a\0b", 3)), u"a");
  for (const std::u16string text : {u"", u"safe!'()*-._~:/AZaz09", u"\"`$&+,;<=>@[\\]^{|}% \u3042\x01\x7f"})
    EXPECT_EQ(EscapeUrlComponent(text), EscapeUrlText(text)) << tw::Utf16ToUtf8(text);
}

// Decoding is all or nothing: "%41%" stays whole because its last escape is incomplete, though %41
// alone is valid. An encoded NUL also leaves the text unchanged, and "+" is not read as a space.
TEST(UnescapeUrlText, DecodesEscapesOrGivesTheTextBackUnchanged) {
  const struct {
    const char16_t* text;
    const char16_t* unescaped;
  } cases[] = {
      {u"%E3%81%82", u"\u3042"},
      {u"%e3%81%82", u"\u3042"},
      {u"a%20b+c", u"a b+c"},
      {u"plain", u"plain"},
      {u"", u""},
      {u"ends in %", u"ends in %"},
      {u"%4", u"%4"},
      {u"%zz", u"%zz"},
      {u"a%00b", u"a%00b"},
      {u"%41%", u"%41%"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnescapeUrlText(c.text), c.unescaped) << tw::Utf16ToUtf8(c.text);
}

// A literal percent sign is the delicate case: "100%" is escaped to "100%25" and decodes back to
// "100%".
TEST(UrlEscaping, KeyNamesSurviveTheRoundTrip) {
  for (const char16_t* name : {u"home", u"a b=c;d", u"\u65e5\u672c", u"100%", u"x[1]"}) {
    EXPECT_EQ(UnescapeUrlText(EscapeUrlText(name)), name) << tw::Utf16ToUtf8(name);
  }
}

}  // namespace
