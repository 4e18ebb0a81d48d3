// The services a popup-menu test runs on, made for real and handed out by a test service core:
// EventService, TaskService, WidgetService, PropertyService and XmlService, and a plug-in
// service that answers the plug-ins a test gives it (a tab manager of the test's own, the
// widget manager). Also a small tab model and readers of built menu definitions. Free of the
// test framework, so that the benchmarks build on it too.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EventService.h"
#include "PopupSupport.h"
#include "PropertyService.h"
#include "TaskService.h"
#include "WidgetService.h"
#include "XmlService.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ThreadHooks.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com/object.h"
#include "platform/kernel/thread.h"
#include "platform/utf16.h"

namespace popup_testing {

// Answers the plug-ins it is given by name; anything else is missing.
class TestPlugins final : public tw::UncountedComObject<YzIPluginService, YzIService> {
 public:
  STDMETHODIMP GetPlugin(LPCSTR contract, YzIServiceCore*, IUnknown** out) override {
    *out = nullptr;
    auto it = plugins.find(contract);
    if (it == plugins.end() || !it->second) return E_FAIL;
    *out = UnknownPtr(it->second).Detach();
    return S_OK;
  }
  STDMETHODIMP ReleasePlugin(LPCSTR) override { return S_OK; }
  STDMETHODIMP ReleaseAllPlugins() override { return S_OK; }
  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }
  void Add(const char* name, IUnknown* plugin) { plugins[MakeContract(name)] = UnknownPtr(plugin); }
  std::map<std::string, UnknownPtr> plugins;
};

// A browser that answers its engine.
class TestBrowser final : public tw::ComObject<TestBrowser, YzIBrowser> {
 public:
  explicit TestBrowser(std::u16string engine) : engine_(std::move(engine)) {}
  STDMETHODIMP GetBrowserId(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    if (std::u16string(name) != u"engine-id") return E_FAIL;
    *value = static_cast<YzIString*>(YziString::FromChars(engine_.c_str()));
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR, YzIStringDictionary*, IUnknown**) override { return E_NOTIMPL; }

 private:
  std::u16string engine_;
};

// One tab of the test's tab model: its id and browser.
class TestTab final : public tw::ComObject<TestTab, core_library::testing::NullTab> {
 public:
  TestTab(std::u16string id, std::u16string engine) : id_(std::move(id)), engine_(std::move(engine)) {}
  STDMETHODIMP GetId(YzIString** id) override {
    *id = YziString::FromChars(id_.c_str());
    return S_OK;
  }
  STDMETHODIMP GetBrowser(YzIBrowser** browser) override {
    *browser = TestBrowser::Make(engine_).Detach();
    return S_OK;
  }

 private:
  std::u16string id_, engine_;
};

// A group whose target tab is the one given (none for an empty id).
class TestGroup final : public tw::ComObject<TestGroup, core_library::testing::NullTabGroup> {
 public:
  explicit TestGroup(ComPtr<YzITab> target) : target_(std::move(target)) {}
  STDMETHODIMP GetTargetTab(YzITab** tab) override {
    if (!target_) return E_FAIL;
    *tab = ComPtr<YzITab>(target_).Detach();
    return S_OK;
  }

 private:
  ComPtr<YzITab> target_;
};

// The tab manager of a test: one group whose target tab is `target` (or none).
class TestTabManager final : public tw::ComObject<TestTabManager, core_library::testing::NullTabManager> {
 public:
  explicit TestTabManager(ComPtr<YzITab> target) : target_(std::move(target)) {}
  STDMETHODIMP FindTab(LPCWSTR id, YzITab** tab) override {
    StringPtr own;
    if (!target_ || FAILED(target_->GetId(own.Put())) || GetStdStringFromInterface(own.Get(), u"") != id)
      return E_NOINTERFACE;
    *tab = ComPtr<YzITab>(target_).Detach();
    return S_OK;
  }
  STDMETHODIMP GetTargetGroup(YzITabGroup** group) override {
    *group = TestGroup::Make(target_).Detach();
    return S_OK;
  }
  STDMETHODIMP GetTabController(YzITabController**) override { return E_NOINTERFACE; }
  STDMETHODIMP GetCabinetTab(YzITab**) override { return E_NOINTERFACE; }

 private:
  ComPtr<YzITab> target_;
};

// An action registry that knows the names it is given and runs nothing.
class TestActionManager final : public tw::ComObject<TestActionManager, YzIActionManager> {
 public:
  explicit TestActionManager(std::vector<std::u16string> names) : names_(std::move(names)) {}
  STDMETHODIMP RegisterAction(INT, LPCWSTR, YzIAction*, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterAction(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteAction(LPCWSTR, YzIStringDictionary*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray** names) override {
    ComPtr<YziStringArray> list = YziStringArray::Create();
    if (!list) return E_OUTOFMEMORY;
    for (const auto& name : names_) list->Add(name.c_str());
    *names = list.Detach();
    return S_OK;
  }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return E_NOTIMPL; }

 private:
  std::vector<std::u16string> names_;
};

// Tells the hook set of every thread that starts, as the module entry of Core does.
class HookedThreads final : public tw::ThreadObserver {
 public:
  HookedThreads() { tw::AddThreadObserver(this); }
  ~HookedThreads() { tw::RemoveThreadObserver(this); }
  void OnThreadAttach(DWORD threadId) override { ThreadHooks::OnThreadAttach(threadId); }
  void OnThreadDetach(DWORD threadId) override { ThreadHooks::OnThreadDetach(threadId); }
};

// The core's services for a test on this thread, which becomes their UI thread.
struct MenuServices {
  MenuServices() {
    // The core takes over a reference of each.
    core.Add("EventService", ComPtr<YzIEventService>(events.Get()).Detach());
    core.Add("TaskService", ComPtr<YzITaskService>(tasks.Get()).Detach());
    core.Add("WidgetService", ComPtr<YzIWidgetService>(widgets.Get()).Detach());
    core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    core.Add("XmlService", ComPtr<YzIXmlService>(xml.Get()).Detach());
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    AddTabManager(u"tab-1", u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}");
  }
  ~MenuServices() {
    for (auto& listener : listeners) events->RemoveEventListener(listener.first.c_str(), listener.second.Get());
  }
  // A tab model whose target tab has the id (none for an empty id) and engine.
  void AddTabManager(const std::u16string& tabId, const std::u16string& engine) {
    ComPtr<YzITab> tab;
    if (!tabId.empty()) tab = TestTab::Make(tabId, engine);
    tabManager = TestTabManager::Make(tab);
    plugins.Add("TabManager", static_cast<YzITabManager*>(tabManager.Get()));
  }
  // An action registry that runs the named actions; without one no action runs.
  void AddActions(std::vector<std::u16string> names) {
    plugins.Add("ActionManager", static_cast<YzIActionManager*>(TestActionManager::Make(std::move(names)).Get()));
  }
  // Listens to an event for the rest of the test.
  void Listen(const std::u16string& name, std::function<void(YzIStringDictionary*)> heard) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([heard](LPCWSTR, YzIEvent* event) {
      ComPtr<YzIStringDictionary> parameters;
      event->GetParameters(parameters.Put());
      heard(parameters.Get());
      return S_OK;
    }));
    events->AddEventListener(name.c_str(), listener.Get(), false);
    listeners.emplace_back(name, listener);
  }
  ComPtr<YzIXmlDocument> Parse(const char16_t* text) {
    ComPtr<YzIXmlDocument> document;
    // A text that does not parse gives no document, which the caller's checks then see.
    if (FAILED(xml->CreateDocument(text, document.Put()))) document.Reset();
    return document;
  }

  ComPtr<EventService> events = EventService::Create();
  ComPtr<TaskService> tasks = TaskService::Create();
  ComPtr<WidgetService> widgets = WidgetService::Create();
  ComPtr<PropertyService> properties = PropertyService::Create();
  ComPtr<XmlService> xml = XmlService::Create();
  TestPlugins plugins;
  ComPtr<TestTabManager> tabManager;
  TestServiceCore core;  // made last, so that it goes first and no lookup outlives the services
  std::vector<std::pair<std::u16string, ComPtr<YzIEventListener>>> listeners;
};

inline std::u16string Own(YzIXmlElement* element, INT code) { return popup::OwnText(element, code); }
inline std::u16string OwnByName(YzIXmlElement* element, const char16_t* name) {
  LPCWSTR text = nullptr;
  if (!element || FAILED(element->GetOwnTextByName(name, &text, u"")) || !text) return {};
  return text;
}
inline std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

// The children of an element, in order.
inline std::vector<ComPtr<YzIXmlElement>> Children(YzIXmlElement* element) {
  std::vector<ComPtr<YzIXmlElement>> out;
  for (INT i = 0, n = popup::ChildCount(element); i < n; ++i) out.push_back(popup::Child(element, i));
  return out;
}

}  // namespace popup_testing
