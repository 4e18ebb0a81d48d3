// The service-core wrapper's tab layer: the active tab and browser, tabs and browsers by id,
// their properties as text, flags and numbers, a browser's engine and window, and the objects
// behind a Trident browser. Each step that fails ends the operation with its empty result.
// Included by ServiceCoreWrap.cpp alone.
#pragma once

#include "WrapLookups.h"
#include "framework/ValueWrappers.h"
#include "platform/user.h"
#include "platform/web.h"

namespace wrap_detail {

// The Chromium engine's id, as browsers report it in "engine-id".
inline constexpr char16_t kChromiumEngineId[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";

template <class T>
std::u16string IdOf(T* item) {
  ComPtr<YzIString> id;
  if (!item || FAILED(item->GetId(id.Put()))) return {};
  return TextOf(id.Get());
}

}  // namespace wrap_detail

class TServiceCoreWrapTabs : public TServiceCoreWrapLookups {
 public:
  STDMETHODIMP_(void) GetActiveTab(YzITab** out) override {
    Through<YzITabManager>(&IServiceCoreWrap::GetTabManager, out,
                           [&](YzITabManager* tabs) { return tabs->GetActiveTab(out); });
  }
  STDMETHODIMP_(void) GetActiveBrowser(YzIBrowser** out) override {
    ComPtr<YzITab> tab;
    GetActiveTab(tab.Put());
    GetTabBrowser(tab.Get(), out);
  }
  STDMETHODIMP_(void) GetCurrentGroup(YzITabGroup** out) override {
    Through<YzITabManager>(&IServiceCoreWrap::GetTabManager, out,
                           [&](YzITabManager* tabs) { return tabs->GetCurrentGroupOrFirst(out); });
  }
  STDMETHODIMP_(std::u16string) GetCurrentGroupId() override {
    ComPtr<YzITabGroup> group;
    GetCurrentGroup(group.Put());
    return GetGroupId(group.Get());
  }
  STDMETHODIMP_(void) GetTabBrowser(YzITab* tab, YzIBrowser** out) override {
    wrap_detail::Clear(out);
    if (tab && out && FAILED(tab->GetBrowser(out))) Drop(out);
  }
  STDMETHODIMP_(UnknownPtr) FindTabOfBrowserObject(YzIBrowser* browser) override {
    ComPtr<YzIBrowserList> list;
    GetBrowserManagerObject(list.Put());
    UnknownPtr object;
    if (browser && list && FAILED(list->GetLegacyBrowser(browser, object.Put()))) object.Reset();
    return object;
  }
  STDMETHODIMP_(void) GetActiveWebBrowser2(IWebBrowser2** out) override {
    ComPtr<YzIBrowser> browser;
    GetActiveBrowser(browser.Put());
    GetWebBrowser2(browser.Get(), out);
  }
  STDMETHODIMP_(void) GetActiveHTMLDocument(IHTMLDocument2** out) override {
    ComPtr<YzIBrowser> browser;
    GetActiveBrowser(browser.Put());
    GetHTMLDocument(browser.Get(), out);
  }
  STDMETHODIMP_(void) GetWebBrowser2(YzIBrowser* browser, IWebBrowser2** out) override {
    wrap_detail::Clear(out);
    UnknownPtr value;
    if (!browser || !out || FAILED(browser->GetProperty(u"__iwebbrowser2", value.Put())) || !value) return;
    UnknownPtr held;
    if (ComPtr<YzIVariant> variant = value.As<YzIVariant>()) {
      if (FAILED(variant->GetInterface(held.Put()))) return;
    } else {
      held = value;
    }
    if (held && FAILED(held->QueryInterface(__uuidof(IWebBrowser2), reinterpret_cast<void**>(out)))) *out = nullptr;
  }
  STDMETHODIMP_(void) GetHTMLDocument(YzIBrowser* browser, IHTMLDocument2** out) override {
    wrap_detail::Clear(out);
    ComPtr<IWebBrowser2> web;
    GetWebBrowser2(browser, web.Put());
    ComPtr<IDispatch> document;
    if (!web || !out || FAILED(web->get_Document(document.Put())) || !document) return;
    if (FAILED(document->QueryInterface(__uuidof(IHTMLDocument2), reinterpret_cast<void**>(out)))) *out = nullptr;
  }
  STDMETHODIMP_(std::u16string) GetActiveUri() override { return ActiveBrowserProperty(u"uri"); }
  STDMETHODIMP_(std::u16string) GetActiveTitle() override { return ActiveBrowserProperty(u"title"); }
  STDMETHODIMP_(std::u16string) GetBrowserUri(YzIBrowser* browser) override { return GetBrowserProperty(u"uri", browser); }
  STDMETHODIMP_(std::u16string) GetBrowserTitle(YzIBrowser* browser) override {
    return GetBrowserProperty(u"title", browser);
  }
  // A tab with a browser shows that browser's address, even an empty one.
  STDMETHODIMP_(std::u16string) GetTabUri(YzITab* tab) override {
    ComPtr<YzIBrowser> browser;
    GetTabBrowser(tab, browser.Put());
    return browser ? GetBrowserUri(browser.Get()) : GetTabProperty(tab, u"uri");
  }
  STDMETHODIMP_(std::u16string) GetTabTitle(YzITab* tab) override {
    ComPtr<YzIBrowser> browser;
    GetTabBrowser(tab, browser.Put());
    std::u16string title = GetBrowserTitle(browser.Get());
    return title.empty() ? GetTabProperty(tab, u"title") : title;
  }
  STDMETHODIMP_(std::u16string) GetBrowserProperty(LPCWSTR name, YzIBrowser* browser) override {
    UnknownPtr value;
    if (!browser || !name || FAILED(browser->GetProperty(name, value.Put()))) return {};
    return wrap_detail::TextOf(value.Get());
  }
  STDMETHODIMP_(void) SetBrowserProperty(YzIBrowser* browser, LPCWSTR name, LPCWSTR value) override {
    ComPtr<YzIVariant> variant;
    CreateVariantString(value, variant.Put());
    if (browser && name && variant) browser->SetProperty(name, variant.Get());
  }
  STDMETHODIMP_(void) GetBackHistory(YzIBrowser* browser, std::vector<std::u16string>& list) override;
  STDMETHODIMP_(void) GetTabPropertyValue(YzITab* tab, LPCWSTR name, YzIVariant** out) override {
    wrap_detail::Clear(out);
    if (tab && out && name && *name && FAILED(tab->GetProperty(name, out))) Drop(out);
  }
  STDMETHODIMP_(std::u16string) GetTabProperty(YzITab* tab, LPCWSTR name) override {
    ComPtr<YzIVariant> value;
    GetTabPropertyValue(tab, name, value.Put());
    return wrap_detail::TextOf(value.Get());
  }
  STDMETHODIMP_(bool) GetTabPropertyBool(YzITab* tab, LPCWSTR name) override {
    ComPtr<YzIVariant> value;
    GetTabPropertyValue(tab, name, value.Put());
    bool flag = false;
    return value && SUCCEEDED(value->GetBool(&flag, false)) && flag;
  }
  STDMETHODIMP_(LONGLONG) GetTabPropertyInt64(YzITab* tab, LPCWSTR name) override {
    ComPtr<YzIVariant> value;
    GetTabPropertyValue(tab, name, value.Put());
    LONGLONG number = 0;
    return value && SUCCEEDED(value->GetInt64(&number, 0)) ? number : 0;
  }
  STDMETHODIMP_(void) SetTabProperty(YzITab* tab, LPCWSTR name, LPCWSTR value) override {
    ComPtr<YzIVariant> variant;
    CreateVariantString(value, variant.Put());
    if (tab && name && variant) tab->SetProperty(name, variant.Get());
  }
  STDMETHODIMP_(void) SetTabPropertyBool(YzITab* tab, LPCWSTR name, bool value) override {
    ComPtr<YzIVariant> variant;
    CreateVariantBool(value, variant.Put());
    if (tab && name && variant) tab->SetProperty(name, variant.Get());
  }
  STDMETHODIMP_(std::u16string) GetGroupProperty(YzITabGroup* group, LPCWSTR name) override {
    ComPtr<YzIString> value;
    if (!group || !name || FAILED(group->GetProperty(name, value.Put()))) return {};
    return wrap_detail::TextOf(value.Get());
  }
  STDMETHODIMP_(bool) SetGroupProperty(YzITabGroup* group, LPCWSTR name, LPCWSTR value) override {
    return group && name && group->SetProperty(name, value ? value : u"") == S_OK;
  }

  STDMETHODIMP_(INT) GetBrowserEngineKind(YzIBrowser* browser) override {
    if (!browser) return 0;
    return tw::WideCompareNoCase(GetBrowserEngineId(browser), wrap_detail::kChromiumEngineId) == 0 ? 1 : 2;
  }
  STDMETHODIMP_(INT) GetTabEngineKind(YzITab* tab) override {
    ComPtr<YzIBrowser> browser;
    GetTabBrowser(tab, browser.Put());
    return GetBrowserEngineKind(browser.Get());
  }
  STDMETHODIMP_(INT) GetActiveEngineKind() override {
    ComPtr<YzIBrowser> browser;
    GetActiveBrowser(browser.Put());
    return GetBrowserEngineKind(browser.Get());
  }
  STDMETHODIMP_(INT) GetBrowserWindowHandle(YzIBrowser* browser) override {
    return wrap_detail::DecimalOr(GetBrowserProperty(u"window-handle", browser), 0);
  }
  STDMETHODIMP_(INT) GetTabWindowHandle(YzITab* tab) override {
    ComPtr<YzIBrowser> browser;
    GetTabBrowser(tab, browser.Put());
    return GetBrowserWindowHandle(browser.Get());
  }
  STDMETHODIMP_(INT) GetActiveWindowHandle() override {
    ComPtr<YzIBrowser> browser;
    GetActiveBrowser(browser.Put());
    return GetBrowserWindowHandle(browser.Get());
  }

  STDMETHODIMP_(ComPtr<IYzITabManagerWrap>) GetTabManagerWrap() override {
    ComPtr<YzITabManager> tabs;
    GetTabManager(tabs.Put());
    return CreateTabManagerWrap(tabs.Get());
  }
  STDMETHODIMP_(ComPtr<IYzITabManagerWrap>) GetFilteredTabManagerWrap() override {
    ComPtr<YzITabManager> tabs;
    GetTabManager(tabs.Put());
    return CreateFilteredTabManagerWrap(tabs.Get());
  }
  STDMETHODIMP_(ComPtr<IYzITabManagerWrap>) GetFilteredTabManagerWrapEx() override {
    ComPtr<YzITabManager> tabs;
    GetTabManager(tabs.Put());
    return CreateFilteredTabManagerWrapEx(tabs.Get());
  }
  // The tab model finds a browser's tab by the browser's id.
  STDMETHODIMP_(ComPtr<YzITab>) FindTabOfBrowser(YzIBrowser* browser) override {
    ComPtr<YzITab> tab;
    GetTabOfBrowser(browser, tab.Put());
    return tab;
  }
  STDMETHODIMP_(void) FindTabByKey(INT key, YzITab** out) override {
    wrap_detail::Clear(out);
    ComPtr<YzITabController> controller;
    if (key) GetTabController(controller.Put());
    UnknownPtr found;
    if (controller && out && SUCCEEDED(controller->FindBrowserById(key, found.Put())) && found)
      found->QueryInterface(__uuidof(YzITab), reinterpret_cast<void**>(out));
  }
  STDMETHODIMP_(std::u16string) GetBrowserEngineId(YzIBrowser* browser) override {
    return GetBrowserProperty(u"engine-id", browser);
  }
  STDMETHODIMP_(UnknownPtr) FindTabOfBrowser2(YzITab* tab) override {
    ComPtr<YzIBrowser> browser;
    GetTabBrowser(tab, browser.Put());
    return FindTabOfBrowserObject(browser.Get());
  }

  STDMETHODIMP_(void) GetBrowserById(INT id, YzIBrowser** out) override {
    wrap_detail::Clear(out);
    if (!id) return;
    const std::u16string text = tw::Utf8ToUtf16(std::to_string(id));
    FindBrowser(text.c_str(), out);
  }
  STDMETHODIMP_(void) GetTabByBrowserId(INT id, YzITab** out) override {
    ComPtr<YzIBrowser> browser;
    GetBrowserById(id, browser.Put());
    GetTabOfBrowser(browser.Get(), out);
  }
  STDMETHODIMP_(void) GetTabOfBrowser(YzIBrowser* browser, YzITab** out) override {
    wrap_detail::Clear(out);
    const std::u16string id = GetBrowserId(browser);
    if (!id.empty()) TabOfBrowserId(id.c_str(), out);
  }
  STDMETHODIMP_(void) FindBrowser(LPCWSTR text, YzIBrowser** out) override {
    Through<YzIBrowserManager>(&IServiceCoreWrap::GetBrowserManager, out, [&](YzIBrowserManager* browsers) {
      return text ? browsers->FindBrowser(text, out) : E_INVALIDARG;
    });
  }
  STDMETHODIMP_(void) FindTabBrowser(LPCWSTR tabId, YzIBrowser** out) override {
    ComPtr<YzITab> tab;
    FindTab(tabId, tab.Put());
    GetTabBrowser(tab.Get(), out);
  }
  STDMETHODIMP_(void) FindTab(LPCWSTR tabId, YzITab** out) override {
    Through<YzITabManager>(&IServiceCoreWrap::GetTabManager, out,
                           [&](YzITabManager* tabs) { return tabId ? tabs->FindTab(tabId, out) : E_INVALIDARG; });
  }
  STDMETHODIMP_(std::u16string) GetItemId(IUnknown* item) override {
    if (ComPtr<YzITab> tab = UnknownPtr(item).As<YzITab>()) return wrap_detail::IdOf(tab.Get());
    if (ComPtr<YzITabGroup> group = UnknownPtr(item).As<YzITabGroup>()) return wrap_detail::IdOf(group.Get());
    return {};
  }
  STDMETHODIMP_(std::u16string) GetTabIdOfBrowserId(LPCWSTR browserId) override {
    ComPtr<YzITab> tab;
    if (browserId) TabOfBrowserId(browserId, tab.Put());
    return wrap_detail::IdOf(tab.Get());
  }
  STDMETHODIMP_(std::u16string) GetGroupId(YzITabGroup* group) override { return wrap_detail::IdOf(group); }
  // The tab model offers no linked object to ask for.
  STDMETHODIMP_(void) GetLinkedObject(IUnknown*, IUnknown** out) override { wrap_detail::Clear(out); }
  STDMETHODIMP_(std::u16string) GetBrowserId(YzIBrowser* browser) override {
    return GetBrowserProperty(u"browser-id", browser);
  }
  STDMETHODIMP_(ComPtr<IYzIStringDictionaryWrap>) GetEventParameters(YzIEvent* event) override {
    ComPtr<YzIStringDictionary> parameters;
    if (!event || FAILED(event->GetParameters(parameters.Put()))) return {};
    return WrapStringDictionary(parameters.Get());
  }
  STDMETHODIMP_(bool) IsTabControllerMode2() override {
    ComPtr<YzITabController> controller;
    GetTabController(controller.Put());
    INT mode = 0;
    return controller && SUCCEEDED(controller->GetControllerMode(&mode)) && mode == 2;
  }
  STDMETHODIMP_(void) RefreshTabController() override {
    ComPtr<YzITabController> controller;
    GetTabController(controller.Put());
    if (controller) controller->SetControllerMode(1);
  }
  STDMETHODIMP_(INT) GetZoomRatio(YzIBrowser* browser) override {
    return wrap_detail::DecimalOr(GetBrowserProperty(u"zoom-ratio", browser), 100);
  }
  STDMETHODIMP_(bool) IsPrivateGroup(YzITabGroup* group) override { return GetGroupProperty(group, u"private") == u"true"; }

 protected:
  // Asks the object `get` finds; a failed call leaves `out` empty.
  template <class Owner, class T, class Call>
  void Through(void (IServiceCoreWrap::*get)(Owner**), T** out, Call&& call) {
    wrap_detail::Clear(out);
    ComPtr<Owner> owner;
    (this->*get)(owner.Put());
    if (owner && out && FAILED(call(owner.Get()))) Drop(out);
  }

  void TabOfBrowserId(LPCWSTR browserId, YzITab** out) {
    ComPtr<YzITabController> controller;
    GetTabController(controller.Put());
    if (controller && out && FAILED(controller->FindTabByBrowserId(browserId, out))) Drop(out);
  }

  std::u16string ActiveBrowserProperty(LPCWSTR name) {
    ComPtr<YzIBrowser> browser;
    GetActiveBrowser(browser.Put());
    return GetBrowserProperty(name, browser.Get());
  }
};

// The browser's back list, oldest first; entries that are not dictionaries are skipped.
inline void TServiceCoreWrapTabs::GetBackHistory(YzIBrowser* browser, std::vector<std::u16string>& list) {
  list.clear();
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(u"__back-history", value.Put())) || !value) return;
  UnknownPtr held = value;
  if (ComPtr<YzIVariant> variant = value.As<YzIVariant>()) {
    held.Reset();
    if (FAILED(variant->GetInterface(held.Put()))) return;
  }
  ComPtr<YzIArray> entries = held.As<YzIArray>();
  UINT count = 0;
  if (!entries || FAILED(entries->GetCount(&count))) count = 0;
  for (UINT i = 0; i < count; ++i) {
    UnknownPtr element;
    if (FAILED(entries->GetAt(i, element.Put())) || !element) continue;
    ComPtr<YzIStringDictionary> entry = element.As<YzIStringDictionary>();
    ComPtr<YzIString> uri;
    if (entry && SUCCEEDED(entry->GetValue(u"uri", uri.Put()))) list.push_back(wrap_detail::TextOf(uri.Get()));
  }
}
