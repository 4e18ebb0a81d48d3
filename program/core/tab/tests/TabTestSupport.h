// What a tab model test runs on: the real event, task, widget, XML and global storage services,
// a settings store, a plug-in service holding the tab manager, the browser manager, stand-ins
// for the page data store and the cabinet, and a fake page engine whose browsers record the
// commands and properties they get. Free of the test framework, so that the benchmark builds
// on it too. Test thread only.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BrowserManager.h"
#include "EventService.h"
#include "GlobalStorageService.h"
#include "TabController.h"
#include "TabControllerEco.h"
#include "TabControllerEvents.h"
#include "TabControllerOpener.h"
#include "TabControllerStartup.h"
#include "TabManager.h"
#include "TaskService.h"
#include "WidgetService.h"
#include "XmlService.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/testing/FakePageDataManager.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com/object.h"

namespace tab_testing {

using tab::TabManager;

// A widget of a browser: present is all the page area needs.
class FakeWidget final : public tw::ComObject<FakeWidget, YzIWidgetProvider> {
 public:
  STDMETHODIMP BuildElement(YzIXmlElement*, INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetElement(YzIXmlDocument**) override { return E_NOTIMPL; }
  STDMETHODIMP ReservedLookup(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
};

// Answers from fixed data and the properties map, and appends each property write and command to
// one log, so a test can check their order across both kinds. A write reads "name=value"; a
// command reads as its name followed by " key=value" for each string parameter.
class FakeBrowser final : public tw::ComObject<FakeBrowser, YzIBrowser> {
 public:
  FakeBrowser(std::u16string id, std::u16string engine) : id_(std::move(id)), engine_(std::move(engine)) {
    widget_ = UnknownPtr(FakeWidget::Make());
  }
  STDMETHODIMP GetBrowserId(YzIString** id) override {
    *id = YziString::FromStdString(id_);
    return S_OK;
  }
  // The out pointer is cleared first, so a failed lookup leaves null behind. Each successful
  // branch hands the caller a reference of its own. The fixed names are tested before the map.
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    *value = nullptr;
    std::u16string key(name);
    if (key == u"__widget") return *value = UnknownPtr(widget_).Detach(), S_OK;
    // While no legacy object is set, this name falls through to the map and ends in E_INVALIDARG,
    // unless a test stored a value under it.
    if (key == u"__yibrowser" && legacy) return *value = UnknownPtr(legacy).Detach(), S_OK;
    // Both names answer with the engine's guid from construction. A SetProperty on either is
    // stored and logged, but does not change what is read here.
    if (key == u"engine-id" || key == u"__browser-guid") return *value = YziString::FromStdString(engine_), S_OK;
    auto it = properties.find(key);
    if (it == properties.end()) return E_INVALIDARG;
    *value = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR name, IUnknown* value) override {
    std::u16string text = tab::ValueText(value);
    // The map keeps the latest value, while the log below keeps every write, repeated ones
    // included.
    properties[name] = text;
    // The engine reports the address it goes to.
    if (std::u16string(name) == u"uri") properties[u"navigating-uri"] = text;
    // A write of "uri" leaves a single log entry; the "navigating-uri" it sets along the way shows
    // up in the properties but not in the log.
    log.push_back(std::u16string(name) + u"=" + text);
    return S_OK;
  }
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown** inOut) override {
    std::u16string entry = command;
    // A null-free example: command "go" with the parameters a=1 and b=2 is logged as "go a=1 b=2",
    // in the order the dictionary is walked.
    ForEachStringDictionaryEntry(parameters, [&](const CStringW& key, const CStringW& value) {
      entry += u" " + std::u16string(key.GetString()) + u"=" + std::u16string(value.GetString());
    });
    // Logged before the command is acted on, so a snapshot that fails below is on record too. The
    // comparison that follows is with the whole entry, so a "snapshot" that carries string
    // parameters is not treated as a picture request and returns 0.
    log.push_back(entry);
    // A picture of the page, when the test gave one, into the caller's argument dictionary.
    if (entry == u"snapshot") {
      // The same argument carries input and output: "width" is read from the dictionary and
      // "result" is written into it. A null pointer, or an object that is no dictionary, ends in
      // E_FAIL.
      auto arguments = inOut && *inOut ? UnknownPtr(*inOut).As<YzIDictionary>() : ComPtr<YzIDictionary>();
      if (!arguments || !snapshot) return E_FAIL;
      UnknownPtr width;
      arguments->GetValue(u"width", width.Put());
      snapshotWidth = tab::ValueText(width.Get());
      return arguments->SetValue(u"result", snapshot.Get());
    }
    return 0;
  }
  const std::u16string& Engine() const { return engine_; }
  std::map<std::u16string, std::u16string> properties;
  std::vector<std::u16string> log;
  UnknownPtr legacy;
  UnknownPtr snapshot;          // what "snapshot" hands out
  std::u16string snapshotWidth;  // the width the last "snapshot" was asked for

 private:
  std::u16string id_, engine_;
  UnknownPtr widget_;
};

class FakeEngine final : public tw::ComObject<FakeEngine, YzIBrowserEngine> {
 public:
  explicit FakeEngine(std::u16string guid) : guid_(std::move(guid)) {}
  STDMETHODIMP CreateBrowser(LPCWSTR, IUnknown*, YzIBrowser** browser) override {
    // The running number keeps the ids distinct; the letter just cycles. The first browser is
    // "browser-A0", the 26th "browser-Z25" and the 27th "browser-A26".
    auto made = FakeBrowser::Make(u"browser-" + std::u16string(1, char16_t(u'A' + (next_ % 26))) + Number(next_), guid_);
    ++next_;
    // Stored as a bare pointer without a reference, because the Detach below passes this
    // function's reference to the caller. An entry dangles once the last holder releases its
    // browser.
    created.push_back(made.Get());
    *browser = static_cast<YzIBrowser*>(made.Detach());
    return S_OK;
  }
  // Fails without writing the out parameter, so a caller must test the result before using the
  // pointer.
  STDMETHODIMP GetValue(LPCWSTR, YzIVariant**) override { return E_INVALIDARG; }
  STDMETHODIMP ReservedOperation(IUnknown*, IUnknown**) override { return E_INVALIDARG; }
  std::vector<FakeBrowser*> created;  // alive while their tabs hold them

 private:
  // Digits are put in front from the lowest up: 27 gives "7", then "27". The body runs before the
  // test, so 0 gives "0" and not an empty text. Expects n to be zero or more.
  static std::u16string Number(int n) {
    std::u16string text;
    do text.insert(text.begin(), char16_t(u'0' + n % 10)); while ((n /= 10) > 0);
    return text;
  }
  std::u16string guid_;
  int next_ = 0;
};

// A browser host's per-tab object, which counts how often it was ended for good.
class FakeBrowserObject final : public tw::ComObject<FakeBrowserObject, YzIWidgetProvider, YzIEndableBrowserObject> {
 public:
  // The counter belongs to the maker and is shared by all objects given the same pointer; it must
  // outlive them.
  explicit FakeBrowserObject(int* ended) : ended_(ended) {}
  STDMETHODIMP BuildElement(YzIXmlElement*, INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetElement(YzIXmlDocument**) override { return E_NOTIMPL; }
  STDMETHODIMP ReservedLookup(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP EndForGood() override {
    ++*ended_;
    return S_OK;
  }

 private:
  int* ended_;
};

// A browser host: each browser object it makes is backed by a browser the browser manager
// opened, paired through "__yibrowser".
class FakeBrowserSource final : public tw::ComObject<FakeBrowserSource, YzIBrowserSource> {
 public:
  explicit FakeBrowserSource(YzIBrowserManager* manager) : manager_(manager) {}
  STDMETHODIMP CreateBrowser(IUnknown** object) override {
    if (!object) return E_POINTER;
    ComPtr<YzIBrowser> browser;
    // The manager picks the engine here. The cast to FakeBrowser below relies on that engine being
    // a FakeEngine, so registering another kind with this manager would break it. On failure the
    // caller's out pointer is not written.
    if (FAILED(manager_->OpenBrowser(u"auto", u"about:blank", nullptr, browser.Put()))) return E_FAIL;
    auto token = UnknownPtr(static_cast<YzIWidgetProvider*>(FakeBrowserObject::Make(&ended).Get()));
    // The browser keeps a reference to the object, which it then hands out as "__yibrowser"; the
    // browser list is told of the same pair next.
    static_cast<FakeBrowser*>(browser.Get())->legacy = token;
    ComPtr<YzIBrowserList> list;
    manager_->GetBrowserList(list.Put());
    list->RebindLegacy(token.Get(), browser.Get());
    // This reference keeps the browser alive for the test's checks even after its tab has let it
    // go.
    browsers.push_back(browser);
    *object = token.Detach();
    return S_OK;
  }
  STDMETHODIMP GetBrowserNumber(IUnknown* object, IUnknown** legacy) override {
    // The object serves as its own legacy token: the caller gets the same pointer back with a new
    // reference.
    if (!object) return E_INVALIDARG;
    *legacy = UnknownPtr(object).Detach();
    return S_OK;
  }
  std::vector<ComPtr<YzIBrowser>> browsers;
  int ended = 0;  // browser objects ended for good

 private:
  YzIBrowserManager* manager_;
};

using core_library::testing::FakeDirectoryService;

using core_library::testing::FakePageDataManager;

// The whole file's bytes; empty when it does not open.
inline std::string ReadFileText(const std::filesystem::path& path) {
  // Binary mode keeps line ends and other bytes as they are on disk, so exact comparisons hold.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each id is used twice: as the key the engine is registered under and as the guid its browsers
// report for "engine-id".
inline constexpr char16_t kTrident[] = u"{7522A327-26B5-4034-B065-B941EC37B171}";
inline constexpr char16_t kChromium[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";

// Member initialisers create the services and fakes before the constructor body runs; the body
// then registers them and builds the managers on top. The destructor takes the managers down in
// the reverse order.
struct TabModel {
  TabModel() {
    // The temporary pointer takes an extra reference and Detach leaves it with the registration,
    // so the member keeps its own. The fakes that are plain members are passed as bare pointers
    // and live as long as the model.
    core.Add("EventService", ComPtr<YzIEventService>(events.Get()).Detach());
    core.Add("TaskService", ComPtr<YzITaskService>(tasks.Get()).Detach());
    core.Add("WidgetService", ComPtr<YzIWidgetService>(widgets.Get()).Detach());
    core.Add("XmlService", ComPtr<YzIXmlService>(xml.Get()).Detach());
    core.Add("GlobalStorageService", ComPtr<YzIGlobalStorageService>(storage.Get()).Detach());
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    plugins.Add("PageDataManager", static_cast<YzIPageDataManager*>(&pageData));
    plugins.Add("CabinetManager", static_cast<IUnknown*>(&presence));
    browsers = tab::BrowserManager::Create();
    plugins.Add("BrowserManager", static_cast<YzIBrowserManager*>(browsers.Get()));
    // Both engines are registered before the tab manager is created, so it starts with a browser
    // manager that can already open pages.
    browsers->RegisterEngine(kTrident, trident.Get());
    browsers->RegisterEngine(kChromium, chromium.Get());
    manager = TabManager::Create();
    plugins.Add("TabManager", static_cast<YzITabManager*>(manager.Get()));
    controller = manager->Controller();
  }
  ~TabModel() {
    // Listeners go first because they write through pointers to vectors owned by the test, which
    // may already be destroyed when the model goes. An event fired during Terminate must not reach
    // them.
    for (auto& listener : listeners) events->RemoveEventListener(listener.first.c_str(), listener.second.Get());
    plugins.Remove("TabManager");
    manager->Terminate();
    manager.Reset();
    plugins.Remove("BrowserManager");
    browsers.Reset();
  }
  // A new tab manager, which reads the directories as they are now.
  void RemakeManager() {
    // The browser manager and engines stay, so their recorded browsers carry over. The controller
    // pointer has to be fetched again afterwards, and a copy taken before this call belongs to the
    // old manager.
    manager->Terminate();
    manager = TabManager::Create();
    plugins.Add("TabManager", static_cast<YzITabManager*>(manager.Get()));
    controller = manager->Controller();
  }
  // Records every firing of the event: its parameters as "key=value" texts, in key order.
  void Record(const std::u16string& name, std::vector<std::map<std::u16string, std::u16string>>* seen,
              std::u16string answer = {}) {
    // The answer is copied into the listener, but the vector is held by pointer and must stay
    // valid for as long as events can fire.
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([seen, answer](LPCWSTR, YzIEvent* event) {
      ComPtr<YzIStringDictionary> parameters;
      event->GetParameters(parameters.Put());
      std::map<std::u16string, std::u16string> entry;
      ForEachStringDictionaryEntry(parameters.Get(), [&](const CStringW& key, const CStringW& value) {
        entry[std::u16string(key.GetString())] = std::u16string(value.GetString());
      });
      // A null vector makes a listener that just answers; an empty answer makes one that just
      // records.
      if (seen) seen->push_back(entry);
      if (!answer.empty()) event->AddResult(answer.c_str());
      return event->Reserved();
    }));
    events->AddEventListener(name.c_str(), listener.Get(), true);
    listeners.emplace_back(name, listener);
  }
  // The call's result is dropped: a failure shows as a null pointer, provided the manager leaves
  // the out parameter alone.
  ComPtr<YzITabGroup> Group(INT index) {
    ComPtr<YzITabGroup> group;
    manager->GetGroup(index, group.Put());
    return group;
  }
  // A null group is passed on as it is. The returned tab may be null, so a test that expects
  // failure should pass a result pointer to see the code.
  ComPtr<YzITab> Open(const std::u16string& uri, std::initializer_list<std::pair<LPCWSTR, std::u16string>> options = {},
                      YzITabGroup* group = nullptr, HRESULT* result = nullptr) {
    auto dictionary = tab::MakeParameters(options);
    ComPtr<YzITab> tab;
    HRESULT hr = controller->OpenUri(uri.c_str(), group, dictionary.Get(), tab.Put());
    if (result) *result = hr;
    return tab;
  }

  ComPtr<EventService> events = EventService::Create();
  ComPtr<TaskService> tasks = TaskService::Create();
  ComPtr<WidgetService> widgets = WidgetService::Create();
  ComPtr<XmlService> xml = XmlService::Create();
  ComPtr<GlobalStorageService> storage = GlobalStorageService::Create();
  core_library::testing::FakePropertyService properties;
  core_library::testing::FakePresentService presence;
  FakeDirectoryService directories;
  FakePageDataManager pageData;
  core_library::testing::TestPluginService plugins;
  ComPtr<FakeEngine> trident = ComPtr<FakeEngine>(FakeEngine::Make(kTrident));
  ComPtr<FakeEngine> chromium = ComPtr<FakeEngine>(FakeEngine::Make(kChromium));
  ComPtr<tab::BrowserManager> browsers;
  ComPtr<TabManager> manager;
  // Not owned: it comes from the current manager and changes with RemakeManager.
  tab::TabController* controller = nullptr;
  std::vector<std::pair<std::u16string, ComPtr<YzIEventListener>>> listeners;
  TestServiceCore core;  // made last, so that it goes first
};

}  // namespace tab_testing
