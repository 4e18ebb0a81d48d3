#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "IniTestSupport.h"
#include "ombrixlib/YJson.h"

namespace {

using ombrixlib_test::Wide;
using ombrixlib_test::WriteBytes;

std::u16string Text(const YString& text) { return std::u16string(text.c_str(), text.GetLength()); }

TEST(YJsonReaderTest, DottedKeysBuildNestedMapsAndRepeatedKeysReplace) {
  YJsonReader reader;
  ASSERT_TRUE(reader.Parse(u"{\"a.b\": 1, \"c\": true, \"c\": \"x\"}", true));
  auto* map = static_cast<YJsonMapValue*>(reader.GetValue());
  ASSERT_TRUE(map->IsType(YIJsonValue::TYPE_MAP));
  EXPECT_EQ(map->GetSize(), 2u);
  YJsonMapValue* a = nullptr;
  ASSERT_TRUE(map->GetMap(u"a", &a));
  int b = 0;
  EXPECT_TRUE(a->GetInteger(u"b", &b));
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(map->GetInteger(u"a.b", nullptr));
  YString c;
  EXPECT_TRUE(map->GetString(u"c", &c));
  EXPECT_EQ(Text(c), u"x");
  EXPECT_FALSE(map->HasKey(u"a.b"));
}

TEST(YJsonReaderTest, AcceptsAndRejectsTexts) {
  struct Case {
    const char16_t* text;
    bool root;
    bool parses;
  } const cases[] = {
      {u"42", true, false},        {u"42", false, true},
      {u"[1,2,]", true, true},     {u"{\"a\":1,}", true, true},
      {u"[]", true, true},         {u"{}", true, true},
      {u"[01]", true, false},      {u"[1.]", true, false},
      {u"[.5]", true, false},      {u"[+1]", true, false},
      {u"[1e]", true, false},      {u"[-]", true, false},
      {u"[12abc]", true, false},   {u"{\"a\":1} garbage", true, true},
      {u"[\"\\q\"]", true, false}, {u"[\"open]", true, false},
      {u"[,]", true, false},       {u"{\"a\" 1}", true, false},
      {u"{1:2}", true, false},     {u"[True]", true, false},
      {u"[nullx]", true, false},   {u"", false, false},
      {u"[1 2]", true, false},     {u"[true,false,null]", true, true},
      {u"[tru", true, false},
  };
  for (const Case& c : cases) {
    YJsonReader reader;
    EXPECT_EQ(reader.Parse(c.text, c.root), c.parses) << tw::Utf16ToUtf8(c.text);
  }
}

TEST(YJsonReaderTest, NumbersBecomeIntegersOrReals) {
  YJsonReader reader;
  ASSERT_TRUE(reader.Parse(u"[-0, 2147483648, -2147483649, 1.5e3, 1.0, 1E2, 7]", true));
  auto* array = static_cast<YJsonArrayValue*>(reader.GetValue());
  int integer = 1;
  EXPECT_TRUE(array->GetInteger(0, &integer));
  EXPECT_EQ(integer, 0);
  EXPECT_TRUE(array->GetInteger(1, &integer));
  EXPECT_EQ(integer, 2147483647);
  EXPECT_TRUE(array->GetInteger(2, &integer));
  EXPECT_EQ(integer, -2147483647 - 1);
  double real = 0;
  EXPECT_TRUE(array->GetReal(3, &real));
  EXPECT_EQ(real, 1500.0);
  EXPECT_FALSE(array->GetInteger(4, &integer));
  EXPECT_TRUE(array->GetReal(5, &real));
  EXPECT_EQ(real, 100.0);
  EXPECT_FALSE(array->GetReal(6, &real));  // an integer is not a real
}

TEST(YJsonReaderTest, RealsBeyondTheRangeOfADoubleSettleAtInfinityOrZero) {
  YJsonReader reader;
  ASSERT_TRUE(reader.Parse(u"[1e400, -1e400, 1e-400, -2.5e-3]", true));
  auto* array = static_cast<YJsonArrayValue*>(reader.GetValue());
  double real = 0;
  ASSERT_TRUE(array->GetReal(0, &real));
  EXPECT_TRUE(std::isinf(real) && real > 0);
  ASSERT_TRUE(array->GetReal(1, &real));
  EXPECT_TRUE(std::isinf(real) && real < 0);
  ASSERT_TRUE(array->GetReal(2, &real));
  EXPECT_EQ(real, 0.0);
  ASSERT_TRUE(array->GetReal(3, &real));
  EXPECT_EQ(real, -0.0025);
}

TEST(YJsonReaderTest, StringEscapesDecode) {
  YJsonReader reader;
  ASSERT_TRUE(reader.Parse(u"[\"\\x41\\u00e9\\n\\t\\v\\/\\\\\\\"\\ud83d\"]", true));
  YString text;
  ASSERT_TRUE(static_cast<YJsonArrayValue*>(reader.GetValue())->GetString(0, &text));
  EXPECT_EQ(Text(text), u"A\u00e9\n\t\v/\\\"\xD83D");
}

TEST(YJsonReaderTest, NestingStopsAtAHundredLevelsAndTheReaderRecovers) {
  auto nested = [](int levels) { return std::u16string(size_t(levels), u'[') + std::u16string(size_t(levels), u']'); };
  YJsonReader reader;
  EXPECT_TRUE(reader.Parse(nested(100).c_str(), true));
  YIJsonValue* deep = reader.GetValue();
  EXPECT_FALSE(reader.Parse(nested(101).c_str(), true));
  EXPECT_EQ(reader.GetValue(), deep);  // a failed parse keeps the previous value
  EXPECT_TRUE(reader.Parse(u"[1]", true));
  EXPECT_NE(reader.GetValue(), nullptr);
}

TEST(YJsonReaderTest, DotsInKeysCountAsNestingLevels) {
  // {"a.a...a": v} nests v one map per dot: it obeys the same limit of a hundred levels.
  auto dotted = [](int dots, const char16_t* value) {
    std::u16string key = u"a";
    for (int i = 0; i < dots; ++i) key += u".a";
    return u"{\"" + key + u"\":" + value + u"}";
  };
  YJsonReader reader;
  EXPECT_TRUE(reader.Parse(dotted(98, u"1").c_str(), true));  // 99 maps, then the number
  EXPECT_FALSE(reader.Parse(dotted(99, u"1").c_str(), true));
  EXPECT_FALSE(reader.Parse(dotted(97, u"[[1]]").c_str(), true));
  EXPECT_FALSE(reader.Parse(dotted(200000, u"1").c_str(), true));
  EXPECT_TRUE(reader.Parse(dotted(1, u"1").c_str(), true));
  int value = 0;
  EXPECT_TRUE(static_cast<YJsonMapValue*>(reader.GetValue())->GetInteger(u"a.a", &value));
  EXPECT_EQ(value, 1);
}

TEST(YJsonReaderTest, LoadsUtf8FilesAndCopiesMoveTheValue) {
  tw::testing::ScopedTempDir dir;
  std::filesystem::path path = std::filesystem::path(dir.path()) / "v.json";
  WriteBytes(path, "{\"name\": \"\xE6\xA4\x9C\xE7\xB4\xA2\"}");
  YJsonReader reader;
  ASSERT_TRUE(reader.Load(Wide(path).c_str()));
  YString name;
  EXPECT_TRUE(static_cast<YJsonMapValue*>(reader.GetValue())->GetString(u"name", &name));
  EXPECT_EQ(Text(name), u"\u691C\u7D22");
  WriteBytes(path, "");
  EXPECT_FALSE(reader.Load(Wide(path).c_str()));
  EXPECT_FALSE(reader.Load(Wide(std::filesystem::path(dir.path()) / "missing.json").c_str()));

  YJsonReader moved(reader);
  EXPECT_EQ(reader.GetValue(), nullptr);
  ASSERT_NE(moved.GetValue(), nullptr);
  moved.Clear();
  EXPECT_EQ(moved.GetValue(), nullptr);
}

TEST(YJsonArrayValueTest, SetPadsWithNullsAndRemoveHandsOutOrDeletes) {
  YJsonArrayValue array;
  EXPECT_FALSE(array.Set(0, nullptr));
  ASSERT_TRUE(array.Set(3, YIJsonValue::CreateIntegerValue(9)));
  ASSERT_EQ(array.GetSize(), 4u);
  for (UINT i = 0; i < 3; ++i) {
    YIJsonValue* value = nullptr;
    ASSERT_TRUE(array.Get(i, &value));
    EXPECT_TRUE(value->IsType(YIJsonValue::TYPE_NULL));
  }
  ASSERT_TRUE(array.Set(0, YIJsonValue::CreateYJsonStringValue(u"s")));
  YIJsonValue* out = nullptr;
  ASSERT_TRUE(array.Remove(0, &out));
  std::unique_ptr<YIJsonValue> owned(out);
  EXPECT_TRUE(out->IsType(YIJsonValue::TYPE_STRING));
  EXPECT_TRUE(array.Remove(0, nullptr));
  EXPECT_FALSE(array.Remove(5, nullptr));
  YJsonFundamentalValue nine(9);
  array.Remove(nine);
  EXPECT_EQ(array.GetSize(), 1u);  // the null is left
  EXPECT_FALSE(array.GetMap(0, nullptr));
}

TEST(YJsonMapValueTest, EqualityComparesKeysAsWellAsValues) {
  YJsonReader left, right, other, reordered;
  ASSERT_TRUE(left.Parse(u"{\"a\": 1, \"b\": [true, null, \"x\", 1.5]}", true));
  ASSERT_TRUE(right.Parse(u"{\"b\": [true, null, \"x\", 1.5], \"a\": 1}", true));
  ASSERT_TRUE(other.Parse(u"{\"c\": 1, \"b\": [true, null, \"x\", 1.5]}", true));
  EXPECT_TRUE(left.GetValue()->Equals(right.GetValue()));
  EXPECT_FALSE(left.GetValue()->Equals(other.GetValue()));
  std::unique_ptr<YIJsonValue> copy(left.GetValue()->DeepCopy());
  EXPECT_TRUE(copy->Equals(left.GetValue()));
  auto* copied = static_cast<YJsonMapValue*>(copy.get());
  copied->SetReal(u"b", 1.0);
  EXPECT_FALSE(copy->Equals(left.GetValue()));

  // Removing a map value from an array picks the one with the same keys.
  YJsonArrayValue array;
  array.Add(other.GetValue()->DeepCopy());
  array.Add(left.GetValue()->DeepCopy());
  array.Remove(*right.GetValue());
  ASSERT_EQ(array.GetSize(), 1u);
  YJsonMapValue* remaining = nullptr;
  ASSERT_TRUE(array.GetMap(0, &remaining));
  EXPECT_TRUE(remaining->HasKey(u"c"));
}

TEST(YJsonMapValueTest, PathsReplaceNonMapsOnSetAndFailOnGet) {
  YJsonMapValue map;
  ASSERT_TRUE(map.SetInteger(u"a", 1));
  EXPECT_FALSE(map.Get(u"a.b", nullptr));
  EXPECT_FALSE(map.Remove(u"a.b", nullptr));
  ASSERT_TRUE(map.SetBoolean(u"a.b", true));  // the integer under a gives way to a map
  bool flag = false;
  EXPECT_TRUE(map.GetBoolean(u"a.b", &flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(map.Set(u"z", nullptr));
  EXPECT_FALSE(map.HasKey(u"z"));
  YIJsonValue* out = nullptr;
  ASSERT_TRUE(map.Remove(u"a.b", &out));
  delete out;
  YJsonMapValue* a = nullptr;
  ASSERT_TRUE(map.GetMap(u"a", &a));
  EXPECT_EQ(a->GetSize(), 0u);
  std::unique_ptr<YIJsonValue> null(YIJsonValue::CreateNullValue());
  EXPECT_FALSE(null->GetAsBoolean(nullptr));
  EXPECT_FALSE(null->Equals(a));
  std::unique_ptr<YIJsonValue> otherNull(null->DeepCopy());
  EXPECT_TRUE(null->Equals(otherNull.get()));
}

}  // namespace
