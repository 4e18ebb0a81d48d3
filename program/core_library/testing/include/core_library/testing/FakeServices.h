// Stand-ins for the core's services in tests of the areas that use them: each answers what a
// test looks at and E_NOTIMPL for the rest. They live on the test's stack or in its fixture
// (the COM template counts nothing) and are handed out by TestServiceCore. Test thread only.
#pragma once

#include <map>
#include <string>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/YzIWidgetService.h"
#include "platform/com/object.h"

namespace core_library::testing {

// YzIService as a fake answers it: present, with no version.
class FakeServicePart : public YzIService {
 public:
  using ComInterface = YzIService;
  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }
};

// A service whose presence alone counts.
class FakePresentService final : public tw::UncountedComObject<FakeServicePart> {};

// PropertyService's two layers: GetValue gives the user value, else the default layer's, and
// GetValue1 the user value alone; a key they do not hold is E_INVALIDARG, as the real service
// answers it.
class FakePropertyService final : public tw::UncountedComObject<YzIPropertyService, FakeServicePart> {
 public:
  STDMETHODIMP GetValue(LPCWSTR key, YzIString** value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    auto it = values.find(key);
    if (it == values.end()) {
      it = defaults.find(key);
      if (it == defaults.end()) return E_INVALIDARG;
    }
    *value = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP SetValue(LPCWSTR key, LPCWSTR value) override {
    values[key] = value;
    return S_OK;
  }
  STDMETHODIMP RemoveValue(LPCWSTR key) override { return values.erase(key) ? S_OK : E_INVALIDARG; }
  STDMETHODIMP ClearValues() override { return E_NOTIMPL; }
  STDMETHODIMP GetKeysByPrefix(LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetValue1(LPCWSTR key, YzIString** value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    auto it = values.find(key);
    if (it == values.end()) return E_INVALIDARG;
    *value = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP GetCount(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeys(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeysAndValues(YzIStringArray**, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeysByPrefix1(LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetValue2(LPCWSTR key, YzIString** value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    auto it = defaults.find(key);
    if (it == defaults.end()) return E_FAIL;
    *value = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP SetValue2(LPCWSTR key, LPCWSTR value) override {
    defaults[key] = value;
    return S_OK;
  }
  STDMETHODIMP RemoveValue2(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetCount2(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeys2(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeysAndValues2(YzIStringArray**, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetKeysByPrefix2(LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetObject(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP SetObject(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveObject(LPCWSTR) override { return E_NOTIMPL; }

  std::map<std::u16string, std::u16string> values;    // the user layer
  std::map<std::u16string, std::u16string> defaults;  // the default layer
};

// WidgetService's table of named widget windows.
class FakeWidgetService final : public tw::UncountedComObject<YzIWidgetService, FakeServicePart> {
 public:
  STDMETHODIMP Register(LPCWSTR name, IUnknown* object) override {
    windows[name] = UnknownPtr(object);
    return S_OK;
  }
  STDMETHODIMP Unregister(LPCWSTR name) override { return windows.erase(name) ? S_OK : S_FALSE; }
  STDMETHODIMP Find(LPCWSTR name, IUnknown** object) override {
    auto it = windows.find(name);
    *object = it == windows.end() ? nullptr : UnknownPtr(it->second).Detach();
    return *object ? S_OK : E_FAIL;
  }
  STDMETHODIMP Register2(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP Unregister2(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Find2(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }

  std::map<std::u16string, UnknownPtr> windows;
};

// PluginService answering the plug-ins a test gives it by name; any other is missing.
class FakePluginService final : public tw::UncountedComObject<YzIPluginService, FakeServicePart> {
 public:
  STDMETHODIMP GetPlugin(LPCSTR contract, YzIServiceCore*, IUnknown** out) override {
    *out = nullptr;
    auto it = plugins.find(contract);
    if (it == plugins.end() || !it->second) return E_FAIL;
    *out = UnknownPtr(it->second).Detach();
    return S_OK;
  }
  STDMETHODIMP ReleasePlugin(LPCSTR contract) override { return plugins.erase(contract) ? S_OK : S_FALSE; }
  STDMETHODIMP ReleaseAllPlugins() override {
    plugins.clear();
    return S_OK;
  }
  // A null plug-in makes the name missing.
  void Add(const char* name, IUnknown* plugin) { plugins[MakeContract(name)] = UnknownPtr(plugin); }

  std::map<std::string, UnknownPtr> plugins;
};

// DirectoryService's keys and paths as the test sets them; an unknown key is E_INVALIDARG.
class FakeDirectoryService final : public tw::UncountedComObject<YzIDirectoryService, FakeServicePart> {
 public:
  STDMETHODIMP GetPath(LPCWSTR key, YzIString** path) override {
    if (!key || !path) return E_INVALIDARG;
    auto it = paths.find(key);
    if (it == paths.end()) return E_INVALIDARG;
    *path = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP SetPath(LPCWSTR key, LPCWSTR path) override {
    if (!key || !path) return E_INVALIDARG;
    paths[key] = path;
    return S_OK;
  }
  STDMETHODIMP RemovePath(LPCWSTR key) override { return key && paths.erase(key) ? S_OK : S_FALSE; }

  std::map<std::u16string, std::u16string> paths;
};

// TranslatorService with the test's translations and current language: a text it has no
// translation for fails, as the real service answers a key missing from every table, and the
// raw lookup finds nothing.
class FakeTranslatorService final : public tw::UncountedComObject<YzITranslatorService, FakeServicePart> {
 public:
  STDMETHODIMP LoadLanguage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetLanguage(LPCWSTR, YzILanguageTable**) override { return E_NOTIMPL; }
  STDMETHODIMP UnloadLanguage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetCurrentLanguage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetCurrentLanguage(YzIString** language) override {
    if (!language) return E_POINTER;
    *language = YziString::FromStdString(current);
    return S_OK;
  }
  STDMETHODIMP Translate(LPCWSTR text, YzIString** result) override {
    if (!text || !result) return E_POINTER;
    *result = nullptr;
    auto found = translations.find(text);
    if (found == translations.end()) return E_FAIL;
    *result = YziString::FromStdString(found->second);
    return S_OK;
  }
  STDMETHODIMP TranslateRaw(LPCWSTR, LPCWSTR* result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    return S_FALSE;
  }

  std::map<std::u16string, std::u16string> translations;
  std::u16string current = u"1033";
};

}  // namespace core_library::testing
