// Timers of the plug-ins' window toolkit, fed by the platform's multimedia timer: a timer
// service (IFMXTimerService) whose periodic timers hand their ticks to the UI thread as posted
// 0x8001 messages to the service's hidden window, one message per tick (never merged); the
// timer component TTimer (Interval, Enabled, OnTimer) over the registered service; and TMMTimer,
// a TTimer bound to a service of its own. A service lives as long as its last holder; records
// are made, found and removed on the UI thread, the multimedia callback only posts.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/user.h"

class IFMXTimerService {
 public:
  virtual ~IFMXTimerService() = default;
  // A timer handle, or 0 for a non-positive interval, no procedure or a timer the system refused.
  virtual UINT_PTR CreateTimer(int interval, std::function<void()> timerFunc) = 0;
  // True when the timer existed and its multimedia timer was killed.
  virtual bool DestroyTimer(UINT_PTR timer) = 0;
  // The multimedia clock in seconds.
  virtual double GetTick() = 0;
};

// The toolkit's one registered timer service, which every timer takes when it is made.
std::shared_ptr<IFMXTimerService> RegisteredTimerService();
void SetRegisteredTimerService(std::shared_ptr<IFMXTimerService> service);

inline constexpr UINT kTimerTickMessage = 0x8001;  // WM_APP + 1

class TMMTimerService final : public IFMXTimerService {
 public:
  TMMTimerService();
  ~TMMTimerService() override;
  TMMTimerService(const TMMTimerService&) = delete;
  TMMTimerService& operator=(const TMMTimerService&) = delete;

  UINT_PTR CreateTimer(int interval, std::function<void()> timerFunc) override;
  bool DestroyTimer(UINT_PTR timer) override;
  double GetTick() override;
  HWND WindowHandle() const { return WindowHandle_; }

 private:
  struct TWin32Timerinfo {
    UINT TimerID;
    UINT_PTR TimerHandle;
    std::function<void()> TimerFunc;
  };
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnTick(UINT timerId);

  HWND WindowHandle_ = nullptr;
  std::vector<TWin32Timerinfo> TimerData_;
  std::atomic<UINT_PTR> HandleCounter_{128};
};

// The timer component: a periodic OnTimer while enabled, on the service taken at creation.
class TTimer {
 public:
  TTimer();
  explicit TTimer(std::shared_ptr<IFMXTimerService> service);
  virtual ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int Interval() const { return interval_; }
  void SetInterval(int interval);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  std::function<void()> OnTimer;
  const std::shared_ptr<IFMXTimerService>& PlatformTimer() const { return service_; }

 protected:
  virtual void DoOnTimer() {
    if (OnTimer) OnTimer();
  }

 private:
  void Restart();

  std::shared_ptr<IFMXTimerService> service_;
  int interval_ = 1000;
  bool enabled_ = false;
  UINT_PTR handle_ = 0;
};

// A TTimer on a multimedia-timer service of its own; the registered service is put back at once.
class TMMTimer : public TTimer {
 public:
  TMMTimer();
};
