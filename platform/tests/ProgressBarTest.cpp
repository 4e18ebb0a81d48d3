/*
 * Drives a progress bar through its window messages and checks the answers, then reads pixels back
 * from a bitmap it was painted into. The fixture gives each test a fresh bar, 100 by 10, in a
 * popup parent, so tests start from the defaults: range 0 to 100, step 10. Setters answer the
 * value they replace, so one call checks both the old state and the change.
 */
#include <gtest/gtest.h>

#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

class ProgressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr, nullptr,
                             nullptr);
    bar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 10, parent, nullptr, nullptr,
                          nullptr);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the bar
    // without checking it.
    ASSERT_NE(bar, nullptr);
  }
  // Destroying the parent destroys its child windows too, so the bar needs no call of its own.
  void TearDown() override { DestroyWindow(parent); }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(bar, msg, w, l); }
  HWND parent = nullptr;
  HWND bar = nullptr;
};

TEST_F(ProgressBarTest, PositionStaysInsideTheRangeAndAnswersThePreviousValue) {
  PBRANGE r{};
  EXPECT_EQ(Send(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&r)), 100);
  EXPECT_EQ(r.iLow, 0);
  EXPECT_EQ(Send(PBM_SETRANGE, 0, MAKELPARAM(10, 50)), MAKELONG(0, 100));
  EXPECT_EQ(Send(PBM_GETPOS), 10);  // pulled into the new range
  EXPECT_EQ(Send(PBM_SETPOS, 80), 10);
  EXPECT_EQ(Send(PBM_GETPOS), 50);
  // WPARAM is unsigned, so the negative step travels as a wrapped value and must be read back as
  // signed: 50 - 15 = 35.
  EXPECT_EQ(Send(PBM_DELTAPOS, static_cast<WPARAM>(-15)), 50);
  EXPECT_EQ(Send(PBM_GETPOS), 35);
  // The 32-bit form takes the two ends in separate parameters, because 200000 doesn't fit in the
  // 16-bit halves that PBM_SETRANGE packs.
  EXPECT_EQ(Send(PBM_SETRANGE32, 0, 200000), MAKELONG(10, 50));
  EXPECT_EQ(Send(PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(Send(PBM_GETRANGE, FALSE, 0), 200000);
}

TEST_F(ProgressBarTest, StepsWrapAroundPastTheEnd) {
  EXPECT_EQ(Send(PBM_SETSTEP, 30), 10);
  EXPECT_EQ(Send(PBM_GETSTEP), 30);
  Send(PBM_SETPOS, 90);
  // 90 + 30 = 120 passes the end at 100, and the excess of 20 becomes the new position.
  EXPECT_EQ(Send(PBM_STEPIT), 90);
  EXPECT_EQ(Send(PBM_GETPOS), 20);
}

TEST_F(ProgressBarTest, ColoursAndStatesAnswerTheirPreviousValues) {
  EXPECT_EQ(static_cast<COLORREF>(Send(PBM_SETBARCOLOR, 0, RGB(0, 200, 0))), static_cast<COLORREF>(CLR_DEFAULT));
  EXPECT_EQ(static_cast<COLORREF>(Send(PBM_SETBKCOLOR, 0, RGB(255, 255, 255))), static_cast<COLORREF>(CLR_DEFAULT));
  EXPECT_EQ(Send(PBM_SETSTATE, PBST_ERROR), PBST_NORMAL);
  EXPECT_EQ(Send(PBM_GETSTATE), PBST_ERROR);
  EXPECT_EQ(Send(PBM_SETSTATE, 9), 0);  // no such state
  EXPECT_EQ(Send(PBM_GETSTATE), PBST_ERROR);
}

TEST_F(ProgressBarTest, PaintsTheFilledShareInTheBarColour) {
  Send(PBM_SETBARCOLOR, 0, RGB(0, 200, 0));
  Send(PBM_SETBKCOLOR, 0, RGB(255, 255, 255));
  Send(PBM_SETPOS, 40);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 10);
  HGDIOBJ old = SelectObject(mem, bmp);
  SendMessageW(bar, WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
  // At 40 of 100 on a bar 100 pixels wide, columns 0 to 39 are filled, so 39 and 40 are the two
  // sides of the edge.
  EXPECT_EQ(GetPixel(mem, 39, 5), RGB(0, 200, 0));
  EXPECT_EQ(GetPixel(mem, 40, 5), RGB(255, 255, 255));
  // The bitmap has to leave the device context before it is deleted, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

}  // namespace
