// The option area's test world: a platform root, the core's services as fakes (with the real
// XmlService), the installation's option folder holding the shipped definitions and templates,
// and the profile's page folder. Test thread only.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "OptionLoader.h"
#include "OptionValueStore.h"
#include "XmlService.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullPlugins.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIAssociationManager.h"
#include "core_library/YzIExtensionManager.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace option_testing {

using core_library::testing::FakeDirectoryService;
using core_library::testing::FakeEventService;
using core_library::testing::FakeServicePart;
using core_library::testing::FakeTranslatorService;
using core_library::testing::TestPluginService;

// PropertyService's two layers and its object values (string lists), as the option store
// reads them.
class Properties final : public tw::UncountedComObject<YzIPropertyService, FakeServicePart> {
 public:
  STDMETHODIMP GetValue(LPCWSTR key, YzIString** value) override {
    auto it = values.find(key);
    if (it == values.end()) it = defaults.find(key);
    if (it == defaults.end()) return E_INVALIDARG;
    *value = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP GetValue1(LPCWSTR key, YzIString** value) override {
    auto it = values.find(key);
    if (it == values.end()) return E_INVALIDARG;
    *value = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP GetValue2(LPCWSTR key, YzIString** value) override {
    auto it = defaults.find(key);
    if (it == defaults.end()) return E_FAIL;
    *value = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP SetValue(LPCWSTR key, LPCWSTR value) override {
    values[key] = value;
    return S_OK;
  }
  STDMETHODIMP RemoveValue(LPCWSTR key) override { return values.erase(key) ? S_OK : E_INVALIDARG; }
  STDMETHODIMP GetObject(LPCWSTR key, IUnknown** object) override {
    auto it = lists.find(key);
    if (it == lists.end()) return E_INVALIDARG;
    auto list = YziStringArray::Create();
    for (const std::u16string& item : it->second) list->Add(item.c_str());
    *object = static_cast<YzIStringArray*>(list.Detach());
    return S_OK;
  }
  STDMETHODIMP ClearValues() override { return E_NOTIMPL; }
  // The keys of both layers that begin with the prefix, in key order.
  STDMETHODIMP GetKeysByPrefix(LPCWSTR prefix, YzIStringArray** keys) override {
    std::set<std::u16string> found;
    const std::u16string start(prefix);
    for (const auto* layer : {&values, &defaults})
      for (const auto& [key, value] : *layer)
        if (key.rfind(start, 0) == 0) found.insert(key);
    auto list = YziStringArray::Create();
    for (const auto& key : found) list->Add(key.c_str());
    *keys = static_cast<YzIStringArray*>(list.Detach());
    return S_OK;
  }
  STDMETHODIMP GetCount(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeys(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeysAndValues(YzIStringArray**, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeysByPrefix1(LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP SetValue2(LPCWSTR key, LPCWSTR value) override {
    defaults[key] = value;
    return S_OK;
  }
  STDMETHODIMP RemoveValue2(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetCount2(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeys2(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeysAndValues2(YzIStringArray**, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeysByPrefix2(LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP SetObject(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveObject(LPCWSTR) override { return E_NOTIMPL; }

  std::map<std::u16string, std::u16string> values;
  std::map<std::u16string, std::u16string> defaults;
  std::map<std::u16string, std::vector<std::u16string>> lists;
};

// The action registry's names and display texts; executions are recorded.
class Actions final : public tw::UncountedComObject<YzIActionManager> {
 public:
  STDMETHODIMP RegisterAction(INT, LPCWSTR, YzIAction*, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterAction(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteAction(LPCWSTR action, YzIStringDictionary*) override {
    executed.push_back(action);
    return S_OK;
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray** names) override {
    auto list = YziStringArray::Create();
    for (const auto& [id, text] : descriptions) list->Add(id.c_str());
    *names = static_cast<YzIStringArray*>(list.Detach());
    return S_OK;
  }
  STDMETHODIMP GetActionDescription(LPCWSTR name, YzIString** description) override {
    auto it = descriptions.find(name);
    if (it == descriptions.end() || it->second.empty()) return E_FAIL;
    *description = YziString::FromStdString(it->second);
    return S_OK;
  }
  std::map<std::u16string, std::u16string> descriptions;  // id -> display text (empty: none)
  std::vector<std::u16string> executed;
};

class UserAgents final : public tw::UncountedComObject<core_library::testing::NullUserAgentManager> {
 public:
  STDMETHODIMP GetUserAgents(YzIArray** entries) override {
    auto list = YziArray::Create();
    for (const auto& [name, id, agent] : agents) {
      auto entry = YziStringDictionary::Create();
      entry->SetValue(u"name", name.c_str());
      entry->SetValue(u"id", id.c_str());
      entry->SetValue(u"user-agent", agent.c_str());
      list->Add(static_cast<YzIStringDictionary*>(entry.Get()));
    }
    *entries = static_cast<YzIArray*>(list.Detach());
    return S_OK;
  }
  std::vector<std::tuple<std::u16string, std::u16string, std::u16string>> agents;  // name, id, agent
};

class Favicons final : public tw::UncountedComObject<core_library::testing::NullFaviconManager> {
 public:
  STDMETHODIMP GetFaviconPath(LPCWSTR, YzIString**) override { return S_FALSE; }
  STDMETHODIMP GetPageFaviconPath(LPCWSTR, YzIString**) override { return S_FALSE; }
};

// One extension's values, as ExtensionManager lists them.
class Extension final : public tw::ComObject<Extension, YzIExtensionModuleInfo> {
 public:
  STDMETHODIMP GetValue(LPCWSTR name, YzIString** value) override {
    auto it = values.find(name);
    *value = it == values.end() ? nullptr : YziString::FromStdString(it->second);
    return it == values.end() ? E_FAIL : S_OK;
  }
  std::map<std::u16string, std::u16string> values;
};

class Extensions final : public tw::UncountedComObject<YzIExtensionManager> {
 public:
  STDMETHODIMP GetExtensions(INT kind, YzIArray** extensions) override {
    auto list = YziArray::Create();
    for (const auto& values : kind == 1 ? skins : plugins) {
      auto entry = Extension::Make();
      entry->values = values;
      list->Add(static_cast<YzIExtensionModuleInfo*>(entry.Get()));
    }
    *extensions = static_cast<YzIArray*>(list.Detach());
    return S_OK;
  }
  STDMETHODIMP Unsupported(void*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtensionEnabled(LPCWSTR, bool) override { return E_NOTIMPL; }
  STDMETHODIMP IsExtensionEnabled(LPCWSTR, bool*) override { return E_NOTIMPL; }
  std::vector<std::map<std::u16string, std::u16string>> plugins, skins;
};

// A listener that answers every event it hears with one text.
class Answer final : public tw::ComObject<Answer, YzIEventListener> {
 public:
  STDMETHODIMP OnEvent(LPCWSTR, YzIEvent* event) override { return event->AddResult(text.c_str()); }
  std::u16string text;
};

class Associations final : public tw::UncountedComObject<YzIAssociationManager> {
 public:
  STDMETHODIMP OnEvent(LPCWSTR, YzIEvent*) override { return S_OK; }
  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP IsDefaultBrowser(bool* answer) override {
    ++defaultChecks;
    *answer = isDefault;
    return S_OK;
  }
  STDMETHODIMP SetDefaultBrowser(bool set) override {
    defaultsSet.push_back(set);
    return S_OK;
  }
  STDMETHODIMP RegisterProgID(bool registerId) override {
    progIdCalls.push_back(registerId);
    return S_OK;
  }
  STDMETHODIMP IsPinnedToTaskbar(bool*) override { return E_NOTIMPL; }
  STDMETHODIMP PinToTaskbar(bool) override { return E_NOTIMPL; }
  bool isDefault = false;
  int defaultChecks = 0;
  std::vector<bool> defaultsSet;
  std::vector<bool> progIdCalls;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How often the text occurs in the page.
inline std::size_t Occurrences(const std::string& page, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) ++n;
  return n;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The services and folders an option dialog meets.
class OptionWorld {
 public:
  // shipped: the installation's definitions and templates; otherwise only the templates, with
  // the test writing its own manifest, structure and item files.
  explicit OptionWorld(bool shipped = true)
      : optionFolder(std::filesystem::path(root.path()) / "setting/option"),
        pageFolder(std::filesystem::path(root.path()) / "profile/option") {
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    core.Add("TranslatorService", static_cast<YzITranslatorService*>(&translator));
    core.Add("EventService", static_cast<YzIEventService*>(&events));
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    core.Add("XmlService", ComPtr<YzIXmlService>(XmlService::Create().Get()).Detach());
    ForgetKeptServicesForTesting();
    ForgetOptionManifestForTesting();
    directories.paths[u"client.option"] = tw::Utf8ToUtf16(optionFolder.string() + "/");
    directories.paths[u"user.option"] = tw::Utf8ToUtf16(pageFolder.string() + "/");
    directories.paths[u"rc.skins.default"] = tw::Utf8ToUtf16(root.path() + "/skins/default/");
    const std::filesystem::path shippedFolder = OPTION_RESOURCES_DIR;
    std::filesystem::create_directories(optionFolder);
    if (shipped) {
      std::filesystem::copy(shippedFolder, optionFolder, std::filesystem::copy_options::recursive);
    } else {
      std::filesystem::copy(shippedFolder / "templates", optionFolder / "templates",
                            std::filesystem::copy_options::recursive);
      for (const char* file : {"Option.json", "header.html", "footer.html", "fuzzy.json"})
        std::filesystem::copy(shippedFolder / file, optionFolder / file);
    }
  }
  ~OptionWorld() {
    plugins.Remove("ActionManager");
    plugins.Remove("UserAgentManager");
    plugins.Remove("FaviconManagerV3");
    plugins.Remove("ExtensionManager");
    ForgetKeptServicesForTesting();
  }

  void AddListPlugins() {
    plugins.Add("ActionManager", static_cast<YzIActionManager*>(&actions));
    plugins.Add("UserAgentManager", static_cast<YzIUserAgentManager*>(&agents));
    plugins.Add("FaviconManagerV3", static_cast<YzIFaviconManagerV3*>(&favicons));
    plugins.Add("ExtensionManager", static_cast<YzIExtensionManager*>(&extensions));
  }
  std::string Page(const std::u16string& path) const { return ReadFile(tw::Utf16ToUtf8(path)); }

  tw::testing::ScopedPlatformRoot root;
  Properties properties;
  FakeDirectoryService directories;
  FakeTranslatorService translator;
  FakeEventService events;
  TestPluginService plugins;
  Actions actions;
  UserAgents agents;
  Favicons favicons;
  Extensions extensions;
  TestServiceCore core;
  std::filesystem::path optionFolder;
  std::filesystem::path pageFolder;
};

}  // namespace option_testing
