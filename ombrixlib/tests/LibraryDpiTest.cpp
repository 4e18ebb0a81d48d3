/*
 * Checks how sizes are scaled by the library's DPI, what the theme text and buffered paint calls
 * answer, and where a dialog is centred. The DPI is process-wide state: the first scaling after a
 * reset takes it from the screen, and it then stays until it is reset or set. A value set by code
 * or by the client's setting takes the screen's place. Tests that change the DPI therefore run in
 * a fixture that resets it on both sides.
 */
#include "drawing/LibraryDpi.h"

#include <gtest/gtest.h>

#include <climits>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "platform/gdi/functions.h"
#include "platform/kernel/module.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/user.h"

namespace {

// The tests change the platform's logical DPI, which lives for the process: it is put back.
class LibraryDpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HDC screen = GetDC(nullptr);
    screenDpi_ = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    ombrixlib::ResetLibraryDpi();
  }
  void TearDown() override {
    tw::SetLogicalDpi(screenDpi_);
    ombrixlib::ResetLibraryDpi();
  }

 private:
  int screenDpi_ = 96;
};

// The screen's DPI goes up to the next of 96, 120, 144 and 192, and stays within them: 110 counts
// as 120, so 16 becomes 16 * 120 / 96 = 20, while 72 counts as 96 and 240 as 192.
TEST_F(LibraryDpiTest, ScreenDpiIsRoundedUpToTheSkinSteps) {
  struct Case {
    int screen;
    int scaled16;
  } cases[] = {{96, 16}, {110, 20}, {120, 20}, {130, 24}, {144, 24}, {192, 32}, {240, 32}, {72, 16}};
  for (const Case& c : cases) {
    // The reset drops the value cached by the previous case; without it the new screen DPI would
    // not be read.
    ombrixlib::ResetLibraryDpi();
    tw::SetLogicalDpi(c.screen);
    EXPECT_EQ(ombrixlib::ScaleByLibraryDpi(16), c.scaled16) << c.screen;
    // Read once: a later screen change is not seen.
    tw::SetLogicalDpi(96);
    EXPECT_EQ(ombrixlib::ScaleByLibraryDpi(16), c.scaled16) << c.screen;
  }
}

TEST_F(LibraryDpiTest, ASetDpiIsUsedUnroundedAndZeroKeepsTheScreens) {
  tw::SetLogicalDpi(120);
  ombrixlib::SetLibraryDpi(0);
  EXPECT_EQ(ombrixlib::ScaleByLibraryDpi(16), 20);
  ombrixlib::SetLibraryDpi(100);
  EXPECT_EQ(ombrixlib::ScaleByLibraryDpi(16), 16);  // 16.67 truncated
  // Truncation goes toward zero, so -16.67 gives -16 and not -17.
  EXPECT_EQ(ombrixlib::ScaleByLibraryDpi(-16), -16);
  ombrixlib::SetLibraryDpi(192);
  EXPECT_EQ(ombrixlib::ScaleByLibraryDpi(7), 14);
  ombrixlib::SetLibraryDpi(2000000000);  // a client setting far beyond any screen
  // 1000 * 2000000000 / 96 is about 20.8 thousand million, beyond an int; the result is held at
  // the limit of its sign instead of wrapping round.
  EXPECT_EQ(ombrixlib::ScaleByLibraryDpi(1000), INT_MAX);
  EXPECT_EQ(ombrixlib::ScaleByLibraryDpi(-1000), INT_MIN);
}

TEST_F(LibraryDpiTest, ClientDpiSettingReplacesTheScreenDpi) {
  tw::testing::ScriptedBoxes boxes;  // the build's Core.yx is not beside the test program
  PropertyServicePtr properties = ServiceByName<YzIPropertyService>("PropertyService");
  ASSERT_TRUE(properties);
  tw::SetLogicalDpi(96);
  struct Case {
    const char16_t* setting;
    int scaled16;
  } cases[] = {{u"120", 20}, {u"", 16}, {u"12x", 16}, {u"99999999999", 16}, {u"144", 24}};
  // The setting counts only if the whole text is a number in range: an empty text, "12x" and
  // "99999999999" leave the screen's 96 in force, so 16 stays 16.
  for (const Case& c : cases) {
    ombrixlib::ResetLibraryDpi();
    properties->SetValue(u"client.ClientSetting-DPI", c.setting);
    ombrixlib::ApplyClientDpiSetting();
    EXPECT_EQ(ombrixlib::ScaleByLibraryDpi(16), c.scaled16) << c.scaled16;
  }
  properties->RemoveValue(u"client.ClientSetting-DPI");
}

TEST_F(LibraryDpiTest, ThemeTextFunctionsAreAbsent) {
  // Cleared first, so that the error read below can only come from the call.
  SetLastError(0);
  RECT rect{0, 0, 10, 10};
  EXPECT_EQ(ombrixlib::DrawThemeTextEx(nullptr, nullptr, u"x", 1, 0, &rect, nullptr), E_NOTIMPL);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
  HDC paint = nullptr;
  EXPECT_EQ(ombrixlib::BeginBufferedPaint(nullptr, &rect, nullptr, &paint), nullptr);
  EXPECT_EQ(ombrixlib::EndBufferedPaint(nullptr), E_NOTIMPL);
}

TEST(CenterDialogTest, DialogIsCentredOverItsOwnerAndKeptOnTheWorkArea) {
  HWND owner = CreateWindowExW(0, u"STATIC", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  HWND dialog = CreateWindowExW(0, u"STATIC", u"dialog", WS_POPUP, 0, 0, 200, 100, owner, nullptr, nullptr, nullptr);
  ASSERT_TRUE(ombrixlib::CenterDialog(dialog));
  RECT rect{};
  GetWindowRect(dialog, &rect);
  // The owner's centre is 100 + 400 / 2 = 300 across and 100 + 300 / 2 = 250 down; half of the 200
  // by 100 dialog taken off gives 200 and 200.
  EXPECT_EQ(rect.left, 200);
  EXPECT_EQ(rect.top, 200);

  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &info);
  int areaWidth = info.rcWork.right - info.rcWork.left;
  // Now 50 wider than the work area, the dialog cannot fit, and its left edge is the one kept on
  // the area.
  SetWindowPos(dialog, nullptr, 0, 0, areaWidth + 50, 100, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(ombrixlib::CenterDialog(dialog));
  GetWindowRect(dialog, &rect);
  EXPECT_EQ(rect.left, info.rcWork.left);
  DestroyWindow(dialog);
  DestroyWindow(owner);
}

}  // namespace
