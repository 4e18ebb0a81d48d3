// What a Trident page asks of its browser view: the view owns the frame window, the WebBrowser
// control in it and the thread the control lives on; the page only forwards to it. A view is
// made per page (TridentPageViewMaker) and is owned by that page. Every operation is called on
// the UI thread; the Run and Post operations reach the control's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ombrixlib/YIBrowser.h"
#include "platform/web.h"

struct IEBrowserSettings;

struct TridentFrameRequest {
  YIBrowser* owner = nullptr;        // the page, not counted
  IUnknown* notifyTarget = nullptr;  // the module's notify target of a legacy plug-in, may be null
  std::u16string className;
  DWORD style = 0;
  RECT bounds{};
  HWND parent = nullptr;
  UINT controlId = 0;
};

class TridentPageView {
 public:
  virtual ~TridentPageView() = default;

  // The frame window with the control in it; 0 when it could not be made. `control` gets the
  // control with one reference for the caller.
  virtual HWND CreateFrame(const TridentFrameRequest& request, IWebBrowser2** control) = 0;
  virtual void DestroyFrame() = 0;
  virtual HWND FrameWindow() const = 0;
  // True once the view is closing: no page operation touches the control from then on.
  virtual bool Ended() const = 0;
  // The page is going: the view lets its control and thread go.
  virtual void End() = 0;

  // The address the view opens its frame at and reports until the page has loaded.
  virtual void SetAddress(const std::u16string& address) = 0;
  // The title the view holds of its own (empty when none).
  virtual std::u16string Title() const = 0;
  // The control usable on the calling thread, with one reference; null without control.
  virtual IWebBrowser2* ControlForThisThread() = 0;
  // The window the page's scroll messages go to.
  virtual HWND DocumentWindow() const = 0;
  virtual void Focus(HWND window) = 0;
  // The back and forward states the view's event handling keeps.
  virtual bool CanGoBack() const { return false; }
  virtual bool CanGoForward() const { return false; }
  // The selection of the page shown, read on the control's thread: its text and its markup.
  virtual std::u16string SelectionText() = 0;
  virtual std::u16string SelectionMarkup() = 0;

  // Synchronous on the control's thread and on the UI thread; false when the view has ended.
  virtual bool RunOnBrowserThread(const std::function<void()>& work) = 0;
  virtual bool RunOnMainThread(const std::function<void()>& work) = 0;
  // Queued for that thread, not waited for.
  virtual bool PostToBrowserThread(YyxBrowserCallback function, void* context) = 0;
  virtual bool PostToMainThread(YyxBrowserCallback function, void* context) = 0;

  // The control's download control (DLCTL flags): at once, or with the apply value on the
  // control's thread for the page shown.
  virtual void SetDownloadControl(DWORD value) = 0;
  virtual void ApplyDownloadControl(DWORD value, int applyValue) = 0;
  virtual void SetUserAgent(const std::u16string& userAgent, bool notify) = 0;
  // The auto-refresh timer (timer id 10 of the view's window).
  virtual bool RefreshTimerRunning() const = 0;
  virtual void StartRefreshTimer(int seconds) = 0;
  virtual void StopRefreshTimer() = 0;
  // Forgets the page counters the view's event handling keeps (before a reload).
  virtual void ClearPageCounters() = 0;
  virtual void SetViewValue(int value) = 0;
  virtual void ShowPrivacyReport(const std::u16string& address) = 0;

  // The control's travel log, on the control's thread: the back (or forward) list's count and
  // entries up to `limit`, stored entries put back next to the current page, and a move by
  // `offset` entries (negative: back). A view without a travel log answers nothing.
  virtual int TravelLogCount(bool, unsigned) { return 0; }
  virtual void TravelLogEntry(bool, unsigned, std::u16string*, std::u16string*, unsigned) {}
  virtual void RestoreTravelLog(bool, unsigned, const WCHAR* const*, const WCHAR* const*) {}
  virtual bool TravelBy(int) { return false; }

  // The search words' marks, on the control's thread: marked (or removed while shown) with the
  // view's answer in `done`, whether they are shown, and their removal.
  virtual bool HighlightText(const WCHAR*, bool* done) {
    if (done) *done = false;
    return false;
  }
  virtual bool HighlightShown() const { return false; }
  virtual HRESULT ClearHighlight() { return S_OK; }
};

// Makes the view of a new page: (download-control value, the module's settings, multi-thread).
using TridentPageViewMaker =
    std::function<std::unique_ptr<TridentPageView>(DWORD downloadControl, IEBrowserSettings* settings, bool multiThread)>;
