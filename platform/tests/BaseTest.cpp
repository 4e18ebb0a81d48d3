/*
 * Checks the Windows-style base layer: error codes and messages, GUID text, UTF-8 and UTF-16
 * conversion, wide string helpers, formatting, number parsing and the folder that holds the
 * platform's data. Fixed input goes through one function and the result is compared with literals,
 * often from a table of cases. Error details come from GetLastError or errno, which later calls
 * may overwrite, so they are read right after the call under test. The last test changes the
 * environment of the whole process and must not run beside code that reads it.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/base.h"
#include "platform/kernel/memory.h"
#include "platform/root.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// A Win32 code becomes an HRESULT by placing it in the low 16 bits under 0x80070000:
// ERROR_FILE_NOT_FOUND is 2, hence 0x80070002. Zero is the exception and stays S_OK, or success
// would turn into a failure.
TEST(HResult, CodesAndWin32MappingHaveWindowsValues) {
  EXPECT_EQ(static_cast<std::uint32_t>(E_FAIL), 0x80004005u);
  EXPECT_EQ(static_cast<std::uint32_t>(E_INVALIDARG), 0x80070057u);
  EXPECT_EQ(static_cast<std::uint32_t>(E_OUTOFMEMORY), 0x8007000Eu);
  EXPECT_EQ(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), 0x80070002u);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(FAILED(E_NOINTERFACE));
  EXPECT_EQ(HRESULT_CODE(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), ERROR_ACCESS_DENIED);
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ALREADY_EXISTS);
  // Starts non-zero so that the zero expected below can only come from the new thread.
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(other, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

// The way callers ask for an error's text: from the system table, inserts ignored, in a buffer
// the system allocates.
TEST(SystemMessages, GiveTheTextOfAnErrorCodeWithItsLineEnd) {
  const DWORD allocate = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
  LPWSTR text = nullptr;
  // With the allocate flag the buffer argument is really the address of a pointer, hence the cast,
  // and the size 0 is only a minimum. The returned count leaves out the terminator, so text[n] is
  // the terminator itself.
  DWORD n = FormatMessageW(allocate, nullptr, ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  std::u16string got(text, n);
  EXPECT_EQ(got, u"Access is denied.\r\n");
  EXPECT_EQ(text[n], u'\0');
  EXPECT_EQ(LocalFree(text), nullptr);

  // A Win32 HRESULT has its code's text; any language gets the one table.
  text = nullptr;
  // E_ACCESSDENIED is 0x80070005, whose low 16 bits are 5, the ERROR_ACCESS_DENIED used above.
  n = FormatMessageW(allocate, nullptr, DWORD(E_ACCESSDENIED), 0x0411, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  EXPECT_EQ(std::u16string(text, n), got);
  LocalFree(text);

  WCHAR room[64];
  n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, ERROR_FILE_NOT_FOUND, 0,
                     room, 64, nullptr);
  // The width mask drops the line end, so n is 23. Without the mask the text is 25 units with its
  // line end and needs 26 with the terminator, so the size n + 2 below is one short.
  EXPECT_EQ(std::u16string(room, n), u"The file was not found.");
  // A buffer that cannot hold the text and its terminator gets nothing.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, room, n + 2, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

  text = reinterpret_cast<LPWSTR>(room);
  EXPECT_EQ(FormatMessageW(allocate, nullptr, 0x7654321u, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE, nullptr, ERROR_FILE_NOT_FOUND, 0, room, 64, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

// The text is 38 characters: 32 digits, 4 dashes and 2 braces. With the terminator it needs 39,
// which is also the count returned; room for 38 gives 0.
TEST(GuidText, RoundTripsInUpperCaseBracedForm) {
  const GUID g{0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  char16_t text[39];
  ASSERT_EQ(StringFromGUID2(g, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{0123ABCD-4567-89EF-0123-456789ABCDEF}");
  GUID back{};
  ASSERT_EQ(CLSIDFromString(u"{0123abcd-4567-89ef-0123-456789abcdef}", &back), S_OK);
  EXPECT_EQ(back, g);
  EXPECT_EQ(StringFromGUID2(g, text, 38), 0);
}

TEST(GuidText, RefusesMalformedText) {
  GUID g{};
  // In order: empty, no braces, no closing brace, a digit beyond F, a missing dash, and text after
  // the closing brace.
  for (const char16_t* bad : {u"", u"0123ABCD-4567-89EF-0123-456789ABCDEF", u"{0123ABCD-4567-89EF-0123-456789ABCDEF",
                              u"{0123ABCD-4567-89EF-0123-456789ABCDEG}", u"{0123ABCD-4567-89EF0123-456789ABCDEF}",
                              u"{0123ABCD-4567-89EF-0123-456789ABCDEF}x"}) {
    EXPECT_EQ(CLSIDFromString(bad, &g), CO_E_CLASSSTRING) << tw::Utf16ToUtf8(bad);
  }
  EXPECT_EQ(CLSIDFromString(nullptr, &g), E_INVALIDARG);
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

TEST(Utf8, ConvertsWellFormedTextBothWays) {
  // The astral case turns four bytes into two UTF-16 units, a surrogate pair. A U+FFFD that is
  // really in the input is valid, so validity cannot be judged by finding U+FFFD in the output.
  const Utf8Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", u"\u65E5\u672C\u8A9E"},
      {"two-byte", "\xC3\xA9", u"\u00E9"},
      {"astral", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"literal replacement", "\xEF\xBF\xBD", u"\uFFFD"},
      {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tw::Utf8ToUtf16(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(tw::Utf16ToUtf8(c.utf16), c.utf8) << c.name;
    EXPECT_TRUE(tw::IsValidUtf8(c.utf8)) << c.name;
  }
}

TEST(Utf8, ReplacesIllFormedInputInsteadOfFailing) {
  // A cut-off sequence gives one U+FFFD for the longest prefix that could still have become valid,
  // so E6 97 gives one, and the z that breaks it is kept. Where the second byte already rules the
  // sequence out, bytes are replaced singly: ED may not be followed by A0, so ED A0 80 gives
  // three.
  const Utf8Case cases[] = {
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated three-byte", "a\xE6\x97", u"a\uFFFD"},
      {"truncated then ascii", "\xE6\x97z", u"\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xFF", u"\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tw::Utf8ToUtf16(c.utf8), c.utf16) << c.name;
    EXPECT_FALSE(tw::IsValidUtf8(c.utf8)) << c.name;
  }
  // Lone surrogates in UTF-16 become U+FFFD in UTF-8.
  EXPECT_EQ(tw::Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(tw::Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(WideCompare, OrdinalAndCaseInsensitive) {
  EXPECT_EQ(tw::WideLength(u"abc"), 3u);
  EXPECT_EQ(tw::WideLength(nullptr), 0u);
  EXPECT_LT(tw::WideCompare(u"abc", u"abd"), 0);
  EXPECT_GT(tw::WideCompare(u"abc", u"ab"), 0);
  EXPECT_EQ(tw::WideCompare(u"", u""), 0);
  EXPECT_EQ(tw::WideCompareNoCase(u"PluginService@Tarnwick", u"pluginservice@tarnwick"), 0);
  EXPECT_EQ(tw::WideCompareNoCase(u"\u00C9T\u00C9", u"\u00E9t\u00E9"), 0);
  // Ordered by the lower-case forms: 'A' compares as 'a' (0x61), after '_' (0x5F).
  EXPECT_LT(tw::WideCompareNoCase(u"_", u"A"), 0);
  EXPECT_EQ(tw::WideCompareNoCaseN(u"HELLOworld", u"helloWORLD!", 10), 0);
  EXPECT_EQ(tw::WideUpper(u"a\u00DFz"), u"A\u00DFZ");  // one-to-one mapping keeps the length
}

TEST(WideText, HexDigitsOfEitherCaseAndTrimmingOfEachSet) {
  EXPECT_EQ(tw::HexDigitValue('f'), 15);
  EXPECT_EQ(tw::HexDigitValue(u'A'), 10);
  EXPECT_EQ(tw::HexDigitValue('0'), 0);
  // The neighbours of the digit ranges catch an off-by-one: / and : surround 0 to 9, @ and the
  // backquote come before A and a, and G and g follow F and f.
  for (char32_t other : {U'g', U'G', U'/', U':', U'@', U'`', U'\0', U'\uFF10'}) EXPECT_EQ(tw::HexDigitValue(other), -1);
  EXPECT_EQ(tw::HexDigitValue(static_cast<char>(0xE3)), -1);  // a byte of a UTF-8 sequence

  EXPECT_EQ(tw::WideTrim(u" \t a b \r\n\u3000"), u"a b");  // Unicode white space too
  // Trimming stops at the first character outside the set: the final line feed is not in it, so
  // the space before it stays.
  EXPECT_EQ(tw::WideTrim(u"\t x \n", u" \t"), u"x \n");     // only the caller's set
  EXPECT_EQ(tw::WideTrim(u" \t ", u" \t"), u"");
  EXPECT_EQ(tw::WideTrim(u""), u"");
}

TEST(WideFormat, FollowsWindowsWideConventions) {
  const char16_t* wide = u"\u65E5\u672C";
  EXPECT_EQ(tw::WideFormat(u"%s=%d", wide, -5), u"\u65E5\u672C=-5");
  EXPECT_EQ(tw::WideFormat(u"[%S]", "\xE6\x97\xA5"), u"[\u65E5]");
  // %lu reads 32 bits, the width of a Windows long, even where the host's own long has 64.
  EXPECT_EQ(tw::WideFormat(u"%lu", 4294967295u), u"4294967295");
  EXPECT_EQ(tw::WideFormat(u"%I64u", 18446744073709551615ull), u"18446744073709551615");
  EXPECT_EQ(tw::WideFormat(u"%lld", -9000000000ll), u"-9000000000");
  EXPECT_EQ(tw::WideFormat(u"%08X|%-4d|%5s|%.2s", 0xBEEFu, 7, u"ab", u"xyz"), u"0000BEEF|7   |   ab|xy");
  EXPECT_EQ(tw::WideFormat(u"%.17g", 0.1), u"0.10000000000000001");
  EXPECT_EQ(tw::WideFormat(u"%c%C", u'\u65E5', 'a'), u"\u65E5a");
  EXPECT_EQ(tw::WideFormat(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
  EXPECT_EQ(tw::WideFormat(u"100%%"), u"100%");
  EXPECT_EQ(tw::WideFormat(u"%*d", 4, 1), u"   1");
  // The full 64-bit pointer, never glibc's "0x..." or "(nil)".
  EXPECT_EQ(tw::WideFormat(u"0x%p", reinterpret_cast<void*>(0x12345678ABCDull)), u"0x000012345678ABCD");
  EXPECT_EQ(tw::WideFormat(u"%p", nullptr), u"0000000000000000");
  EXPECT_EQ(tw::NarrowFormat("%s/%S", "\xE6\x97\xA5", u"\u672C"), "\xE6\x97\xA5/\xE6\x9C\xAC");
}

// Each conversion reads exactly its own arguments, "*" ones first, so that a slip in one shifts
// every value after it.
TEST(WideFormat, ReadsStarArgumentsSizesAndOddConversionsInOrder) {
  EXPECT_EQ(tw::WideFormat(u"[%*d|%-*d]", -4, 1, 3, 2), u"[1   |2  ]");  // a negative width aligns left
  EXPECT_EQ(tw::WideFormat(u"[%.*s|%*.*s]", 2, u"abc", 4, 1, u"xyz"), u"[ab|   x]");
  // The size prefix cuts the argument before printing: 0x1FF keeps 0xFF, which is -1 signed and
  // 255 unsigned; 0x18000 keeps 0x8000, which is -32768 or 32768.
  EXPECT_EQ(tw::WideFormat(u"%hhd %hd %hu %hhu", 0x1FF, 0x18000, 0x18000u, 0x1FFu), u"-1 -32768 32768 255");
  EXPECT_EQ(tw::WideFormat(u"%I32d %Iu %zu %ld", -1, std::size_t(1) << 40, std::size_t(7), -2),
            u"-1 1099511627776 7 -2");
  EXPECT_EQ(tw::WideFormat(u"%hs|%ls|%ws|%hc|%lc", "n", u"w", u"v", 'c', u'd'), u"n|w|v|c|d");
  // 2.25 is exact in binary, so rounding to one decimal is a tie and goes to the even digit, 2.2.
  EXPECT_EQ(tw::WideFormat(u"%Lf|%5.1f|%e", 1.5L, 2.25, 100.0), u"1.500000|  2.2|1.000000e+02");
  EXPECT_EQ(tw::WideFormat(u"%20p", reinterpret_cast<void*>(0xABull)), u"    00000000000000AB");
  EXPECT_EQ(tw::NarrowFormat("%c%C|%-3s|%S", 'a', u'\u65E5', "x", static_cast<const char16_t*>(nullptr)),
            "a\xE6\x97\xA5|x  |(null)");
  // "%n" takes its argument and writes nothing; an unknown or cut-off conversion stays as text.
  EXPECT_EQ(tw::WideFormat(u"a%nb%d", static_cast<int*>(nullptr), 5), u"ab5");
  // An unknown conversion must not consume an argument, or %d would miss the 9.
  EXPECT_EQ(tw::WideFormat(u"%-5q|%d", 9), u"%-5q|9");
  EXPECT_EQ(tw::WideFormat(u"x%-5"), u"x%-5");
  EXPECT_EQ(tw::WideFormat(u"x%"), u"x%");
}

// Six units hold five digits and a terminator. With a sixth digit the call returns -1 and leaves
// an empty string, not the first five digits.
TEST(WideFormat, BufferFormRefusesTextThatDoesNotFit) {
  char16_t buffer[6];
  EXPECT_EQ(tw::WideFormatTo(buffer, 6, u"%d", 12345), 5);
  EXPECT_EQ(std::u16string(buffer), u"12345");
  EXPECT_EQ(tw::WideFormatTo(buffer, 6, u"%d", 123456), -1);
  EXPECT_EQ(buffer[0], u'\0');
}

struct NumberCase {
  const char16_t* text;
  int base;
  unsigned long expected;
  bool range;
  std::size_t consumed;
};

TEST(WideNumbers, UnsignedConversionUsesThe32BitRange) {
  // The limit is 32 bits even where unsigned long is wider, so 99999999999 is clamped and reported
  // while its 11 digits are still consumed. A minus sign wraps modulo 2 to the 32nd without an
  // error. Base 0 follows the prefix, so 017 is octal 15. In base 36, zz is 35 * 36 + 35 = 1295.
  // Without a digit the end pointer stays at the start.
  const NumberCase cases[] = {
      {u"4294967295", 10, 4294967295ul, false, 10},
      {u"99999999999", 10, 0xFFFFFFFFul, true, 11},
      {u"  42abc", 10, 42, false, 4},
      {u"-1", 10, 0xFFFFFFFFul, false, 2},
      {u"0x1F", 0, 31, false, 4},
      {u"0x1F", 16, 31, false, 4},
      {u"017", 0, 15, false, 3},
      {u"zz", 36, 1295, false, 2},
      {u"abc", 10, 0, false, 0},
  };
  for (const auto& c : cases) {
    // A successful conversion need not clear errno, so a stale ERANGE would spoil the next case.
    errno = 0;
    char16_t* end = nullptr;
    EXPECT_EQ(tw::WideToULong32(c.text, &end, c.base), c.expected) << tw::Utf16ToUtf8(c.text);
    EXPECT_EQ(errno == ERANGE, c.range) << tw::Utf16ToUtf8(c.text);
    EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.consumed) << tw::Utf16ToUtf8(c.text);
  }
}

TEST(WideNumbers, SignedConversionsClampAndReportRange) {
  errno = 0;
  EXPECT_EQ(tw::WideToLong32(u"2147483648", nullptr, 10), 2147483647L);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  EXPECT_EQ(tw::WideToLong32(u"-2147483648", nullptr, 10), -2147483647L - 1);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(tw::WideToInt64(u"-9223372036854775808", nullptr, 10), INT64_MIN);
  EXPECT_EQ(tw::WideToUInt64(u"18446744073709551615", nullptr, 10), UINT64_MAX);
  EXPECT_EQ(tw::WideToInt(u"  -17px"), -17);
  EXPECT_EQ(tw::WideToInt(u"x"), 0);
  char16_t* end = nullptr;
  const char16_t* number = u"1.5e3\u65E5";
  EXPECT_DOUBLE_EQ(tw::WideToDouble(number, &end), 1500.0);
  EXPECT_EQ(end, number + 5);
}

TEST(PlatformRoot, EachTestHasItsOwnOwnerOnlyRoot) {
  const std::string root = tw::PlatformRoot();
  EXPECT_EQ(root, tw::testing::CurrentTestRoot());
  const std::string folder = tw::PlatformFolder("runtime/sockets");
  EXPECT_EQ(folder, root + "/runtime/sockets");
  // The folder must already exist here, so PlatformFolder has to create it, parents included. The
  // mask covers owner, group and others, so access for the latter two fails the comparison.
  auto perms = std::filesystem::status(folder).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST(PlatformRoot, WithoutHomeTheRootLiesInTheUsersHomeFromThePasswordDatabase) {
  struct passwd* user = ::getpwuid(::geteuid());
  ASSERT_TRUE(user && user->pw_dir);
  const std::string expected = std::string(user->pw_dir) + "/.local/share/tarnwick-platform";
  // Noted before PlatformRoot is asked for this path, because that call may create the folder.
  const bool existed = std::filesystem::exists(expected);
  const std::string testRoot = tw::PlatformRoot();
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("TARNWICK_PLATFORM_ROOT");
  // The reset makes the next PlatformRoot call work the path out again from the changed
  // environment.
  tw::ResetPlatformState();
  EXPECT_EQ(tw::PlatformRoot(), expected);
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
  ::setenv("TARNWICK_PLATFORM_ROOT", testRoot.c_str(), 1);
  tw::ResetPlatformState();
  // remove takes only an empty directory and throws on a filled one, so no content is deleted.
  if (!existed) std::filesystem::remove(expected);  // only the folder this test made
  EXPECT_EQ(tw::PlatformRoot(), testRoot);
}

}  // namespace
