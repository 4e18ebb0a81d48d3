// Timers whose timing runs on one worker thread shared by the module's timers and whose ticks
// arrive as WM_TIMER messages on the thread that made the module's first timer (the UI thread),
// so that a module without a message loop of its own gets timer events through the core's.
// A timer is used on the UI thread; its handler runs there, one at a time, in message order.
#pragma once

#include <functional>

#include "platform/base.h"

class TTimerThread;

class TThreadTimer {
 public:
  using TNotifyEvent = std::function<void(TThreadTimer& sender)>;

  TThreadTimer();
  ~TThreadTimer();
  TThreadTimer(const TThreadTimer&) = delete;
  TThreadTimer& operator=(const TThreadTimer&) = delete;

  bool GetEnabled() const;
  void SetEnabled(bool enabled);
  DWORD GetInterval() const;
  void SetInterval(DWORD milliseconds);
  // Setting the handler restarts the interval.
  void SetOnTimer(TNotifyEvent handler);
  void* Data = nullptr;

 private:
  friend class TTimerThread;
  void Restart();
  void Fire();

  TTimerThread* thread_;
  bool enabled_ = false;
  DWORD interval_ = 1000;
  DWORD lastTick_ = 0;
  TNotifyEvent onTimer_;
};

// Whether the module's timer thread is running; for tests of its life cycle.
bool TimerThreadRunning();
