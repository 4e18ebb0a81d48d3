// The page's companion parts that go through its view: the search-word marks
// (YIBrowserHighlight), made and removed on the control's thread with the view's marks-shown
// flag; work run on the control's or the UI thread (YIBrowserThreadExecutor); and its script
// (YIBrowserScript). And the cookie switches of the Internet zone (YIBrowserCookies), which do
// not go through the view. UI thread.
#include "TridentBrowser.h"
#include "TridentDocumentOps.h"
#include "platform/net/zones.h"

bool TridentBrowser::IsHighlighted() { return view_ && view_->HighlightShown(); }

bool TridentBrowser::HighlightBool(const WCHAR* keywords) {
  bool done = false;
  return SUCCEEDED(Highlight(keywords, &done)) && done;
}

HRESULT TridentBrowser::Highlight(const WCHAR* keywords, bool* done) {
  if (done) *done = false;
  if (!ViewUsable()) return S_OK;
  isBlank_ = false;
  bool answer = false;
  view_->RunOnBrowserThread([&] { view_->HighlightText(keywords, &answer); });
  if (done) *done = answer;
  return S_OK;
}

HRESULT TridentBrowser::ClearHighlight() {
  isBlank_ = false;
  if (!view_ || view_->Ended()) return S_OK;
  HRESULT result = S_OK;
  view_->RunOnBrowserThread([&] { result = view_->ClearHighlight(); });
  return result;
}

bool TridentBrowser::ExecuteInBrowserThread(YyxBrowserCallback function, void* context) {
  if (!function || !ViewUsable()) return false;
  return view_->RunOnBrowserThread([&] { function(context); });
}

bool TridentBrowser::ExecuteInMainThread(YyxBrowserCallback function, void* context) {
  if (!function || !ViewUsable()) return false;
  return view_->RunOnMainThread([&] { function(context); });
}

void TridentBrowser::SetViewValue(int value) {
  if (ViewUsable()) view_->SetViewValue(value);
}

bool TridentBrowser::ExecScript(const WCHAR* script) {
  if (!webBrowser_ || !script) return false;
  RunScript(script);
  return true;
}

bool TridentBrowser::SetCookiesAllowed(bool allow) {
  isBlank_ = false;
  SetInternetZonePolicy(URLACTION_COOKIES, allow ? URLPOLICY_ALLOW : URLPOLICY_DISALLOW);
  return true;
}

bool TridentBrowser::AreCookiesAllowed() { return GetInternetZonePolicy(URLACTION_COOKIES) != URLPOLICY_DISALLOW; }

bool TridentBrowser::SetSessionCookiesAllowed(bool allow) {
  isBlank_ = false;
  SetInternetZonePolicy(URLACTION_COOKIES_SESSION, allow ? URLPOLICY_ALLOW : URLPOLICY_DISALLOW);
  return true;
}

bool TridentBrowser::AreSessionCookiesAllowed() {
  return GetInternetZonePolicy(URLACTION_COOKIES_SESSION) != URLPOLICY_DISALLOW;
}
