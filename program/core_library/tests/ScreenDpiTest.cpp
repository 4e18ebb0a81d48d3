/*
 * Runs the DPI record through made-up screen values and checks the rounding to skin steps, the
 * scaling of lengths and the override. The record is one shared instance that is filled on the
 * first query, so the fixture sets the screen first and then clears the record. The last test
 * covers the theme text call where the system function is absent.
 */
#include "core_library/ScreenDpi.h"

#include <gtest/gtest.h>

#include <climits>

#include "core_library/ThemeTextCompat.h"
#include "platform/gdi.h"
#include "platform/kernel.h"

namespace {

// Every test starts from an unqueried record and a screen of the given DPI.
class ScreenDpiTest : public ::testing::Test {
 protected:
  // Clearing the record makes the next query read the new screen; otherwise the values of an
  // earlier query would still be answered.
  void UseScreen(int dpi) {
    tw::SetLogicalDpi(dpi);
    ScreenDpi::Instance() = ScreenDpi{};
  }
  // Screen DPI and record outlive a test, so both go back to a plain 96.
  void TearDown() override { UseScreen(96); }
};

// The steps are 96, 120, 144 and 192. A value between two steps takes the higher one, so 97 gives
// 120 and 150 gives 192, while 200 stays at 192.
TEST_F(ScreenDpiTest, RoundsTheScreenDpiUpToTheSkinSteps) {
  const struct {
    int screen, logical, percent;
  } cases[] = {
      {72, 96, 100}, {96, 96, 100}, {97, 120, 125}, {110, 120, 125}, {120, 120, 125},
      {144, 144, 150}, {150, 192, 200}, {192, 192, 200}, {200, 192, 200},
  };
  for (const auto& c : cases) {
    UseScreen(c.screen);
    EXPECT_EQ(GetScreenDpi(), c.logical) << c.screen;
    EXPECT_EQ(GetRawScreenDpi(), c.screen);
    EXPECT_EQ(GetDpiPercent(), c.percent);
    EXPECT_EQ(ScreenDpi::Instance().logicalY, c.logical);
    EXPECT_EQ(ScreenDpi::Instance().rawY, c.screen);
  }
}

TEST_F(ScreenDpiTest, ScalesDesignLengthsTruncatingTowardZero) {
  UseScreen(96);
  for (int length : {-7, 0, 13, 1000}) {
    EXPECT_EQ(ScaleByDpi(length), length);
    EXPECT_EQ(UnscaleByDpi(length), length);
  }
  // A 110 DPI screen counts as 120, a factor of 1.25: 10 becomes 12.5 and is cut to 12.
  UseScreen(110);
  EXPECT_EQ(ScaleByDpi(10), 12);
  EXPECT_EQ(UnscaleByDpi(13), 10);  // 10.4
  EXPECT_EQ(ScaleByDpi(-3), -3);    // -3.75
  EXPECT_EQ(UnscaleByDpi(-13), -10);
  UseScreen(144);
  EXPECT_EQ(ScaleByDpi(15), 22);  // 22.5
  EXPECT_EQ(UnscaleByDpi(22), 14);
  // Lengths scaled past the int range stop at its ends.
  EXPECT_EQ(ScaleByDpi(INT_MAX), INT_MAX);
  EXPECT_EQ(ScaleByDpi(INT_MIN), INT_MIN);
  // At 48 DPI unscaling doubles a length, which takes INT_MAX out of range but turns -5 into -10.
  SetScreenDpiOverride(48);
  EXPECT_EQ(UnscaleByDpi(INT_MAX), INT_MAX);
  EXPECT_EQ(UnscaleByDpi(-5), -10);
}

TEST_F(ScreenDpiTest, AnOverrideFixesTheLogicalDpiAndKeepsTheScreensOwn) {
  UseScreen(110);
  EXPECT_EQ(GetScreenDpi(), 120);
  SetScreenDpiOverride(144);
  EXPECT_EQ(GetDpiPercent(), 150);
  EXPECT_EQ(ScaleByDpi(16), 24);
  EXPECT_EQ(GetRawScreenDpi(), 110);
  // Zero does not lift the override: 144 stays in force.
  SetScreenDpiOverride(0);
  EXPECT_EQ(GetScreenDpi(), 144);

  // An override before the first query is kept as given, and the screen is not asked.
  UseScreen(110);
  SetScreenDpiOverride(100);
  EXPECT_EQ(GetScreenDpi(), 100);
  EXPECT_EQ(GetRawScreenDpi(), 0);
}

TEST(DrawThemeTextExCompat, ReportsTheMissingFunction) {
  HDC dc = CreateCompatibleDC(nullptr);
  RECT rect{0, 0, 10, 10};
  DTTOPTS options{sizeof(DTTOPTS), DTT_GLOWSIZE, 0, 0, 0, 0, {0, 0}, 0, 0, 0, 0, FALSE, 8, nullptr, 0};
  // Cleared first, so that the code read below must come from the call.
  SetLastError(0);
  EXPECT_EQ(DrawThemeTextExCompat(nullptr, dc, 0, 0, u"x", 1, 0, &rect, &options), E_NOTIMPL);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
  EXPECT_EQ(DrawThemeTextExCompat(nullptr, dc, 0, 0, u"x", 1, 0, &rect, &options), E_NOTIMPL);
  DeleteDC(dc);
}

}  // namespace
