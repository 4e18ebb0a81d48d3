// Stand-ins for the site-updates manager's tests: a TaskService that keeps delayed tasks with
// their delays until the test runs them by name, the NewsScoutHelper plug-in recording its
// requests, and a tab model of tabs found by browser id, each with a browser that may be private.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TabModelSupport.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzINewsScoutHelper.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"

namespace site_updates::testing {

class DelayedTasks final : public tw::UncountedComObject<YzITaskService, core_library::testing::FakeServicePart> {
 public:
  struct Posted {
    ComPtr<YzITask> task;
    std::u16string name;
    UINT delay = 0;
    bool repeat = false;
  };
  STDMETHODIMP PostTask(YzITask* task, LPCWSTR name, UINT) override { return PostDelayedTask(task, name, 0, false); }
  STDMETHODIMP SendTask(YzITask*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP CancelBackgroundTask(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP CancelTask(LPCWSTR name) override {
    std::erase_if(queued, [&](const Posted& p) { return p.name == name; });
    return S_OK;
  }
  STDMETHODIMP PostDelayedTask(YzITask* task, LPCWSTR name, UINT delay, bool repeat) override {
    queued.push_back({ComPtr<YzITask>(task), name ? name : u"", delay, repeat});
    posted.push_back(queued.back());
    return S_OK;
  }
  STDMETHODIMP CancelDelayedTask(LPCWSTR name) override { return CancelTask(name); }
  STDMETHODIMP IsTaskPending(LPCWSTR, bool*) override { return E_NOTIMPL; }

  // Runs the queued task of that name once, as its time comes; false when none is queued. A
  // repeating task stays queued, as TaskService re-arms it.
  bool Run(const std::u16string& name) {
    for (std::size_t i = 0; i < queued.size(); ++i) {
      if (queued[i].name != name) continue;
      Posted run = queued[i];
      if (!run.repeat) queued.erase(queued.begin() + std::ptrdiff_t(i));
      run.task->Execute();
      return true;
    }
    return false;
  }
  std::vector<Posted> Queued(const std::u16string& name) const {
    std::vector<Posted> found;
    for (const Posted& p : queued)
      if (p.name == name) found.push_back(p);
    return found;
  }

  std::vector<Posted> queued;
  std::vector<Posted> posted;  // every post, in order
};

class FakeNewsScoutHelper final : public tw::ComObject<FakeNewsScoutHelper, YzINewsScoutHelper> {
 public:
  STDMETHODIMP UpdateRssEntry(LPCWSTR feed, LPCWSTR lastModified) override {
    calls.push_back(u"UpdateRssEntry " + std::u16string(feed) + u" " + lastModified);
    return S_OK;
  }
  STDMETHODIMP UpdateSocialEntry(INT service, LPCWSTR since) override {
    calls.push_back(u"UpdateSocialEntry " + std::u16string(1, char16_t(u'0' + service)) + u" " + since);
    return S_OK;
  }
  STDMETHODIMP IsSocialAuthorized(INT service, bool* authorized) override {
    *authorized = service == 1 ? twitter : facebook;
    return S_OK;
  }
  STDMETHODIMP AuthSocial(INT service) override {
    calls.push_back(u"AuthSocial " + std::u16string(1, char16_t(u'0' + service)));
    return S_OK;
  }
  STDMETHODIMP AnalyzeUrl(LPCWSTR page, LPCWSTR, LPCWSTR feed) override {
    calls.push_back(u"AnalyzeUrl " + std::u16string(page) + u" " + feed);
    return S_OK;
  }
  STDMETHODIMP FindRss(LPCWSTR page) override {
    calls.push_back(u"FindRss " + std::u16string(page));
    return S_OK;
  }
  STDMETHODIMP GetPresetSites(YzIArray** sites) override {
    auto list = YziArray::Create();
    for (const auto& preset : presets) {
      auto site = YziStringDictionary::Create();
      for (const auto& [key, value] : preset) site->SetValue(key.c_str(), value.c_str());
      list->Add(static_cast<YzIStringDictionary*>(site.Get()));
    }
    *sites = ComPtr<YzIArray>(std::move(list)).Detach();
    return S_OK;
  }
  STDMETHODIMP LogoutSocial(INT) override { return S_OK; }

  std::size_t Count(const std::u16string& prefix) const {
    std::size_t n = 0;
    for (const std::u16string& call : calls) n += call.rfind(prefix, 0) == 0;
    return n;
  }

  bool twitter = false;
  bool facebook = false;
  std::vector<std::map<std::u16string, std::u16string>> presets;
  std::vector<std::u16string> calls;
};

class PageBrowser final : public tw::ComObject<PageBrowser, YzIBrowser> {
 public:
  STDMETHODIMP GetBrowserId(YzIString** id) override {
    *id = YziString::FromStdString(u"b");
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    if (std::u16string(name) == u"private") {
      *value = MakeBoolVariant(privateBrowser).Detach();
      return S_OK;
    }
    if (std::u16string(name) != u"uri") return E_FAIL;
    *value = tab::TextVariant(uri).Detach();
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR name, IUnknown* value) override {
    if (std::u16string(name) == u"uri") uri = tab::ValueText(value);
    return S_OK;
  }
  STDMETHODIMP ExecuteCommand(LPCWSTR name, YzIStringDictionary*, IUnknown**) override {
    commands.push_back(name);
    return S_OK;
  }
  bool privateBrowser = false;
  std::u16string uri;
  std::vector<std::u16string> commands;
};

class PageGroup final : public tw::ComObject<PageGroup, core_library::testing::NullTabGroup> {
 public:
  STDMETHODIMP GetProperty(LPCWSTR key, YzIString** value) override {
    if (std::u16string(key) != u"private") return E_FAIL;
    *value = YziString::FromStdString(privateGroup ? u"true" : u"false");
    return S_OK;
  }
  bool privateGroup = false;
};

class PageTab final : public tw::ComObject<PageTab, core_library::testing::NullTab> {
 public:
  STDMETHODIMP GetGroup(YzITabGroup** out) override {
    *out = ComPtr<YzITabGroup>(group.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetBrowser(YzIBrowser** out) override {
    *out = ComPtr<YzIBrowser>(browser.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR key, YzIVariant** value) override {
    if (std::u16string(key) != u"uri") return E_FAIL;
    *value = tab::TextVariant(uri).Detach();
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR key, YzIVariant* value) override {
    if (std::u16string(key) == u"uri") uri = tab::ValueText(value);
    return S_OK;
  }
  ComPtr<PageBrowser> browser = PageBrowser::Make();
  ComPtr<PageGroup> group = PageGroup::Make();
  std::u16string uri;
};

class PageTabs final : public tw::ComObject<PageTabs, core_library::testing::NullTabManager,
                                            core_library::testing::NullTabController> {
 public:
  STDMETHODIMP GetTabController(YzITabController** controller) override {
    *controller = ComPtr<YzITabController>(static_cast<YzITabController*>(this)).Detach();
    return S_OK;
  }
  STDMETHODIMP FindTabByBrowserId(LPCWSTR id, YzITab** tab) override {
    const auto found = tabs.find(id);
    if (found == tabs.end()) return E_FAIL;
    *tab = ComPtr<YzITab>(found->second.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    if (!active) return E_FAIL;
    *tab = ComPtr<YzITab>(active.Get()).Detach();
    return S_OK;
  }
  ComPtr<PageTab> Add(const std::u16string& browserId, bool isPrivate = false) {
    ComPtr<PageTab> tab(PageTab::Make());
    tab->browser->privateBrowser = isPrivate;
    tabs[browserId] = tab;
    return tab;
  }
  std::map<std::u16string, ComPtr<PageTab>> tabs;
  ComPtr<PageTab> active;
};

// The popup plug-in's store of menus, as the menus' owners hand them to it.
class MenuSources final : public tw::UncountedComObject<YzIXmlWidgetPopup> {
 public:
  STDMETHODIMP GetOpenMenuIds(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP IsMenuOpen(LPCWSTR, bool*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMenuSourceNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenuSource(LPCWSTR id, IUnknown* source) override {
    menus[id] = UnknownPtr(source);
    return S_OK;
  }
  STDMETHODIMP RemoveMenuSource(LPCWSTR id) override { return menus.erase(id) ? S_OK : S_FALSE; }
  STDMETHODIMP GetMenuSource(LPCWSTR id, IUnknown** source) override {
    const auto found = menus.find(id);
    if (found == menus.end()) return E_FAIL;
    *source = UnknownPtr(found->second.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetMenuWindowRect(LPCWSTR, RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenuWindowRect(LPCWSTR, const RECT*) override { return E_NOTIMPL; }
  std::map<std::u16string, UnknownPtr> menus;
};

}  // namespace site_updates::testing
