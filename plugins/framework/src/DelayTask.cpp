#include "framework/DelayTask.h"

#include <algorithm>

#include "framework/Application.h"
#include "platform/user.h"

TDelayTaskList::TDelayTaskList() : window_(AllocateUtilityWindow(nullptr, this)) {
  timer_.SetOnTimer([this](TThreadTimer&) { RunOne(); });
  timer_.SetInterval(1);
}

TDelayTaskList::~TDelayTaskList() {
  if (destroyedWhileRunning_) *destroyedWhileRunning_ = true;
  stop_.store(true);
  timer_.SetEnabled(false);
  DeallocateUtilityWindow(window_);
}

void TDelayTaskList::AddTask(std::unique_ptr<TDelayTask> task) {
  if (stop_.load() || !task) return;
  TDelayTask* posted = task.get();
  {
    std::lock_guard guard(transitLock_);
    inTransit_.push_back(std::move(task));
  }
  if (!PostMessageW(window_, kDelayTaskMessage, 0, reinterpret_cast<LPARAM>(posted))) {
    std::lock_guard guard(transitLock_);
    std::erase_if(inTransit_, [posted](const auto& held) { return held.get() == posted; });
  }
}

void TDelayTaskList::AddAnonTask(const std::u16string& taskId, std::function<void()> proc,
                                 const std::u16string& origin) {
  AddTask(std::make_unique<TAnonTask>(taskId, origin, std::move(proc)));
}

void TDelayTaskList::RemoveTaskById(const std::u16string& taskId) {
  auto locked = list_.LockList();
  std::erase_if(locked.Items(), [&](const auto& task) { return task->TaskId == taskId; });
}

bool TDelayTaskList::TaskExists(const std::u16string& taskId) {
  auto locked = list_.LockList();
  return std::any_of(locked.Items().begin(), locked.Items().end(),
                     [&](const auto& task) { return task->TaskId == taskId; });
}

// The receive step, on the owning thread: the posted task joins the queue in message order.
LRESULT TDelayTaskList::HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kDelayTaskMessage) return DefWindowProcW(window, message, wParam, lParam);
  if (stop_.load()) return 0;
  auto* posted = reinterpret_cast<TDelayTask*>(lParam);
  std::unique_ptr<TDelayTask> task;
  {
    std::lock_guard guard(transitLock_);
    auto found = std::find_if(inTransit_.begin(), inTransit_.end(),
                              [posted](const auto& held) { return held.get() == posted; });
    if (found == inTransit_.end()) return 0;
    task = std::move(*found);
    inTransit_.erase(found);
  }
  list_.Add(std::move(task));
  timer_.SetEnabled(true);
  return 0;
}

// The run step, one task per tick; the task runs without the list's lock.
void TDelayTaskList::RunOne() {
  timer_.SetEnabled(false);
  std::unique_ptr<TDelayTask> task = list_.Pop();
  if (!task) return;
  timer_.SetEnabled(true);
  RetryFlag = false;
  // A task may free the list itself (its owner going away in it): then nothing of the list is
  // touched afterwards.
  bool destroyed = false;
  destroyedWhileRunning_ = &destroyed;
  if (!stop_.load()) CallAtModuleBoundary([&] { task->Execute(); });
  if (destroyed) return;
  destroyedWhileRunning_ = nullptr;
  if (RetryFlag) {
    list_.Add(std::move(task));
    timer_.SetEnabled(true);
  }
  RetryFlag = false;
}

namespace {

class TSharedDelayTaskImpl final : public tw::ComObject<TSharedDelayTaskImpl, ISharedDelayTask> {
 public:
  STDMETHODIMP_(void) AddTask(LPCWSTR taskId, std::function<void()> proc) override {
    list_.AddAnonTask(taskId ? taskId : u"", std::move(proc));
  }
  STDMETHODIMP_(void) SetInterval(INT milliseconds) override { list_.SetInterval(DWORD(milliseconds)); }

 private:
  TDelayTaskList list_;
};

}  // namespace

ComPtr<ISharedDelayTask> CreateSharedDelayTask() { return ComPtr<ISharedDelayTask>(TSharedDelayTaskImpl::Make()); }
