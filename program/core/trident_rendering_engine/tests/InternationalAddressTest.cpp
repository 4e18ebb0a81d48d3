// International addresses: RFC 3492's samples through the encoder, and the conversion of what a
// user types or a page opens, host by host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InternationalAddress.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace {

// The encoder takes a count and a pointer to whole code points, so each element is one character,
// even beyond the 16-bit range.
std::vector<char32_t> Points(const std::u32string& text) { return std::vector<char32_t>(text.begin(), text.end()); }

TEST(InternationalAddressTest, ThePunycodeEncoderGivesRfc3492sSamples) {
  // The ASCII characters come first in the output, then a "-" and the encoded rest. Text that is
  // all ASCII still gets the "-", so "-> $1.00 <-" ends in two.
  struct Sample {
    std::u32string input;
    const char* output;
  } samples[] = {
      {U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
       "egbpdaj6bu4bxfgehfvwxn"},
      {U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
      {U"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587", "ihqwctvzc91f659drss3x8bo0yb"},
      {U"\u306A\u305C\u307F\u3093\u306A\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u3066\u304F\u308C\u306A\u3044\u306E\u304B",
       "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
      {U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
      {U"\u5B89\u5BA4\u5948\u7F8E\u6075-with-SUPER-MONKEYS", "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
      {U"Hello-Another-Way-\u305D\u308C\u305E\u308C\u306E\u5834\u6240", "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
      {U"\u3072\u3068\u3064\u5C4B\u6839\u306E\u4E0B2", "2-u9tlzr9756bt3uc0v"},
      {U"\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067", "d9juau41awczczp"},
      {U"-> $1.00 <-", "-> $1.00 <--"},
  };
  for (const Sample& sample : samples) {
    const std::vector<char32_t> input = Points(sample.input);
    // The samples' case flags mark their capitals.
    std::vector<unsigned char> upper;
    // One flag for each code point, in step with the input. For the sample starting with "3", a
    // Chinese character and "B", the flags begin 0, 0, 1, and the "B" stays a capital.
    for (char32_t c : input) upper.push_back(c >= U'A' && c <= U'Z');
    char output[256] = {};
    // Holds the room available before the call and the number of characters written after it, so
    // it is set afresh for each sample and bounds the string compared below.
    std::size_t length = sizeof(output);
    ASSERT_EQ(kPunycodeSuccess, EncodePunycode(input.size(), input.data(), upper.data(), &length, output));
    EXPECT_EQ(sample.output, std::string(output, length));
  }
  // All flags clear: letters come out in lower case; and a full output is refused.
  const std::vector<char32_t> hello = Points(U"Hello-\u305D\u308C");
  const std::vector<unsigned char> clear(hello.size(), 0);
  char output[64] = {};
  std::size_t length = sizeof(output);
  ASSERT_EQ(kPunycodeSuccess, EncodePunycode(hello.size(), hello.data(), clear.data(), &length, output));
  // Seven characters: "hello-" with its own hyphen, then the separator before the encoded part.
  EXPECT_EQ("hello--", std::string(output, 7));
  // Set again because the call above overwrote it. Four characters cannot even hold "hello".
  length = 4;
  EXPECT_EQ(kPunycodeBigOutput, EncodePunycode(hello.size(), hello.data(), clear.data(), &length, output));
}

TEST(InternationalAddressTest, AddressesAreConvertedHostByHost) {
  struct Case {
    std::u16string address;
    // True only when a host changed. The output may be filled even when this is false, as in the
    // case where only the path is narrowed, so callers must go by the answer and not by the
    // output.
    bool answer;
    std::u16string converted;  // what the output holds afterwards; empty: untouched
  } cases[] = {
      {u"http://日本語.jp/カタカナ", true, u"http://xn--wgv71a119e.jp/カタカナ"},
      {u"日本語。jp", true, u"http://xn--wgv71a119e.jp"},
      {u"ｅｘａｍｐｌｅ．ｃｏｍ", true, u"http://example.com"},
      // Only the path changes: the hosts are the same, so the caller keeps its address.
      {u"http://example.com/ｐａｔｈ", false, u"http://example.com/path"},
      {u"日本語", false, u""},
      {u"http://日本\\語.jp", false, u""},
      {u"mailto:名前@example.jp", false, u""},
      {u"http://ＡＢＣ日本.jp/", true, u"http://xn--abc-v08fl0d.jp/"},
      {u"http://ｶﾞ.jp/", true, u"http://xn--mck.jp/"},
      // Hosts in scripts the ANSI code page lacks keep every character.
      {u"http://한국.kr/", true, u"http://xn--3e0b707e.kr/"},
      {u"http://\U0001F600.jp/", true, u"http://xn--e28h.jp/"},
      {u"http://example.jp/", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string converted;
    int errors = 0;
    EXPECT_EQ(c.answer, ConvertInternationalAddress(c.address, converted, [&] { ++errors; })) << tw::Utf16ToUtf8(c.address);
    EXPECT_EQ(c.converted, converted) << tw::Utf16ToUtf8(c.address);
    EXPECT_EQ(0, errors);
  }
}

TEST(InternationalAddressTest, ALabelTooLongToEncodeIsReportedOnceAndTheAddressKept) {
  std::u16string label;
  // Cycles through seven neighbouring characters from U+4E00 to U+4E06 to make one label of 2100.
  for (int i = 0; i < 2100; ++i) label += char16_t(0x4E00 + i % 7);
  std::u16string converted = u"kept";
  int errors = 0;
  EXPECT_FALSE(ConvertInternationalAddress(u"http://" + label + u".jp/", converted, [&] { ++errors; }));
  EXPECT_EQ(1, errors);
  // The output had a value beforehand, which shows that a failed conversion does not write to it.
  EXPECT_EQ(u"kept", converted);
}

TEST(InternationalAddressTest, WidthsAreNormalisedLosslessly) {
  // Voiced kana grow from one character to two here, as "ガ" becomes "ｶﾞ", so the result can be
  // longer than the input. Hangul has no narrow form in this conversion and passes through.
  EXPECT_EQ(u"ABC 123ｶﾞｷﾞﾊﾟ한국", ConvertToHalfWidth(u"ＡＢＣ　１２３ガギパ한국"));
  // The opposite direction joins a kana and its voicing mark into one character and leaves ASCII
  // as it is.
  EXPECT_EQ(u"ABCガギパヴ한국ー", ConvertKanaToFullWidth(u"ABCｶﾞｷﾞﾊﾟｳﾞ한국ｰ"));
  EXPECT_EQ(u"アー。", ConvertKanaToFullWidth(u"ｱｰ｡"));
}

}  // namespace
