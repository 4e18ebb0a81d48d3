/*
 * Wraps a std::function in a task object whose Execute runs it inside GuardHResult.
 */
#include "core_library/FunctionTask.h"

#include "core_library/HResultGuard.h"

STDMETHODIMP FunctionTask::Execute() {
  return GuardHResult([&] {
    callable_();  // an empty callable throws std::bad_function_call
    return S_OK;
  });
}

// Detach passes the reference to the caller.
YzITask* MakeTask(std::function<void()> callable) { return FunctionTask::Make(std::move(callable)).Detach(); }
