#include <gtest/gtest.h>

#include <string>

#include "FakeClient.h"
#include "ombrixlib/YRegularExpression.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"

namespace {

std::u16string Take(WCHAR* text) {
  std::u16string result = text ? std::u16string(text) : std::u16string(u"<null>");
  YyxFree(text);
  return result;
}

class RegularExpression {
 public:
  RegularExpression() : expression_(YRegularExpression::CreateInstance()) {}
  ~RegularExpression() { expression_->Release(); }
  YIRegularExpression* operator->() const { return expression_; }

 private:
  YIRegularExpression* expression_;
};

TEST(YRegularExpressionTest, MatchNeedsTheWholeTextAndSearchFindsTheFirstMatch) {
  RegularExpression re;
  ASSERT_EQ(re->Compile(u"a+", 0), S_OK);
  YIRegularExpressionMatch* match = nullptr;
  ASSERT_EQ(re->Match(u"aaa", &match, 1), S_OK);
  EXPECT_EQ(match->GetLength(0), 3u);
  match->Release();
  auto* untouched = reinterpret_cast<YIRegularExpressionMatch*>(0x1);
  match = untouched;
  EXPECT_EQ(re->Match(u"aab", &match, 1), E_FAIL);
  EXPECT_EQ(match, untouched);
  match = nullptr;
  ASSERT_EQ(re->Search(u"baab", &match, 1), S_OK);
  EXPECT_EQ(match->GetPosition(0), 1u);
  EXPECT_EQ(match->GetLength(0), 2u);
  EXPECT_EQ(Take([&] {
              WCHAR* t = nullptr;
              match->GetPrefix(&t);
              return t;
            }()),
            u"b");
  EXPECT_EQ(Take([&] {
              WCHAR* t = nullptr;
              match->GetSuffix(&t);
              return t;
            }()),
            u"b");
  match->Release();
}

TEST(YRegularExpressionTest, PositionsAndLengthsCountUtf16Units) {
  RegularExpression re;
  // U+20BB7 takes two units; "." matches a whole character.
  ASSERT_EQ(re->Compile(u"(\u3042+)(.)x", 0), S_OK);
  YIRegularExpressionMatch* match = nullptr;
  ASSERT_EQ(re->Search(u"\U00020BB7\u3042\u3042\U00020BB7x!", &match, 1), S_OK);
  EXPECT_EQ(match->GetCount(), 3u);
  EXPECT_EQ(match->GetPosition(0), 2u);
  EXPECT_EQ(match->GetLength(0), 5u);
  EXPECT_EQ(match->GetPosition(2), 4u);
  EXPECT_EQ(match->GetLength(2), 2u);
  EXPECT_EQ(Take([&] {
              WCHAR* t = nullptr;
              match->GetString(1, &t);
              return t;
            }()),
            u"\u3042\u3042");
  // Beyond the count: an empty text at the end of the searched text.
  EXPECT_EQ(Take([&] {
              WCHAR* t = nullptr;
              match->GetString(3, &t);
              return t;
            }()),
            u"");
  EXPECT_EQ(match->GetPosition(3), 8u);
  EXPECT_EQ(match->GetLength(3), 0u);
  EXPECT_EQ(Take([&] {
              WCHAR* t = nullptr;
              match->Format(&t, u"[$2|$1|$&|$$|$9]");
              return t;
            }()),
            u"[\U00020BB7|\u3042\u3042|\u3042\u3042\U00020BB7x|$|]");
  match->Release();
}

TEST(YRegularExpressionTest, CompileFlagsAndMatchFlagsTakeEffect) {
  RegularExpression re;
  ASSERT_EQ(re->Compile(u"A", 2), S_OK);
  YIRegularExpressionMatch* match = nullptr;
  ASSERT_EQ(re->Match(u"a", &match, 1), S_OK);
  match->Release();
  ASSERT_EQ(re->Compile(u"(a)(b)", 4), S_OK);
  ASSERT_EQ(re->Match(u"ab", &match, 1), S_OK);
  EXPECT_EQ(match->GetCount(), 1u);  // sub-matches are not recorded
  match->Release();

  ASSERT_EQ(re->Compile(u"^a", 0), S_OK);
  EXPECT_EQ(re->Search(u"ab", &match, 0x8), E_FAIL);  // not at the beginning of a line
  ASSERT_EQ(re->Search(u"ab", &match, 0), S_OK);
  match->Release();
  ASSERT_EQ(re->Compile(u"b", 0), S_OK);
  EXPECT_EQ(re->Search(u"ab", &match, 0x200), E_FAIL);  // continuous: must start at the start
  // ECMAScript: ^ does not match after a line break, nor . a line break.
  ASSERT_EQ(re->Compile(u"^b", 0), S_OK);
  EXPECT_EQ(re->Search(u"a\nb", &match, 1), E_FAIL);
  ASSERT_EQ(re->Compile(u"a.b", 0), S_OK);
  EXPECT_EQ(re->Search(u"a\nb", &match, 1), E_FAIL);
  ASSERT_EQ(re->Compile(u"b$", 0), S_OK);
  EXPECT_EQ(re->Search(u"ab", &match, 0x10), E_FAIL);  // not at the end of a line
  ASSERT_EQ(re->Search(u"ab", &match, 0x2000), S_OK);
  match->Release();
}

TEST(YRegularExpressionTest, ReplaceUsesTheStandardFormatRules) {
  RegularExpression re;
  ASSERT_EQ(re->Compile(u"(\\w+)=", 0), S_OK);
  WCHAR* result = nullptr;
  ASSERT_EQ(re->Replace(u"x y=z", u"[$1]", &result, 1), S_OK);
  EXPECT_EQ(Take(result), u"x [y]z");
  ASSERT_EQ(re->Compile(u"o", 0), S_OK);
  ASSERT_EQ(re->Replace(u"foo boo", u"0", &result, 1), S_OK);
  EXPECT_EQ(Take(result), u"f00 b00");
  ASSERT_EQ(re->Compile(u"x*", 0), S_OK);
  ASSERT_EQ(re->Replace(u"ab", u"-", &result, 1), S_OK);
  EXPECT_EQ(Take(result), u"-a-b-");
}

class Collector : public YIRegularExpressionGrepListener {
 public:
  explicit Collector(int stopAfter) : stopAfter_(stopAfter) {}
  bool OnMatch(YIRegularExpressionMatch* match) override {
    WCHAR* text = nullptr;
    match->GetString(0, &text);
    found += Take(text) + u";";
    return ++calls < stopAfter_;
  }
  std::u16string found;
  int calls = 0;

 private:
  int stopAfter_;
};

TEST(YRegularExpressionTest, GrepWalksEveryMatchUntilTheListenerStops) {
  RegularExpression re;
  ASSERT_EQ(re->Compile(u"\\d+", 0), S_OK);
  Collector all(100);
  EXPECT_EQ(re->Grep(u"a1 b22 c333", &all), S_OK);
  EXPECT_EQ(all.found, u"1;22;333;");
  Collector first(1);
  EXPECT_EQ(re->Grep(u"a1 b22 c333", &first), S_OK);
  EXPECT_EQ(first.calls, 1);
}

TEST(YRegularExpressionTest, BadPatternsAndUncompiledObjectsFail) {
  RegularExpression re;
  YIRegularExpressionMatch* match = nullptr;
  WCHAR* result = nullptr;
  Collector listener(10);
  EXPECT_EQ(re->Match(u"a", &match, 1), E_FAIL);
  EXPECT_EQ(re->Search(u"a", &match, 1), E_FAIL);
  EXPECT_EQ(re->Replace(u"a", u"b", &result, 1), E_FAIL);
  EXPECT_EQ(re->Grep(u"a", &listener), E_FAIL);
  EXPECT_EQ(re->Compile(u"(a", 0), E_FAIL);
  EXPECT_EQ(re->Compile(u"[", 0), E_FAIL);
  void* out = nullptr;
  EXPECT_EQ(re->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

// A host that hands out regular expressions, as Core's client does.
class RegExClient : public ombrixlib_test::FakeClient {
 public:
  bool CreateInstance(REFIID iid, void** object) override {
    if (iid != __uuidof(YIRegularExpression)) return false;
    *object = YRegularExpression::CreateInstance();
    return true;
  }
};

TEST(YRegExTest, WorksThroughAnExpressionFromTheHost) {
  YRegEx regex;
  EXPECT_EQ(regex.Match(u"a", nullptr, 1), E_POINTER);
  EXPECT_EQ(regex.Compile(u"a", 0), E_POINTER);  // no host yet

  RegExClient client;
  ASSERT_TRUE(YyxInit(&client, nullptr));
  ASSERT_EQ(regex.Compile(u"(\\w)(\\d)", 0), S_OK);
  YCharPtrArray texts;
  ASSERT_EQ(regex.Search(u"--a1--", texts, 1), S_OK);
  ASSERT_EQ(texts.GetCount(), 3);
  EXPECT_TRUE(texts.GetByYString(0) == u"a1");
  EXPECT_TRUE(texts.GetByYString(2) == u"1");
  EXPECT_EQ(regex.Match(u"--a1--", texts, 1), E_FAIL);
  EXPECT_EQ(texts.GetCount(), 3);
  YString replaced;
  ASSERT_EQ(regex.Replace(u"a1b2", u"$2$1", &replaced, 1), S_OK);
  EXPECT_TRUE(replaced == u"1a2b");
  EXPECT_EQ(regex.Grep(u"a1", nullptr), E_POINTER);
  YRegEx copy(regex);
  EXPECT_EQ(copy.Match(u"a1", nullptr, 1), S_OK);
  YyxTerminate();
}

}  // namespace
