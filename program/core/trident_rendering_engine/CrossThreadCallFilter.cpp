#include "CrossThreadCallFilter.h"

#include "AddressArgument.h"

#include "platform/kernel/object.h"
#include "platform/kernel/time.h"
#include "platform/user.h"

STDMETHODIMP_(DWORD) CrossThreadCallFilter::HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) {
  return SERVERCALL_ISHANDLED;  // the other thread's calls are always served meanwhile
}

STDMETHODIMP_(DWORD) CrossThreadCallFilter::RetryRejectedCall(HTASK, DWORD, DWORD rejectType) {
  return rejectType == SERVERCALL_REJECTED ? 0xFFFFFFFF : 0;
}

STDMETHODIMP_(DWORD) CrossThreadCallFilter::MessagePending(HTASK, DWORD, DWORD) {
  return done_ ? PENDINGMSG_CANCELCALL : PENDINGMSG_WAITNOPROCESS;
}

HRESULT CrossThreadCallFilter::Register() {
  IMessageFilter* previous = nullptr;
  HRESULT hr = CoRegisterMessageFilter(this, &previous);
  if (SUCCEEDED(hr)) previous_ = previous;
  return hr;
}

void CrossThreadCallFilter::Revoke() {
  CoRegisterMessageFilter(previous_, nullptr);
  if (IMessageFilter* previous = std::exchange(previous_, nullptr)) previous->Release();
  Release();  // the registration's reference
}

HRESULT CrossThreadCallFilter::CallWithMessageLoop(IDispatch* dispatch, DISPID dispid, VARIANT* arguments, UINT count,
                                                   VARIANT* result) {
  if (!dispatch) return E_POINTER;
  // The callee may release the caller's first reference while the call runs: the call keeps
  // the filter for itself until it has read the outcome.
  tw::ComRef<CrossThreadCallFilter> self = tw::ComRef<CrossThreadCallFilter>::Adopt((AddRef(), this));
  dispatch->AddRef();
  bool startedTimer = false;
  if (!timer_) {
    timer_ = SetTimer(nullptr, 0, kPumpMillis, nullptr);
    startedTimer = timer_ != 0;
  }
  const bool registered = SUCCEEDED(Register());
  completed_ = false;
  if (registered) AddRef();
  DISPPARAMS params{arguments, nullptr, count, 0};
  HRESULT hr = dispatch->Invoke(dispid, IID_NULL, 0x400, DISPATCH_METHOD, &params, result, nullptr, nullptr);
  if (registered) Revoke();
  const bool stopTimer = completed_ ? true : startedTimer;
  if (completed_ && (SUCCEEDED(hr) || hr == RPC_E_CALL_CANCELED)) hr = S_OK;
  if (stopTimer && timer_) {
    KillTimer(nullptr, timer_);
    timer_ = 0;
  }
  dispatch->Release();
  return hr;
}

void CrossThreadCallFilter::TakeCall() {
  SetCompleted(true);
  done_ = true;
  PostThreadMessageW(ownerThread_, kCallTakenMessage, 0, 0);
}

VARIANT CrossThreadCallFilter::AsArgument(CrossThreadCallFilter* filter) { return AddressArgument(filter); }

CrossThreadCallFilter* CrossThreadCallFilter::FromArgument(const VARIANT& argument) {
  return FromAddressArgument<CrossThreadCallFilter>(argument);
}
