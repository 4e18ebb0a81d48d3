// The service-core wrapper's opening layer: tabs opened, made next to others and reused, a
// browser driven (navigated, posted to, given a script, focused), tabs activated and closed,
// and the per-tab security level the page data manager keeps. Included by ServiceCoreWrap.cpp
// alone.
#pragma once

#include <ctime>

#include "WrapSettings.h"
#include "core_library/YzIUriAction.h"
#include "framework/ScriptManager.h"

namespace wrap_detail {

inline bool IsBlankUri(const std::u16string& uri) { return uri.empty() || uri == u"about:blank" || uri == u"http://"; }

inline void SetTriState(YzIStringDictionary* options, LPCWSTR key, BYTE value) {
  if (value == 1) options->SetValue(key, u"true");
  if (value == 0) options->SetValue(key, u"false");
}

inline void SetIfAny(YzIStringDictionary* options, LPCWSTR key, const std::u16string& value) {
  if (!value.empty()) options->SetValue(key, value.c_str());
}

// The controller's lock state while a plug-in closes a tab, and at rest.
inline constexpr INT kClosingLockState = 2;
inline constexpr INT kRestingLockState = 1;

}  // namespace wrap_detail

class TServiceCoreWrapOpening : public TServiceCoreWrapSettings {
 public:
  STDMETHODIMP_(void) OpenTab(const TOpenTabOptions& options, BYTE effectKeyboard, YzITab** out) override;
  STDMETHODIMP_(void) OpenTabEx(const TOpenTabOptions& options, YzITab** out) override { OpenTab(options, 0, out); }
  STDMETHODIMP_(void) OpenUri(LPCWSTR uri, LPCWSTR individual, bool activate, bool reuseBlank, YzITab** out) override {
    TOpenTabOptions options;
    options.Uri = uri ? uri : u"";
    options.Activate = activate ? 1 : 0;
    options.ReuseBlank = reuseBlank ? 1 : 0;
    options.Individual = individual ? individual : u"";
    OpenTab(options, 2, out);
  }
  STDMETHODIMP_(void) OpenUriInNewTab(LPCWSTR uri, LPCWSTR postData) override {
    TOpenTabOptions options;
    options.Uri = uri ? uri : u"";
    options.PostData = postData ? postData : u"";
    ComPtr<YzITab> tab;
    OpenTab(options, 2, tab.Put());
  }
  STDMETHODIMP_(void) NewTabIn(YzITab* tab, bool copySecurity, YzITab** newTab) override;
  STDMETHODIMP_(void) FindReusableBlankTab(YzITab** out) override;
  STDMETHODIMP_(void) OpenUriFromBrowser(LPCWSTR uri, LPCWSTR browserGuid, YzITab** out, INT securityLevel) override;

  // Every address reaches the engine as "navigating-uri"; the browser's "uri" is read-only.
  STDMETHODIMP_(void) NavigateTab(YzITab* tab, LPCWSTR uri) override {
    ComPtr<YzIBrowser> browser;
    GetTabBrowser(tab, browser.Put());
    if (browser) SetBrowserProperty(browser.Get(), u"navigating-uri", uri);
    SetTabProperty(tab, u"uri", uri);
  }
  STDMETHODIMP_(void) PostToBrowser(YzIBrowser* browser, LPCWSTR uri, LPCWSTR postData) override {
    if (!browser) return;
    if (!postData || !*postData) return SetBrowserProperty(browser, u"navigating-uri", uri);
    ComPtr<YzIStringDictionary> parameters = NewStringDictionary();
    if (!parameters) return;
    parameters->SetValue(u"uri", uri ? uri : u"");
    parameters->SetValue(u"post", postData);
    UnknownPtr result;
    browser->ExecuteCommand(u"post", parameters.Get(), result.Put());
  }
  STDMETHODIMP_(bool) ExecuteJavascript(YzIBrowser* browser, LPCWSTR code, LPCWSTR scriptId, bool forceEnable) override {
    ComPtr<YzITab> tab;
    GetTabOfBrowser(browser, tab.Put());
    ComPtr<YzIStringDictionary> parameters = NewStringDictionary();
    if (!tab || !parameters) return false;
    parameters->SetValue(u"code", code ? code : u"");
    parameters->SetValue(u"script-id", scriptId ? scriptId : u"");
    if (forceEnable) parameters->SetValue(u"force-enable-script", u"true");
    UnknownPtr result;
    return browser->ExecuteCommand(u"ExecuteJavascript", parameters.Get(), result.Put()) == S_OK;
  }
  STDMETHODIMP_(void) FocusBrowser(YzIBrowser* browser) override { Command(browser, u"focus"); }
  // A Chromium page's selection, by a script whose result is awaited; a Trident page's needs the
  // document's text ranges, which the web stand-in does not offer, and reads as empty.
  STDMETHODIMP_(std::u16string) GetActiveSelectedText() override {
    ComPtr<YzIBrowser> browser;
    GetActiveBrowser(browser.Put());
    if (GetBrowserEngineKind(browser.Get()) != 1) return {};
    ComPtr<IWebkitScriptManager> scripts = CreateWebkitScriptManager(this, browser.Get(), false);
    std::u16string text;
    if (!scripts || !scripts->ExecuteScript(u"(function (){return document.getSelection().toString()})()", text)) return {};
    return text;
  }
  // Activates the tab through the tab manager unless it is the active tab already.
  STDMETHODIMP_(void) ActivateTab(YzITab* tab) override {
    ComPtr<YzITabManager> tabs;
    GetTabManager(tabs.Put());
    ComPtr<YzITab> active;
    GetActiveTab(active.Put());
    if (tab && tabs && !IsSameObject(tab, active.Get())) tabs->ActivateTab(tab);
  }
  STDMETHODIMP_(void) CloseTabLocked(YzITab* tab, bool lock) override;

  STDMETHODIMP_(bool) IsNavigationLocked(YzITab* tab) override {
    return tab && GetTabProperty(tab, u"status-navi-lock") == u"locked" &&
           GetProperty(u"client.TabDockSetting-TabLockWithNavigationLock", u"") == u"true";
  }
  STDMETHODIMP_(bool) IsBrowserNavigationLocked(YzIBrowser* browser) override {
    ComPtr<YzITab> tab;
    GetTabOfBrowser(browser, tab.Put());
    return IsNavigationLocked(tab.Get());
  }
  STDMETHODIMP_(bool) GetSecurity(YzITab* tab, INT* level) override;
  STDMETHODIMP_(bool) SetSecurity(YzITab* tab, UINT level) override;
  STDMETHODIMP_(bool) SetBrowserSecurity(YzIBrowser* browser, UINT level) override {
    ComPtr<YzITab> tab;
    GetTabOfBrowser(browser, tab.Put());
    return tab && SetSecurity(tab.Get(), level);
  }
  STDMETHODIMP_(void) ResetSecurity(YzITab* tab, bool notify) override;
  STDMETHODIMP_(std::u16string) GetChromiumUserAgentBase() override;
  STDMETHODIMP_(std::u16string) GetBrowserGuidForUri(LPCWSTR uri) override;

 protected:
  void Command(YzIBrowser* browser, LPCWSTR command) {
    UnknownPtr result;
    if (browser) browser->ExecuteCommand(command, nullptr, result.Put());
  }

 private:
  bool IsAgedTab(YzITab* tab) {
    const LONGLONG created = GetTabPropertyInt64(tab, u"create-time");
    const LONGLONG now = LONGLONG(std::time(nullptr));
    return created != 0 && (now - created > 2 || created - now > 2);
  }
  bool IsBlankTab(YzITab* tab) { return wrap_detail::IsBlankUri(GetTabProperty(tab, u"uri")); }
};

inline void TServiceCoreWrapOpening::OpenTab(const TOpenTabOptions& o, BYTE effectKeyboard, YzITab** out) {
  wrap_detail::Clear(out);
  ComPtr<YzITabController> controller;
  GetTabController(controller.Put());
  ComPtr<YzIStringDictionary> options = NewStringDictionary();
  if (!controller || !options) return;
  options->SetValue(u"new", o.NewTab ? u"true" : u"false");
  wrap_detail::SetTriState(options.Get(), u"activate", o.Activate);
  wrap_detail::SetTriState(options.Get(), u"reuseblank", o.ReuseBlank);
  wrap_detail::SetTriState(options.Get(), u"nobrowser", o.NoBrowser);
  wrap_detail::SetTriState(options.Get(), u"effect-keyboard", effectKeyboard);
  wrap_detail::SetIfAny(options.Get(), u"tab-guid", o.TabGuid);
  wrap_detail::SetIfAny(options.Get(), u"from-tab-guid", o.FromTabGuid);
  wrap_detail::SetIfAny(options.Get(), u"browser-guid", o.BrowserGuid);
  wrap_detail::SetIfAny(options.Get(), u"post", o.PostData);
  wrap_detail::SetIfAny(options.Get(), u"individual", o.Individual);
  // A group named by id is not looked up: no target group then.
  ComPtr<YzITabGroup> group;
  if (!o.KeepGroup && o.NewTab && !(o.GroupById && !o.GroupId.empty()) &&
      FAILED(controller->GetGroupForNewTab(group.Put())))
    group.Reset();
  ComPtr<YzITab> tab;
  if (FAILED(controller->OpenUri(o.Uri.c_str(), group.Get(), options.Get(), tab.Put()))) return;
  ComPtr<YzITabManager> tabs;
  if (group) GetTabManager(tabs.Put());
  if (tabs) tabs->SetCurrentGroup(group.Get());
  wrap_detail::Hand(tab, out);
}

inline void TServiceCoreWrapOpening::NewTabIn(YzITab* tab, bool copySecurity, YzITab** newTab) {
  wrap_detail::Clear(newTab);
  ComPtr<YzITabManager> tabs;
  GetTabManager(tabs.Put());
  if (!tabs || !newTab) return;
  ComPtr<YzITabGroup> group;
  INT index = -1;
  bool positioned = false;
  if (tab) {
    if (SUCCEEDED(tab->GetGroup(group.Put())) && group) positioned = SUCCEEDED(group->GetTabIndex(tab, &index));
  } else {
    GetCurrentGroup(group.Put());
  }
  ComPtr<YzITab> made;
  if (FAILED(tabs->NewTab(made.Put())) || !made) return;
  if (group) positioned ? group->InsertTabAt(index + 1, made.Get()) : group->AddTab(made.Get());
  INT level = 0;
  if (copySecurity && tab && GetTabEngineKind(tab) == 2 && GetTabEngineKind(made.Get()) == 2 && GetSecurity(tab, &level))
    SetSecurity(made.Get(), UINT(level));
  wrap_detail::Hand(made, newTab);
}

// The active tab when the controller names it the candidate; otherwise the first aged tab of a
// run of blank tabs that lasts to the end of the group.
inline void TServiceCoreWrapOpening::FindReusableBlankTab(YzITab** out) {
  wrap_detail::Clear(out);
  ComPtr<YzITabController> controller;
  GetTabController(controller.Put());
  ComPtr<YzITab> active;
  GetActiveTab(active.Put());
  if (!controller || !active || !out) return;
  if (controller->ReservedNotify(active.Get()) == 1) {
    if (IsBlankTab(active.Get()) && IsAgedTab(active.Get())) wrap_detail::Hand(active, out);
    return;
  }
  ComPtr<YzITabGroup> group;
  INT first = 0, count = 0;
  if (FAILED(active->GetGroup(group.Put())) || !group || FAILED(controller->ReservedQuery2(group.Get(), &first)) ||
      FAILED(group->GetTabCount(&count)))
    return;
  ComPtr<YzITab> found;
  for (INT i = first < 0 ? 0 : first; i < count; ++i) {
    ComPtr<YzITab> tab;
    if (FAILED(group->GetTab(i, tab.Put())) || !tab) continue;
    if (!IsBlankTab(tab.Get())) return;
    if (!found && IsAgedTab(tab.Get())) found = tab;
  }
  wrap_detail::Hand(found, out);
}

inline void TServiceCoreWrapOpening::OpenUriFromBrowser(LPCWSTR uri, LPCWSTR browserGuid, YzITab** out,
                                                        INT securityLevel) {
  wrap_detail::Clear(out);
  ComPtr<YzITabController> controller;
  GetTabController(controller.Put());
  ComPtr<YzITabManager> tabs;
  GetTabManager(tabs.Put());
  if (!controller || !tabs || !out) return;
  ComPtr<YzITabGroup> group;
  if (FAILED(controller->GetGroupForNewTab(group.Put())) || !group) GetCurrentGroup(group.Put());
  ComPtr<YzITab> tab;
  if (!group || FAILED(tabs->NewTab(tab.Put())) || !tab || FAILED(group->AddTab(tab.Get()))) return;
  SetSecurity(tab.Get(), UINT(securityLevel));
  SetTabProperty(tab.Get(), u"uri", uri);
  SetTabProperty(tab.Get(), u"init-browser-guid", browserGuid);
  UnknownPtr attached;
  if (SUCCEEDED(controller->GetTabBrowser(tab.Get(), attached.Put())) && attached) return;
  ComPtr<YzIBrowserManager> browsers;
  GetBrowserManager(browsers.Put());
  ComPtr<YzIBrowser> browser;
  if (!browsers || FAILED(browsers->OpenBrowser(browserGuid ? browserGuid : u"", uri ? uri : u"", nullptr, browser.Put())) ||
      !browser)
    return;
  tab->SetBrowser(browser.Get());
  SetBrowserProperty(browser.Get(), u"navigating-uri", uri);
  tabs->SetCurrentGroup(group.Get());
  group->SetActiveTab(tab.Get());
  wrap_detail::Hand(tab, out);
}

// The lock state goes back to rest also when closing throws.
inline void TServiceCoreWrapOpening::CloseTabLocked(YzITab* tab, bool lock) {
  ComPtr<YzITabManager> tabs;
  GetTabManager(tabs.Put());
  ComPtr<YzITabController> controller;
  if (lock) GetTabController(controller.Put());
  if (controller) controller->SetControllerOption(wrap_detail::kClosingLockState);
  try {
    if (tabs && tab) tabs->DeleteTab(tab);
  } catch (...) {
    if (controller) controller->SetControllerOption(wrap_detail::kRestingLockState);
    throw;
  }
  if (controller) controller->SetControllerOption(wrap_detail::kRestingLockState);
}

inline bool TServiceCoreWrapOpening::GetSecurity(YzITab* tab, INT* level) {
  if (level) *level = 0;
  ComPtr<YzIPageDataManager> pages;
  GetPageDataManager(pages.Put());
  const std::u16string id = GetItemId(tab);
  ComPtr<YzIString> value;
  if (!pages || id.empty() || pages->GetValue(id.c_str(), u"client.Security", value.Put()) != S_OK) return false;
  long long number = 0;
  if (!wrap_detail::ParseDecimal(wrap_detail::TextOf(value.Get()), &number) || number < INT32_MIN || number > INT32_MAX)
    return false;
  if (level) *level = INT(number);
  return true;
}

inline bool TServiceCoreWrapOpening::SetSecurity(YzITab* tab, UINT level) {
  ComPtr<YzIPageDataManager> pages;
  GetPageDataManager(pages.Put());
  const std::u16string id = GetItemId(tab);
  if (!pages || id.empty()) return false;
  if (FAILED(pages->SetValue(id.c_str(), u"client.Security", tw::Utf8ToUtf16(std::to_string(level)).c_str())))
    return false;
  ComPtr<YzIBrowser> browser;
  GetTabBrowser(tab, browser.Put());
  if (GetBrowserEngineKind(browser.Get()) == 1) Command(browser.Get(), u"UpdateSecurity");
  return true;
}

inline void TServiceCoreWrapOpening::ResetSecurity(YzITab* tab, bool notify) {
  ComPtr<YzIPageDataManager> pages;
  GetPageDataManager(pages.Put());
  const std::u16string id = GetItemId(tab);
  if (!pages || id.empty()) return;
  pages->RemoveValue(id.c_str(), u"client.Security");
  ComPtr<YzIBrowser> browser;
  if (notify) GetTabBrowser(tab, browser.Put());
  Command(browser.Get(), u"UpdateSecurity");
}

inline std::u16string TServiceCoreWrapOpening::GetChromiumUserAgentBase() {
  ComPtr<YzIEventService> events;
  GetEventService(events.Put());
  ComPtr<YzIStringDictionary> parameters = NewStringDictionary();
  if (!events || !parameters) return {};
  parameters->SetValue(u"engine-id", wrap_detail::kChromiumEngineId);
  ComPtr<YzIStringArray> results;
  UINT count = 0;
  ComPtr<YzIString> first;
  if (FAILED(events->FireEventNow(u"BrowserEngine.GetUserAgentBase", parameters.Get(), results.Put())) || !results ||
      FAILED(results->GetCount(&count)) || !count || FAILED(results->GetAt(0, first.Put())))
    return {};
  return wrap_detail::TextOf(first.Get());
}

// The engine of the address's rule, else the default engine setting; nothing without the plug-in.
inline std::u16string TServiceCoreWrapOpening::GetBrowserGuidForUri(LPCWSTR uri) {
  ComPtr<YzIUriAction> rules;
  GetUriAction(rules.Put());
  if (!rules) return {};
  ComPtr<YzIStringDictionary> rule;
  ComPtr<YzIString> guid;
  std::u16string text;
  if (uri && rules->GetRuleForUri(uri, rule.Put()) == S_OK && rule && SUCCEEDED(rule->GetValue(u"browser-guid", guid.Put())))
    text = wrap_detail::TextOf(guid.Get());
  return text.empty() ? GetProperty(u"client.ClientSetting-DefaultBrowserGuid", u"") : text;
}
