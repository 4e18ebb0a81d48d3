#include "ombrixlib/YValue.h"

#include <gtest/gtest.h>

#include <string>

#include "FakeClient.h"
#include "ombrixlib/YyxMemory.h"

namespace {

using ombrixlib_test::FakeUnknown;

std::u16string TakeText(WCHAR* text) {
  std::u16string result = text ? std::u16string(text) : std::u16string();
  YyxFree(text);
  return result;
}

std::u16string StringOf(YIValue* value) {
  WCHAR* text = nullptr;
  value->GetString(&text);
  return TakeText(text);
}

TEST(YValueTest, NewValueHoldsNothingAndZeroes) {
  YValue value;
  EXPECT_EQ(value.GetValueType(), YVALUE_NONE);
  EXPECT_EQ(value.GetInt(), 0);
  EXPECT_EQ(value.GetDouble(), 0.0);
  EXPECT_EQ(value.GetUnknown(), nullptr);
  EXPECT_EQ(value.GetByYString().GetLength(), 0u);
}

TEST(YValueTest, GettersReadTheirOwnFieldWhateverTheType) {
  YValue value;
  value.SetInt(7);
  value.SetBool(true);
  EXPECT_EQ(value.GetValueType(), YVALUE_BOOL);
  EXPECT_EQ(value.GetInt(), 7);
  EXPECT_TRUE(value.GetBool());
  value.SetString(u"12");
  EXPECT_EQ(value.GetInt(), 7);  // no conversion from the text
  EXPECT_EQ(value.GetDWord(), 0u);
  value.Clear();
  EXPECT_EQ(value.GetValueType(), YVALUE_NONE);
  EXPECT_TRUE(value.GetByYString() == u"12");
  value.SetString(nullptr);
  EXPECT_TRUE(value.GetByYString() == u"");
  struct {
    int type;
    void (*set)(YValue&);
  } setters[] = {
      {YVALUE_BYTE, [](YValue& v) { v.SetByte(1); }},       {YVALUE_WORD, [](YValue& v) { v.SetWord(1); }},
      {YVALUE_DWORD, [](YValue& v) { v.SetDWord(1); }},     {YVALUE_INT64, [](YValue& v) { v.SetInt64(1); }},
      {YVALUE_FLOAT, [](YValue& v) { v.SetFloat(1); }},     {YVALUE_DOUBLE, [](YValue& v) { v.SetDouble(1); }},
      {YVALUE_POINTER, [](YValue& v) { v.SetPointer(&v); }},
  };
  for (const auto& setter : setters) {
    setter.set(value);
    EXPECT_EQ(value.GetValueType(), setter.type);
  }
}

TEST(YValueTest, HeldObjectIsReleasedByClearAndByAnotherSetter) {
  auto* object = new FakeUnknown<IUnknown>;
  YValue value;
  value.SetUnknown(object);
  EXPECT_EQ(object->refs(), 2u);
  IUnknown* got = value.GetUnknown();
  EXPECT_EQ(got, object);
  got->Release();
  value.Clear();
  EXPECT_EQ(object->refs(), 1u);
  value.SetUnknown(object);
  value.SetUnknown(object);  // setting the held object again keeps it alive
  EXPECT_EQ(object->refs(), 2u);
  value.SetString(u"x");
  EXPECT_EQ(object->refs(), 1u);
  value.SetUnknown(object);
  { YValue gone; gone = value; }
  EXPECT_EQ(object->refs(), 2u);
  value.AlterInstance();  // clears the shared value, then holds a new one
  EXPECT_EQ(object->refs(), 1u);
  object->Release();
}

TEST(YValueTest, InterfacesAnswerOwnIdsAndInertDispatch) {
  YValue value;
  YIValue* raw = value;
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(raw->QueryInterface(__uuidof(YIValueMap), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  for (const IID& iid : {__uuidof(YIValue), IID_IUnknown, IID_IDispatch}) {
    ASSERT_EQ(raw->QueryInterface(iid, &out), S_OK);
    EXPECT_EQ(out, raw);
    raw->Release();
  }
  EXPECT_EQ(raw->Invoke(0, IID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(raw->GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr), DISP_E_UNKNOWNNAME);
  YValueMap map;
  EXPECT_EQ(static_cast<YIValueMap*>(map)->Invoke(0, IID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(raw->AddRef(), 2u);
  EXPECT_EQ(raw->Release(), 1u);
}

TEST(YValueMapTest, KeepsExactKeysInOrderAndReplacesValues) {
  YValueMap map;
  for (const char16_t* key : {u"b", u"a", u"c"}) {
    YValue value;
    value.SetString(key);
    map.Add(key, value);
  }
  YValue replacement;
  replacement.SetInt(5);
  map.Add(u"a", replacement);
  ASSERT_EQ(map.GetCount(), 3);
  const char16_t* expected[] = {u"a", u"b", u"c"};
  for (int i = 0; i < 3; ++i) {
    YValue key(map.GetKeyAt(i));
    EXPECT_EQ(key.GetValueType(), YVALUE_STRING);
    EXPECT_TRUE(key.GetByYString() == expected[i]);
  }
  YValue found(map.FindKey(u"a"));
  EXPECT_EQ(found.GetInt(), 5);
  EXPECT_EQ(map.FindKey(u"A"), nullptr);
  map.Add(u"n", nullptr);
  YValue empty(map.FindKey(u"n"));
  EXPECT_EQ(empty.GetValueType(), YVALUE_NONE);
  EXPECT_EQ(map.GetKeyAt(9), nullptr);
}

TEST(YValueMapTest, AddingTheHeldValueAgainKeepsOneReference) {
  YIValue* value = YValue::CreateInstance();
  {
    YValueMap map;
    map.Add(u"k", value);
    map.Add(u"k", value);
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(value->AddRef(), 3u);  // ours, the map's, this one
    value->Release();
  }
  EXPECT_EQ(value->Release(), 0u);
}

TEST(YValueArrayTest, KeepsOrderAndStoresAnEmptyValueForNull) {
  YValueArray array;
  YValue first;
  first.SetInt(1);
  array.Add(first);
  array.Add(nullptr);
  ASSERT_EQ(array.GetCount(), 2);
  YValue a(array.GetAt(0)), b(array.GetAt(1));
  EXPECT_EQ(a.GetInt(), 1);
  EXPECT_EQ(b.GetValueType(), YVALUE_NONE);
  EXPECT_EQ(array.GetAt(2), nullptr);
}

TEST(YCharPtrArrayTest, CopiesTextsInAndOutAndClones) {
  YCharPtrArray array;
  array.Add(u"one");
  array.Add(u"two");
  YCharPtrArray clone(array.Clone());
  array.Add(u"three");
  EXPECT_EQ(clone.GetCount(), 2);
  EXPECT_TRUE(clone.GetByYString(1) == u"two");
  WCHAR* text = nullptr;
  array.GetAt(2, &text);
  EXPECT_EQ(TakeText(text), u"three");
  YCharPtrArray other(array);
  other.AlterInstance();  // the shared array is left as it was
  EXPECT_EQ(other.GetCount(), 0);
  EXPECT_EQ(array.GetCount(), 3);
}

TEST(YValueWrapperTest, CreateFromUnknownTakesOverTheCallersReference) {
  YValueMap map;
  YValue holder;
  holder.SetUnknown(static_cast<YIValueMap*>(map));
  IUnknown* unknown = holder.GetUnknown();  // the caller's reference, handed on
  {
    YValueMap fromUnknown = YValueMap::CreateFromUnknown(unknown);
    EXPECT_EQ(static_cast<YIValueMap*>(fromUnknown), static_cast<YIValueMap*>(map));
  }
  // Only the map and the holder keep references now.
  YIValueMap* raw = map;
  EXPECT_EQ(raw->AddRef(), 3u);
  raw->Release();

  YValue text;
  IUnknown* notAMap = text.GetAddRef();
  YValueMap fallback = YValueMap::CreateFromUnknown(notAMap);
  EXPECT_NE(static_cast<IUnknown*>(static_cast<YIValueMap*>(fallback)), notAMap);
  EXPECT_EQ(fallback.GetCount(), 0);
  notAMap->Release();
  YValueMap fromNull = YValueMap::CreateFromUnknown(nullptr);
  EXPECT_EQ(fromNull.GetCount(), 0);
}

TEST(YValueWrapperTest, AssignmentSharesAndAdopts) {
  YValue a;
  a.SetInt(3);
  YValue b;
  b = a;
  EXPECT_EQ(static_cast<YIValue*>(b), static_cast<YIValue*>(a));
  b = b;
  EXPECT_EQ(b.GetInt(), 3);
  b = YValue::CreateInstance();
  EXPECT_EQ(b.GetInt(), 0);
  EXPECT_EQ(a.GetInt(), 3);
  YIValue* raw = a.GetAddRef();
  EXPECT_EQ(StringOf(raw), u"");
  raw->Release();
}

}  // namespace
