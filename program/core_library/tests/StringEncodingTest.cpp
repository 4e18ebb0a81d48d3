#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ValueTestSupport.h"
#include "core_library/MultiLanguage.h"
#include "core_library/StaticPatterns.h"
#include "core_library/StringEncoding.h"
#include "platform/crypt.h"
#include "platform/testing/ScopedAnsiCodePage.h"
#include "platform/utf16.h"

namespace {

std::string Fixture(const char* name) {
  std::ifstream file(std::string(CORE_LIBRARY_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

const std::u16string kJapaneseText =
    u"日本語の文章です。これは文字コードの判定を確かめるための短い文書で、漢字とひらがなとカタカナを含みます。"
    u"東京都の天気は晴れです。";

// Pins the C library's zone for one test and restores it afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old, hadPrevious_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadPrevious_) setenv("TZ", previous_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string previous_;
  bool hadPrevious_ = false;
};

SYSTEMTIME Time(WORD year, WORD month, WORD dayOfWeek, WORD day, WORD hour, WORD minute) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDayOfWeek = dayOfWeek;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = 7;
  return time;
}

TEST(StringEncoding, CharacterSetConversionsAndByteOrderMark) {
  EXPECT_EQ(Utf8ToWide(nullptr), u"");
  EXPECT_EQ(Utf8ToWide(""), u"");
  EXPECT_EQ(Utf8ToWide("a\xE3\x81\x82"), u"a\u3042");
  EXPECT_EQ(WideToUtf8(u"a\u3042"), "a\xE3\x81\x82");
  EXPECT_EQ(AnsiToWide("\x82\xA0"), u"\u3042");  // CP932
  EXPECT_EQ(NarrowStringWithoutBom("\xEF\xBB\xBF" "abc"), "abc");
  EXPECT_EQ(NarrowStringWithoutBom("\xEF\xBB"), "\xEF\xBB");
  EXPECT_EQ(NarrowStringWithoutBom(nullptr), "");
}

TEST(StringEncoding, ScriptEscapingLeavesNothingThatEndsOrExtendsALiteral) {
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeScriptString(c.text), c.escaped) << tw::Utf16ToUtf8(c.text);
    // The pointer form ends at a NUL.
    if (c.text.find(u'\0') == std::u16string::npos) {
      EXPECT_EQ(EscapeScriptText(c.text.c_str()), c.escaped);
    }
  }
}

TEST(StringEncoding, PercentDecodingInTheAnsiCodePage) {
  EXPECT_EQ(Std(PercentDecodeAnsi(u"%82%A0b%20c")), u"\u3042b c");
  for (const char16_t* malformed : {u"a%", u"a%4", u"%zz"}) EXPECT_EQ(Std(PercentDecodeAnsi(malformed)), malformed);
  EXPECT_EQ(Std(PercentDecodeAnsi(nullptr)), u"");
}

TEST(StringEncoding, QueryStringsSkipPairsWithAnEmptyPart) {
  ComPtr<YziStringDictionary> dictionary = YziStringDictionary::Create();
  dictionary->SetValue(u"a b", u"1&2");
  dictionary->SetValue(u"empty", u"");
  dictionary->SetValue(u"z", u"\u3042");
  EXPECT_EQ(Std(StringDictionaryToQueryString(dictionary.Get())), u"a%20b=1%262&z=%e3%81%82");
  dictionary.Reset();
  EXPECT_EQ(Std(StringDictionaryToQueryString(nullptr)), u"");
}

TEST(StringEncoding, RegularExpressionHelpers) {
  std::vector<std::u16string> groups{u"kept"};
  MatchRegexGroups(u"version 11,0.9600.1", u"(\\d+)[\\.,](\\d+)[\\.,](\\d+)[\\.,](\\d+)(x)?", groups);
  EXPECT_EQ(groups, (std::vector<std::u16string>{u"kept", u"11", u"0", u"9600", u"1", u""}));
  MatchRegexGroups(u"none", u"(\\d+)", groups);
  EXPECT_EQ(groups.size(), 6u);

  std::vector<std::u16string> pieces{u"old"};
  SplitByRegex(u"", u",", pieces);
  EXPECT_EQ(pieces, std::vector<std::u16string>{u""});
  SplitByRegex(u",a,,b", u",", pieces);
  EXPECT_EQ(pieces, (std::vector<std::u16string>{u"", u"a", u"", u"b"}));
  EXPECT_THROW(SplitByRegex(u"x", u"(", pieces), std::exception);

  const std::u16string filled =
      ReplaceRegexMatches(u"Hi {$name}, {$J:who}!", EventPlaceholderPattern(), [](const U16StringMatch& match) {
        return u"<" + std::u16string(match[1].first, match[1].second) + u":" +
               std::u16string(match[2].first, match[2].second) + u">";
      });
  EXPECT_EQ(filled, u"Hi <:name>, <J:who>!");
  EXPECT_EQ(RegexReplaceWith(u"no match", EventPlaceholderPattern(), nullptr), u"no match");
}

TEST(StringEncoding, SplittingJoiningAndStripping) {
  std::vector<CStringW> pieces;
  SplitString(u",a,,b,", u",", pieces);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(Std(JoinCStrings(pieces, u"|")), u"|a||b");
  SplitString(u"", u",", pieces);
  EXPECT_TRUE(pieces.empty());
  SplitString(u"a,b", u"", pieces);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(JoinStrings({}, u","), u"");
  EXPECT_EQ(JoinStrings({u"a", u"b"}, u", "), u"a, b");

  std::u16string rest = u"untouched";
  EXPECT_FALSE(StripPrefix(u"abc", u"B", rest));
  EXPECT_EQ(rest, u"untouched");
  EXPECT_TRUE(StripPrefix(u"abc", u"ab", rest));
  EXPECT_EQ(rest, u"c");
  EXPECT_TRUE(StripSuffix(u"abc", u"", rest));
  EXPECT_EQ(rest, u"abc");
  EXPECT_FALSE(StripSuffix(u"c", u"abc", rest));
  EXPECT_EQ(Std(FormatString(u"%s=%d", u"n", 4)), u"n=4");
}

TEST(StringEncoding, RectanglesAndPointsAreFoundInsideLongerTexts) {
  const RECT rect = ParseRectText(u"x=1,2.7,-3,4;");
  EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}), std::vector<LONG>({1, 2, -3, 4}));
  const RECT none = ParseRectText(u"1,2,3");
  EXPECT_EQ(std::vector<LONG>({none.left, none.top, none.right, none.bottom}), std::vector<LONG>({0, 0, 0, 0}));
  const PointValue point = ParsePointText(u"at -,5");
  EXPECT_EQ(point.x, 0);
  EXPECT_EQ(point.y, 5);
}

TEST(StringEncoding, Rfc822DatesCarryTheOffsetInForceAtThatTime) {
  struct Case {
    const char* zone;
    SYSTEMTIME time;
    const char16_t* text;
  } cases[] = {
      {"JST-9", Time(2024, 1, 2, 2, 3, 4), u"Tue, 02 Jan 2024 03:04:07 +0900"},
      {"IST-5:30", Time(2024, 7, 1, 1, 12, 0), u"Mon, 01 Jul 2024 12:00:07 +0530"},
      {"NST3:30", Time(2024, 7, 1, 1, 12, 0), u"Mon, 01 Jul 2024 12:00:07 -0330"},
      // New York changes to daylight saving time at 2:00 on 10 March 2024 and back at 2:00 on
      // 3 November.
      {"EST5EDT,M3.2.0,M11.1.0", Time(2024, 3, 0, 10, 1, 30), u"Sun, 10 Mar 2024 01:30:07 -0500"},
      {"EST5EDT,M3.2.0,M11.1.0", Time(2024, 3, 0, 10, 3, 30), u"Sun, 10 Mar 2024 03:30:07 -0400"},
      {"EST5EDT,M3.2.0,M11.1.0", Time(2024, 7, 4, 4, 9, 0), u"Thu, 04 Jul 2024 09:00:07 -0400"},
      {"EST5EDT,M3.2.0,M11.1.0", Time(2024, 12, 3, 25, 9, 0), u"Wed, 25 Dec 2024 09:00:07 -0500"},
  };
  for (const Case& c : cases) {
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(FormatRfc822DateTime(c.time), c.text) << c.zone;
  }
}

TEST(StringEncoding, InternetTimesBecomeLocalTimes) {
  ScopedTimeZone zone("JST-9");
  const SYSTEMTIME local = InternetTimeToLocalTime(u"Tue, 02 Jan 2024 20:04:05 GMT");
  EXPECT_EQ(local.wYear, 2024);
  EXPECT_EQ(local.wDay, 3);
  EXPECT_EQ(local.wHour, 5);
  const SYSTEMTIME none = InternetTimeToLocalTime(u"not a date");
  EXPECT_EQ(none.wYear, 0);
  EXPECT_EQ(none.wHour, 0);
}

TEST(StringEncoding, GuidTextsAreFreshAndInRegistryForm) {
  const std::u16string first = Std(CreateGuidString());
  ASSERT_EQ(first.size(), 38u);
  EXPECT_EQ(first.front(), u'{');
  EXPECT_EQ(first.back(), u'}');
  EXPECT_NE(first, Std(CreateGuidString()));
  // Exactly the form the system's own formatter gives the same GUID.
  GUID guid{};
  ASSERT_EQ(CLSIDFromString(first.c_str(), &guid), S_OK);
  WCHAR formatted[64] = {};
  ASSERT_EQ(StringFromGUID2(guid, formatted, 64), 39);
  EXPECT_EQ(first, std::u16string(formatted));
}

TEST(StringEncoding, ProtectedTextsRoundTripInsideAndOutsideTheAnsiCodePage) {
  for (const std::u16string& text :
       {std::u16string(), std::u16string(u"password"), std::u16string(u"\u65E5\u672C\u8A9E"),
        std::u16string(u"\u00E9\u20AC\U0001F600 \uD55C")}) {
    const std::u16string base64 = ProtectTextToBase64(text);
    ASSERT_FALSE(base64.empty());
    EXPECT_EQ(UnprotectBase64Text(base64), text) << tw::Utf16ToUtf8(text);
  }
  EXPECT_EQ(UnprotectBase64Text(u"not base64 at all!"), u"");
  EXPECT_EQ(UnprotectBase64Text(u""), u"");
}

TEST(StringEncoding, TextsTheAnsiCodePageHoldsAreProtectedAsAnsiBytes) {
  // Other readers of stored values unprotect and read the bytes in the ANSI code page.
  const std::u16string base64 = ProtectTextToBase64(u"\u3042a");
  const std::size_t lineEnd = base64.find(u"\r\n");
  EXPECT_NE(lineEnd, std::u16string::npos);
  EXPECT_LE(lineEnd, 64u);
  DWORD size = 0;
  ASSERT_TRUE(CryptStringToBinaryW(base64.c_str(), DWORD(base64.size()), CRYPT_STRING_BASE64, nullptr, &size,
                                   nullptr, nullptr));
  std::string blob(size, '\0');
  ASSERT_TRUE(CryptStringToBinaryW(base64.c_str(), DWORD(base64.size()), CRYPT_STRING_BASE64,
                                   reinterpret_cast<BYTE*>(blob.data()), &size, nullptr, nullptr));
  DATA_BLOB input{size, reinterpret_cast<BYTE*>(blob.data())};
  DATA_BLOB output{};
  ASSERT_TRUE(CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, 0, &output));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(output.pbData), output.cbData), "\x82\xA0" "a");
  LocalFree(output.pbData);
}

TEST(StringEncoding, ProtectedTextsFollowTheAnsiCodePageSetting) {
  tw::testing::ScopedAnsiCodePage latin(1252);
  const std::u16string text = u"caf\u00E9 \u3042";
  EXPECT_EQ(UnprotectBase64Text(ProtectTextToBase64(text)), text);
}

TEST(CharsetDetection, DecodesJapaneseFixtures) {
  for (const char* name : {"charset_shift_jis.txt", "charset_euc_jp.txt", "charset_iso_2022_jp.txt"})
    EXPECT_EQ(DecodeTextWithDetectedCharset(Fixture(name)), kJapaneseText) << name;
  for (const char* name : {"charset_utf8_meta.html", "charset_utf8_plain.html"}) {
    const std::u16string page = DecodeTextWithDetectedCharset(Fixture(name));
    EXPECT_NE(page.find(kJapaneseText), std::u16string::npos) << name;
    EXPECT_NE(page.find(u"<title>\u984C</title>"), std::u16string::npos) << name;
  }
  EXPECT_EQ(DecodeTextWithDetectedCharset(""), u"");
}

TEST(CharsetDetection, CandidatesWithThePageDeclaration) {
  MultiLanguage language;
  const std::string page = Fixture("charset_declared_only.html");
  DetectEncodingInfo info[10] = {};
  INT scores = 10;
  INT size = INT(page.size());
  ASSERT_EQ(language.DetectInputCodepage(MLDETECTCP_HTML, 0, page.data(), &size, info, &scores), S_OK);
  std::vector<UINT> codePages;
  for (INT i = 0; i < scores; ++i) codePages.push_back(info[i].nCodePage);
  EXPECT_NE(std::find(codePages.begin(), codePages.end(), 932u), codePages.end());

  const std::string bytes = "\x82\xA0";
  DWORD mode = 0;
  UINT sourceSize = 2;
  WCHAR output[1] = {};
  UINT outputSize = 0;
  EXPECT_EQ(language.ConvertStringToUnicodeEx(&mode, 932, bytes.data(), &sourceSize, output, &outputSize, 0, nullptr),
            E_FAIL);
  outputSize = 1;
  ASSERT_EQ(language.ConvertStringToUnicodeEx(&mode, 932, bytes.data(), &sourceSize, output, &outputSize, 0, nullptr),
            S_OK);
  EXPECT_EQ(outputSize, 1u);
  EXPECT_EQ(output[0], u'\u3042');
  EXPECT_EQ(language.ConvertStringToUnicodeEx(&mode, 12345, bytes.data(), &sourceSize, output, &outputSize, 0, nullptr),
            E_FAIL);
}

}  // namespace
