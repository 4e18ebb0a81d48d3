#include "TridentPageTabs.h"

#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"

namespace {

constexpr DWORD kLockedWithSetting = 0x10002;

}  // namespace

ComPtr<YzITabController> GetTabController() {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!manager || FAILED(manager->GetTabController(controller.Put()))) return {};
  return controller;
}

ComPtr<YzITab> FindTabOfPage(YIBrowser* page) {
  auto browsers = PluginByName<YzIBrowserManager>("BrowserManager");
  ComPtr<YzIBrowserList> list;
  ComPtr<YzIBrowser> browser;
  StringPtr id;
  if (!page || !browsers || FAILED(browsers->GetBrowserList(list.Put())) || !list ||
      list->GetBrowserOfLegacy(page, browser.Put()) != S_OK || !browser || FAILED(browser->GetBrowserId(id.Put())))
    return {};
  const std::u16string browserId = GetStdStringFromInterface(id.Get(), u"");
  ComPtr<YzITabController> controller = GetTabController();
  ComPtr<YzITab> tab;
  if (browserId.empty() || !controller || FAILED(controller->FindTabByBrowserId(browserId.c_str(), tab.Put()))) return {};
  return tab;
}

bool IsTabNavigationLocked(YIBrowser* page) {
  ComPtr<YzITab> tab = FindTabOfPage(page);
  ComPtr<YzITabController> controller = tab ? GetTabController() : ComPtr<YzITabController>();
  return controller && controller->CheckNavigationLock(tab.Get(), kLockedWithSetting) == S_OK;
}
