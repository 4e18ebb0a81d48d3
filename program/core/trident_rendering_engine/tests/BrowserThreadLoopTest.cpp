// The page loop's handling of timers, wheel turns and the messages it hands to the control host.
#include <gtest/gtest.h>

#include "BrowserThreadLoop.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"

namespace {

// Timer messages are offered at 0, 100 and so on to 3000 ms, both ends included. With throttle
// 1000 those at 0, 1000, 2000 and 3000 ms pass, which makes 4 of the 31.
TEST(BrowserThreadLoopTest, TheTimerThrottleSpacesOrDropsPageTimersButNeverTheControlsOwn) {
  struct Case {
    int throttle;
    UINT_PTR timer;
    int through;  // of 31 timer messages, one every 100 ms over 3 s
  };
  // The ids 0x1000 to 0x1004 pass whatever the throttle. 0x0FFF and 0x1005 lie one outside each
  // end of that range and are dropped under -1 like the page's timer 7.
  const Case cases[] = {
      {0, 7, 31},      {-1, 7, 0},         {1000, 7, 4},       {-1, 0x1000, 31},
      {-1, 0x1004, 31}, {1000, 0x1002, 31}, {-1, 0x0FFF, 0},    {-1, 0x1005, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "throttle " << c.throttle << " timer " << c.timer);
    tw::testing::VirtualClock clock;
    BrowserThreadLoop loop;
    loop.SetTimerThrottle(c.throttle);
    int through = 0;
    for (int tick = 0; tick <= 30; ++tick) {
      if (loop.LetTimerThrough(c.timer)) ++through;
      clock.Advance(100);
    }
    EXPECT_EQ(through, c.through);
  }
}

MSG Wheel(short delta, WORD keys = 0) {
  MSG m{};
  m.message = WM_MOUSEWHEEL;
  // The cast to WORD keeps the sign bits: -120 becomes 0xFF88, which SHORT(HIWORD(wParam)) turns
  // back into -120.
  m.wParam = MAKEWPARAM(keys, WORD(delta));
  m.lParam = MAKELPARAM(40, 50);
  return m;
}

void HoldRightButton(bool held) {
  BYTE keys[256] = {};
  keys[VK_RBUTTON] = held ? 0x80 : 0;
  SetKeyboardState(keys);
}

TEST(BrowserThreadLoopTest, WheelTurnsAreGatheredIntoOneMessageAtMostEvery8Ms) {
  tw::testing::VirtualClock clock;
  BrowserThreadLoop loop;
  MSG out{};
  EXPECT_FALSE(loop.FlushWheel(&out));  // nothing gathered
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(loop.AddWheel(Wheel(-120, MK_SHIFT)));
  MSG key{};
  key.message = WM_KEYDOWN;
  EXPECT_FALSE(loop.AddWheel(key));
  ASSERT_TRUE(loop.FlushWheel(&out));
  EXPECT_EQ(out.message, UINT(WM_MOUSEWHEEL));
  EXPECT_EQ(SHORT(HIWORD(out.wParam)), -360);
  EXPECT_EQ(LOWORD(out.wParam), WORD(MK_SHIFT));
  EXPECT_EQ(out.lParam, MAKELPARAM(40, 50));
  EXPECT_EQ(loop.AccumulatedWheel(), 0);

  // A refused flush loses nothing: at 7 ms the 120 stays gathered, and at 8 ms it comes out alone,
  // without the -360 flushed before.
  loop.AddWheel(Wheel(120));
  clock.Advance(7);
  EXPECT_FALSE(loop.FlushWheel(&out));  // within 8 ms of the last flush
  clock.Advance(1);
  ASSERT_TRUE(loop.FlushWheel(&out));
  EXPECT_EQ(SHORT(HIWORD(out.wParam)), 120);

  // Turned with the secondary button held, the wheel is a gesture's: nothing is gathered.
  HoldRightButton(true);
  // The answer is still true: the turn counts as taken although the sum stays 0.
  EXPECT_TRUE(loop.AddWheel(Wheel(120)));
  EXPECT_EQ(loop.AccumulatedWheel(), 0);
  HoldRightButton(false);

  // The wheel messages already queued for this thread are taken out and gathered.
  PostThreadMessageW(GetCurrentThreadId(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(SHORT(240))), 0);
  // Only the first call finds a message in the queue. The second answers false and leaves the 240
  // as it was.
  EXPECT_TRUE(loop.TakeQueuedWheel(&out));
  EXPECT_FALSE(loop.TakeQueuedWheel(&out));
  EXPECT_EQ(loop.AccumulatedWheel(), 240);
}

TEST(BrowserThreadLoopTest, KeyDownsAndUpsStayWithTheControlWhileCharactersAndMouseReachTheHost) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::TestWindow host([](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    return message == BrowserThreadLoop::kForwardMessage ? 1 : DefWindowProcW(window, message, wParam, lParam);
  });
  struct Case {
    UINT message;
    bool forwarded;
  };
  // System key downs go to the host while plain ones stay. The neighbours 0x0109 and 0x010A, like
  // 0x020D and 0x020E, fall on different sides, so the choice cannot be one unbroken range.
  const Case cases[] = {
      {WM_SYSKEYDOWN, true},  {WM_KEYDOWN, false},    {WM_KEYUP, false},       {WM_CHAR, true},
      {WM_SYSCHAR, true},     {0x0109, true},          {0x010A, false},         {WM_MOUSEMOVE, true},
      {WM_LBUTTONDOWN, true}, {WM_MOUSEWHEEL, true},   {0x020D, true},          {0x020E, false},
      {WM_PAINT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message " << c.message);
    host.ClearMessages();
    MSG m{};
    m.message = c.message;
    EXPECT_EQ(BrowserThreadLoop::ForwardToHost(host, &m), c.forwarded ? 1 : 0);
    ASSERT_EQ(host.Count(BrowserThreadLoop::kForwardMessage), c.forwarded ? 1u : 0u);
    if (c.forwarded) {
      // The host gets the address of the caller's own MSG, not a copy, so the pointer is good only
      // as long as `m` lives.
      EXPECT_EQ(host.messages(BrowserThreadLoop::kForwardMessage)[0].lParam, reinterpret_cast<LPARAM>(&m));
    }
  }
}

}  // namespace
