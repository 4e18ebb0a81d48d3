// The drop target a page's control gets on a browser thread: drop-target providers are legacy
// plug-ins of the UI thread, so the proxy fetches the provider's drop target from the UI thread
// (through the UI thread's request dispatch object in the Global Interface Table) shortly after
// it is made or at the first drag, whichever comes first, and forwards the drag to it. Used on
// its browser thread, except ResolveOnMainThread. The count starts at 2: the control's
// reference and the one the UI side lets go once it has asked the providers.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "ombrixlib/YIEventSinks.h"
#include "platform/com.h"

// A legacy plug-in that replaces the drop target of the pages (an old-interface event sink).
class YIDropTargetProvider : public YIEventSink {
 public:
  // The drop target for the page of `ownerValue`, given the control's own, or null.
  virtual void STDMETHODCALLTYPE GetDropTarget(DWORD ownerValue, IDropTarget* controlTarget, IDropTarget** target) = 0;  // 8
};
TW_DECLARE_INTERFACE_ID(YIDropTargetProvider, "F83103A8-BD8C-49AF-9434-B90339C3DBE9")

// The providers' answer for a page: the first non-null one, with one reference, or null. UI thread.
using DropTargetProviders = std::function<IDropTarget*(DWORD ownerValue, IDropTarget* controlTarget)>;
// The providers registered with the legacy event manager module.
IDropTarget* AskLegacyDropTargetProviders(DWORD ownerValue, IDropTarget* controlTarget);

class BrowserThreadDropTarget final : public tw::ComObject<BrowserThreadDropTarget, IDropTarget> {
 public:
  static constexpr DISPID kResolveRequest = 3;

  // On the browser thread: `defaultStream` holds the control's own drop target (the proxy takes
  // a reference on it); `dispatchCookie` names the UI thread's request dispatch object in the
  // Global Interface Table. The proxy becomes its thread's pending one and a 0 ms timer starts.
  BrowserThreadDropTarget(DWORD ownerValue, IStream* defaultStream, DWORD dispatchCookie);

  STDMETHODIMP DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragLeave() override;
  STDMETHODIMP Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  // On the browser thread: asks the UI side once, then takes the drop target it found.
  void Resolve();
  // On the UI thread, inside the browser thread's request: asks the providers once and lets go
  // of the UI side's reference.
  void ResolveOnMainThread(const DropTargetProviders& providers);
  bool IsResolved() const { return resolved_; }

  // The proxy a request's argument names (its address, widened to 64 bits); null otherwise.
  static VARIANT AsArgument(BrowserThreadDropTarget* proxy);
  static BrowserThreadDropTarget* FromArgument(const VARIANT& argument);
  // The calling thread's pending proxy, for tests.
  static BrowserThreadDropTarget* PendingOnThisThread();

 private:
  ~BrowserThreadDropTarget() override;
  static void OnTimer(HWND, UINT, UINT_PTR timer, DWORD);
  // The resolved drop target (with a reference) once there is one.
  IDropTarget* Target();

  UINT_PTR timer_ = 0;
  IDropTarget* dropTarget_ = nullptr;
  IStream* defaultStream_ = nullptr;
  IStream* resolvedStream_ = nullptr;
  const DWORD ownerValue_;
  std::atomic<bool> resolved_{false};
  const DWORD dispatchCookie_;
};

// The UI thread's request dispatch object of the browser threads: request 3 resolves a
// BrowserThreadDropTarget. Its Invoke answers S_OK. UI thread.
class MainThreadRequestDispatch final : public tw::ComObject<MainThreadRequestDispatch, IDispatch> {
 public:
  explicit MainThreadRequestDispatch(DropTargetProviders providers) : providers_(std::move(providers)) {}
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

 private:
  DropTargetProviders providers_;
};
