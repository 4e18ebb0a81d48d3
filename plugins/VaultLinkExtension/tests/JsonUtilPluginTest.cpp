// The JSON plug-in against the core's own reader: the same value objects for every text, a
// null (and S_OK) where the core reads nothing.
#include <gtest/gtest.h>

#include <string>

#include "ValueObjectFactory.h"
#include "core_library/ValueConversions.h"
#include "framework/tests/FrameworkTestCore.h"
#include "json/JsonUtilPlugin.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// A null string, a failed call and a null buffer all read as "?", so a broken string shows up in
// the compared text instead of crashing the test.
std::string TextOf(YzIString* text) {
  LPCWSTR buffer = nullptr;
  return text && SUCCEEDED(text->GetBuffer(&buffer)) && buffer ? tw::Utf16ToUtf8(buffer) : "?";
}

// A value object tree as one text: its kinds, keys in the dictionary's order, an array's
// capacity, a number variant's exact value.
std::string Describe(IUnknown* value) {
  // Two trees are held equal when their texts are equal. A dictionary with the key a and the
  // double 1 reads "{a:#1}", and a null member reads "null" at any depth.
  if (!value) return "null";
  UnknownPtr unknown(value);
  if (auto dictionary = unknown.As<YzIDictionary>()) {
    ComPtr<YzIStringArray> keys;
    ComPtr<YzIArray> values;
    UINT count = 0;
    // "D?" marks a dictionary that would not list its members, so it differs from "{}", an empty
    // one.
    if (FAILED(dictionary->GetKeysAndValues(keys.Put(), values.Put())) || !keys || FAILED(keys->GetCount(&count))) return "D?";
    std::string text = "{";
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> key;
      UnknownPtr member;
      // The results of these calls are not checked; a call that leaves its pointer null shows up
      // as "?" for the key or "null" for the value.
      keys->GetAt(i, key.Put());
      values->GetAt(i, member.Put());
      text += (i ? "," : "") + TextOf(key.Get()) + ":" + Describe(member.Get());
    }
    return text + "}";
  }
  if (auto array = unknown.As<YzIArray>()) {
    UINT count = 0, capacity = 0;
    array->GetCount(&count);
    // The capacity is part of the text, so arrays with equal elements but different room still
    // count as different.
    array->GetCapacity(&capacity);
    std::string text = "[" + std::to_string(capacity) + "|";
    for (UINT i = 0; i < count; ++i) {
      UnknownPtr element;
      array->GetAt(i, element.Put());
      text += (i ? "," : "") + Describe(element.Get());
    }
    return text + "]";
  }
  if (auto string = unknown.As<YzIString>()) return "'" + TextOf(string.Get()) + "'";
  if (auto variant = unknown.As<YzIVariant>()) {
    bool isDouble = false;
    double number = 0;
    variant->IsDouble(&isDouble);
    variant->GetDouble(&number, 0);
    // 17 significant digits tell any two different doubles apart, and -0 is printed with its sign.
    // A variant that does not call itself a double is marked "variant?".
    return (isDouble ? "#" : "variant?") + tw::NarrowFormat("%.17g", number);
  }
  return "unknown";
}

class JsonUtilPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory has to be registered before the plug-in is made and initialized with this core.
    core_.core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory_));
    plugin_ = ComPtr<TJsonUtilPlugin>::Adopt(new TJsonUtilPlugin(&core_.core));
    plugin_->Initialize();
  }

  tw::testing::ScopedPlatformRoot root_;
  ValueObjectFactory factory_;
  FrameworkTestCore core_;  // after the services it hands out: it releases them as it goes
  // Declared last, so it is released first, while the core and the factory it was given still
  // exist.
  ComPtr<TJsonUtilPlugin> plugin_;
};

// At most one of the two flags is set in a row. With neither set, both parsers must give null,
// whether the text is malformed or its top value is of another kind.
struct JsonCase {
  const char* text;
  bool object;  // whether the core reads an object of it
  bool array;   // whether the core reads an array of it
};

// The accepted rows hold the points where two readers easily differ: numbers too large or too
// small for a double, negative zero, repeated keys, an empty key, escaped keys, a leading zero and
// text after the closing brace.
const JsonCase kCases[] = {
    {R"({"b":[{"x":1},{"y":[true,false,null]}],"a":"t"})", true, false},
    {R"({"i":1,"f":-2.5e3,"big":1e400,"tiny":1e-400,"z":-0,"n":[1,2.5,1e21,-0.0]})", true, false},
    {R"([1,"two",true,null,{"k":null,"l":3},[],{}])", false, true},
    {R"({"a":1,"a":2,"b":1,"b":null,"":"empty key"})", true, false},
    {R"({"k\u00e9y":"\ud83d\ude00\n\t\"\/","\u0041":"A"}   trailing text)", true, false},
    {R"({"leading":01,"e":1E+2})", true, false},
    {R"(  [  ]  )", false, true},
    {R"({})", true, false},
    // Malformed: nothing from either.
    {R"({"a":1)", false, false},
    {R"([1,])", false, false},
    {R"({"a":"\x"})", false, false},
    {R"({"a":"\ud800"})", false, false},
    {R"({"a":"\udc00"})", false, false},
    {R"({"a":tru})", false, false},
    {R"({"a" 1})", false, false},
    {R"({"a":1,})", false, false},
    {R"({"a":-})", false, false},
    {R"({"a":1.2.3})", false, false},
    {"{\"a\":\"line\nbreak\"}", false, false},
    {"", false, false},
    {"   ", false, false},
    // Another top kind.
    {R"("text")", false, false},
    {R"(12)", false, false},
    {R"(null)", false, false},
};

TEST_F(JsonUtilPluginTest, EveryTextGivesTheCoreReadersValueObjects) {
  for (const JsonCase& row : kCases) {
    const std::u16string text = tw::Utf8ToUtf16(row.text);
    const UnknownPtr coreObject = UnknownPtr::FromHolder(ParseJsonTextToDictionary(text));
    const UnknownPtr coreArray = UnknownPtr::FromHolder(ParseJsonTextToArray(text));
    // The core's own result is checked against the row first. Otherwise two readers that both gave
    // null would agree and the row would prove nothing.
    ASSERT_EQ(bool(coreObject), row.object) << row.text;
    ASSERT_EQ(bool(coreArray), row.array) << row.text;

    // The pointer starts out as neither null nor valid, so the plug-in must write it even when it
    // reads nothing. Left untouched, it would be used as an object below.
    YzIDictionary* dictionary = reinterpret_cast<YzIDictionary*>(1);
    EXPECT_EQ(plugin_->ParseDictionary(text.c_str(), false, &dictionary), S_OK) << row.text;
    // The raw pointer comes back with a reference that belongs to the caller; adopting it releases
    // that reference at the end of the pass.
    const ComPtr<YzIDictionary> held = ComPtr<YzIDictionary>::Adopt(dictionary);
    EXPECT_EQ(Describe(held.Get()), Describe(coreObject.Get())) << row.text;

    // Each text goes through both calls, so a valid array also shows that ParseDictionary answers
    // null with S_OK, and the reverse.
    YzIArray* array = reinterpret_cast<YzIArray*>(1);
    EXPECT_EQ(plugin_->ParseArray(text.c_str(), false, &array), S_OK) << row.text;
    const ComPtr<YzIArray> heldArray = ComPtr<YzIArray>::Adopt(array);
    EXPECT_EQ(Describe(heldArray.Get()), Describe(coreArray.Get())) << row.text;
  }
}

TEST_F(JsonUtilPluginTest, DeepNestingBeyondTheCoreReadersBoundGivesNothing) {
  for (const std::size_t depth : {std::size_t(9999), std::size_t(10001)}) {
    // The object is one level and the brackets are depth - 1 more, so 9999 means 1 + 9998 nested
    // levels and 10001 means 1 + 10000.
    const std::u16string text = u"{\"a\":" + std::u16string(depth - 1, u'[') + std::u16string(depth - 1, u']') + u"}";
    const UnknownPtr coreObject = UnknownPtr::FromHolder(ParseJsonTextToDictionary(text));
    YzIDictionary* dictionary = nullptr;
    ASSERT_EQ(plugin_->ParseDictionary(text.c_str(), false, &dictionary), S_OK);
    const ComPtr<YzIDictionary> held = ComPtr<YzIDictionary>::Adopt(dictionary);
    EXPECT_EQ(bool(held), bool(coreObject)) << depth;
    // The two depths lie on either side of 10000; that exact depth is not tried. Too deep a text
    // is still S_OK with a null result.
    EXPECT_EQ(bool(held), depth < 10000) << depth;
  }
}

TEST_F(JsonUtilPluginTest, LocalDictionariesHoldTheSameMembers) {
  const std::u16string text = u"{\"b\":{\"c\":[1,{\"d\":true}]},\"a\":2}";
  YzIDictionary* dictionary = nullptr;
  ASSERT_EQ(plugin_->ParseDictionary(text.c_str(), true, &dictionary), S_OK);
  const ComPtr<YzIDictionary> held = ComPtr<YzIDictionary>::Adopt(dictionary);
  ASSERT_TRUE(held);
  // The keys are written as "b" before "a", and Describe keeps the dictionary's order, so the
  // local kind must list them in the same order as the core's.
  EXPECT_EQ(Describe(held.Get()), Describe(UnknownPtr::FromHolder(ParseJsonTextToDictionary(text)).Get()));
  // Slower than the core's own reader, the plug-in lets the core read its files itself.
  bool available = true;
  // The variable starts as true, so the false below must have been written by the call.
  EXPECT_EQ(plugin_->IsAvailable(&available), S_OK);
  EXPECT_FALSE(available);
}

}  // namespace
