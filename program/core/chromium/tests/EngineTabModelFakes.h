// The tab model, page data and image cache as the engine host meets them in its tests: tabs
// with properties and a browser, a tab controller that opens, suspends and fills tabs through
// the engine, and records of what was asked. Test thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ChromiumEngine.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIPageDataManager.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"
#include "platform/utf16.h"

namespace engine_testing {

// A tab that keeps its browser and properties in plain members, so a test can seed or inspect
// through `properties` what the engine reads and writes through the interface. The manager's Add
// creates each one through Make.
class FakeTab final : public tw::ComObject<FakeTab, YzITab> {
 public:
  explicit FakeTab(std::u16string id) : id_(std::move(id)) {}
  STDMETHODIMP GetId(YzIString** id) override {
    *id = YziString::FromStdString(id_);
    return S_OK;
  }
  STDMETHODIMP GetGroup(YzITabGroup**) override { return E_NOTIMPL; }
  // The temporary ComPtr takes a reference of its own and Detach hands it to the caller, so
  // `browser_` keeps its reference. With no browser the caller gets null together with E_FAIL.
  STDMETHODIMP GetBrowser(YzIBrowser** browser) override {
    *browser = ComPtr<YzIBrowser>(browser_).Detach();
    return *browser ? S_OK : E_FAIL;
  }
  // Replaces the held reference, and null drops it, which is how SuspendTab takes the browser
  // away. If this was the last reference, the old browser goes away inside this call.
  STDMETHODIMP SetBrowser(YzIBrowser* browser) override {
    browser_ = ComPtr<YzIBrowser>(browser);
    return S_OK;
  }
  STDMETHODIMP Reserved(IUnknown**) override { return E_NOTIMPL; }
  // A key stored with a null value is reported like a missing one: null and E_FAIL.
  STDMETHODIMP GetProperty(LPCWSTR key, YzIVariant** value) override {
    auto it = properties.find(key);
    *value = it == properties.end() ? nullptr : ComPtr<YzIVariant>(it->second).Detach();
    return *value ? S_OK : E_FAIL;
  }
  STDMETHODIMP SetProperty(LPCWSTR key, YzIVariant* value) override {
    properties[key] = ComPtr<YzIVariant>(value);
    return S_OK;
  }
  STDMETHODIMP GetSection(YzITabSection**) override { return E_NOTIMPL; }

  // A text or truth property as text; "<none>" when absent, "<interface>" for an object.
  std::u16string Text(const std::u16string& key) const {
    auto it = properties.find(key);
    if (it == properties.end() || !it->second) return u"<none>";
    LPCWSTR text = nullptr;
    // Text is tried first and returned as it stands, so a text property "true" and a truth
    // property that is set both read as "true". Only values that yield no text reach the interface
    // and truth checks below.
    if (SUCCEEDED(it->second->GetString(&text)) && text) return text;
    bool isBool = false, isInterface = false;
    if (SUCCEEDED(it->second->IsInterface(&isInterface)) && isInterface) return u"<interface>";
    bool flag = false;
    if (SUCCEEDED(it->second->IsBool(&isBool)) && isBool && SUCCEEDED(it->second->GetBool(&flag, false))) {
      return flag ? u"true" : u"false";
    }
    return u"<other>";
  }
  const std::u16string& Id() const { return id_; }
  // The downcast is unchecked, so it holds only while every browser given to SetBrowser is a
  // ChromiumBrowser, as those from EnsureBrowserExists are meant to be. The pointer is borrowed:
  // it carries no reference and must not be kept past a SuspendTab.
  ChromiumBrowser* Browser() const { return static_cast<ChromiumBrowser*>(browser_.Get()); }
  std::map<std::u16string, ComPtr<YzIVariant>> properties;

 private:
  friend ComObject;
  // Private with ComObject as friend, so a tab ends through its reference count and cannot be
  // deleted directly or placed on the stack.
  ~FakeTab() override = default;
  const std::u16string id_;
  ComPtr<YzIBrowser> browser_;
};

// A group with an id and text properties ("private").
class FakeTabGroup final : public tw::UncountedComObject<core_library::testing::NullTabGroup> {
 public:
  explicit FakeTabGroup(std::u16string id) : id(std::move(id)) {}
  STDMETHODIMP GetId(YzIString** out) override {
    *out = YziString::FromStdString(id);
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR key, YzIString** value) override {
    auto it = properties.find(key);
    // `value` is left unwritten for an unknown key, so callers must look at the result first.
    if (it == properties.end()) return E_FAIL;
    *value = YziString::FromStdString(it->second);
    return S_OK;
  }
  std::u16string id;
  std::map<std::u16string, std::u16string> properties;
};

class FakeTabManager;

// Opens tabs into its manager, gives a tab its browser from the engine and suspends a tab as
// the tab model does: the browser goes and the tab waits for delayed loading.
class FakeTabController final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  STDMETHODIMP EnsureBrowserExists(YzITab* tab) override;
  STDMETHODIMP SuspendTab(YzITab* tab) override;
  STDMETHODIMP OpenUri(LPCWSTR uri, YzITabGroup*, YzIStringDictionary* options, YzITab** tab) override;
  // A new tab for a link the engine opened, recorded in `created` with an empty address.
  STDMETHODIMP CreateTab(YzIStringDictionary* options, YzITab** tab) override;
  STDMETHODIMP FindTabByBrowserId(LPCWSTR browserId, YzITab** tab) override;
  // S_OK when the tab's "status-navi-lock" is "lock" (0x10004) or "locked" (0x10002).
  STDMETHODIMP CheckNavigationLock(YzITab* tab, DWORD mode) override {
    const std::u16string state = static_cast<FakeTab*>(tab)->Text(u"status-navi-lock");
    return (mode == 0x10004 && state == u"lock") || (mode == 0x10002 && state == u"locked") ? S_OK : S_FALSE;
  }
  // 2 turns the lock into "locked".
  STDMETHODIMP SetNavigationLock(YzITab* tab, DWORD mode) override {
    // Other modes leave the tab as it was. Mode 2 does not ask for an earlier "lock": afterwards
    // CheckNavigationLock answers S_OK for 0x10002 and S_FALSE for 0x10004.
    if (mode != 2) return E_INVALIDARG;
    static_cast<FakeTab*>(tab)->properties[u"status-navi-lock"] = YziVariant::Create(YziVariant::Value(std::u16string(u"locked")));
    return S_OK;
  }
  STDMETHODIMP GetControllerMode(INT* value) override {
    *value = mode;
    return S_OK;
  }

  struct Opened {
    std::u16string uri;
    std::map<std::u16string, std::u16string> options;
  };
  // Set by the FakeTabManager that holds this controller. Record and FindTabByBrowserId use it
  // without a null check, so a controller standing alone cannot open or find tabs.
  FakeTabManager* manager = nullptr;
  // Borrowed, and set by the test. While it is null, EnsureBrowserExists succeeds without making a
  // browser.
  ChromiumEngine* engine = nullptr;
  std::vector<Opened> opened;   // by OpenUri
  std::vector<Opened> created;  // by CreateTab
  // Tab ids in call order, with repeats kept.
  std::vector<std::u16string> suspended, ensured;
  INT mode = 0;

 private:
  // Records the call and makes the tab.
  HRESULT Record(std::vector<Opened>& into, const std::u16string& uri, YzIStringDictionary* options, YzITab** tab);
};

// Owns the tabs and the controller, which point back at each other's work: the controller adds its
// tabs here through Add. Tabs are only ever appended by this code, so an index stays valid for the
// life of the test unless the test changes `tabs` itself.
class FakeTabManager final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  FakeTabManager() { controller.manager = this; }
  STDMETHODIMP NewTab(YzITab** tab) override {
    // Counts only tabs asked for here. Those made by OpenUri or CreateTab go straight to Add, so
    // one NewTab and one OpenUri leave `newTabs` at 1 and `tabs` with 2 entries.
    ++newTabs;
    *tab = ComPtr<YzITab>(Add().Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetTabCount(INT* count) override {
    *count = INT(tabs.size());
    return S_OK;
  }
  STDMETHODIMP GetTabAt(INT index, YzITab** tab) override {
    // With two tabs, 0 and 1 are accepted while -1 and 2 are refused, and `tab` is then left
    // unwritten.
    if (index < 0 || std::size_t(index) >= tabs.size()) return E_INVALIDARG;
    *tab = ComPtr<YzITab>(tabs[std::size_t(index)].Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    *tab = ComPtr<YzITab>(active.Get()).Detach();
    return *tab ? S_OK : E_FAIL;
  }
  STDMETHODIMP ActivateTab(YzITab* tab) override {
    // The tab must be a non-null FakeTab, since its id is read right after. Add does not activate,
    // so GetActiveTab fails until this has been called or the test has set `active`.
    active = ComPtr<FakeTab>(static_cast<FakeTab*>(tab));
    activated.push_back(active->Id());
    return S_OK;
  }
  // As the tab manager does: the current group comes with E_ABORT, since groups are not made here.
  STDMETHODIMP GetCurrentGroup(YzITabGroup** group) override {
    // The result of this call is dropped on purpose: `group` is filled with a counted reference,
    // or null when there is no current group, and the caller sees E_ABORT in both cases. Code that
    // discards the pointer on failure would miss the group and leak the reference.
    GetCurrentGroupOrFirst(group);
    return E_ABORT;
  }
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup** group) override {
    *group = current ? ComPtr<YzITabGroup>(static_cast<YzITabGroup*>(current)).Detach() : nullptr;
    return *group ? S_OK : E_FAIL;
  }
  STDMETHODIMP GetGroupCount(INT* count) override {
    *count = INT(groups.size());
    return S_OK;
  }
  STDMETHODIMP GetGroup(INT index, YzITabGroup** group) override {
    if (index < 0 || std::size_t(index) >= groups.size()) return E_INVALIDARG;
    *group = ComPtr<YzITabGroup>(static_cast<YzITabGroup*>(groups[std::size_t(index)])).Detach();
    return S_OK;
  }
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = ComPtr<YzITabController>(static_cast<YzITabController*>(&controller)).Detach();
    return S_OK;
  }
  STDMETHODIMP GetCabinetTab(YzITab**) override { return E_FAIL; }

  ComPtr<FakeTab> Add() {
    // The number comes from the size before the append, so the first tab is "tab-1" and the second
    // "tab-2". Ids stay unique only while no tab is erased: after removing one of three, the next
    // would be "tab-3" again.
    tabs.push_back(FakeTab::Make(u"tab-" + tw::Utf8ToUtf16(std::to_string(tabs.size() + 1))));
    return tabs.back();
  }

  FakeTabController controller;
  std::vector<ComPtr<FakeTab>> tabs;
  ComPtr<FakeTab> active;
  // The test owns the groups and must keep them alive while the manager or engine can reach them.
  std::vector<FakeTabGroup*> groups;  // not counted
  // Independent of `groups`: setting it does not add the group to the list that GetGroup walks.
  FakeTabGroup* current = nullptr;
  std::vector<std::u16string> activated;
  int newTabs = 0;
};

inline STDMETHODIMP FakeTabController::EnsureBrowserExists(YzITab* tab) {
  auto* fake = static_cast<FakeTab*>(tab);
  // Recorded before the early return, so requests for a tab that already has a browser show up as
  // well.
  ensured.push_back(fake->Id());
  if (fake->Browser() || !engine) return S_OK;
  ComPtr<YzIBrowser> browser;
  if (FAILED(engine->CreateBrowser(u"http://", nullptr, browser.Put()))) return E_FAIL;
  return fake->SetBrowser(browser.Get());
}

inline STDMETHODIMP FakeTabController::SuspendTab(YzITab* tab) {
  auto* fake = static_cast<FakeTab*>(tab);
  suspended.push_back(fake->Id());
  fake->SetBrowser(nullptr);
  // Set after the browser is gone. EnsureBrowserExists does not touch this property itself, so a
  // new browser alone does not end the "waiting" state here.
  fake->properties[u"status-delay-loading"] = YziVariant::Create(YziVariant::Value(std::u16string(u"waiting")));
  return S_OK;
}

inline STDMETHODIMP FakeTabController::OpenUri(LPCWSTR uri, YzITabGroup*, YzIStringDictionary* options, YzITab** tab) {
  // A null address becomes empty text, because a string cannot be built from a null pointer. The
  // group argument is ignored.
  return Record(opened, uri ? uri : u"", options, tab);
}

inline STDMETHODIMP FakeTabController::CreateTab(YzIStringDictionary* options, YzITab** tab) {
  return Record(created, u"", options, tab);
}

inline HRESULT FakeTabController::Record(std::vector<Opened>& into, const std::u16string& uri, YzIStringDictionary* options,
                                         YzITab** tab) {
  Opened record{uri, {}};
  // Keys and values are copied into plain strings, so the record stays readable after the caller
  // has released or changed the dictionary.
  ForEachStringDictionaryEntry(options, [&](const CStringW& key, const CStringW& value) {
    record.options[CStringToStdString(key)] = CStringToStdString(value);
  });
  into.push_back(std::move(record));
  // The manager holds its own reference, so the tab exists even when the caller passes no `tab` to
  // receive it. The address lives only in the record; it is not set on the tab.
  ComPtr<FakeTab> made = manager->Add();
  if (tab) *tab = ComPtr<YzITab>(made.Get()).Detach();
  return S_OK;
}

inline STDMETHODIMP FakeTabController::FindTabByBrowserId(LPCWSTR browserId, YzITab** tab) {
  for (const auto& candidate : manager->tabs) {
    ComPtr<YzIBrowser> browser;
    StringPtr id;
    // Tabs without a browser, such as suspended ones, fail at GetBrowser and are skipped. The
    // first match in opening order wins, and `tab` is unwritten when none matches.
    if (SUCCEEDED(candidate->GetBrowser(browser.Put())) && browser && SUCCEEDED(browser->GetBrowserId(id.Put())) &&
        GetStdStringFromInterface(id.Get(), u"") == browserId) {
      *tab = ComPtr<YzITab>(candidate.Get()).Detach();
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

// Page values by page id and key.
class FakePageDataManager final : public tw::UncountedComObject<YzIPageDataManager> {
 public:
  STDMETHODIMP GetValue(LPCWSTR, LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveValue(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetValues(LPCWSTR, YzIStringDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP SetValues(LPCWSTR, YzIStringDictionary*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPageValues(LPCWSTR, YzIStringDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP ExportJson(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP ImportJson(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetPageValue(LPCWSTR page, LPCWSTR key, YzIString** value) override {
    // Page and key together form the map key, so the same key on two pages holds two separate
    // values. Neither may be null.
    auto it = values.find({page, key});
    if (it == values.end()) return E_FAIL;
    *value = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP SetValue(LPCWSTR page, LPCWSTR key, LPCWSTR value) override {
    values[{page, key}] = value;
    return S_OK;
  }
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> values;
};

// The image cache: the PNG bytes stored under each key, with their lifetime.
class FakeGraphicResourceService final
    : public tw::UncountedComObject<YzIGraphicResourceService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP RegisterSchemeHandler(LPCWSTR, YzIGraphicResourceHandler*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterSchemeHandler(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetResourcePath(LPCWSTR, YzIString**, BYTE) override { return E_NOTIMPL; }
  STDMETHODIMP GetImage(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImage(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImageFor(LPCWSTR key, IUnknown* image, UINT milliseconds) override {
    auto memory = UnknownPtr(image).As<YzIMemory>();
    ULONG size = 0;
    LPVOID data = nullptr;
    // Refuses an image that does not offer YzIMemory or cannot give its size and data; nothing is
    // stored then.
    if (!memory || FAILED(memory->GetSize(&size)) || FAILED(memory->GetData(&data))) return E_INVALIDARG;
    // The size is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would stop. The lifetime is only recorded, entries never expire here, and storing
    // under the same key again replaces both.
    cached[key] = {std::string(static_cast<const char*>(data), size), milliseconds};
    return S_OK;
  }
  STDMETHODIMP RemoveCachedImage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ClearAll() override { return E_NOTIMPL; }
  STDMETHODIMP DiscardGeneratedFiles() override { return E_NOTIMPL; }
  std::map<std::u16string, std::pair<std::string, UINT>> cached;
};

// Records the actions run.
class FakeActionManager final : public tw::UncountedComObject<YzIActionManager> {
 public:
  STDMETHODIMP RegisterAction(INT, LPCWSTR, YzIAction*, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterAction(LPCWSTR) override { return E_NOTIMPL; }
  // Accepts every action name and runs nothing; the options are ignored and names are kept in call
  // order, repeats included.
  STDMETHODIMP ExecuteAction(LPCWSTR action, YzIStringDictionary*) override {
    executed.push_back(action);
    return S_OK;
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  std::vector<std::u16string> executed;
};

}  // namespace engine_testing
