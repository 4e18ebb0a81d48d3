// The message filter of one call between the UI thread and a page's browser thread: registered
// on the calling thread for the call only, it lets the caller go on as soon as the callee says
// it has taken the call (TakeCall), while the callee goes on with the work. Made by the caller
// for one call and handed to the callee with the caller's first reference, which the callee
// releases when its work is done. done and completed are written by the callee's thread and
// read by the caller's; both only go from false to true.
#pragma once

#include <atomic>

#include "platform/com.h"

class CrossThreadCallFilter final : public tw::ComObject<CrossThreadCallFilter, IMessageFilter> {
 public:
  // The thread message that wakes the caller once the callee has taken the call.
  static constexpr UINT kCallTakenMessage = 0xB000;
  static constexpr UINT kPumpMillis = 10;

  explicit CrossThreadCallFilter(DWORD ownerThread) : ownerThread_(ownerThread) {}

  STDMETHOD_(DWORD, HandleInComingCall)(DWORD callType, HTASK caller, DWORD tickCount, LPINTERFACEINFO info) override;
  STDMETHOD_(DWORD, RetryRejectedCall)(HTASK callee, DWORD elapsed, DWORD rejectType) override;
  STDMETHOD_(DWORD, MessagePending)(HTASK callee, DWORD elapsed, DWORD pendingType) override;

  // Registers the filter on the calling thread, keeping the one registered before.
  HRESULT Register();
  // Registers the previous filter again and lets this one's registration go.
  void Revoke();
  void SetCompleted(bool completed) { completed_ = completed; }
  bool IsCompleted() const { return completed_; }
  bool IsDone() const { return done_; }

  // Invokes `dispid` of `dispatch` as a method with the positional arguments (last first, as
  // DISPPARAMS holds them), under this filter: S_OK as soon as the callee has taken the call,
  // else Invoke's own result. The calling thread is the owner thread.
  HRESULT CallWithMessageLoop(IDispatch* dispatch, DISPID dispid, VARIANT* arguments, UINT count, VARIANT* result);

  // On the callee's thread, before it does the work: marks the call taken and wakes the caller.
  void TakeCall();

  // The filter an argument carries (its address, widened to 64 bits); null for another value.
  static VARIANT AsArgument(CrossThreadCallFilter* filter);
  static CrossThreadCallFilter* FromArgument(const VARIANT& argument);

 private:
  const DWORD ownerThread_;
  std::atomic<bool> done_{false};
  IMessageFilter* previous_ = nullptr;
  UINT_PTR timer_ = 0;
  std::atomic<bool> completed_{false};
};
