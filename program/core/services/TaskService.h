// TaskService: hands work to the UI thread and to background workers. The thread that creates
// the service is its UI thread: it owns the one task window (class "msgw%X") and the thread
// timer, and runs every queued, delayed and sent task. The timer is armed only for the first
// delayed entry (in the timer's 10 ms grain), so that a thread with nothing due sleeps. Six worker threads run the
// background tasks by job priority. Posting, cancelling and testing may happen on any thread;
// the queue lock and the background lock are never held while a task runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "ServiceParts.h"
#include "core_library/RefHolder.h"
#include "core_library/YzITaskService.h"
#include "platform/com/object.h"
#include "platform/user.h"

class TaskQueue;
class TaskWorkerPool;

class TaskService final : public tw::ComObject<TaskService, YzITaskService, CoreServicePart> {
 public:
  // Creates the task window, the timer and the workers on the calling thread. There is one
  // service per process.
  static ComPtr<TaskService> Create();

  STDMETHODIMP PostTask(YzITask* task, LPCWSTR name, UINT flags) override;
  STDMETHODIMP SendTask(YzITask* task, DWORD threadId) override;
  STDMETHODIMP CancelBackgroundTask(LPCWSTR name) override;
  STDMETHODIMP CancelTask(LPCWSTR name) override;
  STDMETHODIMP PostDelayedTask(YzITask* task, LPCWSTR name, UINT delayMillis, bool repeat) override;
  STDMETHODIMP CancelDelayedTask(LPCWSTR name) override;
  STDMETHODIMP IsTaskPending(LPCWSTR name, bool* pending) override;

  DWORD UiThreadId() const { return uiThreadId_; }
  HWND TaskWindow() const { return taskWindow_; }

 private:
  friend ComObject;
  struct SendRecord;

  TaskService();
  ~TaskService() override;

  static LRESULT TaskWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static void TimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

  void RunDuePass();
  // Posts the pass message unless one is queued already; any thread.
  void RequestPass();
  // Sets the thread timer to fire when `due` comes (the 64-bit tick), or ends it for kNever.
  // UI thread.
  void ArmTimer(std::uint64_t due);
  void RunSentTask(std::uint64_t recordId);
  void RunBackgroundTask(const ComPtr<YzITask>& task, const std::u16string& name);

  DWORD uiThreadId_ = 0;
  HWND taskWindow_ = nullptr;
  UINT_PTR timerId_ = 0;
  std::atomic<std::uint64_t> armedDue_{~std::uint64_t(0)};  // the timer's due tick; all ones while none runs
  std::atomic<bool> passPosted_{false};  // a pass message is queued and its pass has not begun

  std::unique_ptr<TaskQueue> queue_;  // the queued, delayed and running UI tasks, with their lock

  std::mutex backgroundLock_;
  std::set<std::u16string> backgroundNames_;
  std::unique_ptr<TaskWorkerPool> pool_;

  std::mutex sendLock_;
  std::unordered_map<std::uint64_t, std::shared_ptr<SendRecord>> sends_;
  std::uint64_t nextSendId_ = 1;
};

// The registered message of every task window and its codes (first message parameter).
inline constexpr char16_t kTaskMessageName[] = u"YzTaskService.TIMERCALLBACK";
inline constexpr WPARAM kTaskCodeRunSent = 1004;
inline constexpr WPARAM kTaskCodeRunDue = 1005;
