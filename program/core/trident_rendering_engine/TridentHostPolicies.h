// What the host of a Trident page decides for the control apart from menus and the external
// object: whether the control's script-error and message dialogs are swallowed, the download
// flags it is answered as an ambient property, the old-API object through which older plug-ins
// drive a frame's browser, the texts of navigation errors, and a guard over an entered critical
// section. Each object is used on the thread of the control it serves unless noted.
#pragma once

#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/kernel.h"
#include "platform/web_host.h"

// The control host's command target (Exec of the UI handler's IOleCommandTarget): the settings
// `client.IEBrowser-BlockScriptError` (default true) and `client.IEBrowser-BlockAllDialog`
// (default false) are read on every call, so a change holds for the next dialog.
HRESULT HostCommandExec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out);

// The host's ambient-properties object: answers DISPID_AMBIENT_DLCONTROL with the flags it
// reads from its host. It lives inside the host and is not reference-counted.
class HostAmbientProperties final : public IDispatch {
 public:
  explicit HostAmbientProperties(const DWORD* flags) : flags_(flags) {}
  STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override;
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override;
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override;
  // The host's UI handler, which the control finds through the ambient object as an ATL host's
  // site gives it, and asks before it acts on a key (borrowed: the host owns both).
  void SetUIHandler(IDocHostUIHandlerDispatch* handler) { uiHandler_ = handler; }

 private:
  const DWORD* flags_;
  IDocHostUIHandlerDispatch* uiHandler_ = nullptr;
};

// The old-API page control handed to before-navigate listeners for a frame: it drives the
// frame's IWebBrowser2 and holds one reference of it. It answers its own id and IUnknown only.
class YILegacyPageControl : public IDispatch {
 public:
  virtual IWebBrowser2* STDMETHODCALLTYPE GetWebBrowser() = 0;                               // 7
  virtual void STDMETHODCALLTYPE Navigate(const WCHAR* address) = 0;                          // 8
  virtual void STDMETHODCALLTYPE NavigateWithPostData(const WCHAR* address, const WCHAR* headers, const void* data,
                                                      DWORD length) = 0;                      // 9
  virtual HRESULT STDMETHODCALLTYPE Refresh(bool completely) = 0;                             // 10
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                               // 11
  virtual HRESULT STDMETHODCALLTYPE GoHome() = 0;                                             // 12
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;                                             // 13
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;                                          // 14
  virtual int STDMETHODCALLTYPE Reserved15() = 0;                                             // 15
  virtual int STDMETHODCALLTYPE Reserved16() = 0;                                             // 16
  virtual void STDMETHODCALLTYPE GetLocationURL(WCHAR** address) = 0;                         // 17
  virtual void STDMETHODCALLTYPE GetLocationURL2(WCHAR** address) = 0;                        // 18
};
TW_DECLARE_INTERFACE_ID(YILegacyPageControl, "30D432E6-E0EF-4CB5-B47E-DAE6B45D6A12")

class LegacyPageControl final : public YILegacyPageControl {
 public:
  // Count 1; keeps one reference of `browser`.
  static LegacyPageControl* Create(IWebBrowser2* browser);

  STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override;
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  IWebBrowser2* STDMETHODCALLTYPE GetWebBrowser() override { return browser_; }
  void STDMETHODCALLTYPE Navigate(const WCHAR* address) override;
  void STDMETHODCALLTYPE NavigateWithPostData(const WCHAR* address, const WCHAR* headers, const void* data,
                                              DWORD length) override;
  HRESULT STDMETHODCALLTYPE Refresh(bool completely) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE GoHome() override;
  HRESULT STDMETHODCALLTYPE GoBack() override;
  HRESULT STDMETHODCALLTYPE GoForward() override;
  int STDMETHODCALLTYPE Reserved15() override { return 0; }
  int STDMETHODCALLTYPE Reserved16() override { return 0; }
  void STDMETHODCALLTYPE GetLocationURL(WCHAR** address) override;
  void STDMETHODCALLTYPE GetLocationURL2(WCHAR** address) override { GetLocationURL(address); }

 private:
  explicit LegacyPageControl(IWebBrowser2* browser);
  ~LegacyPageControl();

  LONG count_ = 1;
  bool owned_ = true;
  IWebBrowser2* browser_;
};

// Texts shown for failed navigations, by error code; each can be taken once. Any thread.
class NavigationErrorTexts {
 public:
  // *text becomes a YyxAlloc text: the entry of a FACILITY_ITF code whose low word minus 0x200
  // indexes the list (the entry is emptied), else the empty text.
  static void TakeText(HRESULT code, WCHAR** text);
  // The list as a test sets it.
  static void ReplaceForTesting(std::vector<std::u16string> texts);
};

// Leaves a critical section its owner has entered, unless the owner left it first.
class CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(CRITICAL_SECTION* entered) : section_(entered) {}
  ~CriticalSectionGuard() { Leave(); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;
  void Leave() {
    if (section_) LeaveCriticalSection(section_);
    section_ = nullptr;
  }

 private:
  CRITICAL_SECTION* section_;
};
