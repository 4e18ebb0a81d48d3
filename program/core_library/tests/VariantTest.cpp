/*
 * Checks that variants keep their kind, how they hold interfaces and texts, and how values turn
 * into strings or unsigned numbers. Most variants come from a builder whose methods write through
 * an out pointer and report by HRESULT, so the tests look at both the code and the output.
 * CountedObject serves where a test has to watch a reference count.
 */
#include <gtest/gtest.h>

#include "ValueTestSupport.h"
#include "core_library/ValueFunctions.h"

namespace {

ComPtr<YzIVariantBuilder> Builder() { return YziVariantBuilder::Create(); }

TEST(YziVariant, GettersNeverConvertBetweenKinds) {
  auto builder = Builder();
  VariantPtr int32;
  ASSERT_EQ(builder->FromInt32(int32.Put(), 7), S_OK);
  LONGLONG wide = 0;
  // A getter with a default answers another kind with S_FALSE and that default. S_FALSE counts as
  // success for SUCCEEDED, so a caller who needs to know the kind must compare with S_OK.
  EXPECT_EQ(int32->GetInt64(&wide, 42), S_FALSE);
  EXPECT_EQ(wide, 42);
  double real = 0;
  EXPECT_EQ(int32->GetDouble(&real, 1.5), S_FALSE);
  EXPECT_EQ(real, 1.5);
  INT value = 0;
  EXPECT_EQ(int32->GetInt32(&value, 0), S_OK);
  EXPECT_EQ(value, 7);
  LPCWSTR text = nullptr;
  EXPECT_EQ(int32->GetString(&text), E_INVALIDARG);

  VariantPtr flag;
  builder->FromBool(flag.Put(), true);
  UINT number = 99;
  // Getters without a default parameter have nothing to fall back on: they fail and leave the
  // output alone, so number is still 99.
  EXPECT_EQ(flag->GetUInt32(&number), E_INVALIDARG);
  EXPECT_EQ(number, 99u);
  IUnknown* object = nullptr;
  EXPECT_EQ(flag->GetInterface(&object), E_INVALIDARG);
  EXPECT_EQ(flag->GetBool(nullptr, false), E_POINTER);
}

TEST(YziVariant, KindTestsAnswerExactlyOneKind) {
  auto builder = Builder();
  // Declared before the variants, so it is destroyed after the one that holds a reference to it.
  CountedObject object;
  VariantPtr made[7];
  builder->FromBool(made[0].Put(), false);
  builder->FromInt32(made[1].Put(), -1);
  builder->FromInt64(made[2].Put(), 1LL << 40);
  builder->FromDouble(made[3].Put(), 2.5);
  builder->FromString(made[4].Put(), u"t");
  builder->FromUInt32(made[5].Put(), 5);
  builder->FromInterface(made[6].Put(), &object);
  for (int v = 0; v < 7; ++v) {
    bool is[7] = {};
    YzIVariant* variant = made[v].Get();
    EXPECT_EQ(variant->IsBool(&is[0]), S_OK);
    variant->IsInt32(&is[1]);
    variant->IsInt64(&is[2]);
    variant->IsDouble(&is[3]);
    variant->IsString(&is[4]);
    variant->IsUInt32(&is[5]);
    variant->IsInterface(&is[6]);
    // made and is list the kinds in the same order, so only the test whose index equals the
    // variant's may answer true.
    for (int t = 0; t < 7; ++t) EXPECT_EQ(is[t], v == t) << "variant " << v << " test " << t;
  }
}

TEST(YziVariant, HoldsOneReferenceOfItsInterface) {
  CountedObject object;
  {
    VariantPtr variant;
    ASSERT_EQ(Builder()->FromInterface(variant.Put(), &object), S_OK);
    // One reference is the object's own from its construction, the other belongs to the variant.
    EXPECT_EQ(object.RefCount(), 2u);
    IUnknown* held = nullptr;
    ASSERT_EQ(variant->GetInterface(&held), S_OK);
    EXPECT_EQ(held, &object);
    // GetInterface hands out a reference of its own; without this release the count below would
    // stay at 2.
    held->Release();
  }
  EXPECT_EQ(object.RefCount(), 1u);
}

TEST(YziVariantBuilder, NullInputsFollowTheStrictness) {
  auto builder = Builder();
  VariantPtr variant;
  // FromString turns null into an empty text, while FromStringStrict refuses it.
  EXPECT_EQ(builder->FromString(variant.Put(), nullptr), S_OK);
  LPCWSTR text = nullptr;
  ASSERT_EQ(variant->GetString(&text), S_OK);
  EXPECT_EQ(std::u16string(text), u"");
  EXPECT_EQ(builder->FromStringStrict(variant.Put(), nullptr), E_INVALIDARG);
  EXPECT_EQ(builder->FromInterface(variant.Put(), nullptr), E_INVALIDARG);
  EXPECT_EQ(builder->FromBool(nullptr, true), E_POINTER);

  // MakeInterfaceVariant accepts the null that FromInterface refuses. GetInterface then succeeds
  // with a null pointer, so S_OK alone does not promise an object.
  VariantPtr none = MakeInterfaceVariant(nullptr);
  ASSERT_TRUE(none);
  // Starts with a non-null pointer, so the check below proves that GetInterface wrote the null.
  IUnknown* held = none.Get();
  EXPECT_EQ(none->GetInterface(&held), S_OK);
  EXPECT_EQ(held, nullptr);
}

TEST(YziVariant, BstrCopiesItsText) {
  VariantPtr variant;
  Builder()->FromString(variant.Put(), u"copy");
  BSTR text = nullptr;
  ASSERT_EQ(variant->GetBSTR(&text), S_OK);
  EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"copy");
  // The BSTR is a copy that the caller must free, unlike the pointer from GetString.
  SysFreeString(text);

  // A text made with a NUL inside keeps its whole length; its buffer ends after it.
  for (const std::u16string& whole : {std::u16string(u"a\0b", 3), std::u16string()}) {
    VariantPtr made(YziVariant::Create(YziVariant::Value(whole)));
    ASSERT_TRUE(made);
    ASSERT_EQ(made->GetBSTR(&text), S_OK);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), whole);
    SysFreeString(text);
    LPCWSTR chars = nullptr;
    ASSERT_EQ(made->GetString(&chars), S_OK);
    // Looks at chars[3] for the first text and chars[0] for the empty one.
    EXPECT_EQ(chars[whole.size()], u'\0');
  }
}

TEST(VariantToStringOrDefault, WritesEachKind) {
  auto builder = Builder();
  auto text = [](YzIVariant* v) { return Std(VariantToStringOrDefault(v, CStringW(u"dflt"))); };
  VariantPtr v;
  builder->FromInt32(v.Put(), -1);
  // Signed integers are written as unsigned ones of their width, so -1 gives 2^32 - 1 here and
  // 2^64 - 1 for 64 bits.
  EXPECT_EQ(text(v.Get()), u"4294967295");
  builder->FromInt64(v.Put(), -1);
  EXPECT_EQ(text(v.Get()), u"18446744073709551615");
  builder->FromUInt32(v.Put(), 255);
  // A UInt32 is written in hexadecimal with eight digits: 255 is FF, padded with six zeros.
  EXPECT_EQ(text(v.Get()), u"0x000000FF");
  builder->FromDouble(v.Put(), 1.5);
  EXPECT_EQ(text(v.Get()), u"1.500000");
  builder->FromBool(v.Put(), false);
  EXPECT_EQ(text(v.Get()), u"false");
  builder->FromString(v.Put(), u"as is");
  EXPECT_EQ(text(v.Get()), u"as is");
  auto inner = StringPtr::Adopt(YziString::FromChars(u"inside"));
  builder->FromInterface(v.Put(), inner.Get());
  EXPECT_EQ(text(v.Get()), u"inside");
  EXPECT_EQ(text(nullptr), u"dflt");
}

TEST(ValueToUIntOrDefault, ParsesTheLeadingNumberOfAText) {
  // 4294967295 is the largest UINT and is accepted; 4294967296 is one more and gives the default
  // 77. A text without leading digits gives 0, not the default.
  const struct {
    const char16_t* text;
    UINT expected;
  } cases[] = {
      {u"12abc", 12}, {u"abc", 0}, {u"4294967295", 4294967295u}, {u"4294967296", 77}, {u"99999999999", 77},
  };
  for (const auto& c : cases) {
    RefHolder* holder = RefHolder::Create(YziString::FromChars(c.text));
    EXPECT_EQ(ValueToUIntOrDefault(holder, 77, 10), c.expected) << std::string(c.text, c.text + 3);
  }
  // A value that is no text reads as empty text.
  RefHolder* number = MakeIntVariant(5).ToHolder();
  EXPECT_EQ(ValueToUIntOrDefault(number, 77, 10), 0u);
  // A null holder also reads as empty text, so the result is 0 and the default 77 is not used.
  EXPECT_EQ(ValueToUIntOrDefault(nullptr, 77, 10), 0u);
}

}  // namespace
