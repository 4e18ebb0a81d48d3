// The settings and states that decide the engine's behaviour in every frame (default content
// restrictions, headline scripts, the status bar, the input method), pushed to every channel
// when they change, and the removal of the user's data on request and at closing. UI thread.
#include "BrowserSupport.h"
#include "ChromiumEngine.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIClientWidgetFactory.h"

using namespace engine_protocol;
using namespace chromium_browser;

namespace {

bool ParameterFlag(YzIStringDictionary* parameters, const char16_t* key) {
  return DictText(parameters, key) == u"true";
}

}  // namespace

void ChromiumEngine::PushSecuritySettings() {
  if (!ServiceByName<YzIPropertyService>("PropertyService")) return;
  SecuritySettingsCommand command;
  command.allow_images = !SettingFlag(u"client.QuickSecurity-Default-LoadPicture");
  command.allow_javascript = !SettingFlag(u"client.QuickSecurity-Default-JavaScript");
  command.allow_plugins = !SettingFlag(u"client.QuickSecurity-Default-PlugIn");
  command.disable_headline_script = SettingFlag(u"client.HeadlineExtension-DisableScript");
  command.headline_script_only = false;
  for (const auto& channel : processHost_.OpenedChannelsInOrder()) channel->Send("SetSecuritySettings", command);
}

void ChromiumEngine::PushStatusBarInfo() {
  FlagCommand command;
  command.flag = true;
  if (auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory")) {
    command.flag = factory->IsWidgetVisible(u"StatusBarLine") == S_OK;
  }
  for (const auto& channel : processHost_.OpenedChannelsInOrder()) channel->Send("StatusBarInfo", command);
}

void ChromiumEngine::RemoveBrowsingDataAtClosing() {
  const bool cookie = SettingFlag(u"client.PersonalInfoSetting-IEBrowserCookie");
  const bool cache = SettingFlag(u"client.PersonalInfoSetting-IEBrowserTemporary");
  const bool history = SettingFlag(u"client.PersonalInfoSetting-IEBrowserHistory");
  const bool closedPages = SettingFlag(u"client.PersonalInfoSetting-RecentlyHistory");
  if (cookie || cache || history || closedPages) commands_.RemoveBrowsingData(cookie, cache, false, false, history, false, closedPages, 0);
}

HRESULT ChromiumEngine::OnOptionChanged(YzIEvent* event) {
  if (!EventParameters(event)) return E_INVALIDARG;
  std::vector<ComPtr<ChromiumBrowser>> browsers;
  for (ChromiumBrowser* browser : browsers_.EntryBrowsers()) browsers.emplace_back(browser);
  for (const auto& browser : browsers) browser->ApplyNavigationLock();
  PushSecuritySettings();
  return S_OK;
}

HRESULT ChromiumEngine::OnHeadlineOptionApply(YzIEvent* event) {
  if (!EventParameters(event)) return E_INVALIDARG;
  PushSecuritySettings();
  const bool disableScript = SettingFlag(u"client.HeadlineExtension-DisableScript");
  std::vector<ComPtr<ChromiumBrowser>> browsers;
  for (ChromiumBrowser* browser : browsers_.EntryBrowsers()) browsers.emplace_back(browser);
  for (const auto& browser : browsers) commands_.SetSecuritySettings(browser.Get(), false, false, false, disableScript, true);
  return S_OK;
}

HRESULT ChromiumEngine::OnClientInitialized(YzIEvent* event) {
  if (!EventParameters(event)) return E_INVALIDARG;
  PushSecuritySettings();
  PushStatusBarInfo();
  return S_OK;
}

HRESULT ChromiumEngine::OnWidgetVisible(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  if (DictText(parameters.Get(), u"id") == u"StatusBarLine") PushStatusBarInfo();
  return S_OK;
}

HRESULT ChromiumEngine::OnCoreImeStatusChanged(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  FlagCommand command;
  command.flag = ParameterFlag(parameters.Get(), u"status");
  for (const auto& channel : processHost_.OpenedChannelsInOrder()) channel->Send("ChangeImeStatus", command);
  return S_OK;
}

HRESULT ChromiumEngine::OnRemoveBrowsingData(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  bool flags[7];
  bool any = false;
  const char16_t* keys[7] = {u"cookie", u"cache", u"downloads", u"formdata", u"history", u"passwords", u"closed-page"};
  for (int i = 0; i < 7; ++i) any |= flags[i] = ParameterFlag(parameters.Get(), keys[i]);
  if (any) commands_.RemoveBrowsingData(flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], flags[6], 0);
  return S_OK;
}

HRESULT ChromiumEngine::OnImporterLaterExecute(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  if (ParameterFlag(parameters.Get(), u"first-run-import")) {
    ImportBrowserProfile();
    EnsureEngineStarted();
  }
  return S_OK;
}
