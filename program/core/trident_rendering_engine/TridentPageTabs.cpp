#include "TridentPageTabs.h"

#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"

namespace {

constexpr DWORD kLockedWithSetting = 0x10002;

// The id of the core browser that shows the page; empty when the browser list has none.
std::u16string CoreBrowserIdOf(YIBrowser* page) {
  auto browsers = PluginByName<YzIBrowserManager>("BrowserManager");
  ComPtr<YzIBrowserList> list;
  ComPtr<YzIBrowser> browser;
  StringPtr id;
  if (!page || !browsers || FAILED(browsers->GetBrowserList(list.Put())) || !list ||
      list->GetBrowserOfLegacy(page, browser.Put()) != S_OK || !browser || FAILED(browser->GetBrowserId(id.Put())))
    return {};
  return GetStdStringFromInterface(id.Get(), u"");
}

}  // namespace

ComPtr<YzITabController> GetTabController() {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!manager || FAILED(manager->GetTabController(controller.Put()))) return {};
  return controller;
}

ComPtr<YzITab> FindTabOfPage(YIBrowser* page) {
  const std::u16string browserId = CoreBrowserIdOf(page);
  ComPtr<YzITabController> controller = GetTabController();
  ComPtr<YzITab> tab;
  if (browserId.empty() || !controller || FAILED(controller->FindTabByBrowserId(browserId.c_str(), tab.Put()))) return {};
  return tab;
}

bool IsActiveTabPage(YIBrowser* page) {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> active;
  ComPtr<YzIBrowser> browser;
  StringPtr id;
  std::u16string activeId;
  if (manager && SUCCEEDED(manager->GetActiveTab(active.Put())) && active && SUCCEEDED(active->GetBrowser(browser.Put())) &&
      browser && SUCCEEDED(browser->GetBrowserId(id.Put())))
    activeId = GetStdStringFromInterface(id.Get(), u"");
  return activeId == CoreBrowserIdOf(page);
}

bool IsTabNavigationLocked(YIBrowser* page) {
  ComPtr<YzITab> tab = FindTabOfPage(page);
  ComPtr<YzITabController> controller = tab ? GetTabController() : ComPtr<YzITabController>();
  return controller && controller->CheckNavigationLock(tab.Get(), kLockedWithSetting) == S_OK;
}
