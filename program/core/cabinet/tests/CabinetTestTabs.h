// Tabs for the cabinet's tests: a browser that says whether its page loaded and is private and
// keeps the scripts run in it, a tab with properties of its own and, where given, a browser and
// a group, and a group of such tabs that may be private.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "BrowserSupport.h"
#include "TabModelSupport.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/NullTabModel.h"

namespace cabinet {

class PageBrowser final : public tw::ComObject<PageBrowser, YzIBrowser> {
 public:
  explicit PageBrowser(std::u16string id) : id_(std::move(id)) {}
  STDMETHODIMP GetBrowserId(YzIString** id) override {
    *id = YziString::FromStdString(id_);
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    const std::u16string key(name);
    if (key != u"mainframe-loaded" && key != u"private") return E_FAIL;
    *value = MakeBoolVariant(key == u"private" ? privateTab : loaded).Detach();
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR name, YzIStringDictionary* parameters, IUnknown** values) override {
    const std::u16string command(name);
    commands.push_back(command);
    if (command == u"ExecuteJavascript") scripts.push_back(chromium_browser::DictText(parameters, u"code"));
    auto answer = values ? UnknownPtr(*values).As<YzIDictionary>() : ComPtr<YzIDictionary>();
    if (command == u"GetProcessHwnd" && answer)
      answer->SetValue(u"hwnd", static_cast<YzIVariant*>(MakeIntVariant(INT(reinterpret_cast<INT_PTR>(processWindow))).Get()));
    return S_OK;
  }
  bool loaded = true;
  bool privateTab = false;
  HWND processWindow = nullptr;          // the engine's window of the page
  std::vector<std::u16string> commands;  // every command, in order
  std::vector<std::u16string> scripts;

 private:
  std::u16string id_;
};

class PageTab final : public tw::ComObject<PageTab, core_library::testing::NullTab> {
 public:
  // A tab whose browser is "b-" and the tab's id.
  PageTab(std::u16string id, std::u16string uri) : PageTab(id, std::move(uri), PageBrowser::Make(u"b-" + id)) {}
  // A tab with that browser, or none.
  PageTab(std::u16string id, std::u16string uri, ComPtr<PageBrowser> browser)
      : id_(std::move(id)), browser(std::move(browser)) {
    values[u"uri"] = uri;
    values[u"title"] = u"Title of " + uri;
  }
  STDMETHODIMP GetId(YzIString** id) override {
    *id = YziString::FromStdString(id_);
    return S_OK;
  }
  STDMETHODIMP GetBrowser(YzIBrowser** out) override {
    if (!browser) return E_FAIL;
    *out = ComPtr<YzIBrowser>(browser.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetGroup(YzITabGroup** out) override {
    if (!group) return E_FAIL;
    *out = ComPtr<YzITabGroup>(group).Detach();
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR key, YzIVariant** value) override {
    auto it = values.find(key);
    if (it == values.end()) return E_FAIL;
    *value = tab::TextVariant(it->second).Detach();
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR key, YzIVariant* value) override {
    values[key] = std::u16string(VariantToStringOrDefault(value, CStringW()).GetString());
    return S_OK;
  }
  std::u16string id_;
  ComPtr<PageBrowser> browser;
  YzITabGroup* group = nullptr;  // the test's, when given
  std::map<std::u16string, std::u16string> values;
};

class PageGroup final : public tw::UncountedComObject<core_library::testing::NullTabGroup> {
 public:
  STDMETHODIMP GetId(YzIString** out) override {
    *out = YziString::FromStdString(id);
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR name, YzIString** value) override {
    if (std::u16string(name) != u"private" || privateFlag.empty()) return E_FAIL;
    *value = YziString::FromStdString(privateFlag);
    return S_OK;
  }
  std::u16string id = u"{G}";
  std::u16string privateFlag;  // "private" when not empty
  STDMETHODIMP GetTabCount(INT* count) override {
    *count = INT(tabs.size());
    return S_OK;
  }
  STDMETHODIMP GetTab(INT index, YzITab** tab) override {
    if (index < 0 || index >= INT(tabs.size())) return E_INVALIDARG;
    *tab = ComPtr<YzITab>(tabs[std::size_t(index)].Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetSectionCount(INT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP AddTab(YzITab* tab) override {
    tabs.push_back(ComPtr<PageTab>(static_cast<PageTab*>(tab)));
    return S_OK;
  }
  STDMETHODIMP RemoveTab(YzITab* tab) override {
    std::erase_if(tabs, [&](const ComPtr<PageTab>& t) { return t.Get() == tab; });
    return S_OK;
  }
  std::vector<ComPtr<PageTab>> tabs;
};

}  // namespace cabinet
