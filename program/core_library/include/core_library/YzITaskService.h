// TaskService's interface: hands tasks to the UI thread (queued, delayed, repeating or sent) and
// to the background workers, and cancels or tests them by name. Every operation may be called
// from any thread; SendTask only from a thread other than the one that runs the task.
#pragma once

#include "core_library/YzIServices.h"

// Flags of PostTask.
inline constexpr UINT kYzTaskUiThread = 0;
inline constexpr UINT kYzTaskBackground = 0x10000;     // job priority 10
inline constexpr UINT kYzTaskBackgroundLow = 0x10001;  // job priority 5

class YzITaskService : public IUnknown {
 public:
  STDMETHOD(PostTask)(YzITask* task, LPCWSTR name, UINT flags) = 0;
  STDMETHOD(SendTask)(YzITask* task, DWORD threadId) = 0;
  STDMETHOD(CancelBackgroundTask)(LPCWSTR name) = 0;
  STDMETHOD(CancelTask)(LPCWSTR name) = 0;
  STDMETHOD(PostDelayedTask)(YzITask* task, LPCWSTR name, UINT delayMillis, bool repeat) = 0;
  STDMETHOD(CancelDelayedTask)(LPCWSTR name) = 0;
  STDMETHOD(IsTaskPending)(LPCWSTR name, bool* pending) = 0;
};
TW_DECLARE_INTERFACE_ID(YzITaskService, "9A451D97-A1D3-4B58-925A-27A2116980B4")
