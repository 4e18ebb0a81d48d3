#include "TridentPageViews.h"

#include "IEBrowserSettings.h"
#include "TridentBrowser.h"
#include "TridentBrowserView.h"
#include "TridentFrameWalkers.h"
#include "TridentTravelLog.h"
#include "TridentUserAgentStore.h"
#include "ThreadedBrowserView.h"

namespace {

TridentBrowserOptions OptionsOf(const IEBrowserSettings* settings) {
  TridentBrowserOptions options;
  if (!settings) return options;
  options.registerAsBrowser = settings->RegisterBrowserTarget;
  options.enableIdn = settings->EnableIDN;
  options.flatScrollBars = settings->FlatScrollBar;
  options.uiHandler = settings->EnableCustomMenu;
  options.lowPriorityThreads = settings->LowPriorityOnInactiveWindow;
  options.displayCompatibilityMode = settings->DisplayCompatibilityMode;
  options.fixUserAgentIE7Compat = settings->FixUserAgentIE7Compat;
  options.enableSwitchingIE7CompatibilityMode = settings->EnableSwitchingIE7CompatibilityMode;
  return options;
}

// What both kinds of page view share: the page's side that the view's event handling asks (its
// fields, its pending state, the page as the tab's legacy browser) and the operations that run
// with the control on the control's thread. UI thread.
class PageViewBase : public TridentPageView, public BrowserViewPage {
 public:
  explicit PageViewBase(const IEBrowserSettings* settings) : options_(OptionsOf(settings)) {}

  HWND CreateFrame(const TridentFrameRequest& request, IWebBrowser2** control) override {
    page_ = request.owner;
    View().SetOwner(request.owner, this);
    View().SetStartAddress(address_);
    if (!View().Create(request.owner, request.notifyTarget, request.className.c_str(), request.style, request.bounds,
                       request.parent, request.controlId, control))
      return nullptr;
    return View().GetWindowHandle();
  }
  void DestroyFrame() override { View().Close(); }
  HWND FrameWindow() const override { return View().GetWindowHandle(); }
  bool Ended() const override { return View().IsClosing(); }
  void End() override { View().Close(); }
  void SetAddress(const std::u16string& address) override { address_ = address; }
  std::u16string Title() const override { return View().Title(); }
  IWebBrowser2* ControlForThisThread() override { return ComPtr<IWebBrowser2>(View().GetControlForThread()).Detach(); }
  HWND DocumentWindow() const override {
    IWebBrowser2* control = View().GetControlForThread();
    return control ? tw::web::WebBrowserServerWindow(control) : nullptr;
  }
  void Focus(HWND window) override { View().FocusWindow(window); }
  bool CanGoBack() const override { return fields_.canGoBack; }
  bool CanGoForward() const override { return fields_.canGoForward; }
  std::u16string SelectionText() override {
    IWebBrowser2* control = View().GetControlForThread();
    return control ? tw::web::WebBrowserSelectedText(control) : std::u16string();
  }
  std::u16string SelectionMarkup() override {
    IWebBrowser2* control = View().GetControlForThread();
    return control ? tw::web::WebBrowserSelectedMarkup(control) : std::u16string();
  }
  void SetDownloadControl(DWORD value) override { View().SetDownloadFlags(value); }
  void ApplyDownloadControl(DWORD value, int applyValue) override { View().SetActiveDownloadFlags(value, applyValue != 0); }
  bool RefreshTimerRunning() const override { return View().IsAutoRefreshRunning(); }
  void StartRefreshTimer(int seconds) override {
    // The timer belongs to the view window, whose thread is the control's.
    RunOnBrowserThread([&] { View().StartAutoRefresh(seconds); });
  }
  // A page that turns its refresh off, or changes its interval, stops the running timer first:
  // left running, the page would go on reloading at the old interval.
  void StopRefreshTimer() override {
    RunOnBrowserThread([&] { View().StopAutoRefresh(); });
  }
  void ClearPageCounters() override {}
  void SetViewValue(int) override {}
  void ShowPrivacyReport(const std::u16string&) override {
    RunOnBrowserThread([&] { View().ShowPrivacyDialog(View().GetControlForThread()); });
  }
  int TravelLogCount(bool back, unsigned limit) override {
    int count = 0;
    RunOnBrowserThread([&] { count = back ? View().GetBackCount(limit) : View().GetForwardCount(limit); });
    return count;
  }
  void TravelLogEntry(bool back, unsigned index, std::u16string* title, std::u16string* address,
                      unsigned limit) override {
    RunOnBrowserThread([&] {
      if (back)
        View().GetBackEntry(View().GetControlForThread(), index, title, address, limit);
      else
        View().GetForwardEntry(View().GetControlForThread(), index, title, address, limit);
    });
  }
  void RestoreTravelLog(bool back, unsigned count, const WCHAR* const* titles, const WCHAR* const* addresses) override {
    RunOnBrowserThread([&] { View().RestoreTravelLog(View().GetControlForThread(), back, count, titles, addresses); });
  }
  bool TravelBy(int offset) override {
    bool moved = false;
    RunOnBrowserThread([&] { moved = TravelLogTravelBy(View().GetControlForThread(), offset); });
    return moved;
  }
  bool HighlightText(const WCHAR* text, bool* done) override {
    bool succeeded = false;
    if (done) *done = false;
    RunOnBrowserThread([&] { succeeded = View().HighlightText(View().GetControlForThread(), text, done); });
    return succeeded;
  }
  bool HighlightShown() const override { return fields_.marksShown; }
  HRESULT ClearHighlight() override {
    if (!fields_.marksShown) return S_OK;
    fields_.marksShown = false;
    HRESULT hr = S_OK;
    RunOnBrowserThread([&] { hr = RemoveHighlightsInFrames(View().GetControlForThread()); });
    return hr;
  }

  // BrowserViewPage
  TridentPageFields& PageFields() override { return fields_; }
  void ApplyPendingTabState() override {
    if (page_) static_cast<TridentBrowser*>(page_)->ApplyPendingState();
  }
  bool ApplyPendingTravelLog() override { return false; }
  IUnknown* ParentBrowser() override { return page_; }

 protected:
  virtual BrowserView& View() const = 0;

  TridentBrowserOptions options_;
  TridentPageFields fields_;
  std::u16string address_;
  YIBrowser* page_ = nullptr;
};

// The page's view on the UI thread.
class DirectPageView final : public PageViewBase {
 public:
  DirectPageView(DWORD downloadControl, const IEBrowserSettings* settings)
      : PageViewBase(settings), view_(downloadControl, &options_, 0) {}
  ~DirectPageView() override {
    view_.Close();
    ForgetThreadUserAgent(this);
  }

  bool RunOnBrowserThread(const std::function<void()>& work) override {
    if (view_.IsClosing()) return false;
    work();
    return true;
  }
  bool RunOnMainThread(const std::function<void()>& work) override { return RunOnBrowserThread(work); }
  // The browser thread is the UI thread: a posted call runs at once.
  bool PostToBrowserThread(YyxBrowserCallback function, void* context) override {
    function(context);
    return true;
  }
  bool PostToMainThread(YyxBrowserCallback function, void* context) override {
    function(context);
    return true;
  }
  // Every view here shares the UI thread: the text is this view's entry, not the thread's.
  void SetUserAgent(const std::u16string& userAgent, bool notify) override {
    SetThreadUserAgent(userAgent, this);
    view_.SetUserAgent(userAgent.c_str(), notify);
  }

 protected:
  BrowserView& View() const override { return const_cast<DirectBrowserView&>(view_); }

 private:
  DirectBrowserView view_;
};

void RunWork(IWebBrowser2*, void* work) { (*static_cast<const std::function<void()>*>(work))(); }

// A posted call with what it runs; freed by the call.
struct PostedCall {
  YyxBrowserCallback function;
  void* context;
  static void Run(IWebBrowser2*, void* data) {
    std::unique_ptr<PostedCall> call(static_cast<PostedCall*>(data));
    call->function(call->context);
  }
};

// The page's view on a browser thread of the pool. The view outlives this object: it goes on
// the UI thread once its browser thread has let it go.
class ThreadedPageView final : public PageViewBase {
 public:
  ThreadedPageView(DWORD downloadControl, const IEBrowserSettings* settings)
      : PageViewBase(settings), view_(new ThreadedBrowserView(downloadControl, &options_, 0)) {}
  ~ThreadedPageView() override {
    view_->Close();
    view_->Shutdown();
  }

  bool RunOnBrowserThread(const std::function<void()>& work) override {
    if (view_->IsClosing()) return false;
    return view_->RunWithControl(&RunWork, const_cast<std::function<void()>*>(&work));
  }
  bool RunOnMainThread(const std::function<void()>& work) override {
    return view_->RunWithControlOnMainThread(&RunWork, const_cast<std::function<void()>*>(&work));
  }
  bool PostToBrowserThread(YyxBrowserCallback function, void* context) override {
    auto call = std::make_unique<PostedCall>(PostedCall{function, context});
    if (!view_->PostWithControl(&PostedCall::Run, call.get())) return false;
    call.release();  // the call frees it
    return true;
  }
  bool PostToMainThread(YyxBrowserCallback function, void* context) override {
    auto call = std::make_unique<PostedCall>(PostedCall{function, context});
    if (!view_->PostWithControlOnMainThread(&PostedCall::Run, call.get())) return false;
    call.release();
    return true;
  }
  // The page's requests go out from its own thread, whose entry the text becomes.
  void SetUserAgent(const std::u16string& userAgent, bool notify) override {
    RunOnBrowserThread([&] { SetThreadUserAgent(userAgent, nullptr); });
    view_->SetUserAgent(userAgent.c_str(), notify);
  }

 protected:
  BrowserView& View() const override { return *view_; }

 private:
  ThreadedBrowserView* view_;  // deletes itself after Shutdown
};

}  // namespace

std::unique_ptr<TridentPageView> MakeTridentPageView(DWORD downloadControl, IEBrowserSettings* settings,
                                                    bool multiThread) {
  if (multiThread) return std::make_unique<ThreadedPageView>(downloadControl, settings);
  return std::make_unique<DirectPageView>(downloadControl, settings);
}
