#include "ClientProfile.h"

#include <string>
#include <unordered_map>

#include "ClientSettings.h"
#include "ServiceParts.h"
#include "core_library/FlatIni.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIClientProfile.h"
#include "platform/com/object.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace client {

namespace {

// Blanks and tabs around a value go first, then one quote at each end: a quoted value keeps the
// blanks inside its quotes.
std::u16string UnquoteValue(const std::u16string& value) {
  std::u16string text(tw::WideTrim(value, u" \t"));
  if (!text.empty() && text.front() == u'"') text.erase(0, 1);
  if (!text.empty() && text.back() == u'"') text.pop_back();
  return text;
}

class ClientProfile final : public tw::ComObject<ClientProfile, YzIClientProfile, CorePluginPart> {
 public:
  ClientProfile() : options_(YziStringDictionary::Create()) {}

  STDMETHODIMP HasSection(LPCWSTR prefix) override {
    if (!prefix) return E_INVALIDARG;
    return GuardHResult([&] { return files_.count(prefix) ? S_OK : S_FALSE; });
  }

  STDMETHODIMP ClearSection(LPCWSTR prefix) override {
    if (!prefix) return E_INVALIDARG;
    return GuardHResult([&]() -> HRESULT {
      auto properties = ServiceByName<YzIPropertyService>("PropertyService");
      if (!properties) return E_FAIL;
      const std::u16string start = std::u16string(prefix) + u".";
      ComPtr<YzIStringArray> user, defaults;
      if (SUCCEEDED(properties->GetKeysByPrefix1(start.c_str(), user.Put())))
        CollectAndVisitStrings(user.Get(), [&](const CStringW& key) { properties->RemoveValue(key); });
      if (SUCCEEDED(properties->GetKeysByPrefix2(start.c_str(), defaults.Put())))
        CollectAndVisitStrings(defaults.Get(), [&](const CStringW& key) { properties->RemoveValue2(key); });
      return S_OK;
    });
  }

  STDMETHODIMP LoadSection(LPCWSTR prefix, LPCWSTR file) override {
    if (!prefix || !file) return E_INVALIDARG;
    return GuardHResult([&]() -> HRESULT {
      auto properties = ServiceByName<YzIPropertyService>("PropertyService");
      if (!properties) return E_FAIL;
      IniKeyMap entries;
      const bool strip = DictionaryText(options_.Get(), u"StripNewLine") == u"true";
      HRESULT hr = LoadIniFile(file, entries, strip);
      if (hr == S_FALSE) {
        // The last save moved the good file aside before writing: take that one.
        const std::u16string old = std::u16string(file) + u".old";
        if (PathFileExistsW(old.c_str())) {
          hr = LoadIniFile(old.c_str(), entries, strip);
          if (FAILED(hr)) return hr;
        }
      }
      if (FAILED(hr)) return hr;
      files_[prefix] = file;
      return Store(properties.Get(), prefix, entries, hr, false);
    });
  }

  STDMETHODIMP LoadDefaults(LPCWSTR prefix, LPCWSTR file) override {
    if (!prefix || !file) return E_INVALIDARG;
    return GuardHResult([&]() -> HRESULT {
      auto properties = ServiceByName<YzIPropertyService>("PropertyService");
      if (!properties) return E_FAIL;
      IniKeyMap entries;
      HRESULT hr = LoadIniFile(file, entries, false);
      if (FAILED(hr)) return hr;
      return Store(properties.Get(), prefix, entries, hr, true);
    });
  }

  STDMETHODIMP SaveSection(LPCWSTR prefix, LPCWSTR file) override {
    if (!prefix) return E_INVALIDARG;
    return GuardHResult([&]() -> HRESULT {
      std::u16string target;
      if (file) {
        target = file;
      } else if (auto it = files_.find(prefix); it != files_.end()) {
        target = it->second;
      }
      if (target.empty()) return E_INVALIDARG;
      auto properties = ServiceByName<YzIPropertyService>("PropertyService");
      if (!properties) return E_FAIL;
      ComPtr<YzIStringArray> keys, values;
      HRESULT hr = properties->GetKeysAndValues(keys.Put(), values.Put());
      if (FAILED(hr)) return hr;
      const std::u16string start = std::u16string(prefix) + u".";
      IniKeyMap entries;
      UINT count = 0;
      if (keys) keys->GetCount(&count);
      for (UINT i = 0; i < count; ++i) {
        StringPtr key, value;
        keys->GetAt(i, key.Put());
        if (values) values->GetAt(i, value.Put());
        const std::u16string name = GetStdStringFromInterface(key.Get(), u"");
        if (name.compare(0, start.size(), start) != 0) continue;
        std::u16string text = GetStdStringFromInterface(value.Get(), u"");
        std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
        StringPtr fallback;
        if (properties->GetValue2(name.c_str(), fallback.Put()) == S_OK && fallback &&
            GetStdStringFromInterface(fallback.Get(), u"") == text)
          continue;
        // Quoted, so that blanks at the ends survive the next load.
        entries[name.substr(start.size())] = u"\"" + text + u"\"";
      }
      // The previous file stays as ".old": a write that fails leaves the last good version.
      if (PathFileExistsW(target.c_str()))
        MoveFileExW(target.c_str(), (target + u".old").c_str(), MOVEFILE_REPLACE_EXISTING);
      return SaveIniFile(target.c_str(), entries);
    });
  }

  STDMETHODIMP GetOptions(YzIStringDictionary** options) override {
    if (!options) return E_POINTER;
    *options = ComPtr<YzIStringDictionary>(options_.Get()).Detach();
    return S_OK;
  }

  STDMETHODIMP GetGUID(YzIString** guid) override {
    return HandOutText(guid, u"{8A027BF4-B70C-4681-BA5C-5A9070375BBC}");
  }

 private:
  ~ClientProfile() override = default;

  static HRESULT Store(YzIPropertyService* properties, LPCWSTR prefix, const IniKeyMap& entries, HRESULT read,
                       bool defaults) {
    HRESULT hr = read;
    const std::u16string start = std::u16string(prefix) + u".";
    for (const auto& [key, value] : entries) {
      const std::u16string name = start + key;
      const std::u16string text = UnquoteValue(value);
      hr = defaults ? properties->SetValue2(name.c_str(), text.c_str()) : properties->SetValue(name.c_str(), text.c_str());
    }
    return hr;
  }

  ComPtr<YziStringDictionary> options_;
  std::unordered_map<std::u16string, std::u16string> files_;  // prefix to the file last loaded
};

}  // namespace

void SaveUserSettings() {
  if (auto profile = PluginByName<YzIClientProfile>("ClientProfile"))
    profile->SaveSection(u"client", DirectoryPath(u"file.user.ini").c_str());
}

}  // namespace client

IUnknown* CreateClientProfile() {
  return static_cast<YzIClientProfile*>(client::ClientProfile::Make().Detach());
}
