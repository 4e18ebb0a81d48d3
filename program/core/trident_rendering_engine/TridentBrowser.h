// TridentBrowser: the page object of the Trident engine, one per tab page shown with the
// WebBrowser control. The legacy host's browser wrapper drives it through YIBrowser; it keeps the
// address being opened, the page's settings (download control, zoom, user agent, encoding,
// auto-refresh) and a property bag, and forwards everything that touches the control to its
// browser view, which it owns. UI thread; the count is atomic, and the page starts with the one
// reference its maker hands out, so that a Close and one Release free it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TridentPageSecurity.h"
#include "TridentPageView.h"
#include "browser/NullBrowser.h"
#include "core_library/EventSubscriptions.h"
#include "ombrixlib/YSetting.h"
#include "platform/com/object.h"

struct IEBrowserSettings;

// The fifth id every Trident page answers beside the legacy browser's four.
inline constexpr IID kTridentPageId = tw::GuidFromText("7C5716F0-6021-4276-9D66-D39AF49AC199");

// What a new page takes from its module.
struct TridentPageContext {
  YIBrowserFactory* owner = nullptr;  // the module; the page holds a reference
  IEBrowserSettings* settings = nullptr;
  IUnknown* pluginNotifyTarget = nullptr;
  bool multiThread = false;
  int ieVersion = 10;
  TridentPageViewMaker makeView;
  // UserAgentManager's "user-agent" of an id; nothing for an unknown id.
  std::function<std::optional<std::u16string>(const std::u16string& id)> userAgentById;
};

// The page's find under its second id, which older plug-ins ask for.
inline constexpr IID kTridentFindPartId = tw::GuidFromText("423A202D-9AC1-4CC3-BB04-29992868FD88");

class TridentBrowser final
    : public tw::ComObject<TridentBrowser,
                           tw::AlsoAnswers<NullBrowser, kYIBrowserViewId, kYIBrowserPageId, kYIBrowserValueId,
                                           kTridentPageId>,
                           tw::AlsoAnswers<NullDispatch<YIBrowserHistory>, kYIBrowserHistoryPartId>,
                           tw::AlsoAnswers<NullDispatch<YIBrowserHighlight>, kYIBrowserHighlightPartId>,
                           tw::AlsoAnswers<NullDispatch<YIBrowserFind>, kTridentFindPartId>,
                           YIBrowserThreadExecutor, NullDispatch<YIBrowserScript>, NullDispatch<YIBrowserCookies>,
                           NullDispatch<YIBrowserPrivacy>, NullDispatch<YIBrowserScroll>,
                           NullDispatch<YIBrowserCapture>, NullDispatch<YIBrowserDescription>, YIBrowserCaret> {
 public:
  explicit TridentBrowser(const TridentPageContext& context);

  // The pages alive in this process.
  static int LivePageCount();

  HWND STDMETHODCALLTYPE CreateBlank(HWND parent) override;
  HWND STDMETHODCALLTYPE CreateView(HWND parent, const WCHAR* address, UINT_PTR, UINT_PTR, UINT_PTR) override;
  bool STDMETHODCALLTYPE Close() override;
  void STDMETHODCALLTYPE Move(int x, int y, int width, int height) override;
  bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) override;
  void STDMETHODCALLTYPE GetWebBrowser(IDispatch** control) override;
  YIBrowserFactory* STDMETHODCALLTYPE GetFactory() override;
  void STDMETHODCALLTYPE Navigate(const WCHAR* address) override;
  void STDMETHODCALLTYPE NavigateWithPost(const WCHAR* address, const WCHAR* headers, const void* data,
                                          DWORD length) override;
  bool STDMETHODCALLTYPE CanNavigateWithPost() override { return true; }
  void STDMETHODCALLTYPE Refresh(bool complete) override;
  bool STDMETHODCALLTYPE CanRefresh() override { return true; }
  void STDMETHODCALLTYPE Stop() override;
  bool STDMETHODCALLTYPE CanStop() override { return true; }
  void STDMETHODCALLTYPE GoHome() override;
  bool STDMETHODCALLTYPE CanGoHome() override { return true; }
  void STDMETHODCALLTYPE GoBack() override;
  bool STDMETHODCALLTYPE CanGoBack() override { return canGoBack_ || (view_ && view_->CanGoBack()); }
  void STDMETHODCALLTYPE GoForward() override;
  bool STDMETHODCALLTYPE CanGoForward() override { return canGoForward_ || (view_ && view_->CanGoForward()); }
  void STDMETHODCALLTYPE ShowFind() override;
  bool STDMETHODCALLTYPE CanShowFind() override { return true; }
  void STDMETHODCALLTYPE ShowProperties() override { Exec(OLECMDID_PROPERTIES, OLECMDEXECOPT_DODEFAULT); }
  bool STDMETHODCALLTYPE CanShowProperties() override { return true; }
  void STDMETHODCALLTYPE PrintSetup() override { Exec(OLECMDID_PAGESETUP, OLECMDEXECOPT_DODEFAULT); }
  bool STDMETHODCALLTYPE CanPrintSetup() override { return true; }
  void STDMETHODCALLTYPE PrintPreview() override { Exec(OLECMDID_PRINTPREVIEW, OLECMDEXECOPT_DODEFAULT); }
  bool STDMETHODCALLTYPE CanPrintPreview() override { return true; }
  void STDMETHODCALLTYPE Print() override { Exec(OLECMDID_PRINT, OLECMDEXECOPT_DODEFAULT); }
  bool STDMETHODCALLTYPE CanPrint() override { return true; }
  void STDMETHODCALLTYPE Save() override {}
  bool STDMETHODCALLTYPE CanSave() override { return false; }
  void STDMETHODCALLTYPE SaveAs() override { Exec(OLECMDID_SAVEAS, OLECMDEXECOPT_DODEFAULT); }
  bool STDMETHODCALLTYPE CanSaveAs() override { return true; }
  void STDMETHODCALLTYPE Undo() override;
  bool STDMETHODCALLTYPE CanUndo() override { return true; }
  void STDMETHODCALLTYPE Cut() override;
  bool STDMETHODCALLTYPE CanCut() override { return true; }
  void STDMETHODCALLTYPE Copy() override { Exec(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER); }
  bool STDMETHODCALLTYPE CanCopy() override { return true; }
  void STDMETHODCALLTYPE Paste() override;
  bool STDMETHODCALLTYPE CanPaste() override { return true; }
  void STDMETHODCALLTYPE SelectAll() override { Exec(OLECMDID_SELECTALL, OLECMDEXECOPT_DODEFAULT); }
  bool STDMETHODCALLTYPE CanSelectAll() override { return true; }
  void STDMETHODCALLTYPE SetFocus() override;
  void STDMETHODCALLTYPE PostViewMessage() override;
  HWND STDMETHODCALLTYPE KillFocus() override;
  IUnknown* STDMETHODCALLTYPE GetWindow() override;
  void STDMETHODCALLTYPE SetWindow(IUnknown* window) override;
  int STDMETHODCALLTYPE GetStateValue1() override { return stateValue1_; }
  int STDMETHODCALLTYPE GetStateValue2() override { return stateValue2_; }
  void STDMETHODCALLTYPE GetLocationUrl(WCHAR** address) override;
  void STDMETHODCALLTYPE GetTitle(WCHAR** title) override;
  bool STDMETHODCALLTYPE IsNavigationLocked() override { return lockedPersistent_ || lockedTemporary_; }
  void STDMETHODCALLTYPE SetNavigationLock(bool lock, bool persistent) override;
  void STDMETHODCALLTYPE QueueCall(YyxBrowserCallback function, void* argument) override;
  int STDMETHODCALLTYPE GetFeedCount() override { return int(rssUris_.size()); }
  void STDMETHODCALLTYPE GetFeedUri(int index, WCHAR** address) override;
  void STDMETHODCALLTYPE GetFeedTitle(int index, WCHAR** title) override;
  void STDMETHODCALLTYPE SetAutoRefresh(int seconds) override;
  UINT STDMETHODCALLTYPE GetAutoRefresh() override { return UINT(autoRefreshSeconds_); }
  void STDMETHODCALLTYPE SetDefaultEncoding() override;
  void STDMETHODCALLTYPE DisableEncoding() override;
  void STDMETHODCALLTYPE SetEncodingName(const WCHAR* name) override;
  void STDMETHODCALLTYPE GetEncodingName(WCHAR** name) override;
  void STDMETHODCALLTYPE SetSecurityFlags(int flags, int applyValue) override;
  int STDMETHODCALLTYPE GetSecurityFlags() override { return int(securityFlags_); }
  int STDMETHODCALLTYPE GetSecurityStatus() override { return securityStatus_; }
  bool STDMETHODCALLTYPE GetSecurityFlag() override { return securityFlag_; }
  bool STDMETHODCALLTYPE CanGetSecurityFlag() override { return false; }
  int STDMETHODCALLTYPE GetZone() override;
  void STDMETHODCALLTYPE SetWorkOffline(bool offline) override;
  bool STDMETHODCALLTYPE IsWorkOffline() override;
  bool STDMETHODCALLTYPE CanWorkOffline() override { return true; }
  void STDMETHODCALLTYPE SetEncoding(const WCHAR* name, bool reload) override;
  void STDMETHODCALLTYPE GetEncoding(WCHAR** name) override;
  bool STDMETHODCALLTYPE CanSetEncoding() override { return true; }
  void STDMETHODCALLTYPE SetTextSize(int size) override;
  int STDMETHODCALLTYPE GetTextSize() override;
  bool STDMETHODCALLTYPE CanSetTextSize() override { return true; }
  void STDMETHODCALLTYPE ViewSource() override;
  bool STDMETHODCALLTYPE CanViewSource() override { return true; }
  void STDMETHODCALLTYPE ShowPrivacyReport() override;
  bool STDMETHODCALLTYPE CanShowPrivacyReport() override { return true; }
  void STDMETHODCALLTYPE ShowPluginList() override {}
  bool STDMETHODCALLTYPE CanShowPluginList() override { return false; }
  void STDMETHODCALLTYPE ShowInternetOptions() override;
  bool STDMETHODCALLTYPE CanShowInternetOptions() override { return true; }
  void STDMETHODCALLTYPE SetZoom(int percent, bool apply) override;
  int STDMETHODCALLTYPE GetZoom() override { return zoomPercent_; }
  bool STDMETHODCALLTYPE CanSetZoom() override { return true; }
  int STDMETHODCALLTYPE GetSelectedLinkCount() override;
  void STDMETHODCALLTYPE GetSelectedLinks(WCHAR** links) override;
  bool STDMETHODCALLTYPE GetSelectedText(WCHAR** text) override;
  bool STDMETHODCALLTYPE GetSelectedSource(WCHAR** markup) override;
  bool STDMETHODCALLTYPE HasControl() override { return bool(webBrowser_); }
  bool STDMETHODCALLTYPE SetUserStyleSheet(bool enable, const WCHAR* style) override;
  bool STDMETHODCALLTYPE UpdateNavigationLock() override;
  YIValue* STDMETHODCALLTYPE GetValue(const WCHAR* name) override;
  void STDMETHODCALLTYPE SetValue(const WCHAR* name, YIValue* value) override;
  HWND STDMETHODCALLTYPE GetWindowHandle() override { return frameWindow_; }
  HRESULT STDMETHODCALLTYPE Focus() override;
  bool STDMETHODCALLTYPE PostToBrowserThread(YyxBrowserCallback function, void* context) override;
  bool STDMETHODCALLTYPE PostToMainThread(YyxBrowserCallback function, void* context) override;

  // YIBrowserHistory (TridentBrowserHistory.cpp): the back and forward lists of the page's
  // travel log, or of the history provider the host handed it.
  int STDMETHODCALLTYPE GetBackCount() override;
  void STDMETHODCALLTYPE GetBackEntry(int index, WCHAR** title, WCHAR** address) override;
  int STDMETHODCALLTYPE GetForwardCount() override;
  void STDMETHODCALLTYPE GetForwardEntry(int index, WCHAR** title, WCHAR** address) override;
  bool STDMETHODCALLTYPE GoBackBy(int steps) override;
  bool STDMETHODCALLTYPE GoForwardBy(int steps) override;
  HRESULT STDMETHODCALLTYPE SetBackList(int count, const WCHAR** titles, const WCHAR** addresses) override;
  HRESULT STDMETHODCALLTYPE SetForwardList(int count, const WCHAR** titles, const WCHAR** addresses) override;
  void STDMETHODCALLTYPE SetHistoryProvider(IUnknown* provider) override;

  // YIBrowserHighlight (TridentBrowserParts.cpp): the search words' marks in the page.
  bool STDMETHODCALLTYPE IsHighlighted() override;
  bool STDMETHODCALLTYPE HighlightBool(const WCHAR* keywords) override;
  HRESULT STDMETHODCALLTYPE ResetHighlight() override { return ClearHighlight(); }
  HRESULT STDMETHODCALLTYPE Highlight(const WCHAR* keywords, bool* done) override;
  HRESULT STDMETHODCALLTYPE ClearHighlight() override;

  // YIBrowserFind (TridentBrowserFind.cpp): the text in the page, from the last hit on.
  bool STDMETHODCALLTYPE FindFirstBool(const WCHAR* text) override;
  bool STDMETHODCALLTYPE FindNextBool(const WCHAR* text) override;
  bool STDMETHODCALLTYPE FindPreviousBool(const WCHAR* text) override;
  bool STDMETHODCALLTYPE CanFind() override { return true; }
  HRESULT STDMETHODCALLTYPE FindFirst(const WCHAR* text, bool* found) override;
  HRESULT STDMETHODCALLTYPE FindNext(const WCHAR* text, bool* found) override;
  HRESULT STDMETHODCALLTYPE FindPrevious(const WCHAR* text, bool* found) override;

  // YIBrowserThreadExecutor (TridentBrowserParts.cpp): work run on the control's thread or
  // on the UI thread while the caller waits; false while closing or once the view has ended.
  bool STDMETHODCALLTYPE ExecuteInBrowserThread(YyxBrowserCallback function, void* context) override;
  bool STDMETHODCALLTYPE ExecuteInMainThread(YyxBrowserCallback function, void* context) override;
  void STDMETHODCALLTYPE SetViewValue(int value) override;
  // YIBrowserScript: the text run in the page's document window.
  bool STDMETHODCALLTYPE ExecScript(const WCHAR* script) override;
  // YIBrowserCookies: the Internet zone's switches for lasting and for session cookies, which
  // the web area's fetches follow.
  bool STDMETHODCALLTYPE SetCookiesAllowed(bool allow) override;
  bool STDMETHODCALLTYPE AreCookiesAllowed() override;
  bool STDMETHODCALLTYPE SetSessionCookiesAllowed(bool allow) override;
  bool STDMETHODCALLTYPE AreSessionCookiesAllowed() override;
  // YIBrowserPrivacy: the Internet zone's privacy template as a level, 0 (no cookies) to 5 (all),
  // 6 for advanced or any template the levels do not name.
  bool STDMETHODCALLTYPE SetPrivacyLevel(int level) override;
  int STDMETHODCALLTYPE GetPrivacyLevel() override;
  // YIBrowserScroll: the page moved by its document window's scroll requests; false while
  // closing or once the view has ended.
  bool STDMETHODCALLTYPE PageUp() override;
  bool STDMETHODCALLTYPE PageDown() override;
  bool STDMETHODCALLTYPE ScrollTop() override;
  bool STDMETHODCALLTYPE ScrollBottom() override;
  bool STDMETHODCALLTYPE ScrollLeft() override;
  bool STDMETHODCALLTYPE ScrollRight() override;
  bool STDMETHODCALLTYPE ScrollBy(int dx, int dy) override;
  bool STDMETHODCALLTYPE ScrollTo(int x, int y) override;
  // YIBrowserCapture: the page's picture into the DC at the rectangle; false while the page
  // loads, without an HTML document, while closing or once the view has ended.
  bool STDMETHODCALLTYPE DrawTo(HDC dc, const RECT* bounds, int flags) override;
  // YIBrowserDescription: the content of the page's first META element named "description" (in
  // any letter case) as a new text; false without one.
  bool STDMETHODCALLTYPE GetPageDescription(WCHAR** text) override;
  // YIBrowserCaret: the document's caret browsing, from Internet Explorer 8 on (E_NOTIMPL and
  // false before); turning it to the state it has already changes nothing.
  HRESULT STDMETHODCALLTYPE SetCaretBrowsing(bool on) override;
  bool STDMETHODCALLTYPE IsCaretBrowsing() override;

  // Called by the view's navigation handling: restores the pending lists and runs the queued
  // calls once the page's tab is known.
  void ApplyPendingState();
  // The page's event handling keeps these.
  void SetCanGoBack(bool can) { canGoBack_ = can; }
  void SetCanGoForward(bool can) { canGoForward_ = can; }
  void SetFeeds(std::vector<std::u16string> uris, std::vector<std::u16string> titles);
  // The user agent of the id from UserAgentManager, handed to the view.
  void SetUserAgent(const std::u16string& id, bool notify);
  const std::u16string& UserAgentId() const { return userAgentId_; }
  bool IsBlankPage() const { return isBlank_; }

 private:
  friend ComObject;
  ~TridentBrowser() override;

  struct QueuedCall {
    YyxBrowserCallback function;
    void* argument;
  };

  // The view is there and has not ended, and the page is not closing.
  bool ViewUsable() const;
  // Tries the focus again shortly (BrowserView::kFocusRetryTimer), noting where the keyboard
  // was when the first try failed.
  void RetryFocusLater();
  // Whether the keyboard went elsewhere since a retried focus request was made: to a window of
  // the main window outside this page (a click into the address field). Clears the retry.
  bool KeyboardMovedSinceRetry();
  HRESULT SearchPage(const std::u16string& text, bool forward, bool* found);
  bool ScrollDocument(UINT message, WORD request, int times);
  HWND CreateFrame(HWND parent, const std::u16string& address, bool blank);
  bool TellCreatePlugins(const std::u16string& address);
  std::u16string HomeAddress() const;
  std::u16string ConvertedAddress(const std::u16string& address) const;
  void NavigateTo(const std::u16string& address, bool post, const std::u16string& headers, std::string data);
  HRESULT RunScript(const std::u16string& script);
  void Exec(OLECMDID command, OLECMDEXECOPT option, VARIANT* in = nullptr);
  ComPtr<IHTMLDocument2> Document() const;
  std::u16string CurrentUri();
  void ApplyEncoding(const std::u16string& name);
  void TellPageSettingsListeners(int kind, int value);
  void ReapplyStoredSecurity();
  HRESULT OnUserAgentUpdated(YzIEvent* event);

  std::unique_ptr<TridentPageView> view_;
  HWND frameWindow_ = nullptr;
  HWND savedFocus_ = nullptr;
  HWND focusBeforeRetry_ = nullptr;  // where the keyboard was when a focus request was retried
  bool focusRetryPending_ = false;
  std::u16string navigatingUri_;
  std::u16string findText_;
  std::u16string findBookmark_;  // the place of the last hit, for the next search to go on from
  bool canGoBack_ = false;
  bool canGoForward_ = false;
  int stateValue1_ = 0;
  int stateValue2_ = 2;
  int securityStatus_ = 0;
  bool securityFlag_ = false;
  ComPtr<IWebBrowser2> webBrowser_;
  ComPtr<IUnknown> eventSink_;
  DWORD securityFlags_ = 0;
  ComPtr<YIBrowserFactory> owner_;
  IEBrowserSettings* settings_ = nullptr;
  int ieVersion_ = 10;
  std::function<std::optional<std::u16string>(const std::u16string&)> userAgentById_;
  int zoomPercent_ = 100;
  ComPtr<IUnknown> pluginNotifyTarget_;
  std::vector<std::u16string> rssUris_, rssTitles_;
  std::vector<QueuedCall> queuedCalls_;
  ComPtr<YIValue> pendingBackHistory_, pendingForwardHistory_, pendingUri_, pendingTitle_;
  std::u16string encodingName_;
  int autoRefreshSeconds_ = 0;
  bool created_ = false;
  bool closing_ = false;
  bool focusDone_ = false;
  bool lockedPersistent_ = false;
  bool lockedTemporary_ = false;
  bool isBlank_ = false;
  YPropertyData properties_;
  tw::ComRef<EventSubscriptions> subscriptions_;
  std::u16string pendingUserAgentId_;
  std::u16string userAgentId_;
  SelectedLinkList selectedLinks_;
  ComPtr<YIBrowserHistory> historyProvider_;
};

// The page factory of the module's CreateBrowser: a new page with its one reference, or null.
YIBrowser* MakeTridentBrowser(const TridentPageContext& context);
