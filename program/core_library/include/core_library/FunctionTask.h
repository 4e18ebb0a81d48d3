// MakeTask turns a callable into a task object for TaskService. The task owns the callable and
// runs it on whichever thread runs the task.
#pragma once

#include <atomic>
#include <functional>

#include "core_library/YzIServices.h"

class FunctionTask final : public YzITask {
 public:
  explicit FunctionTask(std::function<void()> callable) : callable_(std::move(callable)) {}
  virtual ~FunctionTask() = default;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // Runs the callable; an empty callable or whatever it throws comes back as a failure.
  STDMETHODIMP Execute() override;

 private:
  std::function<void()> callable_;
  std::atomic<ULONG> refs_{1};
};

// A new task with one reference owned by the caller; null when memory runs out.
YzITask* MakeTask(std::function<void()> callable);
