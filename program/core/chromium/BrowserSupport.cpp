#include "BrowserSupport.h"

#include <cerrno>

#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace chromium_browser {

std::u16string DictText(YzIStringDictionary* dictionary, const char16_t* key) {
  if (!dictionary) return {};
  StringPtr value;
  if (FAILED(dictionary->GetValue(key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

ComPtr<YzIStringDictionary> EventParameters(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  return parameters;
}

std::u16string SettingText(const char16_t* key) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return {};
  StringPtr value;
  if (FAILED(properties->GetValue(key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

ComPtr<YzIVariant> StringVariant(const std::u16string& text) {
  return YziVariant::Create(YziVariant::Value(text));
}

bool ParseBoolText(const std::u16string& text, bool defaultValue) {
  if (text == u"true") return true;
  if (text == u"false") return false;
  return defaultValue;
}

int ParseDecimal(const std::u16string& text) {
  errno = 0;
  const long number = tw::WideToLong32(text.c_str(), nullptr, 10);
  return errno == ERANGE ? 0 : static_cast<int>(number);
}

ComPtr<YzITabController> TabControllerOf() {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (manager) manager->GetTabController(controller.Put());
  return controller;
}

ComPtr<YzITab> FindTabByBrowserId(const std::u16string& browserId) {
  ComPtr<YzITab> tab;
  if (auto controller = TabControllerOf()) {
    if (FAILED(controller->FindTabByBrowserId(browserId.c_str(), tab.Put()))) tab.Reset();
  }
  return tab;
}

bool IsTabNavigationLocked(YzITab* tab) {
  auto controller = TabControllerOf();
  if (!controller || !tab) return false;
  return controller->CheckNavigationLock(tab, 0x10004) == S_OK || controller->CheckNavigationLock(tab, 0x10002) == S_OK;
}

void SetTabFaviconUri(const std::u16string& browserId, const std::u16string& address) {
  auto tab = FindTabByBrowserId(browserId);
  auto value = StringVariant(address);
  if (tab && value) tab->SetProperty(u"favicon-uri", value.Get());
}

void FireNow(const char16_t* eventId, YzIStringDictionary* parameters) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (events && parameters) events->FireEventNow(eventId, parameters, nullptr);
}

void FirePosted(const char16_t* eventId, const char16_t* sender, YzIStringDictionary* parameters) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (events && parameters) events->FireEvent(eventId, sender, parameters, false, false, nullptr);
}

}  // namespace chromium_browser
