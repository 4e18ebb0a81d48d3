// Hands work from any thread to the thread that made the list (the UI thread) and runs it there,
// one task per timer tick, in arrival order. AddTask and its variants may be called on any
// thread; the rest runs on the owning thread. The list owns every task it has been given.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ThreadLists.h"
#include "framework/ThreadTimer.h"
#include "framework/UtilityWindow.h"
#include "core_library/RefHolder.h"
#include "platform/com/unknown.h"

// The list's private message: the task travels in the second parameter.
inline constexpr UINT kDelayTaskMessage = 0x8065;

class TDelayTask {
 public:
  TDelayTask(std::u16string taskId, std::u16string origin) : TaskId(std::move(taskId)), Origin(std::move(origin)) {}
  virtual ~TDelayTask() = default;
  virtual void Execute() = 0;

  const std::u16string TaskId;
  const std::u16string Origin;
};

class TAnonTask final : public TDelayTask {
 public:
  TAnonTask(std::u16string taskId, std::u16string origin, std::function<void()> proc)
      : TDelayTask(std::move(taskId), std::move(origin)), proc_(std::move(proc)) {}
  void Execute() override {
    if (proc_) proc_();
  }

 private:
  std::function<void()> proc_;
};

class TDelayTaskList final : private TUtilityWindowHandler {
 public:
  TDelayTaskList();
  ~TDelayTaskList();
  TDelayTaskList(const TDelayTaskList&) = delete;
  TDelayTaskList& operator=(const TDelayTaskList&) = delete;

  // Any thread.
  void AddTask(std::unique_ptr<TDelayTask> task);
  void AddAnonTask(const std::u16string& taskId, std::function<void()> proc, const std::u16string& origin = {});
  void ExecTaskNow(std::unique_ptr<TDelayTask> task) { AddTask(std::move(task)); }
  void ExecAnonTaskNow(const std::u16string& taskId, std::function<void()> proc, const std::u16string& origin = {}) {
    AddAnonTask(taskId, std::move(proc), origin);
  }

  void RemoveTaskById(const std::u16string& taskId);
  bool TaskExists(const std::u16string& taskId);
  void SetInterval(DWORD milliseconds) { timer_.SetInterval(milliseconds); }
  // A running task sets it to be queued again behind the others.
  bool RetryFlag = false;

 private:
  LRESULT HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void RunOne();

  std::atomic<bool> stop_{false};
  // Tasks posted but not yet received: the list keeps them, so that a message still in transit
  // when the list goes frees its task with the list rather than losing it.
  std::mutex transitLock_;
  std::vector<std::unique_ptr<TDelayTask>> inTransit_;
  TGenericThreadList<TDelayTask> list_;
  TThreadTimer timer_;
  HWND window_ = nullptr;
  bool* destroyedWhileRunning_ = nullptr;
};

// The wrapper's event delay task: a counted shell around one list.
class ISharedDelayTask : public IUnknown {
 public:
  STDMETHOD_(void, AddTask)(LPCWSTR taskId, std::function<void()> proc) = 0;
  STDMETHOD_(void, SetInterval)(INT milliseconds) = 0;
};
TW_DECLARE_INTERFACE_ID(ISharedDelayTask, "3B480674-2CF3-487A-A67B-75001ADD6EB8")

// Made on the UI thread.
ComPtr<ISharedDelayTask> CreateSharedDelayTask();
