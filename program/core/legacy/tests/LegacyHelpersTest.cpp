/*
 * Checks the small helpers that turn texts, values and variants into numbers or strings, own a
 * handle, and pass window enumeration on to a callable.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/LegacyHelpers.h"
#include "core_library/ValueObjects.h"
#include "platform/kernel.h"

namespace {

TEST(LegacyHelpersTest, NumberTextsFallBackToTheDefaultOnlyForNoTextOrOutOfRange) {
  EXPECT_EQ(7u, TextToUInt64OrDefault(nullptr, 7, 10));
  // The largest 64-bit value is 18446744073709551615; this text is above it, and so is the one
  // further down, by exactly 1.
  EXPECT_EQ(7u, TextToUInt64OrDefault(u"99999999999999999999", 7, 10));
  EXPECT_EQ(12u, TextToUInt64OrDefault(u"12abc", 7, 10));
  // Empty text counts as a number without digits and gives 0, not the default 7.
  EXPECT_EQ(0u, TextToUInt64OrDefault(u"", 7, 10));
  EXPECT_EQ(255u, TextToUInt64OrDefault(u"ff", 7, 16));
  // A value reads the same; a missing one is empty text, so 0 rather than the default.
  EXPECT_EQ(0u, ValueToUInt64OrDefault(nullptr, 7, 10));
  EXPECT_EQ(42u, ValueToUInt64OrDefault(StringPtr::Adopt(YziString::FromStdString(u"42")).ToHolder(), 7, 10));
  EXPECT_EQ(7u, ValueToUInt64OrDefault(StringPtr::Adopt(YziString::FromStdString(u"18446744073709551616")).ToHolder(), 7, 10));

  // Unlike the integer helper, this one gives the default for empty text too.
  EXPECT_EQ(1.5, TextToDoubleOrDefault(u"", 1.5));
  EXPECT_EQ(1.5, TextToDoubleOrDefault(nullptr, 1.5));
  // The exponent is beyond the range of a double, which ends near 1.8e308.
  EXPECT_EQ(1.5, TextToDoubleOrDefault(u"1e999", 1.5));
  EXPECT_EQ(2.25, TextToDoubleOrDefault(u"2.25", 1.5));
}

TEST(LegacyHelpersTest, VariantTextsFollowTheValuesKind) {
  struct {
    YziVariant::Value value;
    // An INT is written as unsigned 32-bit, so -1 becomes 2^32 - 1.
    const char16_t* text;
  } const rows[] = {{true, u"true"}, {INT(-1), u"4294967295"}, {std::u16string(u"page"), u"page"}};
  for (const auto& row : rows) {
    auto variant = YziVariant::Create(row.value);
    EXPECT_EQ(CStringW(row.text), VariantToCString(variant.Get()));
  }
  EXPECT_EQ(CStringW(), VariantToCString(nullptr));
  VariantPtr text = VariantPtr::Adopt(NewVariantFromString(u"abc"));
  EXPECT_EQ(CStringW(u"abc"), VariantHolderToCString(text.ToHolder()));
}

TEST(LegacyHelpersTest, HandleHolderClosesOnce) {
  HandleHolder holder(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_NE(nullptr, holder.Get());
  // Closing also resets the holder to null, so the second Close has no handle left. Windows reuses
  // handle values, and closing one twice could hit another object.
  holder.Close();
  EXPECT_EQ(nullptr, holder.Get());
  holder.Close();
}

TEST(LegacyHelpersTest, WindowEnumerationStopsWhenTheCallableSaysSo) {
  EXPECT_FALSE(EnumWindowsAdapter(nullptr, 0));
  int seen = 0;
  // The first window makes seen 1 and enumeration goes on; the second makes it 2, and the adapter
  // returns FALSE, which ends EnumWindows.
  std::function<void(HWND, bool*)> stopAtSecond = [&seen](HWND, bool* stop) { *stop = ++seen == 2; };
  // The callable travels as its address, so it must be a std::function of this exact type and stay
  // alive during the enumeration.
  const LPARAM parameter = reinterpret_cast<LPARAM>(&stopAtSecond);
  EXPECT_TRUE(EnumWindowsAdapter(nullptr, parameter));
  EXPECT_FALSE(EnumWindowsAdapter(nullptr, parameter));
  std::function<void(HWND, bool*)> empty;
  // The adapter does not check for an empty callable, and the exception passes through it.
  EXPECT_THROW(EnumWindowsAdapter(nullptr, reinterpret_cast<LPARAM>(&empty)), std::bad_function_call);
}

}  // namespace
