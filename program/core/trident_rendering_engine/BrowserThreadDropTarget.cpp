#include "BrowserThreadDropTarget.h"

#include "AddressArgument.h"

#include <unordered_map>
#include <utility>

#include "core_library/RefHolder.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/object.h"
#include "platform/user.h"

namespace {

// The proxy made last on each thread and not yet resolved by its timer. Holds no references.
std::mutex g_pendingLock;
std::unordered_map<DWORD, BrowserThreadDropTarget*>& Pending() {
  static auto* pending = new std::unordered_map<DWORD, BrowserThreadDropTarget*>;
  return *pending;
}

}  // namespace

IDropTarget* AskLegacyDropTargetProviders(DWORD ownerValue, IDropTarget* controlTarget) {
  YIClient* client = YyxGetClient();
  ComPtr<YIEventManager> sinks;
  if (!client || !client->GetModuleInterface(__uuidof(YIEventManager), sinks.PutVoid()) || !sinks) return nullptr;
  const int count = sinks->GetSinkCount(__uuidof(YIDropTargetProvider));
  for (int i = 0; i < count; ++i) {
    ComPtr<YIEventSink> sink = ComPtr<YIEventSink>::Adopt(sinks->GetSink(__uuidof(YIDropTargetProvider), i));
    ComPtr<YIDropTargetProvider> provider = sink.As<YIDropTargetProvider>();
    IDropTarget* target = nullptr;
    if (provider) provider->GetDropTarget(ownerValue, controlTarget, &target);
    if (target) return target;
  }
  return nullptr;
}

BrowserThreadDropTarget::BrowserThreadDropTarget(DWORD ownerValue, IStream* defaultStream, DWORD dispatchCookie)
    : defaultStream_(defaultStream), ownerValue_(ownerValue), dispatchCookie_(dispatchCookie) {
  AddRef();  // the UI side's, let go once it has asked the providers
  if (defaultStream_) defaultStream_->AddRef();
  std::lock_guard<std::mutex> guard(g_pendingLock);
  Pending()[GetCurrentThreadId()] = this;
  timer_ = SetTimer(nullptr, 0, 0, &BrowserThreadDropTarget::OnTimer);
}

BrowserThreadDropTarget::~BrowserThreadDropTarget() {
  {
    std::lock_guard<std::mutex> guard(g_pendingLock);
    Pending().erase(GetCurrentThreadId());
    if (timer_) KillTimer(nullptr, timer_);
  }
  if (defaultStream_) defaultStream_->Release();
  if (resolvedStream_) resolvedStream_->Release();
  if (dropTarget_) dropTarget_->Release();
}

void BrowserThreadDropTarget::OnTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  // A thread timer of 0 ms fires at every look at the queue: each is one-shot here.
  KillTimer(nullptr, timer);
  BrowserThreadDropTarget* proxy = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_pendingLock);
    auto it = Pending().find(GetCurrentThreadId());
    if (it == Pending().end()) return;
    proxy = it->second;
    proxy->AddRef();
    if (proxy->timer_ && proxy->timer_ != timer) KillTimer(nullptr, proxy->timer_);
    proxy->timer_ = 0;
    Pending().erase(it);
  }
  proxy->Resolve();
  proxy->Release();
}

BrowserThreadDropTarget* BrowserThreadDropTarget::PendingOnThisThread() {
  std::lock_guard<std::mutex> guard(g_pendingLock);
  auto it = Pending().find(GetCurrentThreadId());
  return it == Pending().end() ? nullptr : it->second;
}

void BrowserThreadDropTarget::Resolve() {
  if (resolved_ && !resolvedStream_) return;
  if (!resolvedStream_ && !resolved_) {
    ComPtr<IGlobalInterfaceTable> table;
    ComPtr<IDispatch> requests;
    if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                                table.PutVoid())) ||
        FAILED(table->GetInterfaceFromGlobal(dispatchCookie_, IID_IDispatch, requests.PutVoid())) || !requests)
      return;  // no UI side to ask: the proxy stays without a drop target
    VARIANT argument = AsArgument(this);
    DISPPARAMS params{&argument, nullptr, 1, 0};
    requests->Invoke(kResolveRequest, IID_NULL, 0x400, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }
  if (IStream* stream = std::exchange(resolvedStream_, nullptr)) {
    IDropTarget* target = nullptr;
    if (SUCCEEDED(CoGetInterfaceAndReleaseStream(stream, __uuidof(IDropTarget), reinterpret_cast<void**>(&target))))
      dropTarget_ = target;
  }
}

void BrowserThreadDropTarget::ResolveOnMainThread(const DropTargetProviders& providers) {
  if (resolved_) return;
  IDropTarget* controlTarget = nullptr;
  if (IStream* stream = std::exchange(defaultStream_, nullptr))
    CoGetInterfaceAndReleaseStream(stream, __uuidof(IDropTarget), reinterpret_cast<void**>(&controlTarget));
  IDropTarget* found = providers ? providers(ownerValue_, controlTarget) : nullptr;
  if (found) {
    IStream* stream = nullptr;
    if (SUCCEEDED(CoMarshalInterThreadInterfaceInStream(__uuidof(IDropTarget), found, &stream))) resolvedStream_ = stream;
    found->Release();
  }
  if (controlTarget) controlTarget->Release();
  resolved_ = true;
  Release();  // the UI side's reference
}

IDropTarget* BrowserThreadDropTarget::Target() {
  Resolve();
  if (dropTarget_) dropTarget_->AddRef();
  return dropTarget_;
}

STDMETHODIMP BrowserThreadDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  ComPtr<IDropTarget> target = ComPtr<IDropTarget>::Adopt(Target());
  return target ? target->DragEnter(data, keyState, point, effect) : E_NOTIMPL;
}

STDMETHODIMP BrowserThreadDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
  ComPtr<IDropTarget> target = ComPtr<IDropTarget>::Adopt(Target());
  return target ? target->DragOver(keyState, point, effect) : E_NOTIMPL;
}

STDMETHODIMP BrowserThreadDropTarget::DragLeave() {
  ComPtr<IDropTarget> target = ComPtr<IDropTarget>::Adopt(Target());
  return target ? target->DragLeave() : E_NOTIMPL;
}

STDMETHODIMP BrowserThreadDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  ComPtr<IDropTarget> target = ComPtr<IDropTarget>::Adopt(Target());
  return target ? target->Drop(data, keyState, point, effect) : E_NOTIMPL;
}

VARIANT BrowserThreadDropTarget::AsArgument(BrowserThreadDropTarget* proxy) { return AddressArgument(proxy); }

BrowserThreadDropTarget* BrowserThreadDropTarget::FromArgument(const VARIANT& argument) {
  return FromAddressArgument<BrowserThreadDropTarget>(argument);
}

STDMETHODIMP MainThreadRequestDispatch::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

STDMETHODIMP MainThreadRequestDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP MainThreadRequestDispatch::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                               EXCEPINFO*, UINT*) {
  if (id == BrowserThreadDropTarget::kResolveRequest && params && params->cArgs == 1 && params->rgvarg) {
    if (BrowserThreadDropTarget* proxy = BrowserThreadDropTarget::FromArgument(params->rgvarg[0]))
      proxy->ResolveOnMainThread(providers_);
  }
  return S_OK;
}
