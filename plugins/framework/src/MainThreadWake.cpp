#include "framework/MainThreadWake.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/kernel.h"

namespace {

// One request: what to run and, for Synchronize, where its end is told.
struct Request {
  std::function<void()> work;
  struct Waiter {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr thrown;
  };
  std::shared_ptr<Waiter> waiter;
};

// The module's requests and the window that wakes its main thread. The lock guards both.
struct SyncQueue {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<Request> requests;
  DWORD mainThread = 0;
  HWND wakeWindow = nullptr;

  static SyncQueue& Instance() {
    // Destroyed with the module, which may be unloaded long before the process ends; its worker
    // threads are gone by then.
    static SyncQueue queue;
    return queue;
  }

  void Add(Request request) {
    HWND wake = nullptr;
    {
      std::lock_guard guard(lock);
      requests.push_back(std::move(request));
      wake = wakeWindow;
    }
    arrived.notify_all();
    // A failed post leaves the request for the next wake or CheckSynchronize.
    if (wake) PostMessageW(wake, WM_NULL, TReplaceWakeMainThread::kWakeWParam, TReplaceWakeMainThread::kWakeLParam);
  }
};

void Run(Request& request) {
  std::exception_ptr thrown;
  try {
    request.work();
  } catch (...) {
    thrown = std::current_exception();
  }
  if (!request.waiter) return;  // a queued call's error goes nowhere
  {
    std::lock_guard guard(request.waiter->lock);
    request.waiter->finished = true;
    request.waiter->thrown = thrown;
  }
  request.waiter->done.notify_all();
}

}  // namespace

DWORD MainThreadId() {
  SyncQueue& queue = SyncQueue::Instance();
  std::lock_guard guard(queue.lock);
  return queue.mainThread;
}

void Synchronize(const std::function<void()>& work) {
  if (MainThreadId() == GetCurrentThreadId()) {
    work();
    return;
  }
  auto waiter = std::make_shared<Request::Waiter>();
  SyncQueue::Instance().Add(Request{work, waiter});
  std::unique_lock guard(waiter->lock);
  waiter->done.wait(guard, [&] { return waiter->finished; });
  if (waiter->thrown) std::rethrow_exception(waiter->thrown);
}

void Queue(std::function<void()> work) { SyncQueue::Instance().Add(Request{std::move(work), nullptr}); }

bool CheckSynchronize(DWORD waitMillis) {
  SyncQueue& queue = SyncQueue::Instance();
  std::unique_lock guard(queue.lock);
  if (queue.mainThread != GetCurrentThreadId()) return false;
  if (queue.requests.empty() && waitMillis > 0)
    queue.arrived.wait_for(guard, std::chrono::milliseconds(waitMillis), [&] { return !queue.requests.empty(); });
  std::deque<Request> due;
  due.swap(queue.requests);
  guard.unlock();
  for (Request& request : due) Run(request);
  return !due.empty();
}

TReplaceWakeMainThread::TReplaceWakeMainThread() : FMainThreadWnd(AllocateUtilityWindow(nullptr, this)) {
  SyncQueue& queue = SyncQueue::Instance();
  bool waiting = false;
  {
    std::lock_guard guard(queue.lock);
    queue.mainThread = GetCurrentThreadId();
    queue.wakeWindow = FMainThreadWnd;
    waiting = !queue.requests.empty();
  }
  // Requests made before the window was there are woken for now.
  if (waiting && FMainThreadWnd) PostMessageW(FMainThreadWnd, WM_NULL, kWakeWParam, kWakeLParam);
}

TReplaceWakeMainThread::~TReplaceWakeMainThread() {
  SyncQueue& queue = SyncQueue::Instance();
  {
    std::lock_guard guard(queue.lock);
    if (queue.wakeWindow == FMainThreadWnd) queue.wakeWindow = nullptr;
  }
  DeallocateUtilityWindow(FMainThreadWnd);
}

LRESULT TReplaceWakeMainThread::HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NULL) return DefWindowProcW(window, message, wParam, lParam);
  if (wParam == kWakeWParam && lParam == kWakeLParam) CheckSynchronize(0);
  return 0;
}
