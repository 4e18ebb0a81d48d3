// The UI-less page loader of the site-updates worker: a page loaded into a window-less HTML
// document on the calling thread, this object its client site (the download flags that let only
// the page itself be fetched, the worker's user agent) and its ready-state sink, the thread's
// messages pumped until the document is ready. One load at a time; made for each page.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "core_library/RefHolder.h"
#include "platform/com/object.h"
#include "platform/web_windowless.h"

class TUILess_SiteUpdates final
    : public tw::ComObject<TUILess_SiteUpdates, IOleClientSite, IPropertyNotifySink, IDispatch> {
 public:
  // No scripts, applets, controls, frames, dialogs, images, videos or sounds.
  static constexpr DWORD kDownloadFlags = 0x40001F80;

  // An empty agent leaves the engine's own; with `interactiveLoopCancel` the wait ends already
  // at the "interactive" ready state.
  TUILess_SiteUpdates(std::u16string userAgent, bool interactiveLoopCancel);

  // Seconds a load may take; 0 for no bound. Any thread, also while a load runs.
  void SetTimeOut(DWORD seconds) { timeOut_ = seconds; }
  // Ends a running load from outside. Any thread.
  void Cancel() { canceled_ = true; }

  using CancelQuery = std::function<bool()>;
  // Loads `url`; `elements` (the document's `all`) and, when `wantDocument`, `document` are
  // set once the document is ready, and stay empty when the load fails, times out or is
  // cancelled (by Cancel or by `cancel` answering true). A document that cannot be made throws.
  void LoadDocument(const std::u16string& url, bool wantDocument, ComPtr<IHTMLElementCollection>& elements,
                    ComPtr<IHTMLDocument2>& document, const CancelQuery& cancel = {});

  // The ambient properties: DISPID_AMBIENT_DLCONTROL gives kDownloadFlags, DISPID_AMBIENT_USERAGENT
  // the agent followed by "\r\n" (empty when none is set); nothing else is found.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override;
  // The document's ready state: complete (or interactive, when asked) ends the wait.
  STDMETHODIMP OnChanged(DISPID id) override;
  STDMETHODIMP OnRequestEdit(DISPID) override { return E_NOTIMPL; }
  // A site of no container: nothing to save, show or lay out.
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
  STDMETHODIMP GetContainer(IOleContainer** container) override;
  STDMETHODIMP ShowObject() override { return E_NOTIMPL; }
  STDMETHODIMP OnShowWindow(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

 private:
  bool Waiting(const CancelQuery& cancel, ULONGLONG started);

  const std::u16string userAgent_;
  const bool interactiveLoopCancel_;
  std::atomic<DWORD> timeOut_{0};
  std::atomic<bool> canceled_{false};
  bool loopCancel_ = false;
  IHTMLDocument2* document_ = nullptr;  // the current load's, while it runs
};
