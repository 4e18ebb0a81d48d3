#include "tabbar/TabUtilities.h"

#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"

std::u16string StringText(YzIString* text) {
  LPCWSTR buffer = nullptr;
  return text && SUCCEEDED(text->GetBuffer(&buffer)) && buffer ? std::u16string(buffer) : std::u16string();
}

bool IsTabBookmarked(IServiceCoreWrap* core, YzITab* tab) {
  if (!core || !tab) return false;
  const std::u16string uri = core->GetTabProperty(tab, u"uri");
  if (uri.empty()) return false;
  ComPtr<YzIBookmarkManagerV3> bookmarks;
  core->GetBookmarkManagerV3(bookmarks.Put());
  ComPtr<YzIStringArray> found;
  if (!bookmarks || FAILED(bookmarks->FindItemsByProperty(u"uri", uri.c_str(), found.Put())) || !found) return false;
  UINT count = 0;
  return SUCCEEDED(found->GetCount(&count)) && count > 0;
}

bool IsTabNavigationLocked(IServiceCoreWrap* core, YzITab* tab) {
  if (!core || !tab) return false;
  ComPtr<YzITabController> controller;
  core->GetTabController(controller.Put());
  return controller && controller->IsNavigationLocked(tab) == S_OK;
}

void FireTabEvent(IServiceCoreWrap* core, const char16_t* eventName, YzITab* tab, bool post) {
  if (!core || !tab) return;
  const std::u16string id = core->GetItemId(tab);
  if (id.empty()) return;
  ComPtr<YzIStringDictionary> parameters;
  core->CreateStringDictionary(parameters.Put());
  ComPtr<YzIEventService> events;
  core->GetEventService(events.Put());
  if (!parameters || !events) return;
  parameters->SetValue(u"tab-id", id.c_str());
  if (post) events->FireEvent(eventName, u"", parameters.Get(), false, false, nullptr);
  else events->FireEventNow(eventName, parameters.Get(), nullptr);
}

void ExecuteTabBrowserCommand(IServiceCoreWrap* core, const char16_t* command, YzITab* tab) {
  if (!core || !tab) return;
  ComPtr<YzIBrowser> browser;
  core->GetTabBrowser(tab, browser.Put());
  if (browser) browser->ExecuteCommand(command, nullptr, nullptr);
}
