// What the page loop of a browser thread does to the messages it takes, beside dispatching them:
// it spaces or drops the page's timers (the timer throttle), gathers the wheel turns that arrive
// in a burst into one message at most every 8 ms, and hands keyboard and mouse messages to the
// control host as WM_FORWARDMSG. One per threaded view; used on its browser thread only, except
// the throttle, which the UI thread sets.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/user.h"

class BrowserThreadLoop {
 public:
  static constexpr UINT kForwardMessage = 0x037F;  // WM_FORWARDMSG
  static constexpr ULONGLONG kWheelFlushMillis = 8;
  // The control's own timers, which no throttle touches.
  static constexpr UINT_PTR kFirstExemptTimer = 0x1000;
  static constexpr UINT_PTR kLastExemptTimer = 0x1004;

  // 0 lets every timer through, -1 none but the exempt ones, T at most one in T ms.
  void SetTimerThrottle(int milliseconds) { throttle_ = milliseconds; }
  int TimerThrottle() const { return throttle_; }
  // Whether a WM_TIMER of `timerId` reaches the page now.
  bool LetTimerThrough(UINT_PTR timerId);

  // Takes the next WM_MOUSEWHEEL out of this thread's queue into `message` and gathers it;
  // false when there is none.
  bool TakeQueuedWheel(MSG* message);
  // Gathers a WM_MOUSEWHEEL; false for another message.
  bool AddWheel(const MSG& message);
  // The gathered turns as one WM_MOUSEWHEEL, at most one every 8 ms; false when it is too soon
  // or nothing was gathered.
  bool FlushWheel(MSG* message);
  int AccumulatedWheel() const { return accumulator_; }

  // Sends a keyboard message other than WM_KEYDOWN and WM_KEYUP, or a mouse message, to the
  // control host window as WM_FORWARDMSG and answers its result; 0 for the other messages,
  // which are not sent. Key downs reach the control through its accelerator translation.
  static LRESULT ForwardToHost(HWND host, MSG* message);

 private:
  void Gather(const MSG& message);

  std::atomic<int> throttle_{0};
  ULONGLONG lastTimer_ = 0;
  int accumulator_ = 0;
  MSG storedWheel_{};
  ULONGLONG lastFlush_ = 0;
};
