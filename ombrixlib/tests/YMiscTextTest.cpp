/*
 * Checks the text side of YMisc: key names, splitting, matching, replacing and shortening of
 * strings, and copying to and from the clipboard. The string tests are mostly tables of inputs
 * with expected results and need no client. The clipboard tests share a fixture that starts and
 * stops the library around each test, and they work on the real clipboard calls, so a test first
 * puts the clipboard into the state it needs.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "FakeClient.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/codepage.h"
#include "platform/com/stream.h"
#include "platform/user.h"

namespace {

std::u16string Text(const YString& text) { return text.c_str(); }

TEST(YMiscKeysTest, KeyNamesAndTheirReverse) {
  // Function keys count up from 112, so F24 is 112 + 23 = 135, and the number pad digits from 96,
  // so Num9 is 96 + 9 = 105.
  struct Case {
    unsigned key;
    const char16_t* name;
  } names[] = {{112, u"F1"}, {135, u"F24"}, {96, u"Num0"}, {105, u"Num9"}, {93, u"Applications"},
               {92, u"Windows"}, {27, u"Esc"}, {189, u"-"}, {65, u"A"}};
  for (const Case& c : names) EXPECT_EQ(Text(YMisc::KeyToString(c.key)), c.name) << c.key;

  // The reverse lookup ignores case but covers fewer names: F19 gives 112 + 18 = 130, while F20,
  // F24 and Applications give 0, the answer for an unknown name. Windows leads back to 91,
  // although 92 has that name too.
  struct Reverse {
    const char16_t* name;
    unsigned key;
  } keys[] = {{u"f1", 112},  {u"F19", 130}, {u"F20", 0},     {u"F24", 0},        {u"Applications", 0},
              {u"a", 65},    {u"", 0},      {u"WINDOWS", 91}, {u"numdivide", 111}, {u"-", 189}};
  for (const Reverse& c : keys) EXPECT_EQ(YMisc::StringToKey(c.name), c.key);
  // The layout's name of the minus key maps back to it.
  EXPECT_EQ(YMisc::StringToKey(YMisc::KeyToString(189).c_str()), 189u);
}

TEST(YMiscKeysTest, ModifierStateFollowsTheKeyboard) {
  EXPECT_FALSE(YMisc::IsShiftDown());
  tw::InjectKey(VK_SHIFT, true);
  EXPECT_TRUE(YMisc::IsShiftDown());
  EXPECT_FALSE(YMisc::IsCtrlDown());
  // The injected key has to be released again, or Shift would still count as held afterwards.
  tw::InjectKey(VK_SHIFT, false);
  EXPECT_FALSE(YMisc::IsShiftDown());
}

TEST(YMiscTextTest, SplitActionParamHandsOutNameAndParameter) {
  // The name ends at the first opening parenthesis and the parameter at the closing one or,
  // without it, at the end of the text. The result tells whether there was a parameter; the name
  // is handed out either way, if need be as an empty string.
  struct Case {
    const char16_t* text;
    const char16_t* name;
    const char16_t* parameter;  // null: none
    bool result;
  } cases[] = {{u"Open(abc", u"Open", u"abc", true},
               {u"Open(abc)def", u"Open", u"abc", true},
               {u"Open", u"Open", nullptr, false},
               {u"(x)", u"", u"x", true}};
  for (const Case& c : cases) {
    // The pointers start with a value that is neither null nor valid, so the checks below notice
    // an output that was never written. With no parameter the call must set it to null.
    WCHAR* name = reinterpret_cast<WCHAR*>(1);
    WCHAR* parameter = reinterpret_cast<WCHAR*>(1);
    EXPECT_EQ(YMisc::SplitActionParam(c.text, &name, &parameter), c.result);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), c.name);
    if (c.parameter) {
      ASSERT_NE(parameter, nullptr);
      EXPECT_EQ(std::u16string(parameter), c.parameter);
    } else {
      EXPECT_EQ(parameter, nullptr);
    }
    // Both strings belong to the caller, who gives them back with YyxFree.
    YyxFree(name);
    YyxFree(parameter);
  }
}

TEST(YMiscTextTest, WildcardsMatchTheWholeTextFoldingOnlyAsciiLetters) {
  // The pattern has to cover the text to its end, so a*b fails on "ab." over the dot. In "*ab"
  // against "aab" the first a followed by a is a false start, and the star must take one more
  // character before ab fits.
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    bool match;
  } cases[] = {{u"*.TXT", u"readme.txt", true}, {u"a?c", u"ac", false},     {u"*", u"", true},
               {u"a*b*c", u"aXXbYYc", true},    {u"a*b", u"ab.", false},    {u"?", u"", false},
               {u"\u00C9", u"\u00E9", false},   {u"*ab", u"aab", true},     {u"readme", u"readme.txt", false}};
  for (const Case& c : cases)
    EXPECT_EQ(YMisc::IsMatchWildcard(c.pattern, c.text), c.match)
        << c.match;
}

TEST(YMiscTextTest, ReplaceScansLeftToRightWithoutRescanning) {
  // The two functions differ in case: the fast one replaces X and x alike, the safe one only the
  // exact x.
  EXPECT_EQ(Text(YMisc::FastReplaceString(u"aXbx", u"x", u"-")), u"a-b-");
  EXPECT_EQ(Text(YMisc::SafeReplaceString(u"aXbx", u"x", u"-")), u"aXb-");
  // Matches do not overlap: the first two letters become b, the search goes on behind them, and
  // the single a left over is copied.
  EXPECT_EQ(Text(YMisc::SafeReplaceString(u"aaa", u"aa", u"b")), u"ba");
  // The inserted aa is not searched again. If it were, each replacement would produce new matches
  // without end.
  EXPECT_EQ(Text(YMisc::SafeReplaceString(u"ab", u"a", u"aa")), u"aab");
  // An empty search text leaves the source as it is instead of looping.
  EXPECT_EQ(Text(YMisc::SafeReplaceString(u"abc", u"", u"-")), u"abc");
}

TEST(YMiscTextTest, CharacterSearches) {
  EXPECT_TRUE(YMisc::FindCharInString(u"abc", u'c'));
  EXPECT_FALSE(YMisc::FindCharInString(nullptr, u'c'));
  EXPECT_TRUE(YMisc::FindOneOfCharsInString(u"a<b", u"<>"));
  EXPECT_FALSE(YMisc::FindOneOfCharsInString(u"ab", u"<>"));
  EXPECT_FALSE(YMisc::FindOneOfCharsInString(u"ab", nullptr));
}

TEST(YMiscTextTest, MenuStringsDoubleAmpersandsAndCutByWidth) {
  EXPECT_EQ(Text(YMisc::ToMenuString(u"A&B", 10)), u"A&&B");
  // The character that passes the limit is still kept: A to D have width 4, more than 3, so the
  // cut comes after D. Two full-width characters reach 2 + 2 = 4 as well, and three half-width
  // ones stay at 3 and are not cut.
  EXPECT_EQ(Text(YMisc::ToMenuString(u"ABCDEFGH", 3)), u"ABCD...");
  // Full-width characters count twice, half-width katakana once.
  EXPECT_EQ(Text(YMisc::ToMenuString(u"\u3042\u3044\u3046", 3)), u"\u3042\u3044...");
  EXPECT_EQ(Text(YMisc::ToMenuString(u"\uFF71\uFF72\uFF73", 3)), u"\uFF71\uFF72\uFF73");
}

// The client is a member, so it is still alive when TearDown ends the library that was started
// with it.
class YMiscClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { YyxInit(&client_, nullptr); }
  void TearDown() override { YyxTerminate(); }
  ombrixlib_test::FakeClient client_;
};

TEST_F(YMiscClipboardTest, TextOutsideTheAnsiCodePageSurvivesCopyAndPaste) {
  // Neither Hangul, nor an accented Latin letter, nor an emoji is in CP932.
  const std::u16string text = u"\uD55C\uAE00 caf\u00E9 \U0001F600 \u65E5\u672C";
  ASSERT_TRUE(YMisc::SetClipboardText(text.c_str()));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  // The ANSI format is offered too but cannot hold all of this text, so the equal result below
  // shows that the Unicode format was read.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  YString pasted;
  ASSERT_TRUE(YMisc::GetClipboardText(pasted));
  EXPECT_EQ(Text(pasted), text);
}

TEST_F(YMiscClipboardTest, AnsiOnlyClipboardTextIsConverted) {
  std::string ansi = tw::WideToAnsi(u"\u65E5\u672C abc");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard needs a movable block and owns it once SetClipboardData has taken it, which is
  // why it is not freed here. The extra byte is the terminator.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ansi.size() + 1);
  std::memcpy(GlobalLock(block), ansi.c_str(), ansi.size() + 1);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  YString pasted;
  ASSERT_TRUE(YMisc::GetClipboardText(pasted));
  EXPECT_EQ(Text(pasted), u"\u65E5\u672C abc");
}

TEST_F(YMiscClipboardTest, CopyFailsWhileAnotherThreadHoldsTheClipboardOpen) {
  ASSERT_TRUE(YMisc::SetClipboardText(u"old"));
  // The first promise makes sure the other thread has the clipboard open before the copy is tried;
  // the second keeps it open until the copy has failed.
  std::promise<void> opened, done;
  std::thread holder([&] {
    OpenClipboard(nullptr);
    opened.set_value();
    done.get_future().wait();
    CloseClipboard();
  });
  opened.get_future().wait();
  EXPECT_FALSE(YMisc::SetClipboardText(u"new"));
  // The holder waits for this, so it must come before join or both threads would wait forever. The
  // old text read afterwards shows that the failed copy did not empty the clipboard.
  done.set_value();
  holder.join();
  YString pasted;
  ASSERT_TRUE(YMisc::GetClipboardText(pasted));
  EXPECT_EQ(Text(pasted), u"old");
}

TEST_F(YMiscClipboardTest, EmptyTextIsNotCopiedAndEmptyClipboardReadsNothing) {
  EXPECT_FALSE(YMisc::SetClipboardText(u""));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  // A text set beforehand shows that a failed read leaves the caller's string alone.
  YString pasted(u"kept");
  EXPECT_FALSE(YMisc::GetClipboardText(pasted));
  EXPECT_EQ(Text(pasted), u"kept");
}

}  // namespace
