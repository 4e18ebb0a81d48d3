// IniProfile: loads INI files of the profile into PropertyService, each entry as a setting named
// after the file ("urls.ini.StringTable-Key"), and writes a file's settings back without the
// entries that equal their defaults. Remembers the path each name was last loaded from. UI
// thread.
#include <string>
#include <unordered_map>

#include "CoreLookup.h"
#include "ServiceParts.h"
#include "core_library/FlatIni.h"
#include "core_library/HResultGuard.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIIniProfile.h"
#include "platform/com/object.h"
#include "platform/utf16.h"

namespace {

std::u16string TrimValue(std::u16string value) {
  value = tw::WideTrim(value, u" \t");
  if (!value.empty() && value.front() == u'"') value.erase(0, 1);
  if (!value.empty() && value.back() == u'"') value.pop_back();
  return value;
}

class IniProfile final : public tw::ComObject<IniProfile, YzIIniProfileOptions, YzIIniProfile, CorePluginPart> {
 public:
  IniProfile() : options_(YziStringDictionary::Create()) {}

  // --- YzIIniProfileOptions ---
  STDMETHODIMP SetStripNewLine(bool strip) override {
    if (!options_) return E_FAIL;
    return options_->SetValue(u"StripNewLine", strip ? u"true" : u"false");
  }
  STDMETHODIMP GetStripNewLine() override {
    if (!options_) return E_FAIL;
    StringPtr value;
    HRESULT hr = options_->GetValue(u"StripNewLine", value.Put());
    if (FAILED(hr)) return hr;
    return GuardHResult([&] { return GetStdStringFromInterface(value.Get(), u"") == u"true" ? S_OK : S_FALSE; });
  }

  // --- YzIIniProfile ---
  STDMETHODIMP IsLoaded(LPCWSTR name) override {
    if (!name) return E_INVALIDARG;
    return GuardHResult([&] { return loaded_.count(name) ? S_OK : S_FALSE; });
  }
  STDMETHODIMP Load(LPCWSTR name, LPCWSTR path) override {
    if (!name || !path) return E_INVALIDARG;
    return GuardHResult([&] { return LoadInto(name, path, false); });
  }
  STDMETHODIMP LoadDefaults(LPCWSTR name, LPCWSTR path) override {
    if (!name || !path) return E_INVALIDARG;
    return GuardHResult([&] { return LoadInto(name, path, true); });
  }
  STDMETHODIMP Save(LPCWSTR name, LPCWSTR path) override {
    if (!name) return E_INVALIDARG;
    return GuardHResult([&]() -> HRESULT {
      std::u16string file;
      if (path) {
        file = path;
      } else {
        auto it = loaded_.find(name);
        if (it == loaded_.end()) return E_INVALIDARG;
        file = it->second;
      }
      if (file.empty()) return E_INVALIDARG;
      auto properties = CoreServiceInterface<YzIPropertyService>("PropertyService");
      if (!properties) return E_FAIL;
      ComPtr<YzIStringArray> keys, values;
      HRESULT hr = properties->GetKeysAndValues(keys.Put(), values.Put());
      if (FAILED(hr)) return hr;
      const std::u16string prefix = std::u16string(name) + u".";
      IniKeyMap entries;
      UINT count = 0;
      keys->GetCount(&count);
      for (UINT i = 0; i < count; ++i) {
        StringPtr key, value;
        keys->GetAt(i, key.Put());
        values->GetAt(i, value.Put());
        const std::u16string keyText = GetStdStringFromInterface(key.Get(), u"");
        if (keyText.compare(0, prefix.size(), prefix) != 0 || keyText.size() < prefix.size()) continue;
        std::u16string text = GetStdStringFromInterface(value.Get(), u"");
        std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
        StringPtr fallback;
        if (SUCCEEDED(properties->GetValue2(keyText.c_str(), fallback.Put())) &&
            GetStdStringFromInterface(fallback.Get(), u"") == text) {
          continue;
        }
        // Quoted, so that the spaces of a value survive the next load.
        entries[keyText.substr(prefix.size())] = u"\"" + text + u"\"";
      }
      return SaveIniFile(file.c_str(), entries);
    });
  }
  STDMETHODIMP GetOptions(YzIStringDictionary** options) override {
    if (!options) return E_POINTER;
    *options = ComPtr<YziStringDictionary>(options_).Detach();
    return S_OK;
  }

  // --- YzIPlugin ---
  STDMETHODIMP GetGUID(YzIString** guid) override {
    return HandOutText(guid, u"{54779184-4BCB-4A32-B9F0-5F29839EA082}");
  }

 private:
  ~IniProfile() override = default;

  HRESULT LoadInto(LPCWSTR name, LPCWSTR path, bool defaults) {
    auto properties = CoreServiceInterface<YzIPropertyService>("PropertyService");
    if (!properties) return E_FAIL;
    const std::u16string prefix = std::u16string(name) + u".";
    // Settings that left the file leave the store too.
    ComPtr<YzIStringArray> old;
    if (SUCCEEDED(defaults ? properties->GetKeysByPrefix2(prefix.c_str(), old.Put())
                           : properties->GetKeysByPrefix1(prefix.c_str(), old.Put()))) {
      CollectAndVisitStrings(old.Get(), [&](const CStringW& key) {
        if (defaults) {
          properties->RemoveValue2(key);
        } else {
          properties->RemoveValue(key);
        }
      });
    }
    IniKeyMap entries;
    const bool strip = !defaults && GetStripNewLine() == S_OK;
    HRESULT hr = LoadIniFile(path, entries, strip);
    if (FAILED(hr)) return hr;
    if (!defaults) loaded_[name] = path;
    for (const auto& [key, value] : entries) {
      const std::u16string setting = prefix + key;
      const std::u16string text = TrimValue(value);
      hr = defaults ? properties->SetValue2(setting.c_str(), text.c_str()) : properties->SetValue(setting.c_str(), text.c_str());
    }
    return hr;
  }

  ComPtr<YziStringDictionary> options_;
  std::unordered_map<std::u16string, std::u16string> loaded_;
};

}  // namespace

IUnknown* CreateIniProfile() { return static_cast<YzIIniProfileOptions*>(IniProfile::Make().Detach()); }
