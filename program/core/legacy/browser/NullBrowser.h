// An old browser that does nothing: every operation of YIBrowser after IDispatch answers false, 0,
// null or S_OK as its result type asks. The placeholder browser and stand-ins build on it and
// override what they do; IUnknown is theirs. UI thread.
#pragma once

#include "base/LegacyHelpers.h"
#include "ombrixlib/YIBrowser.h"

// Setters keep nothing, so a getter answers the same before and after its setter is called.
// Getters that fill a pointer argument leave it unwritten, so the caller reads back whatever it
// held before; a derived class whose callers expect text must override them, as PlaceholderBrowser
// does for the address, the title and the encoding. The override on each method makes a changed
// signature in YIBrowser fail to compile here instead of quietly adding a second method.
class NullBrowser : public NullDispatch<YIBrowser> {
 public:
  // No window is made under the parent, so the null handle is the whole answer and must not be
  // used as a view.
  HWND STDMETHODCALLTYPE CreateBlank(HWND) override { return 0; }
  HWND STDMETHODCALLTYPE CreateView(HWND, const WCHAR*, UINT_PTR, UINT_PTR, UINT_PTR) override { return 0; }
  // Nothing is torn down here; how long the object lives is up to the reference count of the
  // derived class.
  bool STDMETHODCALLTYPE Close() override { return false; }
  void STDMETHODCALLTYPE Move(int, int, int, int) override {}
  // False leaves the message unconsumed, so the caller's loop goes on to handle it in the usual
  // way.
  bool STDMETHODCALLTYPE PreTranslateMessage(MSG*) override { return false; }
  // The out pointer is not even set to null, so the caller has to initialise it before the call.
  void STDMETHODCALLTYPE GetWebBrowser(IDispatch**) override {}
  YIBrowserFactory* STDMETHODCALLTYPE GetFactory() override { return 0; }
  void STDMETHODCALLTYPE Navigate(const WCHAR*) override {}
  void STDMETHODCALLTYPE NavigateWithPost(const WCHAR*, const WCHAR*, const void*, DWORD) override {}
  // The Can queries answer false to match the empty commands beside them. A derived class that
  // implements a command must override its query too, or callers that ask first will never reach
  // the command.
  bool STDMETHODCALLTYPE CanNavigateWithPost() override { return false; }
  void STDMETHODCALLTYPE Refresh(bool) override {}
  bool STDMETHODCALLTYPE CanRefresh() override { return false; }
  void STDMETHODCALLTYPE Stop() override {}
  bool STDMETHODCALLTYPE CanStop() override { return false; }
  void STDMETHODCALLTYPE GoHome() override {}
  bool STDMETHODCALLTYPE CanGoHome() override { return false; }
  void STDMETHODCALLTYPE GoBack() override {}
  bool STDMETHODCALLTYPE CanGoBack() override { return false; }
  void STDMETHODCALLTYPE GoForward() override {}
  bool STDMETHODCALLTYPE CanGoForward() override { return false; }
  void STDMETHODCALLTYPE ShowFind() override {}
  bool STDMETHODCALLTYPE CanShowFind() override { return false; }
  void STDMETHODCALLTYPE ShowProperties() override {}
  bool STDMETHODCALLTYPE CanShowProperties() override { return false; }
  void STDMETHODCALLTYPE PrintSetup() override {}
  bool STDMETHODCALLTYPE CanPrintSetup() override { return false; }
  void STDMETHODCALLTYPE PrintPreview() override {}
  bool STDMETHODCALLTYPE CanPrintPreview() override { return false; }
  void STDMETHODCALLTYPE Print() override {}
  bool STDMETHODCALLTYPE CanPrint() override { return false; }
  void STDMETHODCALLTYPE Save() override {}
  bool STDMETHODCALLTYPE CanSave() override { return false; }
  void STDMETHODCALLTYPE SaveAs() override {}
  bool STDMETHODCALLTYPE CanSaveAs() override { return false; }
  void STDMETHODCALLTYPE Undo() override {}
  bool STDMETHODCALLTYPE CanUndo() override { return false; }
  void STDMETHODCALLTYPE Cut() override {}
  bool STDMETHODCALLTYPE CanCut() override { return false; }
  void STDMETHODCALLTYPE Copy() override {}
  bool STDMETHODCALLTYPE CanCopy() override { return false; }
  void STDMETHODCALLTYPE Paste() override {}
  bool STDMETHODCALLTYPE CanPaste() override { return false; }
  void STDMETHODCALLTYPE SelectAll() override {}
  bool STDMETHODCALLTYPE CanSelectAll() override { return false; }
  void STDMETHODCALLTYPE SetFocus() override {}
  void STDMETHODCALLTYPE PostViewMessage() override {}
  HWND STDMETHODCALLTYPE KillFocus() override { return 0; }
  // Null even after SetWindow, which drops its argument without taking a reference. A derived
  // class that keeps a window needs to override both.
  IUnknown* STDMETHODCALLTYPE GetWindow() override { return 0; }
  void STDMETHODCALLTYPE SetWindow(IUnknown*) override {}
  int STDMETHODCALLTYPE GetStateValue1() override { return 0; }
  int STDMETHODCALLTYPE GetStateValue2() override { return 0; }
  void STDMETHODCALLTYPE GetLocationUrl(WCHAR**) override {}
  void STDMETHODCALLTYPE GetTitle(WCHAR**) override {}
  // Stays false after SetNavigationLock(true, ...), since no lock is recorded.
  bool STDMETHODCALLTYPE IsNavigationLocked() override { return false; }
  void STDMETHODCALLTYPE SetNavigationLock(bool, bool) override {}
  // The callback is dropped without being run, and its data pointer is neither kept nor freed, so
  // the data remains the caller's.
  void STDMETHODCALLTYPE QueueCall(YyxBrowserCallback, void*) override {}
  // With a count of zero no index is valid, so a loop over the feeds never gets to the two getters
  // below, which write nothing.
  int STDMETHODCALLTYPE GetFeedCount() override { return 0; }
  void STDMETHODCALLTYPE GetFeedUri(int, WCHAR**) override {}
  void STDMETHODCALLTYPE GetFeedTitle(int, WCHAR**) override {}
  void STDMETHODCALLTYPE SetAutoRefresh(int) override {}
  // Zero whatever interval SetAutoRefresh was given.
  UINT STDMETHODCALLTYPE GetAutoRefresh() override { return 0; }
  void STDMETHODCALLTYPE SetDefaultEncoding() override {}
  void STDMETHODCALLTYPE DisableEncoding() override {}
  void STDMETHODCALLTYPE SetEncodingName(const WCHAR*) override {}
  void STDMETHODCALLTYPE GetEncodingName(WCHAR**) override {}
  void STDMETHODCALLTYPE SetSecurityFlags(int, int) override {}
  int STDMETHODCALLTYPE GetSecurityFlags() override { return 0; }
  int STDMETHODCALLTYPE GetSecurityStatus() override { return 0; }
  bool STDMETHODCALLTYPE GetSecurityFlag() override { return false; }
  bool STDMETHODCALLTYPE CanGetSecurityFlag() override { return false; }
  int STDMETHODCALLTYPE GetZone() override { return 0; }
  void STDMETHODCALLTYPE SetWorkOffline(bool) override {}
  bool STDMETHODCALLTYPE IsWorkOffline() override { return false; }
  bool STDMETHODCALLTYPE CanWorkOffline() override { return false; }
  void STDMETHODCALLTYPE SetEncoding(const WCHAR*, bool) override {}
  void STDMETHODCALLTYPE GetEncoding(WCHAR**) override {}
  bool STDMETHODCALLTYPE CanSetEncoding() override { return false; }
  void STDMETHODCALLTYPE SetTextSize(int) override {}
  int STDMETHODCALLTYPE GetTextSize() override { return 0; }
  bool STDMETHODCALLTYPE CanSetTextSize() override { return false; }
  void STDMETHODCALLTYPE ViewSource() override {}
  bool STDMETHODCALLTYPE CanViewSource() override { return false; }
  void STDMETHODCALLTYPE ShowPrivacyReport() override {}
  bool STDMETHODCALLTYPE CanShowPrivacyReport() override { return false; }
  void STDMETHODCALLTYPE ShowPluginList() override {}
  bool STDMETHODCALLTYPE CanShowPluginList() override { return false; }
  void STDMETHODCALLTYPE ShowInternetOptions() override {}
  bool STDMETHODCALLTYPE CanShowInternetOptions() override { return false; }
  void STDMETHODCALLTYPE SetZoom(int, bool) override {}
  // Zero here means that there is no zoom, not a scale, so it must not be used as a divisor.
  int STDMETHODCALLTYPE GetZoom() override { return 0; }
  bool STDMETHODCALLTYPE CanSetZoom() override { return false; }
  // Agrees with GetSelectedLinks below, which leaves its argument unwritten.
  int STDMETHODCALLTYPE GetSelectedLinkCount() override { return 0; }
  void STDMETHODCALLTYPE GetSelectedLinks(WCHAR**) override {}
  // The result has to be checked before the text is read, because false comes with an unwritten
  // pointer.
  bool STDMETHODCALLTYPE GetSelectedText(WCHAR**) override { return false; }
  bool STDMETHODCALLTYPE GetSelectedSource(WCHAR**) override { return false; }
  bool STDMETHODCALLTYPE HasControl() override { return false; }
  bool STDMETHODCALLTYPE SetUserStyleSheet(bool, const WCHAR*) override { return false; }
  bool STDMETHODCALLTYPE UpdateNavigationLock() override { return false; }
  // Null for every name, including one just passed to SetValue.
  YIValue* STDMETHODCALLTYPE GetValue(const WCHAR*) override { return 0; }
  void STDMETHODCALLTYPE SetValue(const WCHAR*, YIValue*) override {}
  HWND STDMETHODCALLTYPE GetWindowHandle() override { return 0; }
  // Reports success although no focus moves, so a caller that checks the result carries on.
  HRESULT STDMETHODCALLTYPE Focus() override { return S_OK; }
  // False means that the callback was not queued and will never run: the caller must not wait for
  // it and still has to dispose of its data.
  bool STDMETHODCALLTYPE PostToBrowserThread(YyxBrowserCallback, void*) override { return false; }
  bool STDMETHODCALLTYPE PostToMainThread(YyxBrowserCallback, void*) override { return false; }};
