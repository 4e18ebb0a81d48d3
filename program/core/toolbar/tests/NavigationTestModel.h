// A small tab model for the navigation widgets' tests: browsers with properties and a command
// log, tabs with properties, one group, and a tab manager with its controller whose navigation
// lock follows the tab's "status-navi-lock". Registered as the plug-ins "TabManager" and
// "ActionManager" (which keeps the actions by name). Test thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TabModelSupport.h"
#include "ToolBarTestSupport.h"
#include "core_library/ValueFunctions.h"
#include "core_library/YzIActionManager.h"
#include "core_library/testing/FakeActionManager.h"
#include "core_library/testing/NullTabModel.h"

namespace navigation_testing {

using core_library::testing::NullTab;
using core_library::testing::NullTabController;
using core_library::testing::NullTabGroup;
using core_library::testing::NullTabManager;

// Holds properties in a map and logs reads and commands in call order. Nothing here fires an
// event: a test changes a value and then fires the matching event itself, which lets it check the
// two apart.
class FakeBrowser final : public tw::ComObject<FakeBrowser, YzIBrowser> {
 public:
  explicit FakeBrowser(std::u16string id) : id_(std::move(id)) {}
  STDMETHODIMP GetBrowserId(YzIString** id) override {
    *id = YziString::FromChars(id_.c_str());
    return S_OK;
  }
  // The name is logged before the lookup, so reads of missing properties are in the log too. A
  // missing name gives E_INVALIDARG and leaves the output untouched. On success the caller gets a
  // reference of its own, and the map keeps its one.
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    read.push_back(name);
    auto it = values.find(name);
    if (it == values.end()) return E_INVALIDARG;
    *value = UnknownPtr(it->second.Get()).Detach();
    return S_OK;
  }
  // Replaces an earlier value and keeps the object as it was passed, so its type is the caller's
  // choice. Writes are not logged; tests look at the stored value.
  STDMETHODIMP SetProperty(LPCWSTR name, IUnknown* value) override {
    values[name] = UnknownPtr(value);
    return S_OK;
  }
  // Keeps the command's name alone; its parameters are dropped and the result is not written.
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary*, IUnknown**) override {
    commands.push_back(command);
    return S_OK;
  }
  void Set(const char16_t* name, const std::u16string& text) { values[name] = UnknownPtr(tab::TextVariant(text).Get()); }
  // Stores an integer variant and not text, for code that reads the history counts as numbers.
  void SetNumber(const char16_t* name, int number) { values[name] = UnknownPtr(MakeIntVariant(number).Get()); }
  // A history list as the Chromium browser hands it out: the bare array of {"uri", "title"}.
  void SetHistory(const char16_t* name, std::vector<std::pair<std::u16string, std::u16string>> entries) {
    // The order of the entries is kept, and the tests pass the nearest page first.
    auto list = YziArray::Create();
    for (const auto& [uri, title] : entries) list->Add(tab::MakeParameters({{u"uri", uri}, {u"title", title}}).Get());
    values[name] = UnknownPtr(static_cast<YzIArray*>(list.Get()));
    // Keeps the count in step with the list, as the buttons go by the counts and the menu by the
    // lists. Any name other than "__back-history" sets the forward count.
    SetNumber(std::u16string(name) == u"__back-history" ? u"__back-history-count" : u"__forward-history-count",
              int(entries.size()));
  }
  // For the tests' own checks: it bypasses the log of reads. A missing property and an empty text
  // give the same answer.
  std::u16string Text(const char16_t* name) const {
    auto it = values.find(name);
    return it == values.end() ? std::u16string() : tab::ValueText(it->second.Get());
  }

  std::map<std::u16string, UnknownPtr> values;
  std::vector<std::u16string> commands, read;

 private:
  std::u16string id_;
};

// Properties live in a map as in FakeBrowser, but here a missing one gives E_FAIL. Setting one
// fires no "Tab.Changed".
class FakeTab final : public tw::ComObject<FakeTab, NullTab> {
 public:
  explicit FakeTab(std::u16string id) : id_(std::move(id)) {}
  STDMETHODIMP GetId(YzIString** id) override {
    *id = YziString::FromChars(id_.c_str());
    return S_OK;
  }
  // Fails while browser_ is empty. That is the state of a tab from NewTab, and of one whose
  // browser a test has reset.
  STDMETHODIMP GetBrowser(YzIBrowser** browser) override {
    if (!browser_) return E_FAIL;
    *browser = ComPtr<YzIBrowser>(browser_.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR key, YzIVariant** value) override {
    auto it = values.find(key);
    if (it == values.end()) return E_FAIL;
    *value = ComPtr<YzIVariant>(it->second.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR key, YzIVariant* value) override {
    values[key] = ComPtr<YzIVariant>(value);
    return S_OK;
  }
  void Set(const char16_t* key, const std::u16string& text) { values[key] = tab::TextVariant(text); }
  ComPtr<FakeBrowser> browser_;
  std::map<std::u16string, ComPtr<YzIVariant>> values;

 private:
  std::u16string id_;
};

// Keeps the active tab and the list of added tabs apart: adding does not activate, and the active
// tab need not be in the list.
class FakeGroup final : public tw::ComObject<FakeGroup, NullTabGroup> {
 public:
  STDMETHODIMP AddTab(YzITab* tab) override {
    tabs.push_back(ComPtr<YzITab>(tab));
    return S_OK;
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    if (!active) return E_FAIL;
    *tab = ComPtr<YzITab>(active.Get()).Detach();
    return S_OK;
  }
  ComPtr<YzITab> active;
  // Filled by AddTab alone, so a test can count here what the code under test has opened.
  std::vector<ComPtr<YzITab>> tabs;
};

class FakeController final : public tw::ComObject<FakeController, NullTabController> {
 public:
  // Reports success without making a browser, so a new tab stays without one and its content is
  // checked through its properties.
  STDMETHODIMP EnsureBrowserExists(YzITab*) override { return S_OK; }
  // Both answers are success codes, so a caller has to compare with S_OK; SUCCEEDED would hold for
  // an unlocked tab as well. The lock is read from the tab at each call, and the flags are
  // ignored.
  STDMETHODIMP CheckNavigationLock(YzITab* tab, DWORD) override {
    const std::u16string lock = tab::TabText(tab, u"status-navi-lock");
    return lock == u"lock" || lock == u"locked" ? S_OK : S_FALSE;
  }
};

class FakeTabManager final : public tw::ComObject<FakeTabManager, NullTabManager> {
 public:
  FakeTabManager() { group = FakeGroup::Make(); }
  // Searches the shown tabs and those from NewTab alike, and returns the first with this id.
  STDMETHODIMP FindTab(LPCWSTR id, YzITab** tab) override {
    for (auto& t : all)
      if (tab::IdOf(t.Get()) == id) {
        *tab = ComPtr<YzITab>(t.Get()).Detach();
        return S_OK;
      }
    return E_FAIL;
  }
  // The id is numbered by the tabs that exist already: after one shown tab it is "new-1". The tab
  // joins neither the group nor the active place; the caller does that with AddTab and
  // ActivateTab.
  STDMETHODIMP NewTab(YzITab** tab) override {
    auto made = FakeTab::Make(u"new-" + std::u16string(1, char16_t(u'0' + all.size())));
    all.push_back(ComPtr<YzITab>(made.Get()));
    *tab = static_cast<YzITab*>(made.Detach());
    return S_OK;
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override { return group->GetActiveTab(tab); }
  // Takes the tab as it is, whether the group lists it or not, and fires no event about the
  // switch.
  STDMETHODIMP ActivateTab(YzITab* tab) override {
    group->active = ComPtr<YzITab>(tab);
    return S_OK;
  }
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup** out) override {
    *out = ComPtr<YzITabGroup>(static_cast<YzITabGroup*>(group.Get())).Detach();
    return S_OK;
  }
  // There is one group, so its active tab and the manager's are the same.
  STDMETHODIMP GetActiveGroupTab(YzITab** tab) override { return group->GetActiveTab(tab); }
  STDMETHODIMP GetTabController(YzITabController** controller) override {
    *controller = ComPtr<YzITabController>(static_cast<YzITabController*>(this->controller.Get())).Detach();
    return S_OK;
  }
  // A tab with a browser, made the active one.
  ComPtr<FakeTab> AddShownTab(const std::u16string& id) {
    auto tab = FakeTab::Make(id);
    tab->browser_ = FakeBrowser::Make(u"browser-" + id);
    all.push_back(ComPtr<YzITab>(tab.Get()));
    // Each call takes over the active place; tabs added earlier stay in the list and can still be
    // found by id.
    group->active = ComPtr<YzITab>(tab.Get());
    return ComPtr<FakeTab>(tab.Get());
  }
  ComPtr<FakeGroup> group;
  ComPtr<FakeController> controller = FakeController::Make();
  std::vector<ComPtr<YzITab>> all;
};

using core_library::testing::FakeActionManager;

// The services of ToolBarServices with the fake tab model and action manager as plug-ins.
class NavigationServices : public ToolBarServices {
 public:
  // The base class and the members with initializers are complete before this body runs, so the
  // plug-in table and both fakes exist. Widgets made later find the plug-ins by these names.
  NavigationServices() {
    plugins.Add("TabManager", static_cast<YzITabManager*>(tabs.Get()));
    plugins.Add("ActionManager", static_cast<YzIActionManager*>(actions.Get()));
  }
  // Delivers at once, so tests can check the result on the next line unless the widget itself
  // defers its work. An empty list still makes a dictionary; null parameters need a direct call of
  // FireEventNow.
  void Fire(const char16_t* name, tab::TextPairs pairs) {
    auto parameters = tab::MakeParameters(pairs);
    events->FireEventNow(name, parameters.Get(), nullptr);
  }
  ComPtr<FakeTabManager> tabs = FakeTabManager::Make();
  ComPtr<FakeActionManager> actions = FakeActionManager::Make();
};

}  // namespace navigation_testing
