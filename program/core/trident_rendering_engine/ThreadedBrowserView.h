// The view of a Trident page whose view window, control host and control live on a browser
// thread of the pool (YInnerFrameMultiThread), so that a slow page never holds the UI thread.
// The view object is used from both threads: the UI thread makes it, calls its operations and
// receives the control's events; the browser thread runs the page's message loop. Each side
// reaches the other through a dispatch object handed over by marshalling (BrowserThreadDispatch
// on the browser thread, MainThreadDispatch on the UI thread); each field is written by one side
// only. Made by the page's view on the UI thread; after Shutdown the view deletes itself on the
// UI thread, once its browser thread has let it go.
#pragma once

#include <atomic>
#include <set>

#include "BrowserThreadLoop.h"
#include "TridentBrowserView.h"
#include "platform/com/stream.h"

class YInnerFrameMultiThread;

class ThreadedBrowserView : public BrowserView {
 public:
  // Requests of the browser thread's dispatch object.
  enum BrowserRequest : DISPID {
    kCompleteCreate = 6,
    kRunEndFunctions = 7,
    kGetDownloadFlags = 9,
    kRegisterAsBrowser = 11,
    kStopEvents = 14,
    kAdviseAndNavigate = 15,
    kRunWithBrowserControl = 16,
    kPostWithBrowserControl = 18,
  };
  // Requests of the UI thread's dispatch object.
  enum MainRequest : DISPID {
    kPreTranslate = 1,
    kTakeControl = 2,
    kActivateOwner = 3,
    kRunWithMainControl = 4,
    kPostWithMainControl = 17,
  };

  // `pool` is the process's pool unless a test gives its own.
  ThreadedBrowserView(DWORD downloadFlags, const TridentBrowserOptions* options, DWORD ownerValue,
                      YInnerFrameMultiThread* pool = nullptr);
  ~ThreadedBrowserView() override;

  void Shutdown() override;
  bool IsThreaded() override { return true; }
  bool IsBlankPage() override { return blankStart_; }
  void SetBlankPage(bool blank) override { blankStart_ = blank; }
  void BeginBusy() override;
  void EndBusy() override;
  void OnWindowDestroyed() override;
  void OnActivateRequest() override;
  void DestroyWindows() override;
  void SetActiveDownloadFlags(DWORD flags, bool refresh) override;
  DWORD GetDownloadFlags() override;
  HRESULT GetWebBrowser(IWebBrowser2** out) override;
  bool Create(IUnknown* ownerIdentity, IUnknown* tabObject, const WCHAR* className, DWORD style, const RECT& rect,
              HWND parent, UINT controlId, IWebBrowser2** outControl) override;
  bool Close() override;
  bool OnActiveBrowserChanged(IUnknown*, IUnknown*) override { return true; }
  IWebBrowser2* GetControlForThread() override;
  HWND GetWindowHandle() override;
  bool RunWithControl(BrowserControlCallback callback, void* data) override;
  bool RunWithControlOnMainThread(BrowserControlCallback callback, void* data) override;
  bool PostWithControl(BrowserControlCallback callback, void* data) override;
  bool PostWithControlOnMainThread(BrowserControlCallback callback, void* data) override;
  void SetTimerThrottle(int milliseconds) override { loop_.SetTimerThrottle(milliseconds); }
  void Disconnect() override;
  bool IsCrashed() override { return crashed_; }

  // On the browser thread: the control's own accelerators, and the main window's (the host's
  // pre-translation on the UI thread). True when the message was taken.
  bool TranslateAcceleratorOnControl(MSG* message);
  bool PreTranslateOnMainThread(MSG* message);
  // The wheel's gathering (BrowserThreadLoop), on the browser thread.
  bool TakeQueuedWheel(MSG* message) { return loop_.TakeQueuedWheel(message); }
  bool AddWheel(const MSG& message) { return loop_.AddWheel(message); }
  bool FlushWheel(MSG* message) { return loop_.FlushWheel(message); }

  // The page loop's handling of one message: 0x10000 in peek-only mode (plus 0x20000 when it
  // would be pre-translated), 2 when pre-translation took it, else the flags plus 1 once it has
  // been dispatched. Browser thread.
  LRESULT FilterMessage(MSG* message, bool preTranslate, bool peekOnly, uint8_t* noReuse);

  bool IsCreated() const { return created_; }
  DWORD BrowserThreadId() const { return browserThreadId_; }
  HRESULT OnBrowserThreadRequest(DISPID request, DISPPARAMS* params, VARIANT* result);
  HRESULT OnMainThreadRequest(DISPID request, DISPPARAMS* params, VARIANT* result);

 protected:
  // Before each message of the page loop is handled; browser thread. Tests make it fail.
  virtual void BeforePageMessage(const MSG&) {}

 private:
  struct StartRecord;

  void RunPage(StartRecord* start, uint8_t* noReuse);
  void RunPageLoop(uint8_t* noReuse);
  void HandleWheel(MSG* message, uint8_t* noReuse);
  void CompleteCreate(StartRecord* start);
  void AdviseAndNavigate(StartRecord* start);
  // The windows and the control go, on the browser thread.
  void DestroyWindowsHere();
  void PostDestroy();
  HRESULT CallBrowserThread(DISPID request, VARIANT* arguments, UINT count, VARIANT* result = nullptr);
  HRESULT CallMainThread(DISPID request, VARIANT* arguments, UINT count, VARIANT* result = nullptr);

  YInnerFrameMultiThread* pool_;
  std::set<UINT> filteredMessages_;
  ComPtr<IStream> browserDispatchStream_;
  ComPtr<IDispatch> browserDispatch_;   // UI side
  ComPtr<IDispatch> mainDispatch_;      // browser side
  ComPtr<IStream> mainDispatchStream_;
  ComPtr<IStream> controlStream_;
  DWORD browserAdviseCookie_ = 0;
  HANDLE browserThread_ = nullptr;
  DWORD uiThreadId_ = 0;
  std::atomic<bool> crashed_{false};
  bool created_ = false;
  bool quitting_ = false;
  HANDLE idle_ = nullptr;
  std::atomic<DWORD> busyThread_{0};  // the thread that runs a page event's handler, 0 for none
  bool blankStart_ = false;
  ComPtr<IWebBrowser2> browserControl_;  // browser side
  BrowserThreadLoop loop_;
  UINT_PTR wheelTimer_ = 0;
};
