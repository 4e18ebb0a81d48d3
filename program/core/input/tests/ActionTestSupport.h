// What the action tests run on: the tab model's fixture (real tabs, event and task services over
// a fake page engine) with the action registry as its "ActionManager", a language service of a
// chosen language, and a bookmark store of plain records. Test thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ActionManager.h"
#include "TabTestSupport.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIIniProfile.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/testing/NullPlugins.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace action_testing {

// A registry that runs nothing: every action asked of it, by the text it was asked for.
class RecordingActions final : public tw::UncountedComObject<YzIActionManager> {
 public:
  STDMETHODIMP RegisterAction(INT, LPCWSTR, YzIAction*, IUnknown*) override { return S_OK; }
  STDMETHODIMP UnregisterAction(LPCWSTR) override { return S_OK; }
  STDMETHODIMP ExecuteAction(LPCWSTR action, YzIStringDictionary*) override {
    ran.emplace_back(action);
    return S_OK;
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray** names) override {
    *names = static_cast<YzIStringArray*>(YziStringArray::Create().Detach());
    return S_OK;
  }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  std::vector<std::u16string> ran;
};

// The settings files as loaded: every file is there, its values are the test's settings.
class LoadedIniFiles final : public tw::UncountedComObject<YzIIniProfile> {
 public:
  STDMETHODIMP IsLoaded(LPCWSTR) override { return S_OK; }
  STDMETHODIMP Load(LPCWSTR, LPCWSTR) override { return S_OK; }
  STDMETHODIMP LoadDefaults(LPCWSTR, LPCWSTR) override { return S_OK; }
  STDMETHODIMP Save(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetOptions(YzIStringDictionary**) override { return E_NOTIMPL; }
};

// The store's items as the export reads them: children by folder, and each item's texts and
// numbers.
class FakeBookmarkStore final : public core_library::testing::NullBookmarkManager {
 public:
  struct Item {
    LONGLONG type = 1;
    std::map<std::u16string, std::u16string> texts;
    std::map<std::u16string, LONGLONG> numbers;
    std::vector<std::u16string> children;
  };
  std::map<std::u16string, Item> items;

  STDMETHODIMP GetChildren(LPCWSTR id, LPCWSTR, YzIStringArray** ids) override {
    auto it = items.find(id);
    if (it == items.end()) return E_INVALIDARG;
    auto list = YziStringArray::Create();
    for (const auto& child : it->second.children) list->Add(child.c_str());
    *ids = static_cast<YzIStringArray*>(list.Detach());
    return S_OK;
  }
  STDMETHODIMP GetStringProperty(LPCWSTR id, LPCWSTR key, YzIString** value) override {
    auto it = items.find(id);
    if (it == items.end() || !it->second.texts.count(key)) return E_INVALIDARG;
    *value = YziString::FromStdString(it->second.texts.at(key));
    return S_OK;
  }
  STDMETHODIMP GetIntProperty(LPCWSTR id, LPCWSTR key, LONGLONG* value) override {
    auto it = items.find(id);
    if (it == items.end()) return E_INVALIDARG;
    if (std::u16string(key) == u"type") return *value = it->second.type, S_OK;
    if (!it->second.numbers.count(key)) return E_INVALIDARG;
    *value = it->second.numbers.at(key);
    return S_OK;
  }
};

using Texts = std::map<std::u16string, std::u16string>;

inline Texts EntriesOf(YzIStringDictionary* dictionary) {
  Texts entries;
  ForEachStringDictionaryEntry(dictionary, [&](const CStringW& key, const CStringW& value) {
    entries[std::u16string(key.GetString())] = std::u16string(value.GetString());
  });
  return entries;
}

// The tab model with the registry made before the tab manager, so that the tab controller
// enters its actions as it does in the program.
struct ActionModel {
  ActionModel() {
    model.core.Add("TranslatorService", static_cast<YzITranslatorService*>(&language));
    model.plugins.Add("ActionManager", static_cast<YzIActionManager*>(registry.Get()));
    model.plugins.Add("IniProfile", static_cast<YzIIniProfile*>(&iniFiles));
    model.directories.paths[u"user.setting.base"] = u"/profile/";
    model.RemakeManager();
  }
  ~ActionModel() {
    model.plugins.Remove("ActionManager");
    model.plugins.Remove("IniProfile");
    model.core.Remove("TranslatorService");
  }

  // An action that records the dictionary of each of its runs.
  ComPtr<YzIAction> Recorder(std::vector<Texts>* runs) {
    return ComPtr<YzIAction>::Adopt(MakeAction([runs](YzIStringDictionary* parameters) { runs->push_back(EntriesOf(parameters)); }));
  }
  HRESULT Run(LPCWSTR text, YzIStringDictionary* parameters = nullptr) { return registry->ExecuteAction(text, parameters); }

  tab_testing::TabModel model;
  core_library::testing::FakeTranslatorService language;
  LoadedIniFiles iniFiles;
  ComPtr<input::ActionManager> registry = ComPtr<input::ActionManager>(input::ActionManager::Make());
};

}  // namespace action_testing
