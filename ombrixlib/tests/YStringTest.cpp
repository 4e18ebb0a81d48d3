#include "ombrixlib/YString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

namespace {

std::u16string Text(const YString& s) { return std::u16string(s.c_str(), s.GetLength()); }

TEST(YStringTest, NullTextAndNulCharacterGiveEmptyStrings) {
  YString fromNull(static_cast<const WCHAR*>(nullptr));
  EXPECT_TRUE(fromNull.IsEmpty());
  ASSERT_NE(fromNull.c_str(), nullptr);
  EXPECT_EQ(fromNull.c_str()[0], 0);
  YString fromNul(WCHAR(0));
  EXPECT_EQ(fromNul.GetLength(), 0u);
  YString one(u'x');
  EXPECT_TRUE(one == u"x");
}

TEST(YStringTest, LengthCountsUtf16Units) {
  YString s(u"a\U0001F600b");  // a surrogate pair counts as two units
  EXPECT_EQ(s.GetLength(), 4u);
}

TEST(YStringTest, AppendToSharedBlockCopiesAndLeavesTheOtherHolder) {
  YString s(u"abc");
  YString t(s);
  EXPECT_EQ(s.c_str(), t.c_str());  // one block
  const WCHAR* shared = t.c_str();
  s += u'd';
  EXPECT_EQ(t.c_str(), shared);
  EXPECT_EQ(Text(t), u"abc");
  EXPECT_EQ(Text(s), u"abcd");
  // The new block has room for 10 units: appends stay in place up to length 9.
  const WCHAR* own = s.c_str();
  s += u"efghi";
  EXPECT_EQ(s.c_str(), own);
  s += u'j';
  EXPECT_NE(s.c_str(), own);
  EXPECT_EQ(Text(s), u"abcdefghij");
}

TEST(YStringTest, UnsharedAppendDoublesCapacityThenAppendsInPlace) {
  YString s(u"abc");  // capacity 4
  const WCHAR* before = s.c_str();
  s += u"d";
  const WCHAR* grown = s.c_str();
  EXPECT_NE(grown, before);
  s += u"e";  // capacity 8 holds 5 units
  EXPECT_EQ(s.c_str(), grown);
  s += u"fg";  // length 7 still below 8
  EXPECT_EQ(s.c_str(), grown);
  s += u"h";  // 8 is not below the capacity: grows to 16
  EXPECT_NE(s.c_str(), grown);
  EXPECT_EQ(Text(s), u"abcdefgh");
}

TEST(YStringTest, AppendingOwnTextDoublesIt) {
  YString s(u"abc");
  s += s;
  EXPECT_EQ(Text(s), u"abcabc");
  s += s.c_str() + 3;  // a text inside the string's own buffer
  EXPECT_EQ(Text(s), u"abcabcabc");
  YString roomy(u"x");
  roomy += u"yz";  // capacity 4, length 3
  roomy += roomy.c_str() + 2;
  EXPECT_EQ(Text(roomy), u"xyzz");
}

TEST(YStringTest, AssignmentKeepsOwnTextAndSharesBlocks) {
  YString s(u"hello");
  s = s.c_str();
  EXPECT_EQ(Text(s), u"hello");
  s = s.c_str() + 2;
  EXPECT_EQ(Text(s), u"llo");
  YString t;
  t = s;
  EXPECT_EQ(t.c_str(), s.c_str());
  t = t;
  EXPECT_EQ(Text(t), u"llo");
  t = u'q';
  EXPECT_EQ(Text(t), u"q");
  EXPECT_EQ(Text(s), u"llo");
  t += static_cast<const WCHAR*>(nullptr);
  EXPECT_EQ(Text(t), u"q");
}

TEST(YStringTest, LessComparesUnsignedUnitsWithPrefixFirst) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool less;
  } cases[] = {
      {u"ab", u"abc", true}, {u"abc", u"ab", false}, {u"B", u"a", true},
      {u"abc", u"abc", false}, {u"", u"a", true}, {u"\uFFFF", u"\u0100", false},
      {u"\u00E9", u"z", false},
  };
  for (const Case& c : cases) EXPECT_EQ(YStringLess(YString(c.a), YString(c.b)), c.less) << std::u16string(c.a).size();
  std::map<YString, int, YStringLessThan> map;
  map[YString(u"b")] = 1;
  map[YString(u"a")] = 2;
  EXPECT_EQ(Text(map.begin()->first), u"a");
}

TEST(SlowStringTest, OwnsItsTextAndAppendsLikeYString) {
  YyxThreadSafe::SlowString s(u"abc");
  YyxThreadSafe::SlowString t(s);
  EXPECT_NE(s.c_str(), t.c_str());
  s += u'd';
  s += s;
  EXPECT_TRUE(s == u"abcdabcd");
  EXPECT_TRUE(t == u"abc");
  t = t;
  EXPECT_TRUE(t == u"abc");
  t = u"x";
  t += static_cast<const WCHAR*>(nullptr);
  EXPECT_EQ(t.GetLength(), 1u);
  YyxThreadSafe::SlowString fromBstr = YyxThreadSafe::SlowString::CopyFromBstr(u"ab\0cd");
  EXPECT_TRUE(fromBstr == u"ab");
  YyxThreadSafe::SlowString empty(static_cast<const WCHAR*>(nullptr));
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(SlowStringTest, AppendsFromSeveralThreadsAreSerialised) {
  YyxThreadSafe::SlowString s;
  auto append = [&s] {
    for (int i = 0; i < 2000; ++i) s += u'x';
  };
  std::thread a(append), b(append);
  a.join();
  b.join();
  EXPECT_EQ(s.GetLength(), 4000u);
}

}  // namespace
