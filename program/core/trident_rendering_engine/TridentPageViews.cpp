#include "TridentPageViews.h"

#include "IEBrowserSettings.h"
#include "TridentBrowser.h"
#include "TridentBrowserView.h"
#include "TridentFrameWalkers.h"
#include "TridentTravelLog.h"
#include "TridentUserAgentStore.h"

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

// The page's view on the UI thread, and the page's side of it that the view's event handling
// asks (its fields, its pending state, the page as the tab's legacy browser).
class DirectPageView final : public TridentPageView, public BrowserViewPage {
 public:
  DirectPageView(DWORD downloadControl, const IEBrowserSettings* settings)
      : options_(OptionsOf(settings)), view_(downloadControl, &options_, 0) {}
  ~DirectPageView() override {
    view_.Close();
    ForgetThreadUserAgent(this);
  }

  HWND CreateFrame(const TridentFrameRequest& request, IWebBrowser2** control) override {
    page_ = request.owner;
    view_.SetOwner(request.owner, this);
    view_.SetStartAddress(address_);
    if (!view_.Create(request.owner, request.notifyTarget, request.className.c_str(), request.style, request.bounds,
                      request.parent, request.controlId, control))
      return nullptr;
    return view_.GetWindowHandle();
  }
  void DestroyFrame() override { view_.Close(); }
  HWND FrameWindow() const override { return const_cast<DirectBrowserView&>(view_).GetWindowHandle(); }
  bool Ended() const override { return view_.IsClosing(); }
  void End() override { view_.Close(); }
  void SetAddress(const std::u16string& address) override { address_ = address; }
  std::u16string Title() const override { return view_.Title(); }
  IWebBrowser2* ControlForThisThread() override { return ComPtr<IWebBrowser2>(view_.GetControlForThread()).Detach(); }
  HWND DocumentWindow() const override {
    IWebBrowser2* control = const_cast<DirectBrowserView&>(view_).GetControlForThread();
    return control ? tw::web::WebBrowserServerWindow(control) : nullptr;
  }
  void Focus(HWND window) override { view_.FocusWindow(window); }
  bool CanGoBack() const override { return fields_.canGoBack; }
  bool CanGoForward() const override { return fields_.canGoForward; }
  std::u16string SelectionText() override {
    IWebBrowser2* control = view_.GetControlForThread();
    return control ? tw::web::WebBrowserSelectedText(control) : std::u16string();
  }
  // The web area gives its selection as text only: the selection has no markup, and no links.
  std::u16string SelectionMarkup() override { return {}; }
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
  void SetDownloadControl(DWORD value) override { view_.SetDownloadFlags(value); }
  void ApplyDownloadControl(DWORD value, int applyValue) override { view_.SetActiveDownloadFlags(value, applyValue != 0); }
  // Every view here shares the UI thread: the text is this view's entry, not the thread's.
  void SetUserAgent(const std::u16string& userAgent, bool notify) override {
    SetThreadUserAgent(userAgent, this);
    view_.SetUserAgent(userAgent.c_str(), notify);
  }
  bool RefreshTimerRunning() const override { return view_.IsAutoRefreshRunning(); }
  void StartRefreshTimer(int seconds) override { view_.StartAutoRefresh(seconds); }
  // The view keeps its refresh timer until it closes.
  void StopRefreshTimer() override {}
  void ClearPageCounters() override {}
  void SetViewValue(int) override {}
  void ShowPrivacyReport(const std::u16string&) override { view_.ShowPrivacyDialog(view_.GetControlForThread()); }
  int TravelLogCount(bool back, unsigned limit) override {
    return back ? view_.GetBackCount(limit) : view_.GetForwardCount(limit);
  }
  void TravelLogEntry(bool back, unsigned index, std::u16string* title, std::u16string* address,
                      unsigned limit) override {
    if (back)
      view_.GetBackEntry(view_.GetControlForThread(), index, title, address, limit);
    else
      view_.GetForwardEntry(view_.GetControlForThread(), index, title, address, limit);
  }
  void RestoreTravelLog(bool back, unsigned count, const WCHAR* const* titles, const WCHAR* const* addresses) override {
    view_.RestoreTravelLog(view_.GetControlForThread(), back, count, titles, addresses);
  }
  bool TravelBy(int offset) override { return TravelLogTravelBy(view_.GetControlForThread(), offset); }
  bool HighlightText(const WCHAR* text, bool* done) override {
    return view_.HighlightText(view_.GetControlForThread(), text, done);
  }
  bool HighlightShown() const override { return fields_.marksShown; }
  HRESULT ClearHighlight() override {
    if (!fields_.marksShown) return S_OK;
    fields_.marksShown = false;
    return RemoveHighlightsInFrames(view_.GetControlForThread());
  }

  // BrowserViewPage
  TridentPageFields& PageFields() override { return fields_; }
  void ApplyPendingTabState() override {
    if (page_) static_cast<TridentBrowser*>(page_)->ApplyPendingState();
  }
  bool ApplyPendingTravelLog() override { return false; }
  IUnknown* ParentBrowser() override { return page_; }

 private:
  TridentBrowserOptions options_;
  DirectBrowserView view_;
  TridentPageFields fields_;
  std::u16string address_;
  YIBrowser* page_ = nullptr;
};

}  // namespace

std::unique_ptr<TridentPageView> MakeTridentPageView(DWORD downloadControl, IEBrowserSettings* settings, bool) {
  return std::make_unique<DirectPageView>(downloadControl, settings);
}
