#include "core_library/FunctionTask.h"

#include <new>

#include "core_library/HResultGuard.h"

STDMETHODIMP FunctionTask::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == __uuidof(IUnknown) || iid == __uuidof(YzITask)) {
    *out = static_cast<YzITask*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FunctionTask::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) FunctionTask::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP FunctionTask::Execute() {
  return GuardHResult([&] {
    callable_();  // an empty callable throws std::bad_function_call
    return S_OK;
  });
}

YzITask* MakeTask(std::function<void()> callable) { return new (std::nothrow) FunctionTask(std::move(callable)); }
