// Tabs for the cabinet's tests: a browser that says whether its page loaded and is private and
// keeps the scripts run in it, and a tab with properties of its own and, where given, a browser.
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
  std::map<std::u16string, std::u16string> values;
};

}  // namespace cabinet
