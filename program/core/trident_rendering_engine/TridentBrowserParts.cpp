// The page's companion parts that go through its view: the search-word marks
// (YIBrowserHighlight), made and removed on the control's thread with the view's marks-shown
// flag; work run on the control's or the UI thread (YIBrowserThreadExecutor); and its script
// (YIBrowserScript). And the cookie switches of the Internet zone (YIBrowserCookies), which do
// not go through the view, nor does its privacy level (YIBrowserPrivacy), the Internet zone's
// privacy template. UI thread.
#include "TridentBrowser.h"
#include "TridentDocumentOps.h"
#include "platform/net/privacy.h"
#include "platform/net/zones.h"

namespace {

// The privacy levels' templates: no cookies, high, medium-high, medium, medium-low, low, advanced.
constexpr DWORD kPrivacyTemplates[] = {PRIVACY_TEMPLATE_NO_COOKIES, PRIVACY_TEMPLATE_HIGH,
                                       PRIVACY_TEMPLATE_MEDIUM_HIGH, PRIVACY_TEMPLATE_MEDIUM,
                                       PRIVACY_TEMPLATE_MEDIUM_LOW,  PRIVACY_TEMPLATE_LOW,
                                       PRIVACY_TEMPLATE_ADVANCED};
constexpr int kCustomPrivacyLevel = 6;

}  // namespace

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

bool TridentBrowser::SetPrivacyLevel(int level) {
  // A level past the table names no template; the zone keeps its own.
  if (level < 0 || level > kCustomPrivacyLevel) return false;
  isBlank_ = false;
  for (DWORD type : {DWORD(PRIVACY_TYPE_FIRST_PARTY), DWORD(PRIVACY_TYPE_THIRD_PARTY)})
    PrivacySetZonePreferenceW(URLZONE_INTERNET, type, kPrivacyTemplates[level], nullptr);
  return true;
}

int TridentBrowser::GetPrivacyLevel() {
  const DWORD current = DWORD(GetInternetPrivacyLevel());
  for (int level = 0; level < kCustomPrivacyLevel; ++level)
    if (kPrivacyTemplates[level] == current) return level;
  return kCustomPrivacyLevel;
}
