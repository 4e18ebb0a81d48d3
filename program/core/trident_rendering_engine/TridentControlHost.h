// The window inside a Trident page's view window that creates and holds the WebBrowser control:
// it answers the control's ambient download-control property with the page's active flags,
// keeps the control's windows filling it, carries the external UI handler of the page (Ctrl+N
// swallowed, the host's dialog policies), reports a control whose window closed itself
// ("Browser.Destroy") and keeps the page's IME open status in step with the other engines.
// Lives on the thread that creates its window (the UI thread for the direct view); it owns the
// control's reference and the UI handler.
#pragma once

#include <string>

#include "TridentHostPolicies.h"
#include "ombrixlib/YIBrowser.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "platform/web_host.h"

struct TridentBrowserOptions;

// The page's external UI handler: the automation form of the host's UI handler and the command
// target of the host's dialog policies. Count starts at 1.
class BrowserUIHandler final
    : public tw::ComObject<BrowserUIHandler, IDocHostUIHandlerDispatch, IOleCommandTarget> {
 public:
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  STDMETHOD(ShowContextMenu)(DWORD id, DWORD x, DWORD y, IUnknown* commandTarget, IDispatch* object,
                             HRESULT* result) override;
  STDMETHOD(GetHostInfo)(DWORD* flags, DWORD* doubleClick) override;
  STDMETHOD(ShowUI)(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*, HRESULT*) override { return S_OK; }
  STDMETHOD(HideUI)() override { return S_OK; }
  STDMETHOD(UpdateUI)() override { return S_OK; }
  STDMETHOD(EnableModeless)(VARIANT_BOOL) override { return S_OK; }
  STDMETHOD(OnDocWindowActivate)(VARIANT_BOOL) override { return S_OK; }
  STDMETHOD(OnFrameWindowActivate)(VARIANT_BOOL) override { return S_OK; }
  STDMETHOD(ResizeBorder)(LONG, LONG, LONG, LONG, IUnknown*, VARIANT_BOOL) override { return S_OK; }
  STDMETHOD(TranslateAccelerator)(DWORD_PTR window, DWORD message, DWORD_PTR wParam, DWORD_PTR lParam, BSTR group,
                                  DWORD command, HRESULT* result) override;
  STDMETHOD(GetOptionKeyPath)(BSTR* key, DWORD reserved) override;
  STDMETHOD(GetDropTarget)(IUnknown* dropTarget, IUnknown** replacement) override;
  STDMETHOD(GetExternal)(IDispatch** external) override;
  STDMETHOD(TranslateUrl)(DWORD translation, BSTR address, BSTR* translated) override;
  STDMETHOD(FilterDataObject)(IUnknown*, IUnknown**) override { return E_NOTIMPL; }

  STDMETHOD(QueryStatus)(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return E_FAIL; }
  STDMETHOD(Exec)(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) override {
    return HostCommandExec(group, command, options, in, out);
  }

  void SetOwner(IUnknown* owner) { owner_ = owner; }
  void SetExternal(IDispatch* external) { external_ = ComPtr<IDispatch>(external); }
  // Whether the handler takes the keys it is asked about (the page's options ask for it); the
  // control finds the handler all the same, for the page's external object.
  void SetTakesKeys(bool takes) { takesKeys_ = takes; }
  void SetClosing() { closing_ = true; }
  std::u16string LastAddress() const { return lastAddress_; }

 private:
  bool closing_ = false;
  bool takesKeys_ = false;
  IUnknown* owner_ = nullptr;
  std::u16string lastAddress_;
  ComPtr<IDispatch> external_;
};

class BrowserControlHost {
 public:
  static constexpr UINT kSetImeOpenStatusMessage = WM_USER + 100;
  static constexpr const char16_t* kClassName = u"TridentControlHost";

  BrowserControlHost(DWORD configuredFlags, bool flatScrollBars);
  ~BrowserControlHost();
  BrowserControlHost(const BrowserControlHost&) = delete;
  BrowserControlHost& operator=(const BrowserControlHost&) = delete;

  // The host window, visible, as child `kControlHostId` of `parent`, with the start address as
  // its text; its WM_CREATE creates the control. Null when no window could be made.
  HWND Create(HWND parent, const RECT& rect, const std::u16string& startAddress);
  HWND Window() const { return window_; }
  // The control, no added reference; null before WM_CREATE or after WM_DESTROY.
  IWebBrowser2* Browser() const { return browser_.Get(); }

  // Set by the page object before Create, on the UI thread: the owner and its option record.
  // The page's window.external is made here, on the UI thread where its members run, and handed
  // to the control's thread when the control is made.
  void SetOwner(YIBrowser* owner, const TridentBrowserOptions* options);
  // The page is going while a script may still hold window.external: the object lets the page
  // go and answers as for a page without an address. UI thread.
  void ReleaseExternal();
  IUnknown* Owner() const { return owner_; }
  DWORD ConfiguredFlags() const { return configuredFlags_; }
  void SetConfiguredFlags(DWORD flags) { configuredFlags_ = flags; }
  DWORD ActiveFlags() const { return activeFlags_; }
  void SetActiveFlags(DWORD flags) { activeFlags_ = flags; }
  IDispatch* AmbientDispatch() { return &ambient_; }
  BrowserUIHandler* UIHandler() const { return uiHandler_.Get(); }

  // Tells the control that its download control changed. The control reads the ambient
  // property before each page it loads, so the new flags hold from the next page on.
  HRESULT NotifyDownloadFlags();
  void SetImeOpenStatus(bool open);
  void OnImeStatusChanged(YzIEvent* event);

 private:
  static LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnCreate(HWND window);
  void OnDestroy();
  void OnControlWindowDestroyed();

  HWND window_ = nullptr;
  HostAmbientProperties ambient_{&activeFlags_};
  ComPtr<IWebBrowser2> browser_;
  IUnknown* owner_ = nullptr;
  const TridentBrowserOptions* options_ = nullptr;
  DWORD configuredFlags_;
  bool flatScrollBars_;
  // The flags start as the configured ones, so that the first page already has them.
  DWORD activeFlags_;
  ComPtr<BrowserUIHandler> uiHandler_;
  ComPtr<EventSubscriptions> subscriptions_;
  // The page's window.external (a UI-thread object) and its marshalled form until the control's
  // thread takes it out.
  ComPtr<IDispatch> external_;
  ComPtr<IStream> externalStream_;
  // OLE was started for the window's thread by WM_CREATE and is ended by WM_DESTROY.
  bool comStarted_ = false;
};
