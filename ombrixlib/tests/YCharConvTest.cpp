/*
 * Checks conversions between UTF-16, the ANSI code page, UTF-8, EUC-JP and form encoding, running
 * the typed tests once for each of the two converter classes. A result is a pointer into storage
 * the converter manages, so the tests compare or copy it before converting again. Expected ANSI
 * bytes are those of code page 932, except where a test sets another.
 */
#include "ombrixlib/YCharConv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/ScopedAnsiCodePage.h"

namespace {

// Takes an explicit count so that zero bytes survive and a count of 0 gives an empty vector.
std::vector<BYTE> Bytes(const char* data, int count) {
  return std::vector<BYTE>(reinterpret_cast<const BYTE*>(data), reinterpret_cast<const BYTE*>(data) + count);
}

template <class Converter>
class CharConvTest : public ::testing::Test {};

using Converters = ::testing::Types<YCharConv, YyxThreadSafe::CharConv>;
TYPED_TEST_SUITE(CharConvTest, Converters);

TYPED_TEST(CharConvTest, ConvertsBetweenUtf16AnsiAndUtf8) {
  TypeParam conv;
  EXPECT_EQ(std::string(conv.w2a(u"A\u3042")), "A\x82\xA0");  // CP932
  EXPECT_EQ(std::u16string(conv.a2t("\x82\xA0z")), u"\u3042z");
  int count = -1;
  EXPECT_EQ(std::string(conv.t2utf8(u"\u00E9", &count)), "\xC3\xA9");
  // The count includes the terminator: two bytes for the letter and one zero.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::u16string(conv.utf82t("\xE3\x81\x82")), u"\u3042");
  EXPECT_EQ(std::u16string(conv.t2ole(u"copy")), u"copy");
}

TYPED_TEST(CharConvTest, EmptyTextToUtf8IsOneTerminatorByte) {
  TypeParam conv;
  int count = 0;
  const char* utf8 = conv.t2utf8(u"", &count);
  ASSERT_NE(utf8, nullptr);
  EXPECT_EQ(utf8[0], 0);
  EXPECT_EQ(count, 1);
}

TYPED_TEST(CharConvTest, EucJpIsMadeFromShiftJisBytes) {
  TypeParam conv;
  struct Case {
    const char16_t* text;
    std::vector<BYTE> euc;
  } cases[] = {
      {u"A\uFF21", {0x41, 0xA3, 0xC1}},   // full-width A
      {u"\uFF71", {0x8E, 0xB1}},          // half-width katakana a
      {u"\u6F22\u5B57", {0xB4, 0xC1, 0xBB, 0xFA}},  // a lead byte of 0xE0 and up, and a trail above 0x9E
      {u"", {}},
  };
  for (const Case& c : cases) {
    // Unlike t2utf8, t2euc leaves the terminator out of the count, so empty text gives 0.
    // Full-width A is 0x82 0x60 in Shift-JIS: (0x82 - 0x81) * 2 + 0xA1 = 0xA3 and 0x60 - 0x40 +
    // 0xA1 = 0xC1.
    int count = -1;
    const char* euc = conv.t2euc(c.text, &count);
    ASSERT_NE(euc, nullptr);
    EXPECT_EQ(Bytes(euc, count), c.euc);
  }
}

TYPED_TEST(CharConvTest, EucJpOutsideCodePage932PassesBytesUnchanged) {
  // Must be in force during the conversion; under 932 the byte 0xB1 would gain a 0x8E in front.
  tw::testing::ScopedAnsiCodePage ansi(1252);
  TypeParam conv;
  int count = 0;
  const char* euc = conv.t2euc(u"a\u00B1", &count);  // 0xB1 is no katakana here
  EXPECT_EQ(Bytes(euc, count), (std::vector<BYTE>{0x61, 0xB1}));
}

TYPED_TEST(CharConvTest, EucJpIsNeverDecoded) {
  TypeParam conv;
  // Gives the converter a result to hold, so the null below shows that the old one is not
  // returned.
  conv.w2t(u"held");
  EXPECT_EQ(conv.euc2t("\xA4\xA2"), nullptr);
}

TYPED_TEST(CharConvTest, FormEncodesBytes) {
  TypeParam conv;
  // The bytes are a std::string because its length lets a lone zero byte through as input.
  struct Case {
    std::string bytes;
    const char16_t* encoded;
  } cases[] = {
      {"a b&c", u"a+b%26c"},
      {"\xE3", u"%E3"},
      {"AZaz09*-._", u"AZaz09*-._"},
      {"%~/\n", u"%25%7E%2F%0A"},
      {std::string("\0", 1), u"%00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(conv.b2urlenc(reinterpret_cast<const BYTE*>(c.bytes.data()), int(c.bytes.size()))),
              c.encoded);
  EXPECT_EQ(std::u16string(conv.b2urlenc(reinterpret_cast<const BYTE*>("x"), 0)), u"");
  // A zero or negative length gives empty text, not null.
  EXPECT_EQ(std::u16string(conv.b2urlenc(reinterpret_cast<const BYTE*>("x"), -4)), u"");
}

TYPED_TEST(CharConvTest, FormEncodingMayReadTheConvertersOwnResult) {
  TypeParam conv;
  int count = 0;
  const char* utf8 = conv.t2utf8(u"\u3042 b", &count);
  // The input lies in the converter's current result, so that block must not be given back before
  // it has been read. count - 1 drops the terminator, which would otherwise appear as %00.
  EXPECT_EQ(std::u16string(conv.b2urlenc(reinterpret_cast<const BYTE*>(utf8), count - 1)), u"%E3%81%82+b");
}

TEST(YCharConvPoolTest, EachConversionReplacesTheLastResultInThePool) {
  YCharConv conv;
  WCHAR* first = conv.t2w(u"one");
  WCHAR* second = conv.t2w(u"two");
  // The first result's block was given back and handed out again: the first pointer is stale.
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::u16string(second), u"two");
  YCharConv other;
  // conv still holds its block, so another converter must get a different one.
  EXPECT_NE(other.t2w(u"three"), second);
}

}  // namespace
