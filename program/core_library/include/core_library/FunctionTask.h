// MakeTask turns a callable into a task object for TaskService. The task owns the callable and
// runs it on whichever thread runs the task.
#pragma once

#include <functional>

#include "core_library/YzIServices.h"
#include "platform/com/object.h"

class FunctionTask final : public tw::ComObject<FunctionTask, YzITask> {
 public:
  explicit FunctionTask(std::function<void()> callable) : callable_(std::move(callable)) {}

  // Runs the callable; an empty callable or whatever it throws comes back as a failure.
  STDMETHODIMP Execute() override;

 private:
  ~FunctionTask() override = default;
  std::function<void()> callable_;
};

// A new task with one reference owned by the caller; null when memory runs out.
YzITask* MakeTask(std::function<void()> callable);
