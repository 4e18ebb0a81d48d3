// The main window's caption: the product name, followed by " - [" title "]" of the page the
// user sees. Refreshed when the active tab or group changes, when an old-interface window
// reports a new title and when a browser reports a title or a finished load.
#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyTabModelInterfaces.h"
#include "core_library/ServiceLookup.h"
#include "host/V2Client.h"
#include "platform/user.h"

namespace {

std::u16string EventText(YzIEvent* event, LPCWSTR key) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  return ParameterText(parameters.Get(), key);
}

std::u16string TabId(YzITab* tab) {
  StringPtr id;
  if (tab) tab->GetId(id.Put());
  return GetStdStringFromInterface(id.Get(), u"");
}

}  // namespace

void SetMainWindowTitle(HWND window, LPCWSTR pageTitle) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  StringPtr product;
  properties->GetValue(u"app.product.name", product.Put());
  std::u16string text = GetStdStringFromInterface(product.Get(), u"");
  if (pageTitle && *pageTitle && std::u16string_view(pageTitle) != u"about:blank")
    text += u" - [" + std::u16string(pageTitle) + u"]";
  SetWindowTextW(window, text.c_str());
}

void SetMainWindowTitleFromWindow(YIWindow* legacyWindow, HWND window) {
  ComPtr<YIBrowser> browser = ComPtr<YIBrowser>::Adopt(legacyWindow ? legacyWindow->GetBrowser() : nullptr);
  if (!browser) {
    SetMainWindowTitle(window, nullptr);
    return;
  }
  WCHAR* title = nullptr;
  browser->GetTitle(&title);
  const std::u16string text = TakeFrameworkText(title);
  SetMainWindowTitle(window, text.c_str());
}

bool IsBrowserOfTargetTab(const std::u16string& browserId) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!tabs) return true;
  ComPtr<YzITab> active;
  if (FAILED(tabs->GetActiveTab(active.Put())) || !active) return true;
  if (!TabControllerOf(tabs.Get())) return true;
  ComPtr<YzITabGroup> group;
  if (FAILED(tabs->GetTargetGroup(group.Put())) || !group) return true;
  ComPtr<YzITab> target;
  if (FAILED(group->GetTargetTab(target.Put())) || !target) return false;
  if (TabId(active.Get()) != TabId(target.Get())) return true;
  ComPtr<YzIBrowser> browser;
  if (FAILED(active->GetBrowser(browser.Put())) || !browser) return true;
  StringPtr id;
  browser->GetBrowserId(id.Put());
  return GetStdStringFromInterface(id.Get(), u"") == browserId;
}

HRESULT V2Client::OnTabTitleEvent(LPCWSTR eventId, YzIEvent* event) {
  const std::u16string id = eventId ? eventId : u"";
  const std::u16string timing = EventText(event, u"timing"), name = EventText(event, u"event");
  if (id == u"TabGroup.Changed" || id == u"TabManager.Changed") {
    if (!(name == u"PreSetActiveTab" || (name == u"SetCurrentGroup" && timing == u"after") ||
          (name == u"OnWindowTitleChanged" && timing == u"after")))
      return S_OK;
    auto tabs = PluginByName<YzITabManager>("TabManager");
    ComPtr<YzITabGroup> group;
    ComPtr<YzITab> tab;
    if (!tabs || FAILED(tabs->GetActiveGroup(group.Put())) || !group || FAILED(group->GetActiveTab(tab.Put())) || !tab)
      return E_FAIL;
    VariantPtr title;
    tab->GetProperty(u"title", title.Put());
    const CStringW text = VariantToCString(title.Get());
    SetMainWindowTitle(mainWindow_, text.GetString());
    return S_OK;
  }
  if (id == u"_eventV2.WindowEvent" && name == u"OnWindowTitleChanged" && timing == u"after") {
    const std::u16string windowIp = EventText(event, u"window-ip");
    auto tabs = PluginByName<YzITabManager>("TabManager");
    ComPtr<YzITab> tab;
    ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
    UnknownPtr object;
    if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab || !controller ||
        FAILED(controller->GetTabBrowser(tab.Get(), object.Put())))
      return E_FAIL;
    ComPtr<YIWindow> window = object.As<YIWindow>();
    if (!window) return E_FAIL;
    if (windowIp == HexToCString(window.Get()).GetString()) SetMainWindowTitleFromWindow(window.Get(), mainWindow_);
  }
  return S_OK;
}

HRESULT V2Client::OnBrowserChanged(LPCWSTR, YzIEvent* event) {
  const std::u16string name = EventText(event, u"event");
  if ((name == u"SetTitle" || name == u"OnBrowseComplete") && IsBrowserOfTargetTab(EventText(event, u"browser-id")))
    SetMainWindowTitle(mainWindow_, EventText(event, u"title").c_str());
  return S_OK;
}
