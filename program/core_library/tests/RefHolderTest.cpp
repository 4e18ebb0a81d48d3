/*
 * Follows references as they pass from an object into a RefHolder, on into a smart pointer and
 * back out, then checks the readers that turn held values or plain text into bools, numbers and
 * strings. Reference counts read before and after a conversion show who owns what. The readers are
 * given both good and unusable input, so the fallback's part is visible.
 */
#include <gtest/gtest.h>

#include "ValueTestSupport.h"
#include "core_library/ValueFunctions.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWindow.h"
#include "core_library/testing/FakeWindow.h"

namespace {

// The count goes from 1 to 2 with AddRef, stays 2 while the pointer has the holder's reference,
// and returns to 1 when the pointer's scope ends.
TEST(RefHolder, TakingOverAHolderLeavesTheCountAsItWas) {
  CountedObject object;
  object.AddRef();  // the reference the holder takes over
  RefHolder* holder = RefHolder::Create(&object);
  {
    UnknownPtr taken = UnknownPtr::FromHolder(holder);
    EXPECT_EQ(object.RefCount(), 2u);
    EXPECT_EQ(taken.Get(), &object);
  }
  EXPECT_EQ(object.RefCount(), 1u);
}

TEST(RefHolder, TypedConversionOfAnObjectWithoutTheInterfaceStillDropsTheHolder) {
  CountedObject object;
  object.AddRef();
  // The query for a string interface fails, yet the reference that went in with the holder is
  // released: 2 falls back to 1.
  StringPtr string = StringPtr::FromHolder(RefHolder::Create(&object));
  EXPECT_FALSE(string);
  EXPECT_EQ(object.RefCount(), 1u);
  EXPECT_FALSE(StringPtr::FromHolder(nullptr));
}

TEST(RefHolder, TypedServicePointersAskForTheirOwnInterface) {
  core_library::testing::FakeWindow window(reinterpret_cast<HWND>(0x10), kYzHandleWindow);
  const ULONG before = window.refs();
  window.AddRef();
  WindowPtr asWindow = WindowPtr::FromHolder(RefHolder::Create(&window));
  EXPECT_EQ(asWindow.Get(), &window);
  // The first reference now belongs to asWindow, so the second holder needs one of its own to give
  // up.
  window.AddRef();
  EXPECT_FALSE(TaskServicePtr::FromHolder(RefHolder::Create(&window)));
  // The failed conversion has already returned its reference; asWindow still keeps one, so it must
  // let go before the counts can match.
  asWindow.Reset();
  EXPECT_EQ(window.refs(), before);
}

TEST(RefHolder, ToHolderKeepsThePointersOwnReference) {
  auto string = StringPtr::Adopt(YziString::FromChars(u"held"));
  RefHolder* holder = string.ToHolder();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(Std(GetStringFromHolder(holder, CStringW(u"none"))), u"held");
  EXPECT_EQ(TextOf(string.Get()), u"held");
  // An empty pointer gives a null holder, not a holder around nothing.
  EXPECT_EQ(StringPtr().ToHolder(), nullptr);
}

// The new string's starting reference goes into the holder, so the caller has just the holder to
// pass on.
RefHolder* HoldText(const char16_t* text) { return RefHolder::Create(YziString::FromChars(text)); }

TEST(GetBoolFromHolder, AcceptsOnlyTheExactWords) {
  const struct {
    const char16_t* text;
    bool expected;
  } cases[] = {{u"true", true}, {u"false", false}, {u"True", true}, {u"FALSE", true}, {u"", true}};
  for (const auto& c : cases) EXPECT_EQ(GetBoolFromHolder(HoldText(c.text), true), c.expected);
  // With the fallback turned round, "True" gives false, which shows that the word was not
  // recognised rather than read as true.
  EXPECT_FALSE(GetBoolFromHolder(HoldText(u"True"), false));
  EXPECT_TRUE(GetBoolFromHolder(nullptr, true));
}

// The fallback 5 appears for null text and for a value too large. Text without digits gives 0,
// "12abc" stops at the first letter with 12, and "-1" wraps to 4294967295.
TEST(ParseULongOr, ReadsWith32BitRange) {
  const struct {
    const char16_t* text;
    int base;
    ULONG expected;
  } cases[] = {
      {u"12abc", 10, 12},      {u"99999999999", 10, 5}, {nullptr, 10, 5}, {u"x", 10, 0},
      {u"ff", 16, 255},        {u"4294967295", 10, 4294967295u},          {u"-1", 10, 4294967295u},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseULongOr(c.text, 5, c.base), c.expected);
}

TEST(ValueToCString, WritesValueObjectsAsText) {
  auto text = [](RefHolder* h) { return Std(ValueToCString(h, CStringW(u"dflt"))); };
  // Integers are written as unsigned 32-bit values with six decimals, so -1 becomes
  // 4294967295.000000.
  EXPECT_EQ(text(MakeIntVariant(-1).ToHolder()), u"4294967295.000000");
  EXPECT_EQ(text(MakeIntVariant(5).ToHolder()), u"5.000000");
  EXPECT_EQ(text(MakeBoolVariant(false).ToHolder()), u"false");
  EXPECT_EQ(text(HoldText(u"plain")), u"plain");
  // A dictionary has no text form here and gives the fallback, as a null holder does.
  EXPECT_EQ(text(RefHolder::Create(YziDictionary::Create().Detach())), u"dflt");
  EXPECT_EQ(text(nullptr), u"dflt");
}

TEST(TextHelpers, FormatBoolsNumbersAndFullPointers) {
  EXPECT_EQ(Std(BoolToCString(true)), u"true");
  EXPECT_EQ(Std(DoubleToCString(1)), u"1.000000");
  // Addresses are padded to 16 upper-case hex digits, zero included.
  EXPECT_EQ(Std(PointerToCString(0xABCDu)), u"0x000000000000ABCD");
  EXPECT_EQ(Std(PointerToCString(0)), u"0x0000000000000000");
  EXPECT_EQ(Std(UInt64ToCString(18446744073709551615ull)), u"18446744073709551615");
  EXPECT_TRUE(ParseBoolText(u"true", false));
  EXPECT_FALSE(ParseBoolText(nullptr, false));
}

}  // namespace
