/*
 * Checks conversion between UTF-16 and byte encodings, the ANSI code page setting, text comparison
 * and the detection of a text's encoding. Decode and Encode wrap the two Windows conversion calls
 * as a pair, one call to measure and one to fill, and their results are compared with literal
 * bytes or text. The tests share the process-wide ANSI code page and expect it to be 932, so a
 * test that changes it has to put it back. The last error is cleared before a call whose error is
 * checked, so that an old value cannot pass for a new one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/testing/ScopedAnsiCodePage.h"
#include "platform/utf16.h"

namespace {

// Passes an explicit length, so no terminator is counted. The first call has no output buffer and
// returns the size needed; the second must return the same number. An error or empty input gives
// size 0 and an empty string, so tests of errors call MultiByteToWideChar directly.
std::u16string Decode(UINT cp, std::string_view bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), nullptr, 0);
  std::u16string out(std::size_t(n), u'\0');
  if (n) {
    EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), out.data(), n), n);
  }
  return out;
}

std::string Encode(UINT cp, std::u16string_view text, DWORD flags = 0, const char* defaultChar = nullptr,
                   BOOL* usedDefault = nullptr) {
  int n = WideCharToMultiByte(cp, flags, text.data(), int(text.size()), nullptr, 0, defaultChar, usedDefault);
  std::string out(std::size_t(n), '\0');
  if (n) {
    EXPECT_EQ(WideCharToMultiByte(cp, flags, text.data(), int(text.size()), out.data(), n, defaultChar, usedDefault),
              n);
  }
  return out;
}

struct RoundTrip {
  UINT codePage;
  std::u16string text;
  std::string bytes;
};

TEST(CodePages, JapaneseCodePagesRoundTripKnownBytes) {
  // A 51932 pair is the 50220 pair with the high bits set: 46 7C becomes C6 FC for 日. In 50220,
  // ESC $ B opens the two-byte state and ESC ( B returns to ASCII, which also has to happen at the
  // end of the text. UTF-7 packs the 16 bits of U+65E5 into base64 as ZeU.
  const std::vector<RoundTrip> cases = {
      {932, u"日本語", "\x93\xFA\x96\x7B\x8C\xEA"},
      {932, u"Aｱﾟ", "A\xB1\xDF"},                    // half-width katakana are single bytes
      {932, u"①Ⅰ㈱", "\x87\x40\x87\x54\x87\x8A"},    // NEC row 13
      {932, u"纊ⅰ", "\xFA\x5C\xFA\x40"},              // IBM extensions
      {932, u"～\\~", "\x81\x60\x5C\x7E"},             // Microsoft's table, not JIS's
      {932, u"\uE000", "\xF0\x40"},                   // user-defined area
      {51932, u"Aｱ", "\x41\x8E\xB1"},
      {51932, u"日本語", "\xC6\xFC\xCB\xDC\xB8\xEC"},
      {20932, u"日本", "\xC6\xFC\xCB\xDC"},
      {50220, u"a日本b", "a\x1B$B\x46\x7C\x4B\x5C\x1B(Bb"},
      {50220, u"～①", "\x1B$B\x21\x41\x2D\x21\x1B(B"},  // Microsoft's mapping, NEC row 13
      {50220, u"纊", "\x1B$B\x79\x21\x1B(B"},               // IBM extension in its NEC-selected row
      {CP_UTF8, u"日本\U0001F600", "\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80"},
      {CP_UTF7, u"A日", "A+ZeU-"},
      {1252, u"€é", "\x80\xE9"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(Decode(c.codePage, c.bytes), c.text);
    EXPECT_EQ(Encode(c.codePage, c.text), c.bytes);
  }
}

TEST(CodePages, Utf16ByteOrdersConvertThroughTheHelpers) {
  EXPECT_EQ(tw::CodePageToWide(1200, std::string("\xE5\x65\x2C\x67", 4)), u"日本");
  EXPECT_EQ(tw::CodePageToWide(1201, std::string("\x65\xE5\x67\x2C", 4)), u"日本");
  EXPECT_EQ(tw::WideToCodePage(1201, u"日本"), std::string("\x65\xE5\x67\x2C", 4));
  // Three bytes make one full unit, A, and a left-over byte that becomes U+FFFD.
  EXPECT_EQ(tw::CodePageToWide(1200, std::string("A\0B", 3)), std::u16string(u"A\uFFFD"));
  // They are not multibyte code pages for the Windows functions.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(1200, 0, "A\0", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Starts true so that the helper has to clear it; the empty result alone could also mean empty
  // input.
  bool ok = true;
  EXPECT_EQ(tw::CodePageToWide(12345, "abc", &ok), u"");
  EXPECT_FALSE(ok);
}

TEST(CodePages, Iso2022JpReadsSingleByteKanaAndWritesThemFullWidth) {
  EXPECT_EQ(Decode(50220, "\x1B(I\x31\x1B(Ba\x0E\x32\x0F"), u"ｱaｲ");
  EXPECT_EQ(Encode(50220, u"ｱｰ"), "\x1B$B\x25\x22\x21\x3C\x1B(B");
  EXPECT_EQ(Decode(50220, "\x1B$B\x46\x7C\x4B\x1B(Ba"), u"日\uFFFDa");  // half a pair before the escape
}

// Some characters have two codes in 932. Both decode, but one is written: FA 40 and not EE EF for
// ⅰ, 81 E0 and not 87 90 for ≒. Reading and writing back can therefore change the bytes but not
// the text.
TEST(CodePages, NecSelectedIbmDuplicatesDecodeButAreWrittenInTheirPreferredRows) {
  EXPECT_EQ(Decode(932, "\xEE\xEF"), u"ⅰ");     // NEC-selected IBM row
  EXPECT_EQ(Decode(932, "\x87\x90"), u"≒");     // NEC row 13 copy of a JIS character
  EXPECT_EQ(Encode(932, u"ⅰ"), "\xFA\x40");
  EXPECT_EQ(Encode(932, u"≒"), "\x81\xE0");
  EXPECT_EQ(Encode(932, u"￢"), "\x81\xCA");
}

TEST(CodePages, UndefinedCp932BytesGiveTheWindowsCharacters) {
  struct Case {
    std::string bytes;
    std::u16string text;
    bool invalid;
  };
  // An unassigned pair is replaced as a unit, but a lead byte before a byte that cannot trail is
  // replaced alone, so the line feed after 81 survives. The single bytes in the last row map one
  // to one and are no error even in strict mode.
  const std::vector<Case> cases = {
      {"\x85\x40", u"\u30FB", true},          // unassigned pair: one character for both bytes
      {"\x81\x0A", u"\u30FB\n", true},         // lead byte before a byte that cannot trail
      {"a\x82", u"a\u30FB", true},             // lead byte at the end
      {"\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Decode(932, c.bytes), c.text);
    SetLastError(0);
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, c.bytes.data(), int(c.bytes.size()), nullptr, 0);
    if (c.invalid) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    } else {
      EXPECT_EQ(n, int(c.text.size()));
    }
  }
  EXPECT_EQ(Encode(932, u"\u0080\uF8F0\uF8F3"), "\x80\xA0\xFF");
}

TEST(CodePages, UnmappableCharactersTakeBestFitThenTheDefault) {
  // Starts TRUE so that the first call has to clear it.
  BOOL used = TRUE;
  EXPECT_EQ(Encode(932, u"a\u00A5\u301C\u2212", 0, nullptr, &used), "a\x5C\x81\x60\x81\x7C");
  EXPECT_FALSE(used);  // a best fit is not the default character
  // The emoji is two UTF-16 units but one character, so it gives one question mark.
  EXPECT_EQ(Encode(932, u"a\u00E9\U0001F600b", 0, nullptr, &used), "a??b");
  EXPECT_TRUE(used);
  EXPECT_EQ(Encode(932, u"\u00A5\u00E9", WC_NO_BEST_FIT_CHARS, nullptr, &used), "??");
  EXPECT_TRUE(used);
  EXPECT_EQ(Encode(932, u"\u00E9", 0, "*", &used), "*");
  EXPECT_EQ(Encode(932, u"\u00E9", 0, "\x81\x48"), "\x81\x48");  // a double-byte default is taken whole
  // The letter a is no lead byte in 932, so it alone is the default character and b is ignored.
  EXPECT_EQ(Encode(932, u"\u00E9", 0, "ab"), "a");
  EXPECT_EQ(Encode(51932, u"\u00A5\U0001F600", 0, nullptr, &used), "\\?");
  EXPECT_EQ(Encode(51932, u"\u00E9"), "\x8F\xAB\xB1");  // JIS X 0212 holds it
  // The default character of a stateful encoding is written in its ASCII state.
  EXPECT_EQ(Encode(50220, u"日\u00E9"), "\x1B$B\x46\x7C\x1B(B?");
  EXPECT_EQ(tw::WideToAnsi(u"x\u00E9"), "x?");
}

TEST(CodePages, InvalidUtf8IsReplacedUnlessTheCallerAsksForErrors) {
  // C3 lacks its second byte and gives one U+FFFD, while the bracket after it is kept. E6 97 is
  // cut off by F0 and gives one, the emoji's four bytes are whole, and FF, which never occurs in
  // UTF-8, gives one.
  const std::string bytes = "a\xC3(\xE6\x97\xF0\x9F\x98\x80\xFF";
  EXPECT_EQ(Decode(CP_UTF8, bytes), u"a\uFFFD(\uFFFD\U0001F600\uFFFD");
  EXPECT_EQ(Decode(CP_UTF8, bytes), tw::Utf8ToUtf16(bytes));
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
  // A lone surrogate becomes U+FFFD on the way out, or an error when asked.
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  EXPECT_EQ(Encode(CP_UTF8, std::u16string_view(lone, 3)), "a\xEF\xBF\xBD" "b");
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePages, LongMixedUtf8MatchesTheGeneralConverter) {
  std::string text;
  // One round is 10 + 21 + 4 = 35 bytes. The odd length shifts the sequences against 8- or 16-byte
  // blocks from round to round, which brings out errors that depend on alignment.
  for (int i = 0; i < 200; ++i) text += "abcdefghij日本語テキスト\xF0\x9F\x98\x80";
  text += "\xE6";  // cut short at the end
  EXPECT_EQ(Decode(CP_UTF8, text), tw::Utf8ToUtf16(text));
}

TEST(CodePages, BufferRulesFollowWindows) {
  // -1 counts the terminator in both directions.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93\xFA" "a", -1, nullptr, 0), 3);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"日a", -1, nullptr, 0, nullptr, nullptr), 4);
  // Filled with non-zero values so that the terminator has to come from the call.
  char16_t wide[3] = {1, 1, 1};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, wide, 3), 3);
  EXPECT_EQ(std::u16string(wide), u"ab");

  char narrow[4];
  // A call that must return 0 and the last error it must leave. The lambdas refer to local
  // buffers, so they may run only inside this test.
  struct Case {
    const char* name;
    std::function<int()> call;
    DWORD error;
  };
  // 日本語 takes 6 bytes in 932, so room for 4 is too small. A null output is accepted only with size
  // 0, as a request for the size, and -1 is the only negative length with a meaning.
  const Case cases[] = {
      {"short wide buffer", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2); },
       ERROR_INSUFFICIENT_BUFFER},
      {"short narrow buffer", [&] { return WideCharToMultiByte(932, 0, u"日本語", 3, narrow, 4, nullptr, nullptr); },
       ERROR_INSUFFICIENT_BUFFER},
      {"null input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 3); }, ERROR_INVALID_PARAMETER},
      {"null wide input", [&] { return WideCharToMultiByte(932, 0, nullptr, 3, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"zero length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 3); }, ERROR_INVALID_PARAMETER},
      {"null output with room", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 3); },
       ERROR_INVALID_PARAMETER},
      {"length below -1", [&] { return WideCharToMultiByte(932, 0, u"a", -2, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"unknown code page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, wide, 3); }, ERROR_INVALID_PARAMETER},
      {"default char with UTF-8", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"best-fit flag with UTF-8",
       [&] { return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", 1, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"flags with ISO-2022-JP", [&] { return MultiByteToWideChar(50220, MB_ERR_INVALID_CHARS, "a", 1, wide, 3); },
       ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(CodePages, AnsiCodePageIsASettingAndDrivesTheLeadByteTest) {
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(tw::AnsiToWide("\x93\xFA\x96\x7B"), u"日本");
  // The bytes lie on both sides of each end of the two lead ranges, 81 to 9F and E0 to FC. B1 lies
  // between them and is a katakana byte of its own.
  const struct {
    BYTE byte;
    BOOL lead;
  } leads[] = {{0x40, FALSE}, {0x80, FALSE}, {0x81, TRUE}, {0x9F, TRUE}, {0xA0, FALSE},
               {0xB1, FALSE}, {0xDF, FALSE}, {0xE0, TRUE}, {0xFC, TRUE}, {0xFD, FALSE}};
  for (const auto& c : leads) {
    EXPECT_EQ(IsDBCSLeadByte(c.byte), c.lead) << int(c.byte);
    EXPECT_EQ(IsDBCSLeadByteEx(932, c.byte), c.lead) << int(c.byte);
    EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, c.byte));
  }
  {
    // Holds 1252 until the end of the block, after which 932 is expected again.
    tw::testing::ScopedAnsiCodePage western(1252);
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_FALSE(IsDBCSLeadByte(0x81));
    EXPECT_EQ(tw::AnsiToWide("\xE9"), u"é");
    EXPECT_EQ(tw::WideToAnsi(u"日é"), "?\xE9");
  }
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_FALSE(tw::SetAnsiCodePage(50220));  // stateful encodings cannot be the ANSI code page
  EXPECT_EQ(GetACP(), 932u);
}

TEST(CodePages, ConvertersAreSafeToUseFromManyThreads) {
  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread changes only its own element, so the counts
  // need no lock.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 200; ++i) {
        // Each round reads one code page and writes another that carries shift state, so state
        // shared between threads could corrupt a result.
        if (tw::CodePageToWide(51932, "\xC6\xFC\xCB\xDC") != u"日本") ++failures[t];
        if (tw::WideToCodePage(50220, u"日本") != "\x1B$B\x46\x7C\x4B\x5C\x1B(B") ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(TextComparison, LstrFunctionsHandleNullAndCompareInTheUserLocale) {
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"日本"), 2);
  WCHAR buffer[8];
  EXPECT_EQ(lstrcpyW(buffer, u"abc"), buffer);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(lstrcpyW(nullptr, u"abc"), nullptr);

  EXPECT_LT(lstrcmpW(u"a", u"B"), 0);  // linguistic: ordinal order would put "B" first
  // Where the letters are equal, case breaks the tie and lower case comes first.
  EXPECT_LT(lstrcmpW(u"a", u"A"), 0);
  EXPECT_NE(lstrcmpW(u"abc", u"ABC"), 0);
  EXPECT_EQ(lstrcmpW(u"abc", u"abc"), 0);
  EXPECT_EQ(lstrcmpiW(u"Option", u"OPTION"), 0);
  EXPECT_LT(lstrcmpiW(u"apple", u"Banana"), 0);
  EXPECT_NE(lstrcmpiW(u"ｵﾌﾟｼｮﾝ", u"オプション"), 0);  // case only: width still counts
  EXPECT_LT(lstrcmpW(nullptr, u"a"), 0);
  EXPECT_GT(lstrcmpW(u"a", nullptr), 0);
  EXPECT_EQ(lstrcmpiW(nullptr, nullptr), 0);
}

TEST(TextComparison, CompareStringIgnoresWhatTheFlagsSay) {
  const DWORD loose = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;
  // Half-width katakana against hiragana needs two flags at once, the one for width and the one
  // for kana type.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, loose, u"ｱ", -1, u"あ", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, loose, u"Ａbc", -1, u"abc", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, loose, u"café", -1, u"CAFE", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abc", -1, u"abd", 3), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abcX", 3, u"abc", -1), CSTR_EQUAL);
  SetLastError(0);
  // A result of 0 is kept for errors; the three orderings are 1, 2 and 3.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // By code value B, 0x42, comes before a, 0x61, the opposite of the order lstrcmpW gives.
  EXPECT_EQ(CompareStringOrdinal(u"B", -1, u"a", -1, FALSE), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringOrdinal(u"abc", -1, u"ABC", -1, TRUE), CSTR_EQUAL);
}

TEST(CharsetDetection, JapaneseTextIsRecognisedInItsMainEncodings) {
  const std::u16string text =
      u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
      u"ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。";
  EXPECT_EQ(tw::DetectCodePage(tw::WideToCodePage(932, text)), 932u);
  EXPECT_EQ(tw::DetectCodePage(tw::WideToCodePage(51932, text)), 51932u);
  EXPECT_EQ(tw::DetectCodePage(tw::WideToCodePage(50220, text)), 50220u);
  EXPECT_EQ(tw::DetectCodePage(tw::WideToCodePage(CP_UTF8, text)), 65001u);
  // The byte order mark is put in front by hand: FF FE for low byte first, FE FF for high byte
  // first.
  EXPECT_EQ(tw::DetectCodePage("\xFF\xFE" + tw::WideToCodePage(1200, text)), 1200u);
  EXPECT_EQ(tw::DetectCodePage("\xFE\xFF" + tw::WideToCodePage(1201, text)), 1201u);
  // Empty input gives nothing to judge, and 0 reports that.
  EXPECT_EQ(tw::DetectCodePage(""), 0u);
}

}  // namespace
