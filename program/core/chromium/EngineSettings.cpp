/*
 * Carries the client's options and events over to the engine process. Values are read afresh at
 * each push and not cached here, so an event handler only has to push again. General settings go
 * as one command to every opened channel, while clearing data and settings for a single browser go
 * through the engine's command object. The event handlers refuse an event without parameters with
 * E_INVALIDARG before doing anything.
 */
#include "EngineSettings.h"

#include "BrowserSupport.h"
#include "ChromiumEngine.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIClientWidgetFactory.h"

using namespace engine_protocol;
using namespace chromium_browser;

namespace {

// Only the exact text "true" counts; "True" and "1" are false.
bool ParameterFlag(YzIStringDictionary* parameters, const char16_t* key) {
  return DictText(parameters, key) == u"true";
}

}  // namespace

void EngineSettings::PushSecuritySettings() {
  // Without the property service no command goes out at all, rather than one with made-up values.
  if (!ServiceByName<YzIPropertyService>("PropertyService")) return;
  SecuritySettingsCommand command;
  command.allow_images = SettingFlag(u"client.QuickSecurity-Default-LoadPicture");
  command.allow_javascript = SettingFlag(u"client.QuickSecurity-Default-JavaScript");
  command.allow_plugins = SettingFlag(u"client.QuickSecurity-Default-PlugIn");
  command.disable_headline_script = SettingFlag(u"client.HeadlineExtension-DisableScript");
  command.headline_script_only = false;
  for (const auto& channel : engine_.ProcessHost().OpenedChannelsInOrder()) channel->Send("SetSecuritySettings", command);
}

void EngineSettings::PushStatusBarInfo() {
  FlagCommand command;
  // Stays true when the widget factory is not available, so the status bar then counts as visible.
  command.flag = true;
  if (auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory")) {
    // Compared with S_OK itself, because S_FALSE is a success code too and would pass a SUCCEEDED
    // test.
    command.flag = factory->IsWidgetVisible(u"StatusBarLine") == S_OK;
  }
  for (const auto& channel : engine_.ProcessHost().OpenedChannelsInOrder()) channel->Send("StatusBarInfo", command);
}

void EngineSettings::RemoveBrowsingDataAtClosing() {
  const bool cookie = SettingFlag(u"client.PersonalInfoSetting-IEBrowserCookie");
  const bool cache = SettingFlag(u"client.PersonalInfoSetting-IEBrowserTemporary");
  const bool history = SettingFlag(u"client.PersonalInfoSetting-IEBrowserHistory");
  const bool closedPages = SettingFlag(u"client.PersonalInfoSetting-RecentlyHistory");
  // The constant false arguments stand for downloads, form data and passwords, as the order in
  // OnRemoveBrowsingData shows; closing never clears those. With only cookie and history set, the
  // first and fifth flags are true. If none is set, nothing is sent.
  if (cookie || cache || history || closedPages) engine_.Commands().RemoveBrowsingData(cookie, cache, false, false, history, false, closedPages, 0);
}

// Does not look at which option changed: the navigation lock and the security settings are applied
// anew each time.
HRESULT EngineSettings::OnOptionChanged(YzIEvent* event) {
  if (!EventParameters(event)) return E_INVALIDARG;
  std::vector<ComPtr<ChromiumBrowser>> browsers;
  // Collected into counted references first, so the browsers stay alive and the loop does not
  // depend on the engine's list while they are being called.
  for (ChromiumBrowser* browser : engine_.Browsers().EntryBrowsers()) browsers.emplace_back(browser);
  for (const auto& browser : browsers) browser->ApplyNavigationLock();
  PushSecuritySettings();
  return S_OK;
}

HRESULT EngineSettings::OnHeadlineOptionApply(YzIEvent* event) {
  if (!EventParameters(event)) return E_INVALIDARG;
  // The general settings go to the channels first, then each browser gets a command of its own
  // with the headline script flag.
  PushSecuritySettings();
  const bool disableScript = SettingFlag(u"client.HeadlineExtension-DisableScript");
  std::vector<ComPtr<ChromiumBrowser>> browsers;
  for (ChromiumBrowser* browser : engine_.Browsers().EntryBrowsers()) browsers.emplace_back(browser);
  for (const auto& browser : browsers) engine_.Commands().SetSecuritySettings(browser.Get(), false, false, false, disableScript, true);
  return S_OK;
}

HRESULT EngineSettings::OnClientInitialized(YzIEvent* event) {
  if (!EventParameters(event)) return E_INVALIDARG;
  PushSecuritySettings();
  PushStatusBarInfo();
  return S_OK;
}

HRESULT EngineSettings::OnWidgetVisible(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  // Other widgets' changes are accepted and ignored.
  if (DictText(parameters.Get(), u"id") == u"StatusBarLine") PushStatusBarInfo();
  return S_OK;
}

HRESULT EngineSettings::OnCoreImeStatusChanged(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  FlagCommand command;
  command.flag = ParameterFlag(parameters.Get(), u"status");
  for (const auto& channel : engine_.ProcessHost().OpenedChannelsInOrder()) channel->Send("ChangeImeStatus", command);
  return S_OK;
}

// Clears what the event names, in one command; an event with no flag set succeeds without sending
// anything.
HRESULT EngineSettings::OnRemoveBrowsingData(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  bool flags[7];
  bool any = false;
  const char16_t* keys[7] = {u"cookie", u"cache", u"downloads", u"formdata", u"history", u"passwords", u"closed-page"};
  // The assignment runs on every pass, so all seven flags are filled even after one was true. The
  // order of the keys is the argument order of the call below: "cookie" and "history" set flags 0
  // and 4.
  for (int i = 0; i < 7; ++i) any |= flags[i] = ParameterFlag(parameters.Get(), keys[i]);
  if (any) engine_.Commands().RemoveBrowsingData(flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], flags[6], 0);
  return S_OK;
}

HRESULT EngineSettings::OnImporterLaterExecute(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  if (ParameterFlag(parameters.Get(), u"first-run-import")) {
    // The import is called before the engine is started, since a running engine holds the
    // profile's lock.
    engine_.ImportBrowserProfile();
    engine_.EnsureEngineStarted();
  }
  return S_OK;
}
