// The view of one Trident page: its child window on the tab's page area, the control host
// window inside it that holds the WebBrowser control, the control's DWebBrowserEvents2 sink and
// the page fields that the event handlers keep (start and current address, title, download
// flags, auto refresh). The page object owns its view and reaches all window work through it.
//
// DirectBrowserView lives on the UI thread with its windows, control and events. The view is
// not reference-counted: its life is its owner's (AddRef and Release answer 1).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ImageFit.h"
#include "core_library/RefHolder.h"
#include "ombrixlib/YIBrowser.h"
#include "platform/shell/dragdrop.h"
#include "platform/web.h"

// The legacy page object of the active tab, or null when a step of finding it fails. UI thread.
ComPtr<YIBrowser> GetActivePage();

class BrowserViewWindow;
class BrowserControlHost;

// The page object's options that the view and its control host read, never write (the page
// owns the record). New-window requests clear the first byte.
struct TridentBrowserOptions {
  uint8_t registerAsBrowser = 0;
  uint8_t enableIdn = 0;
  uint8_t flatScrollBars = 0;
  uint8_t uiHandler = 0;
  uint8_t acceptDroppedFiles = 0;
  uint8_t lowPriorityThreads = 0;
  uint8_t displayCompatibilityMode = 0;
  uint8_t fixUserAgentIE7Compat = 0;
  uint8_t enableSwitchingIE7CompatibilityMode = 0;
};

// The page object's fields that the event handlers write and read. Owned by the page.
struct TridentPageFields {
  bool canGoBack = false;
  bool canGoForward = false;
  int32_t progressPercent = 0;
  // 0 navigation started, 1 navigated, 2 loaded.
  int32_t loadState = 0;
  int32_t secureLockIcon = 0;
  bool privacyImpacted = false;
  // Cleared at every BeforeNavigate2.
  bool beforeNavigateMark = false;
  // 100 = no zoom.
  int32_t zoomPercent = 100;
  // Applied (SetEncoding, slot 81) and cleared at the first load that is not about:blank.
  std::u16string pendingCharset;
  // The search words' marks are shown, and the words last asked for.
  bool marksShown = false;
  std::u16string highlightText;
};

// What the view asks of its page object beyond YIBrowser's slots. UI thread.
class BrowserViewPage {
 public:
  virtual TridentPageFields& PageFields() = 0;
  // Hands a pending restored tab state to the tab; nothing when there is none.
  virtual void ApplyPendingTabState() = 0;
  // Restores the pending travel log (back list then forward list) and forgets it; false when
  // there was none.
  virtual bool ApplyPendingTravelLog() = 0;
  // The tab's legacy browser that shows this page (borrowed), or null.
  virtual IUnknown* ParentBrowser() = 0;

 protected:
  ~BrowserViewPage() = default;
};

// The owner's tab object as the view reads it: yes/no switches. Any may be absent (null).
class BrowserViewTabObject : public IUnknown {
 public:
  // Auto refresh: skip while true.
  virtual bool STDMETHODCALLTYPE IsRefreshSuspended() = 0;
  // Auto refresh: only refresh a page that is not in the active tab.
  virtual bool STDMETHODCALLTYPE RefreshOnlyInBackground() = 0;
  // Auto refresh: skip while the user has set the connection off line.
  virtual bool STDMETHODCALLTYPE RefreshOnlyOnline() = 0;
  // Keep the page's first title only.
  virtual bool STDMETHODCALLTYPE KeepFirstTitle() = 0;
  // Pass only status texts that are addresses.
  virtual bool STDMETHODCALLTYPE StatusTextAddressesOnly() = 0;
};
TW_DECLARE_INTERFACE_ID(BrowserViewTabObject, "2A0D35B6-6E4B-4C0F-9A37-5C1B0E8E41D2")

// The most history entries a page reads and restores: the setting
// client.StdActions-RestoreBrowserHistoryItemCountMax, 9 when it is missing or below 9. Any thread.
unsigned ReadRestoreHistoryCountMax();

// A callback run with the control of the calling side; it must not keep the control.
using BrowserControlCallback = void (*)(IWebBrowser2* control, void* data);

class BrowserView : public IDispatch {
 public:
  // The "IEBrowserFrame" window style the page object creates the view with.
  static constexpr DWORD kDefaultStyle = 0x56000000;
  static constexpr UINT kDefaultControlId = 123;
  static constexpr UINT kControlHostId = 100;
  static constexpr UINT_PTR kAutoRefreshTimer = 10;
  // A focus that could not be set yet (no document, the keyboard not inside) is tried again
  // on this timer: a posted request would come back before any input and, while the page has
  // no document (a failed load), hold the thread in a loop that no click or key gets through.
  static constexpr UINT_PTR kFocusRetryTimer = 11;
  static constexpr UINT kFocusRetryMs = 50;
  static constexpr UINT kActivateRequestMessage = 0x08DB;
  static constexpr UINT kFocusWindowMessage = 0x08DF;
  static constexpr DWORD kNotAdvised = 0xFEFEFEFE;

  // IUnknown / IDispatch (0 to 6): the DWebBrowserEvents2 sink.
  STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argumentError) override;
  virtual HRESULT GetFuncDescById(DISPID) { return E_NOTIMPL; }  // 7

  virtual void Shutdown() = 0;                  // 8
  virtual bool IsThreaded() = 0;                // 9
  virtual bool IsBlankPage() = 0;               // 10
  virtual void SetBlankPage(bool blank) = 0;    // 11
  virtual void BeginBusy() = 0;                 // 12
  virtual void EndBusy() = 0;                   // 13
  virtual void OnWindowDestroyed() = 0;         // 14
  virtual void OnActivateRequest() = 0;         // 15
  virtual void OnTimer(UINT_PTR timerId);       // 16
  virtual void DestroyWindows() = 0;            // 17
  virtual bool OnEraseBackground(WPARAM) { return false; }  // 18
  virtual void OnSize(UINT type, int width, int height);  // 19
  virtual void OnShowWindow(bool shown, LPARAM status);  // 20
  virtual void FocusControl();                   // 21
  virtual LRESULT OnNotify(WPARAM, LPARAM) { return 0; }  // 22
  virtual bool OnCommand(WPARAM, LPARAM) { return false; }  // 23
  // Answers through *handled whether the drop was taken.
  virtual void OnDropFiles(HDROP drop, LPARAM lParam, LRESULT* handled);  // 24
  virtual ~BrowserView();                        // 25

  // Active flags are what the control is answered for DISPID_AMBIENT_DLCONTROL; configured
  // flags are copied into them at the first navigation.
  virtual void SetActiveDownloadFlags(DWORD flags, bool refresh);  // 26
  virtual void SetDownloadFlags(DWORD flags);                       // 27
  virtual DWORD GetDownloadFlags() = 0;                             // 28
  // Moves the focus to `window` when it lies inside the view window (posted to the view window).
  virtual bool FocusWindow(HWND window);                            // 29
  virtual void SetUserAgent(const WCHAR* userAgent, bool refresh);  // 30
  virtual HRESULT GetWebBrowser(IWebBrowser2** out) = 0;            // 31
  // Creates the view window as a child of `parent`, the control host in it and the control,
  // advises the sink and starts the first navigation. False when the view window cannot be
  // made. Throws HRESULT E_FAIL when the sink is already advised.
  virtual bool Create(IUnknown* ownerIdentity, IUnknown* tabObject, const WCHAR* className, DWORD style,
                      const RECT& rect, HWND parent, UINT controlId, IWebBrowser2** outControl) = 0;  // 32
  virtual bool Close() = 0;                                       // 33
  virtual bool Reserved34(UINT_PTR) { return true; }              // 34
  virtual bool OnActiveBrowserChanged(IUnknown* previous, IUnknown* next) = 0;  // 35
  // The control of the calling side, without an added reference; null when there is none.
  virtual IWebBrowser2* GetControlForThread() = 0;                // 36
  // Marks the words (the page's stored words when null) in every document of the page, or
  // removes the marks while they are shown; done and the answer: no search failed.
  virtual bool HighlightText(IWebBrowser2* browser, const WCHAR* text, bool* done);  // 37
  // The control's travel log (TridentTravelLog.cpp), on the control's thread. The counts are of
  // the entries with a title, at most `limit` (tested after each entry, so a limit of 0 still
  // counts one); an entry is read by its position among the entries with both a title and an
  // address, and the out texts are written (empty when the index was not met) whenever the log
  // could be opened.
  virtual int GetBackCount(unsigned limit);                                     // 38
  virtual void GetBackEntry(IWebBrowser2* browser, unsigned index, std::u16string* title, std::u16string* address,
                            unsigned limit);                                     // 39
  virtual int GetForwardCount(unsigned limit);                                  // 40
  virtual void GetForwardEntry(IWebBrowser2* browser, unsigned index, std::u16string* title,
                               std::u16string* address, unsigned limit);        // 41
  // Puts stored entries (nearest first) back into a control that already shows a page, up to
  // the first entry without a title or address; entry 0 ends next to the current page.
  virtual void RestoreTravelLog(IWebBrowser2* browser, bool back, unsigned count, const WCHAR* const* titles,
                                const WCHAR* const* addresses);                  // 42
  virtual bool ShowPrivacyDialog(IWebBrowser2* browser);          // 43
  // *address becomes a YyxAlloc copy of the current address (the caller frees it with YyxFree).
  virtual void GetCurrentAddress(WCHAR** address);                // 44
  virtual HWND GetWindowHandle() = 0;                             // 45
  // The control's text size 0 to 4; 2 when it gives no such answer.
  virtual int GetTextZoom(IWebBrowser2* browser);                 // 46
  virtual bool RunWithControl(BrowserControlCallback callback, void* data) = 0;               // 47
  virtual bool RunWithControlOnMainThread(BrowserControlCallback callback, void* data) = 0;   // 48
  virtual bool PostWithControl(BrowserControlCallback callback, void* data) = 0;              // 49
  virtual bool PostWithControlOnMainThread(BrowserControlCallback callback, void* data) = 0;  // 50
  virtual void SetTimerThrottle(int milliseconds) = 0;            // 51
  virtual void Disconnect() = 0;                                  // 52
  virtual bool IsCrashed() = 0;                                   // 53

  // Set by the owner before Create.
  void SetOwner(YIBrowser* owner, BrowserViewPage* page);
  void SetStartAddress(std::u16string address) { startAddress_ = std::move(address); }
  // The post data is copied; a length of 0 counts the 16-bit characters before a null one.
  void SetPostData(const void* data, DWORD length);
  void SetExtraHeaders(std::u16string headers) { extraHeaders_ = std::move(headers); }

  // Refreshes the page every `seconds` (at least 1, at most 3 600 000) until the view closes;
  // nothing while it already runs.
  void StartAutoRefresh(int seconds);
  // Kills the refresh timer when it runs, so that a later start takes its own interval. The
  // view window's thread.
  void StopAutoRefresh();
  bool IsAutoRefreshRunning() const { return autoRefreshRunning_; }
  UINT AutoRefreshInterval() const { return autoRefreshInterval_; }

  // The page's document window below the control window `browserWindow`, or null.
  static HWND FindDocumentWindow(HWND browserWindow);

  std::u16string CurrentAddress() const;
  std::u16string Title() const;
  bool IsClosing() const;
  bool IsPlaceholderStart() const { return placeholderStart_; }
  bool IsWindowCreated() const { return windowCreated_; }
  HWND ControlHostWindow() const { return controlHostWindow_; }
  BrowserControlHost& ControlHost() { return *controlHost_; }
  YIBrowser* Owner() const { return owner_; }
  DWORD OwnerValue() const { return ownerValue_; }
  // The user agent SetUserAgent gave this page; empty until then.
  std::u16string UserAgent() const;
  // True when `browser` is this page's own control (not one of its frames).
  bool IsOwnControl(IUnknown* browser) const;

 protected:
  BrowserView(DWORD downloadFlags, const TridentBrowserOptions* options, DWORD ownerValue);

  // Shared by the variants (defined with the event handlers).
  friend class BrowserDocumentEvents;
  std::unique_ptr<BrowserViewWindow> viewWindow_;
  std::unique_ptr<BrowserControlHost> controlHost_;
  HWND controlHostWindow_ = nullptr;
  DWORD adviseCookie_ = kNotAdvised;
  int32_t navigationCounter_ = 0;
  bool counterFlag_ = false;
  std::u16string startAddress_;
  bool placeholderStart_ = true;
  ComPtr<IUnknown> tabObject_;
  const TridentBrowserOptions* options_;
  IUnknown* ownerIdentity_ = nullptr;
  std::string postData_;
  bool hasPostData_ = false;
  std::u16string extraHeaders_;
  // First byte: the first-load resize is still due; second byte: closing.
  uint16_t pageFlags_ = 1;
  bool autoRefreshRunning_ = false;
  UINT autoRefreshInterval_ = 0;
  DWORD browserThreadId_ = static_cast<DWORD>(-1);
  std::u16string navigatingAddress_;
  bool windowCreated_ = false;
  std::u16string newWindowAddress_;
  DWORD ownerValue_;
  mutable std::mutex textLock_;
  std::u16string currentAddress_;
  bool activationPending_ = false;
  std::u16string title_;
  ComPtr<IWebBrowser2> control_;
  YIBrowser* owner_ = nullptr;
  BrowserViewPage* page_ = nullptr;
  bool frameRepairPending_ = true;
  bool imageChecked_ = false;
  // Fits the picture pages the view shows; made and let go with the view.
  tw::ComRef<ImageFitter> imageFitter_ = ImageFitter::Make();
  std::u16string userAgent_;

  void SetCurrentAddress(std::u16string address);
  void SetTitle(std::u16string title);
  void SetClosing();
  void ApplyDownloadFlags();
  void NavigateFirst();
  void RunAutoRefreshTick();
};

// The view of a page whose windows, control and events all live on the UI thread.
class DirectBrowserView final : public BrowserView {
 public:
  DirectBrowserView(DWORD downloadFlags, const TridentBrowserOptions* options, DWORD ownerValue);
  ~DirectBrowserView() override;

  void Shutdown() override {}
  bool IsThreaded() override { return false; }
  bool IsBlankPage() override { return blankStart_; }
  void SetBlankPage(bool blank) override { blankStart_ = blank; }
  void BeginBusy() override {}
  void EndBusy() override {}
  void OnWindowDestroyed() override;
  void OnActivateRequest() override;
  void DestroyWindows() override;
  DWORD GetDownloadFlags() override;
  HRESULT GetWebBrowser(IWebBrowser2** out) override;
  bool Create(IUnknown* ownerIdentity, IUnknown* tabObject, const WCHAR* className, DWORD style, const RECT& rect,
              HWND parent, UINT controlId, IWebBrowser2** outControl) override;
  bool Close() override;
  bool OnActiveBrowserChanged(IUnknown*, IUnknown*) override { return true; }
  IWebBrowser2* GetControlForThread() override { return control_.Get(); }
  HWND GetWindowHandle() override;
  bool RunWithControl(BrowserControlCallback callback, void* data) override;
  bool RunWithControlOnMainThread(BrowserControlCallback callback, void* data) override;
  bool PostWithControl(BrowserControlCallback callback, void* data) override;
  bool PostWithControlOnMainThread(BrowserControlCallback callback, void* data) override;
  void SetTimerThrottle(int) override {}
  void Disconnect() override;
  bool IsCrashed() override { return false; }

 private:
  bool blankStart_ = false;
};
