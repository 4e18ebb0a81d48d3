#include "framework/ThreadTimer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "framework/Application.h"
#include "framework/UtilityWindow.h"
#include "platform/kernel.h"
#include "platform/user.h"

// The module's one timing thread. It posts WM_TIMER to its window, which belongs to the thread
// that made the module's first timer; the handlers run there under Lock, which also guards every
// timer's state. Made and freed under the module's timer count.
class TTimerThread final : private TUtilityWindowHandler {
 public:
  TTimerThread()
      : restartEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        terminateEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        window_(AllocateUtilityWindow(nullptr, this)),
        worker_([this] { CallAtModuleBoundary([this] { Run(); }); }) {
    ++livingThreads;
  }

  static inline std::atomic<int> livingThreads{0};

  ~TTimerThread() {
    --livingThreads;
    DeallocateUtilityWindow(window_);
    CloseHandle(restartEvent_);
    CloseHandle(terminateEvent_);
  }

  // The last timer is gone. The thread is joined at once, unless the caller is a handler that
  // this thread's delivery is running: the worker may be waiting for the delivery's lock, so the
  // join waits until the delivery has left it.
  void End() {
    terminated_.store(true);
    SetEvent(terminateEvent_);
    if (deliveryDepth_ > 0 && deliveringThread_ == GetCurrentThreadId()) {
      endAfterDelivery_ = true;
      return;
    }
    worker_.join();
    delete this;
  }

  // Under Lock: the timer leaves the list and, when enabled, comes back with a fresh start tick.
  void Restart(TThreadTimer* timer) {
    std::lock_guard guard(Lock);
    list_.erase(std::remove(list_.begin(), list_.end(), timer), list_.end());
    timer->lastTick_ = GetTickCount();
    if (timer->enabled_) {
      list_.push_back(timer);
      SetEvent(restartEvent_);
    }
  }

  void Remove(TThreadTimer* timer) {
    std::lock_guard guard(Lock);
    list_.erase(std::remove(list_.begin(), list_.end(), timer), list_.end());
  }

  std::recursive_mutex Lock;

 private:
  void Run() {
    while (!terminated_.load()) {
      DWORD wait = 0;
      {
        std::lock_guard guard(Lock);
        const DWORD now = GetTickCount();
        bool anyEnabled = false;
        for (TThreadTimer* timer : list_) {
          if (terminated_.load()) break;
          if (!timer->enabled_) continue;
          anyEnabled = true;
          DWORD elapsed = now - timer->lastTick_;
          if (elapsed >= timer->interval_) {
            PostMessageW(window_, WM_TIMER, reinterpret_cast<WPARAM>(timer), 0);
            timer->lastTick_ = now;
            elapsed = 0;
          }
          const DWORD remaining = timer->interval_ - elapsed;
          if (remaining > 0 && (wait == 0 || remaining < wait)) wait = remaining;
        }
        if (!anyEnabled) ResetEvent(restartEvent_);
      }
      const HANDLE events[] = {terminateEvent_, restartEvent_};
      const DWORD woke = WaitForMultipleObjects(2, events, FALSE, wait ? wait : INFINITE);
      if (woke != WAIT_OBJECT_0 + 1 && woke != WAIT_TIMEOUT) break;
    }
  }

  LRESULT HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_TIMER) return DefWindowProcW(window, message, wParam, lParam);
    if (terminated_.load()) return 0;
    ++deliveryDepth_;
    deliveringThread_ = GetCurrentThreadId();
    {
      std::lock_guard guard(Lock);
      auto* timer = reinterpret_cast<TThreadTimer*>(wParam);
      // A late message for a timer switched off or gone finds it absent and is dropped.
      if (std::find(list_.begin(), list_.end(), timer) != list_.end()) timer->Fire();
    }
    if (--deliveryDepth_ == 0 && endAfterDelivery_) {
      worker_.join();
      delete this;
    }
    return 0;
  }

  std::vector<TThreadTimer*> list_;  // the enabled timers, not owned
  std::atomic<bool> terminated_{false};
  HANDLE restartEvent_;
  HANDLE terminateEvent_;
  HWND window_;
  // The delivering thread's own bookkeeping: only the window's thread writes these.
  int deliveryDepth_ = 0;
  DWORD deliveringThread_ = 0;
  bool endAfterDelivery_ = false;
  std::thread worker_;  // last, so that it starts once everything above is made
};

namespace {

// The module's live timers decide when the timing thread exists.
std::mutex timerCountLock;
std::size_t liveTimers = 0;
TTimerThread* timerThread = nullptr;

}  // namespace

TThreadTimer::TThreadTimer() {
  std::lock_guard guard(timerCountLock);
  if (liveTimers++ == 0) timerThread = new TTimerThread;
  thread_ = timerThread;
}

TThreadTimer::~TThreadTimer() {
  thread_->Remove(this);
  TTimerThread* ending = nullptr;
  {
    std::lock_guard guard(timerCountLock);
    if (--liveTimers == 0) ending = std::exchange(timerThread, nullptr);
  }
  if (ending) ending->End();
}

bool TThreadTimer::GetEnabled() const {
  std::lock_guard guard(thread_->Lock);
  return enabled_;
}

void TThreadTimer::SetEnabled(bool enabled) {
  {
    std::lock_guard guard(thread_->Lock);
    if (enabled_ == enabled) return;
    enabled_ = enabled;
  }
  Restart();
}

DWORD TThreadTimer::GetInterval() const {
  std::lock_guard guard(thread_->Lock);
  return interval_;
}

void TThreadTimer::SetInterval(DWORD milliseconds) {
  {
    std::lock_guard guard(thread_->Lock);
    if (interval_ == milliseconds) return;
    interval_ = milliseconds;
  }
  Restart();
}

void TThreadTimer::SetOnTimer(TNotifyEvent handler) {
  {
    std::lock_guard guard(thread_->Lock);
    onTimer_ = std::move(handler);
  }
  Restart();
}

void TThreadTimer::Restart() { thread_->Restart(this); }

// Under the thread's lock, on the delivering thread. The handler may free this timer: it runs
// from a copy, and nothing of the timer is touched after it.
void TThreadTimer::Fire() {
  if (!enabled_ || !onTimer_) return;
  TNotifyEvent handler = onTimer_;
  CallAtModuleBoundary([&] { handler(*this); });
}

bool TimerThreadRunning() { return TTimerThread::livingThreads.load() > 0; }
